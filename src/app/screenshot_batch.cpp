/*
 * Drives the parse page through its own widgets, found by object name, and pictures the outcome at
 * the initial and the minimum window size. Both scenes first run a batch and wait for it to end,
 * then reuse that result for each size. Failures are gathered in a flag, so that one bad picture
 * does not keep the others from being taken. The window is put back to its initial size at the end
 * for the scenes that follow.
 */
#include "app/screenshot_batch.h"

#include "app/screenshot_files.h"
#include "app/veldo_app.h"
#include "pages/app_shell.h"
#include "widgets/download_progress_dialog.h"
#include "widgets/gradient_button.h"
#include "widgets/text_area.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace batch_scenes {

namespace {

using screenshot_files::imagesLoaded;
using screenshot_files::save;
using screenshot_files::write;

// The limit for one wait, not for a scene: runBatch alone has three waits and can take up to 60
// seconds.
constexpr int waitMs = 20000;

// render submits all four, which the "2 / 4" of its progress dialog relies on; renderRefused takes
// the first three.
const QStringList shareTexts{
    QStringLiteral("7.43 复制打开抖音，看看【春日花海】 https://v.douyin.com/iRNBho6u/ 复制此链接"),
    QStringLiteral("3.12 看看【周末露营】 https://v.douyin.com/kT9wq2/"),
    QStringLiteral("一组图集 https://v.douyin.com/imgQ2x9/"),
    QStringLiteral("https://www.douyin.com/video/7301234567890123456"),
};

QString suffixOf(QSize size) {
    return QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
}

// The window with `dialog` drawn over its centre, framed, as a window manager places it.
QPixmap withDialog(QWidget &window, QWidget &dialog) {
    QPixmap shot = window.grab();
    QPainter painter(&shot);
    const QPoint at = window.rect().center() - dialog.rect().center();
    const QPixmap face = dialog.grab();
    painter.setPen(QColor(0, 0, 0, 60));
    // A one-pixel outline is drawn one pixel wider than its rectangle. For a dialog 400 wide the
    // rectangle starts at -1 and is 401 wide, so its right edge falls on column 400, just outside
    // the dialog.
    painter.drawRect(QRect(at - QPoint(1, 1), dialog.size() + QSize(1, 1)));
    painter.drawPixmap(at, face);
    return shot;
}

// Clicks the navigation tile as well as returning the page, so the page is the one shown when the
// window is grabbed.
QWidget *parsePage(VeldoApp &window) {
    window.findChild<QAbstractButton *>(QStringLiteral("navTile0"))->click();
    return window.shell()->page(0);
}

bool runBatch(VeldoApp &window, const QStringList &texts) {
    QWidget *page = parsePage(window);
    page->findChild<TextArea *>(QStringLiteral("toolInput"))
        ->setPlainText(texts.join(QLatin1Char('\n')));
    auto *action = page->findChild<GradientButton *>(QStringLiteral("toolAction"));
    action->click();
    // The start of loading is awaited first; otherwise the second wait could succeed at once,
    // before the batch has begun.
    return QTest::qWaitFor([action] { return action->isLoading(); }, waitMs) &&
           QTest::qWaitFor([action] { return !action->isLoading(); }, waitMs) &&
           imagesLoaded(page, waitMs);
}

void scrollToTop(QWidget *page) {
    for (auto *scroll : page->findChildren<QScrollArea *>())
        scroll->verticalScrollBar()->setValue(0);
}

} // namespace

bool render(VeldoApp &window, const QString &folder) {
    bool ok = runBatch(window, shareTexts);
    QWidget *page = parsePage(window);
    for (const QSize size : {VeldoApp::initialSize, VeldoApp::minimumWindowSize}) {
        window.resize(size);
        const QString suffix = suffixOf(size);
        scrollToTop(page);
        ok &= save(window, folder, QStringLiteral("batch_list") + suffix);

        // The progress dialog of "全部保存", on the second work of four.
        DownloadProgressDialog dialog(&window);
        // No download runs here: the position and the progress are set by hand to give a
        // repeatable picture.
        dialog.setPosition(QStringLiteral("第 2 / 4 个"),
                           QStringLiteral("周末露营vlog｜山里的星空"));
        dialog.setOnCancel([] {});
        dialog.setProgress(0.42);
        // The grab comes after this call, so the dialog is opened without a nested exec loop,
        // which would hold the code up until it was closed.
        dialog.open();
        QTest::qWait(300);
        ok &= write(withDialog(window, dialog), folder, QStringLiteral("batch_saving") + suffix);
        dialog.finish();

        // A work opened from the list.
        const auto entries = page->findChildren<QAbstractButton *>(QStringLiteral("batchEntry"));
        // Without an entry there is nothing to open, so the scene ends here and the window keeps
        // its current size.
        if (entries.isEmpty())
            return false;
        entries.first()->click();
        ok &= imagesLoaded(page, waitMs);
        ok &= save(window, folder, QStringLiteral("batch_opened") + suffix);
        // Returns to the list, which the next size pictures first.
        page->findChild<QAbstractButton *>(QStringLiteral("batchBack"))->click();
    }
    window.resize(VeldoApp::initialSize);
    return ok;
}

bool renderRefused(VeldoApp &window, const QString &folder) {
    bool ok = runBatch(window, shareTexts.mid(0, 3));
    QWidget *page = parsePage(window);
    for (const QSize size : {VeldoApp::initialSize, VeldoApp::minimumWindowSize}) {
        window.resize(size);
        scrollToTop(page);
        ok &= save(window, folder, QStringLiteral("batch_refused") + suffixOf(size));
    }
    window.resize(VeldoApp::initialSize);
    return ok;
}

} // namespace batch_scenes
