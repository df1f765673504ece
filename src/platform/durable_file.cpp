#include "platform/durable_file.h"

#include <QFileDevice>
#include <QFileInfo>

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

QString flushToDisk(QFileDevice &file) {
    if (!file.flush())
        return file.errorString();
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle))
        return qt_error_string(int(GetLastError()));
    return {};
}

QString replaceFile(const QString &from, const QString &to) {
    // Written through: the move is on the disk when the call returns.
    const QString source = QDir::toNativeSeparators(from);
    const QString target = QDir::toNativeSeparators(to);
    if (MoveFileExW(reinterpret_cast<LPCWSTR>(source.utf16()),
                    reinterpret_cast<LPCWSTR>(target.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return qt_error_string(int(GetLastError()));
}

#else

namespace {

// The description of a failure, or an empty text.
QString syncDescriptor(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return qt_error_string(errno);
    }
    return {};
}

} // namespace

QString flushToDisk(QFileDevice &file) {
    if (!file.flush())
        return file.errorString();
    return syncDescriptor(file.handle());
}

QString replaceFile(const QString &from, const QString &to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return qt_error_string(errno);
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

#endif
