/*
 * Tests of the main window's calendar view, driven by real mouse events on the view. They cover
 * replacing the list with the calendar, month buttons and their range ends, and which item a click
 * selects. They also cover dragging an item to another day with its time and alarm kept through a
 * save and reload, gestures that must move nothing, double-clicks that open or create items, the
 * right-click menu, and commands limited to shown items. The drawn colours are read back from
 * pixels. Each test opens a main window whose clock is fixed by OpenTestMainWindow over a
 * temporary data home and a message queue; cleanup closes editors, destroys these in reverse order
 * and resets the clock. The helpers turn a day and a line index into a point through
 * CalendarMonth::CellOfDay and CalendarView::LinePoint.
 */
#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "app/core/modDates.h"
#include "editor/frmEdit.h"
#include "mainwindow/CalendarView.h"
#include "mainwindow/ClickLabel.h"
#include "mainwindow/ItemPopupMenu.h"
#include "mainwindow/Twips.h"
#include "mainwindow/frmMain.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "storage/DocumentFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QTableView>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// Fixed current time for most tests: its month is shown first, and its day is today in the drawing
// test.
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0, 0));

// Builds a dated item whose key equals its subject, so itemByKey can find it by subject. The kind
// is stored in priority, and days gives the span of a multi-day item.
clsItem* addItem(const QString& subject, const QDateTime& due, bool timed, int days = 0,
    const QString& kind = QString(kKindTask))
{
    auto it = std::make_unique<clsItem>();
    it->Init(QString(kFolderMyFolders));
    it->ItemKey = subject;
    it->subject = subject;
    it->priority = kind;
    it->HasDate = 1;
    it->hasTime = timed ? 1 : 0;
    it->xDuration = static_cast<qint16>(days);
    it->DateStart = DateToDouble(due);
    // SetNextAlarm works from the start date and this reminder. For example, a 15:05 start gives a
    // 14:50 alarm, as the drag test checks.
    it->xReminder = QStringLiteral("15 Minutes");
    it->SetNextAlarm();
    // A set value that a move replaces with the current time; the no-move test checks it is still
    // 100.
    it->ItemDate = 100;
    clsItem* raw = it.get();
    // The collection takes ownership, and the returned raw pointer stays valid only while the item
    // is held there.
    App().Items->Add(std::move(it));
    return raw;
}

const clsItem* itemByKey(const QString& key)
{
    // Collection indexes start at 1, and anything not above 0, including the -1 for a missing key,
    // gives null.
    const int i = App().Items->FindByKey(key);
    return i > 0 ? App().Items->Item(i) : nullptr;
}

} // namespace

class TestCalendar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_data = std::make_unique<TempDataHome>();
        m_messages = std::make_unique<MessageQueue>();
        m_main = OpenTestMainWindow(kNow);
    }
    void cleanup()
    {
        // Editors hold items removed from the collection, so they are closed while the main window
        // and the document still exist.
        CloseWindows<frmEdit>();
        m_main.reset();
        m_messages.reset();
        m_data.reset();
        // Returns the clock to normal time after the fixed time set by OpenTestMainWindow.
        Clock::reset();
    }

    // Clicking the Calendar label hides the list and shows the calendar with
    // its buttons in the heading band, left and right.
    void calendarReplacesList()
    {
        frmMain& w = *m_main;
        showCalendar();
        QVERIFY(w.Calendar->isVisible());
        QVERIFY(!w.ListView1->isVisible());
        QVERIFY(w.cmdPrevious->isVisible());
        QVERIFY(w.cmdNext->isVisible());
        const QRect cal = w.Calendar->geometry();
        // The heading height is kept in twips and converted with the window's vertical scale.
        const int bandBottom = cal.top() + TwipsToPixelsY(&w, CalendarView::kHeadingHeight);
        QCOMPARE(w.cmdPrevious->geometry().left(), cal.left());
        // right() + 1 is the pixel just past the button, compared with the area's right edge in
        // pixels; one pixel of rounding is allowed.
        QVERIFY(std::abs(w.cmdNext->geometry().right() + 1
                    - (cal.left() + TwipsToPixelsX(&w, w.Calendar->AreaWidth())))
            <= 1);
        for (QPushButton* b : { w.cmdPrevious, w.cmdNext }) {
            QVERIFY(b->geometry().top() >= cal.top());
            QVERIFY(b->geometry().bottom() < bandBottom);
        }
        // The day area ends above the quick links.
        QVERIFY(cal.bottom() < w.lblLink[0]->geometry().top());

        // The first view label brings back the list.
        QTest::mouseClick(w.lblView[0], Qt::LeftButton);
        QVERIFY(!w.Calendar->isVisible());
        QVERIFY(w.ListView1->isVisible());
        QVERIFY(!w.cmdNext->isVisible());
    }

    void monthButtons_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("clicks"); // P previous, N next
        QTest::addColumn<QString>("title");
        QTest::newRow("next") << kNow << "N" << "June, 2024";
        QTest::newRow("January back to December") << QDateTime(QDate(2024, 1, 31), QTime(9, 0)) << "P"
                                                  << "December, 2023";
        QTest::newRow("December on to January") << QDateTime(QDate(2023, 12, 31), QTime(9, 0)) << "N"
                                                << "January, 2024";
        // Three clicks forward and two back leave the view one month after the starting month.
        QTest::newRow("there and back") << kNow << "NNNPP" << "June, 2024";
        // Years past 2020 are as good as any.
        QTest::newRow("after 2020") << QDateTime(QDate(2026, 12, 13), QTime(14, 0)) << "N" << "January, 2027";
    }
    void monthButtons()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, clicks);
        QFETCH(QString, title);
        // The default window is destroyed before one is opened with this row's time.
        m_main.reset();
        m_main = OpenTestMainWindow(now);
        frmMain& w = *m_main;
        showCalendar();
        QCOMPARE(w.Calendar->Month().Title(), CalendarMonth(now.date()).Title());
        for (QChar c : clicks)
            QTest::mouseClick(c == QLatin1Char('P') ? w.cmdPrevious : w.cmdNext, Qt::LeftButton);
        QCOMPARE(w.Calendar->Month().Title(), title);
        // No cell stays pressed after the button clicks.
        QCOMPARE(w.Calendar->PressedCell(), -1);
        // Another view and back keeps the month.
        QTest::mouseClick(w.lblView[0], Qt::LeftButton);
        showCalendar();
        QCOMPARE(w.Calendar->Month().Title(), title);
    }

    void monthRangeEnds()
    {
        frmMain& w = *m_main;
        showCalendar();
        // Next at the last month the view accepts leaves the month unchanged, and so does Previous
        // at the first.
        w.Calendar->SetCalendarDate(QDate(9999, 12, 5));
        QTest::mouseClick(w.cmdNext, Qt::LeftButton);
        QCOMPARE(w.Calendar->Month().Title(), QStringLiteral("December, 9999"));
        w.Calendar->SetCalendarDate(QDate(1753, 1, 5));
        QTest::mouseClick(w.cmdPrevious, Qt::LeftButton);
        QCOMPARE(w.Calendar->Month().Title(), QStringLiteral("January, 1753"));
    }

    // A click selects the line under the pointer; the band, the space below
    // the last line and another day clear the selection.
    void clickSelects_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("selected");
        QTest::newRow("first line") << "line0" << "Dentist";
        QTest::newRow("second line") << "line1" << "Haircut";
        QTest::newRow("following day of a long item") << "trip" << "Holiday";
        QTest::newRow("day band") << "band" << "";
        QTest::newRow("below the last line") << "line2" << "";
        QTest::newRow("heading") << "heading" << "Plumber";
    }
    void clickSelects()
    {
        QFETCH(QString, where);
        QFETCH(QString, selected);
        frmMain& w = *m_main;
        addItem(QStringLiteral("Dentist"), QDateTime(QDate(2024, 5, 10), QTime(0, 0)), false);
        addItem(QStringLiteral("Haircut"), QDateTime(QDate(2024, 5, 10), QTime(15, 5)), true);
        // Spans three days and runs into the next month, so a trailing cell of the shown grid
        // still holds it.
        addItem(QStringLiteral("Holiday"), QDateTime(QDate(2024, 5, 30), QTime(0, 0)), false, 3);
        clsItem* plumber = addItem(QStringLiteral("Plumber"), QDateTime(QDate(2024, 5, 21), QTime(0, 0)), false);
        showCalendar();
        // A selection from before: every click but one outside the days ends it.
        QTest::mouseClick(w.Calendar, Qt::LeftButton, {}, linePoint(QDate(2024, 5, 21), 0));
        QCOMPARE(plumber->calSelected, qint16(-1));

        const CalendarMonth month = w.Calendar->Month();
        const int may10 = month.CellOfDay(QDate(2024, 5, 10));
        QPoint pos;
        if (where == QLatin1String("line0"))
            pos = linePoint(QDate(2024, 5, 10), 0);
        else if (where == QLatin1String("line1"))
            pos = linePoint(QDate(2024, 5, 10), 1);
        else if (where == QLatin1String("line2"))
            pos = linePoint(QDate(2024, 5, 10), 2);
        else if (where == QLatin1String("trip"))
            pos = linePoint(QDate(2024, 6, 1), 0);
        else if (where == QLatin1String("band"))
            pos = linePoint(QDate(2024, 5, 10), 0) - QPoint(0, TwipsToPixelsY(&w, CalendarView::kLine));
        else
            pos = QPoint(w.Calendar->width() / 2, 5);
        Q_UNUSED(may10);
        QTest::mouseClick(w.Calendar, Qt::LeftButton, {}, pos);

        QStringList marked;
        // Items are walked from 1 to count, and every non-zero calSelected is taken as marked.
        for (int i = 1; i <= App().Items->count(); ++i) {
            if (App().Items->Item(i)->calSelected != 0)
                marked << App().Items->Item(i)->subject;
        }
        QCOMPARE(marked, selected.isEmpty() ? QStringList() : QStringList { selected });
        // With nothing selected the result is -1; otherwise it is the item's index in the
        // collection.
        QCOMPARE(w.FindFirstSelectedIndex(), selected.isEmpty() ? -1 : App().Items->FindByKey(selected));
    }

    // A timed item dragged to another day keeps its time, gets its alarm on
    // the new day, and keeps both through a save and a reload.
    void dragMovesItemKeepingTime()
    {
        frmMain& w = *m_main;
        addItem(QStringLiteral("Dentist"), QDateTime(QDate(2024, 5, 10), QTime(15, 5)), true);
        showCalendar();
        const CalendarMonth month = w.Calendar->Month();
        const QPoint from = linePoint(QDate(2024, 5, 10), 0);
        // Any line of the target day works as the drop point.
        const QPoint to = linePoint(QDate(2024, 5, 22), 2);
        QTest::mousePress(w.Calendar, Qt::LeftButton, {}, from);
        // The press records the cell it began on.
        QCOMPARE(w.Calendar->DragOrigin(), month.CellOfDay(QDate(2024, 5, 10)));
        QTest::mouseMove(w.Calendar, to);
        // While the mouse moves, the cell under it is highlighted; the release clears the
        // highlight.
        QCOMPARE(w.Calendar->HighlightedCell(), month.CellOfDay(QDate(2024, 5, 22)));
        QTest::mouseRelease(w.Calendar, Qt::LeftButton, {}, to);
        QCOMPARE(w.Calendar->HighlightedCell(), -1);

        const clsItem* moved = itemByKey(QStringLiteral("Dentist"));
        QVERIFY(moved);
        // Only the day changes: the 15:05 start time is kept and the alarm moves to 14:50 on the
        // new day.
        QCOMPARE(DoubleToDateTime(moved->DateStart), QDateTime(QDate(2024, 5, 22), QTime(15, 5)));
        QCOMPARE(DoubleToDateTime(moved->NextAlarm), QDateTime(QDate(2024, 5, 22), QTime(14, 50)));
        // The move stamps the fixed clock's current time.
        QCOMPARE(moved->ItemDate, Clock::nowDouble());

        const QString path = m_data->path() + QStringLiteral("/cal.nbx");
        // Settings are written before saving, as the document save expects.
        w.StoreSettings();
        QVERIFY(SaveDocument(path));
        // The document is cleared so that the checks after loading read only what came from the
        // file.
        ResetDocument();
        QCOMPARE(LoadDocument(path), 1);
        const clsItem* back = itemByKey(QStringLiteral("Dentist"));
        QVERIFY(back);
        QCOMPARE(DoubleToDateTime(back->DateStart), QDateTime(QDate(2024, 5, 22), QTime(15, 5)));
        QCOMPARE(DoubleToDateTime(back->NextAlarm), QDateTime(QDate(2024, 5, 22), QTime(14, 50)));
    }

    // Releases that do not end a drag begun on a day move nothing.
    void releaseWithoutDragMovesNothing_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::newRow("same day") << "same";
        QTest::newRow("press on the heading") << "heading";
        QTest::newRow("lone release") << "release";
        QTest::newRow("double-click on an empty day") << "double";
        QTest::newRow("released outside") << "outside";
        QTest::newRow("right button") << "right";
    }
    void releaseWithoutDragMovesNothing()
    {
        QFETCH(QString, gesture);
        frmMain& w = *m_main;
        const QDateTime due(QDate(2024, 5, 10), QTime(15, 5));
        addItem(QStringLiteral("Dentist"), due, true);
        showCalendar();
        const QPoint line = linePoint(QDate(2024, 5, 10), 0);
        const QPoint other = linePoint(QDate(2024, 5, 22), 0);
        // Selecting the item first shows that the line is hit, so an unchanged date below comes
        // from the gesture and not from a missed hit.
        QTest::mouseClick(w.Calendar, Qt::LeftButton, {}, line);
        QVERIFY(itemByKey(QStringLiteral("Dentist"))->calSelected != 0);
        if (gesture == QLatin1String("same")) {
            QTest::mousePress(w.Calendar, Qt::LeftButton, {}, line);
            // Released a short way lower on the same day.
            QTest::mouseRelease(w.Calendar, Qt::LeftButton, {}, line + QPoint(0, 20));
        } else if (gesture == QLatin1String("heading")) {
            QTest::mousePress(w.Calendar, Qt::LeftButton, {}, QPoint(w.Calendar->width() / 2, 5));
            QTest::mouseRelease(w.Calendar, Qt::LeftButton, {}, other);
        } else if (gesture == QLatin1String("release")) {
            QTest::mouseRelease(w.Calendar, Qt::LeftButton, {}, other);
        } else if (gesture == QLatin1String("double")) {
            // The second release of a double-click ends no drag.
            doubleClick(other);
            // The double-click opens a new editor, which is closed before the extra release.
            CloseWindows<frmEdit>();
            QTest::mouseRelease(w.Calendar, Qt::LeftButton, {}, other);
        } else if (gesture == QLatin1String("outside")) {
            QTest::mousePress(w.Calendar, Qt::LeftButton, {}, line);
            QTest::mouseRelease(w.Calendar, Qt::LeftButton, {}, QPoint(w.Calendar->width() / 2, 5));
        } else {
            QTest::mousePress(w.Calendar, Qt::RightButton, {}, QPoint(w.Calendar->width() / 2, 5));
            QTest::mouseRelease(w.Calendar, Qt::RightButton, {}, other);
        }
        const clsItem* item = itemByKey(QStringLiteral("Dentist"));
        QVERIFY(item);
        QCOMPARE(DoubleToDateTime(item->DateStart), due);
        // Still the set value, so nothing touched the item.
        QCOMPARE(item->ItemDate, 100.0);
    }

    void doubleClickOpensItem()
    {
        addItem(QStringLiteral("Dentist"), QDateTime(QDate(2024, 5, 10), QTime(15, 5)), true);
        addItem(QStringLiteral("Haircut"), QDateTime(QDate(2024, 5, 10), QTime(16, 0)), true);
        showCalendar();
        // The second line is the later of the two timed items.
        doubleClick(linePoint(QDate(2024, 5, 10), 1));
        const QList<frmEdit*> open = VisibleWindows<frmEdit>();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open[0]->SubjectT->text(), QStringLiteral("Haircut"));
        // The editor holds the item now.
        QCOMPARE(App().Items->count(), 1);
        QCOMPARE(App().Items->FindByKey(QStringLiteral("Haircut")), -1);
        CloseWindows<frmEdit>();
        QVERIFY(itemByKey(QStringLiteral("Haircut")));
    }

    // A double-click on an empty part of a day starts a new Information item
    // on that day; it joins the document only when its editor saves it.
    void doubleClickCreatesItem()
    {
        addItem(QStringLiteral("Dentist"), QDateTime(QDate(2024, 5, 10), QTime(15, 5)), true);
        showCalendar();
        // The second line of a day that has no items counts as empty space.
        doubleClick(linePoint(QDate(2024, 5, 23), 1));
        const QList<frmEdit*> open = VisibleWindows<frmEdit>();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open[0]->SubjectT->text(), QString());
        QCOMPARE(open[0]->imcPriorities->currentText().contains(QLatin1String("Information")), true);
        QVERIFY(open[0]->cbHasDate->isChecked());
        QCOMPARE(open[0]->DateList->date(), QDate(2024, 5, 23));
        // The new item is not in the collection until its editor saves it.
        QCOMPARE(App().Items->count(), 1);
        QTest::keyClicks(open[0]->SubjectT, QStringLiteral("Party"));
        CloseWindows<frmEdit>();
        const clsItems& items = *App().Items;
        QCOMPARE(items.count(), 2);
        int party = -1;
        // A new item's key is unknown, so it is found by subject.
        for (int i = 1; i <= items.count(); ++i) {
            if (items.Item(i)->subject == QLatin1String("Party"))
                party = i;
        }
        QVERIFY(party > 0);
        QCOMPARE(items.Item(party)->priority, QString(kKindInformation));
        QCOMPARE(DoubleToDate(items.Item(party)->DateStart), QDate(2024, 5, 23));
    }

    // The item pop-up menu opens over a line only, with the timers held off.
    void rightClickMenu_data()
    {
        QTest::addColumn<bool>("onLine");
        QTest::newRow("on a line") << true;
        QTest::newRow("on an empty day") << false;
    }
    void rightClickMenu()
    {
        QFETCH(bool, onLine);
        frmMain& w = *m_main;
        addItem(QStringLiteral("Dentist"), QDateTime(QDate(2024, 5, 10), QTime(15, 5)), true);
        showCalendar();
        bool shown = false;
        bool idleWhileShown = true;
        // Runs at the next event processing, which happens while any menu is still up, either
        // inside the menu's own loop or during the wait below. It records the menu's visibility
        // and the idle flag, then closes the menu.
        QTimer::singleShot(0, this, [&] {
            if (w.mnuPopup->isVisible()) {
                shown = true;
                idleWhileShown = App().Idle;
                w.mnuPopup->close();
            }
        });
        QTest::mouseClick(w.Calendar, Qt::RightButton, {}, linePoint(QDate(2024, 5, 10), onLine ? 0 : 1));
        QTest::qWait(50);
        QCOMPARE(shown, onLine);
        if (onLine)
            QVERIFY(!idleWhileShown);
        // The idle flag is back on once the menu is gone.
        QVERIFY(App().Idle);
        // A right-click on a line also selects that item; one on an empty day leaves it
        // unselected.
        QCOMPARE(itemByKey(QStringLiteral("Dentist"))->calSelected, qint16(onLine ? -1 : 0));
    }

    // Item commands act on the selected item only while the calendar shows it.
    void commandsNeedShownItem_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("still shown") << "" << true;
        QTest::newRow("filtered out") << "filter" << false;
        QTest::newRow("marked done") << "done" << false;
    }
    void commandsNeedShownItem()
    {
        QFETCH(QString, change);
        QFETCH(bool, deleted);
        frmMain& w = *m_main;
        addItem(QStringLiteral("Dentist"), QDateTime(QDate(2024, 5, 10), QTime(15, 5)), true);
        clsItem* other = addItem(QStringLiteral("Plumber"), QDateTime(QDate(2024, 5, 11), QTime(9, 0)), true);
        showCalendar();
        QTest::mouseClick(w.Calendar, Qt::LeftButton, {}, linePoint(QDate(2024, 5, 10), 0));
        if (change == QLatin1String("filter")) {
            chooseMenuEntry(w.mnuOptions, "mnuOptionsFilter");
            // The filter text hides the first item from the calendar.
            QTest::keyClicks(w.TextFilter, QStringLiteral("Plumber"));
            // tmrFilter reloads within its interval.
            QTRY_VERIFY_WITH_TIMEOUT(!w.FilterPending, 5000);
        } else if (change == QLatin1String("done")) {
            const int i = App().Items->FindByKey(QStringLiteral("Dentist"));
            // Remove hands the item back to the caller; it is marked done and added again.
            std::unique_ptr<clsItem> item = App().Items->Remove(i);
            item->Done = 1;
            App().Items->Add(std::move(item));
        }
        Q_UNUSED(other);
        // Answers the confirmation in advance; exactly one message appears only when the delete
        // goes ahead.
        m_messages->answer(vbYes);
        chooseMenuEntry(w.mnuFunctions, "mnuItemsRemove");
        QCOMPARE(m_messages->shown.size(), deleted ? 1 : 0);
        QCOMPARE(App().Items->FindByKey(QStringLiteral("Dentist")) < 0, deleted);
        QVERIFY(App().Items->FindByKey(QStringLiteral("Plumber")) > 0);
    }

    // What is drawn: today's band, the other-month background, the selection
    // bar and the moons, read back from the widget's pixels.
    void drawing()
    {
        frmMain& w = *m_main;
        addItem(QStringLiteral("Dentist"), QDateTime(QDate(2024, 5, 10), QTime(15, 5)), true);
        showCalendar();
        QTest::mouseClick(w.Calendar, Qt::LeftButton, {}, linePoint(QDate(2024, 5, 10), 0));
        // Renders the view to an image so its pixels can be read.
        const QImage image = w.Calendar->grab().toImage();
        const CalendarMonth month = w.Calendar->Month();
        // Converts a cell offset in twips to pixels. Cell tops are measured below the heading, so
        // the heading height is added.
        auto at = [&](int cell, double dxTwips, double dyTwips) {
            const int x = TwipsToPixelsX(&w, w.Calendar->CellLeft(cell) + dxTwips);
            const int y = TwipsToPixelsY(&w, CalendarView::kHeadingHeight + w.Calendar->CellTop(cell) + dyTwips);
            return QColor(image.pixel(x, y));
        };
        const int cw = w.Calendar->CellWidth();
        const int today = month.CellOfDay(QDate(2024, 5, 15));
        // The band's middle, clear of the moon and the number.
        QCOMPARE(at(today, cw / 2.0, 125), QColor(128, 128, 255));
        QCOMPARE(at(month.CellOfDay(QDate(2024, 5, 16)), cw / 2.0, 125), QColor(225, 225, 255));
        // Cell 1 lies in the previous month and has the same band colour as a current-month day
        // outside today.
        QCOMPARE(at(1, cw / 2.0, 1000), QColor(225, 225, 255)); // 28 April
        QCOMPARE(at(month.CellOfDay(QDate(2024, 5, 16)), cw / 2.0, 1000), QColor(Qt::white));
        // The selection bar, right of the short text so no glyph edge blends in.
        QCOMPARE(at(month.CellOfDay(QDate(2024, 5, 10)), cw - 30, 250 + 87), QColor(0, 0, 255));
        int moons = 0;
        // Cells run from 1 to kCells. Only phases 1 and 3 draw a disc here, white for 3 and grey
        // for 1, and the month must have at least two of them.
        for (int n = 1; n <= CalendarMonth::kCells; ++n) {
            const qint16 phase = MoonPhase(DateToDouble(month.CellDay(n)));
            if (phase != 1 && phase != 3)
                continue;
            ++moons;
            const QColor disc = at(n, 125, 120);
            QCOMPARE(disc, phase == 3 ? QColor(Qt::white) : QColor(128, 128, 128));
        }
        QVERIFY(moons >= 2);
    }

    // September 2024 begins on a Sunday: the first row is all August.
    void monthStartingOnSunday()
    {
        m_main.reset();
        m_main = OpenTestMainWindow(QDateTime(QDate(2024, 9, 10), QTime(9, 0)));
        frmMain& w = *m_main;
        showCalendar();
        const QImage image = w.Calendar->grab().toImage();
        // The first two rows: seven cells of the previous month, then seven white cells of this
        // month.
        for (int n = 1; n <= 14; ++n) {
            const int x = TwipsToPixelsX(&w, w.Calendar->CellLeft(n) + w.Calendar->CellWidth() / 2.0);
            const int y = TwipsToPixelsY(&w, CalendarView::kHeadingHeight + w.Calendar->CellTop(n) + 1000);
            QCOMPARE(QColor(image.pixel(x, y)), n <= 7 ? QColor(225, 225, 255) : QColor(Qt::white));
        }
    }

private:
    void showCalendar()
    {
        // View labels are indexed from zero, and the view constants from one.
        QTest::mouseClick(m_main->lblView[ViewCalendar - 1], Qt::LeftButton);
        QVERIFY(m_main->Calendar->isVisible());
    }
    // As the system delivers one: press, release, double-click, release.
    void doubleClick(const QPoint& pos)
    {
        QTest::mouseClick(m_main->Calendar, Qt::LeftButton, {}, pos);
        // The single click comes first so the view receives the first press and release before the
        // double-click.
        QTest::mouseDClick(m_main->Calendar, Qt::LeftButton, {}, pos);
    }
    QPoint linePoint(const QDate& day, int line) const
    {
        // The day is located in the month currently shown, so it has to be among the shown cells.
        const int n = m_main->Calendar->Month().CellOfDay(day);
        return m_main->Calendar->LinePoint(n, line);
    }

    std::unique_ptr<TempDataHome> m_data;
    std::unique_ptr<MessageQueue> m_messages;
    // Declared last so that it is destroyed before the message queue and the data home.
    std::unique_ptr<frmMain> m_main;
};

// Builds the application object and runs each private slot as a test; the moc include is needed
// for the Q_OBJECT class in this source file.
QTEST_MAIN(TestCalendar)
#include "test_calendar.moc"
