#pragma once

#include <QUrl>

// True for the addresses the client fetches from the network: absolute http and https
// addresses with a host. Every other scheme (file:, qrc:, data:, ftp: …) is refused.
bool isWebAddress(const QUrl &url);
