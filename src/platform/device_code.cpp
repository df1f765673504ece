#include "platform/device_code.h"

#include <QUuid>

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
