// Unpacks a WOFF font into the plain OpenType (sfnt) font it wraps, at build time, so that
// the client does not inflate its icon fonts on every start.
//
//   veldo-unpack-woff <input.woff> <output.ttf>

#include <cstdio>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QtEndian>

namespace {

struct Table {
    quint32 tag, offset, compLength, origLength, checksum;
};

quint32 be32(const QByteArray &data, qsizetype at) {
    return qFromBigEndian<quint32>(data.constData() + at);
}
quint16 be16(const QByteArray &data, qsizetype at) {
    return qFromBigEndian<quint16>(data.constData() + at);
}
void put32(QByteArray &out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}
void put16(QByteArray &out, quint16 value) {
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

// The sfnt bytes of a WOFF 1.0 file; empty when it is not one or is damaged.
QByteArray unpack(const QByteArray &woff) {
    constexpr qsizetype headerSize = 44;
    constexpr qsizetype entrySize = 20;
    if (woff.size() < headerSize || be32(woff, 0) != 0x774F4646) // "wOFF"
        return {};
    const quint32 flavor = be32(woff, 4);
    const quint16 count = be16(woff, 12);
    if (woff.size() < headerSize + count * entrySize)
        return {};
    QList<Table> tables;
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype at = headerSize + i * entrySize;
        const Table table{be32(woff, at), be32(woff, at + 4), be32(woff, at + 8),
                          be32(woff, at + 12), be32(woff, at + 16)};
        if (qsizetype(table.offset) + table.compLength > woff.size())
            return {};
        tables.append(table);
    }

    // The sfnt header: the table count and the binary-search fields derived from it.
    quint16 power = 1;
    quint16 log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    put32(out, flavor);
    put16(out, count);
    put16(out, quint16(power * 16));
    put16(out, log2);
    put16(out, quint16(count * 16 - power * 16));
    qsizetype offset = 12 + count * 16;
    QList<QByteArray> bodies;
    for (const Table &table : tables) {
        QByteArray body = woff.mid(table.offset, table.compLength);
        if (table.compLength < table.origLength) {
            // qUncompress wants the inflated length in front, big-endian.
            QByteArray framed;
            put32(framed, table.origLength);
            body = qUncompress(framed + body);
        }
        if (body.size() != qsizetype(table.origLength))
            return {};
        put32(out, table.tag);
        put32(out, table.checksum);
        put32(out, quint32(offset));
        put32(out, table.origLength);
        offset += (body.size() + 3) & ~qsizetype(3);
        bodies.append(body);
    }
    for (QByteArray &body : bodies) {
        body.append(QByteArray((4 - body.size() % 4) % 4, '\0')); // tables start 4-aligned
        out.append(body);
    }
    return out;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: veldo-unpack-woff <input.woff> <output.ttf>\n");
        return 2;
    }
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "veldo-unpack-woff: cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray font = unpack(input.readAll());
    if (font.isEmpty()) {
        std::fprintf(stderr, "veldo-unpack-woff: %s is no WOFF 1.0 font\n", argv[1]);
        return 1;
    }
    QSaveFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly) || output.write(font) != font.size() ||
        !output.commit()) {
        std::fprintf(stderr, "veldo-unpack-woff: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
