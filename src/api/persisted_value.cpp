/*
 * Keeps single texts between runs, each as an object with a memory copy in front of either
 * QSettings or the system's credential storage. A get answers from memory when it can, and
 * otherwise reads the storage and fills the copy; set and clear change the copy first and the
 * storage second. Storage trouble surfaces as StorageException, while a missing entry counts as no
 * value. The accessors in the persisted namespace hand out one shared object per name, so their
 * callers see the same memory copy.
 */
#include "api/persisted_value.h"

#include <memory>

#include <QCoreApplication>
#include <QSettings>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {

QString applicationName() {
    return QCoreApplication::applicationName();
}

// QSettings needs an organization name to locate its store, so the application name stands in when
// none is set: "Demo" without an organization gives the pair Demo, Demo. Setting an organization
// later moves the location, and values saved before are no longer found.
std::unique_ptr<QSettings> userSettings() {
    const QString app = applicationName();
    const QString org = QCoreApplication::organizationName();
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       org.isEmpty() ? app : org, app);
}

void checkSettings(const QSettings &settings) {
    if (settings.status() != QSettings::NoError)
        throw StorageException{QStringLiteral("设置存储不可用")};
}

// Runs one keychain job to its end; "entry not found" is reported as false.
template<typename Job>
QCoro::Task<bool> runJob(Job *job, const QString &failText) {
    // The callers own the job through a unique_ptr and its error and text are read after it
    // finishes. Left to delete itself, it would be freed twice.
    job->setAutoDelete(false);
    job->start();
    // The wait begins after start(), so it relies on finished being emitted later, from the event
    // loop; a signal sent before this point would be missed.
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
        new QKeychain::ReadPasswordJob(applicationName()));
    job->setKey(key);
    if (!co_await runJob(job.get(), QStringLiteral("读取安全存储失败")))
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<> writeCredential(QString key, QString value) {
    std::unique_ptr<QKeychain::WritePasswordJob> job(
        new QKeychain::WritePasswordJob(applicationName()));
    job->setKey(key);
    job->setTextData(value);
    co_await runJob(job.get(), QStringLiteral("写入安全存储失败"));
}

QCoro::Task<> removeCredential(QString key) {
    std::unique_ptr<QKeychain::DeletePasswordJob> job(
        new QKeychain::DeletePasswordJob(applicationName()));
    job->setKey(key);
    // The false for a missing entry is dropped, so clearing a value that was never stored
    // succeeds.
    co_await runJob(job.get(), QStringLiteral("清除安全存储失败"));
}

std::optional<QString> nonEmpty(std::optional<QString> value) {
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

PersistedValue::PersistedValue(QString name, Storage storage)
    : m_name(std::move(name))
    , m_storage(storage) {}

QCoro::Task<std::optional<QString>> PersistedValue::get() {
    if (m_memory && !m_memory->isEmpty())
        co_return m_memory;
    std::optional<QString> stored;
    if (m_storage == Storage::Credentials) {
        stored = co_await readCredential(m_name);
    } else {
        const auto settings = userSettings();
        checkSettings(*settings);
        const QVariant value = settings->value(m_name);
        if (value.isValid())
            stored = value.toString();
    }
    // Nothing found leaves the copy without a value, so the next get asks the storage again
    // instead of remembering the absence.
    m_memory = nonEmpty(std::move(stored));
    co_return m_memory;
}

QCoro::Task<> PersistedValue::set(QString value) {
    // Copied rather than moved, because the storage write below still needs the text. If that
    // write throws, the new text stays in memory.
    m_memory = value;
    if (m_storage == Storage::Credentials) {
        co_await writeCredential(m_name, value);
        co_return;
    }
    const auto settings = userSettings();
    settings->setValue(m_name, value);
    // setValue alone only changes QSettings' own cache; sync() forces the write, so that the
    // status checked next reflects it.
    settings->sync();
    checkSettings(*settings);
}

QCoro::Task<> PersistedValue::clear() {
    m_memory.reset();
    if (m_storage == Storage::Credentials) {
        co_await removeCredential(m_name);
        co_return;
    }
    const auto settings = userSettings();
    settings->remove(m_name);
    settings->sync();
    checkSettings(*settings);
}

namespace persisted {

// Built on first use and alive until the program ends. The coroutines of PersistedValue keep using
// the object after a suspension, so it must outlive every task started on it.
PersistedValue &token() {
    static PersistedValue value(QStringLiteral("veldo_token"),
                                PersistedValue::Storage::Credentials);
    return value;
}

PersistedValue &deviceCode() {
    static PersistedValue value(QStringLiteral("veldo_device_code"),
                                PersistedValue::Storage::Credentials);
    return value;
}

PersistedValue &account() {
    static PersistedValue value(QStringLiteral("veldo_account"), PersistedValue::Storage::Settings);
    return value;
}

PersistedValue &password() {
    static PersistedValue value(QStringLiteral("veldo_password"),
                                PersistedValue::Storage::Credentials);
    return value;
}

// A value added to this namespace needs a line here too, or its copy survives the reset.
void forgetMemoryCopies() {
    token().forgetMemoryCopy();
    deviceCode().forgetMemoryCopy();
    account().forgetMemoryCopy();
    password().forgetMemoryCopy();
}

} // namespace persisted
