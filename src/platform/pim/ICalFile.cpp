#include "platform/pim/ICalFile.h"

#include <QTimeZone>

#include <libical/ical.h>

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

ComponentPtr parse(const QByteArray& data)
{
    initLibical();
    const QByteArray text = data + '\0';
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

// Converts a value of a DTSTART, DTEND or DUE property to local time.
// *isDate tells an all-day date; an invalid result means no usable time.
QDateTime localTime(icalcomponent* root, icalproperty* p, bool* isDate)
{
    *isDate = false;
    if (!p)
        return {};
    icalvalue* v = icalproperty_get_value(p);
    if (!v)
        return {};
    const icalvalue_kind kind = icalvalue_isa(v);
    if (kind != ICAL_DATE_VALUE && kind != ICAL_DATETIME_VALUE)
        return {};
    const icaltimetype t = icalvalue_get_datetime(v);
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return {};
    const QDate date(t.year, t.month, t.day);
    if (!date.isValid())
        return {};
    if (t.is_date) {
        *isDate = true;
        return QDateTime(date, QTime(0, 0));
    }
    const QTime time(t.hour, t.minute, t.second);
    if (!time.isValid())
        return {};
    if (icaltime_is_utc(t))
        return QDateTime(date, time, Qt::UTC).toLocalTime();
    icalparameter* tzParam = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    const char* tzid = tzParam ? icalparameter_get_tzid(tzParam) : nullptr;
    if (tzid && *tzid) {
        // A zone the file defines wins; else a zone name the system knows.
        if (icaltimezone* zone = icalcomponent_get_timezone(root, tzid)) {
            const time_t secs = icaltime_as_timet_with_zone(t, zone);
            return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(secs)).toLocalTime();
        }
        const QTimeZone qzone { QByteArray(tzid) };
        if (qzone.isValid())
            return QDateTime(date, time, qzone).toLocalTime();
        if (icaltimezone* builtin = icaltimezone_get_builtin_timezone_from_tzid(tzid)) {
            const time_t secs = icaltime_as_timet_with_zone(t, builtin);
            return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(secs)).toLocalTime();
        }
    }
    return QDateTime(date, time);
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

bool readEntry(icalcomponent* root, icalcomponent* c, bool todo, Item* item, QString* error)
{
    item->uid = uidOf(c);
    item->setProperty(QStringLiteral("subject"), propertyText(c, ICAL_SUMMARY_PROPERTY));
    item->setProperty(QStringLiteral("Body"), propertyText(c, ICAL_DESCRIPTION_PROPERTY));
    const QString rrule = propertyText(c, ICAL_RRULE_PROPERTY);
    if (!rrule.isEmpty())
        item->setProperty(QStringLiteral("RecurrenceRule"), rrule);
    bool startIsDate = false;
    icalproperty* startProp = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    const QDateTime start = localTime(root, startProp, &startIsDate);
    if (startProp && !start.isValid()) {
        *error = QStringLiteral("\"%1\" has an unreadable start").arg(item->text(QStringLiteral("subject")));
        return false;
    }
    if (todo) {
        icalproperty* pri = icalcomponent_get_first_property(c, ICAL_PRIORITY_PROPERTY);
        item->setProperty(QStringLiteral("Importance"), importanceOf(pri ? icalproperty_get_priority(pri) : 0));
        icalproperty* st = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY);
        const bool complete = st && icalproperty_get_status(st) == ICAL_STATUS_COMPLETED;
        item->setProperty(QStringLiteral("Status"), complete ? 2 : 0);
        bool dueIsDate = false;
        const QDateTime due = localTime(root, icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY), &dueIsDate);
        item->setProperty(QStringLiteral("StartDate"), start);
        item->setProperty(QStringLiteral("DueDate"), due);
        return true;
    }
    if (!start.isValid()) {
        *error = QStringLiteral("\"%1\" has no start").arg(item->text(QStringLiteral("subject")));
        return false;
    }
    bool endIsDate = false;
    QDateTime end = localTime(root, icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY), &endIsDate);
    if (!end.isValid()) {
        if (icalproperty* d = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
            const int secs = icaldurationtype_as_int(icalproperty_get_duration(d));
            end = start.addSecs(secs);
        } else {
            end = startIsDate ? start.addDays(1) : start;
        }
    }
    if (end < start)
        end = start;
    item->setProperty(QStringLiteral("Start"), start);
    item->setProperty(QStringLiteral("End"), end);
    item->setProperty(QStringLiteral("AllDayEvent"), startIsDate);
    return true;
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

} // namespace

bool ReadICalendar(const QByteArray& data, bool todos, std::vector<Item>* items, QString* error)
{
    ComponentPtr root = parse(data);
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
        *error = QStringLiteral("not an iCalendar file");
        return false;
    }
    const icalcomponent_kind kind = todos ? ICAL_VTODO_COMPONENT : ICAL_VEVENT_COMPONENT;
    std::vector<Item> found;
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), kind); c;
         c = icalcomponent_get_next_component(root.get(), kind)) {
        Item item(todos ? olTaskItem : olAppointmentItem);
        if (!readEntry(root.get(), c, todos, &item, error))
            return false;
        found.push_back(std::move(item));
    }
    for (Item& i : found)
        items->push_back(std::move(i));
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
            if (!uid.isEmpty())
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
    icalcomponent* c = nullptr;
    const QByteArray uid = item.uid.toUtf8();
    for (icalcomponent* e = icalcomponent_get_first_component(root.get(), kind); e;
         e = icalcomponent_get_next_component(root.get(), kind)) {
        if (item.uid == uidOf(e)) {
            c = e;
            break;
        }
    }
    if (!c) {
        c = icalcomponent_new(kind);
        icalcomponent_add_property(c, icalproperty_new_uid(uid.constData()));
        icalcomponent_add_component(root.get(), c);
    }
    const icaltimetype now = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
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
        const QDateTime start = item.property(QStringLiteral("StartDate")).toDateTime();
        const QDateTime due = item.property(QStringLiteral("DueDate")).toDateTime();
        removeAll(c, ICAL_DTSTART_PROPERTY);
        removeAll(c, ICAL_DUE_PROPERTY);
        removeAll(c, ICAL_DURATION_PROPERTY);
        if (start.isValid())
            icalcomponent_add_property(c, icalproperty_new_dtstart(dateValue(start.date())));
        if (due.isValid())
            icalcomponent_add_property(c, icalproperty_new_due(dateValue(due.date())));
    } else {
        const QDateTime start = item.property(QStringLiteral("Start")).toDateTime();
        const QDateTime end = item.property(QStringLiteral("End")).toDateTime();
        removeAll(c, ICAL_DTSTART_PROPERTY);
        removeAll(c, ICAL_DTEND_PROPERTY);
        removeAll(c, ICAL_DURATION_PROPERTY);
        if (item.property(QStringLiteral("AllDayEvent")).toBool()) {
            icalcomponent_add_property(c, icalproperty_new_dtstart(dateValue(start.date())));
            icalcomponent_add_property(c, icalproperty_new_dtend(dateValue(end.date())));
        } else {
            icalcomponent_add_property(c, icalproperty_new_dtstart(utcValue(start)));
            icalcomponent_add_property(c, icalproperty_new_dtend(utcValue(end)));
        }
    }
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

QDateTime NextOccurrence(const QString& rrule, const QDateTime& start, bool allDay, const QDate& notBefore)
{
    if (!start.isValid())
        return {};
    if (start.date() >= notBefore)
        return start;
    initLibical();
    const QByteArray ruleText = rrule.toUtf8();
    const icalrecurrencetype rule = icalrecurrencetype_from_string(ruleText.constData());
    icalerror_clear_errno();
    if (rule.freq == ICAL_NO_RECURRENCE)
        return {};
    icaltimetype dtstart = icaltime_null_time();
    dtstart.year = start.date().year();
    dtstart.month = start.date().month();
    dtstart.day = start.date().day();
    dtstart.hour = start.time().hour();
    dtstart.minute = start.time().minute();
    dtstart.second = start.time().second();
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
        if (d >= notBefore) {
            found = QDateTime(d, allDay ? QTime(0, 0) : QTime(t.hour, t.minute, t.second));
            break;
        }
    }
    icalrecur_iterator_free(it);
    return found;
}

} // namespace pim
