/*
 * Runs the batch as one coroutine that awaits each parse and stores its detail or failure in the
 * entry before signalling the new status, so a listener reading the entry finds it complete. Once
 * a refusal is stored, the same loop only marks the remaining entries. Counts and summary are
 * computed from the statuses on request.
 */
#include "store/batch_parse.h"

#include "api/douyin_api.h"
#include "store/async_value.h"

#include <algorithm>

#include <QPointer>

namespace {

constexpr qint64 refusedForPoints = 2;

} // namespace

BatchParse::BatchParse(const QStringList &shareTexts, QObject *parent)
    : QObject(parent) {
    for (const QString &text : shareTexts) {
        BatchEntry entry;
        entry.shareText = text;
        m_entries.append(entry);
    }
}

QList<DouyinDetail> BatchParse::parsedWorks() const {
    QList<DouyinDetail> works;
    for (const BatchEntry &entry : m_entries) {
        if (entry.status == BatchEntry::Status::Parsed && entry.detail)
            works.append(*entry.detail);
    }
    return works;
}

int BatchParse::count(BatchEntry::Status status) const {
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [status](const BatchEntry &entry) { return entry.status == status; }));
}

QString BatchParse::summary() const {
    using Status = BatchEntry::Status;
    QString text = QStringLiteral("成功 %1 条").arg(count(Status::Parsed));
    // A refused entry counts as failed: of five entries with the third refused, the text reads 成功
    // 2 条 · 失败 1 条 · 未解析 2 条.
    if (const int failed = count(Status::Failed) + count(Status::Refused); failed > 0)
        text += QStringLiteral(" · 失败 %1 条").arg(failed);
    if (const int skipped = count(Status::Skipped); skipped > 0)
        text += QStringLiteral(" · 未解析 %1 条").arg(skipped);
    return text;
}

void BatchParse::_set(int index, BatchEntry::Status status) {
    m_entries[index].status = status;
    emit entryChanged(index);
}

QCoro::Task<> BatchParse::run() {
    // A repeated call completes at once, without waiting for the run in progress.
    if (m_running || m_finished)
        co_return;
    const QPointer<BatchParse> self(this);
    m_running = true;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_refusal) {
            _set(i, BatchEntry::Status::Skipped);
            continue;
        }
        _set(i, BatchEntry::Status::Parsing);
        Outcome<DouyinDetail> outcome = co_await capture(DouyinApi::parse(m_entries[i].shareText));
        // The object may be destroyed during the wait; no member may be touched before this check.
        if (!self)
            co_return;
        BatchEntry &entry = m_entries[i];
        if (!outcome.error && outcome.value) {
            entry.detail = std::move(outcome.value);
            _set(i, BatchEntry::Status::Parsed);
            emit parsed(i);
            continue;
        }
        // Stays when the failure is no ApiException, or when the outcome holds neither value nor
        // error.
        entry.failure = genericFailure;
        try {
            if (outcome.error)
                std::rethrow_exception(outcome.error);
        } catch (const ApiException &e) {
            entry.failure = e.message;
            if (e.code == refusedForPoints)
                m_refusal = e;
        } catch (...) {
        }
        // No refusal was stored when this entry was sent, so one found here is its own.
        _set(i, m_refusal ? BatchEntry::Status::Refused : BatchEntry::Status::Failed);
    }
    m_running = false;
    m_finished = true;
    emit finished();
}
