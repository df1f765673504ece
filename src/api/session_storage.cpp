/*
 * Stores named texts in QSettings or in the system's credential storage, with one process-wide
 * table of memory copies for each. Both classes answer a get from the table when it holds a text,
 * and write the table before the storage on set and clear. Settings are read and written without
 * suspending, while credential jobs are awaited, so other calls can run in the middle of a
 * credential read. The write count in each table entry lets such a read notice that its result is
 * outdated.
 */
#include "api/session_storage.h"

#include <memory>

#include <QCoreApplication>
#include <QHash>
#include <QSettings>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {

// The memory copy of one value, and how many sets and clears it has seen.
struct MemoryCopy {
    std::optional<QString> text;
    // Compared for equality only. Reads do not raise it, so two reads running side by side do not
    // invalidate each other.
    quint64 writes = 0;

    // The text when there is a non-empty one; an empty text counts as no value.
    std::optional<QString> value() const {
        if (text && text->isEmpty())
            return std::nullopt;
        return text;
    }
    // For set and clear; a get that fills the copy assigns text directly and leaves the count
    // alone.
    void write(std::optional<QString> next) {
        text = std::move(next);
        ++writes;
    }
};

using MemoryCopies = QHash<QString, MemoryCopy>;

// One table per storage, so the same name used in both would still have two independent copies.
MemoryCopies &settingsCopies() {
    static MemoryCopies copies;
    return copies;
}

MemoryCopies &credentialCopies() {
    static MemoryCopies copies;
    return copies;
}

void forget(MemoryCopies &copies) {
    for (MemoryCopy &copy : copies)
        copy.text.reset(); // the write counts stay: a read in flight still sees later writes
}

// ---- settings store ----

std::unique_ptr<QSettings> userSettings() {
    // The application name stands in for a missing organization, because QSettings needs one to
    // locate its store. Reads and writes must build the same pair, or a saved value is not found
    // again.
    const QString app = QCoreApplication::applicationName();
    const QString org = QCoreApplication::organizationName();
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       org.isEmpty() ? app : org, app);
}

void checkSettings(const QSettings &settings) {
    if (settings.status() != QSettings::NoError)
        throw StorageException{QStringLiteral("设置存储不可用")};
}

// ---- credential storage ----

// Runs one keychain job to its end; "entry not found" is reported as false.
template<typename Job>
QCoro::Task<bool> runJob(Job *job, const QString &failText) {
    // Ownership stays with the caller's unique_ptr; a job that deleted itself would be gone before
    // error() and textData() are read.
    job->setAutoDelete(false);
    job->start();
    // failText is a reference used after this suspension. It stays valid because each caller
    // awaits runJob in the same expression that creates the text; keeping the task for later would
    // leave it dangling.
    co_await qCoro(job, &QKeychain::Job::finished);
    const QKeychain::Error error = job->error();
    if (error == QKeychain::EntryNotFound)
        co_return false;
    if (error != QKeychain::NoError)
        throw StorageException{failText + QStringLiteral("：") + job->errorString()};
    co_return true;
}

QCoro::Task<std::optional<QString>> readCredential(QString key) {
    std::unique_ptr<QKeychain::ReadPasswordJob> job(
        new QKeychain::ReadPasswordJob(QCoreApplication::applicationName()));
    job->setKey(key);
    if (!co_await runJob(job.get(), QStringLiteral("读取安全存储失败")))
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<> writeCredential(QString key, QString value) {
    std::unique_ptr<QKeychain::WritePasswordJob> job(
        new QKeychain::WritePasswordJob(QCoreApplication::applicationName()));
    job->setKey(key);
    job->setTextData(value);
    co_await runJob(job.get(), QStringLiteral("写入安全存储失败"));
}

QCoro::Task<> removeCredential(QString key) {
    std::unique_ptr<QKeychain::DeletePasswordJob> job(
        new QKeychain::DeletePasswordJob(QCoreApplication::applicationName()));
    job->setKey(key);
    // A missing entry comes back as false, which is ignored here: the wanted state is already
    // reached.
    co_await runJob(job.get(), QStringLiteral("清除安全存储失败"));
}

} // namespace

// ---- SettingsStorage ----

QCoro::Task<std::optional<QString>> SettingsStorage::get(QString name) {
    // operator[] adds an entry for an unknown name. The reference may be kept because nothing
    // suspends in this method; an insertion by another call could move the entries of the QHash.
    MemoryCopy &copy = settingsCopies()[name];
    if (copy.value())
        co_return copy.value();
    const auto settings = userSettings();
    checkSettings(*settings);
    const QVariant stored = settings->value(name);
    copy.text = stored.isValid() ? std::optional<QString>(stored.toString()) : std::nullopt;
    co_return copy.value();
}

QCoro::Task<> SettingsStorage::set(QString name, QString value) {
    settingsCopies()[name].write(value);
    const auto settings = userSettings();
    settings->setValue(name, value);
    // Forces the pending change out to the store; without it the status check could pass before
    // the write was attempted.
    settings->sync();
    checkSettings(*settings);
    // Nothing is awaited here, so this statement is what makes the function a coroutine. As one,
    // it delivers a StorageException through the task instead of throwing it at the call.
    co_return;
}

QCoro::Task<> SettingsStorage::clear(QString name) {
    // Counted like a set, and the entry stays in the table so that its count goes on.
    settingsCopies()[name].write(std::nullopt);
    const auto settings = userSettings();
    settings->remove(name);
    settings->sync();
    checkSettings(*settings);
    co_return;
}

void SettingsStorage::forgetMemoryCopies() {
    forget(settingsCopies());
}

// ---- CredentialStorage ----

QCoro::Task<std::optional<QString>> CredentialStorage::get(QString name) {
    if (const std::optional<QString> held = credentialCopies()[name].value())
        co_return held;
    // If the count is 3 here and a set lands during the read, it is 4 afterwards: the stored text
    // is dropped and the set's text returned. After a clear the result is nothing, even if the
    // read still found the old text.
    const quint64 writesBefore = credentialCopies()[name].writes;
    std::optional<QString> stored = co_await readCredential(name);
    // Looked up again: the table may have changed during the wait.
    MemoryCopy &copy = credentialCopies()[name];
    if (copy.writes == writesBefore)
        copy.text = std::move(stored);
    co_return copy.value(); // a newer set or clear wins over what the read found
}

QCoro::Task<> CredentialStorage::set(QString name, QString value) {
    // QCoro tasks start running when called, so the copy and its count have changed before the
    // caller gets the task. A failing storage write does not restore the old text.
    credentialCopies()[name].write(value);
    co_await writeCredential(name, value);
}

QCoro::Task<> CredentialStorage::clear(QString name) {
    credentialCopies()[name].write(std::nullopt);
    // A get during this wait finds no copy and starts a read of its own, which may still find the
    // old entry.
    co_await removeCredential(name);
}

void CredentialStorage::forgetMemoryCopies() {
    forget(credentialCopies());
}
