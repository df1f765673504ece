#pragma once

#include "utils/json_ext.h"

#include <QList>
#include <QString>

// One recharge package.
struct PointsPackage {
    qint64 id = 0;
    QString name;
    qint64 amount = 0; // price in yuan
    qint64 points = 0; // points the package gives
    QString text;      // a short remark, such as a bonus

    static PointsPackage fromJson(const JsonMap &map);
    bool operator==(const PointsPackage &) const = default;
};

// The service's price list and recharge information.
struct PointsConfig {
    qint64 rate = 10;     // points per yuan
    qint64 loginGift = 0; // points for the daily sign-in
    qint64 douyinDetail = 0;
    qint64 douyinAudio = 0;
    qint64 douyinTranscribe = 0;
    QList<PointsPackage> packages;

    static PointsConfig fromJson(const JsonMap &map);
    bool operator==(const PointsConfig &) const = default;
};
