#pragma once

#include <memory>

#include <QNetworkReply>
#include <QUrl>

// True for the addresses the client fetches from the network: absolute http and https
// addresses with a host. Every other scheme (file:, qrc:, data:, ftp: …) is refused.
bool isWebAddress(const QUrl &url);

// Owns a network reply and hands it to the event loop for deletion, so that a coroutine may
// drop it while the reply is still delivering signals.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, ReplyDeleter>;
