#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

#include <string_view>
#include <unordered_map>

struct CodePageTable;

// Windows-1252 byte to Unicode (the bytes 0x80 to 0x9F differ from Latin-1).
QChar Windows1252ToUnicode(uchar byte);
// The Windows-1252 byte of a character, or -1 when the code page has none.
int Windows1252Byte(QChar ch);

// The Windows code page a font's \fcharset stands for, or 0 when it names
// none (default, symbol or unknown: the document's code page applies).
int CodePageOfCharset(int charset);

// Which code page RTF text is in: the document's (\ansi, \ansicpg, \mac, \pc,
// \pca) unless the font of the text names its own (\fcharset, \cpg).
class RtfCodePages
{
public:
    // Takes the document's code-page words; false for any other word.
    bool documentWord(std::u16string_view word, bool hasParam, int param);
    void setDefaultFont(int font) { m_defaultFont = font; }
    void setFontCharset(int font, int charset);
    void setFontCodePage(int font, int codePage);
    // Code page of text in font (-1: the default font).
    int forFont(int font) const;
    int document() const { return m_document; }

private:
    int m_document = 1252;
    int m_defaultFont = 0;
    std::unordered_map<int, int> m_fonts; // 0: the document's
};

// Decodes the bytes of RTF text (\'hh escapes, and 8-bit characters, which
// stand for their Windows-1252 byte) by a Windows code page. A lead byte of a
// double-byte code page waits for its trail byte, which may come as an escape
// or as a plain character. Code pages this machine cannot decode are read as
// Windows-1252.
class RtfByteDecoder
{
public:
    RtfByteDecoder();
    // A lead byte still waiting when the code page changes is flushed into out.
    void setCodePage(int codePage, QString& out);
    int codePage() const { return m_codePage; }
    bool isWindows1252() const { return m_codePage == 1252; }
    bool waiting() const { return m_lead >= 0; }

    void put(uchar byte, QString& out);
    // Literal text: characters with a Windows-1252 byte are decoded as that
    // byte, others (already Unicode) are taken as they are.
    void putText(QStringView text, QString& out);
    // A lead byte without its trail stands for an unreadable character.
    void flush(QString& out);

private:
    int m_codePage = 1252;
    const CodePageTable* m_table = nullptr; // null: Windows-1252
    int m_lead = -1;
};
