#include "platform/pim/ICalFile.h"

#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace pim {
namespace {

struct ComponentFree
{
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

void initLibical()
{
    static const bool done = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    Q_UNUSED(done);
}

// The library reads a long line in time that grows with the square of its
// length (a 20 MB line takes minutes) but folded lines in linear time, and
// folding does not change what a file says: long lines are folded first.
QByteArray foldLongLines(const QByteArray& data)
{
    constexpr qsizetype kLong = 4096;
    constexpr qsizetype kPiece = 72;
    qsizetype start = 0;
    bool any = false;
    while (start < data.size() && !any) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        any = end - start > kLong;
        start = end + 1;
    }
    if (!any)
        return data;
    QByteArray out;
    out.reserve(data.size() + data.size() / kPiece * 3 + 16);
    start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        const qsizetype next = end < 0 ? data.size() : end + 1;
        if (end < 0)
            end = data.size();
        if (end - start <= kLong) {
            out.append(data.constData() + start, next - start);
        } else {
            for (qsizetype i = start; i < end; i += kPiece) {
                if (i > start)
                    out.append("\r\n ");
                out.append(data.constData() + i, std::min(kPiece, end - i));
            }
            out.append(data.constData() + end, next - end);
        }
        start = next;
    }
    return out;
}

ComponentPtr parse(const QByteArray& data)
{
    initLibical();
    const QByteArray text = foldLongLines(data) + '\0';
    icalcomponent* c = icalparser_parse_string(text.constData());
    icalerror_clear_errno();
    return ComponentPtr(c);
}

QString fromUtf8(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// The text without the blanks that lead or end it: the library skips them
// when it reads a line, so they would not survive a rewrite.
QString withoutOuterBlanks(const QString& text)
{
    const auto blank = [&text](qsizetype i) {
        return text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t');
    };
    qsizetype lead = 0;
    while (lead < text.size() && blank(lead))
        ++lead;
    qsizetype end = text.size();
    while (end > lead && blank(end - 1))
        --end;
    return text.mid(lead, end - lead);
}

// An entry's UID without control characters or outer blanks: the library
// drops them when it writes or reads, and the identity must survive a
// rewrite of the file.
QString uidOf(icalcomponent* c)
{
    QString uid = fromUtf8(icalcomponent_get_uid(c));
    uid.removeIf([](QChar ch) { return ch.unicode() < 0x20 || ch.unicode() == 0x7f; });
    return withoutOuterBlanks(uid);
}

QString propertyText(icalcomponent* c, icalproperty_kind kind)
{
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    if (!p)
        return {};
    // Text comes unescaped ("a, b" where the file has "a\, b"); a rule as written.
    icalvalue* v = icalproperty_get_value(p);
    if (v && icalvalue_isa(v) == ICAL_TEXT_VALUE) {
        // Control characters other than line breaks and tabs are dropped, as
        // the library drops them when it writes, and so are the blanks that
        // lead or end the text, which it skips when it reads: a rewrite keeps
        // the text.
        QString text = fromUtf8(icalvalue_get_text(v));
        text.removeIf([](QChar ch) {
            const char16_t u = ch.unicode();
            return (u < 0x20 && u != '\n' && u != '\t') || u == 0x7f;
        });
        return withoutOuterBlanks(text);
    }
    return fromUtf8(icalproperty_get_value_as_string(p));
}

// The IANA zone a TZID names: the name itself, the name after a prefix
// ("/freeassociation.sourceforge.net/Europe/Berlin"), a Windows zone name
// ("Eastern Standard Time"), or the location the file's VTIMEZONE gives.
QTimeZone zoneNamed(const QByteArray& tzid, icaltimezone* defined)
{
    const auto known = [](const QByteArray& id) { return !id.isEmpty() && QTimeZone::isTimeZoneIdAvailable(id); };
    if (known(tzid))
        return QTimeZone(tzid);
    for (qsizetype slash = tzid.indexOf('/'); slash >= 0; slash = tzid.indexOf('/', slash + 1)) {
        if (known(tzid.mid(slash + 1)))
            return QTimeZone(tzid.mid(slash + 1));
    }
    const QByteArray windows = QTimeZone::windowsIdToDefaultIanaId(tzid.trimmed());
    if (known(windows))
        return QTimeZone(windows);
    if (defined) {
        if (const char* location = icaltimezone_get_location(defined)) {
            if (known(QByteArray(location)))
                return QTimeZone(QByteArray(location));
        }
    }
    return {};
}

// A time of a DTSTART, DTEND, DUE, EXDATE or RECURRENCE-ID property.
struct TimeValue
{
    QDateTime local; // in local time; a date at 00:00
    QDateTime own; // the file's wall clock in the entry's own zone (UTC, a zone, or local when floating)
    bool isDate = false;
    bool valid() const { return local.isValid(); }
};

// The library writes no time after the year 3000 (zeros instead, which no
// program reads back): a later one is written as the last day of 2999, so
// the file survives a rewrite with every entry still readable.
icaltimetype writable(icaltimetype t)
{
    if (t.year > 2999) {
        t.year = 2999;
        t.month = 12;
        t.day = 31;
        t.hour = t.minute = t.second = 0;
    }
    return t;
}

// An item's time as the library can write it, with the zone it is in.
QDateTime writableTime(const QDateTime& t)
{
    static const QDateTime latest(QDate(2999, 12, 31), QTime(0, 0));
    return t.isValid() && t > latest ? latest : t;
}

void makeTimesWritable(icalcomponent* c)
{
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
        icalvalue* value = icalproperty_get_value(p);
        if (!value)
            continue;
        const icalvalue_kind kind = icalvalue_isa(value);
        if (kind != ICAL_DATE_VALUE && kind != ICAL_DATETIME_VALUE)
            continue;
        const icaltimetype t = icalvalue_get_datetime(value);
        if (t.year > 2999)
            icalvalue_set_datetime(value, writable(t));
    }
    for (icalcomponent* sub = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); sub;
         sub = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        makeTimesWritable(sub);
}

TimeValue readTime(icalcomponent* root, icalproperty* p, const icaltimetype& t)
{
    TimeValue v;
    if (icaltime_is_null_time(t) || t.month < 1 || t.month > 12)
        return v;
    // Any year QDate holds is a date (9999 too): the library's own check
    // stops at 3000.
    const QDate date(t.year, t.month, t.day);
    if (!date.isValid())
        return v;
    if (t.is_date) {
        v.isDate = true;
        v.local = v.own = QDateTime(date, QTime(0, 0));
        return v;
    }
    const QTime time(t.hour, t.minute, t.second);
    if (!time.isValid())
        return v;
    if (icaltime_is_utc(t)) {
        v.own = QDateTime(date, time, Qt::UTC);
        v.local = v.own.toLocalTime();
        return v;
    }
    icalparameter* tzParam = p ? icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) : nullptr;
    const char* tzid = tzParam ? icalparameter_get_tzid(tzParam) : nullptr;
    if (!tzid || !*tzid) {
        v.local = v.own = QDateTime(date, time);
        return v;
    }
    // A zone the file defines wins for the instant; the zone's rules name
    // the wall clock of later repeats.
    icaltimezone* defined = icalcomponent_get_timezone(root, tzid);
    const QTimeZone zone = zoneNamed(QByteArray(tzid), defined);
    icaltimezone* ical = defined;
    if (!ical && zone.isValid())
        ical = icaltimezone_get_builtin_timezone(zone.id().constData());
    if (!ical)
        ical = icaltimezone_get_builtin_timezone_from_tzid(tzid);
    if (ical) {
        icaltimetype wall = t;
        wall.zone = nullptr;
        const time_t secs = icaltime_as_timet_with_zone(wall, ical);
        v.local = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(secs)).toLocalTime();
    }
    if (zone.isValid()) {
        v.own = QDateTime(date, time, zone);
        if (!v.local.isValid())
            v.local = v.own.toLocalTime();
    } else if (v.local.isValid()) {
        // A zone only the file knows: its offset at this time.
        const qint64 offset = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch() - v.local.toSecsSinceEpoch();
        v.own = QDateTime(date, time, QTimeZone(static_cast<int>(offset)));
    } else {
        // A name nobody knows: taken as local, as a floating time is.
        v.local = v.own = QDateTime(date, time);
    }
    return v;
}

TimeValue readTime(icalcomponent* root, icalproperty* p)
{
    if (!p)
        return {};
    icalvalue* value = icalproperty_get_value(p);
    if (!value)
        return {};
    const icalvalue_kind kind = icalvalue_isa(value);
    if (kind != ICAL_DATE_VALUE && kind != ICAL_DATETIME_VALUE)
        return {};
    return readTime(root, p, icalvalue_get_datetime(value));
}

int importanceOf(int priority)
{
    // 1-4 high, 5 and 0 (undefined) normal, 6-9 low.
    if (priority >= 1 && priority <= 4)
        return 2;
    if (priority >= 6 && priority <= 9)
        return 0;
    return 1;
}

int priorityOf(int importance)
{
    if (importance >= 2)
        return 1;
    if (importance <= 0)
        return 9;
    return 5;
}

bool hasRecurrenceId(icalcomponent* c)
{
    return icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) != nullptr;
}

// The start of an entry as the file has it: DTSTART, or DUE for a task
// without one.
icalproperty* anchorProperty(icalcomponent* c)
{
    if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY))
        return p;
    return icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY);
}

void readRepeat(icalcomponent* root, icalcomponent* c, Item* item)
{
    const QString rrule = propertyText(c, ICAL_RRULE_PROPERTY);
    if (rrule.isEmpty())
        return;
    item->setProperty(QStringLiteral("RecurrenceRule"), rrule);
    const TimeValue anchor = readTime(root, anchorProperty(c));
    if (anchor.valid())
        item->setProperty(QStringLiteral("RecurrenceStart"), anchor.own);
    QVariantList exceptions;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
        const TimeValue ex = readTime(root, p, icalproperty_get_exdate(p));
        if (ex.valid())
            exceptions.append(ex.own);
    }
    if (!exceptions.isEmpty())
        item->setProperty(QStringLiteral("RecurrenceExceptions"), exceptions);
}

// When the entry last changed: LAST-MODIFIED, else DTSTAMP; invalid when
// the file says neither.
QDateTime lastModified(icalcomponent* c)
{
    for (icalproperty_kind kind : { ICAL_LASTMODIFIED_PROPERTY, ICAL_DTSTAMP_PROPERTY }) {
        icalproperty* p = icalcomponent_get_first_property(c, kind);
        if (!p)
            continue;
        const icaltimetype t = kind == ICAL_LASTMODIFIED_PROPERTY ? icalproperty_get_lastmodified(p)
                                                                  : icalproperty_get_dtstamp(p);
        if (icaltime_is_null_time(t) || icaltime_is_date(t))
            continue;
        const QDateTime when(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second),
            icaltime_is_utc(t) ? Qt::UTC : Qt::LocalTime);
        if (when.isValid())
            return when.toUTC();
    }
    return {};
}

bool readEntry(icalcomponent* root, icalcomponent* c, bool todo, Item* item, QString* error)
{
    item->uid = uidOf(c);
    if (const QDateTime changed = lastModified(c); changed.isValid())
        item->setProperty(QStringLiteral("LastModified"), changed);
    item->setProperty(QStringLiteral("subject"), propertyText(c, ICAL_SUMMARY_PROPERTY));
    item->setProperty(QStringLiteral("Body"), propertyText(c, ICAL_DESCRIPTION_PROPERTY));
    readRepeat(root, c, item);
    icalproperty* startProp = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    const TimeValue start = readTime(root, startProp);
    if (startProp && !start.valid()) {
        *error = QStringLiteral("\"%1\" has an unreadable start").arg(item->text(QStringLiteral("subject")));
        return false;
    }
    if (todo) {
        icalproperty* pri = icalcomponent_get_first_property(c, ICAL_PRIORITY_PROPERTY);
        item->setProperty(QStringLiteral("Importance"), importanceOf(pri ? icalproperty_get_priority(pri) : 0));
        icalproperty* st = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY);
        const bool complete = st && icalproperty_get_status(st) == ICAL_STATUS_COMPLETED;
        item->setProperty(QStringLiteral("Status"), complete ? 2 : 0);
        const TimeValue due = readTime(root, icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY));
        item->setProperty(QStringLiteral("StartDate"), start.local);
        item->setProperty(QStringLiteral("DueDate"), due.local);
        return true;
    }
    if (!start.valid()) {
        *error = QStringLiteral("\"%1\" has no start").arg(item->text(QStringLiteral("subject")));
        return false;
    }
    QDateTime end = readTime(root, icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)).local;
    if (!end.isValid()) {
        if (icalproperty* d = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
            const int secs = icaldurationtype_as_int(icalproperty_get_duration(d));
            end = start.local.addSecs(secs);
        } else {
            end = start.isDate ? start.local.addDays(1) : start.local;
        }
    }
    if (!end.isValid() || end < start.local)
        end = start.local;
    // The library writes no time after the year 3000 (it writes zeros): an
    // end beyond that is taken as the last day it can write, so that the
    // entry can be written back at all.
    static const QDateTime latest(QDate(2999, 12, 31), QTime(0, 0));
    if (end > latest)
        end = std::max(start.local, latest);
    item->setProperty(QStringLiteral("Start"), start.local);
    item->setProperty(QStringLiteral("End"), end);
    item->setProperty(QStringLiteral("AllDayEvent"), start.isDate);
    return true;
}

// A moved (or cancelled) occurrence of a repeating entry, kept on the entry.
QVariantMap movedOccurrence(icalcomponent* root, icalcomponent* c, bool todo)
{
    QVariantMap moved;
    const TimeValue id = readTime(root, icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY));
    if (!id.valid())
        return moved;
    moved.insert(QStringLiteral("RecurrenceId"), id.own);
    icalproperty* st = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY);
    if (st && icalproperty_get_status(st) == ICAL_STATUS_CANCELLED) {
        moved.insert(QStringLiteral("Cancelled"), true);
        return moved;
    }
    Item entry;
    QString error;
    if (!readEntry(root, c, todo, &entry, &error))
        return {};
    const QString startName = todo ? QStringLiteral("StartDate") : QStringLiteral("Start");
    const QString endName = todo ? QStringLiteral("DueDate") : QStringLiteral("End");
    QDateTime start = entry.property(startName).toDateTime();
    QDateTime end = entry.property(endName).toDateTime();
    if (!start.isValid())
        start = end;
    if (!start.isValid())
        return {};
    moved.insert(QStringLiteral("Start"), start);
    moved.insert(QStringLiteral("End"), end.isValid() ? end : start);
    return moved;
}

icaltimetype dateValue(const QDate& d)
{
    icaltimetype t = icaltime_null_date();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.is_date = 1;
    return t;
}

icaltimetype utcValue(const QDateTime& local)
{
    return icaltime_from_timet_with_zone(
        static_cast<time_t>(local.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
}

icaltimetype wallValue(const QDateTime& t)
{
    icaltimetype v = icaltime_null_time();
    v.year = t.date().year();
    v.month = t.date().month();
    v.day = t.date().day();
    v.hour = t.time().hour();
    v.minute = t.time().minute();
    v.second = t.time().second();
    return v;
}

void removeAll(icalcomponent* c, icalproperty_kind kind)
{
    while (icalproperty* p = icalcomponent_get_first_property(c, kind)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

void setText(icalcomponent* c, icalproperty_kind kind, icalproperty* (*make)(const char*), const QString& text)
{
    removeAll(c, kind);
    if (text.isEmpty())
        return;
    const QByteArray utf8 = text.toUtf8();
    icalcomponent_add_property(c, make(utf8.constData()));
}

icalcomponent* timezoneComponent(icalcomponent* root, const QByteArray& tzid)
{
    for (icalcomponent* z = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT); z;
         z = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty* p = icalcomponent_get_first_property(z, ICAL_TZID_PROPERTY);
        if (p && tzid == icalproperty_get_tzid(p))
            return z;
    }
    return nullptr;
}

// The earliest onset of a VTIMEZONE's observances: the zone says nothing of
// times before it.
icaltimetype earliestOnset(icalcomponent* vtimezone)
{
    icaltimetype earliest = icaltime_null_time();
    for (icalcomponent* o = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); o;
         o = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        icalproperty* p = icalcomponent_get_first_property(o, ICAL_DTSTART_PROPERTY);
        if (!p)
            continue;
        const icaltimetype t = icalproperty_get_dtstart(p);
        if (icaltime_is_null_time(earliest) || icaltime_compare(t, earliest) < 0)
            earliest = t;
    }
    return earliest;
}

// The value a local time is written as: the wall clock with the TZID of
// this machine's zone, whose VTIMEZONE the file then holds, so that a weekly
// 09:00 stays at 09:00 across daylight-saving changes; UTC when the zone has
// no name the library knows. *tzid gets the zone's name, or stays empty.
icaltimetype zonedValue(icalcomponent* root, const QDateTime& local, QByteArray* tzid)
{
    tzid->clear();
    const QByteArray id = QTimeZone::systemTimeZoneId();
    icaltimezone* builtin = id.isEmpty() || id == "UTC" ? nullptr : icaltimezone_get_builtin_timezone(id.constData());
    if (!builtin)
        return utcValue(local);
    const icaltimetype wall = wallValue(local);
    icalcomponent* existing = timezoneComponent(root, id);
    if (existing && icaltime_compare(earliestOnset(existing), wall) > 0) {
        // Ours from an earlier write, for a later start: made again below.
        icalcomponent_remove_component(root, existing);
        icalcomponent_free(existing);
        existing = nullptr;
    }
    if (!existing) {
        icalcomponent* source = icaltimezone_get_component(builtin);
        if (!source)
            return utcValue(local);
        icalcomponent* zone = icalcomponent_new_clone(source);
        // The library names its zones with a prefix other programs do not
        // know; the plain name is what they look up. Its history before this
        // start is left out: the zone data is large and says nothing here.
        removeAll(zone, ICAL_TZID_PROPERTY);
        icalcomponent_add_property(zone, icalproperty_new_tzid(id.constData()));
        icaltimezone_truncate_vtimezone(zone, utcValue(local), icaltime_null_time(), 0);
        // The zone goes before the entries that use it.
        icalcomponent* first = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT);
        icalcomponent_add_component(root, zone);
        if (first && first != zone) {
            // Re-adding the others after it keeps their order.
            std::vector<icalcomponent*> others;
            for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); c;
                 c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT)) {
                if (c != zone)
                    others.push_back(c);
            }
            for (icalcomponent* c : others) {
                icalcomponent_remove_component(root, c);
                icalcomponent_add_component(root, c);
            }
        }
    }
    *tzid = id;
    return wall;
}

icalproperty* withZone(icalproperty* p, const QByteArray& tzid)
{
    if (!tzid.isEmpty())
        icalproperty_add_parameter(p, icalparameter_new_tzid(tzid.constData()));
    return p;
}

// The next occurrences of a rule from a start, as local times; fewer when
// the rule ends.
QList<QDateTime> firstOccurrences(const QString& rrule, const QDateTime& start, bool allDay, int count)
{
    QList<QDateTime> found;
    QDate from = start.toLocalTime().date();
    while (found.size() < count) {
        const QDateTime next = NextOccurrence(rrule, start, allDay, from);
        if (!next.isValid())
            break;
        found.append(next);
        from = next.date().addDays(1);
    }
    return found;
}

// Keeps the file's own rule when it repeats on the same days as the one
// written would (another program's BYMONTHDAY or BYDAY spelling, an UNTIL or
// COUNT ending it): rewriting it would lose what the item does not say.
bool sameRepeats(const QString& fileRule, const QString& ours, const QDateTime& start, bool allDay)
{
    if (fileRule == ours)
        return true;
    const QList<QDateTime> a = firstOccurrences(fileRule, start, allDay, 12);
    const QList<QDateTime> b = firstOccurrences(ours, start, allDay, 12);
    return !a.isEmpty() && a == b.mid(0, a.size());
}

// Writes the item's repeat rule, when it carries one ("" for none).
void writeRule(icalcomponent* root, icalcomponent* c, const Item& item, const QDateTime& start, bool allDay)
{
    if (!item.hasProperty(QStringLiteral("RecurrenceRule")))
        return;
    const QString ours = item.text(QStringLiteral("RecurrenceRule"));
    const QString fileRule = propertyText(c, ICAL_RRULE_PROPERTY);
    if (ours.isEmpty()) {
        removeAll(c, ICAL_RRULE_PROPERTY);
        removeAll(c, ICAL_RDATE_PROPERTY);
        removeAll(c, ICAL_EXDATE_PROPERTY);
        // Moved occurrences of a series that no longer repeats would show as
        // entries of their own.
        if (!fileRule.isEmpty()) {
            const icalcomponent_kind kind = icalcomponent_isa(c);
            std::vector<icalcomponent*> moved;
            for (icalcomponent* e = icalcomponent_get_first_component(root, kind); e;
                 e = icalcomponent_get_next_component(root, kind)) {
                if (e != c && hasRecurrenceId(e) && uidOf(e) == uidOf(c))
                    moved.push_back(e);
            }
            for (icalcomponent* e : moved) {
                icalcomponent_remove_component(root, e);
                icalcomponent_free(e);
            }
        }
        return;
    }
    if (!fileRule.isEmpty() && start.isValid() && sameRepeats(fileRule, ours, start, allDay))
        return;
    const QByteArray text = ours.toUtf8();
    const icalrecurrencetype rule = icalrecurrencetype_from_string(text.constData());
    icalerror_clear_errno();
    if (rule.freq == ICAL_NO_RECURRENCE)
        return;
    removeAll(c, ICAL_RRULE_PROPERTY);
    icalcomponent_add_property(c, icalproperty_new_rrule(rule));
}

// The start a repeating entry is written with. The item holds its next
// occurrence; written as the start it would drop every earlier occurrence
// from other calendars. So when the item's start is still an occurrence of
// the series as the file begins it (with the item's rule and time of day),
// the series keeps its first day. A start off the series begins it anew.
QDateTime seriesStart(icalcomponent* root, icalcomponent* c, const Item& item, const QDateTime& start, bool allDay)
{
    const QString rule = item.text(QStringLiteral("RecurrenceRule"));
    if (rule.isEmpty() || !start.isValid() || propertyText(c, ICAL_RRULE_PROPERTY).isEmpty())
        return start;
    const TimeValue first = readTime(root, anchorProperty(c));
    if (!first.valid())
        return start;
    const QDateTime candidate(first.local.date(), allDay ? QTime(0, 0) : start.time());
    if (!candidate.isValid() || candidate.date() >= start.date())
        return start;
    const QDateTime next = NextOccurrence(rule, candidate, allDay, start.date());
    return next.isValid() && next.date() == start.date() ? candidate : start;
}

} // namespace

bool RemoveICalendarEntry(const QByteArray& existing, const QString& uid, QByteArray* out, bool* empty, QString* error)
{
    ComponentPtr root = parse(existing);
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
        *error = QStringLiteral("not an iCalendar file");
        return false;
    }
    std::vector<icalcomponent*> gone;
    bool others = false;
    for (icalcomponent_kind kind : { ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT, ICAL_VJOURNAL_COMPONENT }) {
        for (icalcomponent* e = icalcomponent_get_first_component(root.get(), kind); e;
             e = icalcomponent_get_next_component(root.get(), kind)) {
            if (uidOf(e) == uid)
                gone.push_back(e);
            else
                others = true;
        }
    }
    for (icalcomponent* e : gone) {
        icalcomponent_remove_component(root.get(), e);
        icalcomponent_free(e);
    }
    *empty = !others;
    out->clear();
    if (others) {
        makeTimesWritable(root.get());
        char* text = icalcomponent_as_ical_string_r(root.get());
        if (!text) {
            *error = QStringLiteral("the file could not be written");
            return false;
        }
        *out = QByteArray(text);
        std::free(text);
    }
    return true;
}

bool ReadICalendar(const QByteArray& data, bool todos, std::vector<Item>* items, QString* error)
{
    ComponentPtr root = parse(data);
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
        *error = QStringLiteral("not an iCalendar file");
        return false;
    }
    const icalcomponent_kind kind = todos ? ICAL_VTODO_COMPONENT : ICAL_VEVENT_COMPONENT;
    std::vector<Item> found;
    std::vector<icalcomponent*> moved;
    QStringList skipped;
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), kind); c;
         c = icalcomponent_get_next_component(root.get(), kind)) {
        if (hasRecurrenceId(c)) {
            moved.push_back(c);
            continue;
        }
        Item item(todos ? olTaskItem : olAppointmentItem);
        QString problem;
        // A broken entry is left out, not the entries beside it.
        if (readEntry(root.get(), c, todos, &item, &problem))
            found.push_back(std::move(item));
        else
            skipped.append(problem);
    }
    // A moved occurrence belongs to its series: one item, not a second. One
    // whose series is not in the file stands alone.
    for (icalcomponent* c : moved) {
        const QString uid = uidOf(c);
        auto series = std::find_if(found.begin(), found.end(), [&uid](const Item& i) {
            return i.uid == uid && i.hasProperty(QStringLiteral("RecurrenceRule"));
        });
        if (series != found.end()) {
            const QVariantMap occurrence = movedOccurrence(root.get(), c, todos);
            if (!occurrence.isEmpty()) {
                QVariantList list = series->property(QStringLiteral("MovedOccurrences")).toList();
                list.append(occurrence);
                series->setProperty(QStringLiteral("MovedOccurrences"), list);
            }
            continue;
        }
        Item item(todos ? olTaskItem : olAppointmentItem);
        QString problem;
        if (readEntry(root.get(), c, todos, &item, &problem))
            found.push_back(std::move(item));
        else
            skipped.append(problem);
    }
    for (Item& i : found)
        items->push_back(std::move(i));
    if (!skipped.isEmpty()) {
        *error = skipped.join(QLatin1String("; "));
        return false;
    }
    return true;
}

QStringList ICalendarUids(const QByteArray& data)
{
    QStringList uids;
    ComponentPtr root = parse(data);
    if (!root)
        return uids;
    for (icalcomponent_kind kind : { ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT }) {
        for (icalcomponent* c = icalcomponent_get_first_component(root.get(), kind); c;
             c = icalcomponent_get_next_component(root.get(), kind)) {
            const QString uid = uidOf(c);
            if (!uid.isEmpty() && !uids.contains(uid))
                uids.append(uid);
        }
    }
    return uids;
}

bool WriteICalendar(const QByteArray& existing, const Item& item, QByteArray* out, QString* error)
{
    const bool todo = item.type() == olTaskItem;
    const icalcomponent_kind kind = todo ? ICAL_VTODO_COMPONENT : ICAL_VEVENT_COMPONENT;
    ComponentPtr root;
    if (!existing.isEmpty()) {
        root = parse(existing);
        if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
            *error = QStringLiteral("the existing file is not an iCalendar file");
            return false;
        }
    } else {
        initLibical();
        root.reset(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
        icalcomponent_add_property(root.get(), icalproperty_new_version("2.0"));
        icalcomponent_add_property(root.get(), icalproperty_new_prodid("-//Nimbledesk//Nimbledesk//EN"));
    }
    // An entry whose kind changed (a task made an event) is this entry: the
    // old component goes, as a file of two component types with one UID is
    // refused by servers.
    const icalcomponent_kind otherKind = todo ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT;
    std::vector<icalcomponent*> changed;
    for (icalcomponent* e = icalcomponent_get_first_component(root.get(), otherKind); e;
         e = icalcomponent_get_next_component(root.get(), otherKind)) {
        if (item.uid == uidOf(e))
            changed.push_back(e);
    }
    for (icalcomponent* e : changed) {
        icalcomponent_remove_component(root.get(), e);
        icalcomponent_free(e);
    }
    // The series, not one of its moved occurrences, which share its UID.
    icalcomponent* c = nullptr;
    const QByteArray uid = item.uid.toUtf8();
    for (icalcomponent* e = icalcomponent_get_first_component(root.get(), kind); e;
         e = icalcomponent_get_next_component(root.get(), kind)) {
        if (item.uid == uidOf(e) && (!c || hasRecurrenceId(c)))
            c = e;
    }
    if (!c) {
        c = icalcomponent_new(kind);
        icalcomponent_add_property(c, icalproperty_new_uid(uid.constData()));
        icalcomponent_add_component(root.get(), c);
    }
    // The item's own time of change when it has one: the same entry written
    // on two machines says the same.
    const QDateTime modified = item.property(QStringLiteral("LastModified")).toDateTime();
    const icaltimetype now = modified.isValid() ? utcValue(modified)
                                               : icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
    removeAll(c, ICAL_DTSTAMP_PROPERTY);
    icalcomponent_add_property(c, icalproperty_new_dtstamp(now));
    removeAll(c, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(c, icalproperty_new_lastmodified(now));
    setText(c, ICAL_SUMMARY_PROPERTY, icalproperty_new_summary, item.text(QStringLiteral("subject")));
    setText(c, ICAL_DESCRIPTION_PROPERTY, icalproperty_new_description, item.text(QStringLiteral("Body")));

    if (todo) {
        if (item.hasProperty(QStringLiteral("Importance"))) {
            removeAll(c, ICAL_PRIORITY_PROPERTY);
            icalcomponent_add_property(
                c, icalproperty_new_priority(priorityOf(item.property(QStringLiteral("Importance")).toInt())));
        }
        icalproperty* st = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY);
        const bool complete = item.property(QStringLiteral("Status")).toInt() == 2;
        if (complete) {
            removeAll(c, ICAL_STATUS_PROPERTY);
            icalcomponent_add_property(c, icalproperty_new_status(ICAL_STATUS_COMPLETED));
        } else if (st && icalproperty_get_status(st) == ICAL_STATUS_COMPLETED) {
            removeAll(c, ICAL_STATUS_PROPERTY);
            removeAll(c, ICAL_COMPLETED_PROPERTY);
            icalcomponent_add_property(c, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
        }
        QDateTime start = writableTime(item.property(QStringLiteral("StartDate")).toDateTime());
        QDateTime due = writableTime(item.property(QStringLiteral("DueDate")).toDateTime());
        const QDateTime anchor = start.isValid() ? start : due;
        const QDateTime series = seriesStart(root.get(), c, item, anchor, true);
        if (series != anchor) {
            const qint64 back = anchor.date().daysTo(series.date());
            if (start.isValid())
                start = start.addDays(back);
            if (due.isValid())
                due = due.addDays(back);
        }
        removeAll(c, ICAL_DTSTART_PROPERTY);
        removeAll(c, ICAL_DUE_PROPERTY);
        removeAll(c, ICAL_DURATION_PROPERTY);
        if (start.isValid())
            icalcomponent_add_property(c, icalproperty_new_dtstart(dateValue(start.date())));
        if (due.isValid())
            icalcomponent_add_property(c, icalproperty_new_due(dateValue(due.date())));
        writeRule(root.get(), c, item, start.isValid() ? start : due, true);
    } else {
        QDateTime start = writableTime(item.property(QStringLiteral("Start")).toDateTime());
        QDateTime end = writableTime(item.property(QStringLiteral("End")).toDateTime());
        const bool allDay = item.property(QStringLiteral("AllDayEvent")).toBool();
        const QDateTime series = seriesStart(root.get(), c, item, start, allDay);
        if (series != start) {
            if (end.isValid())
                end = series.addSecs(start.secsTo(end));
            start = series;
        }
        removeAll(c, ICAL_DTSTART_PROPERTY);
        removeAll(c, ICAL_DTEND_PROPERTY);
        removeAll(c, ICAL_DURATION_PROPERTY);
        if (allDay) {
            icalcomponent_add_property(c, icalproperty_new_dtstart(dateValue(start.date())));
            icalcomponent_add_property(c, icalproperty_new_dtend(dateValue(end.date())));
        } else {
            QByteArray tzid;
            const icaltimetype from = zonedValue(root.get(), start, &tzid);
            icalcomponent_add_property(c, withZone(icalproperty_new_dtstart(from), tzid));
            // An entry of no length has no DTEND: one equal to the start is
            // not allowed.
            if (end.isValid() && end > start) {
                const icaltimetype to = tzid.isEmpty() ? utcValue(end) : wallValue(end);
                icalcomponent_add_property(c, withZone(icalproperty_new_dtend(to), tzid));
            }
        }
        writeRule(root.get(), c, item, start, allDay);
    }
    makeTimesWritable(root.get());
    char* text = icalcomponent_as_ical_string_r(root.get());
    if (!text) {
        *error = QStringLiteral("the entry could not be written");
        return false;
    }
    *out = QByteArray(text);
    std::free(text);
    return true;
}

RecurrenceParts ParseRecurrence(const QString& rrule)
{
    RecurrenceParts parts;
    for (const QString& piece : rrule.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = piece.left(eq).trimmed().toUpper();
        const QString value = piece.mid(eq + 1).trimmed().toUpper();
        if (key == QLatin1String("FREQ"))
            parts.frequency = value;
        else if (key == QLatin1String("INTERVAL"))
            parts.interval = std::max(1, value.toInt());
        else if (key == QLatin1String("BYDAY")) {
            for (QString d : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                while (!d.isEmpty() && !d.front().isLetter())
                    d.remove(0, 1);
                parts.byDay.append(d);
            }
        }
    }
    return parts;
}

QDateTime NextOccurrence(const QString& rrule, const QDateTime& start, bool allDay, const QDate& notBefore,
    const QList<QDateTime>& exceptions)
{
    if (!start.isValid())
        return {};
    // An occurrence is skipped when an exception names its instant, or its
    // day for an entry of whole days.
    const auto excluded = [&](const QDateTime& occurrence) {
        return std::any_of(exceptions.begin(), exceptions.end(), [&](const QDateTime& ex) {
            return allDay ? ex.date() == occurrence.date() : ex.toUTC() == occurrence.toUTC();
        });
    };
    const QDateTime first = allDay ? start : start.toLocalTime();
    if (first.date() >= notBefore && !excluded(start))
        return first;
    initLibical();
    const QByteArray ruleText = rrule.toUtf8();
    const icalrecurrencetype rule = icalrecurrencetype_from_string(ruleText.constData());
    icalerror_clear_errno();
    if (rule.freq == ICAL_NO_RECURRENCE)
        return {};
    // The rule runs on the wall clock of the entry's own zone: a weekly
    // 09:00 in New York is at 09:00 there on either side of its
    // daylight-saving change, whatever that makes it here.
    icaltimetype dtstart = wallValue(start);
    dtstart.is_date = allDay ? 1 : 0;
    icalrecur_iterator* it = icalrecur_iterator_new(rule, dtstart);
    if (!it)
        return {};
    QDateTime found;
    // A rule that never reaches the day within this many steps is treated
    // as ended; it keeps a hostile rule from running without bound.
    for (int i = 0; i < 200000; ++i) {
        const icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t))
            break;
        const QDate d(t.year, t.month, t.day);
        if (!d.isValid())
            break;
        QDateTime occurrence = start;
        occurrence.setDate(d);
        if (allDay)
            occurrence.setTime(QTime(0, 0));
        else
            occurrence.setTime(QTime(t.hour, t.minute, t.second));
        if (excluded(occurrence))
            continue;
        const QDateTime local = allDay ? occurrence : occurrence.toLocalTime();
        if (local.date() >= notBefore) {
            found = local;
            break;
        }
    }
    icalrecur_iterator_free(it);
    return found;
}

Occurrence NextOccurrence(const Item& entry, const QString& startName, const QString& endName, bool allDay,
    const QDate& notBefore)
{
    const QDateTime start = entry.property(startName).toDateTime();
    const QDateTime end = entry.property(endName).toDateTime();
    const QString rrule = entry.text(QStringLiteral("RecurrenceRule"));
    Occurrence next;
    if (rrule.isEmpty() || !start.isValid())
        return next;
    const qint64 length = end.isValid() ? start.secsTo(end) : -1;
    QDateTime series = entry.property(QStringLiteral("RecurrenceStart")).toDateTime();
    if (!series.isValid())
        series = start;
    QList<QDateTime> exceptions;
    for (const QVariant& ex : entry.property(QStringLiteral("RecurrenceExceptions")).toList())
        exceptions.append(ex.toDateTime());
    const QVariantList moved = entry.property(QStringLiteral("MovedOccurrences")).toList();
    for (const QVariant& m : moved)
        exceptions.append(m.toMap().value(QStringLiteral("RecurrenceId")).toDateTime());
    next.start = NextOccurrence(rrule, series, allDay, notBefore, exceptions);
    if (next.start.isValid() && length >= 0)
        next.end = next.start.addSecs(length);
    // A moved occurrence comes first when its new time is earlier.
    for (const QVariant& m : moved) {
        const QVariantMap occurrence = m.toMap();
        if (occurrence.value(QStringLiteral("Cancelled")).toBool())
            continue;
        const QDateTime at = occurrence.value(QStringLiteral("Start")).toDateTime();
        if (at.isValid() && at.date() >= notBefore && (!next.start.isValid() || at < next.start)) {
            next.start = at;
            next.end = occurrence.value(QStringLiteral("End")).toDateTime();
        }
    }
    return next;
}

} // namespace pim
