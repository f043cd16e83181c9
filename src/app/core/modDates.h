#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Dates are doubles counting days since 1899-12-30 00:00; the fraction is the
// time of day. All conversion to and from Qt's types happens here, rounded to
// the whole second so that repeated round trips never drift.

QDate DoubleToDate(double d);
QTime DoubleToTime(double d);
// Local time. A wall time inside a daylight-saving gap gives an invalid
// QDateTime whose date() and time() still hold it, so DateToDouble brings it
// back exactly; do date arithmetic with AddSecondsToDate and compare doubles.
QDateTime DoubleToDateTime(double d);
double DateToDouble(const QDate& date, const QTime& time = QTime(0, 0));
double DateToDouble(const QDateTime& dt);
// Integer day number (floor for negative dates as well) and seconds of the day.
qint64 DoubleDayNumber(double d);
int DoubleSecondsOfDay(double d);

// -1, 0 or 1 comparing the calendar days of a and b (time of day ignored).
int CompareDays(double a, double b);
// -1, 0 or 1 comparing a and b to the second (fractions of a second ignored).
int CompareDateTimes(double a, double b);
// Calendar day of a minus calendar day of b, in whole days.
qint32 DaysBetween(double a, double b);
// "January" to "December" for 1 to 12, "" otherwise; English always.
QString GetMonthName(int month);
// "Sunday" to "Saturday" for the date's weekday; English always.
QString DayName(double date);
// 1 new moon, 2, 3 full moon, 4, or -1 on other days.
qint16 MoonPhase(double day);
// Weekday numbered 1 Sunday to 7 Saturday.
int WeekdayNumber(const QDate& date);

// The display forms: "Short Date" and "Long Date" from the default locale,
// "Medium Time" as 03:05 PM whatever the locale.
QString FormatShortDate(double d);
QString FormatLongDate(double d);
QString FormatMediumTime(double d);
QString FormatMediumTime(const QTime& t);

// d moved by secs on the wall clock (no time zone, no daylight saving), to the second.
double AddSecondsToDate(double d, qint64 secs);
