// The program's place on the desktop that needs no window: the folder of the
// single-instance socket, the autostart entry and the question about it.

#include "TestSupport.h"

#include "app/core/DesktopSettings.h"
#include "app/core/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Permission bits of the path itself (lstat does not follow a link), or -1 when nothing is there;
// the 0777 mask drops file type and special bits.
int modeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// A missing or unreadable entry reads as an empty string, the same as an empty file.
QString entryText()
{
    QFile f(AutostartEntryPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The value after "Exec=" on the first line that starts with it, or an empty string when no line
// does.
QString execLine()
{
    for (const QString& line : entryText().split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    return {};
}

// desktop-file-validate's verdict, or "" when it passes.
QString validate(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("desktop-file-validate"), { path });
    // Twenty seconds turn a validator that cannot start or hangs into a failure message rather
    // than a pass.
    if (!p.waitForFinished(20000))
        return QStringLiteral("desktop-file-validate did not run");
    if (p.exitCode() == 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}
}

class TestDesktop : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // XDG_RUNTIME_DIR as found at start; runtimeFolder sets or unsets it, so cleanup puts it back
    // after every test.
    QByteArray m_oldRuntime;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    }
    void init()
    {
        // The fallback folder is made in the temporary folder: a test one.
        QDir(m_tmp.path()).removeRecursively();
        QDir().mkpath(m_tmp.path() + QStringLiteral("/tmp"));
        // QDir::tempPath() reads TMPDIR, so the fallback computed in runtimeFolder lands under
        // m_tmp and is wiped again by the next init.
        qputenv("TMPDIR", (m_tmp.path() + QStringLiteral("/tmp")).toLocal8Bit());
        // Both the default settings and the named pair are cleared, so the asked-once flag and the
        // notification switch start from their defaults in every test.
        QSettings().clear();
        QSettings(QStringLiteral("Nimbledesk"), QStringLiteral("Nimbledesk")).clear();
        QFile::remove(AutostartEntryPath());
    }
    void cleanup()
    {
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
        qunsetenv("TMPDIR");
        QSettings(QStringLiteral("Nimbledesk"), QStringLiteral("Nimbledesk")).clear();
        QFile::remove(AutostartEntryPath());
    }

    // The socket's folder: the session's runtime folder when it is safe,
    // else a folder of our own that nobody else can enter or prepare.
    void runtimeFolder_data()
    {
        QTest::addColumn<QString>("runtime"); // "" unset; "ours700", "ours755", "relative"
        QTest::addColumn<QString>("prepared"); // what stands at the fallback's place before
        QTest::addColumn<QString>("expect"); // "runtime", "fallback" or "none"
        QTest::newRow("session folder") << "ours700" << "" << "runtime";
        QTest::newRow("session folder open to others") << "ours755" << "" << "fallback";
        QTest::newRow("relative session folder") << "relative" << "" << "fallback";
        QTest::newRow("no session folder") << "" << "" << "fallback";
        QTest::newRow("own folder left open") << "" << "dir777" << "fallback";
        QTest::newRow("link at the folder's place") << "" << "link" << "none";
        QTest::newRow("file at the folder's place") << "" << "file" << "none";
        QTest::newRow("another user's folder") << "" << "foreign" << "none";
    }
    void runtimeFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, prepared);
        QFETCH(QString, expect);
        const QString session = m_tmp.path() + QStringLiteral("/run");
        QVERIFY(QDir().mkpath(session));
        if (runtime.isEmpty()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else if (runtime == QLatin1String("relative")) {
            // The value is relative, so RuntimeFolder must not use it even though a folder named
            // run may be reachable from somewhere.
            qputenv("XDG_RUNTIME_DIR", "run");
        } else {
            // 0700 makes the session folder private; 0755 lets others read it, which must push
            // RuntimeFolder to the fallback.
            QVERIFY(::chmod(QFile::encodeName(session).constData(), runtime == QLatin1String("ours700") ? 0700 : 0755)
                == 0);
            qputenv("XDG_RUNTIME_DIR", session.toLocal8Bit());
        }

        // The fallback name carries the user id, so each user gets a separate folder inside the
        // temporary folder.
        const QString fallback = QDir::tempPath() + QStringLiteral("/nimbledesk-%1").arg(::getuid());
        const QByteArray fb = QFile::encodeName(fallback);
        const QString elsewhere = m_tmp.path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        // Records the target's mode beforehand, to prove that a link at the fallback's place did
        // not lead RuntimeFolder to change its target.
        const int elsewhereMode = modeOf(elsewhere);
        if (prepared == QLatin1String("dir777")) {
            // mkdir then chmod, because the umask could strip bits from a mode given to mkdir; the
            // row expects RuntimeFolder to tighten the folder back to 0700.
            QVERIFY(::mkdir(fb.constData(), 0700) == 0);
            QVERIFY(::chmod(fb.constData(), 0777) == 0);
        } else if (prepared == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere, fallback));
        } else if (prepared == QLatin1String("file")) {
            QFile f(fallback);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (prepared == QLatin1String("foreign")) {
            // Only root may give a file to another owner, so other runs skip this row.
            if (::getuid() != 0)
                QSKIP("Only root can make a folder that belongs to another user");
            QVERIFY(::mkdir(fb.constData(), 0777) == 0);
            // The folder now belongs to a different user and group: it exists at the right place
            // but is not ours.
            QVERIFY(::chown(fb.constData(), 65534, 65534) == 0);
        }

        const QString got = RuntimeFolder();
        if (expect == QLatin1String("runtime")) {
            QCOMPARE(got, session);
        } else if (expect == QLatin1String("fallback")) {
            QCOMPARE(got, fallback);
            // Whether made new or left open beforehand, the fallback must end up a real folder,
            // private to and owned by the current user.
            QCOMPARE(modeOf(fallback), 0700);
            QCOMPARE(QFileInfo(fallback).ownerId(), ::getuid());
            QVERIFY(!QFileInfo(fallback).isSymLink());
        } else {
            // A link, a plain file or a foreign folder at the fallback's place yields an empty
            // result rather than being used or replaced.
            QCOMPARE(got, QString());
        }
        // The link's target was never taken over.
        QCOMPARE(modeOf(elsewhere), elsewhereMode);
        // Clears every form the fallback can take: QFile::remove deletes a link or file, rmdir a
        // folder.
        QDir(elsewhere).removeRecursively();
        QFile::remove(fallback);
        QDir().rmdir(fallback);
    }

    // The entry the desktop reads at login: written where XDG says, valid,
    // starting this very program, and gone again when switched off.
    void autostartEntry_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("installed") << QStringLiteral("/usr/bin/nimbledesk") << QStringLiteral("/usr/bin/nimbledesk");
        // A blank in the path puts the whole path in double quotes.
        QTest::newRow("blank in the path") << QStringLiteral("/home/ann/my apps/nimbledesk")
                                           << QStringLiteral("\"/home/ann/my apps/nimbledesk\"");
        // Inside quotes the quote and dollar are escaped by a backslash, and that backslash is
        // doubled again by the entry's string escaping, leaving two before each in the file.
        QTest::newRow("quote and dollar") << QStringLiteral("/opt/a\"b$c/nimbledesk")
                                          << QStringLiteral("\"/opt/a\\\\\"b\\\\$c/nimbledesk\"");
        // A percent sign starts a field code in Exec, so it is doubled; without blanks no quotes
        // are needed.
        QTest::newRow("percent sign") << QStringLiteral("/opt/100%/nimbledesk")
                                      << QStringLiteral("/opt/100%%/nimbledesk");
    }
    void autostartEntry()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        // The entry lies under XDG_CONFIG_HOME as set in the test environment, named after the
        // desktop entry id.
        QCOMPARE(AutostartEntryPath(),
            qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/io.github.nimbledesk.Nimbledesk.desktop"));
        // init removed any entry, so nothing starts at login before the switch is turned on.
        QVERIFY(!StartsAtLogin());
        QString error;
        QVERIFY2(SetStartAtLogin(true, program, &error), qPrintable(error));
        QVERIFY(StartsAtLogin());
        QCOMPARE(execLine(), exec);
        QVERIFY(entryText().startsWith(QLatin1String("[Desktop Entry]\n")));
        QVERIFY(entryText().contains(QLatin1String("\nType=Application\n")));
        const QString verdict = validate(AutostartEntryPath());
        QVERIFY2(verdict.isEmpty(), qPrintable(verdict));

        // Switching off deletes the file rather than editing it, as the next check shows.
        QVERIFY(SetStartAtLogin(false, program, &error));
        QVERIFY(!QFile::exists(AutostartEntryPath()));
        QVERIFY(!StartsAtLogin());
        // Off twice is no error.
        QVERIFY(SetStartAtLogin(false, program, &error));
    }

    // A desktop's settings switch an entry off in place instead of removing it.
    void entrySwitchedOffByTheDesktop_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("hidden") << QStringLiteral("Hidden=true");
        QTest::newRow("disabled") << QStringLiteral("X-GNOME-Autostart-enabled=false");
    }
    void entrySwitchedOffByTheDesktop()
    {
        QFETCH(QString, line);
        QString error;
        QVERIFY(SetStartAtLogin(true, QStringLiteral("/usr/bin/nimbledesk"), &error));
        QString text = entryText();
        // Drops the enabling line that SetStartAtLogin writes, so the appended line is the entry's
        // only switch.
        text.replace(QStringLiteral("X-GNOME-Autostart-enabled=true\n"), QString());
        QFile f(AutostartEntryPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((text + line + QLatin1Char('\n')).toUtf8());
        f.close();
        // The file is still there, so StartsAtLogin must read these keys and not go by the file's
        // presence alone.
        QVERIFY(!StartsAtLogin());
    }

    void entryThatCannotBeWrittenSaysWhy()
    {
        // A file where the autostart folder belongs.
        const QString folder = QFileInfo(AutostartEntryPath()).absolutePath();
        // The folder is emptied and removed first, so a plain file can take its place and making
        // the folder fails.
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString error;
        // Failure comes back as false with a reason, and no entry is left that reads as switched
        // on.
        QVERIFY(!SetStartAtLogin(true, QStringLiteral("/usr/bin/nimbledesk"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!StartsAtLogin());
        // Removing the blocker lets cleanup and later tests create the folder again.
        QFile::remove(folder);
    }

    // The first start asks once; the answer decides the entry.
    void firstStartAsksOnce_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("entry");
        QTest::newRow("yes") << int(vbYes) << true;
        QTest::newRow("no") << int(vbNo) << false;
    }
    void firstStartAsksOnce()
    {
        QFETCH(int, answer);
        QFETCH(bool, entry);
        MessageQueue box;
        box.answer(answer);
        // init cleared the settings, so the question has not been asked yet.
        QVERIFY(!AskedStartAtLogin());
        AskStartAtLoginOnce(QStringLiteral("/usr/bin/nimbledesk"));
        QCOMPARE(box.shown.size(), 1);
        QCOMPARE(box.shown[0].title, QStringLiteral("Start at Login"));
        // The style keeps the buttons in the low three bits and the icon in bits 0x70, so each is
        // checked under its own mask.
        QCOMPARE(box.shown[0].style & 0x7, int(vbYesNo));
        QCOMPARE(box.shown[0].style & 0x70, int(vbQuestion));
        QVERIFY(box.shown[0].prompt.contains(QLatin1String("Alarms come up only while Nimbledesk runs")));
        QCOMPARE(StartsAtLogin(), entry);
        QVERIFY(AskedStartAtLogin());

        // Never again, whatever was answered.
        AskStartAtLoginOnce(QStringLiteral("/usr/bin/nimbledesk"));
        // The second call shows no box, so the asked flag is kept whatever the answer was.
        QCOMPARE(box.shown.size(), 1);
        QCOMPARE(StartsAtLogin(), entry);
    }

    void notificationsAreOnUntilTurnedOff()
    {
        // With settings cleared by init, notifications read as on.
        QVERIFY(NotificationsEnabled());
        SetNotificationsEnabled(false);
        QVERIFY(!NotificationsEnabled());
        // Turning them off writes the config file, so the choice outlives the process.
        QVERIFY(QFile::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Nimbledesk/Nimbledesk.conf")));
        SetNotificationsEnabled(true);
        QVERIFY(NotificationsEnabled());
    }
};

QTEST_GUILESS_MAIN(TestDesktop)
#include "test_desktop.moc"
