#include "TestSupport.h"
#include "app/FormRegistry.h"
#include "app/SingleInstance.h"
#include "app/core/modApplication.h"
#include "app/frmQuery.h"
#include "app/frmSplash.h"
#include "app/modApplication.h"
#include "integration/frmTray.h"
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
    QStringList events;
    int loadResult = 1;

    void install()
    {
        DocumentIO& io = frmMain::documentIO();
        io.load = [this](const QString& path) {
            events << QStringLiteral("load:") + QFileInfo(path).fileName();
            return loadResult;
        };
        io.save = [this](const QString& path) { events << QStringLiteral("save:") + QFileInfo(path).fileName(); };
        io.saveBackup = [this] { events << QStringLiteral("backup"); };
    }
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
        ++App().OpenItemWindows;
        FormRegistry::Register(this);
        show();
    }
    ~FakeItemWindow() override
    {
        --App().OpenItemWindows;
        *m_log << QStringLiteral("returned:") + m_name;
    }

private:
    QStringList* m_log;
    QString m_name;
};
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
        QVERIFY(!QFileInfo::exists(DataFolderPath()));
        QVERIFY(rec.events.isEmpty());
    }

    void startUpLoadsTheDocumentAndWaitsInTheTray()
    {
        Recorder rec;
        rec.install();
        std::unique_ptr<frmMain> main(StartApplication());
        QVERIFY(main);
        QVERIFY(QFileInfo(BackupFolderPath()).isDir());
        QCOMPARE(App().DocumentPath, DefaultDocumentPath());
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
        frmMain main;
        main.setVisible(visible);
        App().OpenItemWindows = qint16(itemWindows);
        App().Idle = idle;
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
        App().DocumentPath = DefaultDocumentPath();
        rec.events.clear();
        for (int i = 0; i < 5; ++i)
            main.TimerSave_Timer();
        QCOMPARE(rec.events, expected);
        QCOMPARE(main.sbPanelStatus->text(), QString());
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
        new FakeItemWindow(&rec.events, QStringLiteral("a"));
        new FakeItemWindow(&rec.events, QStringLiteral("b"));
        QCOMPARE(App().OpenItemWindows, qint16(2));
        rec.events.clear();
        main->close();
        QCOMPARE(rec.events, (QStringList { QStringLiteral("returned:b"), QStringLiteral("returned:a") }));
        QCOMPARE(App().OpenItemWindows, qint16(0));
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
        main->mnuFileExit->trigger();
        QCOMPARE(rec.events,
            (QStringList { QStringLiteral("returned:editor"), QStringLiteral("save:Deskfile.nbx"),
                QStringLiteral("backup") }));
        QVERIFY(!App().Running);
        QVERIFY(!main->Tray());
        QVERIFY(!main->isVisible());
    }

    void trayMenuOffersRestoreHelpExit()
    {
        Recorder rec;
        rec.install();
        std::unique_ptr<frmMain> main(StartApplication());
        QStringList captions;
        for (QAction* a : main->Tray()->mnuSysTray->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions,
            (QStringList { QStringLiteral("Restore"), QStringLiteral("Help"), QStringLiteral("-"),
                QStringLiteral("Exit") }));
        Q_EMIT main->Tray()->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(main->isVisible());
    }

    void secondStartShowsTheRunningWindow()
    {
        Recorder rec;
        rec.install();
        std::unique_ptr<frmMain> main(StartApplication());
        QVERIFY(!main->isVisible());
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
        QCOMPARE(q.theMode, qint16(0));
        q.Text1->setText(QStringLiteral("Projects"));
        App().Idle = true;
        bool idleWhileOpen = true;
        QTimer::singleShot(0, &q, [&] {
            idleWhileOpen = App().Idle;
            (ok ? q.Command1 : q.Command2)->click();
        });
        q.exec();
        QVERIFY(!idleWhileOpen);
        QVERIFY(App().Idle);
        QCOMPARE(int(q.theMode), mode);
        QCOMPARE(q.theAnswer, answer);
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
