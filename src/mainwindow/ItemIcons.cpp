/*
 * Draws the main window's small pictures in code with QPainter and hands them out as cached
 * QIcons. Each picture is a lambda that paints in a 16-unit square, and draw runs it at scale 1
 * and scale 2 so the icon holds a 16 and a 32 pixel version. make and makeFolder map a number to
 * such a lambda. cached stores each result in a function-level hash, so each number is painted at
 * most once per cache. Picture and FolderIcon keep separate caches because the same number means
 * different pictures in the two sets: 4 is Question in one and the agenda in the other.
 */
#include "mainwindow/ItemIcons.h"

#include "model/ItemVocabulary.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

#include <functional>

namespace {
constexpr int kSize = 16;

// The painter is scaled by the factor, so every paint lambda uses the same 16-unit coordinates; at
// scale 2 a line from 1.5 to 14.5 lands at 3 to 29 pixels. The device pixel ratio tells QIcon that
// the 32-pixel pixmap is the high-density form of the same 16-point picture.
QIcon draw(const std::function<void(QPainter&)>& paint)
{
    QIcon icon;
    for (int scale : { 1, 2 }) {
        QPixmap pm(kSize * scale, kSize * scale);
        // Starts transparent so only the painted shapes show over the list background.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        paint(p);
        p.end();
        pm.setDevicePixelRatio(scale);
        icon.addPixmap(pm);
    }
    return icon;
}

// Draws one bold character centred in r at a fixed pixel height in the 16-unit space. It changes
// the painter's font and pen, and later strokes in the same lambda inherit them.
void glyph(QPainter& p, const QRectF& r, const QString& text, const QColor& colour, int pixelSize)
{
    QFont f(QStringLiteral("Sans Serif"));
    f.setBold(true);
    f.setPixelSize(pixelSize);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

// A back piece with a tab, filled a little darker, is drawn first and the front piece goes over it
// in the full fill. Closed, the front is a rectangle over the lower part. Open, it is a polygon
// whose top edge sits 2 units right of its bottom edge, so it leans.
void folderShape(QPainter& p, const QColor& fill, bool open)
{
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(fill.darker(115));
    // Coordinates ending in .5 put a 1-pixel pen on whole pixels at scale 1 instead of spreading
    // it over two.
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(fill);
    if (open) {
        QPolygonF front { { 3.5, 7.5 }, { 15.5, 7.5 }, { 13, 13.5 }, { 1.5, 13.5 } };
        p.drawPolygon(front);
    } else {
        p.drawRect(QRectF(1.5, 6.5, 13, 7));
    }
}

// A number with no case gives a null QIcon, which cached stores like any other icon.
QIcon make(int number)
{
    switch (number) {
    case 4: // Question
        return draw([](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 120, 40));
            p.drawRoundedRect(QRectF(1, 1, 14, 12), 3, 3);
            p.drawPolygon(QPolygonF { { 4, 12 }, { 8, 12 }, { 4, 15.5 } });
            glyph(p, QRectF(1, 0, 14, 13), QStringLiteral("?"), Qt::white, 11);
        });
    case 5: // Warning
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(150, 100, 0), 1));
            p.setBrush(QColor(255, 200, 0));
            p.drawPolygon(QPolygonF { { 8, 1 }, { 15.5, 14.5 }, { 0.5, 14.5 } });
            glyph(p, QRectF(0, 4, 16, 11), QStringLiteral("!"), Qt::black, 10);
        });
    case 6: // Critical
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(120, 0, 0), 1));
            p.setBrush(QColor(210, 20, 20));
            p.drawEllipse(QRectF(1, 1, 14, 14));
            glyph(p, QRectF(1, 1, 14, 14), QStringLiteral("!"), Qt::white, 11);
        });
    case 10: // Contact
        return draw([](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(128, 39, 39));
            p.drawEllipse(QRectF(5, 1.5, 6, 6));
            QPainterPath body;
            body.moveTo(2, 15);
            body.cubicTo(2, 8, 14, 8, 14, 15);
            body.closeSubpath();
            p.drawPath(body);
        });
    case 11: // Web
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(0, 70, 160), 1));
            p.setBrush(QColor(120, 180, 240));
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(5, 1.5, 6, 13));
            p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
            p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
            p.drawLine(QPointF(3, 4.5), QPointF(13, 4.5));
            p.drawLine(QPointF(3, 11.5), QPointF(13, 11.5));
        });
    case 12: // Information
        return draw([](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 150));
            p.drawEllipse(QRectF(1, 1, 14, 14));
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(7, 3.5, 2.2, 2.2));
            p.drawRect(QRectF(7, 7, 2.2, 5.5));
        });
    case 13: // Share
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(0, 0, 128), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawLine(QPointF(2, 5), QPointF(13, 5));
            p.drawPolyline(QPolygonF { { 10, 2 }, { 13, 5 }, { 10, 8 } });
            p.drawLine(QPointF(14, 11), QPointF(3, 11));
            p.drawPolyline(QPolygonF { { 6, 8 }, { 3, 11 }, { 6, 14 } });
        });
    case 16: // Document
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(90, 90, 90), 1));
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygonF { { 3.5, 1.5 }, { 10, 1.5 }, { 13.5, 5 }, { 13.5, 14.5 }, { 3.5, 14.5 } });
            p.drawPolyline(QPolygonF { { 10, 1.5 }, { 10, 5 }, { 13.5, 5 } });
            p.setPen(QPen(QColor(150, 150, 150), 1));
            for (double y : { 7.5, 9.5, 11.5 })
                p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
        });
    case 17: // Task
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(0, 0, 180), 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, 3.5, 11, 11));
            p.setPen(QPen(QColor(0, 140, 0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF { { 4, 8.5 }, { 7, 11.5 }, { 14.5, 2 } });
        });
    case 18: // notes
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(160, 140, 40), 1));
            p.setBrush(QColor(255, 245, 150));
            p.drawRect(QRectF(2.5, 1.5, 11, 13));
            p.setPen(QPen(QColor(120, 120, 120), 1));
            for (double y : { 4.5, 7.5, 10.5 })
                p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
        });
    default:
        return QIcon();
    }
}

QIcon makeFolder(int picture)
{
    switch (picture) {
    case 1:
        return draw([](QPainter& p) { folderShape(p, QColor(250, 210, 90), false); });
    case 2:
        return draw([](QPainter& p) { folderShape(p, QColor(255, 226, 120), true); });
    case 3:
        // Ten points alternate between an outer radius of 7.2 and an inner one of 3.0, stepping 36
        // degrees from straight up, which gives a five-pointed star centred at (8, 8.5). The first
        // point is (8, 1.3); the second, at -54 degrees and radius 3, is about (9.8, 6.1).
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(170, 110, 0), 1));
            p.setBrush(QColor(255, 200, 40));
            QPolygonF star;
            for (int i = 0; i < 10; ++i) {
                const double r = (i % 2 == 0) ? 7.2 : 3.0;
                const double a = -M_PI / 2 + i * M_PI / 5;
                star << QPointF(8 + r * std::cos(a), 8.5 + r * std::sin(a));
            }
            p.drawPolygon(star);
        });
    case 4:
        return draw([](QPainter& p) {
            p.setPen(QPen(QColor(90, 90, 90), 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, 2.5, 13, 12));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(200, 30, 30));
            p.drawRect(QRectF(2, 3, 12, 3));
            p.setBrush(QColor(110, 110, 110));
            // A 4 by 2 grid of 1.8-unit squares spaced 2.8 apart, with columns at x 3, 5.8, 8.6
            // and 11.4 and rows at y 8 and 11.
            for (int row = 0; row < 2; ++row)
                for (int col = 0; col < 4; ++col)
                    p.drawRect(QRectF(3 + col * 2.8, 8 + row * 3, 1.8, 1.8));
        });
    case 5:
        return draw([](QPainter& p) {
            folderShape(p, QColor(250, 210, 90), false);
            p.setPen(QPen(QColor(0, 0, 128), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLine(QPointF(4, 9), QPointF(11, 9));
            p.drawPolyline(QPolygonF { { 9, 7.5 }, { 11, 9 }, { 9, 10.5 } });
            p.drawLine(QPointF(12, 12), QPointF(5, 12));
            p.drawPolyline(QPolygonF { { 7, 10.5 }, { 5, 12 }, { 7, 13.5 } });
        });
    default:
        return QIcon();
    }
}

// Looks the key up and on a miss inserts make(key), so a null result is cached as well. The hash
// is the caller's static one, passed by reference.
template <typename Make>
QIcon cached(QHash<int, QIcon>& cache, int key, Make make)
{
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, make(key));
    return it.value();
}
}

namespace ItemIcons {
QIcon Picture(int number)
{
    // Built on the first call and shared by every later call for the rest of the program.
    static QHash<int, QIcon> cache;
    return cached(cache, number, make);
}

QIcon KindIcon(const QString& kind)
{
    static const QHash<QString, int> numbers {
        { QString(kKindCritical), 6 },
        { QString(kKindWarning), 5 },
        { QString(kKindTask), 17 },
        { QString(kKindQuestion), 4 },
        { QString(kKindDocument), 16 },
        { QString(kKindInformation), 12 },
        { QString(kKindWeb), 11 },
        { QString(kKindContact), 10 },
    };
    // A text missing from the table gives 0, which has no drawing, so it returns a null icon
    // without touching the cache.
    const int n = numbers.value(kind, 0);
    return n ? Picture(n) : QIcon();
}

QIcon ShareIcon()
{
    return Picture(13);
}

QIcon NotesIcon()
{
    return Picture(18);
}

QIcon FolderIcon(int picture)
{
    static QHash<int, QIcon> cache;
    return cached(cache, picture, makeFolder);
}
}
