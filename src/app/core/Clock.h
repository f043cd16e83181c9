#pragma once

#include <QDateTime>

// The one source of "now" for the whole program. Tests pin or move it; nothing
// else may ask the system for the current time.
class Clock
{
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    // Days since 1899-12-30 with the time of day as fraction, to the second.
    static double nowDouble();
    static double todayDouble();

    static void setNow(const QDateTime& fixed);
    static void advance(qint64 seconds);
    static void reset();
};
