#pragma once

#include "model/ViewRules.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class clsItem;
class clsItems;

// The month calendar's six weeks: 42 cells numbered 1 to 42 row by row from
// the top left, Sunday first. Cell 1 is the Sunday before the month's first
// day (a whole week before it when the first is itself a Sunday), so cell 14
// always lies in the month.
class CalendarMonth
{
public:
    static constexpr int kCells = 42;
    // The range the month picker allows; the calendar steps within it.
    static QDate FirstDay() { return QDate(1753, 1, 1); }
    static QDate LastDay() { return QDate(9999, 12, 31); }

    explicit CalendarMonth(const QDate& anyDayOfMonth);

    QDate CellDay(int n) const { return m_cell1.addDays(n - 1); }
    // Cell of a day, -1 when the day is not among the 42.
    int CellOfDay(const QDate& day) const;
    // The month's reference day (cell 14): its month and year are the title's.
    QDate ReferenceDay() const { return CellDay(14); }
    bool InMonth(const QDate& day) const;
    // "March, 2003".
    QString Title() const;

    static int Column(int n) { return (n - 1) % 7; }
    static int Row(int n) { return (n - 1) / 7; }

private:
    QDate m_cell1;
};

// The first day of the month before (delta -1) or after (+1) the month of
// day; nothing when that month lies outside the calendar's range.
std::optional<QDate> StepMonth(const QDate& day, int delta);

// Dated, not done, in the selected folder and matching the Find text. The
// view filters of the list (Today, Week, ...) do not apply. The item's
// Visible flag is left as it was.
bool IsOnCalendar(clsItem& item, const ViewContext& ctx);

// One drawn line of the calendar: the item at collection position index on
// line `line` (0-based) of cell `cell`.
struct CalendarLine
{
    int index;
    int cell;
    int line;
    bool startDay; // the due day (a time text may lead); else a following day
};

// Every line of the month in drawing order: items in collection order, each
// on its due day and, when it has a length in days and no time, on each
// following day among the 42. Lines that do not fit a cell are listed too.
std::vector<CalendarLine> CalendarLines(clsItems& items, const CalendarMonth& month, const ViewContext& ctx);

// Collection position of the item on line `line` (0-based) of cell n, -1 if none.
int CalendarItemAt(clsItems& items, const CalendarMonth& month, const ViewContext& ctx, int cell, int line);

// A line's text: "03:05p Dentist" for a timed item on its due day, else the subject.
QString CalendarLineText(const clsItem& item, bool startDay);

// The text shortened with "..." to fit width as measure counts it (a
// negative measure is a failure): the whole text when it fits, else the
// longest beginning of at least one character that fits with "..." after it.
// The whole text when measuring fails.
QString FitText(const QString& text, int width, const std::function<int(const QString&)>& measure);
