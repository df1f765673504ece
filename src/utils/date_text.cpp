#include "utils/date_text.h"

QString padTwo(int n) {
    const QString text = QString::number(n);
    return text.size() < 2 ? QStringLiteral("0") + text : text;
}

QString minuteText(const std::optional<QDateTime> &time) {
    if (!time || !time->isValid())
        return {};
    // Times written with a zone arrive in UTC: show every time as the user's clock reads it.
    const QDateTime local = time->toLocalTime();
    // A UTC instant at the edge of the representable range may have no local counterpart.
    if (!local.isValid())
        return {};
    const QDate date = local.date();
    const QTime clock = local.time();
    return QString::number(date.year()) + QLatin1Char('-') + padTwo(date.month()) +
           QLatin1Char('-') + padTwo(date.day()) + QLatin1Char(' ') + padTwo(clock.hour()) +
           QLatin1Char(':') + padTwo(clock.minute());
}
