#pragma once

#include "utils/reply_handle.h"

#include <chrono>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

// One GET and the headers it carries.
struct FollowRequest {
    QUrl url;
    // Sent on every hop, whatever its host (the client's identity, a Range).
    RawHeaders headers;
    // Sent only while a hop stays on the origin (scheme, host, port) of `url`: anything that
    // must not reach another server, such as credentials.
    RawHeaders originHeaders;
};

// Where followRedirects hands the final answer over.
enum class FollowEnd {
    Headers, // as soon as its status and headers arrived; its body is the caller's to read
    Body,    // once it has ended; its body is read and thrown away
};

// The limits of each hop; every hop starts them afresh.
struct FollowLimits {
    // Longest wait until the request is sent; zero: no limit.
    std::chrono::milliseconds connectTimeout{20000};
    // Longest wait for the answer's headers once the request is sent, and (with
    // FollowEnd::Body) for each next piece of its body.
    std::chrono::milliseconds receiveTimeout{20000};
    int maxRedirects = 5;
    // How much of a body the network stack may hold unread; zero: no limit.
    qint64 readBufferSize = 0;
    FollowEnd end = FollowEnd::Headers;
};

enum class FollowFailure {
    None,
    ConnectTimeout,      // a hop's request was not sent within the connect limit
    ReceiveTimeout,      // a hop's answer (or the next data of the final body) came too late
    TooManyRedirects,    // more than maxRedirects redirects
    InsecureRedirect,    // a redirect from https to http
    UnsupportedRedirect, // a redirect to an address that is not http or https
    Cancelled,           // the network access manager went away meanwhile
};

// What a followed GET ended with.
struct FollowedReply {
    FollowFailure failure = FollowFailure::None;
    // The final answer when `failure` is None: not a redirect, with its own status and headers
    // (or finished with an error of the network, such as a refused connection).
    ReplyHandle reply;
    QUrl url;          // the address of the last hop sent
    int redirects = 0; // redirects followed
};

// Sends GET `request.url` and follows redirects (301, 302, 303, 307, 308 with a Location) by
// hand: each hop is a request of its own, with its own status, headers and limits; a
// redirect's body is never read. Never from https to http, at most `limits.maxRedirects`
// hops, `originHeaders` never sent to another origin. Never throws.
QCoro::Task<FollowedReply> followRedirects(QNetworkAccessManager &network, FollowRequest request,
                                           FollowLimits limits = {});
