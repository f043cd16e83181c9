#include "model/RtfText.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {
bool isAsciiLetter(QChar c)
{
    ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isAsciiDigit(QChar c)
{
    ushort u = c.unicode();
    return u >= '0' && u <= '9';
}

int hexValue(QChar c)
{
    ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}
}

RtfTokenizer::RtfTokenizer(QStringView rtf)
    : m_src(rtf)
{
}

// Each call consumes at least one character until the input ends; at the end it returns an End
// token whose offset is the input size, so callers loop until End.
RtfTokenizer::Token RtfTokenizer::next()
{
    Token t;
    const qsizetype n = m_src.size();
    // Data announced by the previous \binN is taken raw, braces and line breaks included, and cut
    // to what is left: \bin5 with three characters remaining yields three.
    if (m_pendingBinary > 0 && m_pos < n) {
        qsizetype len = static_cast<qsizetype>(qMin<qint64>(m_pendingBinary, n - m_pos));
        m_pendingBinary = 0;
        t.type = Type::Binary;
        t.offset = m_pos;
        t.text = m_src.mid(m_pos, len);
        m_pos += len;
        return t;
    }
    // Reached with a pending count only when the input ended, so the count is cleared and does not
    // linger.
    m_pendingBinary = 0;
    // Line breaks outside binary data carry no meaning in RTF.
    while (m_pos < n && (m_src[m_pos] == QLatin1Char('\r') || m_src[m_pos] == QLatin1Char('\n')))
        ++m_pos;
    t.offset = m_pos;
    if (m_pos >= n)
        return t;

    const QChar c = m_src[m_pos];
    if (c == QLatin1Char('{')) {
        ++m_pos;
        t.type = Type::GroupStart;
        return t;
    }
    if (c == QLatin1Char('}')) {
        ++m_pos;
        t.type = Type::GroupEnd;
        return t;
    }
    // The first character cannot be a brace, backslash or line break, so a text run is never
    // empty.
    if (c != QLatin1Char('\\')) {
        qsizetype start = m_pos;
        while (m_pos < n) {
            QChar ch = m_src[m_pos];
            if (ch == QLatin1Char('{') || ch == QLatin1Char('}') || ch == QLatin1Char('\\') || ch == QLatin1Char('\r')
                || ch == QLatin1Char('\n'))
                break;
            ++m_pos;
        }
        t.type = Type::Text;
        t.text = m_src.mid(start, m_pos - start);
        return t;
    }

    ++m_pos; // the backslash
    if (m_pos >= n) {
        // A lone backslash at the very end.
        t.type = Type::ControlSymbol;
        return t;
    }
    const QChar d = m_src[m_pos];
    if (isAsciiLetter(d)) {
        qsizetype start = m_pos;
        while (m_pos < n && isAsciiLetter(m_src[m_pos]))
            ++m_pos;
        t.type = Type::ControlWord;
        t.text = m_src.mid(start, m_pos - start);
        bool negative = false;
        // A '-' counts as a sign only when a digit follows it; otherwise it stays in the input as
        // text.
        if (m_pos + 1 < n && m_src[m_pos] == QLatin1Char('-') && isAsciiDigit(m_src[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        if (m_pos < n && isAsciiDigit(m_src[m_pos])) {
            // Any number of digits is consumed; the value saturates.
            qint64 value = 0;
            while (m_pos < n && isAsciiDigit(m_src[m_pos])) {
                if (value < 10000000000LL)
                    value = value * 10 + (m_src[m_pos].unicode() - '0');
                ++m_pos;
            }
            if (negative)
                value = -value;
            value = std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
            t.hasParam = true;
            t.param = static_cast<qint32>(value);
        }
        // The single space that ends a control word belongs to the word, not to the text after it.
        if (m_pos < n && m_src[m_pos] == QLatin1Char(' '))
            ++m_pos;
        // Only a positive \bin parameter arms binary mode; \bin0 or a negative one reads nothing
        // raw.
        if (t.hasParam && t.param > 0 && t.text == QLatin1String("bin"))
            m_pendingBinary = t.param;
        return t;
    }
    if (d == QLatin1Char('\'')) {
        ++m_pos;
        int value = 0;
        int digits = 0;
        // At most two hex digits are read; for "\'4z" the '4' is consumed and the token falls back
        // to a control symbol '\'' that the plain-text reader ignores.
        while (digits < 2 && m_pos < n) {
            int h = hexValue(m_src[m_pos]);
            if (h < 0)
                break;
            value = value * 16 + h;
            ++digits;
            ++m_pos;
        }
        if (digits < 2) {
            // A cut-off escape stands for no byte at all.
            t.type = Type::ControlSymbol;
            t.symbol = d;
            return t;
        }
        t.type = Type::HexByte;
        t.byte = static_cast<uchar>(value);
        return t;
    }
    // Any other character after a backslash, a line break included, becomes a one-character
    // control symbol.
    ++m_pos;
    t.type = Type::ControlSymbol;
    t.symbol = d;
    return t;
}

namespace {
enum class Action { Skip, Text, Uc, U };

struct WordAction
{
    Action action;
    char16_t text;
};

using WordMap = std::unordered_map<std::u16string_view, WordAction>;

// Built on first use; the keys view string literals, so they stay valid for the program's
// lifetime.
const WordMap& wordMap()
{
    static const WordMap map = [] {
        WordMap m;
        for (std::u16string_view w : { u"fonttbl", u"colortbl", u"stylesheet", u"info", u"pict", u"object",
                 u"objdata", u"objclass", u"header", u"headerl", u"headerr", u"headerf", u"footer", u"footerl",
                 u"footerr", u"footerf", u"footnote", u"listtable", u"listoverridetable", u"rsidtbl",
                 u"generator", u"themedata", u"colorschememapping", u"datastore", u"latentstyles", u"xmlnstbl",
                 u"filetbl", u"revtbl", u"pgdsctbl", u"fldinst", u"bkmkstart", u"bkmkend", u"pntext",
                 u"pntxtb", u"pntxta", u"listtext", u"xe", u"tc", u"template", u"comment", u"title",
                 u"subject", u"author", u"operator", u"keywords", u"doccomm", u"company", u"docvar",
                 u"userprops", u"private", u"shpinst", u"nonshppict", u"blipuid", u"mmathPr",
                 u"wgrffmtfilter", u"atnid", u"atnauthor", u"annotation", u"fontemb", u"fontfile" })
            m.emplace(w, WordAction { Action::Skip, 0 });
        for (std::u16string_view w : { u"par", u"line", u"sect", u"page", u"row" })
            m.emplace(w, WordAction { Action::Text, u'\n' });
        for (std::u16string_view w : { u"tab", u"cell" })
            m.emplace(w, WordAction { Action::Text, u'\t' });
        m.emplace(u"emdash", WordAction { Action::Text, 0x2014 });
        m.emplace(u"endash", WordAction { Action::Text, 0x2013 });
        m.emplace(u"emspace", WordAction { Action::Text, 0x2003 });
        m.emplace(u"enspace", WordAction { Action::Text, 0x2002 });
        m.emplace(u"qmspace", WordAction { Action::Text, 0x2005 });
        m.emplace(u"bullet", WordAction { Action::Text, 0x2022 });
        m.emplace(u"lquote", WordAction { Action::Text, 0x2018 });
        m.emplace(u"rquote", WordAction { Action::Text, 0x2019 });
        m.emplace(u"ldblquote", WordAction { Action::Text, 0x201C });
        m.emplace(u"rdblquote", WordAction { Action::Text, 0x201D });
        m.emplace(u"uc", WordAction { Action::Uc, 0 });
        m.emplace(u"u", WordAction { Action::U, 0 });
        return m;
    }();
    return map;
}

// Copied into every nested group, so settings are inherited and revert when the group closes.
struct GroupState
{
    bool skip = false;
    int uc = 1;
    // \* seen: the group is skipped unless its destination is one read here.
    bool starPending = false;
    // The skip flag from before \*, restored when the starred word turns out to be a destination
    // that is read.
    bool skipBeforeStar = false;
    int font = -1; // -1: the default font
    bool fontTable = false;
    bool defaultFormat = false; // \defchp: its font is what \plain returns to
};

// Destinations whose text is shown, whether or not a writer marked them \*.
bool isReadDestination(std::u16string_view name)
{
    return name == u"fldrslt" || name == u"field";
}

// Where the RTF group starts after leading white space, or -1 for text that
// is not RTF.
qsizetype rtfStart(QStringView s)
{
    // Only leading white space may come before "{\rtf"; anything else makes the whole input plain
    // text.
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return s.mid(i).startsWith(QLatin1String("{\\rtf")) ? i : -1;
}
}

QString RtfToPlainText(const QString& rtf)
{
    return RtfToPlainText(QStringView(rtf));
}

QString RtfToPlainText(QStringView rtf)
{
    const qsizetype start = rtfStart(rtf);
    if (start < 0)
        return rtf.toString();
    rtf = rtf.mid(start);

    // Deeper nesting than this only counts braces, so hostile input cannot
    // make the state stack grow without bound.
    constexpr qsizetype kMaxDepth = 1024;
    std::vector<GroupState> stack;
    stack.reserve(32);
    stack.push_back(GroupState());
    qint64 overflowDepth = 0;
    int fallback = 0; // characters still to drop after \uN
    // Length of out just after the latest paragraph mark: a final one is not
    // content, so notes holding only an empty paragraph read as empty.
    qsizetype afterParagraphMark = -1;
    RtfCodePages pages;
    RtfByteDecoder bytes;
    int fontEntry = 0; // the font-table entry being read
    // The font \plain returns to; it changes when a \defchp group closes.
    int plainFont = -1;

    QString out;
    out.reserve(rtf.size() / 4);
    const WordMap& words = wordMap();
    RtfTokenizer tok(rtf);
    for (;;) {
        const RtfTokenizer::Token t = tok.next();
        GroupState& cur = stack.back();
        // \* affects only the control word that comes right after it.
        if (cur.starPending && t.type != RtfTokenizer::Type::ControlWord)
            cur.starPending = false;
        // A lead byte ends with the text it began.
        if (bytes.waiting() && t.type != RtfTokenizer::Type::HexByte && t.type != RtfTokenizer::Type::Text)
            bytes.flush(out);
        switch (t.type) {
        case RtfTokenizer::Type::End:
            // A final paragraph mark is dropped only when nothing was written after it: "{\rtf1
            // a\par}" gives "a".
            if (afterParagraphMark >= 0 && afterParagraphMark == out.size())
                out.chop(1);
            return out;
        case RtfTokenizer::Type::GroupStart:
            fallback = 0;
            // Once over the limit, every further '{' is only counted until its matching '}' brings
            // the count back down.
            if (overflowDepth > 0 || static_cast<qsizetype>(stack.size()) >= kMaxDepth)
                ++overflowDepth;
            else
                stack.push_back(cur);
            break;
        case RtfTokenizer::Type::GroupEnd:
            fallback = 0;
            if (overflowDepth > 0) {
                --overflowDepth;
            } else if (stack.size() > 1) {
                // Only the outermost \defchp group sets plainFont, from the font it held when it
                // closed.
                if (cur.defaultFormat && !stack[stack.size() - 2].defaultFormat)
                    plainFont = cur.font;
                stack.pop_back();
            }
            break;
        case RtfTokenizer::Type::Binary:
            // Fallback counts tokens, so a whole \bin block replaces one fallback character.
            if (fallback > 0)
                --fallback;
            break;
        case RtfTokenizer::Type::HexByte:
            if (fallback > 0) {
                --fallback;
            } else if (!cur.skip) {
                // The code page is set before every byte because the font may have changed; a
                // change also flushes a waiting lead byte.
                bytes.setCodePage(pages.forFont(cur.font), out);
                bytes.put(t.byte, out);
            }
            break;
        case RtfTokenizer::Type::Text: {
            QStringView text = t.text;
            if (fallback > 0) {
                qsizetype drop = qMin<qsizetype>(fallback, text.size());
                fallback -= static_cast<int>(drop);
                text = text.mid(drop);
            }
            if (!cur.skip && !text.isEmpty()) {
                bytes.setCodePage(pages.forFont(cur.font), out);
                // Windows-1252 runs are appended unchanged without going through the decoder.
                if (bytes.isWindows1252())
                    out += text;
                else
                    bytes.putText(text, out);
            }
            break;
        }
        case RtfTokenizer::Type::ControlSymbol: {
            if (fallback > 0) {
                --fallback;
                break;
            }
            const char16_t s = t.symbol.unicode();
            // \* skips the group until the next control word decides whether its destination is
            // read.
            if (s == u'*') {
                cur.starPending = true;
                cur.skipBeforeStar = cur.skip;
                cur.skip = true;
            } else if (cur.skip) {
            } else if (s == u'\\' || s == u'{' || s == u'}') {
                out += t.symbol;
            } else if (s == u'~') {
                out += QChar(0x00A0);
            } else if (s == u'_') {
                out += QChar(0x2011);
            } else if (s == u'\n' || s == u'\r') {
                out += QLatin1Char('\n');
                afterParagraphMark = out.size();
            } else if (s == u'\t') {
                out += QLatin1Char('\t');
            }
            break;
        }
        case RtfTokenizer::Type::ControlWord: {
            // A view into the tokenizer's input, valid for this token only.
            std::u16string_view name(t.text.utf16(), static_cast<size_t>(t.text.size()));
            if (cur.starPending) {
                cur.starPending = false;
                if (isReadDestination(name))
                    cur.skip = cur.skipBeforeStar;
            }
            auto it = words.find(name);
            const Action action = it == words.end() ? Action::Skip : it->second.action;
            const bool known = it != words.end();
            if (known && action == Action::Uc) {
                cur.uc = t.hasParam ? qBound(0, t.param, 16) : 1;
                break;
            }
            // Every other control word replaces one fallback character.
            if (fallback > 0) {
                --fallback;
                break;
            }
            // \f and the words below are handled even in skipped groups; the font table is itself
            // a skipped destination, so its entries are read only this way.
            if (name == u"f") {
                if (t.hasParam && cur.fontTable)
                    fontEntry = t.param;
                else if (t.hasParam)
                    cur.font = t.param;
                break;
            }
            if (name == u"fcharset" || name == u"cpg") {
                if (t.hasParam && cur.fontTable) {
                    if (name == u"cpg")
                        pages.setFontCodePage(fontEntry, t.param);
                    else
                        pages.setFontCharset(fontEntry, t.param);
                }
                break;
            }
            if (name == u"deff") {
                if (t.hasParam)
                    pages.setDefaultFont(t.param);
                break;
            }
            if (name == u"plain") {
                cur.font = plainFont;
                break;
            }
            // Set before the Skip action so the skipped font table still records \fcharset and
            // \cpg for its entries.
            if (name == u"fonttbl")
                cur.fontTable = true;
            else if (name == u"defchp")
                cur.defaultFormat = true;
            // Document code-page words count only outside skipped groups; unknown words do nothing
            // at all.
            if ((!cur.skip && pages.documentWord(name, t.hasParam, t.param)) || !known)
                break;
            if (action == Action::Skip) {
                cur.skip = true;
            } else if (action == Action::Text) {
                if (!cur.skip) {
                    out += QChar(it->second.text);
                    // \line is a line break, not a paragraph mark, so a trailing \line is kept.
                    if (name != u"line" && it->second.text == u'\n')
                        afterParagraphMark = out.size();
                }
            } else if (action == Action::U) {
                if (!t.hasParam)
                    break;
                qint64 code = t.param;
                if (code < 0)
                    code += 65536;
                if (!cur.skip && code != 0) {
                    if (code < 0 || code > 0xFFFF)
                        out += QChar(QChar::ReplacementCharacter);
                    else
                        out += QChar(static_cast<char16_t>(code));
                }
                fallback = cur.uc;
            }
            break;
        }
        }
    }
}

QString PlainTextToRtf(const QString& text)
{
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\uc1 ");
    out.reserve(out.size() + text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == '\n') {
            out += QStringLiteral("\\par\n");
        } else if (u == '\r') {
            // A "\r\n" pair is one break; a lone "\r" is one too.
            if (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('\n'))
                out += QStringLiteral("\\par\n");
        } else if (u == '\t') {
            out += QStringLiteral("\\tab ");
        } else if (u >= 0x20 && u < 0x80) {
            out += c;
        } else {
            int byte = -1;
            // 0xA0 to 0xFF are the same characters in Latin-1 and Windows-1252, so the code unit
            // is the byte.
            if (u >= 0xA0 && u <= 0xFF) {
                byte = u;
            } else {
                // A reverse search over the 32 bytes where Windows-1252 differs; for example, the
                // euro sign finds its byte here.
                for (int b = 0x80; b <= 0x9F && byte < 0; ++b) {
                    if (Windows1252ToUnicode(static_cast<uchar>(b)) == c)
                        byte = b;
                }
            }
            if (byte >= 0)
                out += QStringLiteral("\\'%1").arg(byte, 2, 16, QLatin1Char('0'));
            else // each UTF-16 unit as a signed number, '?' for older readers
                out += QStringLiteral("\\u%1?").arg(static_cast<qint16>(u));
        }
    }
    out += QLatin1Char('}');
    return out;
}
