#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace sim {

// A fault a test switches on for one path.
struct Fault {
    int delayMs = 0;                // wait before answering (or before dropping)
    int status = 0;                 // non-zero: answer with this HTTP status
    std::optional<QByteArray> body; // answer body (with `status`, or 200 when status is 0)
    QByteArray contentType = "application/json; charset=utf-8";
    bool drop = false; // close the connection without any answer
    int times = -1;    // how many of the next requests it applies to; -1 = until cleared
    QList<QPair<QByteArray, QByteArray>> headers; // extra answer headers (with `status`/`body`)
    bool chunked = false; // send `body` with chunked transfer coding instead of a length
    // The real answer, its body cut after this many bytes (-1: not cut): the connection is then
    // closed, short of the stated length, or with `cutStalls` kept open with nothing more sent.
    // Applies to media answers that state a length.
    qint64 cutAfter = -1;
    bool cutStalls = false;
    // The answer (the real one, or the fault's) waits until SimService::releaseHeld() lets it
    // go (`delayMs` then counts from the release): a test decides when a slow answer arrives.
    bool held = false;

    // Shorthands (designated initialisers trip -Wmissing-field-initializers here).
    static Fault answer(int status, std::optional<QByteArray> body = std::nullopt, int times = -1);
    static Fault rawBody(const QByteArray &body,
                         const QByteArray &contentType = "application/json; charset=utf-8",
                         int times = -1);
    static Fault delayed(int delayMs, int times = -1);
    static Fault dropped(int delayMs = 0, int times = -1);
    // `status` (a redirect) to `location`, with a short web page as its body.
    static Fault redirect(const QString &location, int status = 302, int times = -1);
    // The real answer, its connection closed after `after` bytes of the body.
    static Fault cut(qint64 after, int times = -1);
    // The real answer, nothing more sent after `after` bytes of the body (the connection stays).
    static Fault stalledAt(qint64 after, int times = -1);
    // The real answer, once SimService::releaseHeld() lets it go.
    static Fault heldBack(int times = -1);
};

// One request as the service received it.
struct RecordedRequest {
    quint64 id = 0;                               // 1, 2, ... in the order received
    QByteArray method;                            // "GET", "POST"
    QString path;                                 // "/api/mp.user/info", "/media/fail/403"
    QList<QPair<QString, QString>> query;         // decoded, in order
    QList<QPair<QByteArray, QByteArray>> headers; // as received, names lower-cased
    QList<QPair<QString, QString>> form;          // decoded form fields, in order
    QByteArray body;
    // Whose session the `token` header carried when the request arrived: "no token",
    // "unknown token", "expired token", "guest <nickname>" or "account <name>".
    QString session;
    // Bytes of the answer's body sent so far (a cut or aborted answer: those that left before).
    qint64 bodyBytesSent = 0;

    QByteArray header(const QByteArray &lowerName) const; // empty when absent
    bool hasHeader(const QByteArray &lowerName) const;
    QString formValue(const QString &key) const;
    QString queryValue(const QString &key) const;
};

// Points charged per tool call.
struct Prices {
    qint64 douyinDetail = 1;
    qint64 douyinAudio = 2;
    qint64 douyinTranscribe = 5;

    // nullptr for an unknown key.
    qint64 *find(const QString &key);
};

// The web page a redirect answer carries as its body; `padTo` makes it at least that long.
QByteArray redirectPage(const QString &location, qint64 padTo = 0);

// Decodes an application/x-www-form-urlencoded text ('+' is a blank), keeping the order.
QList<QPair<QString, QString>> decodeForm(const QByteArray &encoded);

} // namespace sim
