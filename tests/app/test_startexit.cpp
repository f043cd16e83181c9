// Start-up and exit over the real document files: a document that cannot be
// read, the weekday backups, the end of the session and the tray's Exit.

#include "../storage/DocumentFixtures.h"
#include "TestSupport.h"

#include "app/ModalBox.h"
#include "app/SessionEnd.h"
#include "app/core/DocumentLock.h"
#include "app/core/modApplication.h"
#include "app/modApplication.h"
#include "integration/frmTray.h"
#include "mainwindow/frmMain.h"
#include "model/clsItem.h"
#include "model/clsItems.h"
#include "storage/DocumentFile.h"
#include "storage/modBackups.h"

#include <QApplication>
#include <QBuffer>
#include <QLockFile>
#include <QSysInfo>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <memory>

namespace {
const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 30)); // a Monday

QByteArray documentBytes(int items, qint16 version = 0)
{
    AppState st;
    FillFullDocument(st, items);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    WriteDocument(b, st);
    if (version)
        qToLittleEndian<qint16>(version, bytes.data());
    return bytes;
}

int itemsIn(const QString& path)
{
    AppState st;
    if (ReadDocument(ReadAllBytes(path), st).status != DocumentReadResult::Ok)
        return -1;
    return st.Items->count();
}

QStringList unreadableCopies()
{
    return QDir(DataFolderPath()).entryList({ QStringLiteral("Deskfile.nbx.unreadable-*") }, QDir::Files);
}

// What the disk looked like each time a message appeared.
struct Seen
{
    QString prompt;
    bool documentStillThere;
    QStringList copies;
};
}

class TestStartExit : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDataHome> m_home;

    QString todaysBackup() const { return DailyBackupPath(kNow.date()); }

    // The user's document as it was yesterday: today's backup holds 4 items.
    void writeGoodBackup(const QDate& day, int items)
    {
        QVERIFY(WriteAllBytes(DailyBackupPath(day), documentBytes(items)));
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempDataHome>();
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_home->path() + QStringLiteral("/state")));
        Clock::setNow(kNow);
        frmMain::OverrideTrayAvailable(1);
        BindDocumentFiles();
        App().LoadFailed = false;
        App().SessionEnding = false;
        CreateDataFolder();
        CreateBackupFolder();
    }
    void cleanup()
    {
        SetMessageHandler({});
        frmMain::documentIO() = {};
        frmMain::OverrideTrayAvailable(-1);
        App().LoadFailed = false;
        App().SessionEnding = false;
        Clock::reset();
        SetExitStatus(0);
        qunsetenv("XDG_STATE_HOME");
        m_home.reset();
    }

    // Temporaries of saves killed in an earlier run go at start-up; files
    // that only look alike, or that came after the lock was taken, stay.
    void staleTemporariesGoNothingElse_data()
    {
        QTest::addColumn<QString>("name"); // in the data folder; @ stands for a day's backup name
        QTest::addColumn<QString>("kind"); // file, folder or link
        QTest::addColumn<bool>("old"); // else made after start-up's lock
        QTest::addColumn<bool>("removed");
        QTest::newRow("document's") << "Deskfile.nbx.a1B2c3" << "file" << true << true;
        QTest::newRow("backup's") << "Backups/@.Q9x8Z7" << "file" << true << true;
        QTest::newRow("digits and capitals") << "Deskfile.nbx.7QX9ZK" << "file" << true << true;
        QTest::newRow("made after the lock") << "Deskfile.nbx.a1B2c3" << "file" << false << false;
        QTest::newRow("five characters") << "Deskfile.nbx.a1B2c" << "file" << true << false;
        QTest::newRow("seven characters") << "Deskfile.nbx.a1B2c3d" << "file" << true << false;
        QTest::newRow("a dash") << "Deskfile.nbx.a1-2c3" << "file" << true << false;
        QTest::newRow("a word") << "Deskfile.nbx.backup" << "file" << true << false;
        QTest::newRow("a word in capitals") << "Deskfile.nbx.BEFORE" << "file" << true << false;
        QTest::newRow("another file's") << "Notes.nbx.a1B2c3" << "file" << true << false;
        QTest::newRow("other case") << "deskfile.nbx.a1B2c3" << "file" << true << false;
        QTest::newRow("no dot") << "Deskfile.nbxa1B2c3" << "file" << true << false;
        QTest::newRow("a folder") << "Deskfile.nbx.a1B2c3" << "folder" << true << false;
        QTest::newRow("a link") << "Deskfile.nbx.a1B2c3" << "link" << true << false;
        QTest::newRow("document's name in Backups") << "Backups/Deskfile.nbx.a1B2c3" << "file" << true << false;
        QTest::newRow("backup's name beside the document") << "@.a1B2c3" << "file" << true << false;
    }
    void staleTemporariesGoNothingElse()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, old);
        QFETCH(bool, removed);
        QVERIFY(WriteAllBytes(DefaultDocumentPath(), documentBytes(2)));
        name.replace(QLatin1Char('@'), QFileInfo(DailyBackupPath(QDate(2003, 3, 4))).fileName());
        const QString path = DataFolderPath() + QLatin1Char('/') + name;
        const QString elsewhere = m_home->dir.path() + QStringLiteral("/elsewhere.nbx");
        QVERIFY(WriteAllBytes(elsewhere, documentBytes(1)));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(elsewhere, path));
        else
            QVERIFY(WriteAllBytes(path, documentBytes(1)));
        const QDateTime stamp = QDateTime::currentDateTime().addSecs(old ? -3600 : 3600);
        for (const QString& p : { path, elsewhere }) {
            QFile f(p);
            if (kind != QLatin1String("folder") && f.open(QIODevice::ReadWrite))
                QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }

        MessageQueue box;
        std::unique_ptr<frmMain> main(StartApplication());
        QVERIFY(main);
        QCOMPARE(App().Items->count(), 2);
        QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
        QVERIFY(QFileInfo::exists(elsewhere));
        QVERIFY(box.shown.isEmpty());
    }

    // A document that cannot be read is out of the way before the user hears
    // of it, and neither the automatic save nor Exit writes the empty
    // stand-in over the document or over the day's backup.
    void refusedDocumentIsNeverSavedOver_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        const QByteArray good = documentBytes(3);
        QTest::newRow("newer version") << documentBytes(3, 87) << QStringLiteral("document version (87)");
        QTest::newRow("truncated") << good.left(good.size() / 2) << QStringLiteral("could not be read");
        QTest::newRow("garbage") << QByteArray(300, '\x7f') << QStringLiteral("could not be read");
        QTest::newRow("one byte") << QByteArray(1, '\x56') << QStringLiteral("single byte");
    }
    void refusedDocumentIsNeverSavedOver()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        writeGoodBackup(kNow.date(), 4);
        const QByteArray backupBefore = ReadAllBytes(todaysBackup());
        QVERIFY(WriteAllBytes(DefaultDocumentPath(), bytes));

        QList<Seen> seen;
        SetMessageHandler([&seen](const QString& prompt, int style, const QString&) {
            seen.append({ prompt, QFileInfo::exists(DefaultDocumentPath()), unreadableCopies() });
            return (style & 0x7) == vbYesNo ? int(vbNo) : int(vbOK);
        });
        std::unique_ptr<frmMain> main(StartApplication());
        QVERIFY(main);

        QVERIFY(!seen.isEmpty());
        QVERIFY2(seen.first().prompt.contains(says), qPrintable(seen.first().prompt));
        for (const Seen& s : seen) {
            QVERIFY2(!s.documentStillThere, qPrintable(s.prompt));
            QCOMPARE(s.copies.size(), 1);
        }
        const QString copy = DataFolderPath() + QLatin1Char('/') + unreadableCopies().constFirst();
        QCOMPARE(ReadAllBytes(copy), bytes);
        QVERIFY(seen.first().prompt.contains(QDir::toNativeSeparators(copy)));
        // The way back is offered: the newest weekday backup that reads.
        QVERIFY2(seen.last().prompt.contains(QStringLiteral("Nimbledesk Backup - Monday.nbx")),
            qPrintable(seen.last().prompt));

        // The automatic save, with the window shown.
        main->Tray()->RestoreFromTray();
        for (int i = 0; i < 5; ++i)
            main->TimerSave_Timer();
        QVERIFY(!QFileInfo::exists(DefaultDocumentPath()));

        main->DoExit();
        QVERIFY(main->Exiting());
        QVERIFY(!QFileInfo::exists(DefaultDocumentPath()));
        QCOMPARE(ReadAllBytes(todaysBackup()), backupBefore);
        QCOMPARE(ReadAllBytes(copy), bytes);
    }

    // Once the user puts something into the empty document it is theirs and
    // is saved; the weekday backup from before the failed load stays.
    void whatTheUserAddsAfterAFailedLoadIsSaved()
    {
        writeGoodBackup(kNow.date(), 4);
        const QByteArray backupBefore = ReadAllBytes(todaysBackup());
        QVERIFY(WriteAllBytes(DefaultDocumentPath(), QByteArray(40, '\x01')));
        MessageQueue box;
        box.answer(vbOK);
        box.answer(vbNo);
        std::unique_ptr<frmMain> main(StartApplication());
        auto item = std::make_unique<clsItem>();
        item->Init(QStringLiteral("My Folders"));
        item->subject = QStringLiteral("typed after the failed load");
        App().Items->Add(std::move(item));
        main->DoExit();
        QCOMPARE(itemsIn(DefaultDocumentPath()), 1);
        QCOMPARE(ReadAllBytes(todaysBackup()), backupBefore);
        // A weekday without a backup yet gets one.
        Clock::setNow(kNow.addDays(1));
        QVERIFY(SaveDailyBackup());
        QCOMPARE(itemsIn(DailyBackupPath(kNow.date().addDays(1))), 1);
    }

    // The offer names the newest backup that reads, skipping a damaged one,
    // and Yes makes it the document, saved at Exit.
    void offeredBackupBecomesTheDocument()
    {
        writeGoodBackup(kNow.date().addDays(-2), 6);
        QVERIFY(WriteAllBytes(DailyBackupPath(kNow.date().addDays(-1)), QByteArray(50, '\x02')));
        const QDateTime older = kNow.addDays(-2);
        {
            QFile f(DailyBackupPath(kNow.date().addDays(-2)));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(older, QFileDevice::FileModificationTime));
        }
        QVERIFY(WriteAllBytes(DefaultDocumentPath(), documentBytes(2, 87)));
        MessageQueue box;
        box.answer(vbOK);
        box.answer(vbYes);
        std::unique_ptr<frmMain> main(StartApplication());
        QCOMPARE(box.shown.size(), 2);
        QVERIFY2(box.shown[1].prompt.contains(QStringLiteral("Nimbledesk Backup - Saturday.nbx")),
            qPrintable(box.shown[1].prompt));
        QCOMPARE(App().Items->count(), 6);
        QVERIFY(!App().LoadFailed);
        main->DoExit();
        QCOMPARE(itemsIn(DefaultDocumentPath()), 6);
        QCOMPARE(itemsIn(todaysBackup()), 6);
    }

    // First start: nothing on the disk, the empty document is the user's and
    // is written at Exit.
    void firstStartSavesTheEmptyDocument()
    {
        MessageQueue box;
        std::unique_ptr<frmMain> main(StartApplication());
        QCOMPARE(box.shown.size(), 1); // the missing file, and no offer
        main->DoExit();
        QCOMPARE(itemsIn(DefaultDocumentPath()), 0);
        QCOMPARE(itemsIn(todaysBackup()), 0);
    }

    // A logout (SIGTERM) while the load's message is on the screen: the real
    // box closes unanswered, nothing more is asked, the program ends, and the
    // refused bytes and the day's backup are as they were.
    void sessionEndWhileTheLoadMessageIsOpen()
    {
        writeGoodBackup(kNow.date(), 4);
        const QByteArray backupBefore = ReadAllBytes(todaysBackup());
        const QByteArray refused = documentBytes(5, 87);
        QVERIFY(WriteAllBytes(DefaultDocumentPath(), refused));

        QList<Seen> seen;
        bool timedOut = false;
        SetMessageHandler([&](const QString& prompt, int style, const QString& title) {
            seen.append({ prompt, QFileInfo::exists(DefaultDocumentPath()), unreadableCopies() });
            QTimer::singleShot(50, [] { ::raise(SIGTERM); });
            // A box nobody closes must not hang the test.
            QTimer::singleShot(10000, [&timedOut] {
                timedOut = true;
                CloseModalSteps();
            });
            return WidgetMessage(prompt, style, title);
        });
        std::unique_ptr<frmMain> main(StartApplication());
        QVERIFY(!timedOut);
        QCOMPARE(seen.size(), 1);
        QVERIFY(!seen[0].documentStillThere);
        QCOMPARE(seen[0].copies.size(), 1);
        QVERIFY(main);
        QVERIFY(main->Exiting());
        QVERIFY(!main->Tray());
        QVERIFY(!QFileInfo::exists(DefaultDocumentPath()));
        QCOMPARE(ReadAllBytes(todaysBackup()), backupBefore);
        QCOMPARE(ReadAllBytes(DataFolderPath() + QLatin1Char('/') + unreadableCopies().constFirst()), refused);
    }

    // The main window copies its settings into every save while it lives;
    // a save after it has gone must not reach into it.
    void saveAfterTheWindowIsGone()
    {
        MessageQueue box;
        std::unique_ptr<frmMain> main(StartApplication());
        main->DoExit();
        main.reset();
        const QString copy = m_home->path() + QStringLiteral("/later.nbx");
        QVERIFY(SaveDocument(copy));
        QCOMPARE(itemsIn(copy), 0);
    }

    // A lock that is not this machine's, or a folder where the lock belongs,
    // is named with the way to clear it, never taken for a running copy. A
    // lock of another machine of the same name that nobody holds is taken.
    void lockInTheWay_data()
    {
        QTest::addColumn<QString>("inTheWay"); // folder, or the host a lock file names ("" ours)
        QTest::addColumn<bool>("osLockHeld");
        QTest::addColumn<QString>("says"); // "" when start-up goes on
        const QString here = QSysInfo::machineHostName();
        QTest::newRow("folder at the lock's path") << "folder" << false << "a folder";
        QTest::newRow("same name, other machine, holding it") << here << true << "another computer named";
        QTest::newRow("other name, holding it") << "elsewhere" << true << "another computer named \"elsewhere\"";
        QTest::newRow("same name, other machine, left behind") << here << false << "";
    }
    void lockInTheWay()
    {
        QFETCH(QString, inTheWay);
        QFETCH(bool, osLockHeld);
        QFETCH(QString, says);
        QVERIFY(WriteAllBytes(DefaultDocumentPath(), documentBytes(2)));
        const QString lockPath = DocumentLockPath(DefaultDocumentPath());
        int fd = -1;
        if (inTheWay == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(lockPath));
        } else {
            QVERIFY(WriteAllBytes(lockPath,
                "4242\nnimbledesk\n" + inTheWay.toUtf8() + "\n0123456789abcdef0123456789abcdef\nboot\n"));
            if (osLockHeld) {
                fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CLOEXEC);
                QVERIFY(fd >= 0);
                QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
            }
        }
        MessageQueue box;
        std::unique_ptr<frmMain> main(StartApplication());
        if (fd >= 0)
            ::close(fd);
        for (const auto& shown : box.shown)
            QVERIFY2(!shown.prompt.contains(QStringLiteral("already running")), qPrintable(shown.prompt));
        if (says.isEmpty()) {
            QVERIFY(main);
            QCOMPARE(App().Items->count(), 2);
            QVERIFY(box.shown.isEmpty());
            qint64 pid = 0;
            QString host, app;
            QLockFile ours(lockPath);
            QVERIFY(ours.getLockInfo(&pid, &host, &app));
            QCOMPARE(pid, QCoreApplication::applicationPid());
            return;
        }
        QVERIFY(!main);
        QCOMPARE(box.shown.size(), 1);
        const QString prompt = box.shown[0].prompt;
        QVERIFY2(prompt.contains(says), qPrintable(prompt));
        QVERIFY2(prompt.contains(lockPath), qPrintable(prompt));
        // What is in the way is the user's to clear, not ours.
        QVERIFY(QFileInfo::exists(lockPath));
    }

    // Logout (SIGTERM) when the document cannot be written: the items go to
    // a rescue copy, the exit status says the save failed, and the next start
    // tells the user where the items are, once.
    void sessionEndKeepsWhatCannotBeSaved()
    {
        QVERIFY(WriteAllBytes(DefaultDocumentPath(), documentBytes(2)));
        std::unique_ptr<frmMain> main;
        {
            MessageQueue box;
            main.reset(StartApplication());
            QVERIFY(main);
            QVERIFY(box.shown.isEmpty());
        }
        auto extra = std::make_unique<clsItem>();
        extra->Init(QStringLiteral("My Folders"));
        extra->subject = QStringLiteral("typed just before logout");
        App().Items->Add(std::move(extra));

        // Even root cannot write below a file: the data folder is replaced by one.
        const QString moved = DataFolderPath() + QStringLiteral(".moved");
        QVERIFY(QDir().rename(DataFolderPath(), moved));
        QVERIFY(WriteAllBytes(DataFolderPath(), "not a folder"));
        {
            MessageQueue box;
            ::raise(SIGTERM);
            QTRY_VERIFY(main->Exiting());
        }
        QCOMPARE(ExitStatus(), 1);
        const QDir rescue(RescueFolderPath());
        const QStringList copies = rescue.entryList({ QStringLiteral("*.nbx") }, QDir::Files);
        QCOMPARE(copies.size(), 1);
        const QString copy = rescue.filePath(copies.first());
        QCOMPARE(itemsIn(copy), 3);
        QVERIFY(RescueFolderPath().startsWith(m_home->path()));
        main.reset();

        QVERIFY(QFile::remove(DataFolderPath()));
        QVERIFY(QDir().rename(moved, DataFolderPath()));
        // The ended program's lock names this very process, which a new
        // start would find gone.
        QFile::remove(DocumentLockPath(DefaultDocumentPath()));
        SetExitStatus(0);
        App().SessionEnding = false;
        {
            MessageQueue box;
            main.reset(StartApplication());
            QVERIFY(main);
            QCOMPARE(box.shown.size(), 1);
            QVERIFY2(box.shown[0].prompt.contains(copy), qPrintable(box.shown[0].prompt));
            main->DoExit();
            main.reset();
        }
        MessageQueue box;
        main.reset(StartApplication());
        QVERIFY(main);
        QVERIFY(box.shown.isEmpty());
        QVERIFY(QFileInfo::exists(copy));
    }

    // A lock that cannot be made because the data folder is not a folder is
    // no running copy: start-up goes on and the load says what is wrong.
    void lockThatCannotBeMadeIsNotAnotherCopy()
    {
        QVERIFY(QDir(DataFolderPath()).removeRecursively());
        QVERIFY(WriteAllBytes(DataFolderPath(), "not a folder"));
        MessageQueue box;
        std::unique_ptr<frmMain> main(StartApplication());
        QVERIFY(main);
        for (const auto& s : box.shown)
            QVERIFY2(!s.prompt.contains(QStringLiteral("already running")), qPrintable(s.prompt));
        QVERIFY(!box.shown.isEmpty());
        QVERIFY2(box.shown[0].prompt.contains(QStringLiteral("could not be opened")), qPrintable(box.shown[0].prompt));
        QVERIFY(App().Running);
    }
};

QTEST_MAIN(TestStartExit)
#include "test_startexit.moc"
