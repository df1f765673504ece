#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

// Tells the calls that wait for a shared run that it has ended.
class FlightLanding : public QObject {
    Q_OBJECT
signals:
    void landed();
};

// One run of an operation, shared by every call that overlaps it: the first call starts the
// operation, calls made while it runs wait for that same run, and each of them gets its
// result or its failure. Once it has ended, the next call starts a new run. (QCoro 0.8 has
// no shared task: a task has one awaiter.)
template<typename T>
class SingleFlight {
public:
    using Operation = std::function<QCoro::Task<T>()>;

    // Works on shared state only, so the owner may go while a run is in flight.
    QCoro::Task<T> run(Operation operation) {
        const std::shared_ptr<Slot> slot = m_slot;
        if (const std::shared_ptr<Flight> flight = slot->flight) {
            ++flight->waiting;
            co_await qCoro(&flight->landing, &FlightLanding::landed);
            co_return flight->outcome();
        }
        const auto flight = std::make_shared<Flight>();
        slot->flight = flight;
        try {
            flight->value = co_await operation();
        } catch (...) {
            flight->error = std::current_exception();
        }
        slot->flight.reset();
        emit flight->landing.landed();
        co_return flight->outcome();
    }

    // How many calls wait for the run in flight; 0 when none runs.
    int waiting() const { return m_slot->flight ? m_slot->flight->waiting : 0; }

private:
    struct Flight {
        FlightLanding landing;
        std::optional<T> value;
        std::exception_ptr error;
        int waiting = 0;

        T outcome() const {
            if (error)
                std::rethrow_exception(error);
            return *value;
        }
    };
    struct Slot {
        std::shared_ptr<Flight> flight;
    };

    std::shared_ptr<Slot> m_slot = std::make_shared<Slot>();
};
