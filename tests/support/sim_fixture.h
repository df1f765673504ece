#pragma once

#include "sim_service.h"

#include <QString>

// An in-process veldo-sim for one test, listening on 127.0.0.1 at a free port, by default in
// test mode (every SMS code is 123456). Answers whenever the test runs the event loop.
class SimFixture {
public:
    explicit SimFixture(bool testMode = true);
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
    sim::SimService m_service;
};
