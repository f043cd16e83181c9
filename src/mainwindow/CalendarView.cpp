/*
 * Draws a six-week month grid in twips and turns mouse input into selection, drags to another day,
 * and open or new-item requests. SetArea fixes the day area and cell sizes that hit-testing,
 * LinePoint and painting all share. Mouse positions are turned into twips relative to the day
 * area, below the heading band. Items come from App().Items, filtered by the calendar rules under
 * the provider's context. The selected item is the one with a non-zero calSelected;
 * SelectCalendarItem marks at most one item, and paintEvent highlights it. The widget starts
 * hidden, on today's month.
 */
#include "mainwindow/CalendarView.h"

#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "mainwindow/ItemCommands.h"
#include "mainwindow/TwipPainter.h"
#include "mainwindow/Twips.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>

#include <cmath>

namespace {
// Red sits in the lowest byte, green in the next and blue in the third; for example, 0x0000FF
// gives pure red.
QColor fromRgbValue(qint32 v)
{
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

const char* const kWeekdays[]
    = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
} // namespace

QColor CalendarKindColour(const QString& kind)
{
    return fromRgbValue(ItemKindColour(kind));
}

bool CalendarKindBold(const QString& kind)
{
    // Only the critical kind is drawn bold; every other kind, including an empty one, is normal
    // weight.
    return kind == kKindCritical;
}

CalendarView::CalendarView(QWidget* parent)
    : QWidget(parent)
    , m_date(Clock::today())
{
    setObjectName(QStringLiteral("CalendarView"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    hide();
}

ViewContext CalendarView::context() const
{
    // Without a provider, the rules see a default-constructed context.
    return m_context ? m_context() : ViewContext();
}

double CalendarView::scale() const
{
    // Pixels per twip, the factor TwipPainter uses to map the twip drawing onto the screen.
    return 1.0 / TwipsPerPixelX(this);
}

void CalendarView::SetArea(int x0, int y0, int x1, int y1)
{
    // Negative extents clamp to zero. The cells are the area split into 7 columns and 6 rows and
    // rounded; for example, 7000 by 3000 twips gives cells of 1000 by 500.
    m_w = std::max(0, x1 - x0);
    m_h = std::max(0, y1 - y0);
    m_cw = static_cast<int>(std::lround(m_w / 7.0));
    m_ch = static_cast<int>(std::lround(m_h / 6.0));
    // One pixel more each way for the right and bottom outlines.
    setGeometry(TwipsToPixelsX(this, x0), TwipsToPixelsY(this, y0 - kHeadingHeight),
        TwipsToPixelsX(this, m_w) + 2, TwipsToPixelsY(this, m_h + kHeadingHeight) + 2);
    update();
}

void CalendarView::SetCalendarDate(const QDate& day)
{
    // An invalid date, or a day outside the range CalendarMonth allows, is ignored and the current
    // month stays.
    if (!day.isValid() || day < CalendarMonth::FirstDay() || day > CalendarMonth::LastDay())
        return;
    m_date = day;
    update();
}

void CalendarView::RefreshToday()
{
    // Each paint sets m_drawnToday, so a hidden calendar, or one already drawn for today, costs no
    // repaint.
    if (isVisible() && m_drawnToday != Clock::today())
        update();
}

QPointF CalendarView::toTwips(const QPoint& pos) const
{
    // The y value is shifted up by the heading band, so a point in the heading gets a negative y
    // and falls outside the area.
    return QPointF(pos.x() * TwipsPerPixelX(this), pos.y() * TwipsPerPixelY(this) - kHeadingHeight);
}

bool CalendarView::inArea(const QPoint& pos) const
{
    const QPointF t = toTwips(pos);
    // Both far edges are inside, which is why CellFromPoint clamps its column and row.
    return t.x() >= 0 && t.x() <= m_w && t.y() >= 0 && t.y() <= m_h;
}

int CalendarView::CellFromPoint(const QPoint& pos) const
{
    if (!inArea(pos) || m_cw <= 0 || m_ch <= 0)
        return -1;
    const QPointF t = toTwips(pos);
    // The far edges belong to the last column and row.
    const int column = std::clamp(static_cast<int>(std::floor(t.x() / m_cw)) + 1, 1, 7);
    const int row = std::clamp(static_cast<int>(std::floor(t.y() / m_ch)) + 1, 1, 6);
    // Cells are numbered row by row from 1, so row 2, column 3 gives 10. Six rows of seven give 1
    // to 42.
    return (row - 1) * 7 + column;
}

QPoint CalendarView::LinePoint(int n, int line) const
{
    // The horizontal centre of the cell, and the vertical middle of the given line below the day
    // band. The heading height is added back because the result is in widget pixels.
    const double x = CellLeft(n) + m_cw / 2.0;
    const double y = kHeadingHeight + CellTop(n) + kBand + line * kLine + kLine / 2.0;
    return QPoint(TwipsToPixelsX(this, x), TwipsToPixelsY(this, y));
}

bool CalendarView::IsOnCalendar(int index) const
{
    clsItems* items = App().Items.get();
    clsItem* item = items ? items->Item(index) : nullptr;
    // An index with no item, or an item the calendar rules hide in the current context, is not on
    // the calendar.
    return item && ::IsOnCalendar(*item, context());
}

int CalendarView::SelectedIndex() const
{
    clsItems* items = App().Items.get();
    if (!items)
        return -1;
    const ViewContext ctx = context();
    // Items are 1-based, and the lowest marked index that passes the rules wins.
    for (int i = 1; i <= items->count(); ++i) {
        clsItem* item = items->Item(i);
        if (item->calSelected != 0 && ::IsOnCalendar(*item, ctx))
            return i;
    }
    return -1;
}

int CalendarView::SelectCalendarItem(const QPoint& pos)
{
    clsItems* items = App().Items.get();
    if (!items)
        return -1;
    int found = -1;
    const int n = CellFromPoint(pos);
    if (n >= 1) {
        const QPointF t = toTwips(pos);
        // Above the first line (the day band) the line number is negative.
        const int k = static_cast<int>(std::floor((t.y() - CellTop(n) - kBand) / kLine));
        // A line that is not drawn cannot be picked.
        if (k >= 0 && LineFits(k, m_ch))
            found = CalendarItemAt(*items, Month(), context(), n, k);
    }
    // Every item's mark is rewritten, so only the found item keeps -1. A miss (found = -1) clears
    // all marks.
    for (int i = 1; i <= items->count(); ++i)
        items->Item(i)->calSelected = i == found ? -1 : 0;
    update();
    return found;
}

void CalendarView::stepMonth(int delta)
{
    // StepMonth yields nothing outside the allowed range, so the month stays. The pressed cell is
    // forgotten either way, since its number now stands for another day.
    if (const std::optional<QDate> day = StepMonth(m_date, delta))
        m_date = *day;
    m_pressed = -1;
    update();
}

void CalendarView::Previous()
{
    stepMonth(-1);
}

void CalendarView::Next()
{
    stepMonth(1);
}

void CalendarView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Presses outside the day area, including the heading, do nothing and start no drag.
    if (!inArea(pos))
        return;
    if (event->button() == Qt::RightButton) {
        // A right click selects without starting a drag, and asks for the pop-up only when it
        // lands on an item line.
        IdleGuard idle;
        unsetCursor();
        if (SelectCalendarItem(pos) >= 1)
            Q_EMIT popupRequested(event->globalPosition().toPoint());
        return;
    }
    setCursor(Qt::SizeAllCursor);
    const int n = CellFromPoint(pos);
    // A left press makes its cell the drag origin, the highlight and the pressed cell. A later
    // double-click on an empty spot uses the pressed cell for its new item.
    m_dragOrigin = n;
    m_highlighted = n;
    m_pressed = n;
    SelectCalendarItem(pos);
}

void CalendarView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves are tracked only after a left press inside the day area.
    if (m_dragOrigin < 1)
        return;
    const QPoint pos = event->position().toPoint();
    const int n = CellFromPoint(pos);
    // Outside the day area, the forbidden cursor shows that the drop is refused, and the highlight
    // goes (n = -1).
    setCursor(n >= 1 ? Qt::SizeAllCursor : Qt::ForbiddenCursor);
    if (n != m_highlighted) {
        m_highlighted = n;
        update();
    }
}

void CalendarView::mouseReleaseEvent(QMouseEvent* event)
{
    m_highlighted = -1;
    unsetCursor();
    // The origin is read and reset before the right-button return, so any release ends a drag.
    const int origin = m_dragOrigin;
    m_dragOrigin = -1;
    if (event->button() == Qt::RightButton)
        return;
    const QPoint pos = event->position().toPoint();
    const int n = CellFromPoint(pos);
    // Only a drag that began on a day of this calendar moves anything.
    clsItems* items = App().Items.get();
    const int index = SelectedIndex();
    // The item moves only when the release lands on a different cell from the press. For example,
    // origin 10 and release 12 set the selected item's day to cell 12's date.
    if (origin >= 1 && n >= 1 && n != origin && items && index >= 1)
        SetDayAt(*items, index, DateToDouble(Month().CellDay(n)));
    update();
}

void CalendarView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A marked visible item wins over the day. The press before the double-click has already
    // selected the line under the pointer.
    const int index = SelectedIndex();
    if (index >= 1)
        Q_EMIT openRequested(index);
    else if (m_pressed >= 1)
        Q_EMIT newItemRequested(Month().CellDay(m_pressed));
}

void CalendarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TwipPainter tp(painter, scale(), font());
    const CalendarMonth month = Month();
    const QDate today = Clock::today();
    // Remembered so that RefreshToday can tell when the date has changed.
    m_drawnToday = today;
    const double x0 = 0;
    const double y0 = kHeadingHeight;
    const double w = m_w;

    tp.fill(x0, y0 - kHeadingHeight, w, kHeadingHeight, QColor(225, 225, 255));
    tp.setFont(14, true, Qt::black);
    const QString title = month.Title();
    // The title is centred over the full width. The heading texts sit at fixed twip offsets above
    // the day area, 650 for the title and 250 for the weekday names.
    tp.text(x0 + std::floor(w / 2) - std::floor(tp.textWidth(title) / 2), y0 - 650, title);
    tp.setFont(10, false, Qt::black);
    for (int k = 1; k <= 7; ++k) {
        const QString name = QLatin1String(kWeekdays[k - 1]);
        // Each weekday name is centred in its column: the column's centre is m_cw*k minus half of
        // m_cw, and half the text width is taken off that.
        tp.text(x0 + m_cw * k - std::floor(m_cw / 2.0) - std::floor(tp.textWidth(name) / 2), y0 - 250, name);
    }

    for (int n = 1; n <= CalendarMonth::kCells; ++n) {
        const double x = x0 + CellLeft(n);
        const double y = y0 + CellTop(n);
        const QDate d = month.CellDay(n);
        const bool isToday = d == today;
        // Days outside the shown month get OtherMonthColour. Today always stays white and gets its
        // own darker band.
        tp.fill(x, y, m_cw, m_ch, isToday || month.InMonth(d) ? QColor(Qt::white) : OtherMonthColour);
        tp.fill(x, y, m_cw, kBand, isToday ? QColor(128, 128, 255) : BandColour);
    }
    // Outlines after every fill: neighbours share their edges.
    for (int n = 1; n <= CalendarMonth::kCells; ++n) {
        const double x = x0 + CellLeft(n);
        const double y = y0 + CellTop(n);
        const QDate d = month.CellDay(n);
        const bool isToday = d == today;
        tp.outline(x, y, m_cw, m_ch, Qt::black);
        if (isToday)
            tp.setFont(12, true, Qt::white);
        else
            tp.setFont(12, month.InMonth(d), Qt::blue);
        const QString number = QString::number(d.day());
        // The day number is right-aligned in the band, 15 twips from the cell's right edge.
        tp.text(x + m_cw - tp.textWidth(number) - 15, y - 20, number);
        const qint16 phase = MoonPhase(DateToDouble(d));
        // Only phases 3 and 1 get a disc, white for 3 and grey for 1, centred near the band's left
        // end.
        if (phase == 3 || phase == 1)
            tp.disc(x + std::floor(kBand / 2.0), y + kBand / 2.0 - 5, std::floor(kBand / 2.0) - 50,
                phase == 3 ? QColor(Qt::white) : QColor(128, 128, 128), QColor(66, 66, 66));
    }

    if (clsItems* items = App().Items.get()) {
        const std::vector<CalendarLine> lines = CalendarLines(*items, month, context());
        for (const CalendarLine& l : lines) {
            // A crowded day shows only the lines that end inside its cell. SelectCalendarItem uses
            // the same test, so the lines that are not drawn cannot be picked.
            if (!LineFits(l.line, m_ch))
                continue;
            const clsItem& item = *items->Item(l.index);
            const double x = x0 + CellLeft(l.cell);
            const double top = y0 + CellTop(l.cell) + kBand + l.line * kLine;
            const bool selected = item.calSelected != 0;
            // A selected line is filled with SelectionColour, 20 twips in from each side, and its
            // text is drawn in white.
            if (selected)
                tp.fill(x + 20, top, m_cw - 40, kLine, SelectionColour);
            tp.setFont(9, CalendarKindBold(item.priority),
                selected ? QColor(Qt::white) : CalendarKindColour(item.priority));
            // The text is cut to the cell width less 40 twips, and the widths are compared in
            // pixels through the painter.
            const QString text = FitText(CalendarLineText(item, l.startDay), tp.px(m_cw - 40),
                [&tp](const QString& s) { return tp.px(tp.textWidth(s)); });
            tp.text(x + 40, top, text);
        }
    }

    // The drag target gets a 2-pixel black frame, inset one pixel so that it stays inside the
    // cell.
    if (m_highlighted >= 1) {
        const double x = x0 + CellLeft(m_highlighted);
        const double y = y0 + CellTop(m_highlighted);
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(tp.rect(x, y, m_cw, m_ch).adjusted(1, 1, -1, -1));
    }
}
