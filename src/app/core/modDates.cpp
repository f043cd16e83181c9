#include "app/core/modDates.h"

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);

// Splits a date double into whole days and seconds of the day. The fraction
// is the time of day whatever the sign of the day part (-1.25 is 1899-12-29 06:00).
void split(double d, qint64& days, int& secs)
{
    if (!std::isfinite(d)) {
        days = 0;
        secs = 0;
        return;
    }
    // Clamp far outside any calendar Qt can represent.
    if (d > 2.9e6)
        d = 2.9e6;
    if (d < -6.5e5)
        d = -6.5e5;
    double whole = std::trunc(d);
    double frac = std::fabs(d - whole);
    auto s = static_cast<qint64>(std::llround(frac * 86400.0));
    days = static_cast<qint64>(whole);
    if (s >= 86400) {
        s -= 86400;
        days += (d < 0) ? -1 : 1;
    }
    secs = static_cast<int>(s);
}
}

QDate DoubleToDate(double d)
{
    qint64 days;
    int secs;
    split(d, days, secs);
    return kEpoch.addDays(days);
}

QTime DoubleToTime(double d)
{
    qint64 days;
    int secs;
    split(d, days, secs);
    return QTime(0, 0).addSecs(secs);
}

QDateTime DoubleToDateTime(double d)
{
    return QDateTime(DoubleToDate(d), DoubleToTime(d));
}

double DateToDouble(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return 0.0;
    qint64 days = kEpoch.daysTo(date);
    int secs = time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
    double frac = secs / 86400.0;
    return days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
}

double DateToDouble(const QDateTime& dt)
{
    return DateToDouble(dt.date(), dt.time());
}

qint64 DoubleDayNumber(double d)
{
    return kEpoch.daysTo(DoubleToDate(d));
}

int DoubleSecondsOfDay(double d)
{
    qint64 days;
    int secs;
    split(d, days, secs);
    return secs;
}
