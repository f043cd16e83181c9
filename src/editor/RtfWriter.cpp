#include "editor/RtfWriter.h"

#include "editor/RtfReader.h"
#include "model/RtfText.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>

#include <cmath>
#include <vector>

namespace {

// Windows-1252 code of a character, or -1 when the code page has none.
int windows1252Byte(QChar ch)
{
    const ushort u = ch.unicode();
    // ASCII and the upper half of Latin-1 have the same codes in Windows-1252, so é (U+00E9) gives
    // 0xE9 directly.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    static const QHash<ushort, int> high = [] {
        QHash<ushort, int> h;
        for (int b = 0x80; b <= 0x9F; ++b) {
            const QChar c = Windows1252ToUnicode(static_cast<uchar>(b));
            if (c.unicode() != b)
                h.insert(c.unicode(), b);
        }
        return h;
    }();
    return high.value(u, -1);
}

void appendEscaped(QString& out, QStringView text)
{
    for (QChar ch : text) {
        const ushort u = ch.unicode();
        switch (u) {
        case u'\\':
            out += QLatin1String("\\\\");
            continue;
        case u'{':
            out += QLatin1String("\\{");
            continue;
        case u'}':
            out += QLatin1String("\\}");
            continue;
        case u'\t':
            // The trailing space ends the control word, so a letter after the tab is not read as
            // part of its name.
            out += QLatin1String("\\tab ");
            continue;
        case QChar::LineSeparator:
            out += QLatin1String("\\line ");
            continue;
        case QChar::Nbsp:
            out += QLatin1String("\\~");
            continue;
        case 0x2011:
            out += QLatin1String("\\_");
            continue;
        default:
            break;
        }
        // This check comes after the switch, so tab, which IsNotesChar accepts, has already been
        // written as \tab. Other controls and the paragraph and object marks vanish without a
        // trace.
        if (!IsNotesChar(ch))
            continue;
        if (u < 0x80) {
            out += ch;
            continue;
        }
        const int b = windows1252Byte(ch);
        if (b >= 0) {
            out += QStringLiteral("\\'%1").arg(b, 2, 16, QLatin1Char('0'));
        } else {
            // \uN takes a signed 16-bit number; "?" is the fallback for
            // readers without Unicode (one character, as \uc1 says).
            out += QStringLiteral("\\u%1?").arg(static_cast<qint16>(u));
        }
    }
}

// Font and colour tables in order of first use. Lookups are linear, so each call costs the table's
// current length.
struct Tables
{
    QStringList fonts;
    QList<QRgb> colors;

    int font(const QString& family)
    {
        int i = static_cast<int>(fonts.indexOf(family));
        if (i < 0) {
            fonts.append(family);
            i = static_cast<int>(fonts.size()) - 1;
        }
        return i;
    }
    int color(const QColor& c)
    {
        // Alpha is dropped, so colours that differ only in transparency share one entry.
        const QRgb rgb = c.rgb() & 0xFFFFFF;
        int i = static_cast<int>(colors.indexOf(rgb));
        if (i < 0) {
            colors.append(rgb);
            i = static_cast<int>(colors.size()) - 1;
        }
        return i + 1; // entry 0 is "auto"
    }
};

// Gives the first family the format names, cleaned. A format with no families, an empty list or a
// name that cleans to nothing takes the document's default family.
QString familyOf(const QTextCharFormat& f, const QFont& defaultFont)
{
    const QVariant families = f.property(QTextFormat::FontFamilies);
    if (families.isValid()) {
        const QStringList list = families.toStringList();
        if (!list.isEmpty()) {
            const QString name = CleanFontName(list.first());
            if (!name.isEmpty())
                return name;
        }
    }
    return CleanFontName(defaultFont.family());
}

// Font size in RTF half-points, taken from the format's point size, else its pixel size, else the
// default font's; each pixel counts as 0.75 points. For example, 11 pt gives 22 and 16 px gives 12
// pt, so 24. A positive result is kept within 2 and 3276. A size that rounds to zero or below, or
// no size at all, gives 24.
int halfPointsOf(const QTextCharFormat& f, const QFont& defaultFont)
{
    qreal points = 0;
    if (f.hasProperty(QTextFormat::FontPointSize))
        points = f.fontPointSize();
    else if (f.hasProperty(QTextFormat::FontPixelSize))
        points = f.intProperty(QTextFormat::FontPixelSize) * 0.75;
    else if (defaultFont.pointSizeF() > 0)
        points = defaultFont.pointSizeF();
    else if (defaultFont.pixelSize() > 0)
        points = defaultFont.pixelSize() * 0.75;
    const int half = static_cast<int>(std::lround(points * 2));
    return half > 0 ? qBound(2, half, 3276) : 24;
}

bool hasBrush(const QBrush& b)
{
    return b.style() != Qt::NoBrush;
}

// Holds one document's tables and list numbering for a single write. write() runs on a fresh
// Writer, since the item counters in m_lists are never reset.
class Writer
{
public:
    explicit Writer(const QTextDocument& doc)
        : m_doc(doc)
        , m_default(doc.defaultFont())
    {
    }

    QString write();

private:
    void collect(const QTextCharFormat& f);
    void appendCharProps(QString& out, const QTextCharFormat& f);
    void appendParaProps(QString& out, const QTextBlock& block);

    struct ListEntry
    {
        int ls = 0; // 1-based, in the order of first use
        int items = 0; // items written so far
    };

    const QTextDocument& m_doc;
    QFont m_default;
    Tables m_tables;
    // Keyed by list. ls is set in write()'s first pass; items counts up in the second as each item
    // is written.
    QHash<const QTextList*, ListEntry> m_lists;
    std::vector<const QTextList*> m_listOrder;
};

// The numbering format of a list's level in a list table.
int levelNfc(QTextListFormat::Style style)
{
    // The three bullet styles share one format. Decimal and any style not named here fall to 0.
    switch (style) {
    case QTextListFormat::ListDisc:
    case QTextListFormat::ListCircle:
    case QTextListFormat::ListSquare:
        return 23;
    case QTextListFormat::ListUpperRoman:
        return 1;
    case QTextListFormat::ListLowerRoman:
        return 2;
    case QTextListFormat::ListUpperAlpha:
        return 3;
    case QTextListFormat::ListLowerAlpha:
        return 4;
    default:
        return 0;
    }
}

// Adds the format's font and any set text or background colour to the tables, so first use in
// document order fixes their numbers.
void Writer::collect(const QTextCharFormat& f)
{
    m_tables.font(familyOf(f, m_default));
    if (hasBrush(f.foreground()))
        m_tables.color(f.foreground().color());
    if (hasBrush(f.background()))
        m_tables.color(f.background().color());
}

// Every run states its font and size even at the defaults. The flags are written only when they
// are on.
void Writer::appendCharProps(QString& out, const QTextCharFormat& f)
{
    const int half = halfPointsOf(f, m_default);
    out += QStringLiteral("\\f%1\\fs%2").arg(m_tables.font(familyOf(f, m_default))).arg(half);
    if (hasBrush(f.foreground()))
        out += QStringLiteral("\\cf%1").arg(m_tables.color(f.foreground().color()));
    if (hasBrush(f.background()))
        out += QStringLiteral("\\highlight%1").arg(m_tables.color(f.background().color()));
    // Weights above Medium count as bold, so DemiBold and heavier write \b.
    if (f.fontWeight() > QFont::Medium)
        out += QLatin1String("\\b");
    if (f.fontItalic())
        out += QLatin1String("\\i");
    if (f.fontUnderline() || f.underlineStyle() != QTextCharFormat::NoUnderline)
        out += QLatin1String("\\ul");
    if (f.fontStrikeOut())
        out += QLatin1String("\\strike");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        out += QLatin1String("\\super");
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        out += QLatin1String("\\sub");
    const int offset = static_cast<int>(std::lround(f.baselineOffset() * half / 100.0));
    if (offset > 0)
        out += QStringLiteral("\\up%1").arg(offset);
    else if (offset < 0)
        out += QStringLiteral("\\dn%1").arg(-offset);
}

void Writer::appendParaProps(QString& out, const QTextBlock& block)
{
    const QTextBlockFormat bf = block.blockFormat();
    // \pard resets paragraph properties, so each paragraph lists only its own. Left alignment and
    // zero indents write nothing.
    out += QLatin1String("\\pard");
    const Qt::Alignment align = bf.alignment() & Qt::AlignHorizontal_Mask;
    // Justify is tested first, then centre, then right or trailing.
    if (align & Qt::AlignJustify)
        out += QLatin1String("\\qj");
    else if (align & Qt::AlignHCenter)
        out += QLatin1String("\\qc");
    else if (align & (Qt::AlignRight | Qt::AlignTrailing))
        out += QLatin1String("\\qr");
    // Pixels become twips at 15 per pixel, so a 20 px margin gives \li300. A margin that rounds to
    // 0 is left out.
    auto twips = [](qreal px) { return static_cast<int>(std::lround(px * kTwipsPerPixel)); };
    if (const int li = twips(bf.leftMargin()))
        out += QStringLiteral("\\li%1").arg(li);
    if (const int ri = twips(bf.rightMargin()))
        out += QStringLiteral("\\ri%1").arg(ri);
    if (const int fi = twips(bf.textIndent()))
        out += QStringLiteral("\\fi%1").arg(fi);
    if (QTextList* list = block.textList()) {
        // Each list is its own \ls, so that two lists side by side stay two
        // and one list broken by other paragraphs stays one. The \pn group
        // is for readers that know no list table.
        ListEntry& entry = m_lists[list];
        // Items are counted in document order, so the third block of a numbered list writes 3 as
        // its fallback text. The list's ls was already set by write()'s first pass.
        const int number = ++entry.items;
        out += QStringLiteral("\\ls%1").arg(entry.ls);
        switch (list->format().style()) {
        case QTextListFormat::ListDisc:
        case QTextListFormat::ListCircle:
        case QTextListFormat::ListSquare:
            out += QLatin1String("{\\pntext \\u8226\\'95\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\u8226\\'95}}");
            break;
        default: {
            const char* type = "\\pndec";
            switch (list->format().style()) {
            case QTextListFormat::ListLowerAlpha:
                type = "\\pnlcltr";
                break;
            case QTextListFormat::ListUpperAlpha:
                type = "\\pnucltr";
                break;
            case QTextListFormat::ListLowerRoman:
                type = "\\pnlcrm";
                break;
            case QTextListFormat::ListUpperRoman:
                type = "\\pnucrm";
                break;
            default:
                break;
            }
            // Writes the item number and then the level's type control word. Readers without a
            // list table show the number and tab from the text group.
            out += QStringLiteral("{\\pntext %1.\\tab}{\\*\\pn\\pnlvlbody%2\\pnstart1\\pnindent0{\\pntxta .}}")
                       .arg(number)
                       .arg(QLatin1String(type));
            break;
        }
        }
    }
}

QString Writer::write()
{
    // Tables first, in the order of first use, so the output is stable.
    m_tables.font(m_default.family());
    // First pass. The formats of fragments and of each block's own char format, which the closing
    // \par group uses, go into the tables, and each list gets its \ls number when first met. Font
    // 0 is already the default family, which \deff0 in the header names.
    for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next()) {
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.isValid())
                collect(frag.charFormat());
        }
        collect(b.charFormat());
        if (const QTextList* list = b.textList()) {
            ListEntry& entry = m_lists[list];
            if (entry.ls == 0) {
                m_listOrder.push_back(list);
                entry.ls = static_cast<int>(m_listOrder.size());
            }
        }
    }

    QString body;
    for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next()) {
        appendParaProps(body, b);
        // Neighbouring runs that differ only in what RTF does not keep are
        // written as one: read back, they are one run, and writing that
        // again must give the same text.
        QString openProps;
        bool open = false;
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            QString text;
            appendEscaped(text, frag.text());
            // A fragment whose every character was dropped writes nothing, so no empty group is
            // opened.
            if (text.isEmpty())
                continue;
            QString props;
            appendCharProps(props, frag.charFormat());
            // A run with new properties closes the open group and opens another. The space after
            // the properties ends the last control word before the text.
            if (!open || props != openProps) {
                if (open)
                    body += QLatin1Char('}');
                body += QLatin1Char('{');
                body += props;
                body += QLatin1Char(' ');
                openProps = props;
                open = true;
            }
            body += text;
        }
        if (open)
            body += QLatin1Char('}');
        // The paragraph mark goes in its own group with the block's char format, so an empty
        // paragraph still carries a font and size.
        body += QLatin1Char('{');
        appendCharProps(body, b.charFormat());
        body += QLatin1String("\\par}\r\n");
    }

    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl");
    for (int i = 0; i < m_tables.fonts.size(); ++i) {
        out += QStringLiteral("{\\f%1\\fnil\\fcharset0 ").arg(i);
        QString name;
        appendEscaped(name, m_tables.fonts[i]);
        // The name is escaped first and then each ; is replaced, since ; ends a font table entry.
        out += name.replace(QLatin1Char(';'), QLatin1String("\\'3b"));
        out += QLatin1String(";}");
    }
    out += QLatin1Char('}');
    if (!m_tables.colors.isEmpty()) {
        // The leading ; is the empty entry 0 that the +1 in Tables::color skips.
        out += QLatin1String("{\\colortbl ;");
        for (QRgb rgb : m_tables.colors)
            out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
        out += QLatin1Char('}');
    }
    if (!m_listOrder.empty()) {
        out += QLatin1String("{\\*\\listtable");
        for (const QTextList* list : m_listOrder) {
            const int id = m_lists.value(list).ls;
            const int nfc = levelNfc(list->format().style());
            // Each list is one simple level whose list id equals its \ls number. Bullet levels
            // take no level-number placeholder; numbered levels take one.
            out += QStringLiteral("{\\list\\listtemplateid%1\\listsimple{\\listlevel\\levelnfc%2\\leveljc0"
                                  "\\levelstartat1{\\leveltext %3;}{\\levelnumbers%4;}\\fi-360\\li720}\\listid%1}")
                       .arg(id)
                       .arg(nfc)
                       .arg(nfc == 23 ? QStringLiteral("\\'01\\u8226 ?") : QStringLiteral("\\'02\\'00."))
                       .arg(nfc == 23 ? QString() : QStringLiteral("\\'01"));
        }
        out += QLatin1String("}{\\*\\listoverridetable");
        for (const QTextList* list : m_listOrder)
            out += QStringLiteral("{\\listoverride\\listid%1\\listoverridecount0\\ls%1}").arg(m_lists.value(list).ls);
        out += QLatin1Char('}');
    }
    out += QLatin1String("\r\n");
    out += body;
    out += QLatin1String("}\r\n");
    return out;
}

} // namespace

QString DocumentToRtf(const QTextDocument& doc)
{
    // A fresh Writer per call, so tables and item counts start empty.
    return Writer(doc).write();
}

QString FragmentToRtf(const QTextDocumentFragment& fragment)
{
    // The fragment is copied into a throwaway document so that the same writer applies to it.
    QTextDocument doc;
    QTextCursor(&doc).insertFragment(fragment);
    return DocumentToRtf(doc);
}
