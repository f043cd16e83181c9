/*
 * Checks the RTF reader, its tokenizer, the Windows-1252 table and the plain-text-to-RTF writer.
 * Data-driven rows feed RtfToPlainText well-formed, unusual and broken RTF and compare the exact
 * text. tokens steps RtfTokenizer by hand and checks each token's fields, and fixtures runs both
 * over files on disk and over deeply nested input. plainTextAsRtf writes text with PlainTextToRtf
 * and reads it back, while the code-page rows come from AddRtfCodePageRows and use plainText's
 * comparison.
 */
#include "RtfCodePageCases.h"
#include "TestSupport.h"

#include "model/RtfText.h"
#include "storage/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
// Builds a QString from a UTF-8 literal so the rows stay compact.
QString L(const char* s)
{
    return QString::fromUtf8(s);
}
}

class TestRtfText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plainText_data();
    void plainText();
    void plainTextInCodePages_data() { AddRtfCodePageRows(); }
    void plainTextInCodePages();
    void tokens();
    void malformedInputEnds_data();
    void malformedInputEnds();
    void fixtures();
    void windows1252();
    void plainTextAsRtf_data();
    void plainTextAsRtf();
};

void TestRtfText::plainText_data()
{
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QString>("text");

    // Input without an RTF header comes back unchanged, braces and control words included.
    QTest::newRow("not RTF stays as it is") << L("just {text} \\par") << L("just {text} \\par");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("tables skipped, paragraphs kept")
        << L("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Courier New;}}"
             "{\\colortbl ;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}"
             "\\viewkind4\\uc1\\pard\\f0\\fs20 Hello\\par World\\par\r\n}")
        << L("Hello\nWorld");
    QTest::newRow("leading whitespace before the header") << L("\r\n {\\rtf1 x}") << L("x");
    // A single space after a control word only ends the word; the second of the two spaces is
    // text.
    QTest::newRow("delimiting space is eaten, the next is kept") << L("{\\rtf1\\b bold\\b0  x}") << L("bold x");
    QTest::newRow("line breaks in the source mean nothing") << L("{\\rtf1 a\r\nb\nc}") << L("abc");
    QTest::newRow("escaped specials") << L("{\\rtf1 a\\\\b\\{c\\}}") << L("a\\b{c}");
    QTest::newRow("hex in Windows-1252") << L("{\\rtf1 caf\\'e9 costs 5\\'80 \\'93q\\'94}")
                                         << QStringLiteral("caf\u00e9 costs 5\u20ac \u201cq\u201d");
    QTest::newRow("unicode with one fallback char") << L("{\\rtf1\\uc1 \\u8364?x}") << QStringLiteral("\u20acx");
    QTest::newRow("fallback given as hex") << L("{\\rtf1 \\u233\\'e9!}") << QStringLiteral("\u00e9!");
    QTest::newRow("uc2 skips two") << L("{\\rtf1\\uc2 \\u8364\\'80\\'80y}") << QStringLiteral("\u20acy");
    QTest::newRow("uc0 skips none") << L("{\\rtf1\\uc0 \\u8364 y}") << QStringLiteral("\u20acy");
    QTest::newRow("negative code") << L("{\\rtf1 \\u-3913?}") << QString(QChar(0xF0B7));
    QTest::newRow("uc is scoped to its group") << L("{\\rtf1 {\\uc0 a}\\u233?b}") << QStringLiteral("a\u00e9b");
    QTest::newRow("fallback ends at a group end") << L("{\\rtf1\\uc3 {\\u233 a}b}") << QStringLiteral("\u00e9b");
    QTest::newRow("starred destination skipped") << L("{\\rtf1 a{\\*\\generator Riched20;}b}") << L("ab");
    QTest::newRow("unknown starred destination") << L("{\\rtf1 a{\\*\\newthing {x}y}b}") << L("ab");
    QTest::newRow("field shows its result") << L("{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"u\"}"
                                                 "{\\fldrslt here}}.}")
                                            << L("see here.");
    QTest::newRow("picture data skipped") << L("{\\rtf1 a{\\pict\\wmetafile8 0a0b0c}b}") << L("ab");
    // \bin4 takes the four characters after its space as raw data, a closing brace, an opening
    // brace and two backslashes, so they open and close no groups.
    QTest::newRow("binary data may hold braces") << L("{\\rtf1 a{\\pict\\bin4 }{\\\\}b}") << L("ab");
    QTest::newRow("special characters")
        << L("{\\rtf1 a\\tab b\\line c\\emdash d\\~e\\bullet\\lquote x\\rquote}")
        << QStringLiteral("a\tb\nc\u2014d\u00a0e\u2022\u2018x\u2019");
    QTest::newRow("backslash newline is a paragraph") << L("{\\rtf1 a\\\nb}") << L("a\nb");
    QTest::newRow("bullet text of lists skipped")
        << L("{\\rtf1{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}item\\par}") << L("item");
    // The editor closes every paragraph, the last one included: that mark
    // is not content, so notes left empty read as empty.
    QTest::newRow("empty notes as the editor writes them")
        << L("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 Sans;}}\r\n"
             "\\pard{\\f0\\fs18\\par}\r\n}\r\n")
        << QString();
    // Only the last paragraph mark is dropped; the earlier one, which here ends an empty
    // paragraph, stays.
    QTest::newRow("an empty last paragraph stays one line break") << L("{\\rtf1 a\\par\\par}") << L("a\n");
    QTest::newRow("a line break at the end is content") << L("{\\rtf1 a\\line}") << L("a\n");
    QTest::newRow("a final mark before a skipped group") << L("{\\rtf1 a\\par{\\*\\x y}}") << L("a");
    QTest::newRow("starred field result is shown")
        << L("{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"u\"}{\\*\\fldrslt{\\ul here}}}.}") << L("see here.");
    QTest::newRow("starred field result inside a skipped group stays out")
        << L("{\\rtf1 a{\\*\\unknown {\\*\\fldrslt b}}c}") << L("ac");
    QTest::newRow("a star before text skips the group") << L("{\\rtf1 a{\\* b}c}") << L("ac");
}

void TestRtfText::plainText()
{
    QFETCH(QString, rtf);
    QFETCH(QString, text);
    QCOMPARE(RtfToPlainText(rtf), text);
}

void TestRtfText::plainTextInCodePages()
{
    QFETCH(QString, rtf);
    QFETCH(QString, text);
    QCOMPARE(RtfToPlainText(rtf), text);
}

// Each token reports its type and, where they apply, its word, parameter, offset, byte or symbol;
// offset 1 is the backslash of \b, right after the opening brace.
void TestRtfText::tokens()
{
    const QString src = L("{\\b-12 x\\'4a\\~\\bin2 {}}\\u99999999999999");
    RtfTokenizer tok(src);
    using T = RtfTokenizer::Type;
    auto t = tok.next();
    QCOMPARE(t.type, T::GroupStart);
    t = tok.next();
    QCOMPARE(t.type, T::ControlWord);
    QCOMPARE(t.text.toString(), L("b"));
    QVERIFY(t.hasParam);
    QCOMPARE(t.param, -12);
    QCOMPARE(t.offset, 1);
    t = tok.next();
    QCOMPARE(t.type, T::Text);
    QCOMPARE(t.text.toString(), L("x"));
    t = tok.next();
    QCOMPARE(t.type, T::HexByte);
    QCOMPARE(int(t.byte), 0x4a);
    t = tok.next();
    QCOMPARE(t.type, T::ControlSymbol);
    QCOMPARE(t.symbol, QLatin1Char('~'));
    t = tok.next();
    QCOMPARE(t.type, T::ControlWord);
    // \bin2 makes the next token a Binary one holding exactly the two characters after the space;
    // they are braces but produce no group tokens.
    QCOMPARE(t.param, 2);
    t = tok.next();
    QCOMPARE(t.type, T::Binary);
    QCOMPARE(t.text.toString(), L("{}"));
    t = tok.next();
    QCOMPARE(t.type, T::GroupEnd);
    t = tok.next();
    QCOMPARE(t.type, T::ControlWord);
    QCOMPARE(t.param, std::numeric_limits<qint32>::max()); // saturates
    // Past the end the tokenizer keeps returning End, so calling next again does not run off the
    // input.
    QCOMPARE(tok.next().type, T::End);
    QCOMPARE(tok.next().type, T::End);
}

void TestRtfText::malformedInputEnds_data()
{
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QString>("text");
    // Braces that close more groups than were opened are ignored, and text after them is kept.
    QTest::newRow("extra closing braces") << L("{\\rtf1 a}}}}b") << L("ab");
    QTest::newRow("never closed") << L("{\\rtf1 {{{{a") << L("a");
    QTest::newRow("lone backslash at the end") << L("{\\rtf1 a\\") << L("a");
    QTest::newRow("truncated hex escape") << L("{\\rtf1 a\\'4") << L("a");
    QTest::newRow("hex escape without digits") << L("{\\rtf1 a\\'zz}") << L("azz");
    // A code out of range becomes the replacement character, and its ? fallback is still skipped.
    QTest::newRow("huge unicode number") << L("{\\rtf1 \\u99999999999999999999?z}")
                                         << QString(QChar(QChar::ReplacementCharacter)) + L("z");
    QTest::newRow("huge negative unicode number") << L("{\\rtf1 \\u-99999999999999999999?z}")
                                                  << QString(QChar(QChar::ReplacementCharacter)) + L("z");
    QTest::newRow("huge uc") << L("{\\rtf1\\uc99999999999 \\u233 abc}") << QStringLiteral("\u00e9");
    // A binary length beyond the input consumes the rest of it, so nothing after a is shown.
    QTest::newRow("bin longer than the text") << L("{\\rtf1 a\\bin999999999 xyz") << L("a");
    QTest::newRow("negative bin") << L("{\\rtf1 a\\bin-5 b}") << L("ab");
    QTest::newRow("control word at the end") << L("{\\rtf1 a\\par") << L("a");
    // A minus with no digits after it is not a parameter, so it and the space after it stay as
    // text.
    QTest::newRow("minus without digits") << L("{\\rtf1 \\b- x}") << L("- x");
    QTest::newRow("unicode without number") << L("{\\rtf1 \\u x}") << L("x");
}

void TestRtfText::malformedInputEnds()
{
    QFETCH(QString, rtf);
    QFETCH(QString, text);
    QCOMPARE(RtfToPlainText(rtf), text);
}

void TestRtfText::fixtures()
{
    // Inputs that once crashed, hung or exhausted something, plus hostile shapes.
    QDir dir(qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/tests/fixtures/rtf"));
    const QStringList files = dir.entryList(QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Files are decoded as Latin-1, one character per byte.
        const QString rtf = QString::fromLatin1(f.readAll());
        RtfTokenizer tok(rtf);
        for (;;) {
            // Records the position so each token can be checked to advance it; a token that
            // consumed nothing would make this loop run forever.
            const qsizetype before = tok.position();
            if (tok.next().type == RtfTokenizer::Type::End)
                break;
            QVERIFY2(tok.position() > before, qPrintable(name)); // every token consumes input
        }
        const QString text = RtfToPlainText(rtf);
        // Every construct yields at most one character per input character.
        QVERIFY2(text.size() <= rtf.size(), qPrintable(name));
    }

    // Nesting far deeper than any real document.
    QString deep = L("{\\rtf1 ") + QString(200000, QLatin1Char('{')) + L("deep") + QString(200000, QLatin1Char('}'))
        + L("after}");
    // The text inside and after 200000 nested groups must still come out.
    QCOMPARE(RtfToPlainText(deep), L("deepafter"));
    // Every group nested in a starred destination is skipped with it, up to its matching closing
    // brace, and the text after it shows.
    QString skippedDeep = L("{\\rtf1 {\\*\\x") + QString(5000, QLatin1Char('{')) + L("hidden")
        + QString(5000, QLatin1Char('}')) + L("}shown}");
    QCOMPARE(RtfToPlainText(skippedDeep), L("shown"));
}

void TestRtfText::windows1252()
{
    // Bytes below 0x80 and from 0xA0 upward map to the same code point, 0x80 and 0x9F map
    // elsewhere, and 0x81 passes through unchanged.
    QCOMPARE(Windows1252ToUnicode(0x41), QChar(0x41));
    QCOMPARE(Windows1252ToUnicode(0x80), QChar(0x20AC));
    QCOMPARE(Windows1252ToUnicode(0x9F), QChar(0x0178));
    QCOMPARE(Windows1252ToUnicode(0x81), QChar(0x81));
    QCOMPARE(Windows1252ToUnicode(0xA0), QChar(0xA0));
    QCOMPARE(Windows1252ToUnicode(0xFF), QChar(0xFF));
}

// Plain notes written as RTF read back as the same text, and the RTF itself
// survives the document's code page.
void TestRtfText::plainTextAsRtf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reads");
    // Characters that RTF treats as special must come back literally, so the writer has to escape
    // them.
    QTest::newRow("RTF's own characters") << L("a\\b {c} \\par") << L("a\\b {c} \\par");
    // Each of \r\n, a lone \r and \n reads back as one \n, and tabs survive.
    QTest::newRow("breaks and tabs") << L("one\ntwo\r\nthree\rfour\tend") << L("one\ntwo\nthree\nfour\tend");
    QTest::newRow("code page") << QString::fromUtf8("\xe2\x82\xac \xe2\x80\x93 \xc3\xa9 \xc5\xb8") << QString::fromUtf8("\xe2\x82\xac \xe2\x80\x93 \xc3\xa9 \xc5\xb8");
    QTest::newRow("outside the code page")
        << QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8 \xe2\x9c\x93 \xf0\x9f\x98\x80 \xe4\xb8\xad")
        << QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8 \xe2\x9c\x93 \xf0\x9f\x98\x80 \xe4\xb8\xad");
    QTest::newRow("above 32767") << QString(QChar(0xFF21)) << QString(QChar(0xFF21));
    QTest::newRow("empty") << QString() << QString();
}

void TestRtfText::plainTextAsRtf()
{
    QFETCH(QString, text);
    QFETCH(QString, reads);
    const QString rtf = PlainTextToRtf(text);
    // The output must be RTF, and UnstorableCharacters must report none of its characters, so all
    // of them fit the document's code page.
    QVERIFY(rtf.startsWith(L("{\\rtf")));
    QCOMPARE(UnstorableCharacters(rtf), QStringList());
    QString back = RtfToPlainText(rtf);
    // A single trailing line break from the round trip is dropped when the expected text has none,
    // so rows need not spell out that final break.
    if (back.endsWith(QLatin1Char('\n')) && !reads.endsWith(QLatin1Char('\n')))
        back.chop(1);
    QCOMPARE(back, reads);
}

QTEST_GUILESS_MAIN(TestRtfText)
#include "test_rtftext.moc"
