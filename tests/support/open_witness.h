#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

// A small image that tells whether anything opened or read it since it was made: an inotify
// watch (Linux) on the file. Markup that names it (an <img> with its address) shows whether
// whoever got that markup ran it.
class OpenWitness {
public:
    OpenWitness() {
        m_path = m_dir.filePath(fileName());
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(m_path, "PNG");
        m_watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_watcher >= 0)
            m_watch = inotify_add_watch(m_watcher, QFile::encodeName(m_path).constData(),
                                        IN_OPEN | IN_ACCESS);
    }
    ~OpenWitness() {
        if (m_watcher >= 0)
            ::close(m_watcher);
    }
    OpenWitness(const OpenWitness &) = delete;
    OpenWitness &operator=(const OpenWitness &) = delete;

    static QString fileName() { return QStringLiteral("witness.png"); }
    bool watching() const { return m_watcher >= 0 && m_watch >= 0; }
    QString path() const { return m_path; }
    QString directory() const { return m_dir.path(); }
    // An image element naming the file by its absolute address.
    QString markup() const {
        return QStringLiteral("<img src=\"%1\">").arg(QUrl::fromLocalFile(m_path).toString());
    }

    // True once the file was opened or read since it was made.
    bool opened() {
        char events[4096];
        while (::read(m_watcher, events, sizeof events) > 0)
            m_opened = true;
        return m_opened;
    }

private:
    // A short folder name, so that markup naming the file stays short.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/w-XXXXXX")};
    QString m_path;
    int m_watcher = -1;
    int m_watch = -1;
    bool m_opened = false;
};
