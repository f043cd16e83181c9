// libFuzzer target for the iCalendar reader and the rewriter of an existing
// file: an entry written back into its file reads again with the same fields.

#include "platform/pim/ICalFile.h"

#include <QDate>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
// The fields the rewriter maps; tasks keep dates only.
// Times after the year 2999 are written as the end of 2999 (the library
// writes none later): of such an entry only what else it holds must come back.
bool farTimes(const pim::Item& item)
{
    for (const char* name : { "Start", "End", "StartDate", "DueDate" }) {
        if (item.property(QLatin1String(name)).toDateTime().date().year() > 2999)
            return true;
    }
    return false;
}

QStringList fieldsOf(const pim::Item& item, bool todos, bool withTimes)
{
    QStringList fields { item.text(QStringLiteral("subject")), item.text(QStringLiteral("Body")),
        item.text(QStringLiteral("RecurrenceRule")) };
    if (!withTimes)
        return fields;
    if (todos) {
        fields << item.property(QStringLiteral("StartDate")).toDateTime().date().toString(Qt::ISODate)
               << item.property(QStringLiteral("DueDate")).toDateTime().date().toString(Qt::ISODate)
               << item.text(QStringLiteral("Status"));
    } else if (item.property(QStringLiteral("AllDayEvent")).toBool()) {
        fields << QStringLiteral("all day")
               << item.property(QStringLiteral("Start")).toDateTime().date().toString(Qt::ISODate)
               << item.property(QStringLiteral("End")).toDateTime().date().toString(Qt::ISODate);
    } else {
        fields << item.property(QStringLiteral("Start")).toDateTime().toString(Qt::ISODate)
               << item.property(QStringLiteral("End")).toDateTime().toString(Qt::ISODate);
    }
    return fields;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    for (bool todos : { false, true }) {
        std::vector<pim::Item> items;
        if (!pim::ReadICalendar(bytes, todos, &items, &error))
            continue;
        for (const pim::Item& item : items) {
            const QString rule = item.text(QStringLiteral("RecurrenceRule"));
            if (!rule.isEmpty()) {
                (void)pim::NextOccurrence(rule, item.property(todos ? QStringLiteral("StartDate") : QStringLiteral("Start")).toDateTime(),
                    false, QDate(2026, 3, 10));
            }
            QByteArray out;
            if (!pim::WriteICalendar(bytes, item, &out, &error))
                std::abort(); // the file it came from reads
            std::vector<pim::Item> again;
            if (!pim::ReadICalendar(out, todos, &again, &error)) {
                std::fprintf(stderr, "rewritten calendar does not read: %s\n", qPrintable(error));
                std::abort();
            }
            // Entries that share a UID (a recurrence's exceptions, or a broken
            // file) cannot be told apart by it: only the file must still read.
            const auto sameUid = [&](const pim::Item& i) { return i.uid == item.uid; };
            if (std::count_if(items.begin(), items.end(), sameUid) != 1)
                continue;
            const auto same = std::find_if(again.begin(), again.end(), sameUid);
            const bool times = !farTimes(item);
            if (same == again.end() || fieldsOf(*same, todos, times) != fieldsOf(item, todos, times)) {
                std::fprintf(stderr, "entry changed by a write and read:\n  was %s\n  now %s\n",
                    qPrintable(fieldsOf(item, todos, times).join(QLatin1String(" | "))),
                    qPrintable(same == again.end() ? QStringLiteral("(gone)")
                                                   : fieldsOf(*same, todos, times).join(QLatin1String(" | "))));
                std::fprintf(stderr, "written:\n%s\n", out.constData());
                std::abort();
            }
        }
    }
    (void)pim::ICalendarUids(bytes);
    return 0;
}
