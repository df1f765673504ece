#include "utils/file_saver.h"

#include <algorithm>
#include <array>

#include <QDateTime>
#include <QUrl>

namespace {

constexpr qsizetype longestName = 60;
constexpr qsizetype longestExtension = 5;

bool isReplaced(QChar c) {
    static constexpr std::array<char16_t, 12> replaced{u'\\', u'/', u':', u'*',  u'?',  u'"',
                                                       u'<',  u'>', u'|', u'\r', u'\n', u'\t'};
    return std::find(replaced.begin(), replaced.end(), c.unicode()) != replaced.end();
}

// The Unicode White_Space set and the byte order mark.
bool isWhiteSpace(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F ||
           u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

QString trimmedWhiteSpace(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text.at(begin)))
        ++begin;
    while (end > begin && isWhiteSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Where the extension of `text` starts: its last dot, when that dot is neither the first
// nor the last character and the lower-cased tail is short enough to be an extension.
// -1 when there is no such extension.
qsizetype extensionStart(const QString &text) {
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == text.size() - 1)
        return -1;
    return text.mid(dot).toLower().size() <= longestExtension ? dot : -1;
}

} // namespace

QString sanitizeFileName(const QString &name, const QString &ext) {
    QString result = name;
    for (QChar &c : result) {
        if (isReplaced(c))
            c = QLatin1Char('_');
    }
    result = trimmedWhiteSpace(result);
    if (result.isEmpty())
        result = QStringLiteral("veldo_") + QString::number(QDateTime::currentMSecsSinceEpoch());
    else if (result.size() > longestName)
        result.truncate(longestName);
    if (!ext.isEmpty() && !result.endsWith(ext))
        result += ext;
    return result;
}

QString safeFileName(const QString &name) {
    const qsizetype dot = extensionStart(name);
    if (dot < 0)
        return sanitizeFileName(name);
    return sanitizeFileName(name.left(dot), name.mid(dot).toLower());
}

QString extensionOf(const QString &url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString path = parsed.isValid() ? parsed.path(QUrl::FullyEncoded) : QString();
    const qsizetype dot = extensionStart(path);
    return dot < 0 ? QString() : path.mid(dot).toLower();
}

QString videoExtOf(const QString &url) {
    static const QStringList accepted{QStringLiteral(".mp4"), QStringLiteral(".mov"),
                                      QStringLiteral(".m4v"), QStringLiteral(".webm"),
                                      QStringLiteral(".mkv"), QStringLiteral(".3gp")};
    const QString ext = extensionOf(url);
    return accepted.contains(ext) ? ext : QStringLiteral(".mp4");
}
