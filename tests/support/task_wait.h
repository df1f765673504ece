#pragma once

#include <exception>
#include <optional>
#include <type_traits>

#include <QEventLoop>
#include <qcoro/qcorotask.h>

// Runs a task to its end in a nested event loop and yields its result, rethrowing what it
// threw (QCoro::waitFor never returns when the task throws).
template<typename T>
T waitTask(QCoro::Task<T> task) {
    QEventLoop loop;
    bool running = true;
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto run = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await task;
            else
                result = co_await task;
        } catch (...) {
            failure = std::current_exception();
        }
        running = false;
        loop.quit();
    };
    run();
    if (running)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}
