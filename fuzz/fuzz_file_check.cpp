// The downloaded-file check over any file content: a file is kept exactly when it is not
// empty and its first 512 bytes hold no web-page marker; a refused file is gone afterwards.
#include "fuzz_support.h"
#include "utils/file_check.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

bool looksLikeWebPage(const QByteArray &content) {
    const QByteArray head = content.left(512).toLower();
    return head.contains("<html") || head.contains("<!doctype");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("download.mp4"));
    const QByteArray content = fuzz::bytes(data, size);
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(content) == content.size());
    }

    const bool good = !content.isEmpty() && !looksLikeWebPage(content);
    QString failure;
    try {
        ensureDownloadOk(path);
    } catch (const SaveFailure &error) {
        failure = error.message();
    }
    FUZZ_CHECK(failure.isEmpty() == good);
    FUZZ_CHECK(QFile::exists(path) == good);
    if (content.isEmpty())
        FUZZ_CHECK(failure == QStringLiteral("下载失败，文件内容为空"));
    else if (!good)
        FUZZ_CHECK(failure == QStringLiteral("下载被拒绝（返回的是网页），请换一条线路重试"));
    QFile::remove(path);
    return 0;
}
