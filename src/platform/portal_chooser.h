#pragma once

#include <optional>

#include <QDBusConnection>
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// The desktop's own directory chooser through the file chooser portal
// (org.freedesktop.portal.FileChooser, version 3 or later, which can choose directories): GNOME
// and KDE show the dialog their users know. Titled `title`, with the confirm button
// `acceptLabel`, modal over the window of `owner`. Returns the chosen directory, the empty text
// when the user cancelled or `owner` went away meanwhile (the portal's dialog then closes), or
// nothing when no portal answers on `bus` (no such service, an older portal, an error), so that the
// caller can show a chooser of its own.
QCoro::Task<std::optional<QString>> choosePortalDirectory(QDBusConnection bus, QWidget *owner,
                                                          QString title, QString acceptLabel);
