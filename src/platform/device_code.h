#pragma once

#include "api/token_store.h"

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

// The device code of this computer (credential storage, `veldo_device_code`). It is never
// cleared.
class DeviceCodeStore : PersistedStore<&persisted::deviceCode> {
public:
    using PersistedStore::get;
    using PersistedStore::set;
};

// The code that binds this computer to its guest account at the service.
class DeviceCode {
public:
    // The stored code, or a new one (stored before it is yielded); never empty.
    static QCoro::Task<QString> get();
    // 32 lower-case hexadecimal digits: a random version-4 UUID without its hyphens.
    static QString generate();
};
