/*
 * Keeps one fault per path and hands it out until its count runs out; setting a count of 0 removes
 * it.
 */
#include "fault_table.h"

namespace sim {

void FaultTable::set(const QString &path, const Fault &fault) {
    if (fault.times == 0)
        m_faults.remove(path);
    else
        m_faults.insert(path, fault);
}

void FaultTable::clear() {
    m_faults.clear();
}

std::optional<Fault> FaultTable::take(const QString &path) {
    auto it = m_faults.find(path);
    if (it == m_faults.end())
        return std::nullopt;
    const Fault fault = it.value();
    // A negative count is left alone, so that fault stays until it is replaced or cleared.
    if (it->times > 0 && --it->times == 0)
        m_faults.erase(it);
    return fault;
}

} // namespace sim
