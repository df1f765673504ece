/*
 * Grabs a widget and stores it as a PNG file, reporting the path or the failure on the console;
 * the waits keep the event loop running, so that fades, layouts and image loads can go on
 * meanwhile.
 */
#include "app/screenshot_files.h"

#include "widgets/network_image.h"

#include <cstdio>

#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace screenshot_files {

bool write(const QPixmap &pixmap, const QString &folder, const QString &name) {
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!pixmap.save(path)) {
        std::fprintf(stderr, "screenshots: could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool save(QWidget &window, const QString &folder, const QString &name) {
    QTest::qWait(300);
    return write(window.grab(), folder, name);
}

bool imagesLoaded(QWidget *page, int timeoutMs) {
    return QTest::qWaitFor(
        [page] {
            // The images are looked up anew at each poll, so ones added during the wait count too;
            // a page without images passes at once.
            for (auto *image : page->findChildren<NetworkImage *>()) {
                if (image->state() == NetworkImage::State::Loading)
                    return false;
            }
            return true;
        },
        timeoutMs);
}

} // namespace screenshot_files
