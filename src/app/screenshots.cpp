// Renders the real window to PNG files: every page of the shell, a page pushed over the
// shell, and a message, at each window size. Usage: veldo-screenshots <folder>
#include "app/veldo_app.h"
#include "pages/app_shell.h"
#include "pages/placeholder_page.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"

#include <cstdio>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTest>

namespace {

bool save(QWidget &window, const QString &folder, const QString &name) {
    QTest::qWait(300); // let the 200 ms tile fade and any layout settle
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "screenshots: could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: veldo-screenshots <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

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

        auto pushed = window.navigator()->push(new PlaceholderPage(QStringLiteral("推入页面")));
        ok &= save(window, folder, QStringLiteral("pushed") + suffix);
        window.navigator()->pop();

        showSnackBar(window.shell(), QStringLiteral("已保存到下载目录"));
        showSnackBar(window.shell(), QStringLiteral("保存成功：video.mp4"),
                     QStringLiteral("打开文件夹"), [] {});
        ok &= save(window, folder, QStringLiteral("messages") + suffix);
        for (auto *dismiss :
             window.findChildren<QAbstractButton *>(QStringLiteral("snackBarDismiss")))
            dismiss->click();
        QTest::qWait(4200);
    }
    return ok ? 0 : 1;
}
