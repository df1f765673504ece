#include "utils/file_check.h"

#include <QFile>

namespace {

// How much of the file's beginning is searched for the markers of a web page.
constexpr qint64 examinedBytes = 512;

bool looksLikeWebPage(const QByteArray &head) {
    // One character per byte, so a marker is found whatever the text encoding.
    const QString text = QString::fromLatin1(head).toLower();
    return text.contains(QLatin1String("<html")) || text.contains(QLatin1String("<!doctype"));
}

} // namespace

void ensureDownloadOk(const QString &file) {
    QFile f(file);
    if (!f.exists())
        throw SaveFailure(QStringLiteral("下载失败，未生成文件"));

    const qint64 length = f.size();
    QByteArray head;
    if (length > 0) {
        if (!f.open(QIODevice::ReadOnly))
            throw SaveFailure(QStringLiteral("无法读取文件：") + f.errorString());
        head = f.read(examinedBytes);
        f.close();
    }
    if (length > 0 && !looksLikeWebPage(head))
        return;

    f.remove(); // a file that cannot be removed still fails the check
    if (length == 0)
        throw SaveFailure(QStringLiteral("下载失败，文件内容为空"));
    throw SaveFailure(QStringLiteral("下载被拒绝（返回的是网页），请换一条线路重试"));
}
