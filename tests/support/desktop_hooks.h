#pragma once

#include "platform/directory_chooser.h"
#include "platform/platform_adapter.h"
#include "widgets/snack_bar.h"

#include <stdexcept>

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// The desktop as a test answers it, for the lifetime of the object: the clipboard (a text to
// read, the texts written, or a failure either way) and the directory chooser (the folder
// `chosenDirectory`, "" to cancel, or a failure), with a fresh folder for downloads.
// Link veldo_ui.
struct DesktopHooks {
    QTemporaryDir downloads;
    QString clipboardText;
    bool clipboardReadFails = false;
    bool clipboardWriteFails = false;
    QStringList clipboardWrites;
    QString chosenDirectory;
    bool chooserFails = false;
    int chooserAsked = 0;

    DesktopHooks() {
        chosenDirectory = downloads.path();
        PlatformAdapter::setClipboardAccess(
            [this] {
                if (clipboardReadFails)
                    throw std::runtime_error("clipboard unavailable");
                return clipboardText;
            },
            [this](const QString &text) {
                if (clipboardWriteFails)
                    throw std::runtime_error("clipboard unavailable");
                clipboardWrites.append(text);
            });
        setDirectoryChooserHook([this](QWidget *) {
            ++chooserAsked;
            if (chooserFails)
                throw std::runtime_error("no directory chooser");
            return chosenDirectory;
        });
    }
    ~DesktopHooks() {
        PlatformAdapter::setClipboardAccess({}, {});
        setDirectoryChooserHook({});
    }
    DesktopHooks(const DesktopHooks &) = delete;
    DesktopHooks &operator=(const DesktopHooks &) = delete;

    // Names of the files in the download folder, hidden ones included.
    QStringList downloaded() const {
        return QDir(downloads.path())
            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // Texts of the messages shown in `window`, oldest first.
    static QStringList messagesIn(QWidget *window) {
        QStringList texts;
        for (QFrame *message : window->findChildren<QFrame *>(QStringLiteral("snackBar"))) {
            if (message->isVisible())
                texts.append(message->findChild<QLabel *>(QStringLiteral("snackBarText"))->text());
        }
        return texts;
    }

    // Waits until a transient message has had its time on screen: shows one in a window of its
    // own and waits for it to go. A message whose time started earlier would have gone first.
    static bool waitPastTransientMessage() {
        QWidget window;
        window.resize(400, 300);
        window.show();
        showSnackBar(&window, QStringLiteral("witness"));
        if (messagesIn(&window).isEmpty())
            return false;
        return QTest::qWaitFor([&window] { return messagesIn(&window).isEmpty(); }, 60000);
    }
};
