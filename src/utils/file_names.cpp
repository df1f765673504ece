#include "utils/file_names.h"

#include <algorithm>
#include <array>

#include <QDateTime>
#include <QStringList>
#include <QTextBoundaryFinder>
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

QString replacedCharacters(QString text) {
    for (QChar &c : text) {
        if (isReplaced(c))
            c = QLatin1Char('_');
    }
    return text;
}

// The control characters Windows refuses in names (those at the ends are trimmed first).
QString replacedControlCharacters(QString text) {
    for (QChar &c : text) {
        if (c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    return text;
}

// The longest start of `text` of at most `units` UTF-16 code units that ends between two
// characters as a reader sees them (grapheme clusters): an emoji, a flag or a letter with its
// accents stays whole or goes whole. A first character longer than the limit is cut between
// code points instead, never inside a surrogate pair.
QString cutBetweenCharacters(const QString &text, qsizetype units) {
    if (text.size() <= units)
        return text;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    boundaries.setPosition(units);
    qsizetype end = boundaries.isAtBoundary() ? units : boundaries.toPreviousBoundary();
    if (end <= 0) {
        end = units;
        if (text.at(end - 1).isHighSurrogate())
            --end;
    }
    return text.left(end);
}

// Names Windows keeps for its devices, with or without an extension ("CON", "nul.txt",
// "COM1.tar.gz"): the part before the first dot, trailing spaces ignored, in any case.
bool isDeviceName(const QString &name) {
    static const QStringList devices = [] {
        QStringList list{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                         QStringLiteral("NUL")};
        for (const QString &port : {QStringLiteral("COM"), QStringLiteral("LPT")}) {
            for (const QChar digit : QStringLiteral("0123456789\u00B9\u00B2\u00B3"))
                list.append(port + digit);
        }
        return list;
    }();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    QStringView stem = QStringView(name).left(dot < 0 ? name.size() : dot);
    while (stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    return devices.contains(stem, Qt::CaseInsensitive);
}

// Windows drops dots and spaces at the end of a name; each one there becomes "_", so that the
// file gets the name it was given.
QString replacedTrailingDotsAndSpaces(QString text) {
    for (qsizetype i = text.size() - 1;
         i >= 0 && (text.at(i) == QLatin1Char('.') || text.at(i) == QLatin1Char(' ')); --i)
        text[i] = QLatin1Char('_');
    return text;
}

// A dot and 1 to 4 ASCII letters or digits: the only extensions taken from an address, so
// that what the service sent can never add a folder, a stream name or a device to a path.
bool isAcceptedExtension(QStringView ext) {
    if (ext.size() < 2 || ext.size() > longestExtension || ext.front() != QLatin1Char('.'))
        return false;
    for (const QChar c : ext.mid(1)) {
        const char16_t u = c.unicode();
        const bool letterOrDigit =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!letterOrDigit)
            return false;
    }
    return true;
}

} // namespace

QString sanitizeFileName(const QString &name, const QString &ext) {
    QString result = replacedControlCharacters(trimmedWhiteSpace(replacedCharacters(name)));
    if (result.isEmpty())
        result = QStringLiteral("veldo_") + QString::number(QDateTime::currentMSecsSinceEpoch());
    result = cutBetweenCharacters(result, longestName);
    if (isDeviceName(result))
        result = cutBetweenCharacters(QLatin1Char('_') + result, longestName);
    // The extension is cleaned by the same rule as the name.
    const QString cleanExt = replacedControlCharacters(replacedCharacters(ext));
    if (!cleanExt.isEmpty() && !result.endsWith(cleanExt))
        result += cleanExt;
    return replacedTrailingDotsAndSpaces(result);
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
    const QString ext = dot < 0 ? QString() : path.mid(dot).toLower();
    return isAcceptedExtension(ext) ? ext : QString();
}

QString videoExtOf(const QString &url) {
    static const QStringList accepted{QStringLiteral(".mp4"), QStringLiteral(".mov"),
                                      QStringLiteral(".m4v"), QStringLiteral(".webm"),
                                      QStringLiteral(".mkv"), QStringLiteral(".3gp")};
    const QString ext = extensionOf(url);
    return accepted.contains(ext) ? ext : QStringLiteral(".mp4");
}

QString numberedFileName(const QString &name, int n) {
    if (n < 2)
        return name;
    const qsizetype dot = extensionStart(name);
    const qsizetype end = dot < 0 ? name.size() : dot;
    return name.left(end) + QStringLiteral(" (%1)").arg(n) + name.mid(end);
}
