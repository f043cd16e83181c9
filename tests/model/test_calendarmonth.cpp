/*
 * Tests the month calendar model: the 42-cell grid a CalendarMonth lays over a month, the limits
 * of StepMonth, which items reach the calendar and on which cells and lines they are drawn, hit
 * testing, and the text fitted into one line. The helpers build items from a Shape into a clsItems
 * and scope a ViewContext to one folder. describe() then flattens CalendarLines into strings, so a
 * whole layout is compared in one QCOMPARE. Each test builds its own clsItems, so test functions
 * share no state.
 */
#include "TestSupport.h"

#include "app/core/modDates.h"
#include "model/CalendarMonth.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {
// Defaults give an untimed, zero-duration, open, dated item in "Work", so the brace initialisers
// in the tests name only what they change; fields are positional in the order subject, start,
// hasTime, duration, done, hasDate, folder.
struct Shape
{
    QString subject;
    QDateTime start;
    int hasTime = 0;
    int duration = 0;
    int done = 0;
    int hasDate = 1;
    QString folder = QStringLiteral("Work");
};

// Builds a task item from a Shape and moves it into items; the raw pointer is taken before the
// move because the unique_ptr is empty afterwards.
clsItem* add(clsItems& items, const Shape& s)
{
    auto it = std::make_unique<clsItem>();
    it->Init(QStringLiteral("Work"));
    it->subject = s.subject;
    it->priority = QString(kKindTask);
    it->HasDate = static_cast<qint16>(s.hasDate);
    it->hasTime = static_cast<qint16>(s.hasTime);
    it->xDuration = static_cast<qint16>(s.duration);
    it->Done = static_cast<qint16>(s.done);
    // The start is stored as a double via DateToDouble, and the int flags are narrowed to qint16
    // to match the item's fields.
    it->DateStart = DateToDouble(s.start);
    it->Project = s.folder;
    clsItem* raw = it.get();
    items.Add(std::move(it));
    return raw;
}

// The Find filter is turned on only when filter text is given, so the default empty filter leaves
// filtering off.
ViewContext folderContext(const QString& folder, const QString& filter = QString())
{
    ViewContext ctx;
    ctx.view = ViewCalendar;
    ctx.selectedText = folder;
    ctx.folderKeys.insert(folder);
    ctx.filterOn = !filter.isEmpty();
    ctx.filterText = filter;
    return ctx;
}

// "subject@cell:line" for every line, in drawing order.
QStringList describe(clsItems& items, const CalendarMonth& month, const ViewContext& ctx)
{
    QStringList out;
    for (const CalendarLine& l : CalendarLines(items, month, ctx))
        out << QStringLiteral("%1@%2:%3%4")
                   .arg(items.Item(l.index)->subject)
                   .arg(l.cell)
                   .arg(l.line)
                   .arg(l.startDay ? QString() : QStringLiteral("+"));
    return out;
}
} // namespace

class TestCalendarMonth : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Cell 1 is the Sunday before the 1st, or a whole week before when the 1st is a Sunday: for
    // May 2024 the 1st is a Wednesday, so cell 1 is 28 April and the 1st is cell 4.
    void cells_data()
    {
        QTest::addColumn<QDate>("anyDay");
        QTest::addColumn<int>("firstCell");
        QTest::addColumn<QDate>("cell1");
        QTest::addColumn<QString>("title");
        // September 2024 begins on a Sunday: a whole week of August first.
        QTest::newRow("first is a Sunday") << QDate(2024, 9, 17) << 8 << QDate(2024, 8, 25)
                                           << QStringLiteral("September, 2024");
        QTest::newRow("first is a Wednesday") << QDate(2024, 5, 31) << 4 << QDate(2024, 4, 28)
                                              << QStringLiteral("May, 2024");
        QTest::newRow("first is a Saturday") << QDate(2026, 8, 1) << 7 << QDate(2026, 7, 26)
                                             << QStringLiteral("August, 2026");
        QTest::newRow("February of a leap year") << QDate(2032, 2, 29) << 8 << QDate(2032, 1, 25)
                                                 << QStringLiteral("February, 2032");
        // January 1753 begins on a Monday, so cell 1 falls on 31 December 1752, before the first
        // month StepMonth allows.
        QTest::newRow("first month of the range") << QDate(1753, 1, 1) << 2 << QDate(1752, 12, 31)
                                                  << QStringLiteral("January, 1753");
    }
    void cells()
    {
        QFETCH(QDate, anyDay);
        QFETCH(int, firstCell);
        QFETCH(QDate, cell1);
        QFETCH(QString, title);
        const CalendarMonth month(anyDay);
        const QDate first(anyDay.year(), anyDay.month(), 1);
        QCOMPARE(month.CellDay(1), cell1);
        QCOMPARE(month.CellOfDay(first), firstCell);
        QCOMPARE(month.CellDay(firstCell), first);
        QCOMPARE(month.Title(), title);
        // Cell 14 always lies in the month; cell 42 is 41 days after cell 1.
        QVERIFY(month.InMonth(month.ReferenceDay()));
        QCOMPARE(month.CellDay(42), cell1.addDays(41));
        // Days just before cell 1 and just after cell 42 lie outside the grid and map to -1.
        QCOMPARE(month.CellOfDay(cell1.addDays(-1)), -1);
        QCOMPARE(month.CellOfDay(cell1.addDays(42)), -1);
        // Column is zero-based from Sunday; Qt numbers Monday 1 to Sunday 7, so % 7 makes Sunday 0
        // and a Wednesday (3) stays column 3.
        QCOMPARE(CalendarMonth::Column(firstCell), first.dayOfWeek() % 7);
    }

    // StepMonth always lands on the 1st of the target month, so 31 January steps to 1 February
    // with no clamping, and stepping outside 1753 to 9999 gives no value.
    void stepMonth_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QDate>("to");
        QTest::newRow("January back to December") << QDate(2026, 1, 20) << -1 << QDate(2025, 12, 1);
        QTest::newRow("December on to January") << QDate(2026, 12, 31) << 1 << QDate(2027, 1, 1);
        QTest::newRow("31st to a short month") << QDate(2026, 1, 31) << 1 << QDate(2026, 2, 1);
        QTest::newRow("after 2020 works") << QDate(2026, 12, 13) << -1 << QDate(2026, 11, 1);
        QTest::newRow("before 1990 works") << QDate(1989, 3, 5) << 1 << QDate(1989, 4, 1);
        QTest::newRow("not before 1753") << QDate(1753, 1, 9) << -1 << QDate();
        QTest::newRow("not after 9999") << QDate(9999, 12, 2) << 1 << QDate();
    }
    void stepMonth()
    {
        QFETCH(QDate, from);
        QFETCH(int, delta);
        QFETCH(QDate, to);
        const std::optional<QDate> got = StepMonth(from, delta);
        // An invalid expected date means StepMonth must return no value.
        QCOMPARE(got.has_value(), to.isValid());
        if (got)
            QCOMPARE(*got, to);
    }

    // Multi-day items run over the month's end; a timed one stays on its day.
    void linesOverMonthEnd()
    {
        clsItems items;
        // trip is untimed with duration 3, so it covers its start day plus three more: 30 May to 2
        // June, cells 33 to 36; course has the same duration but is timed, so it keeps to its
        // start day.
        add(items, { QStringLiteral("trip"), QDateTime(QDate(2024, 5, 30), QTime()), 0, 3 });
        add(items, { QStringLiteral("course"), QDateTime(QDate(2024, 5, 30), QTime(9, 0)), 1, 3 });
        // long starts on 1 March and runs for 1000 days, so it covers every cell of May, each with
        // "+" because its start day is not in the grid.
        add(items, { QStringLiteral("long"), QDateTime(QDate(2024, 3, 1), QTime()), 0, 1000 });
        const CalendarMonth may(QDate(2024, 5, 1));
        // May 2024: cell 1 is 28 April, the 30th is cell 33.
        const QStringList got = describe(items, may, folderContext(QStringLiteral("Work")));
        QCOMPARE(got,
            strings({ "long@1:0+", "long@2:0+", "long@3:0+", "long@4:0+", "long@5:0+", "long@6:0+", "long@7:0+",
                "long@8:0+", "long@9:0+", "long@10:0+", "long@11:0+", "long@12:0+", "long@13:0+", "long@14:0+",
                "long@15:0+", "long@16:0+", "long@17:0+", "long@18:0+", "long@19:0+", "long@20:0+", "long@21:0+",
                "long@22:0+", "long@23:0+", "long@24:0+", "long@25:0+", "long@26:0+", "long@27:0+", "long@28:0+",
                "long@29:0+", "long@30:0+", "long@31:0+", "long@32:0+", "long@33:0+", "long@34:0+", "long@35:0+",
                "long@36:0+", "long@37:0+", "long@38:0+", "long@39:0+", "long@40:0+", "long@41:0+", "long@42:0+",
                "trip@33:1", "trip@34:1+", "trip@35:1+", "trip@36:1+", "course@33:2" }));

        // The next month shows the tail only: 1 and 2 June.
        const CalendarMonth june(QDate(2024, 6, 1));
        // long also fills every June cell, so only trip and course are kept.
        QStringList tail;
        for (const QString& s : describe(items, june, folderContext(QStringLiteral("Work")))) {
            if (s.startsWith(QLatin1String("trip")) || s.startsWith(QLatin1String("course")))
                tail << s;
        }
        // June 2024: cell 1 is 26 May, so 30 May is cell 5.
        QCOMPARE(tail, strings({ "trip@5:1", "trip@6:1+", "trip@7:1+", "trip@8:1+", "course@5:2" }));
    }

    void shownItems_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("hasDate");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("shown");
        // "All Folders" as the item's folder still shows it in the Work context, and Find matches
        // "DENT" against "Dentist" regardless of case.
        QTest::newRow("open and dated") << 0 << 1 << "Work" << "" << true;
        QTest::newRow("done") << 1 << 1 << "Work" << "" << false;
        QTest::newRow("no date") << 0 << 0 << "Work" << "" << false;
        QTest::newRow("other folder") << 0 << 1 << "Home" << "" << false;
        QTest::newRow("filed in all folders") << 0 << 1 << "All Folders" << "" << true;
        QTest::newRow("matches Find") << 0 << 1 << "Work" << "DENT" << true;
        QTest::newRow("fails Find") << 0 << 1 << "Work" << "plumber" << false;
    }
    void shownItems()
    {
        QFETCH(int, done);
        QFETCH(int, hasDate);
        QFETCH(QString, folder);
        QFETCH(QString, filter);
        QFETCH(bool, shown);
        clsItems items;
        clsItem* item = add(items, { QStringLiteral("Dentist"), QDateTime(QDate(2024, 5, 10), QTime()), 0, 0, done,
                                       hasDate, folder });
        // Visible starts at 0, which shows that the list's mark does not keep an item off the
        // calendar.
        item->Visible = 0;
        const ViewContext ctx = folderContext(QStringLiteral("Work"), filter);
        QCOMPARE(IsOnCalendar(*item, ctx), shown);
        // CalendarLines agrees with IsOnCalendar: a shown one-day untimed item gives exactly one
        // line.
        QCOMPARE(CalendarLines(items, CalendarMonth(QDate(2024, 5, 1)), ctx).size(), size_t(shown ? 1 : 0));
        // The list's row marks are not the calendar's business.
        QCOMPARE(item->Visible, qint16(0));
    }

    // Hit testing counts lines as the drawing does.
    void itemAt()
    {
        clsItems items;
        add(items, { QStringLiteral("a"), QDateTime(QDate(2024, 5, 9), QTime()), 0, 2 });
        add(items, { QStringLiteral("b"), QDateTime(QDate(2024, 5, 10), QTime(8, 0)), 1 });
        add(items, { QStringLiteral("c"), QDateTime(QDate(2024, 5, 10), QTime()) });
        const CalendarMonth may(QDate(2024, 5, 1));
        const ViewContext ctx = folderContext(QStringLiteral("Work"));
        const int cell = may.CellOfDay(QDate(2024, 5, 10));
        // Every drawn line must hit-test back to its own item index.
        for (const CalendarLine& l : CalendarLines(items, may, ctx))
            QCOMPARE(CalendarItemAt(items, may, ctx, l.cell, l.line), l.index);
        QCOMPARE(items.Item(CalendarItemAt(items, may, ctx, cell, 0))->subject, QStringLiteral("a"));
        // c was added after b but comes first: the untimed item sits above the timed one on the
        // same day.
        QCOMPARE(items.Item(CalendarItemAt(items, may, ctx, cell, 1))->subject, QStringLiteral("c"));
        QCOMPARE(items.Item(CalendarItemAt(items, may, ctx, cell, 2))->subject, QStringLiteral("b"));
        // A line past the last one, a negative line, and 12 May (cell + 2, after a has ended) all
        // give -1.
        QCOMPARE(CalendarItemAt(items, may, ctx, cell, 3), -1);
        QCOMPARE(CalendarItemAt(items, may, ctx, cell, -1), -1);
        QCOMPARE(CalendarItemAt(items, may, ctx, cell + 2, 0), -1);
    }

    void lineText_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("hasTime");
        QTest::addColumn<bool>("startDay");
        QTest::addColumn<QString>("text");
        // Times use a 12-hour clock with a two-digit hour and an a/p mark: noon is 12:00p and
        // midnight 12:00a; the time is shown only when hasTime is set and on the start day.
        QTest::newRow("afternoon") << QTime(15, 5) << 1 << true << "03:05p Dentist";
        QTest::newRow("morning") << QTime(9, 30) << 1 << true << "09:30a Dentist";
        QTest::newRow("noon") << QTime(12, 0) << 1 << true << "12:00p Dentist";
        QTest::newRow("midnight") << QTime(0, 0) << 1 << true << "12:00a Dentist";
        QTest::newRow("no time") << QTime(0, 0) << 0 << true << "Dentist";
        QTest::newRow("following day") << QTime(15, 5) << 1 << false << "Dentist";
    }
    void lineText()
    {
        QFETCH(QTime, time);
        QFETCH(int, hasTime);
        QFETCH(bool, startDay);
        QFETCH(QString, text);
        clsItem item;
        item.subject = QStringLiteral("Dentist");
        item.hasTime = static_cast<qint16>(hasTime);
        item.DateStart = DateToDouble(QDate(2024, 5, 10), time);
        QCOMPARE(CalendarLineText(item, startDay), text);
    }

    void fitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("fitted");
        // Every character is 10 wide.
        QTest::newRow("fits") << "Dentist" << 70 << "Dentist";
        QTest::newRow("empty") << "" << 0 << "";
        QTest::newRow("shortened") << "Dentist appointment" << 100 << "Dentist...";
        // Even when "D..." (40) is wider than 5, at least one character of the text is kept.
        QTest::newRow("one character at least") << "Dentist" << 5 << "D...";
        QTest::newRow("just over") << "Dentists" << 79 << "Dent...";
    }
    void fitText()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, fitted);
        QCOMPARE(FitText(text, width, [](const QString& s) { return int(s.size()) * 10; }), fitted);
    }

    void fitTextMeasuringFails()
    {
        const QString text = QStringLiteral("Dentist appointment");
        // A measure that returns a negative width makes FitText return the text as is.
        QCOMPARE(FitText(text, 50, [](const QString&) { return -1; }), text);
        // Failing part way through also gives the whole text.
        QCOMPARE(FitText(text, 50, [&text](const QString& s) { return s == text ? 190 : -1; }), text);
    }
};

// QTEST_GUILESS_MAIN runs the test slots without a GUI application.
QTEST_GUILESS_MAIN(TestCalendarMonth)
#include "test_calendarmonth.moc"
