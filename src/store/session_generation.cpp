#include "store/session_generation.h"

namespace {

// Everything runs on the user-interface thread.
quint64 latest = 0;

} // namespace

SessionGeneration SessionGeneration::current() {
    return SessionGeneration(latest);
}

SessionGeneration SessionGeneration::begin() {
    return SessionGeneration(++latest);
}

bool SessionGeneration::isCurrent() const {
    return m_number == latest;
}
