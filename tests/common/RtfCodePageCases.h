/*
 * AddRtfCodePageRows fills a Qt data-driven test with an rtf column and a text column, one row per
 * case. A test calls it from its _data slot and fetches both columns in the test slot.
 */
#pragma once

// Notes in code pages other than Windows-1252, and the text they hold: the
// same rows for the editor's reader and the core's plain-text routine, so the
// two cannot drift apart.

#include <QString>
#include <QtTest>

inline void AddRtfCodePageRows()
{
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QString>("text");
    // The RTF is read as Latin-1, so each byte of the literal, including the raw 8-bit bytes of
    // the later rows, becomes one character of the same value. The expected text is read as UTF-8.
    auto row = [](const char* name, const char* rtf, const char* text) {
        QTest::newRow(name) << QString::fromLatin1(rtf) << QString::fromUtf8(text);
    };
    row("1251 by the document and the font",
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\\f0 "
        "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, \\'ec\\'e8\\'f0!\\par}",
        "Привет, мир!");
    // The font names no charset, so the document's code page alone decides.
    row("1251 by the document alone",
        "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\f0 \\'c4\\'e0 \\'b8\\'eb\\'ea\\'e0\\par}",
        "Да ёлка");
    row("1250",
        "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset238 Arial;}}\\f0 \\'a3\\'f3d\\'9f, "
        "\\'8a\\'e8ep\\'e1n\\par}",
        "Łódź, Ščepán");
    row("1253",
        "{\\rtf1\\ansi\\ansicpg1253{\\fonttbl{\\f0\\fcharset161 Arial;}}\\f0 "
        "\\'ca\\'e1\\'eb\\'e7\\'ec\\'dd\\'f1\\'e1\\par}",
        "Καλημέρα");
    row("932 double-byte, trail bytes escaped",
        "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 "
        "\\'93\\'fa\\'96\\'7b\\'8c\\'ea\\par}",
        "日本語");
    // Here the trail bytes appear as plain letters after an escaped lead byte. The last two
    // escapes each stand alone as one character.
    row("932 double-byte, trail bytes as letters",
        "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 \\'83e\\'83X\\'83g "
        "\\'b1\\'b2\\par}",
        "テスト ｱｲ");
    // A group end cuts the lead byte off, and the b after it must still come through.
    row("a lead byte without its trail",
        "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 a{\\'93}b\\par}",
        "a\xEF\xBF\xBD"
        "b");
    row("mac",
        "{\\rtf1\\mac\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}\\f0 caf\\'8e cr\\'8fme \\'d2ok\\'d3\\par}",
        "café crème “ok”");
    // Inside the group, the font's charset wins over the document's page. After the group, the
    // document's page applies again to the last byte.
    row("a font's charset over the document's code page",
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 "
        "Arial;}{\\f1\\fswiss\\fcharset204 "
        "Arial CYR;}}\\f0 caf\\'e9 {\\f1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2} \\'80\\par}",
        "café Привет €");
    row("charset 0 is Windows-1252 in a Windows-1251 document",
        "{\\rtf1\\ansi\\ansicpg1251\\deff1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial;}}"
        "{\\f0 caf\\'e9} \\'e4\\'e0\\par}",
        "café да");
    row("a font's own code page",
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\cpg1253 Arial;}}\\f0 \\'e1\\'e2\\'e3\\par}", "αβγ");
    // \plain returns to the \deff font, so the same escaped byte reads as two different
    // characters.
    row("plain returns to the default font's code page",
        "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial;}}\\f0 \\'e9\\plain "
        "\\'e9\\par}",
        "éй");
    row("unicode with fallbacks",
        "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\uc1\\u1055\\'cf\\u1088 ?"
        "{\\uc0\\u1080}\\u1074?\\'e5\\'f2\\par}",
        "Привет");
    row("unicode with a double-byte fallback",
        "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 "
        "\\uc2\\u26085\\'93\\'fa\\u26412\\'96"
        "\\'7b!\\par}",
        "日本!");
    // The bytes stand unescaped in the RTF text.
    row("8-bit characters as the document stores them",
        "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \xcf\xf0\xe8\xe2\xe5\xf2\\par}",
        "Привет");
    row("a code page nothing here decodes reads as Windows-1252",
        "{\\rtf1\\ansi\\ansicpg99999{\\fonttbl{\\f0 Arial;}}\\f0 caf\\'e9\\par}", "café");
}
