#pragma once

#include "api/session_storage.h"

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

// The device code of this computer (credential storage, `veldo_device_code`). Nothing
// clears it.
class DeviceCodeStore {
public:
    static QCoro::Task<std::optional<QString>> get() {
        return CredentialStorage::get(storedName::deviceCode);
    }
    static QCoro::Task<> set(QString code) {
        return CredentialStorage::set(storedName::deviceCode, std::move(code));
    }
};

// The code that binds this computer to its guest account at the service.
class DeviceCode {
public:
    // The stored code, or a new one (stored before it is yielded); never empty. Calls that
    // overlap share one reading, so two first uses yield the same new code.
    static QCoro::Task<QString> get();
    // 32 lower-case hexadecimal digits: a random version-4 UUID without its hyphens.
    static QString generate();
};
