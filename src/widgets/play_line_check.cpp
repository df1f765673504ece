/*
 * Probes a line's address and passes it to the save callback when the answer is usable. run drives
 * the sequence; _set stores each step and emits changed.
 */
#include "widgets/play_line_check.h"

#include "platform/line_probe.h"

#include <optional>

#include <QPointer>

PlayLineCheck::PlayLineCheck(int index, QString url, Save save, QObject *parent)
    : QObject(parent)
    , m_index(index)
    , m_url(std::move(url))
    , m_save(std::move(save)) {}

void PlayLineCheck::_set(bool checking, Outcome outcome) {
    m_checking = checking;
    m_outcome = outcome;
    emit changed();
}

QCoro::Task<> PlayLineCheck::run() {
    if (m_checking)
        co_return;
    const QPointer<PlayLineCheck> self(this);
    _set(true, Outcome::None);
    const std::optional<int> status = co_await probeLine(m_url);
    if (!self)
        co_return;
    // An empty status, meaning no answer, equals neither number and so counts as failed.
    const bool usable = status == 200 || status == 206;
    // Set before failed is emitted, so that its listeners already see the outcome.
    _set(false, usable ? Outcome::Usable : Outcome::Failed);
    if (!usable) {
        emit failed(
            status
                ? QStringLiteral("线路 %1 不可用（HTTP %2），请换下一条").arg(m_index).arg(*status)
                : QStringLiteral("线路 %1 连接失败，请换下一条").arg(m_index));
        co_return;
    }
    co_await m_save(m_url);
}
