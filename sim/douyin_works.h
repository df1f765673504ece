#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace sim {

// A Douyin work as the service describes it, derived from its link alone: the same link always
// gives the same work.
struct DouyinWork {
    QString key;     // "v/<code>" or "video/<digits>"
    QString videoId; // digits
    QString title;
    QString nickname;
    int type = 1; // 1 video, 2 image set
    int durationSeconds = 0;
    QStringList sentences; // the recognised speech
};

// The first Douyin share link in `shareText`: "http(s)://v.douyin.com/<code>" or
// "http(s)://(www.)douyin.com/video/<digits>". A short code that begins with "img" (any case)
// is an image set; every other link is a video.
std::optional<DouyinWork> findDouyinWork(const QString &shareText);

// "01:23"
QString formatDuration(int seconds);

} // namespace sim
