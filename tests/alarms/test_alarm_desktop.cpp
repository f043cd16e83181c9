// An alarm that reaches the user beyond its window: the desktop notification,
// sent to a notification server of the test's own on a private session bus
// (run under dbus-run-session), and the alarm sound, recorded from a sound
// server of the test's own.

#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "alarms/AlarmNotification.h"
#include "alarms/AlarmSound.h"
#include "alarms/frmAlarm.h"
#include "app/core/DesktopSettings.h"
#include "app/core/modDates.h"
#include "mainwindow/frmMain.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <memory>

#include <signal.h>
#include <sys/prctl.h>

namespace {
const QDateTime kNow(QDate(2024, 5, 15), QTime(9, 30, 0));
const QString kService = QStringLiteral("org.freedesktop.Notifications");

// A notification server as small as the specification allows: it records
// what it is sent and raises the signals a user's click raises.
class NotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Received
    {
        uint id;
        QString app;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };
    QStringList capabilities;
    QList<Received> received;
    QList<uint> closed;
    int capabilityCalls = 0;
    // Holds back the answers to Notify until released.
    bool holdAnswers = false;
    QList<QPair<QDBusMessage, uint>> held;
    void releaseAnswers(QDBusConnection bus)
    {
        for (const auto& [message, id] : held)
            bus.send(message.createReply(id));
        held.clear();
    }

public Q_SLOTS:
    QStringList GetCapabilities()
    {
        ++capabilityCalls;
        return capabilities;
    }
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary, const QString& body,
        const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        const uint id = 40 + uint(received.size());
        received.append({ id, app, icon, summary, body, actions, hints, timeout });
        if (holdAnswers) {
            setDelayedReply(true);
            held.append({ message(), id });
        }
        return id;
    }
    void CloseNotification(uint id)
    {
        closed.append(id);
        Q_EMIT NotificationClosed(id, 3);
    }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("nimbledesk-test-server");
    }

Q_SIGNALS:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& key);
};

clsItem* addDue(const QString& subject, const QDateTime& due)
{
    auto it = std::make_unique<clsItem>();
    it->Init(QString(kFolderMyFolders));
    it->subject = subject;
    it->priority = QString(kKindTask);
    it->HasDate = 1;
    it->hasTime = 1;
    it->DateStart = DateToDouble(due);
    it->xReminder = QStringLiteral("When Due");
    it->RepeatType = QString(kRepeatNone);
    it->SetNextAlarm();
    clsItem* raw = it.get();
    App().Items->Add(std::move(it));
    return raw;
}

clsItem* findItem(const QString& key)
{
    const int i = App().Items ? App().Items->FindByKey(key) : -1;
    return i > 0 ? App().Items->Item(i) : nullptr;
}

// Lets the real tmrAlarms fire once.
bool tick(frmMain& w)
{
    int fired = 0;
    QTimer* t = w.tmrAlarms;
    const auto c = QObject::connect(t, &QTimer::timeout, t, [&fired, t] {
        ++fired;
        t->stop();
    });
    t->start(1);
    const bool ok = QTest::qWaitFor([&fired] { return fired > 0; }, 2000);
    QObject::disconnect(c);
    return ok;
}

// Peak and count of loud samples in signed 16-bit little-endian audio.
struct Loudness
{
    int peak = 0;
    int loud = 0;
};
Loudness measure(const QByteArray& pcm)
{
    Loudness l;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
        const int v = qAbs(int(qint16(quint16(quint8(pcm[i])) | quint16(quint8(pcm[i + 1])) << 8)));
        l.peak = qMax(l.peak, v);
        l.loud += v > 2000 ? 1 : 0;
    }
    return l;
}

// A PulseAudio server of the test's own with one null sink, whose monitor
// source records what is played.
class SoundServer
{
public:
    ~SoundServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(3000))
                m_server.kill();
            m_server.waitForFinished(3000);
        }
    }
    // "" when it runs, else why not.
    QString start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            return QStringLiteral("pulseaudio is not installed");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        m_socket = m_dir.path() + QStringLiteral("/native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.path() + QStringLiteral("/pulse"));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.path() + QStringLiteral("/state"));
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        // A test that crashes runs no destructor: the server ends with it all the same.
        m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // -n: none of the machine's configuration, so no real device is touched.
        m_server.start(QStringLiteral("pulseaudio"),
            { QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"),
                QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                QStringLiteral("--load=module-null-sink sink_name=ndtest"),
                QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + m_socket });
        if (!m_server.waitForStarted(5000))
            return QStringLiteral("pulseaudio did not start: ") + m_server.errorString();
        if (!QTest::qWaitFor([this] { return QFileInfo::exists(m_socket) || m_server.state() == QProcess::NotRunning; },
                10000)
            || m_server.state() == QProcess::NotRunning)
            return QStringLiteral("pulseaudio ended at start: ") + QString::fromLocal8Bit(m_server.readAll());
        return {};
    }
    QString address() const { return QStringLiteral("unix:") + m_socket; }

private:
    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_server;
};
}

class TestAlarmDesktop : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDataHome> m_home;
    std::unique_ptr<frmMain> m_main;
    NotificationServer m_server;
    QDBusConnection m_serverBus { QString() };
    std::unique_ptr<SoundServer> m_sound;
    QString m_soundProblem;
    int m_rings = 0;

    bool serve(bool on)
    {
        if (on)
            return m_serverBus.registerService(kService);
        return m_serverBus.unregisterService(kService);
    }

    frmAlarm* openAlarm(const QString& subject, QString* key)
    {
        clsItem* item = addDue(subject, kNow);
        *key = item->ItemKey;
        if (!tick(*m_main))
            return nullptr;
        return VisibleWindows<frmAlarm>().value(0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The sound server first: the audio library binds to a server once.
        m_sound = std::make_unique<SoundServer>();
        m_soundProblem = m_sound->start();
        if (m_soundProblem.isEmpty())
            qputenv("PULSE_SERVER", m_sound->address().toLocal8Bit());

        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
            "no session bus: this test runs under dbus-run-session (as CTest starts it)");
        m_serverBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("nd-test-server"));
        QVERIFY(m_serverBus.isConnected());
        QVERIFY(m_serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_server,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    }
    void cleanupTestCase()
    {
        m_sound.reset();
    }

    void init()
    {
        m_home = std::make_unique<TempDataHome>();
        SetNotificationsEnabled(true);
        m_server.capabilities = QStringList { QStringLiteral("actions"), QStringLiteral("body") };
        m_server.received.clear();
        m_server.closed.clear();
        m_server.capabilityCalls = 0;
        m_server.holdAnswers = false;
        m_server.held.clear();
        QVERIFY(serve(true));
        m_main = OpenTestMainWindow(kNow);
        m_main->tmrAlarms->stop();
        m_rings = 0;
        AlarmSound::SetRingHandler([this] { ++m_rings; });
    }
    void cleanup()
    {
        CloseWindows<frmAlarm>();
        // Every notification is taken off with its window; let those calls
        // arrive before the next test counts.
        (void)QTest::qWaitFor([this] { return m_server.closed.size() >= m_server.received.size(); }, 3000);
        m_main.reset();
        AlarmSound::SetRingHandler({});
        serve(false);
        App().Running = false;
        App().OpenItemWindows = 0;
        Clock::reset();
        m_home.reset();
    }

    // Beside the window: subject and due time, the program's icon and entry,
    // critical urgency, no expiry; actions only where the server has them.
    void notificationBesideTheWindow_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("server with actions")
            << QStringList { QStringLiteral("actions"), QStringLiteral("body") }
            << QStringList { QStringLiteral("default"), QStringLiteral("Show"), QStringLiteral("snooze"),
                   QStringLiteral("Snooze"), QStringLiteral("done"), QStringLiteral("Done") };
        QTest::newRow("server without actions") << QStringList { QStringLiteral("body") } << QStringList();
    }
    void notificationBesideTheWindow()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QStringList, actions);
        m_server.capabilities = capabilities;
        QString key;
        frmAlarm* alarm = openAlarm(QStringLiteral("Call <Ann> & Bob"), &key);
        QVERIFY(alarm);
        QTRY_COMPARE(m_server.received.size(), 1);
        const NotificationServer::Received& n = m_server.received[0];
        QCOMPARE(n.app, QStringLiteral("Nimbledesk"));
        QCOMPARE(n.icon, QStringLiteral("nimbledesk"));
        QCOMPARE(n.summary, QStringLiteral("Call <Ann> & Bob"));
        QCOMPARE(n.body, QStringLiteral("Due at 09:30 AM"));
        QCOMPARE(n.actions, actions);
        QCOMPARE(n.hints.value(QStringLiteral("desktop-entry")).toString(),
            QStringLiteral("io.github.nimbledesk.Nimbledesk"));
        QCOMPARE(n.hints.value(QStringLiteral("urgency")).toInt(), 2);
        QCOMPARE(n.timeout, 0);
        QVERIFY(alarm->isVisible());

        // The window's own buttons end it, and the notification goes with it.
        QTest::mouseClick(alarm->DoneButton, Qt::LeftButton);
        QTRY_COMPARE(m_server.closed, QList<uint> { n.id });
        QCOMPARE(findItem(key)->Done, qint16(1));
    }

    void bodyForAnotherDay()
    {
        clsItem item;
        item.DateStart = DateToDouble(QDateTime(QDate(2024, 5, 13), QTime(15, 5)));
        item.xDuration = 30;
        Clock::setNow(kNow);
        QCOMPARE(AlarmNotificationBody(item),
            QStringLiteral("Due ") + FormatLongDate(item.DateStart) + QStringLiteral(", at 03:05 PM - 03:35 PM"));
    }

    // The user acts on the notification: its buttons do what the window's
    // do, a click on it raises the window.
    void actingOnTheNotification_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Snooze") << QStringLiteral("snooze");
        QTest::newRow("Done") << QStringLiteral("done");
        QTest::newRow("click") << QStringLiteral("default");
        QTest::newRow("unknown key") << QStringLiteral("delete");
    }
    void actingOnTheNotification()
    {
        QFETCH(QString, action);
        QString key;
        QPointer<frmAlarm> alarm = openAlarm(QStringLiteral("Dentist"), &key);
        QVERIFY(alarm);
        QTRY_COMPARE(m_server.received.size(), 1);
        // The user is at work in another window.
        m_main->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_main.get());
        const uint id = m_server.received[0].id;
        // A notification of another program is none of ours.
        Q_EMIT m_server.ActionInvoked(id + 100, QStringLiteral("done"));
        Q_EMIT m_server.ActionInvoked(id, action);

        if (action == QLatin1String("snooze") || action == QLatin1String("done")) {
            QTRY_VERIFY(alarm.isNull());
            const clsItem* item = findItem(key);
            QVERIFY(item);
            if (action == QLatin1String("snooze")) {
                QCOMPARE(item->Done, qint16(0));
                QCOMPARE(item->NextAlarm, AddSecondsToDate(Clock::nowDouble(), 5 * 60));
            } else {
                QCOMPARE(item->Done, qint16(1));
            }
            QTRY_COMPARE(m_server.closed, QList<uint> { id });
            return;
        }
        if (action == QLatin1String("default"))
            QTRY_COMPARE(QApplication::activeWindow(), alarm.data());
        QTest::qWait(100);
        QVERIFY(alarm);
        QVERIFY(alarm->isVisible());
        QVERIFY(!findItem(key));
        QVERIFY(m_server.closed.isEmpty());
    }

    // Without the option or without a server the window alone does the work.
    void windowAloneWhenNotNotifying_data()
    {
        QTest::addColumn<bool>("option");
        QTest::addColumn<bool>("server");
        QTest::newRow("option off") << false << true;
        QTest::newRow("no notification server") << true << false;
    }
    void windowAloneWhenNotNotifying()
    {
        QFETCH(bool, option);
        QFETCH(bool, server);
        SetNotificationsEnabled(option);
        if (!server)
            QVERIFY(serve(false));
        QString key;
        QPointer<frmAlarm> alarm = openAlarm(QStringLiteral("Plants"), &key);
        QVERIFY(alarm);
        QTest::qWait(200);
        QCOMPARE(m_server.capabilityCalls, 0);
        QVERIFY(m_server.received.isEmpty());
        QTest::mouseClick(alarm->SnoozeButton, Qt::LeftButton);
        QTRY_VERIFY(alarm.isNull());
        QVERIFY(findItem(key));
    }

    // The window may go before the server has answered: the notification it
    // asked for is taken off all the same once the answer comes.
    void windowGoneBeforeTheServerAnswered()
    {
        m_server.holdAnswers = true;
        QString key;
        QPointer<frmAlarm> alarm = openAlarm(QStringLiteral("Quick"), &key);
        QVERIFY(alarm);
        QTRY_COMPARE(m_server.received.size(), 1);
        QTest::mouseClick(alarm->DoneButton, Qt::LeftButton);
        QTRY_VERIFY(alarm.isNull());
        QVERIFY(m_server.closed.isEmpty());
        m_server.holdAnswers = false;
        m_server.releaseAnswers(m_serverBus);
        QTRY_COMPARE(m_server.closed, QList<uint> { m_server.received[0].id });
    }

    // The alarm sound arrives at the desktop's sound server: recorded from
    // the sink's monitor, silent before the alarm and loud after it.
    void soundReachesTheSoundServer()
    {
        if (!m_soundProblem.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no sound server could be started here: ") + m_soundProblem));
        AlarmSound::SetRingHandler({});
        QProcess rec;
        rec.start(QStringLiteral("parec"),
            { QStringLiteral("--server=") + m_sound->address(), QStringLiteral("--device=ndtest.monitor"),
                QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"), QStringLiteral("--rate=8000"),
                QStringLiteral("--raw"), QStringLiteral("--latency-msec=20") });
        QVERIFY2(rec.waitForStarted(5000), qPrintable(rec.errorString()));
        QByteArray before;
        QVERIFY(QTest::qWaitFor(
            [&] {
                before += rec.readAllStandardOutput();
                return before.size() >= 8000; // half a second
            },
            10000));
        const Loudness quiet = measure(before);
        QVERIFY2(quiet.peak < 200, qPrintable(QString::number(quiet.peak)));

        QString key;
        QPointer<frmAlarm> alarm = openAlarm(QStringLiteral("Kettle"), &key);
        QVERIFY(alarm);
        QByteArray after;
        // Judged below with the figures in the message.
        (void)QTest::qWaitFor(
            [&] {
                after += rec.readAllStandardOutput();
                return measure(after).loud > 800; // a tenth of a second of sound
            },
            8000);
        rec.terminate();
        rec.waitForFinished(3000);
        const Loudness sound = measure(after);
        QVERIFY2(sound.loud > 800,
            qPrintable(QStringLiteral("peak %1, %2 loud samples in %3 bytes")
                           .arg(sound.peak)
                           .arg(sound.loud)
                           .arg(after.size())));
    }
};

QTEST_MAIN(TestAlarmDesktop)
#include "test_alarm_desktop.moc"
