/*
 * Finds links with one shared pattern and cuts a text into pieces, one per work. Each line is
 * matched for all its links, cut behind each of them, and a key made from the captured code or
 * digits drops works already seen on any earlier line.
 */
#include "utils/share_link.h"

#include <QRegularExpression>
#include <QSet>

namespace {

const QRegularExpression &shareLink() {
    static const QRegularExpression link(
        QStringLiteral("https?://(?:v\\.douyin\\.com/([A-Za-z0-9_-]+)|"
                       "(?:www\\.)?douyin\\.com/video/(\\d+))"),
        QRegularExpression::CaseInsensitiveOption);
    return link;
}

// What names the work: "v/<code>" or "video/<digits>".
QString workKey(const QRegularExpressionMatch &match) {
    // A match fills just one of the two groups, so an empty code means the video form.
    const QString code = match.captured(1);
    return code.isEmpty() ? QStringLiteral("video/") + match.captured(2)
                          : QStringLiteral("v/") + code;
}

} // namespace

bool containsDouyinShareLink(const QString &text) {
    return shareLink().match(text).hasMatch();
}

QString firstDouyinShareLink(const QString &text) {
    return shareLink().match(text).captured(0);
}

QStringList distinctShareTexts(const QString &text) {
    QStringList texts;
    QSet<QString> seen;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    for (const QString &line : lines) {
        QList<QRegularExpressionMatch> links;
        for (auto it = shareLink().globalMatch(line); it.hasNext();)
            links.append(it.next());
        qsizetype start = 0;
        for (qsizetype i = 0; i < links.size(); ++i) {
            const bool last = i + 1 == links.size();
            // The last piece runs to the line's end and takes the trailing words.
            qsizetype end = last ? line.size() : links[i].capturedEnd();
            if (!last && end < line.size() && line.at(end) == QLatin1Char('/'))
                ++end; // the link's closing slash stays with it
            const QString piece = line.mid(start, end - start).trimmed();
            // The start moves on before the duplicate check, so the words of a dropped piece do
            // not slip into the next one.
            start = end;
            const QString key = workKey(links[i]);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            texts.append(piece);
        }
    }
    return texts;
}
