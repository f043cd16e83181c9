/*
 * Maps days onto the 42-cell month grid and lays out the calendar's item lines. CalendarLines and
 * CalendarItemAt walk the items in the same order with the same forEachDay, so a cell and line
 * number taken from the drawing map back to the same item. IsOnCalendar decides which items take
 * part, and CalendarLineText and FitText shape each line's text.
 */
#include "model/CalendarMonth.h"

#include "app/core/modDates.h"
#include "model/clsItem.h"
#include "model/clsItems.h"

#include <algorithm>

CalendarMonth::CalendarMonth(const QDate& anyDayOfMonth)
{
    const QDate first(anyDayOfMonth.year(), anyDayOfMonth.month(), 1);
    // dayOfWeek: 1 Monday .. 7 Sunday. A Sunday first day stands in cell 8.
    const int back = first.dayOfWeek() % 7;
    m_cell1 = first.addDays(back == 0 ? -7 : -back);
}

int CalendarMonth::CellOfDay(const QDate& day) const
{
    if (!day.isValid())
        return -1;
    // Cell 1's own day gives 1; days before it or past cell 42 give -1.
    const qint64 n = m_cell1.daysTo(day) + 1;
    return n >= 1 && n <= kCells ? static_cast<int>(n) : -1;
}

bool CalendarMonth::InMonth(const QDate& day) const
{
    const QDate ref = ReferenceDay();
    return day.year() == ref.year() && day.month() == ref.month();
}

QString CalendarMonth::Title() const
{
    const QDate ref = ReferenceDay();
    // The year is padded with zeros to four digits.
    return GetMonthName(ref.month()) + QStringLiteral(", ") + QStringLiteral("%1").arg(ref.year(), 4, 10, QLatin1Char('0'));
}

std::optional<QDate> StepMonth(const QDate& day, int delta)
{
    if (!day.isValid())
        return std::nullopt;
    // Counts from the 1st, so December 9999 plus one month gives 10000-01-01, which falls past
    // LastDay and yields nothing.
    const QDate target = QDate(day.year(), day.month(), 1).addMonths(delta);
    if (!target.isValid() || target < CalendarMonth::FirstDay() || target > CalendarMonth::LastDay())
        return std::nullopt;
    return target;
}

bool IsOnCalendar(clsItem& item, const ViewContext& ctx)
{
    if (item.HasDate != 1 || item.Done == 1)
        return false;
    // The folder rule marks Visible as it goes; the list's row mapping is
    // built on those marks, so they are put back.
    const qint16 visible = item.Visible;
    const bool inFolder = SetIsFolderVisible(item, ctx);
    item.Visible = visible;
    return inFolder && IsFilterMatch(item, ctx);
}

namespace {
// Calls line(cell, startDay) for each day of the item among the 42 cells.
template <typename F> void forEachDay(const clsItem& item, const CalendarMonth& month, F line)
{
    const QDate start = DoubleToDate(item.DateStart);
    if (!start.isValid())
        return;
    // first may lie before cell 1 or after cell 42; the following days are still checked.
    const qint64 first = month.CellDay(1).daysTo(start) + 1; // cell of the start day, maybe outside
    if (first >= 1 && first <= CalendarMonth::kCells)
        line(static_cast<int>(first), true);
    // Only untimed items with a length in days span cells. Example: first = -2 with a length of 5
    // gives from 3 and to 5, which are cells 1, 2 and 3.
    if (item.xDuration > 0 && item.hasTime == 0) {
        // Only the following days that fall among the cells.
        const qint64 from = std::max<qint64>(1, 1 - first);
        const qint64 to = std::min<qint64>(item.xDuration, CalendarMonth::kCells - first);
        for (qint64 i = from; i <= to; ++i)
            line(static_cast<int>(first + i), false);
    }
}
} // namespace

std::vector<CalendarLine> CalendarLines(clsItems& items, const CalendarMonth& month, const ViewContext& ctx)
{
    std::vector<CalendarLine> lines;
    // One counter per cell, index 0 unused; an item's line number is the order in which it reached
    // that cell.
    int counters[CalendarMonth::kCells + 1] = {};
    for (int i = 1; i <= items.count(); ++i) {
        clsItem& item = *items.Item(i);
        if (!IsOnCalendar(item, ctx))
            continue;
        forEachDay(item, month, [&](int cell, bool startDay) {
            lines.push_back({ i, cell, counters[cell]++, startDay });
        });
    }
    return lines;
}

int CalendarItemAt(clsItems& items, const CalendarMonth& month, const ViewContext& ctx, int cell, int line)
{
    if (cell < 1 || cell > CalendarMonth::kCells || line < 0)
        return -1;
    // j counts the lines already placed in the target cell across all items; the line-th one is
    // the match.
    int j = 0;
    for (int i = 1; i <= items.count(); ++i) {
        clsItem& item = *items.Item(i);
        if (!IsOnCalendar(item, ctx))
            continue;
        bool found = false;
        forEachDay(item, month, [&](int c, bool) {
            if (c == cell && !found && j++ == line)
                found = true;
        });
        if (found)
            return i;
    }
    return -1;
}

QString CalendarLineText(const clsItem& item, bool startDay)
{
    if (!startDay || item.hasTime != 1)
        return item.subject;
    // "03:05 PM" becomes "03:05p".
    const QString time = FormatMediumTime(item.DateStart);
    // The last three characters (a space and AM or PM) are replaced; any time not ending in AM
    // gets p.
    const bool am = time.endsWith(QLatin1String("AM"));
    return time.left(time.size() - 3) + (am ? QLatin1Char('a') : QLatin1Char('p')) + QLatin1Char(' ')
        + item.subject;
}

QString FitText(const QString& text, int width, const std::function<int(const QString&)>& measure)
{
    const int whole = measure(text);
    // The text is returned whole when it fits or when measuring fails.
    if (whole < 0 || whole <= width)
        return text;
    const QString dots = QStringLiteral("...");
    // Tries ever longer beginnings with "..." and stops at the first that is too wide; with a
    // width that holds "Dent..." but not "Denti...", this returns "Dent...".
    for (qsizetype k = 1; k < text.size(); ++k) {
        const int w = measure(text.left(k + 1) + dots);
        if (w < 0)
            return text;
        if (w > width)
            return text.left(k) + dots;
    }
    return text;
}
