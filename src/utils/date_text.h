#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

// The short date-and-time text lists show: "2024-03-01 08:05" in local time (the year
// unpadded, no seconds); the empty text for no time or an invalid one.
QString minuteText(const std::optional<QDateTime> &time);

// `n` in decimal, with a leading "0" when it has one digit.
QString padTwo(int n);
