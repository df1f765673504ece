#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The veldo-sim executable started as a child process on a free loopback port.
// Stopped when the object goes away.
class SimProcess {
public:
    explicit SimProcess(const QStringList &extraArguments = {QStringLiteral("--test-mode")});
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // False when the process did not start or announce its address.
    bool isRunning() const { return !m_apiBase.isEmpty(); }
    // "http://127.0.0.1:N/api"
    QString apiBase() const { return m_apiBase; }
    // "http://127.0.0.1:N"
    QString origin() const;
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QString m_apiBase;
};
