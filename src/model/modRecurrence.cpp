#include "model/modRecurrence.h"

#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "model/ItemVocabulary.h"
#include "model/clsItem.h"

namespace {
// Days added by the rules with a fixed step; 0 for the others.
int fixedStep(const QString& rule)
{
    if (rule == kRepeatDaily)
        return 1;
    if (rule == kRepeatWeekly)
        return 7;
    if (rule == kRepeatTwoWeeks)
        return 14;
    if (rule == kRepeatThreeWeeks)
        return 21;
    if (rule == kRepeatFourWeeks)
        return 28;
    return 0;
}

// The next date after day whose day of month is day's: the first later month
// that has that day. Same result as stepping one day at a time.
QDate monthStep(const QDate& day)
{
    const int d = day.day();
    int y = day.year();
    int m = day.month();
    for (int guard = 0; guard < 24; ++guard) {
        if (++m > 12) {
            m = 1;
            ++y;
            if (y == 0)
                y = 1; // there is no year 0
        }
        if (QDate(y, m, 1).daysInMonth() >= d)
            return QDate(y, m, d);
    }
    return day.addDays(1);
}

// The next date after day with the same month and day (29 February waits for
// the next leap year).
QDate yearStep(const QDate& day)
{
    int y = day.year();
    for (int guard = 0; guard < 16; ++guard) {
        if (++y == 0)
            y = 1;
        QDate next(y, day.month(), day.day());
        if (next.isValid())
            return next;
    }
    return day.addDays(1);
}

int weekday(const QDate& d)
{
    return WeekdayNumber(d); // 1 Sunday .. 7 Saturday
}
}

bool IsRepeatingRule(const QString& rule)
{
    for (QLatin1String r : kRepeatRules) {
        if (rule == r)
            return r != kRepeatNone;
    }
    return false;
}

QDate RepeatStep(const QDate& day, const QString& rule)
{
    if (!day.isValid())
        return day;
    if (int step = fixedStep(rule))
        return day.addDays(step);
    if (rule == kRepeatWeekdays) {
        QDate d = day.addDays(1);
        if (weekday(d) == 1)
            d = d.addDays(1);
        if (weekday(d) == 7)
            d = d.addDays(2);
        return d;
    }
    if (rule == kRepeatMonWedFri) {
        QDate d = day.addDays(1);
        while (weekday(d) != 2 && weekday(d) != 4 && weekday(d) != 6)
            d = d.addDays(1);
        return d;
    }
    if (rule == kRepeatTueThu) {
        QDate d = day.addDays(1);
        while (weekday(d) != 3 && weekday(d) != 5)
            d = d.addDays(1);
        return d;
    }
    if (rule == kRepeatMonthly)
        return monthStep(day);
    if (rule == kRepeatThreeMonths)
        return monthStep(monthStep(monthStep(day)));
    if (rule == kRepeatSixMonths) {
        QDate d = day;
        for (int i = 0; i < 6; ++i)
            d = monthStep(d);
        return d;
    }
    if (rule == kRepeatYearly)
        return yearStep(day);
    return day;
}

void clsItem::RepeatRecord()
{
    // A rule outside the table would never move the date, so the catch-up
    // below could not end: such an item is completed like a one-off.
    if (HasDate != 1 || !IsRepeatingRule(RepeatType)) {
        if (HasDate != 1) {
            xReminder = kWarningNone;
            DateStart = Clock::nowDouble();
            HasDate = 1;
            hasTime = 1;
        }
        Done = 1;
        return;
    }

    QDate day = DoubleToDate(DateStart);
    const QTime time = DoubleToTime(DateStart);
    const QDate today = Clock::today();
    if (int step = fixedStep(RepeatType)) {
        // Jump straight to the step that reaches today: the same day the
        // one-step loop ends on, without walking through centuries.
        qint64 behind = day.daysTo(today);
        qint64 steps = behind > 0 ? (behind + step - 1) / step : 1;
        if (steps < 1)
            steps = 1;
        day = day.addDays(steps * step);
    } else {
        do {
            day = RepeatStep(day, RepeatType);
        } while (day < today);
    }
    DateStart = DateToDouble(day, time);
    NextAlarm = DateStart;
    Done = 0;
}

void clsItem::SetNextAlarm()
{
    NextAlarm = DateStart;
    if (hasTime != 1)
        return;
    std::optional<int> lead = WarningLeadMinutes(xReminder);
    if (!lead)
        return;
    NextAlarm = AddSecondsToDate(DateStart, -60LL * *lead);
}

void RepeatAfter(clsItem& item, double now)
{
    if (item.HasDate != 1 || !IsRepeatingRule(item.RepeatType))
        return;
    const QTime time = DoubleToTime(item.DateStart);
    QDate day = DoubleToDate(item.DateStart);
    // Each step moves at least one day, so a day past now ends it.
    while (CompareDateTimes(DateToDouble(day, time), now) <= 0) {
        const QDate next = RepeatStep(day, item.RepeatType);
        if (next <= day)
            return;
        day = next;
    }
    item.DateStart = DateToDouble(day, time);
    item.NextAlarm = item.DateStart;
}
