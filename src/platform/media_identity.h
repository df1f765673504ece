#pragma once

#include <QByteArray>

// The identity every media request of the client carries, play-line checks and downloads
// alike: its user agent, and Douyin's home page as referer.
inline QByteArray mediaUserAgent() {
    return QByteArrayLiteral("veldo-client");
}

inline QByteArray douyinReferer() {
    return QByteArrayLiteral("https://www.douyin.com/");
}
