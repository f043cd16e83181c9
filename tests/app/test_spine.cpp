/*
 * Tests the application's start-up, tray, automatic save, close and exit paths against a window
 * whose document calls are replaced by Recorder's stubs, which log each load, save and backup in
 * call order. FakeItemWindow stands in for item windows: it counts itself in App().OpenItemWindows
 * and logs when it is destroyed, so the log shows item windows going away relative to saves.
 * MessageQueue answers message boxes from a queued list, and init gives each test a fresh
 * TempDataHome and a notification area. Most tests start the window and drive it through menus and
 * the tray as a user would.
 */
#include "TestSupport.h"
#include "app/FormRegistry.h"
#include "app/SingleInstance.h"
#include "app/core/modApplication.h"
#include "app/frmQuery.h"
#include "app/frmSplash.h"
#include "app/modApplication.h"
#include "integration/frmTray.h"
#include "mainwindow/BackupCommands.h"
#include "mainwindow/frmMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// Records the order of the document calls and of item windows going away.
struct Recorder
{
    // Only the file name follows "load:" and "save:", so tests compare against the default
    // document's name whatever its folder.
    QStringList events;
    bool saveResult = true;
    // What the load stub returns: 1 for a loaded document, 0 for a failed load.
    int loadResult = 1;

    // Must run before StartApplication, so the first load is already recorded.
    void install()
    {
        DocumentIO& io = frmMain::documentIO();
        io.load = [this](const QString& path) {
            events << QStringLiteral("load:") + QFileInfo(path).fileName();
            return loadResult;
        };
        io.save = [this](const QString& path) {
            events << QStringLiteral("save:") + QFileInfo(path).fileName();
            return saveResult;
        };
        io.saveBackup = [this] {
            events << QStringLiteral("backup");
            return true;
        };
    }
    // Clears the stubs so no later call reaches a Recorder that no longer exists.
    ~Recorder() { frmMain::documentIO() = {}; }
};

// Stands in for an editor or alarm window: counted while open, hands its item
// back when it goes away.
class FakeItemWindow : public QWidget
{
public:
    FakeItemWindow(QStringList* log, const QString& name)
        : m_log(log)
        , m_name(name)
    {
        // Registering lets the main window find and destroy this window when it closes, as
        // closeBoxHidesToTheTrayAndSavesNothing shows.
        ++App().OpenItemWindows;
        FormRegistry::Register(this);
        show();
    }
    ~FakeItemWindow() override
    {
        // Counting down and logging in the destructor let a test see both the count reach zero and
        // the order in which windows went.
        --App().OpenItemWindows;
        *m_log << QStringLiteral("returned:") + m_name;
    }

private:
    // Not owned: points at the Recorder's events, which must outlive the window.
    QStringList* m_log;
    QString m_name;
};
}

// E&xit chosen on the File menu with its key, as the user does.
void chooseFileExit(frmMain& main)
{
    // The menu must be shown and exposed before the key arrives; X is the mnemonic of E&xit.
    main.mnuFile->popup(QPoint(20, 20));
    QVERIFY(QTest::qWaitForWindowExposed(main.mnuFile));
    QTest::keyClick(main.mnuFile, Qt::Key_X);
}

class TestSpine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempDataHome>();
        frmMain::OverrideTrayAvailable(1);
    }
    void cleanup()
    {
        frmMain::OverrideTrayAvailable(-1);
        m_home.reset();
    }

    void anyArgumentIsRefusedWithoutTouchingTheDisk_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("word") << QStringList { QStringLiteral("nimbledesk"), QStringLiteral("--anything") };
        QTest::newRow("qt option") << QStringList { QStringLiteral("nimbledesk"), QStringLiteral("-platform"),
            QStringLiteral("xcb") };
        // An empty argument still counts as an argument.
        QTest::newRow("empty text") << QStringList { QStringLiteral("nimbledesk"), QString() };
    }
    void anyArgumentIsRefusedWithoutTouchingTheDisk()
    {
        QFETCH(QStringList, args);
        MessageQueue box;
        Recorder rec;
        rec.install();
        QCOMPARE(Main(args), 0);
        QCOMPARE(box.shown.size(), 1);
        QCOMPARE(box.shown[0].prompt,
            QStringLiteral("To launch Nimbledesk, select it from the Programs area of the Start menu"));
        QCOMPARE(box.shown[0].title, QStringLiteral("Nimbledesk"));
        QCOMPARE(box.shown[0].style & 0x70, int(vbInformation));
        // Refusal happens before any folder is made or any document call is logged.
        QVERIFY(!QFileInfo::exists(DataFolderPath()));
        QVERIFY(rec.events.isEmpty());
    }

    void startUpLoadsTheDocumentAndWaitsInTheTray()
    {
        Recorder rec;
        rec.install();
        std::unique_ptr<frmMain> main(StartApplication());
        QVERIFY(main);
        // Start-up creates the backup folder before loading.
        QVERIFY(QFileInfo(BackupFolderPath()).isDir());
        QCOMPARE(App().DocumentPath, DefaultDocumentPath());
        // Exactly one load, of the default document.
        QCOMPARE(rec.events, QStringList { QStringLiteral("load:Deskfile.nbx") });
        QVERIFY(!main->isVisible());
        QVERIFY(main->Tray()->IconVisible());
        QVERIFY(App().Running);
        QVERIFY(App().Idle);
        QVERIFY(!App().Starting);
    }

    void withoutANotificationAreaTheWindowIsShown()
    {
        frmMain::OverrideTrayAvailable(0);
        Recorder rec;
        rec.install();
        std::unique_ptr<frmMain> main(StartApplication());
        QVERIFY(main->isVisible());
        main->close();
        // The close box must not hide a window nobody could bring back.
        QVERIFY(main->isVisible());
    }

    void failedLoadLeavesAnEmptyDocument()
    {
        Recorder rec;
        // A failed load still leaves a running program, with the Minimized option checked.
        rec.loadResult = 0;
        rec.install();
        std::unique_ptr<frmMain> main(StartApplication());
        QVERIFY(main);
        QVERIFY(App().Running);
        QVERIFY(main->mnuOptionsMinimized->isChecked());
    }

    void automaticSaveEveryFifthTick_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("itemWindows");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("saves");
        QTest::newRow("shown and idle") << true << 0 << true << true;
        QTest::newRow("item window open") << true << 1 << true << false;
        QTest::newRow("message box open") << true << 0 << false << false;
        QTest::newRow("hidden in the tray") << false << 0 << true << false;
    }
    void automaticSaveEveryFifthTick()
    {
        QFETCH(bool, visible);
        QFETCH(int, itemWindows);
        QFETCH(bool, idle);
        QFETCH(bool, saves);
        Recorder rec;
        rec.install();
        // A bare frmMain is enough because the timer handler is called directly.
        frmMain main;
        main.setVisible(visible);
        App().OpenItemWindows = qint16(itemWindows);
        App().Idle = idle;
        // Starting at zero, four ticks stay short of the save and the fifth reaches it.
        App().SaveTicks = 0;
        for (int i = 0; i < 4; ++i)
            main.TimerSave_Timer();
        QVERIFY(rec.events.isEmpty());
        main.TimerSave_Timer();
        // The counter resets whether or not the save ran, so the next try is five ticks on.
        QCOMPARE(App().SaveTicks, qint16(0));
        const QStringList expected = saves
            ? QStringList { QStringLiteral("save:Deskfile.nbx"), QStringLiteral("backup") }
            : QStringList {};
        // Only the second cycle of five ticks is judged, against the default document's name.
        App().DocumentPath = DefaultDocumentPath();
        rec.events.clear();
        for (int i = 0; i < 5; ++i)
            main.TimerSave_Timer();
        // A save needs the window shown, no item window open and Idle true; a save is followed by
        // a backup.
        QCOMPARE(rec.events, expected);
        QCOMPARE(main.sbPanelStatus->text(), QString());
        // Restores the shared state for later slots.
        App().OpenItemWindows = 0;
        App().Idle = true;
    }

    void closeBoxHidesToTheTrayAndSavesNothing()
    {
        Recorder rec;
        rec.install();
        std::unique_ptr<frmMain> main(StartApplication());
        main->Tray()->RestoreFromTray();
        QVERIFY(main->isVisible());
        QVERIFY(!main->Tray()->IconVisible());
        // Left undeleted here on purpose: closing the main window destroys them, as the log shows.
        new FakeItemWindow(&rec.events, QStringLiteral("a"));
        new FakeItemWindow(&rec.events, QStringLiteral("b"));
        QCOMPARE(App().OpenItemWindows, qint16(2));
        rec.events.clear();
        main->close();
        // The newest window is returned first.
        QCOMPARE(rec.events, (QStringList { QStringLiteral("returned:b"), QStringLiteral("returned:a") }));
        QCOMPARE(App().OpenItemWindows, qint16(0));
        // The window is hidden, the tray icon shown, the program still running and no save logged.
        QVERIFY(!main->isVisible());
        QVERIFY(main->Tray()->IconVisible());
        QVERIFY(App().Running);
    }

    void exitReturnsItemsBeforeSaving()
    {
        Recorder rec;
        rec.install();
        std::unique_ptr<frmMain> main(StartApplication());
        main->Tray()->RestoreFromTray();
        new FakeItemWindow(&rec.events, QStringLiteral("editor"));
        rec.events.clear();
        chooseFileExit(*main);
        // Item windows go before the save, and the backup follows a save that worked.
        QTRY_COMPARE(rec.events,
            (QStringList { QStringLiteral("returned:editor"), QStringLiteral("save:Deskfile.nbx"),
                QStringLiteral("backup") }));
        QVERIFY(!App().Running);
        // After exit the tray no longer exists.
        QVERIFY(!main->Tray());
        QVERIFY(!main->isVisible());
    }

    // Exit with a document that cannot be saved: the program stays unless
    // the user saves a copy elsewhere or chooses, when asked, to lose it.
    void exitWhenTheSaveFails_data()
    {
        // Each box takes the next answer; with none left the box keeps its default button.
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("copyTo"); // the Save Backup dialog's answer
        QTest::addColumn<bool>("ends");
        // Yes takes the copy: the dialog stub returns a path, the copy is written and the program
        // ends. With no path, a No to ending without saving keeps it running.
        QTest::newRow("saved elsewhere") << QList<int> { vbYes } << QStringLiteral("copy.nbx") << true;
        QTest::newRow("copy cancelled, stays") << QList<int> { vbYes, vbNo } << QString() << false;
        QTest::newRow("ends without saving") << QList<int> { vbNo, vbYes } << QString() << true;
        QTest::newRow("stays") << QList<int> { vbNo, vbNo } << QString() << false;
        QTest::newRow("default answers stay") << QList<int> {} << QString() << false;
    }
    void exitWhenTheSaveFails()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QString, copyTo);
        QFETCH(bool, ends);
        Recorder rec;
        rec.saveResult = false;
        rec.install();
        const QString copy = copyTo.isEmpty() ? QString() : m_home->path() + QLatin1Char('/') + copyTo;
        // The stub returns copy by reference; an empty string acts as a cancelled dialog.
        SetBackupFileDialog([&copy](QWidget*, const BackupDialogRequest&) { return copy; });
        std::unique_ptr<frmMain> main(StartApplication());
        // QPointer turns null when exit destroys the tray, telling whether the program ended.
        QPointer<frmTray> tray = main->Tray();
        main->Tray()->RestoreFromTray();
        MessageQueue box;
        box.answers = answers;
        chooseFileExit(*main);
        QTRY_VERIFY(rec.events.contains(QStringLiteral("save:Deskfile.nbx")));
        QTRY_VERIFY(box.shown.size() >= 1);
        // The first box points to Save Backup... as the way out of a failed save.
        QVERIFY2(box.shown[0].prompt.contains(QStringLiteral("Save Backup...")), qPrintable(box.shown[0].prompt));
        if (ends) {
            QTRY_VERIFY(tray.isNull());
            QVERIFY(main->Exiting());
        } else {
            // A short wait lets an exit that should not happen show itself.
            QTest::qWait(50);
            QVERIFY(tray);
            QVERIFY(!main->Exiting());
            QVERIFY(App().Running);
            QVERIFY(main->isVisible());
            QVERIFY(box.shown.last().prompt.contains(QStringLiteral("without saving")));
            // The last question carries the critical icon and defaults to its second button, No.
            QCOMPARE(box.shown.last().style, int(vbYesNo | vbCritical | vbDefaultButton2));
        }
        // A file exists at copy only in the row whose dialog returned a path.
        QCOMPARE(QFileInfo::exists(copy), !copy.isEmpty());
        // The automatic backup follows only a save that worked.
        QVERIFY(!rec.events.contains(QStringLiteral("backup")));
        SetBackupFileDialog({});
    }

    // A save that works at the second Exit ends the program as usual.
    void exitAgainAfterTheSaveWorks()
    {
        Recorder rec;
        rec.saveResult = false;
        rec.install();
        std::unique_ptr<frmMain> main(StartApplication());
        QPointer<frmTray> tray = main->Tray();
        main->Tray()->RestoreFromTray();
        MessageQueue box;
        // Two No answers refuse the copy and refuse to end, so the program stays.
        box.answers = { vbNo, vbNo };
        chooseFileExit(*main);
        QTRY_COMPARE(box.shown.size(), 2);
        QVERIFY(tray);
        rec.saveResult = true;
        chooseFileExit(*main);
        QTRY_VERIFY(tray.isNull());
        // Both exits saved, and the backup came last, after the save that worked.
        QCOMPARE(rec.events.count(QStringLiteral("save:Deskfile.nbx")), 2);
        QCOMPARE(rec.events.last(), QStringLiteral("backup"));
    }

    void trayMenuOffersRestoreHelpExit()
    {
        Recorder rec;
        rec.install();
        std::unique_ptr<frmMain> main(StartApplication());
        QStringList captions;
        // Separators appear as "-" so the menu's layout is compared too.
        for (QAction* a : main->Tray()->mnuSysTray->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions,
            (QStringList { QStringLiteral("Restore"), QStringLiteral("Help"), QStringLiteral("-"),
                QStringLiteral("Exit") }));
        // A single-click activation of the tray icon restores the window.
        Q_EMIT main->Tray()->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(main->isVisible());
    }

    void secondStartShowsTheRunningWindow()
    {
        Recorder rec;
        rec.install();
        std::unique_ptr<frmMain> main(StartApplication());
        QVERIFY(!main->isVisible());
        // A second start while the first holds the document returns null and asks the running copy
        // to show its window instead of loading again.
        QCOMPARE(StartApplication(), nullptr);
        QTRY_VERIFY(main->isVisible());
        QCOMPARE(rec.events.count(QStringLiteral("load:Deskfile.nbx")), 1);
    }

    void queryDialogReportsItsAnswer_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("answer");
        QTest::newRow("OK") << true << 1 << QStringLiteral("Projects");
        QTest::newRow("Cancel") << false << 2 << QString();
    }
    void queryDialogReportsItsAnswer()
    {
        QFETCH(bool, ok);
        QFETCH(int, mode);
        QFETCH(QString, answer);
        frmQuery q;
        // theMode is 0 until a button is pressed.
        QCOMPARE(q.theMode, qint16(0));
        q.Text1->setText(QStringLiteral("Projects"));
        App().Idle = true;
        bool idleWhileOpen = true;
        // The single shot runs once exec() has started its loop, so Idle is read while the dialog
        // is modal, and then a button closes it.
        QTimer::singleShot(0, &q, [&] {
            idleWhileOpen = App().Idle;
            (ok ? q.Command1 : q.Command2)->click();
        });
        q.exec();
        QVERIFY(!idleWhileOpen);
        QVERIFY(App().Idle);
        // OK gives mode 1 and the typed text; Cancel gives mode 2 and an empty answer although the
        // text box still holds text.
        QCOMPARE(int(q.theMode), mode);
        QCOMPARE(q.theAnswer, answer);
        // OK is the default button, so Enter accepts.
        QVERIFY(q.Command1->isDefault());
    }

    void splashShowsTheVersion()
    {
        frmSplash splash;
        QCOMPARE(splash.windowTitle(), QStringLiteral("Loading..."));
        QCOMPARE(splash.lblUsername->text(), QStringLiteral("Version 6.3.2552"));
    }

private:
    std::unique_ptr<TempDataHome> m_home;
};

QTEST_MAIN(TestSpine)
#include "test_spine.moc"
