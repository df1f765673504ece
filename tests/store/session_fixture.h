#pragma once

#include "api/auth_api.h"
#include "api/token_store.h"
#include "client_fixture.h"
#include "platform/device_code.h"
#include "store/auth_provider.h"
#include "store/provider_scope.h"

#include <QTest>

// A local service that knows one account (alice, balance 77) and this computer's guest
// (device code dev-fixed, balance 33); the client pointed at it with empty stores.
struct SessionFixture : ClientFixture {
    static constexpr qint64 accountBalance = 77;
    static constexpr qint64 guestBalance = 33;
    static inline const QString deviceCode = QStringLiteral("dev-fixed");
    static inline const QString account = QStringLiteral("alice");
    static inline const QString password = QStringLiteral("pw-right");
    static inline const QString mobile = QStringLiteral("13900000001");

    explicit SessionFixture(ApiLimits limits = shortLimits())
        : ClientFixture(limits) {
        sim.service().addAccount(account, password, accountBalance, mobile);
        sim.service().setBalance(deviceCode, guestBalance);
        waitTask(DeviceCodeStore::set(deviceCode));
    }

    std::optional<QString> stored(QCoro::Task<std::optional<QString>> (*get)()) {
        StorageProbe::forgetMemoryCopies(); // read what storage holds
        return waitTask(get());
    }

    int count(const char *path) const {
        return const_cast<SessionFixture *>(this)->sim.service().requestCount(
            QString::fromLatin1(path));
    }
};

inline qint64 balanceOf(const AuthController &auth) {
    return auth.state().value() ? auth.state().value()->remainCount : -999;
}
