#pragma once

#include "utils/file_check.h"

#include <QString>
#include <qcoro/qcorotask.h>

// What a save ended with: the saved path, or the failure's message. QCoro::waitFor never
// returns when the awaited task throws, so tests await this instead.
struct SaveOutcome {
    QString path;
    QString failure;
};

inline QCoro::Task<SaveOutcome> outcomeOf(QCoro::Task<QString> save) {
    SaveOutcome outcome;
    try {
        outcome.path = co_await save;
    } catch (const SaveFailure &failure) {
        outcome.failure = failure.message();
    }
    co_return outcome;
}
