/*
 * Tests the three-month date picker: its layout and paging, its month headings, and how its modal
 * ChooseDay call reports a clicked day or no choice. Modal calls block, so whenShown polls for the
 * picker and acts on it from inside ChooseDay's event loop. clickDay then clicks a cell in the
 * calendar's own grid. init sets App().Idle before each test, and the modal tests check that
 * ChooseDay clears it while the picker is up and restores it afterwards.
 */
#include "TestSupport.h"
#include "app/core/modDates.h"
#include "mainwindow/frmPopupDate.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {
// Runs action on the picker once it is shown modally.
void whenShown(std::function<void(frmPopupDate*)> action)
{
    // The timer has no parent. It polls every 10 ms because ChooseDay blocks in a modal loop, so
    // the action can only run from a timer event handled inside that loop.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        // qobject_cast gives null while no modal widget is up or another one is, so polling goes
        // on until the picker appears. The timer stops before the action, so the action runs once
        // even if it processes events itself.
        if (auto* picker = qobject_cast<frmPopupDate*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(picker);
        }
    });
    timer->start();
}

// Clicks the cell of a day of the calendar's month with the mouse.
bool clickDay(QCalendarWidget* calendar, int day)
{
    // The day grid is QCalendarWidget's internal table view, found by its object name; without it
    // the click is reported as failed.
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return false;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int col = 0; col < model->columnCount(); ++col) {
            const QModelIndex index = model->index(row, col);
            // Cells are scanned row by row, and the first cell whose displayed text equals the day
            // number is clicked.
            if (index.data(Qt::DisplayRole).toString() == QString::number(day)) {
                const QPoint at = view->visualRect(index).center();
                // Press and release go to the viewport at the centre of the cell's visual
                // rectangle, in viewport coordinates.
                QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
                return true;
            }
        }
    }
    return false;
}
}

class TestPopupDate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each test starts with Idle set, so the checks after ChooseDay show that it restored the flag
    // rather than inheriting it.
    void init() { App().Idle = true; }

    void showsThreeMonthsFromTheStart()
    {
        frmPopupDate picker;
        // A start of 5 November 2024 shows November, December and then January 2025, so the third
        // month rolls over into the next year.
        picker.setStartDay(QDate(2024, 11, 5));
        QCOMPARE(picker.windowTitle(), QStringLiteral("Date"));
        QCOMPARE(picker.month(0)->yearShown(), 2024);
        QCOMPARE(picker.month(0)->monthShown(), 11);
        QCOMPARE(picker.month(0)->selectedDate(), QDate(2024, 11, 5));
        QCOMPARE(picker.month(1)->monthShown(), 12);
        QCOMPARE(picker.month(2)->yearShown(), 2025);
        QCOMPARE(picker.month(2)->monthShown(), 1);
        // Paging the first month pages the others.
        picker.month(0)->showNextMonth();
        QCOMPARE(picker.month(1)->monthShown(), 1);
        QCOMPARE(picker.month(2)->monthShown(), 2);
        // The picker offers no close button in its title bar.
        QVERIFY(!(picker.windowFlags() & Qt::WindowCloseButtonHint));
    }

    // The second and third month carry their month and year above them, and
    // follow the first month when the user pages with its arrow.
    void followingMonthsAreNamed_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QStringList>("headings");
        // This is the default locale, the one the headings are expected to use; each heading is
        // the standalone month name, a space and the year.
        const QLocale l;
        auto name = [&l](int month, int year) {
            return l.standaloneMonthName(month) + QLatin1Char(' ') + QString::number(year);
        };
        QTest::newRow("across the year") << QDate(2024, 11, 5) << 0 << QStringList { name(12, 2024), name(1, 2025) };
        QTest::newRow("after paging") << QDate(2024, 11, 5) << 2 << QStringList { name(2, 2025), name(3, 2025) };
        // From November 9999 the second month is December 9999; a third month would lie past year
        // 9999, so its heading is expected to be empty.
        QTest::newRow("last months of the range")
            << QDate(9999, 11, 2) << 0 << QStringList { name(12, 9999), QString() };
    }
    void followingMonthsAreNamed()
    {
        QFETCH(QDate, start);
        QFETCH(int, pages);
        QFETCH(QStringList, headings);
        frmPopupDate picker;
        picker.setStartDay(start);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // This is the next-month arrow of the first calendar, found by Qt's internal object name;
        // clicking it pages all three months.
        auto* next = picker.month(0)->findChild<QWidget*>(QStringLiteral("qt_calendar_nextmonth"));
        QVERIFY(next);
        for (int i = 0; i < pages; ++i)
            QTest::mouseClick(next, Qt::LeftButton);
        for (int i = 0; i < 2; ++i) {
            // The headings are named with 2 and 3 and belong to month indices 1 and 2.
            auto* label = picker.findChild<QLabel*>(QStringLiteral("MonthView1_%1_heading").arg(i + 2));
            QVERIFY2(label, "no heading over a following month");
            QVERIFY(label->isVisible());
            QCOMPARE(label->text(), headings.at(i));
            // The heading sits above its own month.
            QVERIFY(label->mapTo(&picker, QPoint(0, label->height())).y()
                <= picker.month(i + 1)->mapTo(&picker, QPoint(0, 0)).y());
        }
    }

    void clickingADayChooses_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("first month") << 0 << QDate(2024, 3, 15);
        QTest::newRow("third month") << 2 << QDate(2024, 5, 15);
    }
    void clickingADayChooses()
    {
        QFETCH(int, month);
        QFETCH(QDate, expected);
        bool clicked = false;
        bool idleWhileShown = true;
        // This runs inside ChooseDay's modal loop, where Idle is recorded. If the click fails, the
        // picker is rejected so ChooseDay returns and QVERIFY(clicked) reports the failure instead
        // of the test hanging.
        whenShown([&](frmPopupDate* picker) {
            idleWhileShown = App().Idle;
            clicked = clickDay(picker->month(month), 15);
            if (!clicked)
                picker->reject();
        });
        // From 5 March 2024, month 0 is March and month 2 is May, so clicking 15 gives 15 March or
        // 15 May.
        const std::optional<double> day = frmPopupDate::ChooseDay(nullptr, QDate(2024, 3, 5));
        QVERIFY(clicked);
        QVERIFY(day.has_value());
        // The chosen day comes back as the double that DateToDouble makes of the date.
        QCOMPARE(*day, DateToDouble(expected));
        QVERIFY(!idleWhileShown);
        QVERIFY(App().Idle);
    }

    // Escape, the window closing or paging through months choose nothing:
    // the caller then leaves its item as it was.
    void closingWithoutADayChoosesNothing_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("escape") << 0;
        QTest::newRow("closed") << 1;
        QTest::newRow("paged then escape") << 2;
    }
    void closingWithoutADayChoosesNothing()
    {
        QFETCH(int, how);
        frmPopupDate* seen = nullptr;
        whenShown([&](frmPopupDate* picker) {
            seen = picker;
            // Case 1 closes the window directly; case 2 pages first, to show that paging alone
            // does not count as a choice.
            if (how == 1) {
                picker->close();
                return;
            }
            if (how == 2)
                picker->month(0)->showNextMonth();
            QTest::keyClick(picker, Qt::Key_Escape);
        });
        const std::optional<double> day = frmPopupDate::ChooseDay(nullptr, QDate(2024, 3, 5));
        QVERIFY(seen);
        QVERIFY(!day.has_value());
        QVERIFY(App().Idle);
    }

    void mDateStaysUnlessClicked()
    {
        frmPopupDate picker;
        // This is a sentinel value: showing and rejecting the picker without a click must leave it
        // as it is.
        picker.mDate = 1234;
        picker.setStartDay(QDate(2024, 3, 5));
        picker.show();
        picker.reject();
        QCOMPARE(picker.mDate, 1234.0);
        QVERIFY(!picker.DayClicked());
    }
};

QTEST_MAIN(TestPopupDate)
#include "test_popupdate.moc"
