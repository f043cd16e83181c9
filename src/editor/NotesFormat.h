#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

class QTextCursor;
class QTextEdit;

// The notes' character and paragraph attributes as the formatting commands
// see them, and the commands themselves. A reader gives nothing when the
// selection is not uniform (mixed). Lengths are twips: the left indent is
// where a paragraph's first line starts, the hanging indent how much further
// its other lines start, the offset how far characters are raised (above 0)
// or lowered (below 0).
namespace NotesFormat {

inline constexpr int kMarginStep = 360;

std::optional<bool> bold(const QTextCursor& c);
std::optional<bool> italic(const QTextCursor& c);
std::optional<bool> underline(const QTextCursor& c);
std::optional<bool> strikeThrough(const QTextCursor& c);
std::optional<bool> bullet(const QTextCursor& c);
std::optional<int> offset(const QTextCursor& c);
std::optional<double> size(const QTextCursor& c);
std::optional<QString> family(const QTextCursor& c);
std::optional<QColor> colour(const QTextCursor& c);
std::optional<int> leftIndent(const QTextCursor& c);
std::optional<int> rightIndent(const QTextCursor& c);
std::optional<int> hangingIndent(const QTextCursor& c);
// 0 left, 1 right, 2 centre (justified reads as left).
std::optional<int> alignment(const QTextCursor& c);

// Character toggles: the opposite of a uniform value; a mixed selection is
// switched off as a whole.
void toggleBold(QTextEdit* box);
void toggleItalic(QTextEdit* box);
void toggleUnderline(QTextEdit* box);
void toggleStrikeThrough(QTextEdit* box);
void toggleBullet(QTextEdit* box);
// Bold, italic, underline, strike-through and bullet off, offset 0.
void normal(QTextEdit* box);
// Raised by a quarter of the font's height (size x 5 twips), or back to 0
// when already raised or mixed; subscript the same downwards.
void superscript(QTextEdit* box);
void subscript(QTextEdit* box);
void setAlignment(QTextEdit* box, int alignment);
// One step more or less left indent; the right indent follows the left.
void moreMargin(QTextEdit* box);
void lessMargin(QTextEdit* box);
void toggleHangingIndent(QTextEdit* box);

// A family as notes store it: the font list's " [foundry]" left off.
QString FamilyName(const QString& listed);
// The installed families, sorted, each once and without its foundry.
QStringList ScreenFamilies();

void setFamily(QTextEdit* box, const QString& family);
void setSize(QTextEdit* box, double points);
void setColour(QTextEdit* box, const QColor& colour);
// The character offset in twips, kept with the font's size.
void setOffset(QTextEdit* box, int twips);
void setLeftIndent(QTextEdit* box, int twips);
void setRightIndent(QTextEdit* box, int twips);
void setHangingIndent(QTextEdit* box, int twips);

}
