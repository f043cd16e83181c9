#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Every text in documents and shared files uses the fixed single-byte code
// page Windows-1252, whatever the system's locale.
QString Cp1252ToString(const char* data, qsizetype size);
// Decodes size bytes into out, which has room for size characters.
void DecodeCp1252(const char* data, qsizetype size, char16_t* out);
// Characters without a Windows-1252 byte become '?'; a surrogate pair counts
// as one character.
QByteArray StringToCp1252(const QString& text);
// Encodes at most limit characters into out (which has room for them) and
// returns the number of bytes written.
qsizetype EncodeCp1252(const QString& text, char* out, qsizetype limit);

// A plain-text file from elsewhere: UTF-8 (a byte-order mark dropped) when
// it is valid UTF-8, else Windows-1252, which takes any bytes.
QString DecodeTextFile(const QByteArray& bytes);

// The characters of text that Windows-1252 cannot store, each once, in the
// order they first appear (a surrogate pair stays one character).
QStringList UnstorableCharacters(const QString& text);
