/*
 * Tests the RTF reader (RtfToDocument), the writer (DocumentToRtf), the core's plain-text reader
 * (RtfToPlainText) and the RichTextBox editor built on them. Documents are compared through
 * RtfDump's text dump and through listShape, and most tests are data-driven. DocBuilder and
 * BoxStep callables are registered as metatypes so rows can carry code that builds a document or
 * acts on an editor. Fixture files come from tests/fixtures under the ND_SOURCE_DIR directory. A
 * recurring check is stability: once the writer has written something, reading and writing it
 * again must give identical RTF.
 */
#include "RtfCodePageCases.h"
#include "RtfDump.h"
#include "editor/RichTextBox.h"
#include "editor/RtfReader.h"
#include "editor/RtfWriter.h"
#include "model/RtfText.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QHash>
#include <QTextList>
#include <QtTest>

#include <functional>

using DocBuilder = std::function<void(QTextCursor&)>;
// Registering the std::function types lets QTest data columns hold them and QFETCH copy them back
// out.
Q_DECLARE_METATYPE(DocBuilder)
using BoxStep = std::function<void(RichTextBox&)>;
Q_DECLARE_METATYPE(BoxStep)

namespace {
// Applies set to a fresh format, so data rows can declare a character format inline in one
// expression.
QTextCharFormat fmt(const std::function<void(QTextCharFormat&)>& set)
{
    QTextCharFormat f;
    set(f);
    return f;
}

QString readFixture(const QString& relative)
{
    // A file that cannot be opened gives an empty string; producers() fails on that, while other
    // callers read it as empty input.
    QFile f(qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/tests/fixtures/") + relative);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // Stored RTF is 7-bit text; bytes beyond are taken as Latin-1, as a
    // document reader would hand them over.
    return QString::fromLatin1(f.readAll());
}

QString roundTripped(const QString& rtf)
{
    // One read-and-write pass: for RTF the writer already produced, a stable writer returns its
    // input unchanged.
    QTextDocument doc;
    RtfToDocument(rtf, &doc);
    return DocumentToRtf(doc);
}

// The text the core's plain-text routine should see in the same notes: the
// blocks joined by line breaks, each closed by one.
QString blockText(const QTextDocument& doc)
{
    // Every block, the last included, ends with a line break, and line separators inside a block
    // also become breaks. Blocks "a" and "b" give "a\nb\n".
    QString out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QString t = b.text();
        t.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
        out += t + QLatin1Char('\n');
    }
    return out;
}

// The fragment of doc holding snippet, and its block.
bool findSnippet(const QTextDocument& doc, const QString& snippet, QTextBlock* block, QTextFragment* fragment)
{
    // Returns the first fragment in document order whose text contains the snippet. A snippet
    // split across two differently formatted runs is never found, and the outputs stay untouched
    // when the result is false.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(snippet)) {
                *block = b;
                *fragment = it.fragment();
                return true;
            }
        }
    }
    return false;
}
}

// Which list each paragraph belongs to (lists numbered in order of first
// use) and its number there: "-" for a paragraph outside any list.
static QString listShape(const QTextDocument& doc)
{
    // For paragraphs "before", two items of one list and "after", the result is "- 0:1 0:2 -". A
    // list interrupted by a plain paragraph and then continued gives "0:1 - 0:2".
    QHash<const QTextList*, int> ids;
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextList* list = b.textList();
        if (!list) {
            out << QStringLiteral("-");
            continue;
        }
        // A list seen for the first time gets the next free id, ids.size(); inserting again for a
        // known list rewrites the same id.
        const int id = ids.contains(list) ? ids.value(list) : ids.size();
        ids.insert(list, id);
        // itemNumber counts from 0, so one is added to number items from 1.
        out << QStringLiteral("%1:%2").arg(id).arg(list->itemNumber(b) + 1);
    }
    return out.join(QLatin1Char(' '));
}

class TestRtf : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The same document default everywhere, whatever the machine's fonts.
        QFont f(QStringLiteral("DejaVu Sans"));
        // With a fixed application font, defaults in the dumps do not depend on the machine; the
        // "not rtf" reader row expects DejaVu Sans at 9 points.
        f.setPointSizeF(9);
        QApplication::setFont(f);
    }

    void roundTrip_data();
    void roundTrip();
    void reader_data();
    void reader();
    void codePages_data() { AddRtfCodePageRows(); }
    void codePages();
    void producers_data();
    void producers();
    void producersLeakNothing();
    void hostileInput_data();
    void hostileInput();
    void runsRtfCannotTellApartWriteStably();
    void plainTextAgreesWithCore();
    void clipboardCarriesRtf();
    void onlyEditedNotesAreWrittenAnew_data();
    void onlyEditedNotesAreWrittenAnew();
    void longNotesLoadUnderAWaitCursor();
};

// Notes of several megabytes take seconds to read: the window must show
// that it works meanwhile, and be back to normal afterwards.
void TestRtf::longNotesLoadUnderAWaitCursor()
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ");
    // Whole lines are appended until the text reaches at least kBusyNotesLength characters, the
    // size at which setTextRTF is expected to show it is busy.
    while (rtf.size() < RichTextBox::kBusyNotesLength)
        rtf += QStringLiteral("A line of notes that goes on for a while.\\par ");
    rtf += QLatin1Char('}');
    RichTextBox box;
    QList<int> shapes;
    // Each change that adds characters records the current override cursor's shape, or -1 when
    // there is none. Both the first and the last insertion must happen under the wait cursor.
    connect(box.document(), &QTextDocument::contentsChange, &box, [&shapes](int, int, int added) {
        if (added > 0)
            shapes << (QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1);
    });
    box.setTextRTF(rtf);
    QVERIFY(!shapes.isEmpty());
    QCOMPARE(shapes.first(), int(Qt::WaitCursor));
    QCOMPARE(shapes.last(), int(Qt::WaitCursor));
    // After loading, no override cursor may remain on the application's stack.
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(box.toPlainText().startsWith(QStringLiteral("A line of notes")));
}

void TestRtf::roundTrip_data()
{
    QTest::addColumn<DocBuilder>("build");

    // Builds a row of one run in the given format; the default is an empty format.
    auto text = [](const QString& s, const QTextCharFormat& f = QTextCharFormat()) {
        return DocBuilder([s, f](QTextCursor& c) { c.insertText(s, f); });
    };
    QTest::newRow("plain") << text(QStringLiteral("Just words."));
    QTest::newRow("font family") << text(QStringLiteral("serif"),
        fmt([](QTextCharFormat& f) { f.setFontFamilies({ QStringLiteral("DejaVu Serif") }); }));
    QTest::newRow("font size") << text(QStringLiteral("big"), fmt([](QTextCharFormat& f) { f.setFontPointSize(18); }));
    QTest::newRow("half-point size") << text(QStringLiteral("odd"),
        fmt([](QTextCharFormat& f) { f.setFontPointSize(10.5); }));
    QTest::newRow("colour") << text(QStringLiteral("red"),
        fmt([](QTextCharFormat& f) { f.setForeground(QColor(200, 10, 20)); }));
    QTest::newRow("background") << text(QStringLiteral("marked"),
        fmt([](QTextCharFormat& f) { f.setBackground(QColor(255, 255, 0)); }));
    QTest::newRow("bold") << text(QStringLiteral("b"), fmt([](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); }));
    QTest::newRow("italic") << text(QStringLiteral("i"), fmt([](QTextCharFormat& f) { f.setFontItalic(true); }));
    QTest::newRow("underline") << text(QStringLiteral("u"), fmt([](QTextCharFormat& f) { f.setFontUnderline(true); }));
    QTest::newRow("strike") << text(QStringLiteral("s"), fmt([](QTextCharFormat& f) { f.setFontStrikeOut(true); }));
    QTest::newRow("raised offset") << text(QStringLiteral("up"), fmt([](QTextCharFormat& f) {
        f.setFontPointSize(10);
        f.setBaselineOffset(25); // a quarter of the height: 50 twips at 10 points
    }));
    QTest::newRow("lowered offset") << text(QStringLiteral("down"), fmt([](QTextCharFormat& f) {
        f.setFontPointSize(12);
        f.setBaselineOffset(-25);
    }));
    QTest::newRow("superscript") << text(QStringLiteral("2"),
        fmt([](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }));
    QTest::newRow("subscript") << text(QStringLiteral("2"),
        fmt([](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); }));

    // Only the first paragraph gets the format under test and the second gets a default one, so a
    // reader that carried paragraph settings forward would fail the dump comparison.
    auto para = [](const std::function<void(QTextBlockFormat&)>& set) {
        return DocBuilder([set](QTextCursor& c) {
            QTextBlockFormat bf;
            set(bf);
            c.setBlockFormat(bf);
            c.insertText(QStringLiteral("paragraph one"));
            c.insertBlock(QTextBlockFormat());
            c.insertText(QStringLiteral("paragraph two"));
        });
    };
    QTest::newRow("align right") << para([](QTextBlockFormat& b) { b.setAlignment(Qt::AlignRight); });
    QTest::newRow("align centre") << para([](QTextBlockFormat& b) { b.setAlignment(Qt::AlignHCenter); });
    QTest::newRow("justify") << para([](QTextBlockFormat& b) { b.setAlignment(Qt::AlignJustify); });
    QTest::newRow("left and right indent") << para([](QTextBlockFormat& b) {
        b.setLeftMargin(24);
        b.setRightMargin(48);
    });
    QTest::newRow("hanging indent") << para([](QTextBlockFormat& b) {
        b.setLeftMargin(48);
        b.setTextIndent(-24);
    });

    // insertBlock with an empty block format ends the list, so "after" is a plain paragraph again.
    QTest::newRow("bullets") << DocBuilder([](QTextCursor& c) {
        c.insertText(QStringLiteral("before"));
        c.insertBlock();
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDisc);
        c.insertList(lf);
        c.insertText(QStringLiteral("one"));
        c.insertBlock();
        c.insertText(QStringLiteral("two"));
        c.insertBlock(QTextBlockFormat());
        c.insertText(QStringLiteral("after"));
    });
    QTest::newRow("numbered") << DocBuilder([](QTextCursor& c) {
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDecimal);
        c.insertList(lf);
        c.insertText(QStringLiteral("first"));
        c.insertBlock();
        c.insertText(QStringLiteral("second"));
    });

    // Each insertList starts a new list, so the two paragraphs must stay in two lists instead of
    // merging into one numbered 1 and 2.
    QTest::newRow("two numbered lists side by side") << DocBuilder([](QTextCursor& c) {
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDecimal);
        c.insertList(lf);
        c.insertText(QStringLiteral("first list"));
        c.insertList(lf);
        c.insertText(QStringLiteral("second list"));
    });
    QTest::newRow("one numbered list around a paragraph") << DocBuilder([](QTextCursor& c) {
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDecimal);
        QTextList* list = c.insertList(lf);
        c.insertText(QStringLiteral("step one"));
        c.insertBlock(QTextBlockFormat());
        c.insertText(QStringLiteral("a remark"));
        c.insertBlock(QTextBlockFormat());
        // The paragraph after the remark is added back to the first list, so numbering continues
        // across the remark and "step two" is item 2 of that list.
        list->add(c.block());
        c.insertText(QStringLiteral("step two"));
    });

    QTest::newRow("mixed runs") << DocBuilder([](QTextCursor& c) {
        c.insertText(QStringLiteral("A "), fmt([](QTextCharFormat& f) {
            f.setFontWeight(QFont::Bold);
            f.setForeground(QColor(255, 0, 0));
            f.setFontPointSize(14);
        }));
        c.insertText(QStringLiteral("B "), fmt([](QTextCharFormat& f) { f.setFontItalic(true); }));
        c.insertText(QStringLiteral("C"), fmt([](QTextCharFormat& f) {
            f.setFontWeight(QFont::Bold);
            f.setFontItalic(true);
            f.setFontUnderline(true);
            f.setForeground(QColor(0, 0, 255));
            f.setBackground(QColor(0, 255, 0));
            f.setFontFamilies({ QStringLiteral("DejaVu Sans Mono") });
        }));
        c.insertText(QStringLiteral(" plain again"));
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        centred.setLeftMargin(12);
        c.insertBlock(centred);
        c.insertText(QStringLiteral("x"), fmt([](QTextCharFormat& f) {
            f.setFontStrikeOut(true);
            f.setForeground(QColor(255, 0, 0));
        }));
        c.insertText(QStringLiteral("2"), fmt([](QTextCharFormat& f) {
            f.setFontStrikeOut(true);
            f.setForeground(QColor(255, 0, 0));
            f.setBaselineOffset(25);
            f.setFontPointSize(12);
        }));
    });
    // The size of an empty line lives only in the character format of its paragraph mark: one
    // empty line carries 20 points and the next carries none.
    QTest::newRow("empty lines keep their size") << DocBuilder([](QTextCursor& c) {
        c.insertText(QStringLiteral("top"));
        QTextCharFormat big;
        big.setFontPointSize(20);
        c.insertBlock(QTextBlockFormat(), big);
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
        c.insertText(QStringLiteral("bottom"));
        c.insertBlock();
    });
    // The characters beyond ASCII can only reach the writer's 7-bit output as escapes, which
    // roundTrip() checks.
    QTest::newRow("unicode") << text(QString::fromUtf8(
        "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac 5 \xe2\x80\x94 \xe2\x80\x9cquoted\xe2\x80\x9d \xce\xb1\xce\xb2\xce\xb3 "
        "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x98\x80 "
        "\xef\xbf\xbd \xc5\x93 \xc2\xa9"));
    // RTF's own delimiters appear in the text: braces, backslashes, a tab, double spaces, a line
    // separator and a no-break space followed by digits. In RTF a space after a control word is
    // its delimiter and digits are its parameter, so these neighbours must survive apart from the
    // escapes.
    QTest::newRow("rtf specials") << DocBuilder([](QTextCursor& c) {
        c.insertText(QStringLiteral("{braces} and \\backslash\\"));
        c.insertText(QStringLiteral("\tafter tab"), fmt([](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); }));
        c.insertText(QStringLiteral("  two spaces") + QChar(QChar::LineSeparator) + QStringLiteral("next line")
            + QChar(QChar::Nbsp) + QStringLiteral("9 digits;"));
    });
    // The family name holds a semicolon, which closes an entry in an RTF font table, along with
    // non-ASCII letters; the name must still come back whole.
    QTest::newRow("font name outside ASCII") << text(QStringLiteral("x"), fmt([](QTextCharFormat& f) {
        f.setFontFamilies({ QString::fromUtf8("F\xc3\xa4ncy; Font \xe6\x9b\xb8") });
    }));
    // Even a document with no text must write RTF that reads back to the same dump.
    QTest::newRow("empty document") << DocBuilder([](QTextCursor&) {});
    QTest::newRow("trailing empty line") << DocBuilder([](QTextCursor& c) {
        c.insertText(QStringLiteral("last"));
        c.insertBlock();
    });
}

// The writer's RTF read back is the same document, and writing that again
// gives the same RTF, so opening and saving notes never changes them.
void TestRtf::roundTrip()
{
    QFETCH(DocBuilder, build);
    QTextDocument doc;
    QTextCursor cursor(&doc);
    build(cursor);

    const QString rtf = DocumentToRtf(doc);
    // Every written character must be 7-bit; on failure the whole RTF is printed.
    for (QChar ch : rtf)
        QVERIFY2(ch.unicode() < 0x80, qPrintable(rtf));
    QTextDocument back;
    RtfToDocument(rtf, &back);
    // The dump names a paragraph's list kind, while listShape tells which list each paragraph is
    // in and its number; both must match.
    QCOMPARE(RtfDump::dump(back), RtfDump::dump(doc));
    QCOMPARE(listShape(back), listShape(doc));
    // Writing the document that was read back must give exactly the first RTF, so a second save
    // changes nothing.
    QCOMPARE(DocumentToRtf(back), rtf);
}

// Notes in other code pages read as the core reads them, and written anew
// they keep every character as Windows-1252 RTF with \u escapes.
void TestRtf::codePages()
{
    // The rows come from AddRtfCodePageRows: RTF source text and the plain text expected from it.
    QFETCH(QString, rtf);
    QFETCH(QString, text);
    QTextDocument doc;
    RtfToDocument(rtf, &doc);
    QCOMPARE(doc.toPlainText(), text);
    const QString written = DocumentToRtf(doc);
    // Whatever code page the source used, the writer declares Windows-1252.
    QVERIFY(written.startsWith(QStringLiteral("{\\rtf1\\ansi\\ansicpg1252")));
    for (QChar ch : written)
        QVERIFY2(ch.unicode() < 0x80, qPrintable(written));
    QTextDocument back;
    RtfToDocument(written, &back);
    QCOMPARE(back.toPlainText(), text);
    // The core's plain-text reader must get the same characters from the rewritten RTF as the
    // editor does.
    QCOMPARE(RtfToPlainText(written), text);
}

void TestRtf::reader_data()
{
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QString>("expected");

    // Font 0 is Arial and font 1 is Times. The colour table starts with an empty auto entry, so
    // \cf1 is red and \cf2 is blue.
    const QString head = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\froman Times;}}"
                                        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}");
    // This is the format of unstyled text under head: \deff0 makes Arial the default and the
    // reader's default size is 12 points.
    const QString m = QStringLiteral("font=Arial size=12");
    // Closing a group restores the formatting that was in force when it opened, so "d" is bold but
    // not italic and "e" is plain.
    QTest::newRow("nested groups") << head + QStringLiteral("a{\\b b{\\i c}d}e\\par}")
                                   << QStringLiteral("P(align=l | mark %1) [a|%1] [b|%1 b] [c|%1 b i] [d|%1 b] [e|%1]")
                                          .arg(m);
    QTest::newRow("toggles with parameters")
        << head + QStringLiteral("\\b x\\b0 y\\i1 z\\i0\\ul u\\ulnone v\\uldb w\\ul0 \\strike s\\strike0 .\\par}")
        << QStringLiteral("P(align=l | mark %1) [x|%1 b] [y|%1] [z|%1 i] [u|%1 u] [v|%1] [w|%1 u] [s|%1 s] [.|%1]")
               .arg(m);
    // \plain resets character formatting but leaves the centred, indented paragraph settings in
    // force for "small"; only \pard brings the paragraph back to defaults. \fs40 counts
    // half-points, so it gives size 20.
    QTest::newRow("plain and pard reset")
        << head + QStringLiteral("\\qc\\li720\\f1\\fs40\\cf1\\b big\\par \\plain small\\par\\pard left\\par}")
        << QStringLiteral("P(align=c li=720 | mark font=Times size=20 b fg=#ff0000) [big|font=Times size=20 b "
                          "fg=#ff0000]\n"
                          "P(align=c li=720 | mark %1) [small|%1]\n"
                          "P(align=l | mark %1) [left|%1]")
               .arg(m);
    QTest::newRow("unicode and fallbacks")
        << head
            + QStringLiteral("\\u8364?\\'80 {\\uc2\\u27700\\'93\\'fa}\\u-3913 ?{\\uc0\\u8594}\\'e9\\u233\\'e9 "
                             "x\\uc1\\u8211\\endash\\par}")
        << QString(QStringLiteral("P(align=l | mark %1) [") + QString::fromUtf8("\xe2\x82\xac\xe2\x82\xac ")
               + QChar(27700) + QChar(0xF0B7) + QString::fromUtf8("\xe2\x86\x92\xc3\xa9\xc3\xa9 x\xe2\x80\x93")
               + QStringLiteral("|%1]"))
               .arg(m);
    // \info, starred unknown destinations, field instructions, pictures and bookmarks contribute
    // no text. A field's \fldrslt is kept, which gives "alinkbc".
    QTest::newRow("skipped destinations")
        << head
            + QStringLiteral("{\\info{\\title Secret}}{\\*\\unknown hidden}a{\\field{\\*\\fldinst HYPERLINK \"x\"}"
                             "{\\fldrslt link}}{\\pict\\wmetafile8 0a0b0c}b{\\*\\bkmkstart m}c\\par}")
        << QStringLiteral("P(align=l | mark %1) [alinkbc|%1]").arg(m);
    // A starred \fldrslt is still read inside a field, even a starred one, but not inside an
    // unknown starred group, which gives "alinkbtwoc".
    QTest::newRow("field results marked ignorable are read")
        << head
            + QStringLiteral("a{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\*\\fldrslt link}}b{\\*\\field{\\*\\fldinst X}"
                             "{\\*\\fldrslt{\\rtlch\\fcs1 two}}}c{\\*\\unknown {\\*\\fldrslt hidden}}\\par}")
        << QStringLiteral("P(align=l | mark %1) [alinkbtwoc|%1]").arg(m);
    // \cf0 is the auto entry and an index past the table also gives no colour, so "a" and "n"
    // share one plain run "an". \highlight indexes the same table, and \highlight2 gives a blue
    // background.
    QTest::newRow("colour table entries")
        << head + QStringLiteral("\\cf1 r\\cf2 b\\cf0 a\\cf9 n\\highlight2 h\\highlight0 .\\par}")
        << QStringLiteral("P(align=l | mark %1) [r|%1 fg=#ff0000] [b|%1 fg=#0000ff] [an|%1] [h|%1 bg=#0000ff] [.|%1]")
               .arg(m);
    // Without a leading ";" in the colour table, index 0 is a real colour, and \cf0 gives the
    // green #008000. The paragraph mark takes the format of the last run, here red.
    QTest::newRow("colour table without auto entry")
        << QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl\\red0\\green128\\blue0;\\red255\\green0\\blue0;}"
                          "\\cf0 g\\cf1 r\\par}")
        << QStringLiteral("P(align=l | mark %1 fg=#ff0000) [g|%1 fg=#008000] [r|%1 fg=#ff0000]").arg(m);
    QTest::newRow("offsets")
        << head + QStringLiteral("\\fs20 a\\up b\\up0 c\\dn3 d\\nosupersub e\\super f\\sub g\\nosupersub\\par}")
        << QStringLiteral("P(align=l | mark font=Arial size=10) [a|font=Arial size=10] [b|font=Arial size=10 "
                          "offset=6] [c|font=Arial size=10] [d|font=Arial size=10 offset=-3] [e|font=Arial size=10] "
                          "[f|font=Arial size=10 super] [g|font=Arial size=10 sub]");
    // \tab, \line and \~ give a tab, a line separator and a no-break space; \_ gives a
    // non-breaking hyphen (0x2011), and the optional hyphen \- leaves nothing between "f" and "g".
    QTest::newRow("special characters")
        << head + QStringLiteral("a\\tab b\\line c\\~d\\emdash e\\{\\}\\\\\\_f\\-g\\par}")
        << QString(QStringLiteral("P(align=l | mark %1) [a\tb") + QChar(QChar::LineSeparator) + QStringLiteral("c")
               + QChar(QChar::Nbsp) + QStringLiteral("d") + QChar(0x2014) + QStringLiteral("e{}\\") + QChar(0x2011)
               + QStringLiteral("fg|%1]"))
               .arg(m);
    // Text after the last \par still forms a paragraph, with the \qr set before it, even though no
    // \par closes it.
    QTest::newRow("unterminated last paragraph")
        << head + QStringLiteral("one\\par\\qr two}") << QStringLiteral("P(align=l | mark %1) [one|%1]\n"
                                                                         "P(align=r | mark %1) [two|%1]")
                                                              .arg(m);
    // A \par right before the closing brace ends the last paragraph without opening an empty one.
    QTest::newRow("final par makes no empty line")
        << head + QStringLiteral("one\\par }") << QStringLiteral("P(align=l | mark %1) [one|%1]").arg(m);
    // A backslash followed by a newline acts like \par.
    QTest::newRow("backslash newline is a paragraph")
        << head + QStringLiteral("one\\\ntwo\\\n}") << QStringLiteral("P(align=l | mark %1) [one|%1]\n"
                                                                      "P(align=l | mark %1) [two|%1]")
                                                          .arg(m);
    // The \pntext marker text never reaches the document; \pnlvlblt marks the paragraphs as
    // bullets until \pard ends the list.
    QTest::newRow("old-style bullets")
        << head
            + QStringLiteral("\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}\\fi-360\\li360 a\\par "
                             "{\\pntext\\'b7\\tab}b\\par\\pard c\\par}")
        << QStringLiteral("P(align=l li=360 fi=-360 list=bullet | mark %1) [a|%1]\n"
                          "P(align=l li=360 fi=-360 list=bullet | mark %1) [b|%1]\n"
                          "P(align=l | mark %1) [c|%1]")
               .arg(m);
    // \ls1 leads through the override table to listid 8, whose \levelnfc23 makes bullets, and \ls2
    // leads to listid 7, whose \levelnfc0 makes numbers. The \listtext markers are dropped.
    QTest::newRow("list table")
        << QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext "
                          "\\'02\\'00.;}}\\listid7}{\\list{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 "
                          "?;}}\\listid8}}{\\*\\listoverridetable{\\listoverride\\listid8\\ls1}{\\listoverride\\listid7"
                          "\\ls2}}\\pard\\ls1{\\listtext \\'95\\tab}a\\par\\pard\\ls2{\\listtext 1.\\tab}b\\par}")
        << QStringLiteral("P(align=l list=bullet | mark %1) [a|%1]\n"
                          "P(align=l list=numbered | mark %1) [b|%1]")
               .arg(m);
    QTest::newRow("unicode font names and default character format")
        << QStringLiteral("{\\rtf1\\deff0{\\fonttbl{\\f0{\\upr{\\f0 ?;}{\\*\\ud{\\f0 \\u26360?;}}}}{\\f1 "
                          "Arial;}}{\\*\\defchp \\f1\\fs18}\\plain x\\par}")
        << QStringLiteral("P(align=l | mark font=Arial size=9) [x|font=Arial size=9]");
    // \fcharset on each font entry sets the code page its name is decoded with, overriding the
    // document's \ansicpg1252.
    QTest::newRow("font names in the font's code page")
        << QStringLiteral("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 \\'d2\\'e0\\'e9\\'ec\\'f1;}"
                          "{\\f1\\fcharset128 \\'82l\\'82r \\'96\\'be\\'92\\'a9;}}\\f0 x{\\f1 y}\\par}")
        << QString::fromUtf8("P(align=l | mark font=Таймс size=12) [x|font=Таймс size=12] "
                             "[y|font=ＭＳ 明朝 size=12]");
    // Input that is not RTF loads as plain text in the application font set in initTestCase:
    // braces stay literal and each newline starts a paragraph.
    QTest::newRow("not rtf") << QStringLiteral("plain {notes}\nline two")
                             << QStringLiteral("P(align=l | mark font=DejaVu Sans size=9) [plain {notes}|font=DejaVu "
                                               "Sans size=9]\nP(align=l | mark font=DejaVu Sans size=9) [line "
                                               "two|font=DejaVu Sans size=9]");
}

void TestRtf::reader()
{
    QFETCH(QString, rtf);
    QFETCH(QString, expected);
    QTextDocument doc;
    RtfToDocument(rtf, &doc);
    // The expected strings follow RtfDump's format: one line per paragraph, with P(paragraph
    // tokens | mark format) and then [text|format] for each run.
    QCOMPARE(RtfDump::dump(doc), expected);
}

void TestRtf::producers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QString>("expected"); // ";"-separated tokens of the dump; "!x" must be absent

    // Each row names a producer fixture, a snippet inside one run, and the tokens that the run and
    // its paragraph must or must not have.
    const QString wp = QStringLiteral("wordpad-richedit.rtf");
    QTest::newRow("wordpad plain") << wp << QStringLiteral("Plain start")
                                   << QStringLiteral("font=Calibri;size=11;!b;!i;!u");
    QTest::newRow("wordpad bold") << wp << QStringLiteral("bold") << QStringLiteral("b;!i");
    QTest::newRow("wordpad italic") << wp << QStringLiteral("italic") << QStringLiteral("i;!b");
    QTest::newRow("wordpad underline") << wp << QStringLiteral("underline") << QStringLiteral("u");
    QTest::newRow("wordpad strike") << wp << QStringLiteral("struck") << QStringLiteral("s");
    QTest::newRow("wordpad colour") << wp << QStringLiteral("red") << QStringLiteral("fg=#ff0000");
    QTest::newRow("wordpad highlight") << wp << QStringLiteral("marked") << QStringLiteral("bg=#ffff00;!fg=#ff0000");
    QTest::newRow("wordpad raised") << wp << QStringLiteral("2") << QStringLiteral("offset=5");
    QTest::newRow("wordpad bullet") << wp << QStringLiteral("second bullet")
                                    << QStringLiteral("list=bullet;li=720;fi=-360");
    QTest::newRow("wordpad centred") << wp << QStringLiteral("centred heading")
                                     << QStringLiteral("align=c;font=Arial;size=16;!list=bullet");
    QTest::newRow("wordpad right") << wp << QStringLiteral("right side") << QStringLiteral("align=r;font=Calibri");
    QTest::newRow("wordpad indents") << wp << QStringLiteral("indented both") << QStringLiteral("li=1440;ri=720");
    QTest::newRow("wordpad code page") << wp << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xe2\x82\xac")
                                       << QStringLiteral("fg=#004dbb");

    const QString word = QStringLiteral("word-2016.rtf");
    QTest::newRow("word heading") << word << QStringLiteral("Meeting notes")
                                  << QStringLiteral("align=c;b;size=18;font=Calibri;fg=#000080");
    QTest::newRow("word normal") << word << QStringLiteral("Normal text") << QStringLiteral("font=Calibri;size=11;!b");
    QTest::newRow("word italic") << word << QStringLiteral("italic text") << QStringLiteral("i");
    QTest::newRow("word underline") << word << QStringLiteral("underlined") << QStringLiteral("u");
    QTest::newRow("word strike") << word << QStringLiteral("crossed out") << QStringLiteral("s");
    QTest::newRow("word superscript") << word << QStringLiteral("2") << QStringLiteral("super");
    QTest::newRow("word highlight") << word << QStringLiteral("highlighted") << QStringLiteral("bg=#ffff00");
    QTest::newRow("word font and colour") << word << QStringLiteral("Verdana red 14")
                                          << QStringLiteral("font=Verdana;size=14;fg=#ff0000");
    QTest::newRow("word hyperlink result") << word << QStringLiteral("link text") << QStringLiteral("u;fg=#0563c1");
    QTest::newRow("word bullet") << word << QStringLiteral("Bullet two")
                                 << QStringLiteral("list=bullet;li=720;fi=-360");
    QTest::newRow("word numbered") << word << QStringLiteral("Numbered step") << QStringLiteral("list=numbered");
    QTest::newRow("word justified") << word << QStringLiteral("Justified") << QStringLiteral("align=j;li=720;ri=1440");

    const QString lo = QStringLiteral("libreoffice-7.rtf");
    QTest::newRow("libreoffice default font") << lo << QStringLiteral("Plain paragraph")
                                              << QStringLiteral("font=Liberation Serif;size=12");
    QTest::newRow("libreoffice bold") << lo << QStringLiteral("bold") << QStringLiteral("b");
    QTest::newRow("libreoffice colour") << lo << QStringLiteral("coloured") << QStringLiteral("fg=#c9211e");
    QTest::newRow("libreoffice highlight") << lo << QStringLiteral("highlighted") << QStringLiteral("bg=#ffff00");
    QTest::newRow("libreoffice raised") << lo << QStringLiteral("raised") << QStringLiteral("super");
    QTest::newRow("libreoffice centred") << lo << QStringLiteral("Centred") << QStringLiteral("align=c;u");
    QTest::newRow("libreoffice list") << lo << QStringLiteral("Listed item")
                                      << QStringLiteral("list=bullet;li=720;fi=-360");
    QTest::newRow("libreoffice mono") << lo << QStringLiteral("mono 10pt")
                                      << QStringLiteral("font=DejaVu Sans Mono;size=10;!list=bullet");
    QTest::newRow("libreoffice strike") << lo << QStringLiteral("gone") << QStringLiteral("s");
    QTest::newRow("libreoffice unicode") << lo << QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87 "
                                                                    "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82")
                                         << QStringLiteral("font=Liberation Serif");
    QTest::newRow("libreoffice right") << lo << QStringLiteral("Right aligned") << QStringLiteral("align=r");

    const QString mac = QStringLiteral("textedit-macos.rtf");
    QTest::newRow("textedit first line") << mac << QStringLiteral("Shopping list")
                                         << QStringLiteral("font=Helvetica;size=12;!fg=#ffffff");
    QTest::newRow("textedit bold") << mac << QStringLiteral("Bold heading")
                                   << QStringLiteral("font=Helvetica-Bold;b");
    QTest::newRow("textedit centred colour") << mac << QStringLiteral("teal centred")
                                             << QStringLiteral("align=c;fg=#0e6e6d");
    QTest::newRow("textedit code") << mac << QStringLiteral("code();") << QStringLiteral("font=Menlo-Regular;size=11;align=l");
    QTest::newRow("textedit code page") << mac << QString::fromUtf8("caf\xc3\xa9 \xe2\x80\x94 na\xc3\xafve \xe2\x86\x92 done")
                                        << QStringLiteral("font=Helvetica");
    QTest::newRow("textedit italic tail") << mac << QStringLiteral("italic tail") << QStringLiteral("i");

    const QString classic = QStringLiteral("richedit-classic.rtf");
    QTest::newRow("classic bold red") << classic << QStringLiteral("Call the plumber")
                                      << QStringLiteral("font=Arial;size=10;b;fg=#ff0000");
    QTest::newRow("classic plain after") << classic << QStringLiteral("before Friday")
                                         << QStringLiteral("font=Arial;size=10;!b;!fg=#ff0000");
    QTest::newRow("classic raised") << classic << QStringLiteral("two") << QStringLiteral("offset=6;!b");
    QTest::newRow("classic lowered") << classic << QStringLiteral("low") << QStringLiteral("offset=-6");
    QTest::newRow("classic italic") << classic << QStringLiteral("120") << QStringLiteral("i");
    QTest::newRow("classic bullet") << classic << QStringLiteral("pipes")
                                    << QStringLiteral("list=bullet;li=360;fi=-360;font=Times New Roman;fg=#008000");
    QTest::newRow("classic bullet kept") << classic << QStringLiteral("washers")
                                         << QStringLiteral("list=bullet;u;fg=#0000ff");
    QTest::newRow("classic centred strike") << classic << QStringLiteral("cancelled")
                                            << QStringLiteral("align=c;s;size=14;!list=bullet");
    QTest::newRow("classic hanging") << classic << QStringLiteral("hanging paragraph")
                                     << QStringLiteral("li=720;ri=720;fi=-360");
}

void TestRtf::producers()
{
    QFETCH(QString, file);
    QFETCH(QString, snippet);
    QFETCH(QString, expected);
    // The fixture files sit in the rtf-producers folder; an empty read fails the row before
    // parsing.
    const QString rtf = readFixture(QStringLiteral("rtf-producers/") + file);
    QVERIFY(!rtf.isEmpty());
    QTextDocument doc;
    RtfToDocument(rtf, &doc);
    QTextBlock block;
    QTextFragment fragment;
    // If the snippet is not found, the whole dump is printed to show what the reader made of the
    // file.
    QVERIFY2(findSnippet(doc, snippet, &block, &fragment), qPrintable(RtfDump::dump(doc)));
    // The tokens come from the snippet's paragraph and from its run's character format, resolved
    // against the document.
    const QStringList have = RtfDump::paragraphTokens(block) + RtfDump::charTokens(fragment.charFormat(), doc);
    for (const QString& token : expected.split(QLatin1Char(';'))) {
        // A token starting with "!" must be absent, and every other token must be present.
        if (token.startsWith(QLatin1Char('!')))
            QVERIFY2(!have.contains(token.mid(1)), qPrintable(token + QStringLiteral(" in: ") + have.join(u' ')));
        else
            QVERIFY2(have.contains(token), qPrintable(token + QStringLiteral(" not in: ") + have.join(u' ')));
    }
    // What the reader made the writer keeps.
    QCOMPARE(roundTripped(DocumentToRtf(doc)), DocumentToRtf(doc));
}

// Tables, field codes, pictures and style sheets never show up as text.
void TestRtf::producersLeakNothing()
{
    const QDir dir(qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/tests/fixtures/rtf-producers"));
    const QStringList files = dir.entryList({ QStringLiteral("*.rtf") });
    // This guards against a missing or wrong folder, where the loop would check nothing and pass.
    QVERIFY(files.size() >= 5);
    for (const QString& file : files) {
        QTextDocument doc;
        RtfToDocument(readFixture(QStringLiteral("rtf-producers/") + file), &doc);
        const QString text = doc.toPlainText();
        for (const char* leak : { "HYPERLINK", "Times New Roman", "Normal;", "504b03", "Default Page Style",
                 "Riched20", "LibreOffice", "Pat Example", "Hyperlink", "Symbol", "?" }) {
            QVERIFY2(!text.contains(QLatin1String(leak)),
                qPrintable(file + QStringLiteral(": ") + QLatin1String(leak) + QStringLiteral(" in ") + text));
        }
        QVERIFY2(!text.contains(QChar(0xF0B7)), qPrintable(file));
    }
}

void TestRtf::hostileInput_data()
{
    QTest::addColumn<QString>("rtf");
    const QDir source(qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/tests/fixtures"));
    // Every file in the rtf and rtf-crashers folders becomes a row named by its relative path.
    for (const QString& folder : { QStringLiteral("rtf"), QStringLiteral("rtf-crashers") }) {
        const QDir dir(source.filePath(folder));
        for (const QString& file : dir.entryList(QDir::Files))
            QTest::newRow(qPrintable(folder + QLatin1Char('/') + file)) << readFixture(folder + QLatin1Char('/') + file);
    }
    // 200000 groups deep, with text still following after they all close.
    QTest::newRow("deep nesting") << QStringLiteral("{\\rtf1 ") + QString(200000, QLatin1Char('{'))
            + QStringLiteral("\\b deep") + QString(200000, QLatin1Char('}')) + QStringLiteral("after}");
    QTest::newRow("huge numbers") << QStringLiteral("{\\rtf1{\\fonttbl{\\f99999999999 X;}}\\fs999999999999 "
                                                    "a\\li-99999999999\\fi99999999999\\up99999999 b\\cf-5\\highlight"
                                                    "99999 c\\u-99999999 d\\uc99999999\\u65 e\\ls-3\\ilvl999 f\\par}");
    // The \bin length runs past the end of the input, which also lacks its closing brace.
    QTest::newRow("binary overrun") << QStringLiteral("{\\rtf1 a\\bin99999999 xyz");
    QTest::newRow("lone backslash") << QStringLiteral("{\\rtf1 a\\");
    QTest::newRow("stray closers") << QStringLiteral("{\\rtf1 a}}}}b{{{");
    // \pn appears inside the font table and outside any paragraph.
    QTest::newRow("pn outside text") << QStringLiteral("{\\rtf1{\\fonttbl{\\*\\pn\\pnlvlblt}}{\\*\\pn\\pndec}x\\par}");
    // One override has no \listid and the other points to a list that no table defines, both as
    // \ls1; \ls0 names no override.
    QTest::newRow("list override loops") << QStringLiteral("{\\rtf1{\\*\\listoverridetable{\\listoverride\\ls1}"
                                                           "{\\listoverride\\listid1\\ls1}}\\ls1 a\\par\\ls0 b\\par}");
}

// Malformed input reads into something, and what was read is kept stably.
void TestRtf::hostileInput()
{
    QFETCH(QString, rtf);
    QTextDocument doc;
    RtfToDocument(rtf, &doc);
    // Any input, however broken, reads into at least one block.
    QVERIFY(doc.blockCount() >= 1);
    const QString written = DocumentToRtf(doc);
    // What was read from bad input must still write stably and keep its lists when read again.
    QCOMPARE(roundTripped(written), written);
    QTextDocument again;
    RtfToDocument(written, &again);
    QCOMPARE(listShape(again), listShape(doc));
}

// A run set in the document's default font and a run with no font of its
// own are both written with the first font: read back they are one run, and
// writing that again must give the same text.
void TestRtf::runsRtfCannotTellApartWriteStably()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat named;
    // The first run names the document's default family explicitly; the second inherits it.
    named.setFontFamilies({ doc.defaultFont().family() });
    cursor.insertText(QStringLiteral("named "), named);
    cursor.insertText(QStringLiteral("inherited"), QTextCharFormat());
    const QString written = DocumentToRtf(doc);
    QCOMPARE(roundTripped(written), written);
    // Read back as one run, the two words must be written once, in a single stretch of text.
    QCOMPARE(written.count(QStringLiteral("named inherited")), 1);
}

// The editor and the core's plain-text view (lists, searches, print-outs)
// read the same characters from the same notes.
void TestRtf::plainTextAgreesWithCore()
{
    const QDir dir(qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/tests/fixtures/rtf-producers"));
    for (const QString& file : dir.entryList({ QStringLiteral("*.rtf") })) {
        const QString rtf = readFixture(QStringLiteral("rtf-producers/") + file);
        QTextDocument doc;
        RtfToDocument(rtf, &doc);
        QString core = RtfToPlainText(rtf);
        // The core keeps what Word writes for old readers before each list item.
        core.remove(QString(QChar(0xF0B7)) + QLatin1Char('\t'));
        core.remove(QStringLiteral("\xb7\t"));
        core.remove(QString(QChar(0x2022)) + QChar(0x2022) + QLatin1Char('\t'));
        core.remove(QString(QChar(0x2022)) + QLatin1Char('\t'));
        core.remove(QStringLiteral("1.\t"));
        QString editor = blockText(doc);
        // The final paragraph mark is no content to either.
        editor.chop(1);
        QCOMPARE(editor, core);
    }
}

void TestRtf::clipboardCarriesRtf()
{
    RichTextBox box;
    // The text is "plain bold end", with only "bold" in bold; \cf0 is the auto colour.
    box.setTextRTF(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 plain {\\b\\cf0 bold} end\\par}"));
    QTextCursor c = box.textCursor();
    // Positions 6 to 10 select "bold", just after "plain ".
    c.setPosition(6);
    c.setPosition(10, QTextCursor::KeepAnchor);
    box.setTextCursor(c);
    // Copying must place both plain text and a text/rtf form on the clipboard.
    box.copy();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), QStringLiteral("bold"));
    QVERIFY(data->hasFormat(QStringLiteral("text/rtf")));

    RichTextBox target;
    target.paste();
    QCOMPARE(target.toPlainText(), QStringLiteral("bold"));
    QTextCursor t = target.textCursor();
    // charFormat at position 1 is the format of the character before the cursor, the pasted "b".
    t.setPosition(1);
    QVERIFY(t.charFormat().fontWeight() > QFont::Medium);

    // A link copied from a word processor keeps its shown text.
    auto* link = new QMimeData;
    link->setData(QStringLiteral("text/rtf"),
        QByteArrayLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 see {\\field{\\*\\fldinst{HYPERLINK "
                          "\"https://example.org/\"}}{\\*\\fldrslt{\\ul\\cf1 the site}}} now\\par}"));
    QApplication::clipboard()->setMimeData(link);
    RichTextBox linked;
    linked.paste();
    QCOMPARE(linked.toPlainText(), QStringLiteral("see the site now"));
    // The RTF the box then holds reads back through the core to the same text, without the field
    // instruction.
    QCOMPARE(RtfToPlainText(linked.TextRTF()), QStringLiteral("see the site now"));

    // HTML from other programs arrives as its plain text.
    auto* html = new QMimeData;
    // The HTML carries a table, bold text and an image alongside a plain-text form; pasting keeps
    // only the text.
    html->setHtml(QStringLiteral("<table><tr><td><b>cell</b></td></tr></table><img src=x>"));
    html->setText(QStringLiteral("cell"));
    QApplication::clipboard()->setMimeData(html);
    RichTextBox third;
    third.paste();
    QCOMPARE(third.toPlainText(), QStringLiteral("cell"));
    QTextCursor th = third.textCursor();
    th.setPosition(1);
    // The bold from the HTML is not carried over.
    QVERIFY(th.charFormat().fontWeight() <= QFont::Medium);
}

void TestRtf::onlyEditedNotesAreWrittenAnew_data()
{
    QTest::addColumn<BoxStep>("step");
    QTest::addColumn<bool>("edited");
    // Each row is a step done to the loaded box and whether the box must then count as edited.
    auto row = [](const char* name, bool edited, BoxStep step) { QTest::newRow(name) << step << edited; };
    row("nothing", false, [](RichTextBox&) {});
    row("the cursor moved and text selected", false, [](RichTextBox& box) {
        QTest::keyClick(&box, Qt::Key_End);
        QTest::keyClick(&box, Qt::Key_Home, Qt::ShiftModifier);
    });
    row("a character typed", true, [](RichTextBox& box) { QTest::keyClick(&box, Qt::Key_X); });
    // Undoing the only change brings the box back to unedited, while typing and then deleting
    // still counts as an edit even though the text is the same again.
    row("a character typed and undone", false, [](RichTextBox& box) {
        QTest::keyClick(&box, Qt::Key_X);
        QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    });
    row("a character typed and deleted", true, [](RichTextBox& box) {
        QTest::keyClick(&box, Qt::Key_X);
        QTest::keyClick(&box, Qt::Key_Backspace);
    });
    row("bold applied", true, [](RichTextBox& box) {
        QTest::keyClick(&box, Qt::Key_End, Qt::ShiftModifier);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        box.mergeCurrentCharFormat(bold);
    });
    row("replaced by plain text", true, [](RichTextBox& box) { box.setPlainText(QStringLiteral("other")); });
    row("cleared", true, [](RichTextBox& box) { box.clear(); });
    row("replaced by HTML", true, [](RichTextBox& box) { box.setHtml(QStringLiteral("<b>other</b>")); });
}

// Notes are written anew only when edited: unedited they come back as they
// were given, with what the reader left out (here a picture and a link).
void TestRtf::onlyEditedNotesAreWrittenAnew()
{
    QFETCH(BoxStep, step);
    QFETCH(bool, edited);
    // These notes use code page 1251 and hold a picture and a hyperlink field, which the reader
    // drops or flattens, so a rewrite would differ from the input.
    const QString notes = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\'cf\\'f0\\'e8{\\pict\\pngblip "
        "89504e47}{\\field{\\*\\fldinst HYPERLINK \"https://example.org/\"}{\\fldrslt link}}\\par}");
    RichTextBox box;
    // The box is shown and focused so that key clicks reach it.
    box.show();
    box.setTextRTF(notes);
    box.setFocus();
    step(box);
    QCOMPARE(box.IsEdited(), edited);
    // Edited notes are written from the document; unedited ones come back exactly as given,
    // picture and link included.
    if (edited)
        QCOMPARE(box.TextRTF(), DocumentToRtf(*box.document()));
    else
        QCOMPARE(box.TextRTF(), notes);

    // Loading other notes starts afresh.
    const QString other = QStringLiteral("{\\rtf1 {\\pict 00}other\\par}");
    // Loading new notes clears the edited state, and TextRTF returns the new notes verbatim.
    box.setTextRTF(other);
    QVERIFY(!box.IsEdited());
    QCOMPARE(box.TextRTF(), other);
}

QTEST_MAIN(TestRtf)
#include "test_rtf.moc"
