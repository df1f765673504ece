#pragma once

#include "task_wait.h"
#include "utils/save_failure.h"

#include <QString>

// What a save ended with: the saved path, or the failure's message.
struct SaveOutcome {
    QString path;
    QString failure;
};

// Runs a save to its end.
inline SaveOutcome saveOutcome(QCoro::Task<QString> save) {
    try {
        return {waitTask(std::move(save)), {}};
    } catch (const SaveFailure &failure) {
        return {{}, failure.message()};
    }
}
