/*
 * Checks the recurrence arithmetic of items against slow day-by-day reference walks and against
 * fixed cases. literalStep restates each rule by stepping one day at a time, and
 * stepMatchesDayByDayRule compares RepeatStep with it for every start date over eight years. The
 * other tests pin the clock with Clock::setNow, fill a clsItem's fields by hand, call RepeatRecord
 * or SetNextAlarm, and inspect DateStart, Done, NextAlarm and xReminder. cleanup resets the clock
 * after every test, so a pinned time never carries over into the next one.
 */
#include "TestSupport.h"

#include "app/core/modDates.h"
#include "model/ItemVocabulary.h"
#include "model/clsItem.h"
#include "model/modRecurrence.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {
// The steps exactly as the rules read: one day at a time.
QDate literalMonthStep(QDate d)
{
    // Walks forward until the day of the month recurs, so months too short for it are skipped:
    // from 31 January the walk passes February and stops on 31 March; from 29 January 2003 it
    // stops on 29 March, but from 29 January 2004 on 29 February.
    const int day = d.day();
    do {
        d = d.addDays(1);
    } while (d.day() != day);
    return d;
}

QDate literalStep(QDate d, const QString& rule)
{
    // Maps Qt's Monday 1 to Sunday 7 numbering onto Sunday 1 to Saturday 7: Sunday gives 7 % 7 + 1
    // = 1 and Saturday gives 6 % 7 + 1 = 7.
    auto wd = [](const QDate& x) { return x.dayOfWeek() % 7 + 1; }; // 1 Sunday
    if (rule == kRepeatDaily)
        return d.addDays(1);
    if (rule == kRepeatWeekdays) {
        // A step from Saturday lands on Sunday and moves one more day; a step from Friday lands on
        // Saturday and moves two, so both end on Monday.
        d = d.addDays(1);
        if (wd(d) == 1)
            d = d.addDays(1);
        if (wd(d) == 7)
            d = d.addDays(2);
        return d;
    }
    // Mon/Wed/Fri are values 2, 4 and 6 in the wd numbering; the walk always moves at least one
    // day, so a Monday start gives Wednesday.
    if (rule == kRepeatMonWedFri) {
        do {
            d = d.addDays(1);
        } while (wd(d) != 2 && wd(d) != 4 && wd(d) != 6);
        return d;
    }
    if (rule == kRepeatTueThu) {
        do {
            d = d.addDays(1);
        } while (wd(d) != 3 && wd(d) != 5);
        return d;
    }
    if (rule == kRepeatWeekly)
        return d.addDays(7);
    if (rule == kRepeatTwoWeeks)
        return d.addDays(14);
    if (rule == kRepeatThreeWeeks)
        return d.addDays(21);
    if (rule == kRepeatFourWeeks)
        return d.addDays(28);
    if (rule == kRepeatMonthly)
        return literalMonthStep(d);
    if (rule == kRepeatThreeMonths)
        return literalMonthStep(literalMonthStep(literalMonthStep(d)));
    if (rule == kRepeatSixMonths) {
        for (int i = 0; i < 6; ++i)
            d = literalMonthStep(d);
        return d;
    }
    // Waits for the same month and day to come round again, so 29 February 2004 waits until 2008,
    // and from 1896 the walk passes 1900, which has no 29 February, to reach 1904.
    if (rule == kRepeatYearly) {
        const int m = d.month();
        const int day = d.day();
        do {
            d = d.addDays(1);
        } while (d.month() != m || d.day() != day);
        return d;
    }
    // Any other rule leaves the date unchanged.
    return d;
}

// Builds a local date-time with zero seconds; hour and minute default to midnight.
QDateTime dt(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}
}

class TestRecurrence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Clock::reset(); }
    void stepMatchesDayByDayRule_data();
    void stepMatchesDayByDayRule();
    void repeatRecord_data();
    void repeatRecord();
    void oneOffItems();
    void unknownRuleDoesNotHang_data();
    void unknownRuleDoesNotHang();
    void setNextAlarm_data();
    void setNextAlarm();
    void dateThatIsNotANumber();
};

// One row for each rule in kRepeatRules except kRepeatNone, which has no step to compare.
void TestRecurrence::stepMatchesDayByDayRule_data()
{
    QTest::addColumn<QString>("rule");
    for (QLatin1String r : kRepeatRules) {
        if (r != kRepeatNone)
            QTest::newRow(r.data()) << QString(r);
    }
}

void TestRecurrence::stepMatchesDayByDayRule()
{
    // Every start day of eight years, leap days and month ends included.
    QFETCH(QString, rule);
    // Spans 1999 to 2006, so the leap days of 2000 and 2004 and every month end appear as start
    // dates, giving about 2900 comparisons per rule.
    for (QDate d(1999, 1, 1); d <= QDate(2006, 12, 31); d = d.addDays(1))
        QCOMPARE(RepeatStep(d, rule), literalStep(d, rule));
}

// RepeatRecord must move the start by whole steps to the first occurrence not before the row's
// today, by at least one step, keeping the time of day. For example, Two Weeks from 1 January
// steps to 15 January, 29 January and 12 February, the first of these not before 1 February.
void TestRecurrence::repeatRecord_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDateTime>("expected");

    // 7 March 2003 is a Friday.
    QTest::newRow("Weekdays: Friday done on Friday goes to Monday")
        << "Weekdays" << dt(2003, 3, 7, 9) << QDate(2003, 3, 7) << dt(2003, 3, 10, 9);
    // Monday 10 March is still before today, so the walk takes one more step, to Tuesday 11 March.
    QTest::newRow("Weekdays: overdue Friday done on Tuesday stops on Tuesday")
        << "Weekdays" << dt(2003, 3, 7, 9) << QDate(2003, 3, 11) << dt(2003, 3, 11, 9);
    QTest::newRow("Weekdays: Saturday goes to Monday")
        << "Weekdays" << dt(2003, 3, 8) << QDate(2003, 3, 1) << dt(2003, 3, 10);
    // The landing is judged by date alone: 1 March at 09:00 is accepted although the clock reads
    // 13:00.
    QTest::newRow("Daily: ten days overdue lands on today at the same time")
        << "Daily" << dt(2003, 2, 19, 9) << QDate(2003, 3, 1) << dt(2003, 3, 1, 9);
    // The start already lies after today, yet it still moves one step.
    QTest::newRow("Weekly: done early moves exactly one step")
        << "Weekly" << dt(2003, 3, 10, 8, 30) << QDate(2003, 3, 5) << dt(2003, 3, 17, 8, 30);
    QTest::newRow("Two Weeks catch-up stops on the first day not before today")
        << "Two Weeks" << dt(2003, 1, 1) << QDate(2003, 2, 1) << dt(2003, 2, 12);
    QTest::newRow("Four Weeks landing on today") << "Four Weeks" << dt(2003, 1, 1) << QDate(2003, 2, 26)
                                                 << dt(2003, 2, 26);
    QTest::newRow("Mon/Wed/Fri from Friday") << "Mon/Wed/Fri" << dt(2003, 3, 7) << QDate(2003, 3, 1)
                                             << dt(2003, 3, 10);
    QTest::newRow("Tue/Thu from Thursday") << "Tue/Thu" << dt(2003, 3, 6) << QDate(2003, 3, 1) << dt(2003, 3, 11);
    QTest::newRow("Monthly: 31 January to 31 March") << "Monthly" << dt(2003, 1, 31, 10) << QDate(2003, 1, 31)
                                                     << dt(2003, 3, 31, 10);
    QTest::newRow("Monthly: 30 January to 30 March") << "Monthly" << dt(2003, 1, 30) << QDate(2003, 1, 1)
                                                     << dt(2003, 3, 30);
    QTest::newRow("Monthly: 29 January 2003 to 29 March") << "Monthly" << dt(2003, 1, 29) << QDate(2003, 1, 1)
                                                          << dt(2003, 3, 29);
    QTest::newRow("Monthly: 29 January 2004 to 29 February") << "Monthly" << dt(2004, 1, 29) << QDate(2004, 1, 1)
                                                             << dt(2004, 2, 29);
    QTest::newRow("Monthly: 31 December to 31 January") << "Monthly" << dt(2003, 12, 31) << QDate(2003, 1, 1)
                                                        << dt(2004, 1, 31);
    // The catch-up from 31 January goes to 31 March, 31 May and 31 July, skipping every 30-day
    // month; 31 May is still before 15 June.
    QTest::newRow("Monthly catch-up keeps day 31") << "Monthly" << dt(2003, 1, 31) << QDate(2003, 6, 15)
                                                   << dt(2003, 7, 31);
    QTest::newRow("Three Months: 31 January to 31 July") << "Three Months" << dt(2003, 1, 31) << QDate(2003, 1, 31)
                                                         << dt(2003, 7, 31);
    // Six single month steps from 31 August reach October, December, January, March, May and July.
    QTest::newRow("Six Months: 31 August to 31 July") << "Six Months" << dt(2003, 8, 31) << QDate(2003, 8, 31)
                                                      << dt(2004, 7, 31);
    QTest::newRow("Yearly: 29 February 2004 to 2008") << "Yearly" << dt(2004, 2, 29, 7) << QDate(2004, 2, 29)
                                                      << dt(2008, 2, 29, 7);
    QTest::newRow("Yearly: 29 February 1896 skips 1900") << "Yearly" << dt(1896, 2, 29) << QDate(1896, 3, 1)
                                                         << dt(1904, 2, 29);
    // 15 June 2003 is one day before today, so the catch-up runs on to 2004.
    QTest::newRow("Yearly catch-up over decades") << "Yearly" << dt(1950, 6, 15, 12) << QDate(2003, 6, 16)
                                                  << dt(2004, 6, 15, 12);
    QTest::newRow("Daily from before 1899 keeps its time") << "Daily" << dt(1850, 5, 1, 18) << QDate(1850, 5, 3)
                                                           << dt(1850, 5, 3, 18);
    QTest::newRow("Daily catch-up over centuries") << "Daily" << dt(1700, 1, 1, 6) << QDate(2003, 3, 1)
                                                   << dt(2003, 3, 1, 6);
}

void TestRecurrence::repeatRecord()
{
    QFETCH(QString, rule);
    QFETCH(QDateTime, start);
    QFETCH(QDate, today);
    QFETCH(QDateTime, expected);
    // The clock stands at 13:00 on the row's day, later than the 09:00 starts, which shows that
    // the time of day is not compared.
    Clock::setNow(QDateTime(today, QTime(13, 0)));
    clsItem it;
    it.HasDate = 1;
    it.hasTime = 1;
    it.Done = 1; // a repeating item stays open
    it.RepeatType = rule;
    it.xReminder = QStringLiteral("15 Minutes");
    it.DateStart = DateToDouble(start);
    it.RepeatRecord();
    QCOMPARE(DoubleToDateTime(it.DateStart), expected);
    QCOMPARE(it.Done, qint16(0));
    // RepeatRecord sets the alarm to the new start with no reminder lead; only SetNextAlarm
    // applies the lead.
    QCOMPARE(it.NextAlarm, it.DateStart); // no lead until SetNextAlarm
    QCOMPARE(it.xReminder, QStringLiteral("15 Minutes"));
}

// Completing an item that does not repeat: an item without a date is finished and stamped with the
// clock's time, and it gains a date, a time and a No Warning reminder; a dated item is finished in
// place and keeps its start and its reminder.
void TestRecurrence::oneOffItems()
{
    Clock::setNow(dt(2003, 3, 1, 16, 45));
    clsItem undated;
    undated.Init(QStringLiteral("All Folders"));
    undated.DateStart = DateToDouble(dt(2001, 1, 1));
    undated.RepeatType = QStringLiteral("Daily"); // no date: the rule does not count
    undated.RepeatRecord();
    QCOMPARE(undated.Done, qint16(1));
    QCOMPARE(undated.HasDate, qint16(1));
    QCOMPARE(undated.hasTime, qint16(1));
    QCOMPARE(undated.xReminder, QStringLiteral("No Warning"));
    // The stamp equals the pinned 16:45 exactly, time included.
    QCOMPARE(undated.DateStart, Clock::nowDouble());

    clsItem dated;
    dated.Init(QStringLiteral("All Folders"));
    dated.HasDate = 1;
    dated.DateStart = DateToDouble(dt(2002, 5, 5, 8));
    dated.xReminder = QStringLiteral("5 Minutes");
    dated.RepeatRecord();
    QCOMPARE(dated.Done, qint16(1));
    // The test expects the dated item to have no time after completion, while its stored start
    // still reads 08:00.
    QCOMPARE(dated.hasTime, qint16(0));
    QCOMPARE(DoubleToDateTime(dated.DateStart), dt(2002, 5, 5, 8));
    QCOMPARE(dated.xReminder, QStringLiteral("5 Minutes"));
}

// Rule text must match exactly, case included; each row starts in 1990, long before the clock, so
// an unbounded catch-up would show up as a hang.
void TestRecurrence::unknownRuleDoesNotHang_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<double>("start");
    QTest::newRow("unknown text, old date") << "Fortnightly" << DateToDouble(dt(1990, 1, 1));
    QTest::newRow("empty text") << "" << DateToDouble(dt(1990, 1, 1));
    QTest::newRow("wrong case") << "daily" << DateToDouble(dt(1990, 1, 1));
}

void TestRecurrence::unknownRuleDoesNotHang()
{
    QFETCH(QString, rule);
    QFETCH(double, start);
    Clock::setNow(dt(2003, 3, 1, 12));
    clsItem it;
    it.HasDate = 1;
    it.RepeatType = rule;
    it.DateStart = start;
    it.RepeatRecord();
    QCOMPARE(it.Done, qint16(1)); // completed like a one-off
    // The start is left as it was, with no catch-up toward the 2003 clock.
    QCOMPARE(it.DateStart, start);
}

// The lead comes from the reminder text. No Warning, When Due, text that is not in the list, and
// items without a time all get no lead, so for them the alarm equals the start.
void TestRecurrence::setNextAlarm_data()
{
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("hasTime");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("expected");
    const QDateTime ten = dt(2003, 3, 1, 10);
    QTest::newRow("No Warning") << "No Warning" << 1 << ten << ten;
    QTest::newRow("When Due") << "When Due" << 1 << ten << ten;
    QTest::newRow("5 Minutes") << "5 Minutes" << 1 << ten << dt(2003, 3, 1, 9, 55);
    QTest::newRow("10 Minutes") << "10 Minutes" << 1 << ten << dt(2003, 3, 1, 9, 50);
    QTest::newRow("15 Minutes") << "15 Minutes" << 1 << ten << dt(2003, 3, 1, 9, 45);
    QTest::newRow("30 Minutes") << "30 Minutes" << 1 << ten << dt(2003, 3, 1, 9, 30);
    QTest::newRow("45 Minutes") << "45 Minutes" << 1 << ten << dt(2003, 3, 1, 9, 15);
    QTest::newRow("60 Minutes") << "60 Minutes" << 1 << ten << dt(2003, 3, 1, 9, 0);
    QTest::newRow("unknown warning") << "2 Hours" << 1 << ten << ten;
    QTest::newRow("no time: no lead") << "60 Minutes" << 0 << ten << ten;
    // 00:10 less 15 minutes crosses into the previous day, giving 23:55 on 28 February.
    QTest::newRow("lead crosses midnight") << "15 Minutes" << 1 << dt(2003, 3, 1, 0, 10) << dt(2003, 2, 28, 23, 55);
    QTest::newRow("before 1899") << "30 Minutes" << 1 << dt(1899, 12, 29, 6) << dt(1899, 12, 29, 5, 30);
    QTest::newRow("lead crosses 1899-12-30") << "60 Minutes" << 1 << dt(1899, 12, 30, 0, 30)
                                             << dt(1899, 12, 29, 23, 30);
}

void TestRecurrence::setNextAlarm()
{
    QFETCH(QString, warning);
    QFETCH(int, hasTime);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, expected);
    clsItem it;
    it.HasDate = 1;
    it.hasTime = static_cast<qint16>(hasTime);
    it.xReminder = warning;
    it.DateStart = DateToDouble(start);
    // A value that matches no expected row, so a SetNextAlarm that left the field alone would
    // fail.
    it.NextAlarm = 12345;
    it.SetNextAlarm();
    QCOMPARE(DoubleToDateTime(it.NextAlarm), expected);
}

void TestRecurrence::dateThatIsNotANumber()
{
    // A damaged file may hold any double: the catch-up must still end.
    Clock::setNow(dt(2003, 3, 1, 12));
    // NaN, both infinities and magnitudes of 1e300 are all outside any real date; RepeatRecord
    // must still leave a finite start and reopen the item, and SetNextAlarm must then give a
    // finite alarm.
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity(), 1e300, -1e300 }) {
        clsItem it;
        it.HasDate = 1;
        it.hasTime = 1;
        it.RepeatType = QStringLiteral("Monthly");
        it.DateStart = bad;
        it.RepeatRecord();
        QVERIFY(std::isfinite(it.DateStart));
        QCOMPARE(it.Done, qint16(0));
        it.xReminder = QStringLiteral("5 Minutes");
        it.SetNextAlarm();
        QVERIFY(std::isfinite(it.NextAlarm));
    }
}

QTEST_GUILESS_MAIN(TestRecurrence)
#include "test_recurrence.moc"
