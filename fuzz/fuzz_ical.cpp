// libFuzzer target for the iCalendar reader and the rewriter of an existing
// file.

#include "platform/pim/ICalFile.h"

#include <QDate>

#include <cstdint>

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
            (void)pim::WriteICalendar(bytes, item, &out, &error);
        }
    }
    (void)pim::ICalendarUids(bytes);
    return 0;
}
