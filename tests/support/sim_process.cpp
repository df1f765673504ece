/*
 * Starts the simulator as a child process and learns its port from the first line it prints. On
 * failure the address stays empty, which isRunning() reports as false.
 */
#include "sim_process.h"

#include <QRegularExpression>

SimProcess::SimProcess(const QStringList &extraArguments) {
    m_process.setProgram(QStringLiteral(VELDO_SIM_EXECUTABLE));
    m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} +
                           extraArguments);
    // Kept apart so that error output cannot be read as the announcement.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return;
    // Output may arrive in pieces; this ends at a whole line, or when nothing more comes.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
    }
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    static const QRegularExpression announce(
        QStringLiteral("^veldo-sim listening on (http://127\\.0\\.0\\.1:\\d+/api)$"));
    const auto match = announce.match(line);
    if (match.hasMatch())
        m_apiBase = match.captured(1);
}

SimProcess::~SimProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QString SimProcess::origin() const {
    QString base = m_apiBase;
    // An empty address stays empty.
    base.chop(4); // "/api"
    return base;
}
