#pragma once

#include "utils/json_ext.h"

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

// The signed-in or guest user as the service describes it.
struct UserProfile {
    QString nickname;
    QString avatar;         // address of the avatar image, or empty
    qint64 remainCount = 0; // points balance; negative means use without limit

    bool hasUnlimitedUse() const { return remainCount < 0; }

    // nickname and avatar from `user_info` when it is an object holding them (a missing or
    // null inner value falls back to the outer object); remain_count from the outer object.
    static UserProfile fromJson(const JsonMap &map);
    bool operator==(const UserProfile &) const = default;
};

// The answer of every sign-in and of registration.
struct LoginResult {
    QString token;
    UserProfile profile;

    static LoginResult fromJson(const JsonMap &map);
    bool operator==(const LoginResult &) const = default;
};

// One parsed work in the user's history.
struct HistoryItem {
    QString title;
    QString coverUrl;                    // empty means no cover
    qint64 type = 1;                     // 1 video; anything else an image set
    std::optional<QDateTime> createTime; // when the work was parsed

    static HistoryItem fromJson(const JsonMap &map);
    bool operator==(const HistoryItem &) const = default;
};
