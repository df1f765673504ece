// Renders the real window to PNG files: every page of the shell, pages pushed over the
// shell, and messages, at each window size.
// Usage: veldo-screenshots <folder> [<api base address>]
#include "api/api_client.h"
#include "api/douyin_api.h"
#include "app/screenshot_batch.h"
#include "app/screenshot_files.h"
#include "app/veldo_app.h"
#include "pages/app_shell.h"
#include "pages/page_routes.h"
#include "store/auth_provider.h"
#include "store/provider_scope.h"
#include "store/tool_activity.h"
#include "widgets/app_card.h"
#include "widgets/empty_view.h"
#include "widgets/gradient_button.h"
#include "widgets/navigator.h"
#include "widgets/page_scaffold.h"
#include "widgets/snack_bar.h"
#include "widgets/text_area.h"

#include <cstdio>
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

using screenshot_files::imagesLoaded;
using screenshot_files::save;

// The shared widgets side by side, in their states.
QWidget *widgetGallery() {
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *form = new QWidget;
    auto *formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(14);
    auto *field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("粘贴抖音分享文案"));
    formColumn->addWidget(field);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *enabled = new GradientButton(QStringLiteral("开始解析"), QStringLiteral("auto_awesome"));
    enabled->setObjectName(QStringLiteral("galleryFocused"));
    enabled->setOnPressed([] {});
    row->addWidget(enabled);
    auto *loading = new GradientButton(QStringLiteral("提取音频"), QStringLiteral("audiotrack"));
    loading->setOnPressed([] {});
    loading->setLoading(true);
    row->addWidget(loading);
    row->addWidget(new GradientButton(QStringLiteral("提取文案"), QStringLiteral("text_fields")));
    auto *outlined = new QPushButton(QStringLiteral("粘贴"));
    outlined->setProperty("variant", QStringLiteral("outlined"));
    row->addWidget(outlined);
    auto *text = new QPushButton(QStringLiteral("去充值"));
    text->setProperty("variant", QStringLiteral("text"));
    row->addWidget(text);
    formColumn->addLayout(row);
    column->addWidget(new AppCard(form));

    auto *retry = new QPushButton(QStringLiteral("重试"));
    retry->setProperty("variant", QStringLiteral("outlined"));
    column->addWidget(
        new AppCard(new EmptyView(QStringLiteral("error_outline"), QStringLiteral("加载失败"),
                                  QStringLiteral("网络连接失败，请检查网络"), retry),
                    QMargins()),
        1);
    return new PageScaffold(body);
}

// Pages shown pushed over the shell, by file name.
const QList<std::pair<QString, std::function<QWidget *()>>> &pushedPages() {
    static const QList<std::pair<QString, std::function<QWidget *()>>> pages = {
        {QStringLiteral("pushed_widgets"),
         [] {
             return widgetGallery();
         }},
    };
    return pages;
}

} // namespace

// ---- Account pages: login, points centre, history, mine ----------------------------------

namespace account_scenes {

// Runs `task` to its end in a nested event loop; false when it failed.
bool run(QCoro::Task<> task) {
    QEventLoop loop;
    bool running = true;
    bool failed = false;
    auto wait = [&]() -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
            failed = true;
        }
        running = false;
        loop.quit();
    };
    auto waiting = wait();
    if (running)
        loop.exec();
    return !failed;
}

template<typename T>
QCoro::Task<> discard(QCoro::Task<T> task) {
    co_await task;
}

QAbstractButton *button(QWidget *root, const QString &name) {
    return root->findChild<QAbstractButton *>(name);
}

// Presses the login page's submit button and waits for what follows to settle.
void submit(QWidget *login) {
    button(login, QStringLiteral("loginSubmit"))->click();
    QTest::qWait(300);
}

// The login page in each mode and login type, empty and with the validators' messages, and
// a sign-in the service refuses.
bool renderLogin(VeldoApp &window, const QString &folder, const QString &suffix) {
    bool ok = true;
    QWidget *login = createLoginPage(window.scope());
    auto pushed = window.navigator()->push(login);
    ok &= save(window, folder, QStringLiteral("account_login_password") + suffix);
    submit(login);
    ok &= save(window, folder, QStringLiteral("account_login_password_invalid") + suffix);

    login->findChild<QLineEdit *>(QStringLiteral("accountInput"))
        ->setText(QStringLiteral("nobody"));
    login->findChild<QLineEdit *>(QStringLiteral("passwordInput"))
        ->setText(QStringLiteral("wrong-password"));
    submit(login);
    ok &=
        QTest::qWaitFor([&] { return button(login, QStringLiteral("loginSubmit"))->isEnabled(); });
    ok &= save(window, folder, QStringLiteral("account_login_refused") + suffix);

    button(login, QStringLiteral("smsLoginChip"))->click();
    ok &= save(window, folder, QStringLiteral("account_login_sms") + suffix);
    login->findChild<QLineEdit *>(QStringLiteral("mobileInput"))
        ->setText(QStringLiteral("1380013"));
    submit(login);
    ok &= save(window, folder, QStringLiteral("account_login_sms_invalid") + suffix);

    button(login, QStringLiteral("registerTab"))->click();
    ok &= save(window, folder, QStringLiteral("account_login_register") + suffix);
    login->findChild<QLineEdit *>(QStringLiteral("passwordInput"))->setText(QStringLiteral("abc"));
    submit(login);
    ok &= save(window, folder, QStringLiteral("account_login_register_invalid") + suffix);
    window.navigator()->pop();
    return ok;
}

bool render(VeldoApp &window, const QString &folder, const QString &suffix) {
    ProviderScope &scope = window.scope();
    bool ok = QTest::qWaitFor([&] { return !scope.auth().state().isLoading(); }, 20000);
    // A few parsed works for the history: a video, an image set, another video.
    for (const char *text : {"7.43 复制打开抖音，看看【春日花海】 https://v.douyin.com/iRNBho6u/",
                             "一组图集 https://v.douyin.com/imgQ2x9/",
                             "https://www.douyin.com/video/7301234567890123456"}) {
        ok &= run(discard(DouyinApi::parse(QString::fromUtf8(text))));
        scope.toolActivity().recordSuccess();
    }
    scope.auth().refresh();
    ok &= QTest::qWaitFor([&] { return !scope.auth().state().isLoading(); }, 20000);

    const auto shellPage = [&](int index, const QString &name) {
        button(&window, QStringLiteral("navTile%1").arg(index))->click();
        QTest::qWait(600); // a reload, its covers
        ok &= save(window, folder, name + suffix);
    };
    shellPage(3, QStringLiteral("account_member"));
    shellPage(4, QStringLiteral("account_history"));
    shellPage(5, QStringLiteral("account_mine_guest"));

    button(&window, QStringLiteral("mineEntryHistory"))->click();
    QTest::qWait(600);
    ok &= save(window, folder, QStringLiteral("account_history_pushed") + suffix);
    window.navigator()->pop();

    ok &= renderLogin(window, folder, suffix);

    // Signed in with an account: register it on the first run, sign in on the next.
    const QString mobile = QStringLiteral("13800138000");
    const QString password = QStringLiteral("veldo-2024");
    if (!run(scope.account().signIn(mobile, password)))
        ok &= run(scope.account().signUp(mobile, password, QStringLiteral("123456")));
    QTest::qWait(400);
    ok &= save(window, folder, QStringLiteral("account_mine_signed_in") + suffix);

    button(&window, QStringLiteral("mineEntrySession"))->click();
    ok &= save(window, folder, QStringLiteral("account_mine_sign_out") + suffix);
    button(&window, QStringLiteral("confirmDialogConfirm"))->click();
    ok &= QTest::qWaitFor([&] { return !scope.account().state().value(); }, 20000);
    ok &= QTest::qWaitFor([&] { return !scope.auth().state().isLoading(); }, 20000);
    button(&window, QStringLiteral("navTile0"))->click();
    return ok;
}

} // namespace account_scenes

// ---- Tool pages: results, then a refusal with "去充值" ----
// Driven through the real pages against the run's local service: one call on each tool page,
// then calls until the guest's points run out, so each page shows the refusal above its last
// result.
namespace tool_scenes {

const QString shareText = QStringLiteral(
    "3.84 复制打开抖音，看看【小猫的一天】 https://v.douyin.com/iRNBho5/ 复制此链接");
constexpr int waitMs = 20000;
const char *const names[] = {"parse", "audio", "transcribe"};

QWidget *showPage(VeldoApp &window, int index) {
    window.findChild<QAbstractButton *>(QStringLiteral("navTile%1").arg(index))->click();
    return window.shell()->page(index);
}

// One call of page `index`; true once it has ended and its images have loaded.
bool runCall(VeldoApp &window, int index) {
    QWidget *page = showPage(window, index);
    page->findChild<TextArea *>(QStringLiteral("toolInput"))->setPlainText(shareText);
    auto *action = page->findChild<GradientButton *>(QStringLiteral("toolAction"));
    action->click();
    return QTest::qWaitFor([action] { return !action->isLoading(); }, waitMs) &&
           imagesLoaded(page, waitMs);
}

bool rechargeOffered(QWidget *page) {
    return page->findChild<QWidget *>(QStringLiteral("rechargeButton"))->isVisibleTo(page);
}

// Every tool page at both sizes, and scrolled to its end where it scrolls.
bool shootAll(VeldoApp &window, const QString &folder, const QString &state) {
    bool ok = true;
    for (const QSize size : {VeldoApp::initialSize, VeldoApp::minimumWindowSize}) {
        window.resize(size);
        const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
        for (int i = 0; i < 3; ++i) {
            QWidget *page = showPage(window, i);
            const QString name = QStringLiteral("tool_%1_%2").arg(QLatin1String(names[i]), state);
            ok &= save(window, folder, name + suffix);
            bool scrolled = false;
            for (auto *scroll : page->findChildren<QScrollArea *>()) {
                QScrollBar *bar = scroll->verticalScrollBar();
                if (scroll->isVisible() && bar->maximum() > 0) {
                    bar->setValue(bar->maximum());
                    scrolled = true;
                }
            }
            if (scrolled)
                ok &= save(window, folder, name + QStringLiteral("_end") + suffix);
            for (auto *scroll : page->findChildren<QScrollArea *>())
                scroll->verticalScrollBar()->setValue(0);
        }
    }
    return ok;
}

// The parse page's second line (refused by the service) checked through its own button: its
// message offers the third line.
bool shootNextLineOffer(VeldoApp &window, const QString &folder) {
    window.resize(VeldoApp::initialSize);
    QWidget *page = showPage(window, 0);
    const auto rows = page->findChildren<QWidget *>(QStringLiteral("playUrlRow"));
    if (rows.size() < 3)
        return false;
    rows[1]->findChild<QAbstractButton *>(QStringLiteral("playUrlDownload"))->click();
    const auto offered = [&window] {
        return window.findChild<QAbstractButton *>(QStringLiteral("snackBarAction")) != nullptr;
    };
    bool ok = QTest::qWaitFor(offered, waitMs);
    ok &= save(window, folder, QStringLiteral("tool_parse_next_line_1200x820"));
    for (auto *dismiss : window.findChildren<QAbstractButton *>(QStringLiteral("snackBarDismiss")))
        dismiss->click();
    return ok;
}

bool render(VeldoApp &window, const QString &folder) {
    if (!QTest::qWaitFor([&] { return window.scope().auth().state().value().has_value(); },
                         waitMs)) {
        std::fprintf(stderr, "screenshots: no sign-in at the local service\n");
        return false;
    }
    bool ok = true;
    for (int i = 0; i < 3; ++i)
        ok &= runCall(window, i);
    ok &= shootAll(window, folder, QStringLiteral("result"));
    ok &= shootNextLineOffer(window, folder);
    // The dearest tool first, so that every page ends refused.
    for (int i = 2; i >= 0; --i) {
        for (int call = 0; call < 25 && !rechargeOffered(window.shell()->page(i)); ++call)
            ok &= runCall(window, i);
        ok &= rechargeOffered(window.shell()->page(i));
    }
    ok &= shootAll(window, folder, QStringLiteral("recharge"));
    showPage(window, 0);
    window.resize(VeldoApp::initialSize);
    return ok;
}

} // namespace tool_scenes

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: veldo-screenshots <folder> [<api base address>]\n");
        return 2;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Veldo"));
    QCoreApplication::setApplicationName(QStringLiteral("veldo"));
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // The renders talk to a local service of their own when one is given.
    std::unique_ptr<ApiClient> client;
    if (argc > 2) {
        client = std::make_unique<ApiClient>(QUrl(QString::fromLocal8Bit(argv[2])));
        ApiClient::installInstance(client.get());
    }

    VeldoApp window;
    window.prepareWindow();
    window.showAndFocus();
    bool ok = true;
    for (const QSize size : {VeldoApp::initialSize, VeldoApp::minimumWindowSize}) {
        window.resize(size);
        const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
        for (int i = 0; i < AppShell::pageCount(); ++i) {
            window.findChild<QAbstractButton *>(QStringLiteral("navTile%1").arg(i))->click();
            ok &= save(window, folder, QStringLiteral("shell_%1").arg(i) + suffix);
        }
        window.findChild<QAbstractButton *>(QStringLiteral("navTile0"))->click();

        for (const auto &[name, create] : pushedPages()) {
            auto pushed = window.navigator()->push(create());
            // The gallery shows its first button as keyboard focus leaves it.
            if (auto *focused = window.findChild<QWidget *>(QStringLiteral("galleryFocused")))
                focused->setFocus(Qt::TabFocusReason);
            ok &= save(window, folder, name + suffix);
            window.navigator()->pop();
        }

        // The client's own texts: a transient message, and a saved file (as the Windows
        // client shows its path) with its action.
        showSnackBar(window.shell(), QStringLiteral("线路 2 地址已复制"));
        showSnackBar(window.shell(), QStringLiteral("已保存：D:\\Videos\\作品标题.mp4"),
                     QStringLiteral("打开"), [] {});
        ok &= save(window, folder, QStringLiteral("messages") + suffix);
        for (auto *dismiss :
             window.findChildren<QAbstractButton *>(QStringLiteral("snackBarDismiss")))
            dismiss->click();
        QTest::qWait(4200);

        // The offers: the next play line after a failed one, and a share text noticed on the
        // clipboard.
        showSnackBar(window.shell(), QStringLiteral("线路 1 不可用（HTTP 403），请换下一条"),
                     QStringLiteral("试下一条"), [] {});
        showSnackBar(window.shell(), QStringLiteral("检测到抖音分享文案"), QStringLiteral("粘贴"),
                     [] {});
        ok &= save(window, folder, QStringLiteral("messages_offers") + suffix);
        for (auto *dismiss :
             window.findChildren<QAbstractButton *>(QStringLiteral("snackBarDismiss")))
            dismiss->click();
        QTest::qWait(4200);
        ok &= account_scenes::render(window, folder, suffix);
    }
    if (client) {
        ok &= batch_scenes::render(window, folder);
        ok &= tool_scenes::render(window, folder);
        ok &= batch_scenes::renderRefused(window, folder);
    }
    return ok ? 0 : 1;
}
