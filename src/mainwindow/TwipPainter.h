#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <cmath>

// Draws on any paint device with positions and font sizes in twips
// (1/1440 inch), as the window and printer layouts are given, rounding each
// edge to whole device pixels so that neighbouring shapes meet exactly.
class TwipPainter
{
public:
    // devicePerTwip: device pixels per twip (resolution in dpi / 1440).
    TwipPainter(QPainter& painter, double devicePerTwip, const QFont& base)
        : p(painter)
        , m_scale(devicePerTwip)
        , m_base(base)
    {
    }

    int px(double twips) const { return static_cast<int>(std::lround(twips * m_scale)); }
    double twips(int pixels) const { return pixels / m_scale; }
    QRect rect(double x, double y, double w, double h) const
    {
        return QRect(QPoint(px(x), px(y)), QPoint(px(x + w) - 1, px(y + h) - 1));
    }

    void fill(double x, double y, double w, double h, const QColor& colour) { p.fillRect(rect(x, y, w, h), colour); }
    // The four edges of a box, on its outer pixels' starts: neighbours share them.
    void outline(double x, double y, double w, double h, const QColor& colour, int width = 1)
    {
        p.setPen(pen(colour, width));
        const int l = px(x), t = px(y), r = px(x + w), b = px(y + h);
        p.drawLine(l, t, r, t);
        p.drawLine(r, t, r, b);
        p.drawLine(r, b, l, b);
        p.drawLine(l, b, l, t);
    }
    void line(double x1, double y1, double x2, double y2, const QColor& colour, int width = 1)
    {
        p.setPen(pen(colour, width));
        p.drawLine(px(x1), px(y1), px(x2), px(y2));
    }
    void disc(double cx, double cy, double radius, const QColor& fillColour, const QColor& edge)
    {
        p.setPen(pen(edge, 1));
        p.setBrush(fillColour);
        const int r = std::max(1, px(radius));
        p.drawEllipse(QPoint(px(cx), px(cy)), r, r);
        p.setBrush(Qt::NoBrush);
    }

    // Font of the base family at a point size (20 twips a point).
    void setFont(double points, bool bold, const QColor& colour)
    {
        QFont f = m_base;
        f.setPixelSize(std::max(1, px(points * 20.0)));
        f.setBold(bold);
        p.setFont(f);
        m_colour = colour;
    }
    void setColour(const QColor& colour) { m_colour = colour; }
    // Width in twips of text in the current font; -1 when it cannot be measured.
    double textWidth(const QString& text) const
    {
        const QFontMetrics fm(p.font(), p.device());
        return twips(fm.horizontalAdvance(text));
    }
    // Text with its top (not its baseline) at y.
    void text(double x, double top, const QString& s)
    {
        p.setPen(pen(m_colour, 1));
        const QFontMetrics fm(p.font(), p.device());
        p.drawText(px(x), px(top) + fm.ascent(), s);
    }

    QPainter& p;

private:
    QPen pen(const QColor& colour, int width) const
    {
        // Widths count device pixels of a 96 dpi screen.
        QPen pen(colour);
        pen.setWidth(std::max(1, static_cast<int>(std::lround(width * 15 * m_scale))));
        return pen;
    }

    double m_scale;
    QFont m_base;
    QColor m_colour = Qt::black;
};
