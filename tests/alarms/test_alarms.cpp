/*
 * Drives alarm windows end to end through the main window's real alarm timer: tick() lets
 * tmrAlarms fire once, the scan moves each due item out of App().Items into its own frmAlarm, and
 * a button, close or Edit hands the item back changed, deletes it or passes it to an editor. Each
 * test starts from init(): a temporary data home, a main window opened at kNow with its timer
 * stopped, and a ring counter in place of the alarm sound. cleanup() closes editors and alarm
 * windows before the main window goes, so held items return first, and then resets the
 * process-wide App() flags, handlers and clock. Many tests save, start a new file and reload, so
 * that what the document keeps is checked as well as what the window did.
 */
#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "alarms/AlarmSound.h"
#include "alarms/frmAlarm.h"
#include "app/FormRegistry.h"
#include "app/core/modDates.h"
#include "editor/frmEdit.h"
#include "integration/HelpBrowser.h"
#include "integration/frmHelp.h"
#include "integration/modHelp.h"
#include "mainwindow/BackupCommands.h"
#include "mainwindow/ClickLabel.h"
#include "mainwindow/ItemListModel.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/frmMain.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "storage/DocumentFile.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {
// The moment each test's main window opens at; the offsets in the data tables below are seconds
// from it.
const QDateTime kNow(QDate(2024, 5, 15), QTime(14, 50, 0));

// Builds a dated, timed task in My Folders, with its duration in minutes (30 shows as "03:00 PM -
// 03:30 PM"), and hands it to App().Items; the pointer it returns points into the collection, so
// callers copy ItemKey right away and look the item up again by key once a tick may have taken it
// out.
clsItem* addTimed(const QString& subject, const QDateTime& due, const QString& warning,
    const QString& repeat = QString(kRepeatNone), qint16 duration = 0)
{
    auto it = std::make_unique<clsItem>();
    it->Init(QString(kFolderMyFolders));
    it->subject = subject;
    it->priority = QString(kKindTask);
    it->HasDate = 1;
    it->hasTime = 1;
    it->DateStart = DateToDouble(due);
    it->xDuration = duration;
    it->xReminder = warning;
    it->RepeatType = repeat;
    // NextAlarm is derived here from date, time and warning; tests that need another alarm moment
    // overwrite it after the call.
    it->SetNextAlarm();
    clsItem* raw = it.get();
    App().Items->Add(std::move(it));
    return raw;
}

// Items is indexed from 1, so an index of 0 or below counts as absent; null also when an alarm
// window or an editor holds the item out of the collection.
clsItem* findItem(const QString& key)
{
    const int i = App().Items ? App().Items->FindByKey(key) : -1;
    return i > 0 ? App().Items->Item(i) : nullptr;
}

// Lets the real tmrAlarms fire exactly once.
bool tick(frmMain& w)
{
    // Counts timeouts seen by the slot connected below; the wait ends as soon as one arrives, or
    // fails after 2 s.
    int fired = 0;
    QTimer* t = w.tmrAlarms;
    // The slot stops the timer on its first timeout, so only one scan runs however slowly the wait
    // polls.
    const auto c = QObject::connect(t, &QTimer::timeout, t, [&fired, t] {
        ++fired;
        t->stop();
    });
    // A 1 ms start makes the timer fire on the next pass of the event loop instead of after its
    // normal interval.
    t->start(1);
    const bool ok = QTest::qWaitFor([&fired] { return fired > 0; }, 2000);
    // Dropping the connection keeps later ticks from stacking counting slots on the same timer.
    QObject::disconnect(c);
    // Leaves the timer stopped at a 5000 ms interval rather than the 1 ms that start() set, so a
    // later plain start() does not fire at once.
    t->stop();
    t->setInterval(5000);
    return ok;
}

// DateStart and NextAlarm are stored as doubles and compared exactly, so expected values go
// through the same DateToDouble conversion.
double at(const QDateTime& dt)
{
    return DateToDouble(dt);
}

// Picks the entry with the given text the way a user does: focus the list
// and step through it with the arrow keys.
bool choose(QComboBox* list, const QString& text)
{
    // False when the entry is missing, before any key is sent.
    const int target = list->findText(text);
    if (target < 0)
        return false;
    list->setFocus();
    // Home goes to index 0, then one Down per entry reaches the target; the final comparison
    // confirms the keys landed where intended.
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < target; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    return list->currentText() == text;
}
// Clicks the list row showing the item with this subject, on the viewport.
bool clickRow(frmMain& w, const QString& subject)
{
    // Searches the model rows for the subject; returns false when no row shows it, as for an item
    // an alarm window holds.
    for (int r = 0; r < w.ListModel->rowCount(); ++r) {
        const clsItem* item = w.ListModel->itemAtRow(r);
        if (item && item->subject == subject) {
            const QRect rect = w.ListView1->visualRect(w.ListModel->index(r, kColumnSubject));
            // Mouse events go to the viewport, at the centre of the subject cell, as a real click
            // would.
            QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, rect.center());
            return true;
        }
    }
    return false;
}

QString selectedSubject(frmMain& w)
{
    // The tests read an empty subject as no selection.
    const clsItem* item = App().Items ? App().Items->Item(w.FindFirstSelectedIndex()) : nullptr;
    return item ? item->subject : QString();
}

void clickToolbarButton(frmMain& w, const QString& key)
{
    // Maps the toolbar key to its QAction and that action to the widget Toolbar1 made for it;
    // QVERIFY in this void helper only returns from the helper, so the caller carries on after a
    // recorded failure.
    QAction* a = w.ToolbarButtons->button(key);
    QWidget* b = a ? w.Toolbar1->widgetForAction(a) : nullptr;
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Presses a button of the only alarm window and waits for it to go.
bool pressAlarmButton(QPushButton* frmAlarm::*button)
{
    // Refuses unless exactly one alarm window is visible, so the caller never presses a button of
    // the wrong window.
    const QList<frmAlarm*> open = VisibleWindows<frmAlarm>();
    if (open.size() != 1)
        return false;
    // The QPointer turns null only once the window is deleted, so the wait below tells deletion
    // apart from hiding.
    QPointer<frmAlarm> a(open.first());
    QTest::mouseClick(a->*button, Qt::LeftButton);
    return QTest::qWaitFor([&a] { return !a; }, 2000);
}
} // namespace

class TestAlarms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
#ifdef ND_HELP_CHM
        // Points help at the built help file; without the define helpKeepsTheWindowOpen skips.
        SetHelpFilePath(QStringLiteral(ND_HELP_CHM));
#endif
    }

    void init()
    {
        // A fresh temporary data home for each test, dropped last in cleanup().
        m_home = std::make_unique<TempDataHome>();
        m_main = OpenTestMainWindow(kNow);
        // Ticks come from the tests only.
        m_main->tmrAlarms->stop();
        m_rings = 0;
        // The handler replaces the alarm sound with a counter, so tests count rings; cleanup()
        // clears it again.
        AlarmSound::SetRingHandler([this] { ++m_rings; });
    }

    void cleanup()
    {
        // Closing editors and alarm windows first lets each hand its item back before the main
        // window and the data home go.
        for (frmEdit* e : VisibleWindows<frmEdit>())
            e->close();
        for (frmAlarm* a : VisibleWindows<frmAlarm>())
            a->close();
        // Flushes the deferred deletes, so closed windows are really destroyed before the main
        // window is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete CurrentHelpWindow();
        m_main.reset();
        AlarmSound::SetRingHandler({});
        // The backup dialog and document IO are swapped by some tests; restoring them keeps the
        // next test on the real ones.
        SetBackupFileDialog({});
        frmMain::documentIO() = DocumentIO();
        // App() is process-wide state, so the flags set by start-up and by held items are cleared
        // by hand.
        App().Running = false;
        App().OpenItemWindows = 0;
        Clock::reset();
        m_home.reset();
    }

    void secondsToString_data()
    {
        // 3725 s is 1 h 2 min 5 s, shown as "01:02:05 hours"; the unit word follows the largest
        // non-zero part, a negative count is shown by its size, and hours grow past two digits
        // (360001 s gives "100:00:01 hours").
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("hours") << 3725 << "01:02:05 hours";
        QTest::newRow("minutes") << 125 << "02:05 minutes";
        QTest::newRow("seconds") << 7 << "07 seconds";
        QTest::newRow("zero") << 0 << "00 seconds";
        QTest::newRow("one hour exactly") << 3600 << "01:00:00 hours";
        QTest::newRow("negative counts as positive") << -125 << "02:05 minutes";
        QTest::newRow("past two digits of hours") << 100 * 3600 + 1 << "100:00:01 hours";
    }
    void secondsToString()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(frmAlarm::SecondsToString(seconds), text);
    }

    // Which items the scan picks, and that a picked item opens exactly one window.
    void scanConditions_data()
    {
        // Read from the rows: an alarm needs NextAlarm at or before now (offset 0 fires, +1 does
        // not), Done clear, the time flag set and a warning other than "No Warning"; the date flag
        // alone is not required, as the last row shows.
        QTest::addColumn<int>("hasDate");
        QTest::addColumn<int>("hasTime");
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("alarmOffset"); // NextAlarm minus now, in seconds
        QTest::addColumn<bool>("alarms");
        QTest::newRow("alarm time reached") << 1 << 1 << 0 << "10 Minutes" << 0 << true;
        QTest::newRow("alarm time long past") << 1 << 1 << 0 << "When Due" << -86400 * 3 << true;
        QTest::newRow("one second early") << 1 << 1 << 0 << "10 Minutes" << 1 << false;
        QTest::newRow("date without time") << 1 << 0 << 0 << "10 Minutes" << -60 << false;
        QTest::newRow("done") << 1 << 1 << 1 << "10 Minutes" << -60 << false;
        QTest::newRow("no warning") << 1 << 1 << 0 << "No Warning" << -60 << false;
        QTest::newRow("time without the date flag") << 0 << 1 << 0 << "When Due" << -60 << true;
    }
    void scanConditions()
    {
        QFETCH(int, hasDate);
        QFETCH(int, hasTime);
        QFETCH(int, done);
        QFETCH(QString, warning);
        QFETCH(int, alarmOffset);
        QFETCH(bool, alarms);
        frmMain& w = *m_main;
        clsItem* item = addTimed(QStringLiteral("call the bank"), kNow.addSecs(600), warning);
        item->HasDate = static_cast<qint16>(hasDate);
        item->hasTime = static_cast<qint16>(hasTime);
        item->Done = static_cast<qint16>(done);
        // Set after addTimed, so the row's offset decides the alarm and not the warning; the due
        // time stays ten minutes ahead.
        item->NextAlarm = at(kNow.addSecs(alarmOffset));
        const QString key = item->ItemKey;
        const double due = item->DateStart;

        // The second tick must not open another window: the item is already out of Items.
        QVERIFY(tick(w));
        QVERIFY(tick(w));
        const QList<frmAlarm*> open = VisibleWindows<frmAlarm>();
        QCOMPARE(open.size(), alarms ? 1 : 0);
        // OpenItemWindows counts the item the window holds, and the item is gone from Items while
        // it does.
        QCOMPARE(App().OpenItemWindows, qint16(alarms ? 1 : 0));
        QCOMPARE(findItem(key) == nullptr, alarms);
        if (!alarms)
            return;
        frmAlarm* a = open.first();
        QCOMPARE(a->item()->ItemKey, key);
        // The held item's NextAlarm reads as its due time, not as the offset set above.
        QCOMPARE(a->item()->NextAlarm, due);
        QCOMPARE(a->lblSubject->text(), QStringLiteral("call the bank"));
        QCOMPARE(a->windowTitle(), QStringLiteral("Alarm"));
        // Stays on top as a top-level window with no parent widget.
        QVERIFY(a->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(a->isWindow());
        QVERIFY(!a->parentWidget());
        QVERIFY(m_rings >= 1);
        // The document-wide commands wait while the item is out.
        QVERIFY(!w.mnuFileOpenBackup->isEnabled());
    }

    // "10 Minutes" before 15:00: Warn Me at 14:50, "When Due" brings it back
    // at 15:00 as a flashing Snooze alarm.
    void warnMeThenDue()
    {
        frmMain& w = *m_main;
        const QDateTime due(kNow.date(), QTime(15, 0, 0));
        clsItem* item = addTimed(QStringLiteral("meeting"), due, QStringLiteral("10 Minutes"), QString(kRepeatNone), 30);
        const QString key = item->ItemKey;
        // One second before the 14:50 alarm moment (15:00 less the 10-minute warning) nothing
        // opens.
        Clock::setNow(kNow.addSecs(-1));
        QVERIFY(tick(w));
        QVERIFY(VisibleWindows<frmAlarm>().isEmpty());

        Clock::setNow(kNow);
        QVERIFY(tick(w));
        QCOMPARE(VisibleWindows<frmAlarm>().size(), 1);
        frmAlarm* a = VisibleWindows<frmAlarm>().first();
        // Before the due time the window opens in warn mode, with the warning list and not the
        // snooze list.
        QVERIFY(a->WarnMode());
        QCOMPARE(a->SnoozeButton->text(), QStringLiteral("Warn Me"));
        QCOMPARE(a->SnoozeButton->toolTip(), QStringLiteral("Warn me again before time due"));
        QVERIFY(a->WarningList->isVisible());
        QVERIFY(!a->SnoozeList->isVisible());
        QCOMPARE(a->WarningList->currentText(), QStringLiteral("When Due"));
        QCOMPARE(a->frmAlarmFrame->title(), QStringLiteral("Is due in..."));
        // 15:00 less 14:50 gives "10:00 minutes"; the 30-minute duration gives the end time 03:30
        // PM.
        QCOMPARE(a->lblAlarm->text(), QStringLiteral("10:00 minutes, at 03:00 PM - 03:30 PM"));
        QCOMPARE(a->DoneButton->text(), QStringLiteral("Done"));
        // The countdown follows the clock.
        Clock::advance(61);
        QTRY_COMPARE(a->lblAlarm->text(), QStringLiteral("08:59 minutes, at 03:00 PM - 03:30 PM"));
        // Nothing flashes before the due time.
        QTest::qWait(1100);
        // Phase 1 is checked after more than a second, long enough for a flash to have shown.
        QCOMPARE(a->FlashPhase(), 1);

        QPointer<frmAlarm> gone(a);
        // Warn Me with "When Due" chosen sets the alarm to the due time itself, as the next check
        // shows.
        QTest::mouseClick(a->SnoozeButton, Qt::LeftButton);
        QTRY_VERIFY(!gone);
        clsItem* back = findItem(key);
        QVERIFY(back);
        QCOMPARE(back->NextAlarm, at(due));
        QCOMPARE(App().OpenItemWindows, qint16(0));

        // One second before due nothing reopens; at 15:00 the item alarms again in snooze mode.
        Clock::setNow(due.addSecs(-1));
        QVERIFY(tick(w));
        QVERIFY(VisibleWindows<frmAlarm>().isEmpty());
        Clock::setNow(due);
        QVERIFY(tick(w));
        QCOMPARE(VisibleWindows<frmAlarm>().size(), 1);
        a = VisibleWindows<frmAlarm>().first();
        QVERIFY(!a->WarnMode());
        QCOMPARE(a->SnoozeButton->text(), QStringLiteral("Snooze"));
        QVERIFY(a->SnoozeList->isVisible());
        QVERIFY(!a->WarningList->isVisible());
        QCOMPARE(a->SnoozeList->currentText(), QStringLiteral("for 5 minutes"));
        QCOMPARE(a->frmAlarmFrame->title(), QStringLiteral("Was due..."));
        QCOMPARE(a->lblAlarm->text(), QStringLiteral("00 seconds ago, at 03:00 PM - 03:30 PM"));
        // Red and black in turn, with the two icons.
        QSet<QRgb> colours;
        QSet<qint64> icons;
        // Samples the subject colour and the window icon until two of each were seen, or for 3 s.
        QVERIFY(QTest::qWaitFor(
            [&] {
                colours.insert(a->lblSubject->palette().color(QPalette::WindowText).rgb());
                icons.insert(a->windowIcon().cacheKey());
                return colours.size() >= 2 && icons.size() >= 2;
            },
            3000));
        QCOMPARE(colours, (QSet<QRgb> { QColor(Qt::red).rgb(), QColor(Qt::black).rgb() }));
    }

    // A window opened before the due time turns into a Snooze alarm when it passes.
    void switchesToSnoozeByItself()
    {
        frmMain& w = *m_main;
        // Due in 300 s with a 5-minute warning, so the alarm moment is now and the window opens in
        // warn mode.
        addTimed(QStringLiteral("train"), kNow.addSecs(300), QStringLiteral("5 Minutes"));
        QVERIFY(tick(w));
        QCOMPARE(VisibleWindows<frmAlarm>().size(), 1);
        frmAlarm* a = VisibleWindows<frmAlarm>().first();
        QCOMPARE(a->SnoozeButton->text(), QStringLiteral("Warn Me"));
        // Moving the clock to the due time lets the window's own timer switch modes, with no tick
        // from the scan.
        Clock::advance(300);
        QTRY_COMPARE(a->SnoozeButton->text(), QStringLiteral("Snooze"));
        QVERIFY(a->SnoozeList->isVisible());
        QVERIFY(!a->WarningList->isVisible());
        QTRY_COMPARE(a->frmAlarmFrame->title(), QStringLiteral("Was due..."));
    }

    // Each way out of the window, pressed as a user presses it, and what the
    // document holds afterwards, also after a save and a reload.
    void buttons_data()
    {
        // Traced rows: "warn 5 before with 3 left" puts the alarm at 180 - 300 = -120 s, already
        // past, so it comes back at the next tick; "repeat keeps the warning" moves a daily item
        // one day to 86340 s and its alarm 900 s earlier; the close box leaves the alarm at the
        // due time, -60 or 600.
        QTest::addColumn<QString>("button"); // "" closes from the title bar
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("dueOffset"); // due time minus now, seconds
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("returned");
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("reminder");
        QTest::addColumn<int>("newDueOffset");
        QTest::addColumn<int>("nextOffset"); // NextAlarm minus now, seconds
        QTest::addColumn<bool>("comesBack");

        QTest::newRow("snooze 15 minutes") << "SnoozeButton" << "No Repeat" << "10 Minutes" << -60 << "for 15 minutes"
                                           << true << 0 << "10 Minutes" << -60 << 900 << false;
        QTest::newRow("warn 5 before with 3 left") << "SnoozeButton" << "No Repeat" << "5 Minutes" << 180
                                                   << "5 minutes before" << true << 0 << "5 Minutes" << 180 << -120
                                                   << true;
        QTest::newRow("warn 30 before") << "SnoozeButton" << "No Repeat" << "60 Minutes" << 3600 << "30 minutes before"
                                        << true << 0 << "60 Minutes" << 3600 << 1800 << false;
        QTest::newRow("done") << "DoneButton" << "No Repeat" << "10 Minutes" << -60 << "" << true << 1 << "10 Minutes"
                              << -60 << -60 << false;
        QTest::newRow("repeat keeps the warning") << "DoneButton" << "Daily" << "15 Minutes" << -60 << "" << true << 0
                                                  << "15 Minutes" << 86400 - 60 << 86400 - 60 - 900 << false;
        QTest::newRow("turn off") << "CancelButton" << "No Repeat" << "10 Minutes" << -60 << "" << true << 0
                                  << "No Warning" << -60 << -60 << false;
        QTest::newRow("delete") << "DeleteButton" << "No Repeat" << "10 Minutes" << -60 << "" << false << 0 << ""
                                << 0 << 0 << false;
        QTest::newRow("close box when overdue") << "" << "No Repeat" << "10 Minutes" << -60 << "" << true << 0
                                                << "10 Minutes" << -60 << -60 << true;
        QTest::newRow("close box before due") << "" << "No Repeat" << "10 Minutes" << 600 << "" << true << 0
                                              << "10 Minutes" << 600 << 600 << false;
    }
    void buttons()
    {
        QFETCH(QString, button);
        QFETCH(QString, repeat);
        QFETCH(QString, warning);
        QFETCH(int, dueOffset);
        QFETCH(QString, choice);
        QFETCH(bool, returned);
        QFETCH(int, done);
        QFETCH(QString, reminder);
        QFETCH(int, newDueOffset);
        QFETCH(int, nextOffset);
        QFETCH(bool, comesBack);
        MessageQueue box;
        frmMain& w = *m_main;
        clsItem* item = addTimed(QStringLiteral("pay the rent"), kNow.addSecs(dueOffset), warning, repeat);
        // Forcing the alarm to now makes every row open at the first tick, whatever its warning or
        // due time.
        item->NextAlarm = at(kNow);
        const QString key = item->ItemKey;
        QVERIFY(tick(w));
        QCOMPARE(VisibleWindows<frmAlarm>().size(), 1);
        frmAlarm* a = VisibleWindows<frmAlarm>().first();
        // A repeating item shows Repeat where a one-off shows Done.
        QCOMPARE(a->DoneButton->text(), repeat == QLatin1String("No Repeat") ? QStringLiteral("Done") : QStringLiteral("Repeat"));
        if (!choice.isEmpty())
            QVERIFY(choose(a->WarnMode() ? a->WarningList : a->SnoozeList, choice));

        QPointer<frmAlarm> gone(a);
        if (button.isEmpty()) {
            // An empty button column stands for the title bar's close box.
            a->close();
        } else {
            auto* b = a->findChild<QPushButton*>(button);
            QVERIFY(b);
            QTest::mouseClick(b, Qt::LeftButton);
            // Not deleted inside the button's own signal.
            QVERIFY(gone);
        }
        QTRY_VERIFY(!gone);
        // No button may raise a message box on the way out.
        QVERIFY(box.shown.isEmpty());
        QCOMPARE(App().OpenItemWindows, qint16(0));
        QVERIFY(App().HeldItems.empty());
        clsItem* back = findItem(key);
        QCOMPARE(back != nullptr, returned);
        if (returned) {
            QCOMPARE(back->Done, qint16(done));
            QCOMPARE(back->xReminder, reminder);
            QCOMPARE(back->DateStart, at(kNow.addSecs(newDueOffset)));
            QCOMPARE(back->NextAlarm, at(kNow.addSecs(nextOffset)));
        }
        // One more tick shows whether the returned item alarms again at once.
        QVERIFY(tick(w));
        QCOMPARE(VisibleWindows<frmAlarm>().size(), comesBack ? 1 : 0);
        for (frmAlarm* again : VisibleWindows<frmAlarm>())
            again->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const QString path = m_home->path() + QStringLiteral("/saved.nbx");
        // Save, new file and reload check what the document keeps, apart from the window's own
        // state.
        QVERIFY(SaveDocument(path));
        w.DoNewFile();
        QCOMPARE(LoadDocument(path), 1);
        back = findItem(key);
        QCOMPARE(back != nullptr, returned);
        if (returned) {
            QCOMPARE(back->Done, qint16(done));
            QCOMPARE(back->xReminder, reminder);
            QCOMPARE(back->DateStart, at(kNow.addSecs(newDueOffset)));
            // A load derives the alarm time afresh from date, time and warning.
            const std::optional<int> lead = WarningLeadMinutes(reminder);
            QCOMPARE(back->NextAlarm, at(kNow.addSecs(newDueOffset - 60 * lead.value_or(0))));
        }
    }

    // A Delete in the alarm window is one more delete Undo puts back, after a
    // save and a reload as well.
    void deleteCanBeUndone_data()
    {
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<bool>("secondAlarm");
        // Rows: a one-off item, a weekly one, and a delete made while a second alarm window still
        // holds its own item.
        QTest::newRow("one-off") << "No Repeat" << false;
        QTest::newRow("repeating") << "Weekly" << false;
        QTest::newRow("after another alarm closes") << "No Repeat" << true;
    }
    void deleteCanBeUndone()
    {
        QFETCH(QString, repeat);
        QFETCH(bool, secondAlarm);
        frmMain& w = *m_main;
        clsItem* item = addTimed(QStringLiteral("pay the rent"), kNow.addSecs(-60), QStringLiteral("10 Minutes"), repeat);
        const QString key = item->ItemKey;
        const double due = item->DateStart;
        if (secondAlarm)
            addTimed(QStringLiteral("water the plants"), kNow.addSecs(-30), QStringLiteral("When Due"));
        QVERIFY(tick(w));
        QCOMPARE(VisibleWindows<frmAlarm>().size(), secondAlarm ? 2 : 1);
        frmAlarm* a = nullptr;
        // The window order is not relied on; the one holding the item under test is picked by key.
        for (frmAlarm* open : VisibleWindows<frmAlarm>())
            if (open->item()->ItemKey == key)
                a = open;
        QVERIFY(a);
        QPointer<frmAlarm> gone(a);
        QTest::mouseClick(a->DeleteButton, Qt::LeftButton);
        QTRY_VERIFY(!gone);
        QVERIFY(!findItem(key));
        // Undo waits while another window holds an item out.
        QCOMPARE(w.mnuEditUndo->isEnabled(), !secondAlarm);
        if (secondAlarm) {
            // Cancel hands the second item back, and Undo becomes available again.
            QVERIFY(pressAlarmButton(&frmAlarm::CancelButton));
            QVERIFY(w.mnuEditUndo->isEnabled());
        }
        // Ctrl+Z goes to the list of the active main window, the way a user's shortcut does.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.ListView1->setFocus();
        QTest::keyClick(w.ListView1, Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(findItem(key));
        const clsItem* back = findItem(key);
        QCOMPARE(back->subject, QStringLiteral("pay the rent"));
        QCOMPARE(back->DateStart, due);
        QCOMPARE(back->RepeatType, repeat);
        QCOMPARE(back->xReminder, QStringLiteral("10 Minutes"));
        // The restored item is selected again.
        QCOMPARE(selectedSubject(w), QStringLiteral("pay the rent"));
        // One delete undone leaves nothing more to undo.
        QVERIFY(!w.mnuEditUndo->isEnabled());

        const QString path = m_home->path() + QStringLiteral("/saved.nbx");
        // The undone item must survive the save and reload.
        QVERIFY(SaveDocument(path));
        w.DoNewFile();
        QCOMPARE(LoadDocument(path), 1);
        QVERIFY(findItem(key));
    }

    // An alarm taking an item out of the list or giving it back leaves the
    // selection on the item the user clicked, so the next Delete removes
    // that item, and the question says which one it is.
    void alarmsKeepTheSelection_data()
    {
        // Four items in date order: "due now" sits above "chosen", so its window takes out or
        // gives back a row above the selection; the last row chooses the alarming item itself.
        QTest::addColumn<bool>("clickFirst"); // click before the alarm opens
        QTest::addColumn<bool>("giveBack"); // snooze the alarm before deleting
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("deleted"); // "" when Delete finds nothing selected
        QTest::newRow("alarm takes out a row above") << true << false << "chosen" << "chosen";
        QTest::newRow("alarm gives back a row above") << false << true << "chosen" << "chosen";
        QTest::newRow("alarm takes out and gives back") << true << true << "chosen" << "chosen";
        QTest::newRow("the chosen item alarms") << true << false << "due now" << "";
    }
    void alarmsKeepTheSelection()
    {
        QFETCH(bool, clickFirst);
        QFETCH(bool, giveBack);
        QFETCH(QString, chosen);
        QFETCH(QString, deleted);
        frmMain& w = *m_main;
        addTimed(QStringLiteral("due now"), kNow, QStringLiteral("When Due"));
        addTimed(QStringLiteral("next"), kNow.addDays(1), QStringLiteral("No Warning"));
        addTimed(QStringLiteral("chosen"), kNow.addDays(2), QStringLiteral("No Warning"));
        addTimed(QStringLiteral("last"), kNow.addDays(3), QStringLiteral("No Warning"));
        // Items were added straight to the collection, so the list is rebuilt before rows are
        // clicked.
        w.LoadList();
        QCOMPARE(w.ListModel->rowCount(), 4);
        if (clickFirst) {
            QVERIFY(clickRow(w, chosen));
            QCOMPARE(selectedSubject(w), chosen);
        }
        QVERIFY(tick(w));
        QCOMPARE(VisibleWindows<frmAlarm>().size(), 1);
        if (!clickFirst) {
            QVERIFY(clickRow(w, chosen));
            QCOMPARE(selectedSubject(w), chosen);
        }
        // With "due now" chosen the selection leaves with the item, and nothing is selected.
        QCOMPARE(selectedSubject(w), deleted);
        if (giveBack) {
            // The default snooze of five minutes gives the item back without its alarm being due.
            QVERIFY(pressAlarmButton(&frmAlarm::SnoozeButton));
            QCOMPARE(w.ListModel->rowCount(), 4);
            QCOMPARE(selectedSubject(w), deleted);
        }

        MessageQueue box;
        // Yes answers the delete question in advance; the queue records each prompt it was shown.
        box.answer(vbYes);
        clickToolbarButton(w, QStringLiteral("Delete"));
        QStringList left;
        App().Items->ForEach([&left](int, const clsItem& item) { left << item.subject; });
        if (deleted.isEmpty()) {
            QVERIFY(box.shown.isEmpty());
            // With nothing selected Delete asks nothing and removes nothing: three items while
            // "due now" is held, four once it is back.
            QCOMPARE(left.size(), giveBack ? 4 : 3);
            return;
        }
        QCOMPARE(box.shown.size(), 1);
        QCOMPARE(box.shown[0].prompt, QStringLiteral("Are you sure you want to delete the item \"%1\"?").arg(deleted));
        QVERIFY(!left.contains(deleted));
        // Of the four items, the held one and the deleted one are missing: two left, or three
        // after the give-back.
        QCOMPARE(left.size(), giveBack ? 3 : 2);
    }

    // Repeat from the alarm window moves a late item to its first time after
    // now, not to a time today that has already passed.
    void repeatStepsPastNow_data()
    {
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QDateTime>("handled");
        QTest::addColumn<QDateTime>("next");
        const QDate wed(2024, 5, 15);
        // A daily item due 00:52 yesterday, handled at 10:00, goes to 00:52 tomorrow, since
        // today's 00:52 has passed; when today's time is still ahead (23:00) it goes there
        // instead.
        QTest::newRow("daily 00:52 handled at 10:00") << QDateTime(wed.addDays(-1), QTime(0, 52)) << "Daily"
                                                      << "When Due" << QDateTime(wed, QTime(10, 0))
                                                      << QDateTime(wed.addDays(1), QTime(0, 52));
        QTest::newRow("daily, days late") << QDateTime(wed.addDays(-5), QTime(0, 52)) << "Daily" << "15 Minutes"
                                          << QDateTime(wed, QTime(10, 0)) << QDateTime(wed.addDays(1), QTime(0, 52));
        QTest::newRow("daily, later today still to come") << QDateTime(wed.addDays(-1), QTime(23, 0)) << "Daily"
                                                          << "When Due" << QDateTime(wed, QTime(10, 0))
                                                          << QDateTime(wed, QTime(23, 0));
        // Thursday 08:00 handled Friday noon: Friday's 08:00 has passed and the weekend is
        // skipped, so Monday 08:00.
        QTest::newRow("weekdays, Friday morning handled at noon")
            << QDateTime(QDate(2024, 5, 16), QTime(8, 0)) << "Weekdays" << "When Due"
            << QDateTime(QDate(2024, 5, 17), QTime(12, 0)) << QDateTime(QDate(2024, 5, 20), QTime(8, 0));
        // Tuesday 09:00 handled Thursday 09:30: Thursday's 09:00 passed half an hour earlier, so
        // the next Tuesday.
        QTest::newRow("Tue/Thu handled on the day, after the time")
            << QDateTime(QDate(2024, 5, 14), QTime(9, 0)) << "Tue/Thu" << "When Due"
            << QDateTime(QDate(2024, 5, 16), QTime(9, 30)) << QDateTime(QDate(2024, 5, 21), QTime(9, 0));
        QTest::newRow("monthly handled on the day, after the time")
            << QDateTime(QDate(2024, 4, 15), QTime(7, 0)) << "Monthly" << "When Due" << QDateTime(wed, QTime(8, 0))
            << QDateTime(QDate(2024, 6, 15), QTime(7, 0));
        // Handled at 10:00 inside the 60-minute warning of a 10:30 item: it still moves to
        // tomorrow's 10:30, not to today's.
        QTest::newRow("handled in the warning, before the time")
            << QDateTime(wed, QTime(10, 30)) << "Daily" << "60 Minutes" << QDateTime(wed, QTime(10, 0))
            << QDateTime(wed.addDays(1), QTime(10, 30));
    }
    void repeatStepsPastNow()
    {
        QFETCH(QDateTime, due);
        QFETCH(QString, repeat);
        QFETCH(QString, warning);
        QFETCH(QDateTime, handled);
        QFETCH(QDateTime, next);
        frmMain& w = *m_main;
        // The clock moves to the handling moment before the item is added and the tick runs.
        Clock::setNow(handled);
        const QString key = addTimed(QStringLiteral("take the pills"), due, warning, repeat)->ItemKey;
        QVERIFY(tick(w));
        QCOMPARE(VisibleWindows<frmAlarm>().size(), 1);
        QCOMPARE(VisibleWindows<frmAlarm>().first()->DoneButton->text(), QStringLiteral("Repeat"));
        QVERIFY(pressAlarmButton(&frmAlarm::DoneButton));
        const clsItem* back = findItem(key);
        QVERIFY(back);
        QCOMPARE(back->Done, qint16(0));
        QCOMPARE(DoubleToDateTime(back->DateStart), next);
        const std::optional<int> lead = WarningLeadMinutes(warning);
        // The alarm moment follows the new due time, less the warning's lead in minutes.
        QCOMPARE(DoubleToDateTime(back->NextAlarm), next.addSecs(-60 * lead.value_or(0)));
        // Not back at the next tick.
        Clock::advance(5);
        QVERIFY(tick(w));
        QVERIFY(VisibleWindows<frmAlarm>().isEmpty());
    }

    // A long subject is cut at a word with an ellipsis, in whole lines, and
    // the whole subject is in the tip; a short one is shown as it is.
    void longSubjectIsElided_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("elided");
        QTest::newRow("short") << "Call the bank" << false;
        QTest::newRow("markup is text") << "<h1>Big</h1>" << false;
        // Sixty words with no break in the text: the label must wrap them and cut at a word.
        QTest::newRow("many words") << QStringLiteral("Review ").repeated(60).trimmed() << true;
        // One word too long for any line must still be cut.
        QTest::newRow("one long word") << QStringLiteral("https://example.com/") + QStringLiteral("x").repeated(400)
                                       << true;
        // Kept whole: the line break may show as a space, which the check below allows for.
        QTest::newRow("line breaks") << "first line\nsecond line" << false;
    }
    void longSubjectIsElided()
    {
        QFETCH(QString, subject);
        QFETCH(bool, elided);
        frmMain& w = *m_main;
        addTimed(subject, kNow, QStringLiteral("When Due"));
        QVERIFY(tick(w));
        frmAlarm* a = VisibleWindows<frmAlarm>().value(0);
        QVERIFY(a);
        QLabel* label = a->lblSubject;
        const QString shown = label->text();
        // U+2026 is the single ellipsis character.
        QCOMPARE(shown.endsWith(QChar(0x2026)), elided);
        // The tip carries the whole subject only when it was cut.
        QCOMPARE(label->toolTip(), elided ? subject : QString());
        if (!elided)
            QCOMPARE(QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')), subject.simplified());
        // Every line fits the label's width, and the label is tall enough
        // for every line: none is cut at an edge.
        const QStringList lines = shown.split(QLatin1Char('\n'));
        // At most three lines, and each must fit the width of the label.
        QVERIFY(lines.size() <= 3);
        for (const QString& line : lines)
            QVERIFY2(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
        // The label is at least as tall as its lines, and lies wholly inside the frmSubject frame.
        QVERIFY(label->height() >= lines.size() * label->fontMetrics().lineSpacing());
        QVERIFY(a->frmSubject->geometry().contains(label->geometry().translated(a->frmSubject->pos())));
        if (!elided)
            return;
        // The pointer resting on the subject shows the tip, though the alarm
        // window never took the focus from the window the user works in.
        w.activateWindow();
        QTRY_VERIFY(w.isActiveWindow());
        QVERIFY(!a->isActiveWindow());
        const QPoint at = label->mapTo(a, label->rect().center());
        // Moving from three pixels left onto the centre gives the label a move event of its own
        // inside the alarm window.
        QTest::mouseMove(a->windowHandle(), at - QPoint(3, 0));
        QTest::mouseMove(a->windowHandle(), at);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), subject);
        QToolTip::hideText();
    }

    // A drop on a quick-link button takes the button from an item an alarm
    // window holds, so that the item does not bring a second one back.
    void dropTakesButtonFromAlarmItem()
    {
        frmMain& w = *m_main;
        clsItem* held = addTimed(QStringLiteral("held"), kNow, QStringLiteral("When Due"));
        // The held item owns quick link 3, shown by lblLink[2] below, as the drop's result
        // confirms.
        held->QuickLinkIndex = 3;
        const QString heldKey = held->ItemKey;
        const QString otherKey = addTimed(QStringLiteral("other"), kNow.addDays(1), QStringLiteral("No Warning"))->ItemKey;
        w.LoadList();
        QVERIFY(tick(w));
        QCOMPARE(VisibleWindows<frmAlarm>().size(), 1);
        // The drop goes to the selected item, so "other" is selected first.
        QVERIFY(clickRow(w, QStringLiteral("other")));
        QWidget* label = w.lblLink[2];
        QMimeData mime;
        // "_ItemDrag" is the text that marks an item dragged from the list.
        mime.setText(QStringLiteral("_ItemDrag"));
        const QPoint pos = label->rect().center();
        // The enter event comes before the drop, as in a real drag.
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &enter);
        QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &drop);
        QCOMPARE(findItem(otherKey)->QuickLinkIndex, qint16(3));
        // Snoozing returns the held item, which by then has lost link 3 to "other".
        QVERIFY(pressAlarmButton(&frmAlarm::SnoozeButton));
        QCOMPARE(findItem(heldKey)->QuickLinkIndex, qint16(0));
        QCOMPARE(findItem(otherKey)->QuickLinkIndex, qint16(3));
        const QString path = m_home->path() + QStringLiteral("/saved.nbx");
        QVERIFY(SaveDocument(path));
        w.DoNewFile();
        QCOMPARE(LoadDocument(path), 1);
        QCOMPARE(findItem(heldKey)->QuickLinkIndex, qint16(0));
        QCOMPARE(findItem(otherKey)->QuickLinkIndex, qint16(3));
    }

    void openHandsTheItemToAnEditor()
    {
        frmMain& w = *m_main;
        clsItem* item = addTimed(QStringLiteral("dentist"), kNow.addSecs(-60), QStringLiteral("10 Minutes"));
        const QString key = item->ItemKey;
        QVERIFY(tick(w));
        QCOMPARE(VisibleWindows<frmAlarm>().size(), 1);
        QPointer<frmAlarm> gone(VisibleWindows<frmAlarm>().first());
        // Edit closes the alarm and opens an editor on the same item.
        QTest::mouseClick(gone->Edit, Qt::LeftButton);
        // Still alive right after the click: the window is deleted later, not inside the button's
        // signal.
        QVERIFY(gone);
        QTRY_VERIFY(!gone);
        QCOMPARE(VisibleWindows<frmEdit>().size(), 1);
        QCOMPARE(VisibleWindows<frmEdit>().first()->SubjectT->text(), QStringLiteral("dentist"));
        QVERIFY(!findItem(key));
        // The count stays at 1 as the item passes from the alarm window to the editor.
        QCOMPARE(App().OpenItemWindows, qint16(1));
        // Nothing alarms for an item the editor holds.
        QVERIFY(tick(w));
        QVERIFY(VisibleWindows<frmAlarm>().isEmpty());
        // Closing the editor returns the item to Items, and the count drops to 0.
        VisibleWindows<frmEdit>().first()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(findItem(key));
        QCOMPARE(App().OpenItemWindows, qint16(0));

        const QString path = m_home->path() + QStringLiteral("/saved.nbx");
        QVERIFY(SaveDocument(path));
        w.DoNewFile();
        QCOMPARE(LoadDocument(path), 1);
        QVERIFY(findItem(key));
        QCOMPARE(findItem(key)->subject, QStringLiteral("dentist"));
    }

    void helpKeepsTheWindowOpen()
    {
#ifndef ND_HELP_CHM
        QSKIP("the help file is not built");
#else
        frmMain& w = *m_main;
        addTimed(QStringLiteral("call home"), kNow, QStringLiteral("When Due"));
        QVERIFY(tick(w));
        frmAlarm* a = VisibleWindows<frmAlarm>().value(0);
        QVERIFY(a);
        // Help opens the alarms page and must leave the alarm window open, still holding its item.
        QTest::mouseClick(a->cmdHelp, Qt::LeftButton);
        QVERIFY(CurrentHelpWindow());
        QTRY_COMPARE(CurrentHelpWindow()->browser()->source().path(), QStringLiteral("/alarms.htm"));
        QCoreApplication::processEvents();
        QCOMPARE(VisibleWindows<frmAlarm>().size(), 1);
        QVERIFY(a->item());
#endif
    }

    void twoDueTogetherOpenTwoWindowsInOneTick()
    {
        frmMain& w = *m_main;
        // Two items due now and one an hour later: a single tick opens two windows and leaves only
        // "later" in Items.
        addTimed(QStringLiteral("first"), kNow, QStringLiteral("When Due"));
        addTimed(QStringLiteral("second"), kNow, QStringLiteral("When Due"));
        addTimed(QStringLiteral("later"), kNow.addSecs(3600), QStringLiteral("When Due"));
        QVERIFY(tick(w));
        const QList<frmAlarm*> open = VisibleWindows<frmAlarm>();
        QCOMPARE(open.size(), 2);
        QStringList subjects { open[0]->lblSubject->text(), open[1]->lblSubject->text() };
        subjects.sort();
        QCOMPARE(subjects, QStringList({ QStringLiteral("first"), QStringLiteral("second") }));
        for (frmAlarm* a : open)
            QVERIFY(a->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(App().Items->count(), 1);
        QCOMPARE(App().OpenItemWindows, qint16(2));
    }

    // Hundreds of overdue items open in passes between other events, every one of them.
    void manyOverdueOpenInPasses()
    {
        frmMain& w = *m_main;
        // Forty items two days overdue; the first tick opens only some of them.
        for (int i = 0; i < 40; ++i)
            addTimed(QStringLiteral("overdue %1").arg(i), kNow.addDays(-2), QStringLiteral("When Due"));
        int posted = 0;
        QVERIFY(tick(w));
        const int first = VisibleWindows<frmAlarm>().size();
        QVERIFY(first > 0);
        QVERIFY(first < 40);
        // Input that arrives meanwhile is handled before the rest open.
        QTimer::singleShot(0, &w, [&posted] { posted = VisibleWindows<frmAlarm>().size(); });
        QTRY_COMPARE(VisibleWindows<frmAlarm>().size(), 40);
        QVERIFY(posted < 40);
        QCOMPARE(App().Items->count(), 0);
        QCOMPARE(App().OpenItemWindows, qint16(40));
        // Earlier days show their long date.
        frmAlarm* a = VisibleWindows<frmAlarm>().first();
        QCOMPARE(a->frmAlarmFrame->title(), QStringLiteral("Was due..."));
        // Two days late, the label gives the long date and the time; the due time's clock reading
        // equals kNow's, hence FormatMediumTime(at(kNow)).
        QCOMPARE(a->lblAlarm->text(),
            FormatLongDate(at(kNow.addDays(-2))) + QStringLiteral(", at ") + FormatMediumTime(at(kNow)));
        // Phase 2 is reached by an overdue window, which flashes.
        QTRY_COMPARE(a->FlashPhase(), 2);
    }

    void noAlarmWhileAMessageBoxIsOpen()
    {
        frmMain& w = *m_main;
        addTimed(QStringLiteral("standup"), kNow, QStringLiteral("When Due"));
        int seenDuringBox = -1;
        // The handler stands in for the box: inside it the timer is started at 20 ms and 200 ms
        // pass, about ten timeouts, yet no window may open.
        SetMessageHandler([&](const QString&, int, const QString&) {
            // The timer keeps firing inside the box's own event loop.
            w.tmrAlarms->start(20);
            QTest::qWait(200);
            seenDuringBox = VisibleWindows<frmAlarm>().size();
            return int(vbOK);
        });
        ShowMessage(QStringLiteral("busy"), vbOKOnly, QStringLiteral("Note"));
        SetMessageHandler({});
        QCOMPARE(seenDuringBox, 0);
        // Once the box is gone the still-running timer opens the alarm.
        QTRY_COMPARE(VisibleWindows<frmAlarm>().size(), 1);
        w.tmrAlarms->stop();

        // Not before start-up has finished either.
        for (frmAlarm* a : VisibleWindows<frmAlarm>())
            a->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // With Running cleared a tick opens nothing; set again, the next tick does.
        App().Running = false;
        QVERIFY(tick(w));
        QVERIFY(VisibleWindows<frmAlarm>().isEmpty());
        App().Running = true;
        QVERIFY(tick(w));
        QCOMPARE(VisibleWindows<frmAlarm>().size(), 1);
    }

    void beepsOnOpenAndEveryThirtySeconds()
    {
        frmMain& w = *m_main;
        addTimed(QStringLiteral("tea"), kNow, QStringLiteral("When Due"));
        QVERIFY(tick(w));
        frmAlarm* a = VisibleWindows<frmAlarm>().value(0);
        QVERIFY(a);
        // One ring as the window opens; Timer3 repeats it every 30000 ms.
        QCOMPARE(m_rings, 1);
        QCOMPARE(a->Timer3->interval(), 30000);
        QVERIFY(a->Timer3->isActive());
        // Shortening Timer3 to 30 ms brings the repeat rings within the wait.
        a->Timer3->start(30);
        QTRY_VERIFY(m_rings >= 3);
        QPointer<frmAlarm> gone(a);
        QTest::mouseClick(a->DoneButton, Qt::LeftButton);
        QTRY_VERIFY(!gone);
        const int rings = m_rings;
        // After Done no ring arrives within 100 ms: the repeat ends with the window.
        QTest::qWait(100);
        QCOMPARE(m_rings, rings);
    }

    void bundledSoundIsAShortWave()
    {
        QFile f(QStringLiteral(":/sounds/alarm.wav"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray wav = f.readAll();
        // More than the 44 bytes of a plain RIFF header; the format fields are read little-endian
        // by byte offset.
        QVERIFY(wav.size() > 44);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        auto u16 = [&wav](int at) { return quint16(quint8(wav[at])) | quint16(quint8(wav[at + 1])) << 8; };
        auto u32 = [&](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
        // Format tag 1 at offset 20 is PCM; the byte rate sits at offset 28.
        QCOMPARE(u16(20), quint16(1)); // PCM
        const quint32 byteRate = u32(28);
        QVERIFY(byteRate > 0);
        const int data = wav.indexOf("data");
        QVERIFY(data > 0);
        // The length is the data chunk's size, read after its tag, divided by the byte rate: 16000
        // bytes at 8000 bytes a second gives 2 s.
        const double seconds = double(u32(data + 4)) / byteRate;
        QVERIFY2(seconds > 0.2 && seconds < 3, qPrintable(QString::number(seconds)));
        // The sound played is the bundled resource checked above.
        QCOMPARE(AlarmSound::SoundUrl().toString(), QStringLiteral("qrc:/sounds/alarm.wav"));
    }

    void opensWithoutTakingTheKeyboard()
    {
        frmMain& w = *m_main;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.TextFilter->setVisible(true);
        w.TextFilter->setFocus();
        // The user is typing in the text filter when the item falls due.
        addTimed(QStringLiteral("typing interrupted"), kNow, QStringLiteral("When Due"));
        QVERIFY(tick(w));
        frmAlarm* a = VisibleWindows<frmAlarm>().value(0);
        QVERIFY(a);
        QCoreApplication::processEvents();
        QVERIFY(a->testAttribute(Qt::WA_ShowWithoutActivating));
        // The offscreen platform activates every window it shows; a real
        // display keeps the keyboard where it was.
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            QCOMPARE(QApplication::activeWindow(), &w);
            QCOMPARE(QApplication::focusWidget(), w.TextFilter);
        }
        // Inside the alarm the keys go to the list, and Space there completes nothing.
        QCOMPARE(a->focusWidget(), a->SnoozeList);
        // Space on the snooze list must complete nothing: the item stays held, not done, and the
        // window stays open.
        QTest::keyClick(a->SnoozeList, Qt::Key_Space);
        QCoreApplication::processEvents();
        QVERIFY(a->item());
        QCOMPARE(a->item()->Done, qint16(0));
        QVERIFY(a->isVisible());
        // Space may have opened the list's popup; closing it lets the Return below reach the list.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // Enter presses the default button: Snooze.
        QPointer<frmAlarm> gone(a);
        const QString key = a->item()->ItemKey;
        // Return presses the default Snooze with "for 5 minutes" still chosen, so the alarm moves
        // to now plus 300 s.
        QTest::keyClick(a->SnoozeList, Qt::Key_Return);
        QTRY_VERIFY(!gone);
        QCOMPARE(findItem(key)->NextAlarm, at(kNow.addSecs(300)));
        QCOMPARE(findItem(key)->Done, qint16(0));
    }

    // The automatic save goes on with alarm windows open and writes their items.
    void autoSaveWritesHeldItems()
    {
        frmMain& w = *m_main;
        const QString path = m_home->path() + QStringLiteral("/auto.nbx");
        // The save needs a document path to write to.
        App().DocumentPath = path;
        int saves = 0;
        // The first save stops the timer: one save is what is checked, and a
        // fast timer must not run past it before the check looks.
        frmMain::documentIO().save = [&saves, &w](const QString& p) {
            ++saves;
            w.TimerSave->stop();
            return SaveDocument(p);
        };
        addTimed(QStringLiteral("a earlier"), kNow.addSecs(-7200), QStringLiteral("No Warning"));
        clsItem* held = addTimed(QStringLiteral("b held"), kNow.addSecs(-60), QStringLiteral("When Due"));
        addTimed(QStringLiteral("c later"), kNow.addSecs(7200), QStringLiteral("No Warning"));
        const QString heldKey = held->ItemKey;
        QVERIFY(tick(w));
        QCOMPARE(VisibleWindows<frmAlarm>().size(), 1);
        // Three items were added; one is held by the window, so two remain in Items.
        QCOMPARE(App().Items->count(), 2);
        w.TimerSave->start(5);
        QTRY_COMPARE(saves, 1);
        w.TimerSave->stop();

        AppState read;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(ReadDocument(f.readAll(), read).status, DocumentReadResult::Ok);
        // The file holds all three: the held item was written back in its place between the
        // earlier and the later one.
        QCOMPARE(read.Items->count(), 3);
        QCOMPARE(read.Items->Item(2)->ItemKey, heldKey);
        QCOMPARE(read.Items->Item(1)->subject, QStringLiteral("a earlier"));
        QCOMPARE(read.Items->Item(3)->subject, QStringLiteral("c later"));

        // An open editor still stops it.
        w.SelectListRow(1);
        QVERIFY(w.OpenSelectedItem(false));
        int ticks = 0;
        connect(w.TimerSave, &QTimer::timeout, this, [&ticks] { ++ticks; });
        w.TimerSave->start(5);
        QTRY_VERIFY(ticks >= 12);
        w.TimerSave->stop();
        QCOMPARE(saves, 1);
    }

    // Closing the main window, Exit and Open Backup close alarm windows and
    // their items go back first.
    void programClosesGiveItemsBack_data()
    {
        QTest::addColumn<QString>("how");
        // Three ways the program closes, each with an alarm window open.
        QTest::newRow("main window close box") << "close";
        QTest::newRow("open backup") << "backup";
        QTest::newRow("exit") << "exit";
    }
    void programClosesGiveItemsBack()
    {
        QFETCH(QString, how);
        MessageQueue box;
        frmMain& w = *m_main;
        clsItem* item = addTimed(QStringLiteral("overdue"), kNow.addSecs(-600), QStringLiteral("5 Minutes"));
        const QString key = item->ItemKey;
        const double due = item->DateStart;
        QVERIFY(tick(w));
        QCOMPARE(VisibleWindows<frmAlarm>().size(), 1);
        // A choice made but not confirmed by a button changes nothing.
        QVERIFY(choose(VisibleWindows<frmAlarm>().first()->SnoozeList, QStringLiteral("for 60 minutes")));

        QString savedKeys;
        // The stub writes nothing; it records which keys are in Items when the save runs.
        frmMain::documentIO().save = [&savedKeys](const QString&) {
            for (int i = 1; i <= App().Items->count(); ++i)
                savedKeys += App().Items->Item(i)->ItemKey;
            return true;
        };
        if (how == QLatin1String("close")) {
            // The tray override is set only around close and set back to -1 right after it.
            frmMain::OverrideTrayAvailable(1);
            w.close();
            frmMain::OverrideTrayAvailable(-1);
            QVERIFY(VisibleWindows<frmAlarm>().isEmpty());
            QVERIFY(findItem(key));
            // The unconfirmed 60-minute snooze did not apply: the alarm is still at the due time.
            QCOMPARE(findItem(key)->NextAlarm, due);
            // Already due: it alarms again at the next tick.
            QVERIFY(tick(w));
            QCOMPARE(VisibleWindows<frmAlarm>().size(), 1);
        } else if (how == QLatin1String("backup")) {
            const QString path = m_home->path() + QStringLiteral("/backup.nbx");
            // The backup is saved while the item is held, and the save includes it.
            QVERIFY(SaveDocument(path));
            // The dialog stub returns the backup path, and Yes answers the question ahead.
            SetBackupFileDialog([path](QWidget*, const BackupDialogRequest&) { return path; });
            box.answer(vbYes);
            // The user cannot reach the entry while the alarm holds its item;
            // the routine still guards itself.
            QVERIFY(!w.mnuFileOpenBackup->isEnabled());
            // Called directly, though the menu entry is disabled.
            w.mnuFileOpenBackup_Click();
            QVERIFY(VisibleWindows<frmAlarm>().isEmpty());
            QCOMPARE(App().OpenItemWindows, qint16(0));
            QVERIFY(App().HeldItems.empty());
            // The backup (saved with the held item in it) alone is the
            // document: the alarm's own copy did not wander in afterwards.
            QCOMPARE(App().Items->count(), 1);
            // Flushing the deferred deletes shows the window's destruction does not put its copy
            // back into the loaded backup.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(App().Items->count(), 1);
            QCOMPARE(App().Items->Item(1)->ItemKey, key);
        } else {
            // Exit is chosen through the File menu, as a user picks it.
            w.mnuFile->popup(w.mapToGlobal(QPoint(10, 10)));
            QVERIFY(QTest::qWaitForWindowExposed(w.mnuFile));
            w.mnuFile->setActiveAction(w.mnuFileExit);
            QTest::keyClick(w.mnuFile, Qt::Key_Return);
            QTRY_VERIFY(w.Exiting());
            QVERIFY(VisibleWindows<frmAlarm>().isEmpty());
            // The item was back in Items before the save at exit ran.
            QVERIFY(savedKeys.contains(key));
            QCOMPARE(findItem(key)->NextAlarm, due);
        }
    }

    // Not a check: opens a Warn Me alarm, an overdue flashing one and one
    // with a long subject for looking at under a display (ND_ALARM_LOOK=1, ND_LOOK_SECONDS).
    void look()
    {
        // Skipped unless asked for; ND_LOOK_SECONDS sets the pauses, half of it after the first
        // window and all of it at the end.
        if (qEnvironmentVariableIsEmpty("ND_ALARM_LOOK"))
            QSKIP("set ND_ALARM_LOOK to look at the windows");
        frmMain& w = *m_main;
        w.move(0, 0);
        // Uses the real clock, so the windows show real times.
        Clock::reset();
        addTimed(QStringLiteral("Project review with the design team"), QDateTime::currentDateTime().addSecs(600),
            QStringLiteral("10 Minutes"), QString(kRepeatNone), 45);
        QVERIFY(tick(w));
        QTest::qWait(qEnvironmentVariableIntValue("ND_LOOK_SECONDS") * 500);
        addTimed(QStringLiteral("Renew the car insurance"), QDateTime::currentDateTime().addDays(-1),
            QStringLiteral("When Due"), QString(kRepeatWeekly));
        QVERIFY(tick(w));
        addTimed(QStringLiteral("Prepare the quarterly report for the board with the figures from every branch, "
                                "the budget for next year and the notes from the last three meetings"),
            QDateTime::currentDateTime().addSecs(-120), QStringLiteral("When Due"));
        QVERIFY(tick(w));
        QTest::qWait(qEnvironmentVariableIntValue("ND_LOOK_SECONDS") * 1000);
    }

private:
    // A fresh temporary data home for each test.
    std::unique_ptr<TempDataHome> m_home;
    // The main window under test; it is reset in cleanup() after its alarm windows are gone.
    std::unique_ptr<frmMain> m_main;
    // Rings counted by the handler set in init().
    int m_rings = 0;
};

// Builds a main() that creates the application and runs every private slot of TestAlarms as a
// test.
QTEST_MAIN(TestAlarms)
#include "test_alarms.moc"
