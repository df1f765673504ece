#pragma once

#include <QObject>

// Counts the tool calls (parse, audio, transcription) that succeeded in this run, so that a
// view built from the service's records of them (the parse history) can tell it is stale.
class ToolActivity : public QObject {
    Q_OBJECT
public:
    explicit ToolActivity(QObject *parent = nullptr);

    quint64 successCount() const { return m_successCount; }
    // A tool call succeeded: counts it and announces it.
    void recordSuccess();

signals:
    void succeeded();

private:
    quint64 m_successCount = 0;
};
