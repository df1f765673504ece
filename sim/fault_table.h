#pragma once

#include "sim_types.h"

#include <optional>

#include <QHash>

namespace sim {

// Faults switched on per path. A fault with a count is used up by that many requests.
class FaultTable {
public:
    void set(const QString &path, const Fault &fault);
    void clear();
    // The fault for the request at `path` (API path without "/api", or a media path), counting
    // it as used; nothing when none applies.
    std::optional<Fault> take(const QString &path);

private:
    QHash<QString, Fault> m_faults;
};

} // namespace sim
