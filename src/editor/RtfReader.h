#pragma once

#include <QString>
#include <QStringView>

#include <atomic>
#include <memory>

class QObject;
class QTextDocument;
class QTextDocumentFragment;

// Reads RTF into a QTextDocument, keeping what notes carry: fonts and sizes,
// text and background colours, bold, italic, underline, strike-through,
// raised and lowered text, paragraph alignment, indents and bullet or
// numbered lists. Everything else (pictures, tables, fields, styles) is
// dropped without error; malformed input gives odd text, never a failure.
// Text that does not start with "{\rtf" is read as plain text. Bytes are
// decoded by the code page the RTF names for the document or the font.
//
// Lengths: indents are twips in RTF and pixels in the document, at 15 twips
// per pixel. Raised text is a baseline offset in percent of the font size.

struct RtfReadOptions
{
    // Above 0: only the first paragraphs, as many as a window shows before
    // the rest is read; the same formats as a whole read gives them.
    int maxParagraphs = 0;
    // Set from another thread to stop early; the document is then left empty.
    const std::atomic<bool>* cancel = nullptr;
    // How far the read is, 0 to 1000.
    std::atomic<int>* permille = nullptr;
};

// Replaces the whole content of doc. doc may live in another thread than
// the user interface's as long as it has no parent and no layout.
void RtfToDocument(QStringView rtf, QTextDocument* doc, const RtfReadOptions& options = RtfReadOptions());
// A document for notes: its lists take and lose items in time linear in
// their length, where a document Qt makes for itself takes n*n/2 for n items.
QTextDocument* NewNotesDocument(QObject* parent = nullptr);
// Such a document with the content.
std::unique_ptr<QTextDocument> RtfToNewDocument(QStringView rtf, const RtfReadOptions& options = RtfReadOptions());
// The same content as a fragment, for pasting into existing notes.
QTextDocumentFragment RtfToFragment(QStringView rtf);
// True when text starts (after white space) with "{\rtf".
bool LooksLikeRtf(QStringView text);

inline constexpr double kTwipsPerPixel = 15.0;

// Characters notes can hold: not the controls other than tab, nor the
// document's own paragraph, frame and object marks.
inline bool IsNotesChar(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u < 0x20)
        return u == u'\t';
    return u != 0x2029 && u != 0xFFFC && u != 0xFDD0 && u != 0xFDD1;
}

// A font name as notes keep it: notes characters only, no tabs or line
// breaks, no surrounding white space.
QString CleanFontName(QStringView name);
