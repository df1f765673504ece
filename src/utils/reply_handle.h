#pragma once

#include <memory>

#include <QNetworkReply>

// Owns a network reply and hands it to the event loop for deletion, so that a coroutine may
// drop it while the reply is still delivering signals.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, ReplyDeleter>;
