/*
 * Builds the faults a test can switch on, looks up values in a recorded request, and encodes or
 * decodes the small texts both need. The factories start from a default Fault and set the fields
 * of their case, so the struct's defaults decide the rest. decodeForm() yields the same ordered
 * pair list that formValue() and queryValue() search, with repeated keys kept. Nothing here keeps
 * state between calls.
 */
#include "sim_types.h"

namespace sim {

namespace {

// The first match wins: of "a=1&a=2" the key "a" gives "1". An absent key and a key without a
// value both come back empty, so a caller cannot tell them apart.
QString findValue(const QList<QPair<QString, QString>> &pairs, const QString &key) {
    for (const auto &pair : pairs) {
        if (pair.first == key)
            return pair.second;
    }
    return {};
}

QString decodeComponent(QByteArray text) {
    // Must precede the percent decoding, or an encoded plus would turn into a blank too: "a%2Bb+c"
    // gives "a+b c".
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray &lowerName) const {
    for (const auto &pair : headers) {
        // An exact comparison, which works because `headers` holds lower-cased names; a caller
        // passing "Token" finds nothing.
        if (pair.first == lowerName)
            return pair.second;
    }
    return {};
}

// Tells a header sent with an empty value from one not sent at all, which header() cannot.
bool RecordedRequest::hasHeader(const QByteArray &lowerName) const {
    for (const auto &pair : headers) {
        if (pair.first == lowerName)
            return true;
    }
    return false;
}

QString RecordedRequest::formValue(const QString &key) const {
    return findValue(form, key);
}

QString RecordedRequest::queryValue(const QString &key) const {
    return findValue(query, key);
}

Fault Fault::answer(int status, std::optional<QByteArray> body, int times) {
    Fault fault;
    fault.status = status;
    fault.body = std::move(body);
    fault.times = times;
    return fault;
}

Fault Fault::heldBack(int times) {
    Fault fault;
    fault.held = true;
    fault.times = times;
    return fault;
}

Fault Fault::rawBody(const QByteArray &body, const QByteArray &contentType, int times) {
    Fault fault;
    fault.body = body;
    fault.contentType = contentType;
    fault.times = times;
    return fault;
}

Fault Fault::delayed(int delayMs, int times) {
    Fault fault;
    fault.delayMs = delayMs;
    fault.times = times;
    return fault;
}

Fault Fault::dropped(int delayMs, int times) {
    Fault fault;
    fault.drop = true;
    fault.delayMs = delayMs;
    fault.times = times;
    return fault;
}

Fault Fault::redirect(const QString &location, int status, int times) {
    Fault fault;
    fault.status = status;
    fault.body = redirectPage(location);
    fault.contentType = "text/html; charset=utf-8";
    fault.headers = {{"Location", location.toUtf8()}};
    fault.times = times;
    return fault;
}

Fault Fault::cut(qint64 after, int times) {
    Fault fault;
    fault.cutAfter = after;
    fault.times = times;
    return fault;
}

Fault Fault::stalledAt(qint64 after, int times) {
    Fault fault = cut(after, times);
    fault.cutStalls = true;
    return fault;
}

QByteArray redirectPage(const QString &location, qint64 padTo) {
    const QByteArray head = "<!DOCTYPE html><html><body>Moved to <a href=\"" +
                            location.toHtmlEscaped().toUtf8() + "\">here</a>.";
    const QByteArray tail = "</body></html>";
    // Counted in bytes, after the UTF-8 conversion. The clamp covers a page already longer than
    // `padTo`: with 80 bytes of head and tail, 100 gives 20 blanks and 50 gives none.
    const qint64 padding = qMax<qint64>(0, padTo - head.size() - tail.size());
    return head + QByteArray(padding, ' ') + tail;
}

// The pointer leads into this object, so writing through it changes the price, and it lasts no
// longer than the object.
qint64 *Prices::find(const QString &key) {
    if (key == QLatin1String("douyin_detail"))
        return &douyinDetail;
    if (key == QLatin1String("douyin_audio"))
        return &douyinAudio;
    if (key == QLatin1String("douyin_transcribe"))
        return &douyinTranscribe;
    return nullptr;
}

QList<QPair<QString, QString>> decodeForm(const QByteArray &encoded) {
    QList<QPair<QString, QString>> fields;
    for (const QByteArray &part : encoded.split('&')) {
        if (part.isEmpty())
            continue;
        // Split before decoding, and at the first '=' alone, so "k=a=b%26c" gives "k" the value
        // "a=b&c".
        const qsizetype eq = part.indexOf('=');
        if (eq < 0)
            fields.append({decodeComponent(part), QString()});
        else
            fields.append({decodeComponent(part.left(eq)), decodeComponent(part.mid(eq + 1))});
    }
    return fields;
}

} // namespace sim
