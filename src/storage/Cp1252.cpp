/*
 * Converts between UTF-16 text and Windows-1252 bytes, one byte per character. Bytes below 0x80
 * and from 0xA0 to 0xFF map to the same code point; bytes from 0x80 to 0x9F map through kHigh,
 * which encodeChar searches in the other direction, giving '?' for any character it cannot store.
 * ASCII-only text takes faster paths in both directions. The file also decodes text files as UTF-8
 * with a Windows-1252 fallback, and lists the characters a text would lose.
 */
#include "storage/Cp1252.h"

#include <QStringDecoder>

#include <array>
#include <cstring>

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
    // A linear search of 32 entries, reached only by characters outside both identity ranges.
    for (int i = 0; i < 32; ++i) {
        if (kHigh[static_cast<size_t>(i)] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}
} // namespace

void DecodeCp1252(const char* data, qsizetype size, char16_t* out)
{
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // Here b - 0x80 lies between 0 and 31, so the index always falls inside kHigh.
        out[i] = (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80u] : char16_t(b);
    }
}

QString Cp1252ToString(const char* data, qsizetype size)
{
    if (size <= 0)
        return QString();
    // Most texts are plain ASCII: check that with a loop the compiler
    // vectorises, and let Qt's own converter widen them.
    quint64 any = 0;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        any |= word;
    }
    for (; i < size; ++i)
        any |= static_cast<unsigned char>(data[i]);
    if ((any & 0x8080808080808080ULL) == 0)
        return QString::fromLatin1(data, size);
    QString out(size, Qt::Uninitialized);
    DecodeCp1252(data, size, reinterpret_cast<char16_t*>(out.data()));
    return out;
}

qsizetype EncodeCp1252(const QString& text, char* out, qsizetype limit)
{
    const qsizetype len = text.size();
    const char16_t* src = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype head = qMin(len, limit);
    char16_t any = 0;
    for (qsizetype i = 0; i < head; ++i)
        any |= src[i];
    // any stays below 0x80 only when every unit up to the limit is below it, so a plain narrowing
    // copy is exact.
    if (any < 0x80) {
        for (qsizetype i = 0; i < head; ++i)
            out[i] = static_cast<char>(src[i]);
        return head;
    }
    qsizetype n = 0;
    for (qsizetype i = 0; i < len && n < limit; ++i) {
        const char16_t c = src[i];
        if (c < 0x80) {
            out[n++] = static_cast<char>(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < len && QChar::isLowSurrogate(src[i + 1]))
            ++i;
        out[n++] = encodeChar(c);
    }
    return n;
}

QByteArray StringToCp1252(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    // EncodeCp1252 writes no more bytes than the text has units, so the array is only ever
    // shortened, to the count actually written.
    out.truncate(EncodeCp1252(text, out.data(), text.size()));
    return out;
}

QString DecodeTextFile(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Any byte sequence is valid Windows-1252, so the fallback always yields text.
    return Cp1252ToString(bytes.constData(), bytes.size());
}

QStringList UnstorableCharacters(const QString& text)
{
    QStringList out;
    const qsizetype len = text.size();
    for (qsizetype i = 0; i < len; ++i) {
        const char16_t c = text.at(i).unicode();
        // Only characters that encodeChar would turn into '?' are listed, each once, in the order
        // they first appear; a surrogate pair is listed as one entry.
        if (c < 0x80 || encodeChar(c) != '?')
            continue;
        QString ch { QChar(c) };
        if (QChar::isHighSurrogate(c) && i + 1 < len && text.at(i + 1).isLowSurrogate())
            ch += text.at(++i);
        if (!out.contains(ch))
            out.append(ch);
    }
    return out;
}
