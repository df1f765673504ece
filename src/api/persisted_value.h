#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

// A failure of the settings store or of the credential storage, with the text to show.
struct StorageException {
    QString message;
};

// One persisted text with a process-wide memory copy in front of its storage. An empty
// text counts as no value.
class PersistedValue {
public:
    enum class Storage {
        Settings,    // the per-user settings store (QSettings)
        Credentials, // the operating system's credential storage (QtKeychain)
    };

    PersistedValue(QString name, Storage storage);
    PersistedValue(const PersistedValue &) = delete;
    PersistedValue &operator=(const PersistedValue &) = delete;

    QString name() const { return m_name; }
    Storage storage() const { return m_storage; }

    // The memory copy when it holds a text; otherwise the stored value (nothing when missing
    // or empty), which then becomes the memory copy.
    QCoro::Task<std::optional<QString>> get();
    // Memory copy first, then storage; completes when the write has completed.
    QCoro::Task<> set(QString value);
    // Empties the memory copy, then removes the stored value.
    QCoro::Task<> clear();

    // Drops the memory copy, as a new run of the program starts without one.
    void forgetMemoryCopy() { m_memory.reset(); }

private:
    QString m_name;
    Storage m_storage;
    std::optional<QString> m_memory;
};

// Every value the client keeps between runs, named once with its storage. Session token,
// device code and password are bearer secrets and live in the credential storage; only the
// account name is kept in the settings store.
namespace persisted {
PersistedValue &token();      // veldo_token, credentials
PersistedValue &deviceCode(); // veldo_device_code, credentials
PersistedValue &account();    // veldo_account, settings
PersistedValue &password();   // veldo_password, credentials

// Drops every memory copy (a fresh run in tests).
void forgetMemoryCopies();
} // namespace persisted
