/*
 * dump writes one line per paragraph: P(paragraph tokens | mark mark tokens), then one [text|char
 * tokens] for each fragment. charTokens always starts with font= and size=, and each other token
 * appears only when it is set. For example, bold "ab" at 12 points in DejaVu Sans gives
 * [ab|font=DejaVu Sans size=12 b].
 */
#pragma once

#include "editor/RtfReader.h"

#include <QColor>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextList>

#include <cmath>

// A readable description of what a document shows, for comparing documents
// in tests: unset fonts and sizes count as the document's default, so two
// documents that look the same describe the same.
namespace RtfDump {

// Only the first entry of the FontFamilies list counts; with none, the document's default family
// is used.
inline QString family(const QTextCharFormat& f, const QTextDocument& doc)
{
    const QVariant families = f.property(QTextFormat::FontFamilies);
    if (families.isValid() && !families.toStringList().isEmpty())
        return families.toStringList().first();
    return doc.defaultFont().family();
}

inline double points(const QTextCharFormat& f, const QTextDocument& doc)
{
    if (f.hasProperty(QTextFormat::FontPointSize))
        return f.fontPointSize();
    return doc.defaultFont().pointSizeF();
}

inline QStringList charTokens(const QTextCharFormat& f, const QTextDocument& doc)
{
    QStringList p;
    p << QStringLiteral("font=") + family(f, doc);
    p << QStringLiteral("size=") + QString::number(points(f, doc));
    // Any weight above Medium counts, so DemiBold and heavier all show as b.
    if (f.fontWeight() > QFont::Medium)
        p << QStringLiteral("b");
    if (f.fontItalic())
        p << QStringLiteral("i");
    if (f.fontUnderline())
        p << QStringLiteral("u");
    if (f.fontStrikeOut())
        p << QStringLiteral("s");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        p << QStringLiteral("super");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        p << QStringLiteral("sub");
    // Offsets as RTF half-points, the unit they are stored in.
    const long offset = std::lround(f.baselineOffset() * points(f, doc) * 2 / 100.0);
    if (offset != 0)
        p << QStringLiteral("offset=%1").arg(offset);
    // The colours are listed only when a brush is set, so an explicit black differs from an unset
    // foreground.
    if (f.foreground().style() != Qt::NoBrush)
        p << QStringLiteral("fg=") + f.foreground().color().name();
    if (f.background().style() != Qt::NoBrush)
        p << QStringLiteral("bg=") + f.background().color().name();
    return p;
}

inline QString chars(const QTextCharFormat& f, const QTextDocument& doc)
{
    return charTokens(f, doc).join(QLatin1Char(' '));
}

inline QStringList paragraphTokens(const QTextBlock& b)
{
    const QTextBlockFormat bf = b.blockFormat();
    QStringList p;
    // Justify is tested first, and anything with no horizontal bits reads as l.
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    p << QStringLiteral("align=")
            + QLatin1String(a & Qt::AlignJustify ? "j" : a & Qt::AlignHCenter ? "c" : a & Qt::AlignRight ? "r" : "l");
    // Pixel margins become whole twips through kTwipsPerPixel, and a zero margin is left out.
    if (bf.leftMargin() != 0)
        p << QStringLiteral("li=%1").arg(std::lround(bf.leftMargin() * kTwipsPerPixel));
    if (bf.rightMargin() != 0)
        p << QStringLiteral("ri=%1").arg(std::lround(bf.rightMargin() * kTwipsPerPixel));
    if (bf.textIndent() != 0)
        p << QStringLiteral("fi=%1").arg(std::lround(bf.textIndent() * kTwipsPerPixel));
    // Disc, circle and square lists are bullets; every other list style reads as numbered.
    if (QTextList* list = b.textList()) {
        const auto style = list->format().style();
        p << QStringLiteral("list=")
                + QLatin1String(style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
                            || style == QTextListFormat::ListSquare
                        ? "bullet"
                        : "numbered");
    }
    return p;
}

inline QString paragraph(const QTextBlock& b)
{
    return paragraphTokens(b).join(QLatin1Char(' '));
}

inline QString dump(const QTextDocument& doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // The mark is the block's own character format, the one its paragraph end carries.
        QString line = QStringLiteral("P(") + paragraph(b) + QStringLiteral(" | mark ")
            + chars(b.charFormat(), doc) + QStringLiteral(")");
        // An empty paragraph has no fragments and gets no brackets.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            line += QStringLiteral(" [") + frag.text() + QStringLiteral("|") + chars(frag.charFormat(), doc)
                + QStringLiteral("]");
        }
        out << line;
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace RtfDump
