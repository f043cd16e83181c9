#include "app/core/modDates.h"

#include <QLocale>

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMaxDays = 2958466.0; // 10000-01-01
constexpr double kMinDays = 657434.0; // days from 100-01-01 to the epoch

// Splits a date double into whole days and seconds of the day. The fraction
// is the time of day whatever the sign of the day part (-1.25 is 1899-12-29 06:00).
void split(double d, qint64& days, int& secs)
{
    if (!std::isfinite(d)) {
        days = 0;
        secs = 0;
        return;
    }
    // Clamp outside the range a stored date may hold (100-01-01 to 9999-12-31).
    if (d >= kMaxDays)
        d = kMaxDays - 1.0 / 86400.0;
    if (d <= -(kMinDays + 1.0))
        d = -(kMinDays + 86399.0 / 86400.0);
    double whole = std::trunc(d);
    double frac = std::fabs(d - whole);
    auto s = static_cast<qint64>(std::llround(frac * 86400.0));
    days = static_cast<qint64>(whole);
    if (s >= 86400) {
        // Rounding up to midnight gives the next calendar day, which is one
        // day later on either side of 1899-12-30 (-1.9999999 is 1899-12-30).
        s -= 86400;
        days += 1;
    }
    if (days >= static_cast<qint64>(kMaxDays)) {
        days = static_cast<qint64>(kMaxDays) - 1;
        s = 86399;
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
    // split keeps the day within 100-01-01..9999-12-31, where the day count
    // from the epoch is the calendar's own: no QDate round trip needed.
    qint64 days;
    int secs;
    split(d, days, secs);
    return days;
}

int DoubleSecondsOfDay(double d)
{
    qint64 days;
    int secs;
    split(d, days, secs);
    return secs;
}

namespace {
template<typename T>
int sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
}

int CompareDays(double a, double b)
{
    // The day number orders calendar days exactly as year, month, day do.
    return sign(DoubleDayNumber(a), DoubleDayNumber(b));
}

int CompareDateTimes(double a, double b)
{
    int c = CompareDays(a, b);
    if (c != 0)
        return c;
    return sign(DoubleSecondsOfDay(a), DoubleSecondsOfDay(b));
}

qint32 DaysBetween(double a, double b)
{
    return static_cast<qint32>(DoubleDayNumber(a) - DoubleDayNumber(b));
}

QString GetMonthName(int month)
{
    static const char* const names[] = { "January", "February", "March", "April", "May", "June", "July",
        "August", "September", "October", "November", "December" };
    if (month < 1 || month > 12)
        return QString();
    return QLatin1String(names[month - 1]);
}

int WeekdayNumber(const QDate& date)
{
    // Qt numbers Monday 1 to Sunday 7.
    return date.dayOfWeek() % 7 + 1;
}

QString DayName(double date)
{
    static const char* const names[] = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
        "Saturday" };
    return QLatin1String(names[WeekdayNumber(DoubleToDate(date)) - 1]);
}

qint16 MoonPhase(double day)
{
    static const struct
    {
        QDate reference;
        qint16 phase;
    } refs[] = {
        { QDate(1987, 12, 13), 4 },
        { QDate(1989, 9, 15), 3 },
        { QDate(1988, 2, 24), 2 },
        { QDate(1989, 5, 5), 1 },
    };
    constexpr double lunarMonth = 29.53059;
    for (const auto& ref : refs) {
        double n = static_cast<double>(DaysBetween(day, DateToDouble(ref.reference)));
        double r = n - std::floor(n / lunarMonth) * lunarMonth;
        if (r < 1.0)
            return ref.phase;
    }
    return -1;
}

QString FormatShortDate(double d)
{
    return QLocale().toString(DoubleToDate(d), QLocale::ShortFormat);
}

QString FormatLongDate(double d)
{
    return QLocale().toString(DoubleToDate(d), QLocale::LongFormat);
}

QString FormatMediumTime(const QTime& t)
{
    int h = t.hour() % 12;
    if (h == 0)
        h = 12;
    return QStringLiteral("%1:%2 %3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QLatin1String("AM") : QLatin1String("PM"));
}

QString FormatMediumTime(double d)
{
    return FormatMediumTime(DoubleToTime(d));
}

double AddSecondsToDate(double d, qint64 secs)
{
    QDateTime utc(DoubleToDate(d), DoubleToTime(d), Qt::UTC);
    utc = utc.addSecs(secs);
    return DateToDouble(utc.date(), utc.time());
}
