#pragma once

#include <QtGlobal>

// Which session the stores hold. Every sign-in, registration, sign-out and return to guest
// begins a new one. Work begun under an older one (a slow re-login, the start-up sign-in, the
// guest sign-in after a sign-out) may still finish, but never stores its token or publishes
// its profile: it would bring back a session the user has left, or put another one under the
// signed-in user's name.
class SessionGeneration {
public:
    // The session that work starting now belongs to.
    static SessionGeneration current();
    // Begins a new session and returns it; all work of older ones is overtaken.
    static SessionGeneration begin();

    // True while no newer session has begun.
    bool isCurrent() const;

private:
    explicit SessionGeneration(quint64 number)
        : m_number(number) {}

    quint64 m_number;
};
