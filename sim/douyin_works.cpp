/*
 * Turns a share text into a made-up but repeatable work. The first matching link gives a key, the
 * key is hashed, and separate parts of the hash pick the title, nickname, length and sentences
 * from fixed lists. Nothing is stored between calls. Changing the size or order of a list changes
 * which works existing links produce.
 */
#include "douyin_works.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace sim {

namespace {

// Stable across runs (unlike qHash).
quint64 stableHash(const QString &text) {
    // The first eight digest bytes, highest first, form the number.
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | static_cast<uchar>(digest[i]);
    return value;
}

const QStringList &titles() {
    static const QStringList list{
        QStringLiteral("春日午后的街角咖啡，阳光刚刚好"),
        QStringLiteral("跟我一起做一道家常红烧肉"),
        QStringLiteral("第一次带猫咪去海边，它的反应太可爱了"),
        QStringLiteral("三分钟学会手机拍出电影感"),
        QStringLiteral("老城区的夜市，烟火气拉满"),
        QStringLiteral("周末露营vlog｜山里的星空"),
        QStringLiteral("这首老歌一响起，回忆全都回来了"),
        QStringLiteral("十秒钟教你叠出最整齐的衬衫"),
    };
    return list;
}

const QStringList &nicknames() {
    static const QStringList list{
        QStringLiteral("小满的日常"), QStringLiteral("阿杰爱做饭"), QStringLiteral("橘子汽水"),
        QStringLiteral("旅行的青蛙"), QStringLiteral("摄影师老周"), QStringLiteral("晚风与你"),
    };
    return list;
}

const QStringList &phrases() {
    static const QStringList list{
        QStringLiteral("大家好，欢迎来到我的频道。"),
        QStringLiteral("今天给大家分享一个特别实用的小技巧。"),
        QStringLiteral("首先我们需要准备好所有的材料。"),
        QStringLiteral("这一步一定要注意火候，不要着急。"),
        QStringLiteral("是不是看起来很简单？你也可以试一试。"),
        QStringLiteral("如果觉得有用的话，记得点赞收藏哦。"),
        QStringLiteral("我们下期再见，拜拜。"),
    };
    return list;
}

} // namespace

std::optional<DouyinWork> findDouyinWork(const QString &shareText) {
    static const QRegularExpression link(
        QStringLiteral("https?://(?:v\\.douyin\\.com/([A-Za-z0-9_-]+)|"
                       "(?:www\\.)?douyin\\.com/video/(\\d+))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = link.match(shareText);
    if (!match.hasMatch())
        return std::nullopt;

    DouyinWork work;
    const QString shortCode = match.captured(1);
    const bool isShort = !shortCode.isEmpty();
    // The code keeps its letter case although the link matches in any case, so codes AbC and abc
    // are different works.
    work.key =
        isShort ? QStringLiteral("v/") + shortCode : QStringLiteral("video/") + match.captured(2);
    const quint64 hash = stableHash(work.key);
    // A short link has no number of its own, so one is made: the sum lies from 7000000000000000000
    // to just under 8 times 10^18, which is 19 digits and fits in 64 bits.
    work.videoId = isShort ? QString::number(7000000000000000000ULL + hash % 1000000000000000000ULL)
                           : match.captured(2);
    work.type = isShort && shortCode.startsWith(QLatin1String("img"), Qt::CaseInsensitive) ? 2 : 1;
    work.title = titles().at(static_cast<qsizetype>(hash % titles().size()));
    work.nickname = nicknames().at(static_cast<qsizetype>((hash >> 8) % nicknames().size()));
    // The remainder is 0 to 284, so the length runs from 15 to 299 seconds.
    work.durationSeconds = 15 + static_cast<int>((hash >> 16) % 285);
    const qsizetype count = 3 + static_cast<qsizetype>((hash >> 24) % 3);
    const qsizetype first = static_cast<qsizetype>((hash >> 32) % phrases().size());
    // Takes 3 to 5 neighbouring phrases and wraps at the end of the list: first 5 and count 4 give
    // phrases 5, 6, 0 and 1. With seven phrases none repeats.
    for (qsizetype i = 0; i < count; ++i)
        work.sentences.append(phrases().at((first + i) % phrases().size()));
    return work;
}

// Minutes are not carried into hours: 83 gives "01:23" and 3600 gives "60:00".
QString formatDuration(int seconds) {
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace sim
