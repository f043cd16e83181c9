// The program among the desktop's other programs: the Options menu's machine
// settings, the close box without a notification area, the second start, the
// names the desktop matches it by, and the command line.

#include "MainWindowFixture.h"

#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "app/core/DesktopSettings.h"
#include "app/modApplication.h"
#include "integration/frmTray.h"
#include "mainwindow/frmMain.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QtTest>

#include <memory>

namespace {
// Replaces the window's document load, save and backup with stubs that succeed and touch no file;
// the destructor empties documentIO again so nothing calls the stubs after the test.
struct Recorder
{
    Recorder()
    {
        DocumentIO& io = frmMain::documentIO();
        // A load result of 1 counts as a loaded document; test_spine's failed-load test uses 0.
        io.load = [](const QString&) { return 1; };
        io.save = [](const QString&) { return true; };
        io.saveBackup = [] { return true; };
    }
    ~Recorder() { frmMain::documentIO() = {}; }
};

// The text after "key=" on the first line starting with it, an empty string when no line does, or
// a marker naming the path when the file cannot be opened, so a failed comparison shows which file
// was absent.
QString desktopEntryValue(const QString& path, const QString& key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing %1>").arg(path);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    return {};
}
}

class TestDesktopGui : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDataHome> m_home;
    std::unique_ptr<QTemporaryDir> m_run;
    std::unique_ptr<Recorder> m_rec;
    std::unique_ptr<frmMain> m_main;

    void start()
    {
        // The unique_ptr takes ownership of the window; cleanup destroys it before the stubs and
        // folders it relies on.
        m_main.reset(StartApplication());
        QVERIFY(m_main);
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempDataHome>();
        m_run = std::make_unique<QTemporaryDir>();
        // The runtime folder is made owner-only, because RuntimeFolder refuses one open to others
        // and would move the socket to the fallback.
        QFile::setPermissions(m_run->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", m_run->path().toLocal8Bit());
        // The old socket's place: nothing of ours may appear there.
        QVERIFY(QDir().mkpath(m_run->path() + QStringLiteral("/tmp")));
        // TMPDIR points into the test's own folder, so secondStartReachesTheRunningCopy can check
        // that folder for a socket without other processes' files in the way.
        qputenv("TMPDIR", (m_run->path() + QStringLiteral("/tmp")).toLocal8Bit());
        QSettings(QStringLiteral("Nimbledesk"), QStringLiteral("Nimbledesk")).clear();
        QFile::remove(AutostartEntryPath());
        // 1 pretends a notification area exists, 0 pretends there is none, and -1 in cleanup drops
        // the override.
        frmMain::OverrideTrayAvailable(1);
        m_rec = std::make_unique<Recorder>();
    }
    void cleanup()
    {
        // The window goes first, while the stub document calls are still installed, so anything it
        // does on shutdown reaches the stubs; the folders go last.
        m_main.reset();
        m_rec.reset();
        frmMain::OverrideTrayAvailable(-1);
        QFile::remove(AutostartEntryPath());
        QSettings(QStringLiteral("Nimbledesk"), QStringLiteral("Nimbledesk")).clear();
        qunsetenv("TMPDIR");
        m_run.reset();
        m_home.reset();
    }

    // Start at Login chosen on the Options menu writes the autostart entry
    // for this program and removes it again; the check mark follows the
    // entry, also when the desktop's settings removed it.
    void startAtLoginFromTheOptionsMenu()
    {
        start();
        // The window starts hidden in the tray; restoring it makes the Options menu reachable.
        m_main->Tray()->RestoreFromTray();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        auto* entry = m_main->findChild<QAction*>(QStringLiteral("mnuOptionsStartAtLogin"));
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("Start at Login"));
        QVERIFY(!entry->isChecked());

        chooseMenuEntry(m_main->mnuOptions, "mnuOptionsStartAtLogin");
        // QTRY waits because the chosen entry's action runs through the event loop.
        QTRY_VERIFY(StartsAtLogin());
        // The Exec value is the running test binary's path, so the menu passes the program's own
        // path to SetStartAtLogin.
        QCOMPARE(desktopEntryValue(AutostartEntryPath(), QStringLiteral("Exec")),
            QCoreApplication::applicationFilePath());
        QVERIFY(entry->isChecked());

        chooseMenuEntry(m_main->mnuOptions, "mnuOptionsStartAtLogin");
        QTRY_VERIFY(!QFile::exists(AutostartEntryPath()));
        QVERIFY(!entry->isChecked());

        // The entry is written behind the window's back: when the menu is shown again the check
        // mark must follow the file, not the last choice.
        QString error;
        QVERIFY(SetStartAtLogin(true, QStringLiteral("/usr/bin/nimbledesk"), &error));
        m_main->mnuOptions->popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(m_main->mnuOptions));
        QVERIFY(entry->isChecked());
        // Removing the file while the menu is open and reopening the menu checks the other
        // direction.
        QFile::remove(AutostartEntryPath());
        m_main->mnuOptions->hide();
        m_main->mnuOptions->popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(m_main->mnuOptions));
        QVERIFY(!entry->isChecked());
        m_main->mnuOptions->hide();
    }

    void notificationsFromTheOptionsMenu()
    {
        start();
        m_main->Tray()->RestoreFromTray();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        auto* entry = m_main->findChild<QAction*>(QStringLiteral("mnuOptionsNotifications"));
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("Alarm Notifications"));
        QVERIFY(entry->isChecked());
        chooseMenuEntry(m_main->mnuOptions, "mnuOptionsNotifications");
        QTRY_VERIFY(!NotificationsEnabled());
        QVERIFY(!entry->isChecked());
        chooseMenuEntry(m_main->mnuOptions, "mnuOptionsNotifications");
        QTRY_VERIFY(NotificationsEnabled());
    }

    // Without a notification area the close box minimises the window, says
    // once why the program keeps running, and a second start brings it back.
    void closeBoxWithoutANotificationArea()
    {
        frmMain::OverrideTrayAvailable(0);
        MessageQueue box;
        start();
        QVERIFY(m_main->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        m_main->close();
        // The close box shows an information box; QTRY waits until it is recorded.
        QTRY_COMPARE(box.shown.size(), 1);
        QVERIFY(m_main->isMinimized());
        QVERIFY(m_main->isVisible());
        // Not exiting and still running: the close box only minimised the window.
        QVERIFY(!m_main->Exiting());
        QVERIFY(App().Running);
        QCOMPARE(box.shown[0].title, QStringLiteral("Nimbledesk"));
        QCOMPARE(box.shown[0].style & 0x70, int(vbInformation));
        QVERIFY(box.shown[0].prompt.contains(QLatin1String("alarms")));
        QVERIFY(box.shown[0].prompt.contains(QLatin1String("Exit")));

        // Started again: the running copy's window comes back.
        SingleInstance second(App().DocumentPath);
        QVERIFY(second.NotifyRunning());
        QTRY_VERIFY(!m_main->isMinimized());
        QVERIFY(m_main->isVisible());

        // Said once.
        m_main->close();
        QTRY_VERIFY(m_main->isMinimized());
        // A short wait gives a second box the chance to appear before checking there is still only
        // the first.
        QTest::qWait(50);
        QCOMPARE(box.shown.size(), 1);
    }

    // The socket a second start talks to lies in the user's runtime folder,
    // not at a name in the temporary folder that anyone could take first.
    void secondStartReachesTheRunningCopy()
    {
        start();
        // With a notification area present, the window starts hidden.
        QVERIFY(!m_main->isVisible());
        auto* instance = m_main->findChild<SingleInstance*>();
        QVERIFY(instance);
        const QString socket = instance->serverName();
        // The server name is a full path whose folder must be the private runtime folder set in
        // init.
        QCOMPARE(QFileInfo(socket).absolutePath(), m_run->path());
        QVERIFY(QFileInfo(socket).exists());
        const QByteArray hash
            = QCryptographicHash::hash(App().DocumentPath.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
        // A name built from the document path's SHA-1 must not exist in the temporary folder, so
        // no socket was made there.
        QVERIFY(!QFileInfo::exists(QDir::tempPath() + QStringLiteral("/nimbledesk-") + QString::fromLatin1(hash)));

        SingleInstance second(App().DocumentPath);
        // The document is held by the running copy, so Acquire must report that instead of
        // claiming it.
        QCOMPARE(second.Acquire(), SingleInstance::Claim::HeldElsewhere);
        QVERIFY(second.NotifyRunning());
        QTRY_VERIFY(m_main->isVisible());
        // Once the window is shown, the tray icon is hidden, as after RestoreFromTray.
        QVERIFY(!m_main->Tray()->IconVisible());
    }

    // The names a desktop matches windows and launcher by: the desktop
    // entry's id on Wayland, the window class on X11, the theme icon's name
    // for the notification area.
    void namesTheDesktopMatches()
    {
        SetApplicationIdentity();
        const QString id = QString::fromLatin1(kDesktopEntryId);
        QCOMPARE(QGuiApplication::desktopFileName(), id);
        // ND_SOURCE_DIR locates the packaged desktop entry in the source tree, so the file shipped
        // is checked against what the program sets at run time.
        const QString entry = qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/packaging/") + id
            + QStringLiteral(".desktop");
        QVERIFY2(QFileInfo::exists(entry), qPrintable(entry));
        // Qt's X11 window class is the application name.
        QCOMPARE(desktopEntryValue(entry, QStringLiteral("StartupWMClass")), QGuiApplication::applicationName());
        QCOMPARE(desktopEntryValue(entry, QStringLiteral("Icon")), QStringLiteral("nimbledesk"));
    }

    void trayIconCarriesTheThemeName_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("name");
        QTest::newRow("icon installed") << true << QStringLiteral("nimbledesk");
        QTest::newRow("not installed") << false << QString();
    }
    void trayIconCarriesTheThemeName()
    {
        QFETCH(bool, installed);
        QFETCH(QString, name);
        QTemporaryDir icons;
        if (installed) {
            QVERIFY(QDir().mkpath(icons.path() + QStringLiteral("/hicolor/scalable/apps")));
            QFile index(icons.path() + QStringLiteral("/hicolor/index.theme"));
            QVERIFY(index.open(QIODevice::WriteOnly));
            // A minimal index.theme with one scalable folder, enough for the theme lookup to find
            // the copied icon.
            index.write("[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n"
                        "[scalable/apps]\nSize=64\nMinSize=8\nMaxSize=512\nType=Scalable\n");
            index.close();
            QVERIFY(QFile::copy(QStringLiteral(":/icons/nimbledesk.svg"),
                icons.path() + QStringLiteral("/hicolor/scalable/apps/nimbledesk.svg")));
        }
        const QStringList oldPaths = QIcon::themeSearchPaths();
        const QString oldTheme = QIcon::themeName();
        // The old search paths and theme are saved so they can be restored before any comparison
        // fails.
        QIcon::setThemeSearchPaths({ icons.path() });
        QIcon::setThemeName(QStringLiteral("hicolor"));
        start();
        // Read while the theme is in force: an icon resolves its name lazily.
        const QIcon icon = m_main->Tray()->trayIcon()->icon();
        const QString got = icon.name();
        const bool null = icon.isNull();
        QIcon::setThemeSearchPaths(oldPaths);
        QIcon::setThemeName(oldTheme);
        QCOMPARE(got, name);
        // Not null in both rows: without the theme icon the tray still has an image, but no theme
        // name.
        QVERIFY(!null);
    }

    // --help and --version answer on the terminal without a display; without
    // a display the program says so in one line and touches nothing.
    void commandLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("display"); // "offscreen", "none" or an X display name
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // ND_PROGRAM and ND_DOC_TOOL are build-time macros naming the two executables to run.
        const QString app = QStringLiteral(ND_PROGRAM);
        const QString doc = QStringLiteral(ND_DOC_TOOL);
        QTest::newRow("help") << app << QStringList { QStringLiteral("--help") } << "none" << 0
                              << "Usage: nimbledesk [--help | --version]\n" << "";
        QTest::newRow("version") << app << QStringList { QStringLiteral("--version") } << "none" << 0
                                 << "nimbledesk 6.3.2552\n" << "";
        QTest::newRow("no display") << app << QStringList() << "none" << 1 << ""
                                    << "nimbledesk: no display could be opened";
        // ":97" names an X display that is not expected to answer, so connecting fails as if there
        // were no display.
        QTest::newRow("display that does not answer") << app << QStringList() << ":97" << 1 << ""
                                                       << "nimbledesk: no display could be opened";
        QTest::newRow("tool version") << doc << QStringList { QStringLiteral("--version") } << "none" << 0
                                      << "nimbledesk-doc 6.3.2552\n" << "";
    }
    void commandLine()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, display);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // All display variables are removed, so only the row's DISPLAY, if any, decides whether a
        // display can be opened.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        if (display != QLatin1String("none"))
            env.insert(QStringLiteral("DISPLAY"), display);
        QTemporaryDir data;
        // XDG_DATA_HOME points at an empty folder; the last check proves the run created nothing
        // there.
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        QVERIFY(p.waitForFinished(60000));
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == status, qPrintable(stdErr));
        // Output is compared by prefix, so more lines may follow; an empty expectation requires no
        // output at all.
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
        if (err.isEmpty()) {
            QCOMPARE(stdErr, QString());
        } else {
            QVERIFY2(stdErr.startsWith(err), qPrintable(stdErr));
            // The error message must be exactly one line.
            QCOMPARE(stdErr.count(QLatin1Char('\n')), 1);
        }
        QCOMPARE(QDir(data.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
};

QTEST_MAIN(TestDesktopGui)
#include "test_desktop_gui.moc"
