// Sharing between separate processes: three participants merging one file
// at once, a participant killed mid-merge, a lock held by another process,
// and the nimbledesk-doc share command.

#include "SharingFixtures.h"
#include "TestSupport.h"

#include "app/core/DocumentLock.h"
#include "storage/ShareDocument.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

// Runs share_participant processes and the nimbledesk-doc tool against a shared file in a
// temporary directory. Both binaries are found under ND_BINARY_DIR, and init recreates an empty
// Team.nbs before each test.
class TestShareProcesses : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The current test's shared file, set by init.
    QString m_shared;

    // A tool run's outcome: the exit code, or -1 when it did not finish in time and -2 when it
    // crashed, plus both output streams.
    struct Run
    {
        int code;
        QByteArray out;
        QByteArray err;
    };

    static QString binary(const QString& relative)
    {
        return qEnvironmentVariable("ND_BINARY_DIR") + QLatin1Char('/') + relative;
    }
    static QString participantBinary() { return binary(QStringLiteral("tests/sharing/share_participant")); }

    // Waits up to 60 s for the tool. Outputs are only read when it finished.
    static Run tool(const QStringList& args)
    {
        QProcess p;
        p.start(binary(QStringLiteral("tools/nimbledesk-doc")), args);
        if (!p.waitForFinished(60000))
            return { -1, {}, {} };
        return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, p.readAllStandardOutput(),
            p.readAllStandardError() };
    }

    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // A null sharedPath means this test's m_shared. An empty but non-null one, as the "none" row
    // passes, is stored as is, giving a document with no shared file.
    QString makeDocument(const QString& name, bool shareOn = true, const QString& sharedPath = QString())
    {
        AppState s;
        s.SharedFilePath = sharedPath.isNull() ? m_shared : sharedPath;
        s.Settings.mnuFileSynchronize = shareOn;
        const QString doc = path(name);
        QString error;
        if (!WriteDocumentFile(doc, s, &error))
            qWarning() << error;
        return doc;
    }

    // Returns into on success so the call can sit inside QVERIFY. Returns nullptr on failure, and
    // the error text is dropped.
    static AppState* loadDocument(const QString& doc, AppState& into)
    {
        QString error;
        return ReadDocumentFile(doc, into, &error) ? &into : nullptr;
    }

    // Maps each shared item's key to its ItemDate when it is SharedInFile and to -1 otherwise.
    // Equality with fileItems therefore needs every shared item to be in the file with the file's
    // date.
    static QMap<QString, double> sharedItems(AppState& s)
    {
        QMap<QString, double> m;
        for (int i = 1; i <= s.Items->count(); ++i) {
            const clsItem* it = s.Items->Item(i);
            if (it->ItemShared != 0)
                m.insert(it->ItemKey, it->ItemShared == SharedInFile ? it->ItemDate : -1);
        }
        return m;
    }

    // Maps each record's key to its ItemDate, as the merge reader returns them.
    QMap<QString, double> fileItems()
    {
        QMap<QString, double> m;
        const SharedFileContents c = ReadSharedFile(ReadBytes(m_shared));
        for (const auto& it : c.items)
            m.insert(it->ItemKey, it->ItemDate);
        return m;
    }

    // Collects the rest of every line that starts with the word and a space. The empty piece after
    // the final newline never matches.
    static QSet<QString> loggedKeys(const QString& log, const QByteArray& what)
    {
        QSet<QString> keys;
        const QList<QByteArray> lines = ReadBytes(log).split('\n');
        for (const QByteArray& line : lines) {
            if (line.startsWith(what + ' '))
                keys.insert(QString::fromLatin1(line.mid(what.size() + 1)));
        }
        return keys;
    }

private Q_SLOTS:
    // Each test starts from an empty shared file, which the reader reports as Empty.
    void init()
    {
        m_shared = path(QStringLiteral("Team.nbs"));
        QFile::remove(m_shared);
        QVERIFY(WriteBytes(m_shared, QByteArray()));
    }

    // Three processes with seeds 1000..1002 each run up to 300 steps or 25 s, merging after every
    // step.
    void threeParticipantsAgreeAfterConcurrentMerges()
    {
        const QStringList names = { QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cid") };
        QStringList docs, logs;
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int i = 0; i < names.size(); ++i) {
            docs.append(makeDocument(names[i] + QStringLiteral(".nbx")));
            logs.append(path(names[i] + QStringLiteral(".log")));
            QFile::remove(logs.last());
            auto p = std::make_unique<QProcess>();
            // The arguments follow share_participant's loop order: shared file, document, name,
            // iterations, seconds, seed, log.
            p->start(participantBinary(),
                { QStringLiteral("loop"), m_shared, docs[i], names[i], QStringLiteral("300"),
                    QStringLiteral("25"), QString::number(1000 + i), logs[i] });
            QVERIFY(p->waitForStarted());
            procs.push_back(std::move(p));
        }

        // The file parses at every moment, whoever is rewriting it.
        int polls = 0, bad = 0;
        QElapsedTimer t;
        t.start();
        auto running = [&procs] {
            for (auto& p : procs) {
                if (p->state() != QProcess::NotRunning)
                    return true;
            }
            return false;
        };
        // Polls the file while the processes rewrite it, with a 90 s cap. waitForFinished(5) both
        // paces the polls and lets exits be noticed.
        while (running() && t.elapsed() < 90000) {
            const SharedFileContents c = ReadSharedFile(ReadBytes(m_shared));
            // Any status other than Ok or Empty counts as a torn file.
            if (c.status != SharedFileContents::Ok && c.status != SharedFileContents::Empty)
                ++bad;
            ++polls;
            for (auto& p : procs)
                p->waitForFinished(5);
        }
        // Participants still running after the cap get 30 s more. Each must exit normally with
        // code 0, and its stderr explains any failure.
        for (int i = 0; i < int(procs.size()); ++i) {
            QProcess& p = *procs[size_t(i)];
            if (p.state() != QProcess::NotRunning)
                QVERIFY2(p.waitForFinished(30000), "participant did not finish");
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
            // Prints the participant's "merged, busy, edits" summary.
            qInfo().noquote() << QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        }
        QCOMPARE(bad, 0);
        QVERIFY(polls > 0);

        // Two rounds with the program closed: every change reaches everyone.
        for (int round = 0; round < 2; ++round) {
            for (const QString& doc : docs) {
                // A document shared early in a round may not yet hold changes pushed by later
                // ones, and the second round passes those on.
                const Run r = tool({ QStringLiteral("share"), doc, m_shared });
                QVERIFY2(r.code == 0, r.err.constData());
            }
        }

        const QMap<QString, double> inFile = fileItems();
        QVERIFY(!inFile.isEmpty());
        QSet<QString> added, withdrawn;
        for (const QString& log : logs) {
            added.unite(loggedKeys(log, "add"));
            withdrawn.unite(loggedKeys(log, "withdraw"));
        }
        // Withdrawals must actually have happened, or the check on withdrawn items below would
        // prove nothing.
        QVERIFY(!withdrawn.isEmpty());
        // An added key must be in the file exactly when no log withdrew it.
        for (const QString& key : added) {
            if (withdrawn.contains(key))
                QVERIFY2(!inFile.contains(key), qPrintable(key));
            else
                QVERIFY2(inFile.contains(key), qPrintable(QStringLiteral("lost item ") + key));
        }
        // This also rules out keys in the file that no log ever added.
        QCOMPARE(QSet<QString>(inFile.keyBegin(), inFile.keyEnd()), added - withdrawn);

        for (const QString& doc : docs) {
            AppState s;
            QVERIFY(loadDocument(doc, s));
            // Every document must hold exactly the file's items at the file's dates, so all three
            // participants agree.
            QCOMPARE(sharedItems(s), inFile);
            // Every incoming item found its folder.
            QSet<QString> folders;
            // Every item's Project, including the "Folder N" folders of the other participants,
            // must be a known folder key.
            for (const FolderNode& f : s.Settings.folders)
                folders.insert(f.key);
            for (int i = 1; i <= s.Items->count(); ++i)
                QVERIFY(folders.contains(s.Items->Item(i)->Project));
        }
    }

    // Kills a participant five times at a random moment, then checks the file and that a fresh
    // participant can still merge.
    void killedParticipantLeavesTheFileWhole()
    {
        const QString doc = makeDocument(QStringLiteral("Killed.nbx"));
        const QString log = path(QStringLiteral("killed.log"));
        for (int kill = 0; kill < 5; ++kill) {
            QProcess p;
            // Large notes make each rewrite take long enough to be cut.
            p.start(participantBinary(),
                { QStringLiteral("loop"), m_shared, doc, QStringLiteral("K"), QStringLiteral("100000"),
                    QStringLiteral("30"), QString::number(kill), log, QStringLiteral("400000") });
            QVERIFY(p.waitForStarted());
            // bounded(700) yields 0..699, so the kill lands 300 to 999 ms after the start.
            QThread::msleep(300 + QRandomGenerator::global()->bounded(700));
            ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(10000));
            // CrashExit confirms the kill landed before the participant finished on its own.
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);

            const SharedFileContents c = ReadSharedFile(ReadBytes(m_shared));
            QVERIFY(c.status == SharedFileContents::Ok || c.status == SharedFileContents::Empty);
            // The dead participant's lock does not hold anyone up.
            Participant next(m_shared);
            // The merge must succeed rather than report Busy, so the dead process's lock is not
            // honoured.
            const MergeResult r = next.merge();
            QVERIFY2(r.status == MergeResult::Merged || r.status == MergeResult::Filled,
                qPrintable(QStringLiteral("status %1 %2").arg(r.status).arg(r.error)));
        }
        QVERIFY(ViewSharedFile(m_shared).ok);
    }

    // Another process holds the shared file's lock. Both the program's merge and the tool must
    // back off and write nothing until that process dies.
    void lockHeldByAnotherProcess()
    {
        const QByteArray before = ReadBytes(m_shared);
        const QString doc = makeDocument(QStringLiteral("Waiting.nbx"));
        QProcess holder;
        holder.start(participantBinary(), { QStringLiteral("hold"), m_shared });
        // Waiting for "locked" makes sure the lock is held before anyone tries to merge.
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

        Participant p(m_shared);
        // A marked item gives the merge something to write once it gets the lock.
        p.add(QStringLiteral("Marked"), QStringLiteral("My Folders"), SharedMarked);
        QCOMPARE(p.merge().status, MergeResult::Busy);
        const QByteArray docBefore = ReadBytes(doc);
        const Run busy = tool({ QStringLiteral("share"), doc, m_shared });
        // The tool exits with 3 and names another participant. Neither the shared file nor the
        // document changes.
        QCOMPARE(busy.code, 3);
        QVERIFY(busy.err.contains("another participant"));
        QCOMPARE(ReadBytes(m_shared), before);
        QCOMPARE(ReadBytes(doc), docBefore);

        // The holder crashes: its lock goes with it.
        ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished(10000));
        // With the holder gone, the marked item fills the empty file, which leaves one key.
        QCOMPARE(p.merge().status, MergeResult::Filled);
        QCOMPARE(ViewSharedFile(m_shared).keys.size(), 1);
    }

    // The file holds one incoming item in "Team folder", and the closed document holds one marked
    // item of its own.
    void toolMergesAClosedDocument()
    {
        auto incoming = MakeSharedItem(
            QStringLiteral("5000050000500005000050000"), QStringLiteral("From the team"), 45000.5);
        incoming->Project = QStringLiteral("Team folder");
        QVERIFY(WriteBytes(m_shared, SharedImage({ incoming.get() })));

        AppState s;
        s.SharedFilePath = m_shared;
        s.Settings.mnuFileSynchronize = true;
        auto mine = std::make_unique<clsItem>();
        mine->Init(QStringLiteral("My Folders"));
        mine->subject = QStringLiteral("Mine to share");
        mine->ItemShared = SharedMarked;
        const QString mineKey = mine->ItemKey;
        s.Items->Add(std::move(mine));
        // LastShareTime must move forward when the tool shares.
        const double lastShare = s.LastShareTime;
        const QString doc = path(QStringLiteral("Closed.nbx"));
        QString error;
        QVERIFY(WriteDocumentFile(doc, s, &error));

        const Run r = tool({ QStringLiteral("share"), doc, m_shared });
        QVERIFY2(r.code == 0, r.err.constData());
        QVERIFY(r.out.contains("1 items received"));

        AppState after;
        QVERIFY(loadDocument(doc, after));
        QCOMPARE(after.Items->count(), 2);
        QVERIFY(after.Items->FindByKey(incoming->ItemKey) > 0);
        // The marked item is now recorded as being in the file.
        QCOMPARE(after.Items->Item(after.Items->FindByKey(mineKey))->ItemShared, qint16(SharedInFile));
        QVERIFY(after.LastShareTime > lastShare);
        // The settings end with exactly one folder, the incoming item's "Team folder".
        QCOMPARE(after.Settings.folders.size(), size_t(1));
        QCOMPARE(after.Settings.folders[0].key, QStringLiteral("Team folder"));
        // 0x0077 covers the group and other permission bits, so the rewritten document must grant
        // nothing to either.
        QCOMPARE(QFile::permissions(doc) & 0x0077, QFileDevice::Permissions());
        // The file now holds the incoming item and the one that was marked.
        QCOMPARE(ViewSharedFile(m_shared).keys.size(), 2);
    }

    // The document's copy of "Gone" is withdrawn, done, and dated 45001.0, later than the file's
    // 45000.5. The tool must drop it from the file and report the counts.
    void toolCountsWithdrawnItems()
    {
        auto gone = MakeSharedItem(QStringLiteral("6000060000600006000060000"), QStringLiteral("Gone"), 45000.5);
        auto kept = MakeSharedItem(QStringLiteral("7000070000700007000070000"), QStringLiteral("Kept"), 45000.5);
        QVERIFY(WriteBytes(m_shared, SharedImage({ gone.get(), kept.get() })));
        AppState s;
        s.SharedFilePath = m_shared;
        s.Settings.mnuFileSynchronize = true;
        auto mine = std::make_unique<clsItem>();
        CopyItemRecord(*mine, *gone);
        mine->ItemShared = SharedWithdrawn;
        mine->Done = 1;
        mine->ItemDate = 45001.0;
        s.Items->Add(std::move(mine));
        const QString doc = path(QStringLiteral("Withdrawing.nbx"));
        QString error;
        QVERIFY(WriteDocumentFile(doc, s, &error));

        const Run r = tool({ QStringLiteral("share"), doc, m_shared });
        QVERIFY2(r.code == 0, r.err.constData());
        QVERIFY2(r.out.contains("1 items received, 1 withdrawn, 1 in the shared file"), r.out.constData());
        // Only "Kept" remains in the file.
        QCOMPARE(ViewSharedFile(m_shared).subjects, QStringList { QStringLiteral("Kept") });
    }

    // Four kinds of stale lock: empty, unreadable, naming a dead local process, and naming a
    // process on another host.
    void toolTakesOverAnAbandonedLock_data()
    {
        QTest::addColumn<QByteArray>("lock");
        QTest::newRow("empty, as a crash while making it leaves it") << QByteArray();
        QTest::newRow("garbled") << QByteArray("\x01\x7f garbage \xff\n", 13);
        QTest::newRow("a process that is gone") << QByteArray("dead");
        QTest::newRow("a process of another machine")
            << QByteArray("1\nnimbledesk\nanother-machine.invalid\n");
    }

    // A lock nobody live holds on this machine must not block the document
    // for ever; a live holder still does (toolRefuses, "locked").
    void toolTakesOverAnAbandonedLock()
    {
        QFETCH(QByteArray, lock);
        const QString doc = makeDocument(QStringLiteral("Abandoned.nbx"));
        const QString lockPath = DocumentLockPath(doc);
        // Runs `true` and uses its pid once it has exited, along with this machine's host name, so
        // the lock names a process that is gone.
        if (lock == "dead") {
            QProcess gone;
            gone.start(QStringLiteral("true"), QStringList());
            QVERIFY(gone.waitForFinished(10000));
            lock = QByteArray::number(gone.processId()) + "\nnimbledesk-doc\n"
                + QSysInfo::machineHostName().toUtf8() + "\n";
        }
        // Writes the lock at the path the document lock uses.
        QVERIFY(WriteBytes(lockPath, lock));
        // Left by a crash some time ago.
        QFile f(lockPath);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Sets the modification time 60 s back, so the lock also looks old.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        f.close();

        const Run r = tool({ QStringLiteral("share"), doc, m_shared });
        QVERIFY2(r.code == 0, r.err.constData());
        // The tool removes the lock it took over once it is done.
        QVERIFY(!QFileInfo::exists(lockPath));
    }

    // Exit code 74 goes with a full disk and 73 with a read-only one, each with the system's own
    // message.
    void toolReportsTheSystemsReason_data()
    {
        QTest::addColumn<QString>("where"); // the folder on the small disk: "document" or "shared"
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("document folder full")
            << QStringLiteral("document") << QStringLiteral("full") << 74 << QStringLiteral("No space left on device");
        QTest::newRow("document folder read-only")
            << QStringLiteral("document") << QStringLiteral("ro") << 73 << QStringLiteral("Read-only file system");
        QTest::newRow("shared folder full")
            << QStringLiteral("shared") << QStringLiteral("full") << 74 << QStringLiteral("No space left on device");
        QTest::newRow("shared folder read-only")
            << QStringLiteral("shared") << QStringLiteral("ro") << 73 << QStringLiteral("Read-only file system");
        QTest::newRow("shared file does not fit")
            << QStringLiteral("shared") << QStringLiteral("small") << 74 << QStringLiteral("No space left on device");
    }

    // A full or read-only disk, made real on a small file system of its own
    // in a private mount namespace: the message and the exit status give the
    // system's reason, never "another participant" or "running Nimbledesk".
    void toolReportsTheSystemsReason()
    {
        QFETCH(QString, where);
        QFETCH(QString, fault);
        QFETCH(int, code);
        QFETCH(QString, says);
        // `unshare -rm` needs user namespaces; where it fails, the test is skipped.
        if (QProcess::execute(QStringLiteral("unshare"), { QStringLiteral("-rm"), QStringLiteral("true") }) != 0)
            QSKIP("no private mount namespace here to make a small disk in");

        // Separate directories per row keep the rows from sharing state.
        const QString disk = path(QStringLiteral("disk-") + where + fault);
        const QString outside = path(QStringLiteral("outside-") + where + fault);
        QVERIFY(QDir().mkpath(disk));
        QVERIFY(QDir().mkpath(outside));
        // Only the file named by `where` sits on the small disk; the other file stays outside it.
        const QString shared = QDir(where == QLatin1String("shared") ? disk : outside).filePath(QStringLiteral("Team.nbs"));
        const QString doc = QDir(where == QLatin1String("document") ? disk : outside).filePath(QStringLiteral("Mine.nbx"));
        // The staged folder lies outside the mount. It holds the inputs and the before and after
        // copies, which outlive the namespace and its tmpfs.
        const QString staged = path(QStringLiteral("staged-") + where + fault);
        QVERIFY(QDir().mkpath(staged));

        AppState s;
        s.SharedFilePath = shared;
        s.Settings.mnuFileSynchronize = true;
        auto mine = std::make_unique<clsItem>();
        mine->Init(QStringLiteral("My Folders"));
        mine->subject = QStringLiteral("Mine to share");
        mine->ItemShared = SharedMarked;
        // For the "small" row, 200000-unit notes make the shared file written from them too large
        // for the 64k disk.
        if (fault == QLatin1String("small"))
            mine->RichString = QString(200000, QLatin1Char('n'));
        s.Items->Add(std::move(mine));
        QString error;
        QVERIFY(WriteDocumentFile(QDir(staged).filePath(QStringLiteral("Mine.nbx")), s, &error));
        auto other = MakeSharedItem(QStringLiteral("8000080000800008000080000"), QStringLiteral("Theirs"), 45000.5);
        QVERIFY(WriteBytes(QDir(staged).filePath(QStringLiteral("Team.nbs")), SharedImage({ other.get() })));

        const QString size = fault == QLatin1String("small") ? QStringLiteral("64k") : QStringLiteral("1m");
        // The script mounts the tmpfs, copies in the inputs, and saves before-copies. It then
        // fills the disk until dd fails or remounts it read-only. After set +e, the tool runs, the
        // after-copies are taken, and the tool's own status is returned.
        const QString script = QStringLiteral(
            "set -e\n"
            "mount -t tmpfs -o size=%1 none \"$DISK\"\n"
            "cp \"$STAGED/Mine.nbx\" \"$DOC\"\n"
            "cp \"$STAGED/Team.nbs\" \"$SHARED\"\n"
            "cp \"$DOC\" \"$STAGED/doc-before\"; cp \"$SHARED\" \"$STAGED/shared-before\"\n"
            "case \"$FAULT\" in\n"
            "  full) dd if=/dev/zero of=\"$DISK/fill\" bs=4k 2>/dev/null || true ;;\n"
            "  ro) mount -o remount,ro \"$DISK\" ;;\n"
            "esac\n"
            "set +e\n"
            "\"$TOOL\" share \"$DOC\" \"$SHARED\" >\"$STAGED/out\" 2>\"$STAGED/err\"\n"
            "rc=$?\n"
            "cp \"$DOC\" \"$STAGED/doc-after\"; cp \"$SHARED\" \"$STAGED/shared-after\"\n"
            "exit $rc\n").arg(size);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISK"), disk);
        env.insert(QStringLiteral("STAGED"), staged);
        env.insert(QStringLiteral("DOC"), doc);
        env.insert(QStringLiteral("SHARED"), shared);
        env.insert(QStringLiteral("FAULT"), fault);
        env.insert(QStringLiteral("TOOL"), binary(QStringLiteral("tools/nimbledesk-doc")));
        p.setProcessEnvironment(env);
        // -r maps the user to root inside a user namespace and -m gives a private mount namespace,
        // so mount works without privileges and vanishes with the process.
        p.start(QStringLiteral("unshare"), { QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script });
        QVERIFY(p.waitForFinished(60000));
        const QByteArray err = ReadBytes(QDir(staged).filePath(QStringLiteral("err")));
        // On a mismatch, the message shows the exit code and both error streams.
        QVERIFY2(p.exitCode() == code, qPrintable(QStringLiteral("exit %1: %2 %3")
                                                       .arg(p.exitCode())
                                                       .arg(QString::fromUtf8(err), QString::fromUtf8(p.readAllStandardError()))));
        QVERIFY2(QString::fromUtf8(err).contains(says), err.constData());
        QVERIFY(!err.contains("another participant"));
        QVERIFY(!err.contains("running Nimbledesk"));
        // Nothing was half written.
        QCOMPARE(ReadBytes(QDir(staged).filePath(QStringLiteral("doc-after"))),
            ReadBytes(QDir(staged).filePath(QStringLiteral("doc-before"))));
        QCOMPARE(ReadBytes(QDir(staged).filePath(QStringLiteral("shared-after"))),
            ReadBytes(QDir(staged).filePath(QStringLiteral("shared-before"))));
    }

    // Situations the tool must refuse, with their exit code (1 for the document or settings, 3 for
    // the shared file) and a phrase from the message.
    void toolRefuses_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("document open in the program")
            << QStringLiteral("locked") << 1 << QStringLiteral("running Nimbledesk");
        QTest::newRow("document shares another file")
            << QStringLiteral("other") << 1 << QStringLiteral("shares through");
        QTest::newRow("sharing switched off") << QStringLiteral("off") << 1 << QStringLiteral("switched off");
        QTest::newRow("no shared file chosen")
            << QStringLiteral("none") << 1 << QStringLiteral("no shared file");
        QTest::newRow("not a document") << QStringLiteral("garbage") << 1 << QStringLiteral("refused");
        QTest::newRow("damaged shared file") << QStringLiteral("damaged") << 3 << QStringLiteral("damaged");
        QTest::newRow("newer shared file") << QStringLiteral("newer") << 3 << QStringLiteral("newer version");
    }

    void toolRefuses()
    {
        QFETCH(QString, situation);
        QFETCH(int, code);
        QFETCH(QString, says);

        QString doc;
        // "other" points the document at Elsewhere.nbs while the tool is given m_shared. "off"
        // switches sharing off. "none" stores an empty shared path.
        if (situation == QLatin1String("other"))
            doc = makeDocument(QStringLiteral("Other.nbx"), true, path(QStringLiteral("Elsewhere.nbs")));
        else if (situation == QLatin1String("off"))
            doc = makeDocument(QStringLiteral("Off.nbx"), false);
        else if (situation == QLatin1String("none"))
            doc = makeDocument(QStringLiteral("None.nbx"), true, QStringLiteral(""));
        else
            doc = makeDocument(QStringLiteral("Doc.nbx"));
        // The damaged and newer rows write fixed byte images that the reader must reject, with
        // code 3.
        if (situation == QLatin1String("garbage"))
            QVERIFY(WriteBytes(doc, QByteArray("\x05\x00garbage", 9)));
        if (situation == QLatin1String("damaged"))
            QVERIFY(WriteBytes(m_shared, QByteArray("\x56\x00\x05\x00\x00\x00short", 11)));
        if (situation == QLatin1String("newer"))
            QVERIFY(WriteBytes(m_shared, QByteArray("\x57\x00\x00\x00\x00\x00", 6)));
        std::unique_ptr<QLockFile> programLock;
        // Holds the document lock in this process, as a running program would.
        if (situation == QLatin1String("locked")) {
            programLock = TryLockDocument(doc);
            QVERIFY(programLock);
        }
        const QByteArray docBefore = ReadBytes(doc);
        const QByteArray sharedBefore = ReadBytes(m_shared);

        // Every refusal must leave both files untouched.
        const Run r = tool({ QStringLiteral("share"), doc, m_shared });
        QCOMPARE(r.code, code);
        QVERIFY2(QString::fromUtf8(r.err).contains(says), r.err.constData());
        QCOMPARE(ReadBytes(doc), docBefore);
        QCOMPARE(ReadBytes(m_shared), sharedBefore);
    }
};

QTEST_GUILESS_MAIN(TestShareProcesses)
#include "test_share_processes.moc"
