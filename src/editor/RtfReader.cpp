/*
 * Reads RTF text into a QTextDocument in two passes. Reader::parse walks the tokens of
 * RtfTokenizer with a stack of Group states (character, paragraph, destination), filling font,
 * colour and list tables and a vector of Paragraphs made of Runs. Reader::build then replays those
 * paragraphs through a QTextCursor, turning states into formats and joining paragraphs into lists.
 * RtfReadOptions carries an optional cancel flag and progress counter shared with the caller:
 * parsing reports 0 to 500, building 500 to 1000, and RtfToDocument stores 1000 at the end. Input
 * that does not start like RTF becomes plain text, and documents made here use NotesList for their
 * lists.
 */
#include "editor/RtfReader.h"

#include "model/RtfText.h"

#ifdef ND_BULK_TEXT_LISTS
#include <QtGui/private/qtextdocument_p.h>
#include <QtGui/private/qtextobject_p.h>
#endif

#include <QColor>
#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextListFormat>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <array>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

// A list whose items join and leave in time linear in its length. Qt's own
// list marks every item for layout again, one at a time, whenever one item
// joins or leaves: n*n/2 block lookups for a list of n items, minutes for a
// long one read from notes or pasted. Marking the first and the last item
// marks the same range of the text.
class NotesList : public QTextList
{
public:
    using QTextList::QTextList;

protected:
#ifdef ND_BULK_TEXT_LISTS
    // Keeps the private block list in document order: a block sorting after the current last item
    // is appended, any other is placed by binary search, so one insertion costs a lookup, not a
    // rescan.
    void blockInserted(const QTextBlock& block) override
    {
        // The group's block list is reachable only through Qt's private headers, included when
        // ND_BULK_TEXT_LISTS is defined.
        auto* d = static_cast<QTextBlockGroupPrivate*>(QObjectPrivate::get(this));
        // Items mostly join at the end.
        if (d->blocks.isEmpty() || d->blocks.constLast() < block)
            d->blocks.append(block);
        else
            d->blocks.insert(std::lower_bound(d->blocks.begin(), d->blocks.end(), block), block);
        markDirty(d);
    }
    void blockRemoved(const QTextBlock& block) override
    {
        auto* d = static_cast<QTextBlockGroupPrivate*>(QObjectPrivate::get(this));
        // With one item or none left, the base class does the removal and its own cleanup; past
        // this point at least one item remains after removal.
        if (d->blocks.size() <= 1) {
            QTextList::blockRemoved(block); // deletes the list with its last item
            return;
        }
        // Removing keeps the rest in order, so no sort is needed before marking.
        d->blocks.removeAll(block);
        markDirty(d);
    }

private:
    // Marks only two ranges for layout however long the list is: a list of 1000 items costs two
    // documentChange calls instead of one per item.
    void markDirty(QTextBlockGroupPrivate* d)
    {
        if (d->blocks.isEmpty())
            return;
        QTextDocumentPrivate* doc = QTextDocumentPrivate::get(document());
        const QTextBlock& first = d->blocks.constFirst();
        const QTextBlock& last = d->blocks.constLast();
        doc->documentChange(first.position(), first.length());
        doc->documentChange(last.position(), last.length());
    }
#endif
};

// A document whose lists are NotesLists.
class NotesDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    // Qt asks the document to create each text object; giving list formats a NotesList makes every
    // list in documents built here use the bulk join and leave code.
    QTextObject* createObject(const QTextFormat& f) override
    {
        if (f.isListFormat())
            return new NotesList(this);
        return QTextDocument::createObject(f);
    }
};
} // namespace

namespace {

// Limits that keep hostile input from building absurd documents.
constexpr int kMaxDepth = 1024;
constexpr int kMaxHalfPoints = 3276; // 1638 points, the largest size notes offer
constexpr int kMaxTwips = 31680; // 22 inches
constexpr int kMaxOffsetHalfPoints = 3276;

// None means the paragraph belongs to no list; kindFromNfc can also yield it for a level marked as
// having no number.
enum class ListKind { None, Bullet, Decimal, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman };

// Where the text of the current group goes; Skip drops everything until its group closes.
enum class Dest { Text, Skip, FontTable, ColorTable, ListTable, ListOverrideTable, Pn, DefChp };

// Character formatting of one group, copied into each child group and restored when the child
// closes.
struct CharState
{
    int font = -1; // font-table number; -1 is the document's default font
    int sizeHalf = 24; // RTF's default is 12 points
    int fg = -1; // colour-table index; -1 none
    int bg = -1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int vert = 0; // 1 \super, 2 \sub
    // In half-points, clamped to kMaxOffsetHalfPoints either way.
    int offsetHalf = 0; // \up positive, \dn negative

    // Runs merge only when every field matches, so one differing field starts a new Run.
    bool operator==(const CharState&) const = default;
};

// Paragraph formatting of one group; \pard resets it all, list membership included.
struct ParaState
{
    int align = 0; // 0 left, 1 right, 2 centre, 3 justified
    // li, ri and fi are in twips, each clamped to plus or minus kMaxTwips.
    int li = 0;
    int ri = 0;
    int fi = 0;
    ListKind pn = ListKind::None; // old-style list of \pn
    // Zero means no override; listOf consults the override table only for positive values.
    int ls = 0; // list override of \ls
    // Clamped to 0..8 so it always indexes ListDef::nfc.
    int ilvl = 0;
};

// One entry per open brace on Reader::m_stack; groupStart copies the parent's entry, so closing a
// group restores the formatting in force before it.
struct Group
{
    CharState c;
    ParaState p;
    Dest dest = Dest::Text;
    int uc = 1;
    bool starred = false; // \* seen: an unknown destination is skipped
    bool gotWord = false; // first control word of the group seen
    bool inUpr = false; // inside \upr: skip the ANSI copy, read \ud
    Dest uprDest = Dest::Text;
};

// A stretch of text that shares one character state.
struct Run
{
    QString text;
    CharState c;
};

// mark is the character state when the paragraph ended; build uses it for the block's character
// format, which shows in empty paragraphs.
struct Paragraph
{
    ParaState p;
    CharState mark;
    std::vector<Run> runs;
};

// nfc holds one number format per level, -1 where none was given; level counts \listlevel words,
// so the first makes it 0 and a tenth is ignored.
struct ListDef
{
    int id = 0;
    std::array<int, 9> nfc { -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    int level = -1;
};

// Maps the \ls number paragraphs use to the \listid of a list definition.
struct Override
{
    int listId = 0;
    int ls = 0;
};

// Every control word this reader acts on; names not in the table are Unknown.
enum class Word {
    Unknown,
    // destinations
    FontTable, ColorTable, ListTable, ListOverrideTable, Pn, DefChp, SkipDest, Upr, Ud, Field, FldRslt,
    // character
    Plain, Bold, Italic, Underline, UnderlineOff, Strike, Font, FontSize, Fg, Bg, Super, Sub, NoSuperSub, Up, Dn,
    // paragraph
    Pard, Ql, Qr, Qc, Qj, Li, Ri, Fi, Ls, Ilvl,
    // special characters
    Par, Line, Tab, Char, Uc, U,
    // document, tables and lists
    Deff, FCharset, Cpg, Red, Green, Blue, FontNumber, List, ListLevel, LevelNfc, ListId, ListOverride,
    PnLvlBlt, PnLvlBody, PnLvl, PnDec, PnUcLtr, PnLcLtr, PnUcRm, PnLcRm,
};

// ch is used only by Word::Char entries and holds the character they stand for.
struct WordInfo
{
    Word word;
    char16_t ch = 0;
};

using WordTable = std::unordered_map<std::u16string_view, WordInfo>;

// Built once, on the first call, as a function-local static; many names share one Word, so aliases
// need no extra handling.
const WordTable& words()
{
    static const WordTable table = [] {
        WordTable t;
        auto add = [&t](std::u16string_view w, Word word, char16_t ch = 0) { t.emplace(w, WordInfo { word, ch }); };
        add(u"fonttbl", Word::FontTable);
        add(u"colortbl", Word::ColorTable);
        add(u"listtable", Word::ListTable);
        add(u"listoverridetable", Word::ListOverrideTable);
        add(u"pn", Word::Pn);
        add(u"defchp", Word::DefChp);
        add(u"upr", Word::Upr);
        add(u"ud", Word::Ud);
        add(u"field", Word::Field);
        add(u"fldrslt", Word::FldRslt);
        // Groups opened by these names are dropped whole, including any nested groups, since
        // children inherit the Skip destination.
        for (std::u16string_view w : { u"stylesheet", u"info", u"pict", u"object", u"objdata", u"header",
                 u"headerl", u"headerr", u"headerf", u"footer", u"footerl", u"footerr", u"footerf", u"footnote",
                 u"annotation", u"atnid", u"atnauthor", u"fldinst", u"pntext", u"pntxtb", u"pntxta", u"listtext",
                 u"xe", u"tc", u"rsidtbl", u"generator", u"themedata", u"colorschememapping", u"datastore",
                 u"latentstyles", u"xmlnstbl", u"filetbl", u"revtbl", u"pgdsctbl", u"bkmkstart", u"bkmkend",
                 u"template", u"comment", u"docvar", u"userprops", u"private", u"shp", u"shpinst", u"shppict",
                 u"nonshppict", u"shptxt", u"do", u"mmathPr", u"ftnsep", u"ftnsepc", u"aftnsep", u"aftnsepc",
                 u"fontemb", u"fontfile", u"wgrffmtfilter", u"pnseclvl", u"listpicture", u"defpap", u"result",
                 u"blipuid", u"panose", u"falt", u"nonesttables", u"nesttableprops" })
            add(w, Word::SkipDest);
        add(u"plain", Word::Plain);
        add(u"b", Word::Bold);
        add(u"i", Word::Italic);
        // Every underline style becomes a plain underline.
        for (std::u16string_view w : { u"ul", u"uld", u"uldash", u"uldashd", u"uldashdd", u"uldb", u"ulhwave",
                 u"ulldash", u"ulth", u"ulthd", u"ulthdash", u"ulthdashd", u"ulthdashdd", u"ulthldash",
                 u"ululdbwave", u"ulw", u"ulwave" })
            add(w, Word::Underline);
        add(u"ulnone", Word::UnderlineOff);
        add(u"strike", Word::Strike);
        add(u"striked", Word::Strike);
        add(u"f", Word::Font);
        add(u"fs", Word::FontSize);
        add(u"cf", Word::Fg);
        add(u"highlight", Word::Bg);
        add(u"cb", Word::Bg);
        add(u"chcbpat", Word::Bg);
        add(u"super", Word::Super);
        add(u"sub", Word::Sub);
        add(u"nosupersub", Word::NoSuperSub);
        add(u"up", Word::Up);
        add(u"dn", Word::Dn);
        add(u"pard", Word::Pard);
        add(u"ql", Word::Ql);
        add(u"qr", Word::Qr);
        add(u"qc", Word::Qc);
        add(u"qj", Word::Qj);
        add(u"qd", Word::Qj);
        add(u"li", Word::Li);
        add(u"lin", Word::Li);
        add(u"ri", Word::Ri);
        add(u"rin", Word::Ri);
        add(u"fi", Word::Fi);
        add(u"ls", Word::Ls);
        add(u"ilvl", Word::Ilvl);
        // Section, page and table-row breaks all end a paragraph.
        for (std::u16string_view w : { u"par", u"sect", u"page", u"row", u"nestrow" })
            add(w, Word::Par);
        add(u"line", Word::Line);
        add(u"tab", Word::Tab);
        // Table cells become tabs, so a table reads as tab-separated lines.
        add(u"cell", Word::Tab);
        add(u"nestcell", Word::Tab);
        add(u"emdash", Word::Char, 0x2014);
        add(u"endash", Word::Char, 0x2013);
        add(u"emspace", Word::Char, 0x2003);
        add(u"enspace", Word::Char, 0x2002);
        add(u"qmspace", Word::Char, 0x2005);
        add(u"bullet", Word::Char, 0x2022);
        add(u"lquote", Word::Char, 0x2018);
        add(u"rquote", Word::Char, 0x2019);
        add(u"ldblquote", Word::Char, 0x201C);
        add(u"rdblquote", Word::Char, 0x201D);
        add(u"uc", Word::Uc);
        add(u"u", Word::U);
        add(u"deff", Word::Deff);
        add(u"fcharset", Word::FCharset);
        add(u"cpg", Word::Cpg);
        add(u"red", Word::Red);
        add(u"green", Word::Green);
        add(u"blue", Word::Blue);
        add(u"list", Word::List);
        add(u"listlevel", Word::ListLevel);
        add(u"levelnfc", Word::LevelNfc);
        add(u"levelnfcn", Word::LevelNfc);
        add(u"listid", Word::ListId);
        add(u"listoverride", Word::ListOverride);
        add(u"pnlvlblt", Word::PnLvlBlt);
        add(u"pnlvlbody", Word::PnLvlBody);
        add(u"pnlvl", Word::PnLvl);
        add(u"pndec", Word::PnDec);
        add(u"pnucltr", Word::PnUcLtr);
        add(u"pnlcltr", Word::PnLcLtr);
        add(u"pnucrm", Word::PnUcRm);
        add(u"pnlcrm", Word::PnLcRm);
        return t;
    }();
    return table;
}

// Maps a level's number format to a list kind: 23 gives a bullet, 255 no list, 1 to 4 Roman or
// alphabetic numbering, and any other value, 0 included, decimal numbering.
ListKind kindFromNfc(int nfc)
{
    switch (nfc) {
    case 23:
        return ListKind::Bullet;
    case 255:
        return ListKind::None;
    case 1:
        return ListKind::UpperRoman;
    case 2:
        return ListKind::LowerRoman;
    case 3:
        return ListKind::UpperAlpha;
    case 4:
        return ListKind::LowerAlpha;
    default:
        return ListKind::Decimal;
    }
}

// Bullet falls to the default and becomes a disc; None never gets here, since build skips such
// paragraphs.
QTextListFormat::Style listStyle(ListKind kind)
{
    switch (kind) {
    case ListKind::Decimal:
        return QTextListFormat::ListDecimal;
    case ListKind::LowerAlpha:
        return QTextListFormat::ListLowerAlpha;
    case ListKind::UpperAlpha:
        return QTextListFormat::ListUpperAlpha;
    case ListKind::LowerRoman:
        return QTextListFormat::ListLowerRoman;
    case ListKind::UpperRoman:
        return QTextListFormat::ListUpperRoman;
    default:
        return QTextListFormat::ListDisc;
    }
}

// Used once per input: parse fills the tables and paragraphs, then build writes them into a
// document.
class Reader
{
public:
    explicit Reader(QStringView rtf, const RtfReadOptions& options = RtfReadOptions())
        : m_tok(rtf)
        , m_size(rtf.size())
        , m_options(options)
    {
    }

    void parse();
    void build(QTextDocument* doc) const;
    // A relaxed read of the optional cancel flag; without a flag the read never cancels.
    bool cancelled() const { return m_options.cancel && m_options.cancel->load(std::memory_order_relaxed); }

private:
    // Only valid once parse has pushed the root group, which groupEnd never pops.
    Group& cur() { return m_stack.back(); }
    void groupStart();
    void groupEnd();
    void controlWord(const RtfTokenizer::Token& t);
    void controlSymbol(QChar s);
    void text(QStringView s);
    void appendChar(QChar ch);
    void appendChars(QStringView s);
    void putByte(uchar byte);
    // The code page of text here: the font-table entry's while reading the
    // table, else the font of the text.
    int codePageHere() const;
    void endParagraph();
    void enterDest(Dest d);
    QTextCharFormat charFormat(const CharState& c) const;
    QTextBlockFormat blockFormat(const ParaState& p) const;
    // The list a paragraph belongs to: its kind and an identity that joins
    // paragraphs into one list.
    std::pair<ListKind, QString> listOf(const ParaState& p) const;

    // Parsing is the first half of the work, building the second.
    void report(qsizetype done, qsizetype of, int base) const
    {
        if (m_options.permille && of > 0)
            m_options.permille->store(base + static_cast<int>(done * 500 / of), std::memory_order_relaxed);
    }

    RtfTokenizer m_tok;
    qsizetype m_size = 0;
    RtfReadOptions m_options;
    std::vector<Group> m_stack;
    // While positive, braces only move this count and the group stack stays as it is.
    int m_overflow = 0; // groups opened beyond kMaxDepth
    // Reset to zero at every brace, so fallback never spans groups.
    int m_fallback = 0; // characters to drop after \uN
    // Set when the document's own group closes; parse stops at the next token.
    bool m_done = false;

    // Font number used when a run names no font or a font missing from m_fonts.
    int m_deff = 0;
    RtfCodePages m_pages;
    RtfByteDecoder m_bytes;
    CharState m_defaultChar;
    // Font number to cleaned name; a later entry with the same number replaces an earlier one.
    std::map<int, QString> m_fonts;
    int m_fontNumber = 0;
    QString m_fontName;
    std::vector<QColor> m_colors; // invalid: "auto"
    // Components of the colour-table entry being read, committed at each semicolon.
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;
    std::vector<ListDef> m_lists;
    std::vector<Override> m_overrides;
    int m_pnTarget = -1; // stack index whose paragraph a \pn group describes

    std::vector<Paragraph> m_paras;
    // The paragraph still being filled; endParagraph moves it into m_paras.
    Paragraph m_pending;
    ParaState m_endPara; // state when the document's group closed
    CharState m_endChar;
};

// Reads tokens until the input ends, the document group closes, the paragraph limit is hit or the
// caller cancels.
void Reader::parse()
{
    m_stack.reserve(32);
    // The root group stands for the space outside any brace; the document's {\rtf group sits above
    // it.
    m_stack.push_back(Group());
    // A limit of zero or less means no limit.
    const size_t limit = m_options.maxParagraphs > 0 ? static_cast<size_t>(m_options.maxParagraphs) : SIZE_MAX;
    for (unsigned tokens = 0;; ++tokens) {
        const RtfTokenizer::Token t = m_tok.next();
        // m_done is checked after fetching, so the token after the final brace is read but not
        // used.
        if (t.type == RtfTokenizer::Type::End || m_done)
            break;
        if (m_paras.size() >= limit)
            return; // the head only: the paragraph cut off is not shown
        // Every 4096 tokens the cancel flag is polled and progress reported: position 5000 of
        // 10000 stores 250.
        if ((tokens & 0xFFF) == 0) {
            if (cancelled())
                return;
            report(m_tok.position(), m_size, 0);
        }
        // A lead byte ends with the text it began.
        if (m_bytes.waiting() && t.type != RtfTokenizer::Type::HexByte
            && t.type != RtfTokenizer::Type::Text) {
            // Bytes held for a multi-byte character are emitted now, ahead of what this token
            // adds.
            QString rest;
            m_bytes.flush(rest);
            appendChars(rest);
        }
        switch (t.type) {
        case RtfTokenizer::Type::End:
            break;
        case RtfTokenizer::Type::GroupStart:
            groupStart();
            break;
        case RtfTokenizer::Type::GroupEnd:
            groupEnd();
            break;
        case RtfTokenizer::Type::ControlWord:
            controlWord(t);
            break;
        case RtfTokenizer::Type::ControlSymbol:
            controlSymbol(t.symbol);
            break;
        case RtfTokenizer::Type::HexByte:
            if (m_fallback > 0) {
                --m_fallback;
                break;
            }
            putByte(t.byte);
            break;
        case RtfTokenizer::Type::Text:
            text(t.text);
            break;
        // Binary data is never text; it only counts as one fallback character.
        case RtfTokenizer::Type::Binary:
            if (m_fallback > 0)
                --m_fallback;
            break;
        }
    }
    // Emits any byte still waiting for its trail byte.
    QString rest;
    m_bytes.flush(rest);
    appendChars(rest);
    // An unterminated last paragraph still counts when it holds text.
    if (!m_pending.runs.empty()) {
        // If the document group closed, cur() is the root, so the state saved at that close is
        // used instead.
        m_pending.p = m_done ? m_endPara : cur().p;
        m_pending.mark = m_done ? m_endChar : cur().c;
        m_paras.push_back(std::move(m_pending));
        m_pending = Paragraph();
    }
}

// Past kMaxDepth, deeper groups are only counted and their content uses the state of the deepest
// group kept.
void Reader::groupStart()
{
    m_fallback = 0;
    if (m_overflow > 0 || static_cast<int>(m_stack.size()) >= kMaxDepth) {
        ++m_overflow;
        return;
    }
    // starred and gotWord belong to one group; the destination is inherited, so groups nested in a
    // skipped one stay skipped.
    Group g = cur();
    g.starred = false;
    g.gotWord = false;
    m_stack.push_back(g);
}

void Reader::groupEnd()
{
    m_fallback = 0;
    // Each brace closing a counted group undoes one count.
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    // A copy, since the entry is popped below while its state is still needed.
    const Group closing = cur();
    if (closing.dest == Dest::FontTable && !CleanFontName(m_fontName).isEmpty()) {
        // An entry without its closing semicolon.
        m_fonts[m_fontNumber] = CleanFontName(m_fontName);
        m_fontName.clear();
    }
    // Only the outermost \defchp group publishes its state; nested groups inside it do not.
    if (closing.dest == Dest::DefChp && m_stack.size() >= 2 && m_stack[m_stack.size() - 2].dest != Dest::DefChp) {
        m_defaultChar = closing.c;
        // Text already begun keeps its state; text after \plain gets these.
    }
    // The root is never popped, so cur() stays valid.
    if (m_stack.size() == 1)
        return; // a stray brace outside the document
    // Leaving the outermost \pn group ends its link to the paragraph it described.
    if (closing.dest == Dest::Pn && m_stack[m_stack.size() - 2].dest != Dest::Pn)
        m_pnTarget = -1;
    m_stack.pop_back();
    // The document's own group closed: anything after it is not RTF.
    if (m_stack.size() == 1) {
        // Recorded here because the paragraph state is lost once the group is popped.
        m_done = true;
        m_endPara = closing.p;
        m_endChar = closing.c;
    }
}

// A new font table starts with an empty name buffer.
void Reader::enterDest(Dest d)
{
    cur().dest = d;
    if (d == Dest::FontTable)
        m_fontName.clear();
}

void Reader::controlSymbol(QChar s)
{
    // \* marks the group before fallback counting, so it never uses up a fallback character.
    if (s == QLatin1Char('*')) {
        cur().starred = true;
        return;
    }
    // Any other symbol counts as one fallback character.
    if (m_fallback > 0) {
        --m_fallback;
        return;
    }
    switch (s.unicode()) {
    case u'\\':
    case u'{':
    case u'}':
        appendChar(s);
        break;
    case u'~':
        appendChar(QChar(QChar::Nbsp));
        break;
    case u'_':
        appendChar(QChar(0x2011));
        break;
    case u'\t':
        appendChar(QLatin1Char('\t'));
        break;
    // An escaped line break ends a paragraph like \par, but only in text.
    case u'\n':
    case u'\r':
        if (cur().dest == Dest::Text)
            endParagraph();
        break;
    default:
        // \- (optional hyphen), \| and \: carry nothing for notes.
        break;
    }
}

// Sorts a control word by the current destination: table destinations collect entries, \pn sets
// list kinds, and text or \defchp groups change the group's formatting or add characters.
void Reader::controlWord(const RtfTokenizer::Token& t)
{
    // A view over the token's own text, so the lookup copies nothing.
    std::u16string_view name(t.text.utf16(), static_cast<size_t>(t.text.size()));
    const WordTable& table = words();
    auto it = table.find(name);
    const Word word = it == table.end() ? Word::Unknown : it->second.word;
    const bool hasParam = t.hasParam;
    const int param = t.param;
    Group& g = cur();
    const bool firstWord = !g.gotWord;
    g.gotWord = true;

    if (word == Word::Uc) {
        g.uc = hasParam ? std::clamp(param, 0, 16) : 1;
        return;
    }
    // Any other word counts as one fallback character.
    if (m_fallback > 0) {
        --m_fallback;
        return;
    }

    // Skipped groups only look for the Unicode half of \upr.
    if (g.dest == Dest::Skip) {
        if (word == Word::Ud && g.inUpr)
            g.dest = g.uprDest;
        return;
    }
    // Unknown words in text go to the code-page tables first; words they accept go no further.
    if (word == Word::Unknown && g.dest == Dest::Text && m_pages.documentWord(name, hasParam, param))
        return;

    // Destinations are recognised as the first word of their group.
    if (firstWord) {
        switch (word) {
        case Word::FontTable:
            enterDest(Dest::FontTable);
            return;
        case Word::ColorTable:
            enterDest(Dest::ColorTable);
            // Clears the colour accumulators so a new table starts clean.
            m_colorSet = false;
            m_red = m_green = m_blue = 0;
            return;
        case Word::ListTable:
            enterDest(Dest::ListTable);
            return;
        case Word::ListOverrideTable:
            enterDest(Dest::ListOverrideTable);
            return;
        case Word::Pn:
            // \pn describes the group enclosing it, at stack index size - 2, which defaults to a
            // decimal list until \pn words refine it.
            if (g.dest == Dest::Text && m_stack.size() >= 2) {
                m_pnTarget = static_cast<int>(m_stack.size()) - 2;
                m_stack[static_cast<size_t>(m_pnTarget)].p.pn = ListKind::Decimal;
                enterDest(Dest::Pn);
            } else {
                enterDest(Dest::Skip);
            }
            return;
        case Word::DefChp:
            enterDest(Dest::DefChp);
            // Defaults start from a blank state, not from the formatting around the group.
            g.c = CharState();
            return;
        case Word::SkipDest:
            enterDest(Dest::Skip);
            return;
        case Word::Upr:
            g.uprDest = g.dest;
            g.inUpr = true;
            enterDest(Dest::Skip);
            return;
        case Word::Ud:
            return;
        // These groups pass through, so the field result is read as text while \fldinst is
        // skipped.
        case Word::Field:
        case Word::FldRslt:
            return;
        default:
            if (g.starred && word == Word::Unknown) {
                // \*\word: a destination this reader does not know.
                enterDest(Dest::Skip);
                return;
            }
            break;
        }
    } else if (word == Word::SkipDest && g.dest == Dest::Text) {
        // A destination word later in a group (rare): skip what follows.
        enterDest(Dest::Skip);
        return;
    }

    switch (g.dest) {
    case Dest::FontTable:
        // \f numbers the entry, and \fcharset and \cpg set that font's code page.
        if (word == Word::Font && hasParam)
            m_fontNumber = param;
        else if (word == Word::FCharset && hasParam)
            m_pages.setFontCharset(m_fontNumber, param);
        else if (word == Word::Cpg && hasParam)
            m_pages.setFontCodePage(m_fontNumber, param);
        else if (word == Word::U && hasParam) {
            appendChar(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : std::min(param, 0xFFFF))));
            m_fallback = g.uc;
        }
        return;
    case Dest::ColorTable:
        if (word == Word::Red || word == Word::Green || word == Word::Blue) {
            // A missing parameter counts as 0, and any value is clamped to 0..255.
            const int v = std::clamp(hasParam ? param : 0, 0, 255);
            (word == Word::Red ? m_red : word == Word::Green ? m_green : m_blue) = v;
            m_colorSet = true;
        }
        return;
    case Dest::ListTable:
        // Level words before the first \list are ignored.
        if (word == Word::List) {
            m_lists.emplace_back();
        } else if (!m_lists.empty()) {
            ListDef& list = m_lists.back();
            if (word == Word::ListLevel)
                ++list.level;
            else if (word == Word::LevelNfc && list.level >= 0 && list.level < 9)
                list.nfc[static_cast<size_t>(list.level)] = hasParam ? param : 0;
            else if (word == Word::ListId && hasParam)
                list.id = param;
        }
        return;
    case Dest::ListOverrideTable:
        if (word == Word::ListOverride)
            m_overrides.emplace_back();
        else if (!m_overrides.empty() && word == Word::ListId && hasParam)
            m_overrides.back().listId = param;
        else if (!m_overrides.empty() && word == Word::Ls && hasParam)
            m_overrides.back().ls = param;
        return;
    case Dest::Pn: {
        // Skipped when no paragraph is linked or the linked group is gone.
        if (m_pnTarget < 0 || m_pnTarget >= static_cast<int>(m_stack.size()))
            return;
        ListKind& kind = m_stack[static_cast<size_t>(m_pnTarget)].p.pn;
        switch (word) {
        // A bullet sticks: \pnlvlblt\pndec still gives a bullet.
        case Word::PnLvlBlt:
            kind = ListKind::Bullet;
            break;
        case Word::PnDec:
            if (kind != ListKind::Bullet)
                kind = ListKind::Decimal;
            break;
        case Word::PnUcLtr:
            if (kind != ListKind::Bullet)
                kind = ListKind::UpperAlpha;
            break;
        case Word::PnLcLtr:
            if (kind != ListKind::Bullet)
                kind = ListKind::LowerAlpha;
            break;
        case Word::PnUcRm:
            if (kind != ListKind::Bullet)
                kind = ListKind::UpperRoman;
            break;
        case Word::PnLcRm:
            if (kind != ListKind::Bullet)
                kind = ListKind::LowerRoman;
            break;
        default:
            break;
        }
        return;
    }
    case Dest::Skip:
        return;
    case Dest::Text:
    case Dest::DefChp:
        break;
    }

    // From here on, words change the current group's state.
    CharState& c = g.c;
    ParaState& p = g.p;
    // \b and \b1 give true, \b0 gives false.
    const bool on = !hasParam || param != 0;
    switch (word) {
    case Word::Deff:
        if (hasParam) {
            m_deff = param;
            m_pages.setDefaultFont(param);
        }
        break;
    case Word::Plain:
        // Resets to the \defchp state, or to CharState's defaults if none was read.
        c = m_defaultChar;
        break;
    case Word::Bold:
        c.bold = on;
        break;
    case Word::Italic:
        c.italic = on;
        break;
    case Word::Underline:
        c.underline = on;
        break;
    case Word::UnderlineOff:
        c.underline = false;
        break;
    case Word::Strike:
        c.strike = on;
        break;
    case Word::Font:
        if (hasParam)
            c.font = param;
        break;
    case Word::FontSize:
        // \fs0 becomes 2, \fs99999 becomes 3276, and \fs alone gives 12 points.
        c.sizeHalf = hasParam ? std::clamp(param, 2, kMaxHalfPoints) : 24;
        break;
    case Word::Fg:
        // Index 0 is taken as given; charFormat applies it only when that table entry holds a
        // colour.
        c.fg = hasParam ? param : 0;
        break;
    case Word::Bg:
        // charFormat ignores index 0 for backgrounds.
        c.bg = hasParam ? param : 0;
        break;
    case Word::Super:
        c.vert = on ? 1 : 0;
        break;
    case Word::Sub:
        c.vert = on ? 2 : 0;
        break;
    case Word::NoSuperSub:
        c.vert = 0;
        c.offsetHalf = 0;
        break;
    case Word::Up:
        // Without a parameter the shift is 6 half-points; negative values clamp to 0.
        c.offsetHalf = std::clamp(hasParam ? param : 6, 0, kMaxOffsetHalfPoints);
        break;
    case Word::Dn:
        c.offsetHalf = -std::clamp(hasParam ? param : 6, 0, kMaxOffsetHalfPoints);
        break;
    case Word::Pard:
        // Also ends any list membership, since ls and pn reset.
        p = ParaState();
        break;
    case Word::Ql:
        p.align = 0;
        break;
    case Word::Qr:
        p.align = 1;
        break;
    case Word::Qc:
        p.align = 2;
        break;
    case Word::Qj:
        p.align = 3;
        break;
    case Word::Li:
        p.li = std::clamp(hasParam ? param : 0, -kMaxTwips, kMaxTwips);
        break;
    case Word::Ri:
        p.ri = std::clamp(hasParam ? param : 0, -kMaxTwips, kMaxTwips);
        break;
    case Word::Fi:
        p.fi = std::clamp(hasParam ? param : 0, -kMaxTwips, kMaxTwips);
        break;
    case Word::Ls:
        p.ls = hasParam ? param : 0;
        break;
    case Word::Ilvl:
        // Clamped so listOf can index nfc with it.
        p.ilvl = std::clamp(hasParam ? param : 0, 0, 8);
        break;
    case Word::Par:
        if (g.dest == Dest::Text)
            endParagraph();
        break;
    case Word::Line:
        appendChar(QChar(QChar::LineSeparator));
        break;
    case Word::Tab:
        appendChar(QLatin1Char('\t'));
        break;
    case Word::Char:
        // it is valid here, since Word::Char only comes from a table hit.
        appendChar(QChar(it->second.ch));
        break;
    case Word::U:
        if (hasParam) {
            const int code = param < 0 ? param + 65536 : param;
            if (code > 0 && code <= 0xFFFF)
                appendChar(QChar(static_cast<char16_t>(code)));
            else if (code > 0xFFFF)
                appendChar(QChar(QChar::ReplacementCharacter));
            m_fallback = g.uc;
        }
        break;
    default:
        break;
    }
}

// Adds a run of literal text to the current destination, after dropping fallback characters and
// decoding it through the current code page.
void Reader::text(QStringView s)
{
    // With one fallback character left, "?abc" keeps "abc".
    if (m_fallback > 0) {
        const qsizetype drop = std::min<qsizetype>(m_fallback, s.size());
        m_fallback -= static_cast<int>(drop);
        s = s.mid(drop);
    }
    if (s.isEmpty())
        return;
    Group& g = cur();
    QString decoded;
    if (g.dest == Dest::Text || g.dest == Dest::FontTable) {
        QString rest;
        // Switching code page can release bytes waiting under the old one; they are added before
        // this text.
        m_bytes.setCodePage(codePageHere(), rest);
        appendChars(rest);
        // Windows-1252 text passes through as it is; other pages are decoded first.
        if (!m_bytes.isWindows1252()) {
            m_bytes.putText(s, decoded);
            s = decoded;
        }
    }
    switch (g.dest) {
    case Dest::Text:
        break;
    case Dest::FontTable:
        for (QChar ch : s) {
            if (ch == QLatin1Char(';')) {
                m_fonts[m_fontNumber] = CleanFontName(m_fontName);
                m_fontName.clear();
            } else {
                m_fontName += ch;
            }
        }
        return;
    case Dest::ColorTable:
        // A semicolon with no component before it stores an invalid colour, read as "auto".
        for (QChar ch : s) {
            if (ch == QLatin1Char(';')) {
                m_colors.push_back(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
                m_colorSet = false;
                m_red = m_green = m_blue = 0;
            }
        }
        return;
    // Text in any other destination is dropped.
    default:
        return;
    }
    Paragraph& para = m_pending;
    QString clean;
    clean.reserve(s.size());
    // Characters that fail IsNotesChar are dropped before the run is stored.
    for (QChar ch : s) {
        if (IsNotesChar(ch))
            clean += ch;
    }
    if (clean.isEmpty())
        return;
    // Text joins the last run when formatting is unchanged, so runs stay as few as possible.
    if (!para.runs.empty() && para.runs.back().c == g.c)
        para.runs.back().text += clean;
    else
        para.runs.push_back(Run { clean, g.c });
}

// Adds one decoded or escaped character to the current destination: the font name in a font table,
// the pending paragraph in text.
void Reader::appendChar(QChar ch)
{
    Group& g = cur();
    // An escaped semicolon belongs to a font name; only a literal one ends it.
    if (g.dest == Dest::FontTable) {
        m_fontName += ch;
        return;
    }
    // Other destinations drop it, as do characters that fail IsNotesChar.
    if (g.dest != Dest::Text || !IsNotesChar(ch))
        return;
    if (!m_pending.runs.empty() && m_pending.runs.back().c == g.c)
        m_pending.runs.back().text += ch;
    else
        m_pending.runs.push_back(Run { QString(ch), g.c });
}

void Reader::appendChars(QStringView s)
{
    for (QChar ch : s)
        appendChar(ch);
}

// The table entry's font number is used while reading the table, since the entry itself sets the
// page its name is in.
int Reader::codePageHere() const
{
    const Group& g = m_stack.back();
    return m_pages.forFont(g.dest == Dest::FontTable ? m_fontNumber : g.c.font);
}

// Decodes a \'hh byte in the code page of the current font; out can hold bytes released by the
// page switch as well as the decoded character.
void Reader::putByte(uchar byte)
{
    const Dest dest = cur().dest;
    if (dest != Dest::Text && dest != Dest::FontTable)
        return;
    QString out;
    m_bytes.setCodePage(codePageHere(), out);
    m_bytes.put(byte, out);
    appendChars(out);
}

// The state at \par, not at the paragraph's start, formats the paragraph.
void Reader::endParagraph()
{
    m_pending.p = cur().p;
    m_pending.mark = cur().c;
    m_paras.push_back(std::move(m_pending));
    m_pending = Paragraph();
}

// A run naming font 5 when no entry 5 exists falls back to the default font; an empty name sets no
// family.
QTextCharFormat Reader::charFormat(const CharState& c) const
{
    QTextCharFormat f;
    const int fontNumber = c.font >= 0 ? c.font : m_deff;
    auto font = m_fonts.find(fontNumber);
    if (font == m_fonts.end())
        font = m_fonts.find(m_deff);
    if (font != m_fonts.end() && !font->second.isEmpty())
        f.setFontFamilies(QStringList { font->second });
    // Half-points to points: 24 gives 12.
    f.setFontPointSize(c.sizeHalf / 2.0);
    if (c.fg >= 0 && c.fg < static_cast<int>(m_colors.size()) && m_colors[static_cast<size_t>(c.fg)].isValid())
        f.setForeground(m_colors[static_cast<size_t>(c.fg)]);
    if (c.bg > 0 && c.bg < static_cast<int>(m_colors.size()) && m_colors[static_cast<size_t>(c.bg)].isValid())
        f.setBackground(m_colors[static_cast<size_t>(c.bg)]);
    if (c.bold)
        f.setFontWeight(QFont::Bold);
    if (c.italic)
        f.setFontItalic(true);
    if (c.underline)
        f.setFontUnderline(true);
    if (c.strike)
        f.setFontStrikeOut(true);
    if (c.vert == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (c.vert == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // Percent of the font size: offset 6 at size 24 gives 25.
    if (c.offsetHalf != 0)
        f.setBaselineOffset(c.offsetHalf * 100.0 / c.sizeHalf);
    return f;
}

// Left alignment is left as Qt's default; the margins convert from twips with kTwipsPerPixel.
QTextBlockFormat Reader::blockFormat(const ParaState& p) const
{
    QTextBlockFormat f;
    switch (p.align) {
    case 1:
        f.setAlignment(Qt::AlignRight);
        break;
    case 2:
        f.setAlignment(Qt::AlignHCenter);
        break;
    case 3:
        f.setAlignment(Qt::AlignJustify);
        break;
    default:
        break;
    }
    if (p.li != 0)
        f.setLeftMargin(p.li / kTwipsPerPixel);
    if (p.ri != 0)
        f.setRightMargin(p.ri / kTwipsPerPixel);
    if (p.fi != 0)
        f.setTextIndent(p.fi / kTwipsPerPixel);
    return f;
}

// The first override with the paragraph's ls and the first list with its id decide the kind; an
// unset level falls back to level 0, then to decimal.
std::pair<ListKind, QString> Reader::listOf(const ParaState& p) const
{
    if (p.ls > 0) {
        for (const Override& o : m_overrides) {
            if (o.ls != p.ls)
                continue;
            for (const ListDef& list : m_lists) {
                if (list.id != o.listId)
                    continue;
                int nfc = list.nfc[static_cast<size_t>(p.ilvl)];
                if (nfc < 0)
                    nfc = list.nfc[0];
                const ListKind kind = kindFromNfc(nfc < 0 ? 0 : nfc);
                if (kind == ListKind::None)
                    return { ListKind::None, QString() };
                // The key, such as "ls3.1", joins every paragraph of that override and level into
                // one list, even with others between.
                return { kind, QStringLiteral("ls%1.%2").arg(p.ls).arg(p.ilvl) };
            }
        }
        // A list whose table is missing still shows as a list.
        return { p.pn != ListKind::None ? p.pn : ListKind::Bullet, QStringLiteral("ls%1.%2").arg(p.ls).arg(p.ilvl) };
    }
    if (p.pn != ListKind::None)
        return { p.pn, QStringLiteral("pn%1").arg(static_cast<int>(p.pn)) };
    return { ListKind::None, QString() };
}

// Clears the document and writes each collected paragraph as a block, its runs as formatted text,
// and joins list items as listOf's keys direct.
void Reader::build(QTextDocument* doc) const
{
    doc->clear();
    QTextCursor cursor(doc);
    // One edit block for the whole load, so the document is changed in one step.
    cursor.beginEditBlock();
    // Lives across the loop, so a list resumes after paragraphs of other kinds.
    QHash<QString, QTextList*> lsLists;
    QString pnKey; // the old-style list of the paragraph before, joined only when adjacent
    QTextList* pnList = nullptr;
    bool first = true;
    size_t done = 0;
    for (const Paragraph& para : m_paras) {
        // Every 1024 paragraphs the cancel flag is polled; cancelling leaves the paragraphs
        // written so far.
        if ((++done & 0x3FF) == 0) {
            if (cancelled())
                break;
            report(static_cast<qsizetype>(done), static_cast<qsizetype>(m_paras.size()), 500);
        }
        const QTextCharFormat mark = charFormat(para.mark);
        // The cleared document already holds one empty block, which the first paragraph reuses.
        if (first) {
            cursor.setBlockFormat(blockFormat(para.p));
            cursor.setBlockCharFormat(mark);
            first = false;
        } else {
            cursor.insertBlock(blockFormat(para.p), mark);
        }
        for (const Run& run : para.runs)
            cursor.insertText(run.text, charFormat(run.c));

        const auto [kind, key] = listOf(para.p);
        // A paragraph outside lists breaks the chain of old-style list items.
        if (kind == ListKind::None) {
            pnKey.clear();
            pnList = nullptr;
            continue;
        }
        QTextListFormat lf;
        lf.setStyle(listStyle(kind));
        lf.setIndent(1);
        if (key.startsWith(QLatin1String("ls"))) {
            pnKey.clear();
            pnList = nullptr;
            // A reference into the hash, so the list made by createList is stored under its key.
            QTextList*& list = lsLists[key];
            if (list)
                list->add(cursor.block());
            else
                list = cursor.createList(lf);
        } else if (pnList && key == pnKey) {
            pnList->add(cursor.block());
        } else {
            pnList = cursor.createList(lf);
            pnKey = key;
        }
    }
    cursor.endEditBlock();
}

} // namespace

// Drops characters failing IsNotesChar, tabs and line separators, then trims the ends.
QString CleanFontName(QStringView name)
{
    QString out;
    out.reserve(name.size());
    for (QChar ch : name) {
        if (IsNotesChar(ch) && ch != QLatin1Char('\t') && ch != QChar(QChar::LineSeparator))
            out += ch;
    }
    return out.trimmed();
}

// Skips leading whitespace; the match is case-sensitive.
bool LooksLikeRtf(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return text.mid(i).startsWith(QLatin1String("{\\rtf"));
}

// Undo is off while loading, so the load leaves no undo history, and its setting is restored
// afterwards.
void RtfToDocument(QStringView rtf, QTextDocument* doc, const RtfReadOptions& options)
{
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    if (!LooksLikeRtf(rtf)) {
        // Keeps text before the maxParagraphs-th newline: with 2, "a\nb\nc" gives "a\nb"; with
        // fewer newlines, all of it.
        if (options.maxParagraphs > 0) {
            qsizetype end = -1;
            for (int i = 0; i < options.maxParagraphs; ++i) {
                end = rtf.indexOf(QLatin1Char('\n'), end + 1);
                if (end < 0)
                    break;
            }
            doc->setPlainText((end < 0 ? rtf : rtf.left(end)).toString());
        } else {
            doc->setPlainText(rtf.toString());
        }
    } else {
        Reader reader(rtf, options);
        reader.parse();
        // After a cancel the document is not rebuilt.
        if (!reader.cancelled())
            reader.build(doc);
    }
    // Stores 1000 even after a cancel, so a watcher always sees the end.
    if (options.permille)
        options.permille->store(1000, std::memory_order_relaxed);
    doc->setUndoRedoEnabled(undo);
}

// Lists added to this document later also use NotesList.
QTextDocument* NewNotesDocument(QObject* parent)
{
    return new NotesDocument(parent);
}

std::unique_ptr<QTextDocument> RtfToNewDocument(QStringView rtf, const RtfReadOptions& options)
{
    auto doc = std::make_unique<NotesDocument>();
    RtfToDocument(rtf, doc.get(), options);
    return doc;
}

// Reads with default options into a temporary document; the fragment holds its contents after the
// document is destroyed.
QTextDocumentFragment RtfToFragment(QStringView rtf)
{
    NotesDocument doc;
    RtfToDocument(rtf, &doc);
    return QTextDocumentFragment(&doc);
}
