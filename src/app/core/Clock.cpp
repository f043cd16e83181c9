/*
 * Serves "now" from a pinned value when one is set, and from the system clock otherwise. setNow
 * and advance pin the value; reset unpins it.
 */
#include "app/core/Clock.h"

#include "app/core/modDates.h"

#include <optional>

namespace {
std::optional<QDateTime>& pinned()
{
    static std::optional<QDateTime> value;
    return value;
}
}

QDateTime Clock::now()
{
    if (pinned())
        return *pinned();
    return QDateTime::currentDateTime();
}

double Clock::nowDouble()
{
    return DateToDouble(now());
}

double Clock::todayDouble()
{
    return DateToDouble(today());
}

void Clock::setNow(const QDateTime& fixed)
{
    pinned() = fixed;
}

void Clock::advance(qint64 seconds)
{
    // Advancing an unpinned clock pins it at the system time plus the given seconds.
    pinned() = now().addSecs(seconds);
}

void Clock::reset()
{
    pinned().reset();
}
