// Reading a calendar whose description is one unfolded 20 MB line, against
// the same text folded into lines of 75 bytes as writers fold it. The
// library alone reads such a line in time that grows with its square.

#include "BenchSupport.h"
#include "platform/pim/ICalFile.h"

#include <cstdio>

namespace {

QByteArray calendarWith(const QByteArray& descriptionLines)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Bench//EN\r\nBEGIN:VEVENT\r\nUID:long\r\n"
           "DTSTAMP:20260101T000000Z\r\nDTSTART:20260320T100000Z\r\nSUMMARY:Long\r\n"
        + descriptionLines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

double readMs(const QByteArray& file)
{
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        runs.push_back(TimeMs([&file] {
            std::vector<pim::Item> items;
            QString error;
            if (!pim::ReadICalendar(file, false, &items, &error) || items.size() != 1)
                std::fprintf(stderr, "not read: %s\n", qPrintable(error));
        }));
    }
    return Median(runs);
}

} // namespace

int main()
{
    const qsizetype size = 20 * 1024 * 1024;
    const QByteArray text(size, 'a');
    const QByteArray unfolded = calendarWith("DESCRIPTION:" + text + "\r\n");
    QByteArray folded = "DESCRIPTION:";
    for (qsizetype i = 0; i < size; i += 74) {
        if (i > 0)
            folded += "\r\n ";
        folded += text.mid(i, 74);
    }
    folded += "\r\n";
    const double baseline = readMs(calendarWith(folded));
    const double figure = readMs(unfolded);
    std::printf("20 MB description folded in 75-byte lines (baseline): %.0f ms\n", baseline);
    std::printf("20 MB description on one unfolded line:               %.0f ms (%.2fx the baseline)\n",
        figure, figure / baseline);
    return 0;
}
