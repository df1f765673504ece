#pragma once

#include "api/session_storage.h"
#include "task_wait.h"

// The session stores' storage as tests need it: a new run, or nothing stored at all. Link
// veldo_core.
class StorageProbe {
public:
    // Forgets every memory copy, as a new run of the program starts without them; the next
    // get() reads storage.
    static void forgetMemoryCopies() {
        SettingsStorage::forgetMemoryCopies();
        CredentialStorage::forgetMemoryCopies();
    }

    // Removes every session value from storage, the device code included, and forgets the
    // memory copies: a first start on this computer.
    static void removeAll() {
        for (const QString &name :
             {storedName::token, storedName::deviceCode, storedName::password})
            waitTask(CredentialStorage::clear(name));
        waitTask(SettingsStorage::clear(storedName::account));
        forgetMemoryCopies();
    }
};
