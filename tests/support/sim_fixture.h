#pragma once

#include "sim_service.h"

#include <QString>

// An in-process veldo-sim for one test, in test mode (every SMS code is 123456), listening on
// 127.0.0.1 at a free port. Answers whenever the test runs the event loop.
class SimFixture {
public:
    SimFixture();
    SimFixture(const SimFixture &) = delete;
    SimFixture &operator=(const SimFixture &) = delete;

    // "http://127.0.0.1:N/api"
    QString apiBase() const;
    // "http://127.0.0.1:N"
    QString origin() const;
    // origin() + "/media/" + rest
    QString mediaUrl(const QString &rest) const;
    sim::SimService &service() { return m_service; }

private:
    sim::SimService m_service{true};
};
