#pragma once

#include "model/CalendarMonth.h"
#include "model/ViewRules.h"

#include <QColor>
#include <QDate>
#include <QWidget>

#include <functional>

class clsItems;
class TwipPainter;

// The month calendar drawn in the list's place: six weeks of day cells with
// the items due on each day, one line each. A click selects the line under
// the pointer (the item's calSelected mark), a drag moves the selected item
// to another day, a double-click opens it or, on an empty part of a day,
// asks for a new item on that day; a right-click on a line asks for the
// item pop-up menu.
//
// Lengths are in twips. The area (X0, Y0, X1, Y1) is given in the parent's
// twips; the widget covers it and the heading band above it.
class CalendarView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeadingHeight = 675;
    static constexpr int kBand = 250;
    static constexpr int kLine = 175;

    explicit CalendarView(QWidget* parent = nullptr);

    // The window state IsOnCalendar reads (folder, subfolders, Find text).
    void setContextProvider(std::function<ViewContext()> provider) { m_context = std::move(provider); }

    void SetArea(int x0, int y0, int x1, int y1);
    int AreaWidth() const { return m_w; }
    int AreaHeight() const { return m_h; }
    int CellWidth() const { return m_cw; }
    int CellHeight() const { return m_ch; }
    int CellLeft(int n) const { return CalendarMonth::Column(n) * m_cw; }
    int CellTop(int n) const { return CalendarMonth::Row(n) * m_ch; }

    // Any day of the month shown.
    QDate CalendarDate() const { return m_date; }
    void SetCalendarDate(const QDate& day);
    CalendarMonth Month() const { return CalendarMonth(m_date); }

    // Redraws (the window keeps nothing drawn by itself; Qt asks again).
    void DrawCalendar() { update(); }
    // Redraws when the day changed since the last drawing (today's band moves).
    void RefreshToday();

    // Cell under a point in this widget's pixels; -1 outside the day area.
    int CellFromPoint(const QPoint& pos) const;
    // Centre of line `line` (0-based) of cell n, in this widget's pixels.
    QPoint LinePoint(int n, int line) const;
    // Selects the item on the line under pos (clearing every other mark) and
    // returns its position, -1 when no line is there.
    int SelectCalendarItem(const QPoint& pos);
    // The first marked item that the calendar shows, -1 if none: a mark left
    // from before a folder change, a filter or a Done counts for nothing.
    int SelectedIndex() const;
    bool IsOnCalendar(int index) const;

    // The month before or after; outside the picker's range nothing changes.
    void Previous();
    void Next();

    int DragOrigin() const { return m_dragOrigin; }
    int HighlightedCell() const { return m_highlighted; }
    int PressedCell() const { return m_pressed; }

    QColor SelectionColour { 0, 0, 255 };
    QColor BandColour { 225, 225, 255 };
    QColor OtherMonthColour { 225, 225, 255 };

    // Lines of a cell that end inside it.
    static bool LineFits(int line, int cellHeight) { return cellHeight > kBand + (line + 1) * kLine; }

Q_SIGNALS:
    void openRequested(int index);
    void newItemRequested(const QDate& day);
    void popupRequested(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    ViewContext context() const;
    double scale() const;
    QPointF toTwips(const QPoint& pos) const;
    bool inArea(const QPoint& pos) const;
    void stepMonth(int delta);

    std::function<ViewContext()> m_context;
    QDate m_date;
    QDate m_drawnToday;
    int m_w = 0, m_h = 0, m_cw = 0, m_ch = 0;
    int m_dragOrigin = -1;
    int m_highlighted = -1;
    int m_pressed = -1;
};

// The kind colour and weight of an item's calendar line.
QColor CalendarKindColour(const QString& kind);
bool CalendarKindBold(const QString& kind);
