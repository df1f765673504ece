#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

// Captures what the process prints (debug, warning and error messages) for the lifetime of the
// object, leaving out the local service's HTTP server, which runs in this process but stands
// for the remote side. With `everyCategory`, debug messages of every category are switched on
// too, Qt's own included; that floods the output, so then nothing is passed on to the handler
// that was there before, which otherwise prints as usual.
class LogCapture {
public:
    explicit LogCapture(bool everyCategory) {
        s_current = this;
        m_forward = !everyCategory;
        m_previous = qInstallMessageHandler(&LogCapture::capture);
        if (everyCategory) {
            m_previousFilter = QLoggingCategory::installFilter(
                [](QLoggingCategory *category) { category->setEnabled(QtDebugMsg, true); });
            m_filtered = true;
        }
    }
    ~LogCapture() {
        if (m_filtered)
            QLoggingCategory::installFilter(m_previousFilter);
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Everything printed so far, one message a line.
    QString printed() const {
        QMutexLocker lock(&m_mutex);
        return m_printed;
    }

private:
    static void capture(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        LogCapture *self = s_current;
        if (!self)
            return;
        if (!QByteArray(context.category).startsWith("qt.httpserver")) {
            QMutexLocker lock(&self->m_mutex);
            self->m_printed += message + QLatin1Char('\n');
        }
        if (self->m_forward && self->m_previous)
            self->m_previous(type, context, message);
    }

    static inline LogCapture *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QLoggingCategory::CategoryFilter m_previousFilter = nullptr;
    bool m_filtered = false;
    bool m_forward = true;
    mutable QMutex m_mutex;
    QString m_printed;
};
