#pragma once

#include "platform/directory_chooser.h"
#include "sim_fixture.h"

#include <memory>

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

// What the save flows' tests run over: the local service for the media, a temporary folder
// that the directory chooser answers with (counting how often it is asked), and a shown
// window with an empty page to start the flows from.
class SaveFlowFixture {
protected:
    // For the test's init(); false when the folder or the window is not there.
    bool setUpSaveFlow() {
        m_sim = std::make_unique<SimFixture>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_chosen = m_dir->path();
        m_chooserAsked = 0;
        setDirectoryChooserHook([this](QWidget *) {
            ++m_chooserAsked;
            return m_chosen;
        });
        m_window = new QWidget;
        m_window->resize(900, 640);
        m_page = new QWidget(m_window);
        (new QVBoxLayout(m_window))->addWidget(m_page);
        m_window->show();
        return m_dir->isValid() && QTest::qWaitForWindowExposed(m_window);
    }
    // For the test's cleanup().
    void tearDownSaveFlow() {
        setDirectoryChooserHook({});
        delete m_window;
        m_window = m_page = nullptr;
        m_dir.reset();
        m_sim.reset();
    }

    // The messages shown in the window, oldest first.
    QList<QFrame *> messages() const {
        return m_window->findChildren<QFrame *>(QStringLiteral("snackBar"));
    }
    static QString textOf(QWidget *message) {
        return message->findChild<QLabel *>(QStringLiteral("snackBarText"))->text();
    }
    QStringList messageTexts() const {
        QStringList texts;
        for (QFrame *message : messages())
            texts.append(textOf(message));
        return texts;
    }
    QWidget *progressDialog() const {
        return m_window->findChild<QWidget *>(QStringLiteral("downloadProgressDialog"));
    }
    // Every entry of the chosen folder, hidden ones included, by name.
    QStringList entries() const {
        return QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    std::unique_ptr<SimFixture> m_sim;
    std::unique_ptr<QTemporaryDir> m_dir;
    QWidget *m_window = nullptr;
    QWidget *m_page = nullptr;
    QString m_chosen; // what the chooser answers; empty: the user cancelled it
    int m_chooserAsked = 0;
};
