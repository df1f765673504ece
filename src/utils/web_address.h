#pragma once

#include <QUrl>

// True for the addresses the client fetches from the network: absolute http and https
// addresses with a host. Every other scheme (file:, qrc:, data:, ftp: …) is refused.
bool isWebAddress(const QUrl &url);

// True when both addresses have the same origin: scheme, host and port (the scheme's default
// port when none is given), compared as the web does.
bool sameOrigin(const QUrl &a, const QUrl &b);

// The host part of a play line's address as its row shows it: what follows the first "://"
// (when that is not at the start) up to the first "/" (when that is not at the start), so a
// port stays; a text without "/" shows whole.
QString playLineHost(const QString &url);
