#pragma once

#include "utils/json_ext.h"

#include <QString>
#include <QStringList>

// The details of a parsed work.
struct DouyinDetail {
    QString title;
    qint64 type = 1; // 1 video; anything else an image set
    QString coverUrl;
    QStringList playUrlList; // the play lines, in the service's order
    QString nickname;        // the author's

    static DouyinDetail fromJson(const JsonMap &map);
    bool operator==(const DouyinDetail &) const = default;
};

// The extracted audio of a work.
struct AudioResult {
    QString title;
    QString coverUrl;
    QString downloadUrl;

    static AudioResult fromJson(const JsonMap &map);
    bool operator==(const AudioResult &) const = default;
};

// The recognised speech of a work.
struct TranscribeResult {
    QString title;
    QString duration; // as the service formats it
    QString text;
    QString processingTime; // as the service formats it

    static TranscribeResult fromJson(const JsonMap &map);
    bool operator==(const TranscribeResult &) const = default;
};
