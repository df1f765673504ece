#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QString>

// What every fuzz target shares: a check that stops the run with its reason (libFuzzer keeps
// the input that broke it), and the ways fuzz bytes become input.

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Any text, lone surrogates included: the bytes taken as UTF-16 code units when the first
// byte is odd, else as UTF-8 (whose bad sequences become U+FFFD).
inline QString text(const uint8_t *data, size_t size) {
    if (size == 0)
        return {};
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (mode & 1) {
        QString units(qsizetype(size / 2), Qt::Uninitialized);
        for (size_t i = 0; i < size / 2; ++i)
            units[qsizetype(i)] = QChar(char16_t(data[2 * i] | (data[2 * i + 1] << 8)));
        return units;
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace fuzz
