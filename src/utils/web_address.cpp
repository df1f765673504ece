/*
 * Compares parsed addresses by scheme, host and port, and cuts a play line's host out of plain
 * text, which need not be a valid URL.
 */
#include "utils/web_address.h"

bool isWebAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

namespace {

int portOf(const QUrl &url) {
    // An https address without a port counts as 443 and so equals one that writes it out; any
    // other scheme falls back to 80.
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                           : 80);
}

} // namespace

bool sameOrigin(const QUrl &a, const QUrl &b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

QString playLineHost(const QString &url) {
    QString rest = url;
    const qsizetype scheme = rest.indexOf(QStringLiteral("://"));
    if (scheme > 0)
        rest = rest.mid(scheme + 3);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    return slash >= 1 ? rest.left(slash) : rest;
}
