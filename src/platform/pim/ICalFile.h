#pragma once

#include "platform/pim/PimStore.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace pim {

// Reads the events (todos false) or tasks (todos true) of an iCalendar text.
// Events get subject, Body, Start, End and AllDayEvent; tasks subject, Body,
// Importance, Status, StartDate and DueDate. Times with a TZID or in UTC come
// in local time, floating times are taken as local. A repeating entry also
// gets RecurrenceRule, RecurrenceStart (its start on the wall clock of its
// own zone), RecurrenceExceptions (its EXDATEs, likewise) and
// MovedOccurrences (its RECURRENCE-ID entries: maps of RecurrenceId, Start
// and End, or Cancelled), and is one item however many of those it has.
// LastModified (UTC) is the entry's LAST-MODIFIED, else its DTSTAMP.
// False with *error set when the text is not iCalendar or some of its entries
// have no usable start: those are left out, the others are still added.
// Never crashes.
bool ReadICalendar(const QByteArray& data, bool todos, std::vector<Item>* items, QString* error);

// existing without the events and tasks of uid. *empty is true when no
// entry is left (the file can go); out is then empty.
bool RemoveICalendarEntry(const QByteArray& existing, const QString& uid, QByteArray* out, bool* empty, QString* error);

// The UIDs of the events and tasks of a text ("" entries left out), once each.
QStringList ICalendarUids(const QByteArray& data);

// existing with the entry of the item's UID rewritten (only the properties
// the item maps), or a new calendar holding the entry when existing is empty.
// Timed events are written on this machine's zone with its VTIMEZONE; an
// event of no length has no DTEND. A RecurrenceRule property ("" for none)
// replaces the file's rule unless that repeats on the same days. A repeating
// entry whose start is still an occurrence of the file's series keeps the
// series' first day. A LastModified property is written as LAST-MODIFIED and
// DTSTAMP (else the time of writing).
// False with *error set when existing cannot be read.
bool WriteICalendar(const QByteArray& existing, const Item& item, QByteArray* out, QString* error);

// The first start of the rule on or after the day notBefore, in local time;
// start itself when it is already there; an invalid QDateTime when the rule
// ends earlier or cannot be read. The rule runs on start's own zone (a
// QDateTime in a QTimeZone or UTC). Starts the exceptions name are skipped.
QDateTime NextOccurrence(const QString& rrule, const QDateTime& start, bool allDay, const QDate& notBefore,
    const QList<QDateTime>& exceptions = {});

// The first occurrence of a repeating entry read by ReadICalendar whose day
// is notBefore or later: the rule's, less its exceptions, with moved
// occurrences at their new time. Local times; start invalid when there is
// none, end invalid when the entry has no end.
struct Occurrence
{
    QDateTime start;
    QDateTime end;
};
Occurrence NextOccurrence(const Item& entry, const QString& startName, const QString& endName, bool allDay,
    const QDate& notBefore);

// FREQ and INTERVAL and BYDAY of a rule, as the rule text has them.
struct RecurrenceParts
{
    QString frequency; // "DAILY", "WEEKLY", ...; "" when unreadable
    int interval = 1;
    QStringList byDay; // "MO", "WE", ... without numbers
};
RecurrenceParts ParseRecurrence(const QString& rrule);

} // namespace pim
