/*
 * Reads and changes the character and paragraph formats of a QTextEdit's selection for the notes'
 * commands. Every query returns an empty optional when the selection mixes values, and with no
 * selection gives the value at the insertion point; character queries read text fragments,
 * paragraph queries read whole blocks. Indents and baseline offsets are exchanged in twips and
 * converted to the document's pixels or to a percentage of the font size. The toggles read the
 * current uniform state through those queries and merge only the changed properties into the
 * selection, so other formatting stays.
 */
#include "editor/NotesFormat.h"

#include "editor/RtfReader.h"

#include <QFontDatabase>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

#include <cmath>

#include <algorithm>

namespace NotesFormat {
namespace {

int twips(qreal px)
{
    // Rounds to the nearest whole twip, so values read back can differ from those set by a
    // fraction of a pixel.
    return static_cast<int>(std::lround(px * kTwipsPerPixel));
}

qreal pixels(int twipsValue)
{
    return twipsValue / kTwipsPerPixel;
}

double pointSizeOf(const QTextCharFormat& f, const QTextDocument* doc)
{
    // A format with no size of its own reports the document's default size.
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        return f.fontPointSize();
    return doc->defaultFont().pointSizeF();
}

int offsetOf(const QTextCharFormat& f, const QTextDocument* doc)
{
    const double size = pointSizeOf(f, doc);
    // A super- or subscript alignment counts as a quarter of the size: 12 points times 5 gives 60
    // twips, up or down.
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        return static_cast<int>(std::lround(size * 5));
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        return -static_cast<int>(std::lround(size * 5));
    // Otherwise the offset is a percentage of the size: 25% at 12 points gives 25 × 12 × 20 ÷ 100
    // = 60 twips.
    return static_cast<int>(std::lround(f.baselineOffset() * size * 20 / 100.0));
}

// A value that is the same over every fragment of the selection; with no
// selection, the value at the insertion point.
template <typename T, typename F>
std::optional<T> uniformChars(const QTextCursor& cursor, F valueOf)
{
    if (!cursor.hasSelection())
        return valueOf(cursor.charFormat());
    std::optional<T> value;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    for (QTextBlock b = cursor.document()->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Skips fragments that end at or before the start or begin at or after the end, so
            // only text inside the selection counts.
            if (f.position() + f.length() <= start || f.position() >= end)
                continue;
            const T v = valueOf(f.charFormat());
            if (value && *value != v)
                return std::nullopt;
            value = v;
        }
    }
    // A selection that holds no fragment inside it, such as one spanning only a paragraph break,
    // falls back to the cursor's format.
    if (!value)
        return valueOf(cursor.charFormat());
    return value;
}

template <typename F>
void forEachBlock(const QTextCursor& cursor, F action)
{
    const QTextDocument* doc = cursor.document();
    QTextBlock b = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    // Visits from the block holding the selection's start through the block holding its end; with
    // no selection that is the caret's block alone.
    for (; b.isValid(); b = b.next()) {
        action(b);
        if (b == last)
            break;
    }
}

template <typename T, typename F>
std::optional<T> uniformBlocks(const QTextCursor& cursor, F valueOf)
{
    std::optional<T> value;
    bool mixed = false;
    // Visits every block even after a mismatch; one differing block is enough to report mixed.
    forEachBlock(cursor, [&](const QTextBlock& b) {
        const T v = valueOf(b);
        if (value && *value != v)
            mixed = true;
        value = v;
    });
    if (mixed)
        return std::nullopt;
    return value;
}

void mergeChars(QTextEdit* box, const QTextCharFormat& f)
{
    box->mergeCurrentCharFormat(f);
}

// Changes each paragraph of the selection on its own block format.
template <typename F>
void changeBlocks(QTextEdit* box, F change)
{
    QTextCursor cursor = box->textCursor();
    QTextCursor edit(box->document());
    // All the paragraphs change as one undo step.
    edit.beginEditBlock();
    forEachBlock(cursor, [&](const QTextBlock& b) {
        QTextBlockFormat bf = b.blockFormat();
        change(bf);
        QTextCursor at(b);
        at.setBlockFormat(bf);
    });
    edit.endEditBlock();
}

bool isBullet(const QTextBlock& b)
{
    const QTextList* list = b.textList();
    if (!list)
        return false;
    const QTextListFormat::Style style = list->format().style();
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
        || style == QTextListFormat::ListSquare;
}

void setBullet(QTextEdit* box, bool on)
{
    QTextCursor cursor = box->textCursor();
    cursor.beginEditBlock();
    if (on) {
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDisc);
        lf.setIndent(1);
        // The selected paragraphs become one disc list.
        cursor.createList(lf);
    } else {
        forEachBlock(cursor, [](const QTextBlock& b) {
            if (QTextList* list = b.textList()) {
                // Leaving the list keeps the block's own format, so its indent level is set to 0
                // afterwards.
                list->remove(b);
                QTextCursor at(b);
                QTextBlockFormat bf = b.blockFormat();
                bf.setIndent(0);
                at.setBlockFormat(bf);
            }
        });
    }
    cursor.endEditBlock();
}

template <typename Get, typename Set>
void toggle(QTextEdit* box, Get get, Set set)
{
    const std::optional<bool> current = get(box->textCursor());
    QTextCharFormat f;
    set(f, current ? !*current : false);
    mergeChars(box, f);
}

} // namespace

std::optional<bool> bold(const QTextCursor& c)
{
    // Any weight above Medium counts as bold, so DemiBold reads as bold.
    return uniformChars<bool>(c, [](const QTextCharFormat& f) { return f.fontWeight() > QFont::Medium; });
}

std::optional<bool> italic(const QTextCursor& c)
{
    return uniformChars<bool>(c, [](const QTextCharFormat& f) { return f.fontItalic(); });
}

std::optional<bool> underline(const QTextCursor& c)
{
    return uniformChars<bool>(c, [](const QTextCharFormat& f) { return f.fontUnderline(); });
}

std::optional<bool> strikeThrough(const QTextCursor& c)
{
    return uniformChars<bool>(c, [](const QTextCharFormat& f) { return f.fontStrikeOut(); });
}

std::optional<bool> bullet(const QTextCursor& c)
{
    return uniformBlocks<bool>(c, isBullet);
}

std::optional<int> offset(const QTextCursor& c)
{
    const QTextDocument* doc = c.document();
    return uniformChars<int>(c, [doc](const QTextCharFormat& f) { return offsetOf(f, doc); });
}

std::optional<double> size(const QTextCursor& c)
{
    const QTextDocument* doc = c.document();
    return uniformChars<double>(c, [doc](const QTextCharFormat& f) { return pointSizeOf(f, doc); });
}

std::optional<QString> family(const QTextCursor& c)
{
    const QString fallback = c.document()->defaultFont().family();
    return uniformChars<QString>(c, [&fallback](const QTextCharFormat& f) {
        const QStringList families = f.fontFamilies().toStringList();
        return families.isEmpty() ? fallback : families.first();
    });
}

std::optional<QColor> colour(const QTextCursor& c)
{
    return uniformChars<QColor>(c, [](const QTextCharFormat& f) {
        // Text without a brush of its own is reported as black.
        return f.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : f.foreground().color();
    });
}

std::optional<int> leftIndent(const QTextCursor& c)
{
    return uniformBlocks<int>(
        c, [](const QTextBlock& b) { return twips(b.blockFormat().leftMargin() + b.blockFormat().textIndent()); });
}

std::optional<int> rightIndent(const QTextCursor& c)
{
    return uniformBlocks<int>(c, [](const QTextBlock& b) { return twips(b.blockFormat().rightMargin()); });
}

std::optional<int> hangingIndent(const QTextCursor& c)
{
    return uniformBlocks<int>(c, [](const QTextBlock& b) { return twips(-b.blockFormat().textIndent()); });
}

std::optional<int> alignment(const QTextCursor& c)
{
    return uniformBlocks<int>(c, [](const QTextBlock& b) {
        const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        // Centred reads as 2, right as 1, and left or justified as 0, the codes setAlignment
        // takes.
        if (a & Qt::AlignHCenter)
            return 2;
        if (a & (Qt::AlignRight | Qt::AlignTrailing))
            return (a & Qt::AlignJustify) == Qt::AlignJustify ? 0 : 1;
        return 0;
    });
}

void toggleBold(QTextEdit* box)
{
    toggle(box, bold, [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
}

void toggleItalic(QTextEdit* box)
{
    toggle(box, italic, [](QTextCharFormat& f, bool on) { f.setFontItalic(on); });
}

void toggleUnderline(QTextEdit* box)
{
    toggle(box, underline, [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); });
}

void toggleStrikeThrough(QTextEdit* box)
{
    toggle(box, strikeThrough, [](QTextCharFormat& f, bool on) { f.setFontStrikeOut(on); });
}

void toggleBullet(QTextEdit* box)
{
    const std::optional<bool> current = bullet(box->textCursor());
    // Bullets go on only when every paragraph is plain; a mixed or all-bulleted selection loses
    // them.
    setBullet(box, current ? !*current : false);
}

void normal(QTextEdit* box)
{
    QTextCharFormat f;
    f.setFontWeight(QFont::Normal);
    f.setFontItalic(false);
    f.setFontUnderline(false);
    f.setFontStrikeOut(false);
    f.setVerticalAlignment(QTextCharFormat::AlignNormal);
    f.setBaselineOffset(0);
    mergeChars(box, f);
    // Normal also removes bullets, besides clearing the character effects and the offset.
    setBullet(box, false);
}

void setOffset(QTextEdit* box, int twipsValue)
{
    QTextCharFormat f;
    // The offset always replaces super- or subscript alignment, so offsetOf reads it from the
    // percentage.
    f.setVerticalAlignment(QTextCharFormat::AlignNormal);
    if (twipsValue == 0) {
        f.setBaselineOffset(0);
        mergeChars(box, f);
        return;
    }
    // The offset is kept relative to the size, so it needs one size.
    const std::optional<double> points = size(box->textCursor());
    if (!points || *points <= 0) {
        f.setBaselineOffset(0);
    } else {
        // Example: 60 twips at 12 points gives 60 × 100 ÷ 240 = 25%, which offsetOf turns back
        // into 60 twips; mixed sizes give no offset.
        f.setBaselineOffset(twipsValue * 100.0 / (*points * 20));
    }
    mergeChars(box, f);
}

void superscript(QTextEdit* box)
{
    const QTextCursor c = box->textCursor();
    const std::optional<int> current = offset(c);
    const std::optional<double> points = size(c);
    // A mixed offset or size, or text already raised, goes back to the baseline; otherwise it is
    // raised by a quarter of its size.
    if (!current || *current > 0 || !points)
        setOffset(box, 0);
    else
        setOffset(box, static_cast<int>(std::lround(*points * 5)));
}

void subscript(QTextEdit* box)
{
    const QTextCursor c = box->textCursor();
    const std::optional<int> current = offset(c);
    const std::optional<double> points = size(c);
    // A mixed offset or size, or text already lowered, goes back to the baseline; otherwise it is
    // lowered by a quarter of its size.
    if (!current || *current < 0 || !points)
        setOffset(box, 0);
    else
        setOffset(box, -static_cast<int>(std::lround(*points * 5)));
}

void setAlignment(QTextEdit* box, int alignment)
{
    box->setAlignment(alignment == 2 ? Qt::AlignHCenter : (alignment == 1 ? Qt::AlignRight : Qt::AlignLeft));
}

void setLeftIndent(QTextEdit* box, int twipsValue)
{
    changeBlocks(box, [twipsValue](QTextBlockFormat& bf) {
        // The first line starts at the indent; the others keep their hang.
        bf.setLeftMargin(pixels(std::max(0, twipsValue)) - bf.textIndent());
    });
}

void setRightIndent(QTextEdit* box, int twipsValue)
{
    changeBlocks(box, [twipsValue](QTextBlockFormat& bf) { bf.setRightMargin(pixels(std::max(0, twipsValue))); });
}

void setHangingIndent(QTextEdit* box, int twipsValue)
{
    changeBlocks(box, [twipsValue](QTextBlockFormat& bf) {
        // The first line stays where it was and the other lines move right by the hang, with the
        // left margin never below 0.
        const qreal first = bf.leftMargin() + bf.textIndent();
        bf.setTextIndent(-pixels(twipsValue));
        bf.setLeftMargin(std::max<qreal>(0, first + pixels(twipsValue)));
    });
}

void moreMargin(QTextEdit* box)
{
    const std::optional<int> left = leftIndent(box->textCursor());
    // Both margins take the left indent plus one step; a mixed or zero indent starts at one step.
    const int next = (!left || *left == 0) ? kMarginStep : *left + kMarginStep;
    setLeftIndent(box, next);
    setRightIndent(box, next);
}

void lessMargin(QTextEdit* box)
{
    const std::optional<int> left = leftIndent(box->textCursor());
    // Both margins drop by one step and stop at 0; a mixed indent goes straight to 0.
    const int next = (!left || *left == 0) ? 0 : std::max(0, *left - kMarginStep);
    setLeftIndent(box, next);
    setRightIndent(box, next);
}

void toggleHangingIndent(QTextEdit* box)
{
    const std::optional<int> hanging = hangingIndent(box->textCursor());
    // A mixed or zero hang sets a hang of one step; any uniform nonzero hang clears it.
    setHangingIndent(box, (!hanging || *hanging == 0) ? kMarginStep : 0);
}

QString FamilyName(const QString& listed)
{
    // Strips a trailing bracketed foundry with the spaces before it, so "Sans [Foundry]" becomes
    // "Sans".
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
    return QString(listed).remove(foundry).trimmed();
}

QStringList ScreenFamilies()
{
    QStringList families;
    for (const QString& listed : QFontDatabase::families())
        families << FamilyName(listed);
    // The same family from two foundries yields one name once stripped, so duplicates go; empty
    // names are dropped and the list is sorted ignoring case.
    families.removeDuplicates();
    families.removeAll(QString());
    families.sort(Qt::CaseInsensitive);
    return families;
}

void setFamily(QTextEdit* box, const QString& listed)
{
    const QString familyName = FamilyName(listed);
    // A name that is empty after stripping changes nothing.
    if (familyName.isEmpty())
        return;
    QTextCharFormat f;
    f.setFontFamilies({ familyName });
    mergeChars(box, f);
}

void setSize(QTextEdit* box, double points)
{
    // A zero or negative size changes nothing.
    if (points <= 0)
        return;
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeChars(box, f);
}

void setColour(QTextEdit* box, const QColor& c)
{
    QTextCharFormat f;
    f.setForeground(c);
    mergeChars(box, f);
}

}
