#pragma once

#include "platform/pim/PimStore.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace pim {

// Reads the events (todos false) or tasks (todos true) of an iCalendar text.
// Events get subject, Body, Start, End, AllDayEvent and RecurrenceRule;
// tasks subject, Body, Importance, Status, StartDate, DueDate and
// RecurrenceRule. Times with a TZID or in UTC come in local time, floating
// times are taken as local. False with *error set when the text is not
// iCalendar or one of its entries has no usable start; never crashes.
bool ReadICalendar(const QByteArray& data, bool todos, std::vector<Item>* items, QString* error);

// The UIDs of the events and tasks of a text ("" entries left out).
QStringList ICalendarUids(const QByteArray& data);

// existing with the entry of the item's UID rewritten (only the properties
// the item maps), or a new calendar holding the entry when existing is empty.
// False with *error set when existing cannot be read.
bool WriteICalendar(const QByteArray& existing, const Item& item, QByteArray* out, QString* error);

// The first start of the rule on or after the day notBefore; start itself
// when it is already there, an invalid QDateTime when the rule ends earlier
// or cannot be read.
QDateTime NextOccurrence(const QString& rrule, const QDateTime& start, bool allDay, const QDate& notBefore);

// FREQ and INTERVAL and BYDAY of a rule, as the rule text has them.
struct RecurrenceParts
{
    QString frequency; // "DAILY", "WEEKLY", ...; "" when unreadable
    int interval = 1;
    QStringList byDay; // "MO", "WE", ... without numbers
};
RecurrenceParts ParseRecurrence(const QString& rrule);

} // namespace pim
