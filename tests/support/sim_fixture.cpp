/*
 * Starts the service in its constructor and builds the other addresses from the origin it reports;
 * failing to listen ends the process.
 */
#include "sim_fixture.h"

SimFixture::SimFixture(bool testMode)
    : m_service(testMode) {
    if (m_service.listen(0) == 0)
        qFatal("SimFixture: cannot listen on 127.0.0.1");
}

QString SimFixture::apiBase() const {
    return origin() + QStringLiteral("/api");
}

QString SimFixture::origin() const {
    return m_service.origin();
}

QString SimFixture::mediaUrl(const QString &rest) const {
    return origin() + QStringLiteral("/media/") + rest;
}
