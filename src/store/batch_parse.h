#pragma once

#include "api/api_client.h"
#include "api/models/douyin.h"

#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

// One share text of a batch and what became of it.
struct BatchEntry {
    enum class Status {
        Waiting, // not sent yet
        Parsing, // its request is out
        Parsed,  // `detail` holds the work
        Failed,  // `failure` says why; the batch went on
        Refused, // the points did not cover it; the batch stopped here
        Skipped, // never sent: the batch stopped before it
    };

    QString shareText;
    Status status = Status::Waiting;
    std::optional<DouyinDetail> detail;
    QString failure;
};

// Parses several share texts with the same request as a single parse: one at a time, in
// order, nothing in parallel. A refusal for points (code 2) stops the batch at that entry and
// leaves the rest unsent; any other failure marks its entry and the batch goes on.
class BatchParse : public QObject {
    Q_OBJECT
public:
    // The page's text for failures that are no ApiException.
    static inline const QString genericFailure = QStringLiteral("解析失败，请稍后重试");

    explicit BatchParse(const QStringList &shareTexts, QObject *parent = nullptr);

    // Sends the entries in turn; completes when the last has ended or a refusal for points
    // stopped the batch. Runs once.
    QCoro::Task<> run();

    const QList<BatchEntry> &entries() const { return m_entries; }
    bool isRunning() const { return m_running; }
    bool isFinished() const { return m_finished; }
    // The refusal for points that stopped the batch.
    const std::optional<ApiException> &refusal() const { return m_refusal; }
    // The works parsed, in the batch's order.
    QList<DouyinDetail> parsedWorks() const;
    int count(BatchEntry::Status status) const;
    // What became of the entries: "成功 X 条", then " · 失败 Y 条" and " · 未解析 Z 条" when
    // there are such.
    QString summary() const;

signals:
    // Entry `index` changed its status.
    void entryChanged(int index);
    // Entry `index` was parsed: the service charged for it.
    void parsed(int index);
    void finished();

private:
    void _set(int index, BatchEntry::Status status);

    QList<BatchEntry> m_entries;
    bool m_running = false;
    bool m_finished = false;
    std::optional<ApiException> m_refusal;
};
