#pragma once

#include <QString>

class QPixmap;
class QWidget;

// What every scene of the screenshot tool shares: writing a picture, and waiting until a
// page is ready to be pictured.
namespace screenshot_files {

// Writes `pixmap` to `folder`/`name`.png and prints its path; false (and why) when it cannot.
bool write(const QPixmap &pixmap, const QString &folder, const QString &name);
// Lets the window settle (the 200 ms tile fade, any layout), then writes it as it is.
bool save(QWidget &window, const QString &folder, const QString &name);
// Waits up to `timeoutMs` until no image on `page` is still loading; false if one still is.
bool imagesLoaded(QWidget *page, int timeoutMs);

} // namespace screenshot_files
