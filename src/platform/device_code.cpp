#include "platform/device_code.h"

#include "utils/single_flight.h"

#include <QUuid>

namespace {

QCoro::Task<QString> storedOrNew() {
    if (const auto stored = co_await DeviceCodeStore::get(); stored && !stored->isEmpty())
        co_return *stored;
    const QString code = DeviceCode::generate();
    co_await DeviceCodeStore::set(code);
    co_return code;
}

} // namespace

QCoro::Task<QString> DeviceCode::get() {
    static SingleFlight<QString> reading;
    return reading.run(&storedOrNew);
}

QString DeviceCode::generate() {
    // QUuid::createUuid draws from the system's secure random source (getrandom) and sets
    // the version-4 and variant bits.
    return QUuid::createUuid().toString(QUuid::Id128);
}
