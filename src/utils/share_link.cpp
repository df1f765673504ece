#include "utils/share_link.h"

#include <QRegularExpression>

bool containsDouyinShareLink(const QString &text) {
    static const QRegularExpression link(
        QStringLiteral("https?://(?:v\\.douyin\\.com/[A-Za-z0-9_-]+|"
                       "(?:www\\.)?douyin\\.com/video/\\d+)"),
        QRegularExpression::CaseInsensitiveOption);
    return link.match(text).hasMatch();
}
