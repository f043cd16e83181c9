#pragma once

#include <QString>

class QTextDocument;
class QTextDocumentFragment;

// Writes a QTextDocument as standard RTF (Windows-1252 with \uN for other
// characters). Every run states its font and size, so other readers see the
// notes as they look here; RtfToDocument reads the result back to the same
// document. Lists are written as bullet or numbered paragraphs; pictures and
// tables are left out, their text kept.
QString DocumentToRtf(const QTextDocument& doc);
QString FragmentToRtf(const QTextDocumentFragment& fragment);
