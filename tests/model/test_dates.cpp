/*
 * Tests the date helpers, which store a date-time as a double whose whole part counts days from
 * 1899-12-30 and whose fraction is the time of day, also for negative values: -1.25 is 29 December
 * 06:00. The tests cover comparing and counting days, English month and day names under any
 * default locale, moon phases, conversion both ways across the accepted range, time formatting and
 * wall-clock arithmetic. Tests that change QLocale's default set it back to the C locale at the
 * end, so later tests see the same locale.
 */
#include "TestSupport.h"

#include "app/core/modDates.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QtTest>

namespace {
// Shorthand for the double of a date and time, with the time fields defaulting to zero.
double d(int y, int m, int day, int h = 0, int min = 0, int s = 0)
{
    return DateToDouble(QDate(y, m, day), QTime(h, min, s));
}
}

class TestDates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compareDays_data();
    void compareDays();
    void daysBetween_data();
    void daysBetween();
    void monthNames_data();
    void monthNames();
    void dayNamesAreEnglish();
    void moonPhase_data();
    void moonPhase();
    void knownDoubles_data();
    void knownDoubles();
    void roundTripsDoNotDrift();
    void mediumTime_data();
    void mediumTime();
    void addSecondsIsWallClock();
};

// CompareDays compares only the days and CompareDateTimes compares to whole seconds, dropping
// fractions; both give -1, 0 or 1.
void TestDates::compareDays_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("seconds");
    QTest::newRow("same day, later time") << d(2003, 3, 1, 23, 59) << d(2003, 3, 1, 0, 1) << 0 << 1;
    QTest::newRow("same second") << d(2003, 3, 1, 10, 0, 5) << d(2003, 3, 1, 10, 0, 5) << 0 << 0;
    QTest::newRow("one second earlier") << d(2003, 3, 1, 10, 0, 4) << d(2003, 3, 1, 10, 0, 5) << 0 << -1;
    QTest::newRow("fraction of a second ignored") << d(2003, 3, 1, 10) + 0.2 / 86400 << d(2003, 3, 1, 10) << 0 << 0;
    QTest::newRow("day before, later time") << d(2003, 2, 28, 23, 59) << d(2003, 3, 1, 0, 0) << -1 << -1;
    QTest::newRow("year decides") << d(2002, 12, 31) << d(2003, 1, 1) << -1 << -1;
    // -1.25 is 06:00 on 29 December, which is before 07:00 that day: the same day, but an earlier
    // second.
    QTest::newRow("before 1899: -1.25 is 29 Dec 06:00") << -1.25 << d(1899, 12, 29, 7) << 0 << -1;
    // -1.75 is 18:00 on 29 December; it is smaller as a double yet later in time, so a plain
    // comparison of doubles would give the wrong sign.
    QTest::newRow("-1.75 is later that day than -1.25") << -1.75 << -1.25 << 0 << 1;
}

void TestDates::compareDays()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(int, days);
    QFETCH(int, seconds);
    QCOMPARE(CompareDays(a, b), days);
    // Each pair is checked both ways, so the results must be exact opposites.
    QCOMPARE(CompareDays(b, a), -days);
    QCOMPARE(CompareDateTimes(a, b), seconds);
    QCOMPARE(CompareDateTimes(b, a), -seconds);
}

// DaysBetween counts calendar days between the day parts and ignores the times: 1 March 00:01
// minus 28 February 23:59 is 1, though only two minutes apart.
void TestDates::daysBetween_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("1 March - 28 February, late - early") << d(2003, 3, 1, 0, 1) << d(2003, 2, 28, 23, 59) << 1;
    QTest::newRow("1 March - 28 February, early - late") << d(2003, 3, 1, 23, 59) << d(2003, 2, 28, 0, 0) << 1;
    QTest::newRow("leap year") << d(2004, 3, 1) << d(2004, 2, 28) << 2;
    QTest::newRow("negative") << d(2003, 1, 1) << d(2003, 12, 31) << -364;
    // 31 December 06:00 minus 29 December 18:00 is 2 days, across the epoch where the fraction of
    // negative values runs the other way.
    QTest::newRow("across 1899-12-30") << d(1899, 12, 31, 6) << d(1899, 12, 29, 18) << 2;
}

void TestDates::daysBetween()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(int, expected);
    QCOMPARE(DaysBetween(a, b), expected);
}

void TestDates::monthNames_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "";
    QTest::newRow("1") << 1 << "January";
    QTest::newRow("9") << 9 << "September";
    QTest::newRow("12") << 12 << "December";
    QTest::newRow("13") << 13 << "";
    QTest::newRow("-1") << -1 << "";
}

void TestDates::monthNames()
{
    QFETCH(int, month);
    QFETCH(QString, name);
    // With a French default locale the names must still be English; months 0, 13 and -1 give an
    // empty string.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QCOMPARE(GetMonthName(month), name);
    QLocale::setDefault(QLocale::c());
}

void TestDates::dayNamesAreEnglish()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(DayName(d(2003, 3, 1, 12)), QStringLiteral("Saturday"));
    QStringList week;
    for (int i = 2; i <= 8; ++i)
        week << DayName(d(2003, 3, i));
    QCOMPARE(week,
        QStringList({ QStringLiteral("Sunday"), QStringLiteral("Monday"), QStringLiteral("Tuesday"),
            QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
            QStringLiteral("Saturday") }));
    // WeekdayNumber counts Sunday as 1 and Saturday as 7, whatever the locale.
    QCOMPARE(WeekdayNumber(QDate(2003, 3, 2)), 1);
    QCOMPARE(WeekdayNumber(QDate(2003, 3, 8)), 7);
    QLocale::setDefault(QLocale::c());
}

void TestDates::moonPhase_data()
{
    QTest::addColumn<double>("day");
    QTest::addColumn<int>("phase");
    QTest::newRow("13 Dec 1987") << d(1987, 12, 13) << 4;
    QTest::newRow("14 Dec 1987") << d(1987, 12, 14) << -1;
    QTest::newRow("12 Dec 1987 (r just below the month)") << d(1987, 12, 12) << -1;
    QTest::newRow("3 Mar 2003") << d(2003, 3, 3) << 1;
    // A late-evening time gives the same phase as that day at midnight, so only the day part
    // matters.
    QTest::newRow("3 Mar 2003 late evening") << d(2003, 3, 3, 23, 59) << 1;
    QTest::newRow("10 Mar 2003") << d(2003, 3, 10) << 2;
    QTest::newRow("18 Mar 2003") << d(2003, 3, 18) << 3;
    QTest::newRow("26 Mar 2003") << d(2003, 3, 26) << 4;
    QTest::newRow("27 Mar 2003") << d(2003, 3, 27) << -1;
    QTest::newRow("15 Sep 1989") << d(1989, 9, 15) << 3;
    QTest::newRow("24 Feb 1988") << d(1988, 2, 24) << 2;
    QTest::newRow("5 May 1989") << d(1989, 5, 5) << 1;
    QTest::newRow("before all references: 1 Jan 1900") << d(1900, 1, 1) << 1;
    QTest::newRow("2 Jan 1900") << d(1900, 1, 2) << -1;
}

void TestDates::moonPhase()
{
    QFETCH(double, day);
    QFETCH(int, phase);
    // Cast to int so that the rows can hold plain numbers, with -1 for days that have no phase.
    QCOMPARE(int(MoonPhase(day)), phase);
}

void TestDates::knownDoubles_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("epoch") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    QTest::newRow("1 March 2003 noon") << 37681.5 << QDateTime(QDate(2003, 3, 1), QTime(12, 0));
    QTest::newRow("-1.25") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    QTest::newRow("-0.5 is the epoch day") << -0.5 << QDateTime(QDate(1899, 12, 30), QTime(12, 0));
    QTest::newRow("one second before midnight")
        << 37681.0 + 86399.0 / 86400 << QDateTime(QDate(2003, 3, 1), QTime(23, 59, 59));
    // 86399.7 seconds rounds to the next whole second, which is midnight of the next day.
    QTest::newRow("rounds up into the next day") << 37681.0 + 86399.7 / 86400
                                                 << QDateTime(QDate(2003, 3, 2), QTime(0, 0));
    QTest::newRow("before 1900, rounds up into the next day")
        << -(1.0 + 86399.7 / 86400) << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    QTest::newRow("before 1900, a hair before midnight")
        << -2.9999999 << QDateTime(QDate(1899, 12, 29), QTime(0, 0));
    QTest::newRow("9839-12-05 keeps its time") << 2900000.5 << QDateTime(QDate(9839, 12, 5), QTime(12, 0));
    QTest::newRow("9900-07-04 10:30") << 2922126.4375 << QDateTime(QDate(9900, 7, 4), QTime(10, 30));
    QTest::newRow("last second of 9999")
        << 2958465.0 + 86399.0 / 86400 << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59));
    // Rounding stops at 9999-12-31 23:59:59 and does not carry into year 10000.
    QTest::newRow("rounding never passes 9999")
        << 2958465.0 + 86399.9 / 86400 << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59));
    QTest::newRow("first day of year 100") << -657434.0 << QDateTime(QDate(100, 1, 1), QTime(0, 0));
    QTest::newRow("119-06-15 08:00") << -(650330.0 + 8.0 / 24) << QDateTime(QDate(119, 6, 15), QTime(8, 0));
}

void TestDates::knownDoubles()
{
    QFETCH(double, value);
    QFETCH(QDateTime, expected);
    QCOMPARE(DoubleToDateTime(value), expected);
    // And back: the whole range the reader accepts converts exactly.
    QCOMPARE(DoubleToDateTime(DateToDouble(expected)), expected);
}

void TestDates::roundTripsDoNotDrift()
{
    // A fixed seed makes the 300 random cases the same on every run.
    QRandomGenerator rng(2003);
    for (int n = 0; n < 300; ++n) {
        // Any second from 1700 to 2200, on both sides of 1899-12-30.
        qint64 day = static_cast<qint64>(rng.bounded(182000)) - 73000;
        int secs = static_cast<int>(rng.bounded(86400));
        const QDate date = QDate(1899, 12, 30).addDays(day);
        const QTime time = QTime(0, 0).addSecs(secs);
        const double first = DateToDouble(date, time);
        double v = first;
        // 1000 conversions there and back must give exactly the first double, so no drift can
        // build up.
        for (int i = 0; i < 1000; ++i)
            v = DateToDouble(DoubleToDate(v), DoubleToTime(v));
        QCOMPARE(v, first);
        QCOMPARE(DoubleToDate(v), date);
        QCOMPARE(DoubleToTime(v), time);
        // And a value with a sub-second error settles on its second at once.
        double noisy = first + (rng.generateDouble() - 0.5) * 0.9 / 86400;
        QCOMPARE(DateToDouble(DoubleToDate(noisy), DoubleToTime(noisy)), first);
    }
}

void TestDates::mediumTime_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("afternoon") << QTime(15, 5) << "03:05 PM";
    QTest::newRow("morning") << QTime(9, 30, 59) << "09:30 AM";
    QTest::newRow("midnight") << QTime(0, 0) << "12:00 AM";
    QTest::newRow("just after noon") << QTime(12, 1) << "12:01 PM";
    QTest::newRow("last minute") << QTime(23, 59) << "11:59 PM";
}

void TestDates::mediumTime()
{
    QFETCH(QTime, time);
    QFETCH(QString, text);
    // Even under a German default locale the result is a fixed "hh:mm AM/PM"; seconds are dropped,
    // not rounded, so 09:30:59 gives 09:30 AM.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(FormatMediumTime(time), text);
    // The double form must format the same as the QTime form.
    QCOMPARE(FormatMediumTime(DateToDouble(QDate(2003, 3, 1), time)), text);
    QLocale::setDefault(QLocale::c());
}

void TestDates::addSecondsIsWallClock()
{
    // No time zone may shift the result, whatever TZ the test runs in.
    QCOMPARE(AddSecondsToDate(d(2003, 3, 30, 3, 10), -15 * 60), d(2003, 3, 30, 2, 55));
    // Adding an hour to 02:30 gives 03:30 by plain clock arithmetic.
    QCOMPARE(AddSecondsToDate(d(2003, 10, 26, 2, 30), 3600), d(2003, 10, 26, 3, 30));
    // Subtracting an hour from 00:30 on 30 December 1899 crosses to 29 December 23:30, about
    // -1.979; subtracting the fraction directly would give about -0.021, which reads as 00:30 on
    // the epoch day.
    QCOMPARE(AddSecondsToDate(d(1899, 12, 30, 0, 30), -3600), d(1899, 12, 29, 23, 30));
}

// QTEST_GUILESS_MAIN runs the test slots without a GUI application.
QTEST_GUILESS_MAIN(TestDates)
#include "test_dates.moc"
