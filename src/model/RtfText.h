#pragma once

#include "model/RtfCodePage.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

// A tolerant RTF tokenizer over text already decoded to QString (the notes
// are stored as RTF text). It always advances and never fails: malformed
// input yields odd tokens, not errors. The full RTF reader of the editor and
// the plain-text view both run on it.
class RtfTokenizer
{
public:
    enum class Type {
        End,
        GroupStart, // {
        GroupEnd, // }
        ControlWord, // \word or \wordN; name in text, parameter in param
        ControlSymbol, // \x for a non-letter x (\\, \{, \}, \~, \*, ...); in symbol
        HexByte, // \'hh; the byte in byte
        Text, // a run of literal characters (line breaks dropped)
        Binary, // the data of \binN, in text
    };

    struct Token
    {
        Type type = Type::End;
        QStringView text;
        bool hasParam = false;
        qint32 param = 0;
        QChar symbol;
        uchar byte = 0;
        qsizetype offset = 0; // where the token starts in the input
    };

    explicit RtfTokenizer(QStringView rtf);
    Token next();
    qsizetype position() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_src.size(); }

private:
    QStringView m_src;
    qsizetype m_pos = 0;
    qint64 m_pendingBinary = 0;
};

// The readable text of RTF notes: paragraph and line breaks as "\n", tabs as
// "\t", \'hh and 8-bit characters in the code page of the document or of the
// font they are in, \uN with its fallback skipped, destinations
// such as font, colour and style tables left out. Text not starting with
// "{\rtf" is returned as it is.
QString RtfToPlainText(const QString& rtf);
QString RtfToPlainText(QStringView rtf);

// Plain text as RTF notes that keep every character: the Windows-1252 ones
// as \'hh, all others as \uN, line breaks as paragraphs.
QString PlainTextToRtf(const QString& text);
