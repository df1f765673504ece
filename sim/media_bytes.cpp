/*
 * Makes the media and pages the service hands out, without any files on disk. Video and audio are
 * functions that compute the bytes for an offset and length, so a huge body needs little memory
 * and overlapping ranges agree. A name is hashed to a seed that sets the byte pattern or the
 * picture's colours, so the same name and size give the same content. Pictures, gzip data and HTML
 * pages are built whole in memory.
 */
#include "media_bytes.h"

#include <array>
#include <cstring>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace sim::media {

namespace {

quint32 seedOf(const QString &name) {
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    return (static_cast<uchar>(digest[0]) << 24) | (static_cast<uchar>(digest[1]) << 16) |
           (static_cast<uchar>(digest[2]) << 8) | static_cast<uchar>(digest[3]);
}

// 64 KiB of noise with the high bit set in every byte, made once.
const QByteArray &noise() {
    // The generator starts from a fixed state, so the table is the same in every run.
    static const QByteArray table = [] {
        QByteArray bytes(64 * 1024, '\0');
        quint32 state = 0x9e3779b9u;
        for (char &byte : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = static_cast<char>(0x80 | (state & 0x7f));
        }
        return bytes;
    }();
    return table;
}

// Returns a source that depends only on offset and length, with no read position, so ranges can be
// asked for in any order or repeatedly.
BodySource withHeader(QByteArray header, const QString &name, qint64 size) {
    // This body's own pattern: the shared noise, salted and turned by the name.
    const quint32 seed = seedOf(name);
    const char salt = static_cast<char>(seed & 0x7f);
    const QByteArray &table = noise();
    const qint64 period = table.size();
    QByteArray pattern(period, Qt::Uninitialized);
    // The seed both shifts and salts the table: seed 65539 starts 3 bytes in (65539 % 65536) and
    // XORs each byte with 3. The salt has only the low seven bits, so the high bit stays set.
    for (qint64 i = 0; i < period; ++i)
        pattern[i] = static_cast<char>(table[(i + seed) % period] ^ salt);
    return [header = std::move(header), pattern, size](qint64 offset, qint64 length) {
        // Requests past the end are shortened: size 100, offset 90 and length 20 give 10 bytes,
        // and offset 120 gives none.
        length = qMax<qint64>(0, qMin(length, size - offset));
        QByteArray chunk(length, Qt::Uninitialized);
        char *out = chunk.data();
        qint64 at = offset;
        const qint64 end = offset + length;
        // The header covers the first bytes of the body; a range that starts beyond it skips this
        // loop.
        for (; at < end && at < header.size(); ++at)
            *out++ = header[at];
        while (at < end) {
            // The pattern position comes from the offset in the body, not in the chunk, so
            // neighbouring chunks join up. A range from 65000 to 66000 copies 536 bytes to the end
            // of the pattern, then 464 from its start.
            const qint64 from = at % pattern.size();
            const qint64 n = qMin(end - at, pattern.size() - from);
            std::memcpy(out, pattern.constData() + from, static_cast<size_t>(n));
            out += n;
            at += n;
        }
        return chunk;
    };
}

QByteArray bigEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
    return bytes;
}

QByteArray littleEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

// The usual table-driven CRC-32 with reflected bits, one byte per step, as the gzip trailer
// requires. Both the starting value and the final inversion are part of that definition.
quint32 crc32(const QByteArray &data) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xffffffffu;
    for (const char byte : data)
        crc = table[(crc ^ static_cast<uchar>(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

} // namespace

BodySource video(const QString &name, qint64 size) {
    // The first box is 4 + 8 + 4 + 8 = 24 bytes, the size it states; changing its brands means
    // changing that number.
    QByteArray header =
        bigEndian32(24) + QByteArray("ftypisom") + bigEndian32(0x200) + QByteArray("isomiso2");
    // The media box fills the rest of the body and its size includes its own 8-byte header: a body
    // of 1000000 bytes states 999976. The value is capped because the field has 32 bits.
    const qint64 mdat = qMax<qint64>(8, size - header.size());
    header += bigEndian32(static_cast<quint32>(qMin<qint64>(mdat, 0xffffffffLL))) + "mdat";
    return withHeader(header, name, size);
}

BodySource audio(const QString &name, qint64 size) {
    // The length is given because the literal contains zero bytes, where a plain C string would
    // end.
    const QByteArray header =
        QByteArray("ID3\x04\x00\x00\x00\x00\x00\x00", 10) + QByteArray("\xff\xfb\x90\x64", 4);
    return withHeader(header, name, size);
}

// Builds the whole body in memory, so the size should be modest.
QByteArray collect(const BodySource &source, qint64 size) {
    return source(0, size);
}

QByteArray png(const QString &name, int width, int height) {
    // A diagonal gradient in colours that follow from the name, with a pale disc in the middle
    // (a play sign on covers, a head and shoulders on avatars). Shapes only: no fonts needed.
    const quint32 seed = seedOf(name);
    QLinearGradient gradient(0, 0, width, height);
    // The two hues use different parts of the seed: seed 1000 gives 1000 % 360 = 280 and (1000 >>
    // 9) % 360 = 1.
    gradient.setColorAt(0, QColor::fromHsv(static_cast<int>(seed % 360), 120, 250));
    gradient.setColorAt(1, QColor::fromHsv(static_cast<int>((seed >> 9) % 360), 190, 190));
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    const QPointF centre(width / 2.0, height / 2.0);
    const double radius = qMin(width, height) / 4.0;
    painter.setBrush(QColor(255, 255, 255, 150));
    // For 200 by 200 the radius is 50: the head is a circle of radius 35 centred at y 80, and the
    // shoulders are an ellipse from y 125 to 235, cut off by the lower edge.
    if (name.contains(QLatin1String("/avatar/"))) {
        painter.drawEllipse(QPointF(centre.x(), centre.y() - radius * 0.4), radius * 0.7,
                            radius * 0.7);
        painter.drawEllipse(QPointF(centre.x(), centre.y() + radius * 1.6), radius * 1.5,
                            radius * 1.1);
    } else {
        painter.drawEllipse(centre, radius, radius);
        painter.setBrush(QColor(255, 255, 255, 230));
        const double s = radius * 0.45;
        const QPointF play[3] = {{centre.x() - s * 0.7, centre.y() - s},
                                 {centre.x() - s * 0.7, centre.y() + s},
                                 {centre.x() + s, centre.y()}};
        painter.drawPolygon(play, 3);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray gzip(const QByteArray &data) {
    // qCompress gives a 4-byte length, a 2-byte zlib header, the deflate data and a 4-byte
    // Adler-32; gzip wants the bare deflate data between its own header and trailer.
    const QByteArray zlib = qCompress(data, 6);
    // Skips 4 + 2 bytes in front and drops 4 at the back, 10 in all, so 30 bytes leave 20.
    const QByteArray deflate = zlib.mid(6, zlib.size() - 10);
    // The trailer holds the checksum and length of the uncompressed data, lowest byte first.
    return QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10) + deflate +
           littleEndian32(crc32(data)) + littleEndian32(static_cast<quint32>(data.size()));
}

// The amounts are plain text, not read from the service's prices, so they must be kept in step by
// hand. Each pack is ten points per yuan plus the gift: 30 yuan gives 300 + 30 = 330. The origin
// is escaped because it goes into HTML.
QByteArray sitePage(const QString &origin) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head><meta charset=\"utf-8\">"
               "<title>柚米米工具 官网</title></head>\n<body>\n<h1>柚米米工具</h1>\n"
               "<p>抖音作品解析、音频提取、文案提取。</p>\n<h2>充值说明</h2>\n<ul>\n"
               "<li>1 元 = 10 积分，积分永久有效</li>\n"
               "<li>体验包 ¥6：60 积分</li>\n<li>标准包 ¥30：330 积分（赠送 30 积分）</li>\n"
               "<li>超值包 ¥68：780 积分（赠送 100 积分）</li>\n"
               "<li>尊享包 ¥128：1500 积分（赠送 220 积分）</li>\n</ul>\n"
               "<p>登录账号后在本页充值，客户端自动到账。</p>\n"
               "<p>本地服务：%1</p>\n</body>\n</html>\n")
        .arg(origin.toHtmlEscaped())
        .toUtf8();
}

// A fixed page in UTF-8, matching the charset it declares.
QByteArray errorPage() {
    return QByteArrayLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>访问受限"
                             "</title></head>\n<body><h1>访问受限</h1><p>请在抖音 App 内打开。"
                             "</p></body></html>\n");
}

} // namespace sim::media
