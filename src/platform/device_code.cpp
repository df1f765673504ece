#include "platform/device_code.h"

#include "api/persisted_value.h"

#include <QUuid>

QCoro::Task<std::optional<QString>> DeviceCodeStore::get() {
    return persisted::deviceCode().get();
}

QCoro::Task<> DeviceCodeStore::set(QString value) {
    return persisted::deviceCode().set(std::move(value));
}

QCoro::Task<QString> DeviceCode::get() {
    if (const auto stored = co_await DeviceCodeStore::get(); stored && !stored->isEmpty())
        co_return *stored;
    const QString code = generate();
    co_await DeviceCodeStore::set(code);
    co_return code;
}

QString DeviceCode::generate() {
    // QUuid::createUuid draws from the system's secure random source (getrandom) and sets
    // the version-4 and variant bits.
    return QUuid::createUuid().toString(QUuid::Id128);
}
