#include "platform/durable_file.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>

#include <QDir>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#endif

#ifdef Q_OS_WIN

namespace {

using OwnHandle = HANDLE;

// A handle of the file of its own for the worker, or null.
OwnHandle duplicateHandle(QFileDevice &file) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    HANDLE copy = nullptr;
    if (handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

bool isValid(OwnHandle handle) {
    return handle != nullptr;
}

QString lastError() {
    return qt_error_string(int(GetLastError()));
}

// Syncs and closes `handle`; the description of a failure, or an empty text.
QString syncAndClose(OwnHandle handle) {
    const QString error = FlushFileBuffers(handle) ? QString() : lastError();
    CloseHandle(handle);
    return error;
}

QString replaceNow(const QString &from, const QString &to) {
    // Written through: the move is on the disk when the call returns.
    const QString source = QDir::toNativeSeparators(from);
    const QString target = QDir::toNativeSeparators(to);
    if (MoveFileExW(reinterpret_cast<LPCWSTR>(source.utf16()),
                    reinterpret_cast<LPCWSTR>(target.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return lastError();
}

} // namespace

#else

namespace {

using OwnHandle = int;

// A descriptor of the file of its own for the worker, or -1.
OwnHandle duplicateHandle(QFileDevice &file) {
    return file.handle() < 0 ? -1 : ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0);
}

bool isValid(OwnHandle fd) {
    return fd >= 0;
}

QString lastError() {
    return qt_error_string(errno);
}

// The description of a failure, or an empty text.
QString syncDescriptor(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return lastError();
    }
    return {};
}

QString syncAndClose(OwnHandle fd) {
    const QString error = syncDescriptor(fd);
    ::close(fd);
    return error;
}

QString replaceNow(const QString &from, const QString &to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return lastError();
    // The new name is an entry of the folder: it is durable once the folder is. A folder that
    // cannot be flushed still holds the file.
    const QByteArray folder = QFile::encodeName(QFileInfo(to).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)syncDescriptor(fd);
        ::close(fd);
    }
    return {};
}

} // namespace

#endif

QCoro::Task<QString> flushToDisk(QFileDevice &file) {
    if (!file.flush())
        co_return file.errorString();
    const OwnHandle handle = duplicateHandle(file);
    if (!isValid(handle))
        co_return lastError();
    co_return co_await QtConcurrent::run(syncAndClose, handle);
}

QCoro::Task<QString> replaceFile(QString from, QString to) {
    co_return co_await QtConcurrent::run(replaceNow, from, to);
}
