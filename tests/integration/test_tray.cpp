/*
 * Integration tests for the tray icon and the Help menu of the running application. Each test
 * starts the application over a temporary data home, with tray support forced on and document
 * load, save and backup replaced by a Recorder that logs each call. The tests check that the icon
 * appears while the main window is hidden and that only a left click restores it. They also check
 * that Exit saves, backs up and finishes only after its menu has handled the input, that F1 picks
 * the topic by focus, and that browser windows opened from the Help menu close with the main
 * window. init and cleanup set up and tear down in opposite order, so the main window is gone
 * before the recorder and the data home are destroyed.
 */
#include "TestSupport.h"
#include "app/modApplication.h"
#include "integration/HelpBrowser.h"
#include "integration/WebEngineSetup.h"
#include "integration/frmAbout.h"
#include "integration/frmBrowser.h"
#include "integration/frmHelp.h"
#include "integration/frmTray.h"
#include "integration/modHelp.h"
#include "integration/modWebPages.h"
#include "mainwindow/frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

// Puts logging lambdas into the document I/O hooks. load reports success with 1, save returns
// saveResult, and each call appends "load:" or "save:" with the file name, or "backup", to events
// in call order.
struct Recorder
{
    QStringList events;
    bool saveResult = true;
    void install()
    {
        DocumentIO& io = frmMain::documentIO();
        // The lambdas capture this, so the Recorder must outlive every call; cleanup destroys the
        // main window before the recorder for that reason.
        io.load = [this](const QString& path) {
            events << QStringLiteral("load:") + QFileInfo(path).fileName();
            return 1;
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
    // Empties the hooks so that nothing afterwards calls into a destroyed Recorder.
    ~Recorder() { frmMain::documentIO() = {}; }
};

QAction* trayEntry(frmMain& main, const char* name)
{
    // Looks up the action by object name under the tray menu; returns null when no such entry
    // exists.
    return main.Tray()->mnuSysTray->findChild<QAction*>(QLatin1String(name));
}

// The folder tree, or a stand-in with its name while the real one is missing.
QWidget* folderTree(frmMain& main)
{
    if (auto* tree = main.findChild<QWidget*>(QStringLiteral("tvFolders")))
        return tree;
    // Placed in the central widget when one exists, otherwise directly in the main window, and
    // owned by it either way.
    auto* tree = new QTreeView(main.centralWidget() ? main.centralWidget() : &main);
    tree->setObjectName(QStringLiteral("tvFolders"));
    tree->show();
    return tree;
}

} // namespace

class TestTray : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Created first so that the document loaded during start-up lives under the temporary
        // home.
        m_home = std::make_unique<TempDataHome>();
        frmMain::OverrideTrayAvailable(1);
        SetHelpFilePath(QStringLiteral(ND_HELP_CHM));
        m_rec = std::make_unique<Recorder>();
        // Installed before StartApplication so that the start-up load is recorded; every expected
        // event list therefore begins with that load.
        m_rec->install();
        // The unique pointer takes ownership of the window StartApplication returns.
        m_main.reset(StartApplication());
        QVERIFY(m_main);
    }
    void cleanup()
    {
        // The help window may be a child of the main window, so it is deleted first while its
        // parent still exists.
        delete CurrentHelpWindow();
        m_main.reset();
        m_rec.reset();
        // Undoes the override set in init.
        frmMain::OverrideTrayAvailable(-1);
        m_home.reset();
    }

    void iconStandsInForTheHiddenWindow()
    {
        frmTray* tray = m_main->Tray();
        QVERIFY(!m_main->isVisible());
        QVERIFY(tray->IconVisible());
        QCOMPARE(tray->trayIcon()->toolTip(), QStringLiteral("Nimbledesk"));
        QVERIFY(!tray->trayIcon()->icon().isNull());
        // The tray form is a separate hidden window with its own title.
        QCOMPARE(tray->windowTitle(), QStringLiteral("Form1"));
        QVERIFY(!tray->isVisible());

        // Right click: the menu, in this order.
        QCOMPARE(tray->trayIcon()->contextMenu(), tray->mnuSysTray);
        QStringList entries;
        // Separators are written as "-" and other entries as "objectName=text", so both order and
        // captions are compared.
        for (QAction* a : tray->mnuSysTray->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + QLatin1Char('=') + a->text());
        QCOMPARE(entries,
            (QStringList { QStringLiteral("mnuRestore=Restore"), QStringLiteral("mnuHelp=Help"), QStringLiteral("-"),
                QStringLiteral("mnuExit=Exit") }));

        // Shown: no icon. Closed with the close box: the icon is back.
        tray->RestoreFromTray();
        QVERIFY(m_main->isVisible());
        QVERIFY(!tray->IconVisible());
        // Closing with the close box hides the main window and brings the icon back, rather than
        // ending the program.
        m_main->close();
        QVERIFY(!m_main->isVisible());
        QVERIFY(tray->IconVisible());
    }

    void iconClicks_data()
    {
        // Stored as int so the column needs no metatype for the enum; it is cast back when
        // emitted.
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("restores");
        QTest::newRow("left click") << int(QSystemTrayIcon::Trigger) << true;
        QTest::newRow("right click") << int(QSystemTrayIcon::Context) << false;
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false;
    }
    void iconClicks()
    {
        QFETCH(int, reason);
        QFETCH(bool, restores);
        frmTray* tray = m_main->Tray();
        // Emitting activated directly skips the platform, so only the reason decides the outcome:
        // Trigger restores, the others do nothing.
        Q_EMIT tray->trayIcon()->activated(QSystemTrayIcon::ActivationReason(reason));
        QCOMPARE(m_main->isVisible(), restores);
        QCOMPARE(tray->IconVisible(), !restores);
    }

    void menuRestore()
    {
        trayEntry(*m_main, "mnuRestore")->trigger();
        QVERIFY(m_main->isVisible());
        QVERIFY(!m_main->Tray()->IconVisible());
        // The single event is the start-up load.
        QCOMPARE(m_rec->events.size(), 1); // nothing saved by moving the window
    }

    void menuHelpOpensTheIntroduction()
    {
        trayEntry(*m_main, "mnuHelp")->trigger();
        frmHelp* help = CurrentHelpWindow();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QCOMPARE(help->browser()->source().path(), QStringLiteral("/introduction.htm"));
        QVERIFY(!help->browser()->showingNotFound());
        // Help alone does not bring the main window back.
        QVERIFY(!m_main->isVisible());
        QVERIFY(m_main->Tray()->IconVisible());
    }

    void menuExitSavesAndEnds()
    {
        // The tray form is deleted on exit, and the guarded pointer shows when that has happened.
        QPointer<frmTray> tray = m_main->Tray();
        trayEntry(*m_main, "mnuExit")->trigger();
        // The form is deleted later from the event loop, so the check polls.
        QTRY_VERIFY(tray.isNull());
        // Exit saves the document and then makes the backup, in that order.
        QCOMPARE(m_rec->events,
            (QStringList { QStringLiteral("load:Deskfile.nbx"), QStringLiteral("save:Deskfile.nbx"),
                QStringLiteral("backup") }));
        QVERIFY(!App().Running);
        QVERIFY(m_main->Exiting());
    }

    // Exit chosen on the real menus: the exit, which unloads the tray form
    // and its menu, runs once the menu has finished with the click or key.
    void exitThroughTheRealMenu_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<bool>("click");
        QTest::newRow("tray menu, click") << QStringLiteral("tray") << true;
        QTest::newRow("tray menu, keys") << QStringLiteral("tray") << false;
        QTest::newRow("File menu, keys") << QStringLiteral("file") << false;
    }
    void exitThroughTheRealMenu()
    {
        QFETCH(QString, menu);
        QFETCH(bool, click);
        QPointer<frmTray> tray = m_main->Tray();
        // The tray menu by default; the File menu belongs to the main window, so that window is
        // restored first.
        QMenu* popup = tray->mnuSysTray;
        if (menu == QLatin1String("file")) {
            tray->RestoreFromTray();
            popup = m_main->mnuFile;
        }
        popup->popup(QPoint(40, 40));
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        if (click) {
            // Clicks the middle of the Exit entry's rectangle in the open menu.
            QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(trayEntry(*m_main, "mnuExit")).center());
        } else if (menu == QLatin1String("tray")) {
            // With nothing active, Up moves to the last entry, which is Exit in the order checked
            // above.
            QTest::keyClick(popup, Qt::Key_Up);
            QTest::keyClick(popup, Qt::Key_Return);
        } else {
            // X is the key the File menu's exit entry answers to.
            QTest::keyClick(popup, Qt::Key_X);
        }
        // Checked right after the input, before more events run: the tray form still exists and
        // the exit has not begun.
        QVERIFY(tray);
        QVERIFY(!m_main->Exiting());
        QTRY_VERIFY(tray.isNull());
        QCOMPARE(m_rec->events,
            (QStringList { QStringLiteral("load:Deskfile.nbx"), QStringLiteral("save:Deskfile.nbx"),
                QStringLiteral("backup") }));
        QVERIFY(!App().Running);
    }

    void helpKeyFollowsTheFocus_data()
    {
        QTest::addColumn<bool>("treeFocused");
        QTest::addColumn<QString>("topic");
        QTest::newRow("folder tree") << true << QStringLiteral("/folders.htm");
        QTest::newRow("elsewhere") << false << QStringLiteral("/introduction.htm");
    }
    void helpKeyFollowsTheFocus()
    {
        QFETCH(bool, treeFocused);
        QFETCH(QString, topic);
        m_main->Tray()->RestoreFromTray();
        // F1 goes to the active window, so the test waits for it to be active.
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        QWidget* tree = folderTree(*m_main);
        if (treeFocused) {
            tree->setFocus();
        } else {
            // A focusable control outside the tree, owned by the main window so it is destroyed
            // with it.
            auto* other = new QComboBox(m_main.get());
            other->show();
            other->setFocus();
        }
        QTest::keyClick(m_main.get(), Qt::Key_F1);
        frmHelp* help = CurrentHelpWindow();
        QVERIFY(help);
        QCOMPARE(help->browser()->source().path(), topic);
        // The help window opened with F1 is parented to the main window.
        QCOMPARE(help->parentWidget(), m_main.get());
    }

    void helpMenuEntries()
    {
        QVERIFY(m_main->mnuHelpAbout->isEnabled());
        m_main->mnuHelpAbout->trigger();
        QPointer<frmAbout> about = m_main->findChild<frmAbout*>();
        QVERIFY(about);
        QVERIFY(about->isVisible());
        // The About entry stays disabled while the box is open.
        QVERIFY(!m_main->mnuHelpAbout->isEnabled());
        about->cmdOK->click();
        QTRY_VERIFY(about.isNull());
        QVERIFY(m_main->mnuHelpAbout->isEnabled());

        m_main->mnuHelpHome->trigger();
        m_main->mnuHelpQuestions->trigger();
        QStringList addresses;
        // Each browser is a top-level window; its address box holds the page it was opened for.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<frmBrowser*>(w))
                addresses << b->webList->currentText();
        // Sorted so that the order in which the pages opened does not matter; the expected list
        // has to be written in the same sorted order.
        addresses.sort();
        QCOMPARE(addresses, (QStringList { HomePageAddress(), FeedbackPageAddress() }));

        // The close box of the main window closes them with the other forms.
        m_main->close();
        // Counts top-level browser windows that still exist.
        auto openBrowsers = [] {
            int n = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                n += qobject_cast<frmBrowser*>(w) ? 1 : 0;
            return n;
        };
        // Browsers close through the event loop after the main window closes, so the count is
        // polled until it reaches zero.
        QTRY_COMPARE(openBrowsers(), 0);
    }

private:
    std::unique_ptr<TempDataHome> m_home;
    std::unique_ptr<Recorder> m_rec;
    // Reset explicitly in cleanup before the recorder and the data home are destroyed.
    std::unique_ptr<frmMain> m_main;
};

int main(int argc, char* argv[])
{
    // Runs before the QApplication is created, so main is written out here rather than made by
    // QTEST_MAIN.
    PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    TestTray test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_tray.moc"
