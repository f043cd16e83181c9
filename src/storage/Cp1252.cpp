#include "storage/Cp1252.h"

#include <array>

namespace {
// 0x80..0x9F; the five bytes Windows leaves undefined map to the C1 control
// with the same number, as the system converter does, so they round-trip.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

char encodeChar(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[static_cast<size_t>(i)] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}
}

QString Cp1252ToString(const char* data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        dst[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80u]) : QChar(char16_t(b));
    }
    return out;
}

QByteArray StringToCp1252(const QString& text)
{
    QByteArray out;
    out.resize(text.size());
    qsizetype n = 0;
    const qsizetype len = text.size();
    const QChar* src = text.constData();
    for (qsizetype i = 0; i < len; ++i) {
        const char16_t c = src[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < len && QChar::isLowSurrogate(src[i + 1].unicode())) {
            out[n++] = '?';
            ++i;
            continue;
        }
        out[n++] = encodeChar(c);
    }
    out.truncate(n);
    return out;
}
