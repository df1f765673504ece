#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

// A failure of the settings store or of the credential storage, with the text to show.
struct StorageException {
    QString message;
};

// Every value the client keeps between runs, named once with its storage. Session token,
// device code and password are bearer secrets and live in the credential storage; only the
// account name is kept in the settings store.
namespace storedName {
inline const QString token = QStringLiteral("veldo_token");            // CredentialStorage
inline const QString deviceCode = QStringLiteral("veldo_device_code"); // CredentialStorage
inline const QString account = QStringLiteral("veldo_account");        // SettingsStorage
inline const QString password = QStringLiteral("veldo_password");      // CredentialStorage
} // namespace storedName

class StorageProbe; // tests: a new run forgets the memory copies

// Texts in the per-user settings store (QSettings), each with a process-wide memory copy in
// front of it. An empty text counts as no value.
class SettingsStorage {
public:
    // The memory copy when it holds a text; otherwise the stored value (nothing when missing
    // or empty), which then becomes the memory copy.
    static QCoro::Task<std::optional<QString>> get(QString name);
    // Memory copy first, then storage; completes when the write has completed.
    static QCoro::Task<> set(QString name, QString value);
    // Empties the memory copy, then removes the stored value.
    static QCoro::Task<> clear(QString name);

private:
    friend class StorageProbe;
    static void forgetMemoryCopies();
};

// Texts in the operating system's credential storage (QtKeychain), each with a process-wide
// memory copy in front of it; the same rules as SettingsStorage. A read waits for the
// storage: a set or clear that lands meanwhile wins over what the read finds.
class CredentialStorage {
public:
    static QCoro::Task<std::optional<QString>> get(QString name);
    static QCoro::Task<> set(QString name, QString value);
    static QCoro::Task<> clear(QString name);

private:
    friend class StorageProbe;
    static void forgetMemoryCopies();
};
