#pragma once

#include "accessibility.h"
#include "desktop_hooks.h"
#include "store/tool_activity.h"
#include "widgets/gradient_button.h"
#include "widgets/text_area.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

// Generous: the machine is shared.
constexpr int waitMs = 20000;

// The real window against an in-process local service, with the desktop answered by the test.
// Its time limits are the short ones of ClientFixture unless a test names others.
struct ToolPageFixture : DesktopHooks, WindowFixture {
    explicit ToolPageFixture(ApiLimits limits = ClientFixture::shortLimits())
        : WindowFixture(limits) {}

    // The window (WindowFixture::window).
    std::unique_ptr<VeldoApp> &app = window;

    // Waits (within bounds) for the start-up work of the other pages: the points centre and
    // the history load while the sign-in runs.
    void awaitStartUpLoads() {
        (void)QTest::qWaitFor([this] { return startUpDone(); }, waitMs);
    }

    // Starts the window (the start-up sign-in begins) at `size`.
    VeldoApp &start(QSize size = VeldoApp::initialSize) { return openWindow(size); }
    // Waits until the start-up sign-in has published a profile.
    bool signedIn() {
        return QTest::qWaitFor([this] { return app->scope().auth().state().value().has_value(); },
                               waitMs);
    }
    // Shows shell page `index` through its side-bar tile.
    QWidget *show(int index) {
        QTest::mouseClick(app->findChild<QAbstractButton *>(QStringLiteral("navTile%1").arg(index)),
                          Qt::LeftButton);
        return app->shell()->page(index);
    }
    QWidget *page(int index) const { return app->shell()->page(index); }

    template<typename T = QWidget>
    static T *child(QWidget *parent, const char *name) {
        return parent->findChild<T *>(QString::fromLatin1(name));
    }
    static TextArea *input(QWidget *page) { return child<TextArea>(page, "toolInput"); }
    static GradientButton *action(QWidget *page) {
        return child<GradientButton>(page, "toolAction");
    }
    // The page's error line, or nothing while it is hidden.
    static std::optional<QString> error(QWidget *page) {
        auto *label = child<QLabel>(page, "toolError");
        return label->isVisibleTo(page) ? std::optional(label->text()) : std::nullopt;
    }
    static bool rechargeShown(QWidget *page) {
        return child(page, "rechargeButton")->isVisibleTo(page);
    }
    // Texts of the messages currently shown in the window, oldest first.
    QStringList messages() const { return messagesIn(app.get()); }
    int requests(const QString &path) { return sim.service().requestCount(path); }
    quint64 successes() const { return app->scope().toolActivity().successCount(); }
    qint64 shownBalance(QWidget *homePage) const {
        auto *tag = child<QLabel>(homePage, "remainTag");
        return tag ? tag->text().mid(3).toLongLong() : -999;
    }
};
