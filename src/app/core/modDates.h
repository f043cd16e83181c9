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
QDateTime DoubleToDateTime(double d);
double DateToDouble(const QDate& date, const QTime& time = QTime(0, 0));
double DateToDouble(const QDateTime& dt);
// Integer day number (floor for negative dates as well) and seconds of the day.
qint64 DoubleDayNumber(double d);
int DoubleSecondsOfDay(double d);
