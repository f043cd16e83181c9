/*
 * Turns the bytes of RTF text into Unicode characters. Windows-1252 uses a built-in table. Any
 * other code page gets a table that is built once from the system's converters and kept for the
 * life of the process: single bytes are decoded up front, and each double-byte row is decoded on
 * first use. RtfCodePages tracks the document's code page and each font's from control words.
 * RtfByteDecoder feeds bytes through the chosen table and holds a lead byte between calls; a code
 * page change or a flush turns a lead byte still waiting for its trail into a replacement
 * character.
 */
#include "model/RtfCodePage.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

#include <array>
#include <map>
#include <memory>

namespace {
constexpr char16_t kUnreadable = QChar::ReplacementCharacter;

constexpr std::array<char16_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

// Lead bytes of the double-byte Windows code pages.
bool isLeadByte(int codePage, int b)
{
    switch (codePage) {
    case 932:
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
        return b >= 0x81 && b <= 0xFE;
    default:
        return false;
    }
}

QStringDecoder decoderFor(int codePage)
{
    for (const char* form : { "windows-%1", "cp%1", "ibm-%1" }) {
        const QByteArray name = QByteArray(form).replace("%1", QByteArray::number(codePage));
        // Stateless, so each decode call starts fresh and no partial byte carries over into the
        // next call.
        QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid())
            return decoder;
    }
    // An invalid decoder means no name form was known; build then returns no table.
    return QStringDecoder();
}
} // namespace

// One code page's characters, built from the system's converter on first use.
struct CodePageTable
{
    bool doubleByte = false;
    std::array<char16_t, 256> single {};
    std::array<bool, 256> lead {};

    // The character of a lead and trail byte, 0 for none.
    char16_t pair(uchar leadByte, uchar trail) const
    {
        // Tables are shared through the process-wide cache, so rows that are built on demand need
        // the lock.
        QMutexLocker lock(&m_mutex);
        std::unique_ptr<Row>& row = m_rows[leadByte];
        if (!row)
            row = buildRow(leadByte);
        // 0 marks a pair that does not decode.
        return (*row)[trail];
    }

    static std::unique_ptr<CodePageTable> build(int codePage)
    {
        QStringDecoder decoder = decoderFor(codePage);
        if (!decoder.isValid())
            return nullptr;
        auto table = std::make_unique<CodePageTable>();
        table->m_decoder = std::move(decoder);
        for (int b = 0; b < 256; ++b) {
            // A lead byte gets no single-byte character; its slot in single stays 0.
            if (isLeadByte(codePage, b)) {
                table->lead[static_cast<size_t>(b)] = true;
                table->doubleByte = true;
                continue;
            }
            const char byte = static_cast<char>(b);
            const QString s = table->m_decoder.decode(QByteArrayView(&byte, 1));
            // A byte that decodes to nothing, or to more than one UTF-16 unit, becomes the
            // replacement character.
            table->single[static_cast<size_t>(b)] = s.size() == 1 ? s.at(0).unicode() : kUnreadable;
        }
        return table;
    }

private:
    using Row = std::array<char16_t, 256>;

    // A whole row in one call: each pair is followed by a line break, which
    // is no trail byte, so an unreadable pair cannot run into the next.
    std::unique_ptr<Row> buildRow(uchar leadByte) const
    {
        auto row = std::make_unique<Row>();
        row->fill(0);
        constexpr int kFirstTrail = 0x40;
        QByteArray bytes;
        bytes.reserve((256 - kFirstTrail) * 3);
        for (int t = kFirstTrail; t < 256; ++t) {
            bytes += static_cast<char>(leadByte);
            bytes += static_cast<char>(t);
            bytes += '\n';
        }
        const QString text = m_decoder.decode(bytes);
        const QList<QStringView> parts = QStringView(text).split(QLatin1Char('\n'));
        // With 192 pairs (trails 0x40 to 0xFF) and a break after each, the text splits into 193
        // parts, the last one empty.
        if (parts.size() != 256 - kFirstTrail + 1)
            return row; // the converter did something unexpected: nothing readable
        for (int t = kFirstTrail; t < 256; ++t) {
            const QStringView part = parts.at(t - kFirstTrail);
            // Trails below 0x40 and pairs that do not decode stay 0.
            if (part.size() == 1 && part.at(0).unicode() != kUnreadable)
                (*row)[static_cast<size_t>(t)] = part.at(0).unicode();
        }
        return row;
    }

    mutable QStringDecoder m_decoder;
    mutable QMutex m_mutex;
    mutable std::array<std::unique_ptr<Row>, 256> m_rows;
};

namespace {
// Null for Windows-1252 and for code pages the system cannot decode.
const CodePageTable* tableFor(int codePage)
{
    // Windows code pages have 16-bit numbers: other numbers are not looked
    // up, so the cache stays small whatever the input names.
    if (codePage == 1252 || codePage <= 0 || codePage > 65535)
        return nullptr;
    static QMutex mutex;
    static std::map<int, std::unique_ptr<CodePageTable>> tables;
    QMutexLocker lock(&mutex);
    auto it = tables.find(codePage);
    // A failed build is stored too, as a null pointer, so a code page the system cannot decode is
    // tried only once.
    if (it == tables.end())
        it = tables.emplace(codePage, CodePageTable::build(codePage)).first;
    return it->second.get();
}
} // namespace

QChar Windows1252ToUnicode(uchar byte)
{
    // Only 0x80 to 0x9F need the table; every other byte is the character of the same value.
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(kHigh1252[byte - 0x80u]);
    return QChar(static_cast<char16_t>(byte));
}

int Windows1252Byte(QChar ch)
{
    const char16_t u = ch.unicode();
    // The reverse mapping gives -1 for a character that no byte produces. Example: U+00E9 gives
    // 0xE9.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (size_t i = 0; i < kHigh1252.size(); ++i) {
        if (kHigh1252[i] == u)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

int CodePageOfCharset(int charset)
{
    // A charset that is not listed gives 0, which forFont treats as no code page of the font's
    // own. Example: charset 0 gives 1252.
    switch (charset) {
    case 0:
        return 1252;
    case 77:
        return 10000;
    case 78:
        return 10001;
    case 79:
        return 10003;
    case 80:
        return 10008;
    case 81:
        return 10002;
    case 83:
        return 10005;
    case 84:
        return 10004;
    case 85:
        return 10006;
    case 86:
        return 10081;
    case 87:
        return 10021;
    case 88:
        return 10029;
    case 89:
        return 10007;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
    case 181:
        return 1255;
    case 178:
    case 179:
    case 180:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

bool RtfCodePages::documentWord(std::u16string_view word, bool hasParam, int param)
{
    // Any other word returns false and leaves m_document unchanged. \ansicpg without a positive
    // parameter falls back to 1252.
    if (word == u"ansi")
        m_document = 1252;
    else if (word == u"mac")
        m_document = 10000;
    else if (word == u"pc")
        m_document = 437;
    else if (word == u"pca")
        m_document = 850;
    else if (word == u"ansicpg")
        m_document = hasParam && param > 0 ? param : 1252;
    else
        return false;
    return true;
}

void RtfCodePages::setFontCharset(int font, int charset)
{
    // A code page given with \cpg is the more precise one.
    auto it = m_fonts.find(font);
    // A nonzero code page already stored, whether from \cpg or from an earlier charset, is kept.
    if (it == m_fonts.end() || it->second == 0)
        m_fonts[font] = CodePageOfCharset(charset);
}

void RtfCodePages::setFontCodePage(int font, int codePage)
{
    // This always overrides the entry. A non-positive code page is stored as 0, so forFont falls
    // back to the document's code page.
    m_fonts[font] = codePage > 0 ? codePage : 0;
}

int RtfCodePages::forFont(int font) const
{
    // A negative font means the default font; a font with no entry, or with 0, gives the
    // document's code page.
    const auto it = m_fonts.find(font >= 0 ? font : m_defaultFont);
    return it != m_fonts.end() && it->second > 0 ? it->second : m_document;
}

RtfByteDecoder::RtfByteDecoder() = default;

void RtfByteDecoder::setCodePage(int codePage, QString& out)
{
    if (codePage == m_codePage)
        return;
    // A pending lead byte belongs to the old code page, so it is ended before the switch.
    flush(out);
    m_codePage = codePage;
    // Null for 1252 and for code pages the system cannot decode, in which case put reads bytes as
    // Windows-1252.
    m_table = tableFor(codePage);
}

void RtfByteDecoder::put(uchar byte, QString& out)
{
    if (!m_table) {
        out += Windows1252ToUnicode(byte);
        return;
    }
    if (m_lead >= 0) {
        const char16_t ch = m_table->pair(static_cast<uchar>(m_lead), byte);
        m_lead = -1;
        // Example: a lead byte followed by a byte it does not pair with gives a replacement
        // character. The second byte is then decoded on its own and may itself start a new pair.
        if (ch != 0) {
            out += QChar(ch);
            return;
        }
        // No such pair: the lead byte is lost, the other is read on its own.
        out += QChar(kUnreadable);
    }
    if (m_table->lead[byte]) {
        m_lead = byte;
        return;
    }
    out += QChar(m_table->single[byte]);
}

void RtfByteDecoder::putText(QStringView text, QString& out)
{
    if (!m_table) {
        out += text;
        return;
    }
    for (QChar ch : text) {
        const int b = Windows1252Byte(ch);
        // A character with no Windows-1252 byte is copied as is, after any pending lead byte has
        // been ended.
        if (b < 0) {
            flush(out);
            out += ch;
        } else if (b < 0x80 && m_lead < 0) {
            // An ASCII character with no pending lead byte is copied as is, without a table
            // look-up.
            out += ch;
        } else {
            // Any other character goes back to its byte and through put, so a lead byte can pair
            // with the byte of the next character.
            put(static_cast<uchar>(b), out);
        }
    }
}

void RtfByteDecoder::flush(QString& out)
{
    if (m_lead < 0)
        return;
    m_lead = -1;
    // A lead byte with no trail becomes one replacement character.
    out += QChar(kUnreadable);
}
