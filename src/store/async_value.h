#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

// The published state of a state holder: loading, data or error. Loading and error keep
// the last value, and value() still yields it, so a refresh never blanks what is shown.
template<typename T>
class AsyncValue {
public:
    enum class State { Loading, Data, Error };

    // Loading, with no value yet.
    AsyncValue() = default;

    static AsyncValue data(std::optional<T> value) {
        AsyncValue next;
        next.m_state = State::Data;
        next.m_value = std::move(value);
        return next;
    }

    // The same value, loading again.
    AsyncValue toLoading() const {
        AsyncValue next = *this;
        next.m_state = State::Loading;
        next.m_error = nullptr;
        return next;
    }

    // The same value, with the failure that ended the last computation.
    AsyncValue toError(std::exception_ptr error) const {
        AsyncValue next = *this;
        next.m_state = State::Error;
        next.m_error = std::move(error);
        return next;
    }

    State state() const { return m_state; }
    bool isLoading() const { return m_state == State::Loading; }
    bool hasError() const { return m_state == State::Error; }
    // The value of the last data state, in every state; nothing before the first.
    const std::optional<T> &value() const { return m_value; }
    // The failure in the error state; null otherwise.
    std::exception_ptr error() const { return m_error; }

private:
    State m_state = State::Loading;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

// How a computation ended: its value, or what it threw.
template<typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;

    // The state to publish after `current`: data with the value, or the error keeping the
    // last value.
    AsyncValue<T> applyTo(const AsyncValue<T> &current) const {
        return error ? current.toError(error) : AsyncValue<T>::data(value);
    }
};

// Waits for `task` and captures how it ended, never throwing.
template<typename T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task) {
    Outcome<T> outcome;
    try {
        outcome.value = co_await task;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// The published state of one state holder: the holder tells its watchers through `changed`
// (its own signal) whenever the state is replaced.
template<typename T>
class Published {
public:
    explicit Published(std::function<void()> changed)
        : m_changed(std::move(changed)) {}

    const AsyncValue<T> &state() const { return m_state; }

    void publish(AsyncValue<T> next) {
        m_state = std::move(next);
        m_changed();
    }
    void publishLoading() { publish(m_state.toLoading()); }
    void publishData(std::optional<T> value) { publish(AsyncValue<T>::data(std::move(value))); }
    void publishError(std::exception_ptr error) { publish(m_state.toError(std::move(error))); }

    // One computation of the holder: publishes loading, runs `work` and publishes how it
    // ended (data, or the error keeping the last value). Nothing is published after `owner`
    // (the holder this state belongs to) has gone, nor an outcome that `dropped` refuses.
    QCoro::Task<> load(QObject *owner, std::function<QCoro::Task<T>()> work,
                       bool (*dropped)(const std::exception_ptr &) = nullptr) {
        QPointer<QObject> alive(owner);
        publishLoading();
        const Outcome<T> outcome = co_await capture(work());
        if (alive && !(dropped && dropped(outcome.error)))
            publish(outcome.applyTo(m_state));
    }

private:
    std::function<void()> m_changed;
    AsyncValue<T> m_state;
};
