// Sharing between separate processes: three participants merging one file
// at once, a participant killed mid-merge, a lock held by another process,
// and the nimbledesk-doc share command.

#include "SharingFixtures.h"
#include "TestSupport.h"

#include "app/core/DocumentLock.h"
#include "storage/ShareDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

class TestShareProcesses : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_shared;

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

    static AppState* loadDocument(const QString& doc, AppState& into)
    {
        QString error;
        return ReadDocumentFile(doc, into, &error) ? &into : nullptr;
    }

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

    QMap<QString, double> fileItems()
    {
        QMap<QString, double> m;
        const SharedFileContents c = ReadSharedFile(ReadBytes(m_shared));
        for (const auto& it : c.items)
            m.insert(it->ItemKey, it->ItemDate);
        return m;
    }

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
    void init()
    {
        m_shared = path(QStringLiteral("Team.nbs"));
        QFile::remove(m_shared);
        QVERIFY(WriteBytes(m_shared, QByteArray()));
    }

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
        while (running() && t.elapsed() < 90000) {
            const SharedFileContents c = ReadSharedFile(ReadBytes(m_shared));
            if (c.status != SharedFileContents::Ok && c.status != SharedFileContents::Empty)
                ++bad;
            ++polls;
            for (auto& p : procs)
                p->waitForFinished(5);
        }
        for (int i = 0; i < int(procs.size()); ++i) {
            QProcess& p = *procs[size_t(i)];
            if (p.state() != QProcess::NotRunning)
                QVERIFY2(p.waitForFinished(30000), "participant did not finish");
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
            qInfo().noquote() << QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        }
        QCOMPARE(bad, 0);
        QVERIFY(polls > 0);

        // Two rounds with the program closed: every change reaches everyone.
        for (int round = 0; round < 2; ++round) {
            for (const QString& doc : docs) {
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
        QVERIFY(!withdrawn.isEmpty());
        for (const QString& key : added) {
            if (withdrawn.contains(key))
                QVERIFY2(!inFile.contains(key), qPrintable(key));
            else
                QVERIFY2(inFile.contains(key), qPrintable(QStringLiteral("lost item ") + key));
        }
        QCOMPARE(QSet<QString>(inFile.keyBegin(), inFile.keyEnd()), added - withdrawn);

        for (const QString& doc : docs) {
            AppState s;
            QVERIFY(loadDocument(doc, s));
            QCOMPARE(sharedItems(s), inFile);
            // Every incoming item found its folder.
            QSet<QString> folders;
            for (const FolderNode& f : s.Settings.folders)
                folders.insert(f.key);
            for (int i = 1; i <= s.Items->count(); ++i)
                QVERIFY(folders.contains(s.Items->Item(i)->Project));
        }
    }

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
            QThread::msleep(300 + QRandomGenerator::global()->bounded(700));
            ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(10000));
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);

            const SharedFileContents c = ReadSharedFile(ReadBytes(m_shared));
            QVERIFY(c.status == SharedFileContents::Ok || c.status == SharedFileContents::Empty);
            // The dead participant's lock does not hold anyone up.
            Participant next(m_shared);
            const MergeResult r = next.merge();
            QVERIFY2(r.status == MergeResult::Merged || r.status == MergeResult::Filled,
                qPrintable(QStringLiteral("status %1 %2").arg(r.status).arg(r.error)));
        }
        QVERIFY(ViewSharedFile(m_shared).ok);
    }

    void lockHeldByAnotherProcess()
    {
        const QByteArray before = ReadBytes(m_shared);
        const QString doc = makeDocument(QStringLiteral("Waiting.nbx"));
        QProcess holder;
        holder.start(participantBinary(), { QStringLiteral("hold"), m_shared });
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

        Participant p(m_shared);
        p.add(QStringLiteral("Marked"), QStringLiteral("My Folders"), SharedMarked);
        QCOMPARE(p.merge().status, MergeResult::Busy);
        const QByteArray docBefore = ReadBytes(doc);
        const Run busy = tool({ QStringLiteral("share"), doc, m_shared });
        QCOMPARE(busy.code, 3);
        QVERIFY(busy.err.contains("another participant"));
        QCOMPARE(ReadBytes(m_shared), before);
        QCOMPARE(ReadBytes(doc), docBefore);

        // The holder crashes: its lock goes with it.
        ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(p.merge().status, MergeResult::Filled);
        QCOMPARE(ViewSharedFile(m_shared).keys.size(), 1);
    }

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
        QCOMPARE(after.Items->Item(after.Items->FindByKey(mineKey))->ItemShared, qint16(SharedInFile));
        QVERIFY(after.LastShareTime > lastShare);
        QCOMPARE(after.Settings.folders.size(), size_t(1));
        QCOMPARE(after.Settings.folders[0].key, QStringLiteral("Team folder"));
        QCOMPARE(QFile::permissions(doc) & 0x0077, QFileDevice::Permissions());
        QCOMPARE(ViewSharedFile(m_shared).keys.size(), 2);
    }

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
        if (situation == QLatin1String("other"))
            doc = makeDocument(QStringLiteral("Other.nbx"), true, path(QStringLiteral("Elsewhere.nbs")));
        else if (situation == QLatin1String("off"))
            doc = makeDocument(QStringLiteral("Off.nbx"), false);
        else if (situation == QLatin1String("none"))
            doc = makeDocument(QStringLiteral("None.nbx"), true, QStringLiteral(""));
        else
            doc = makeDocument(QStringLiteral("Doc.nbx"));
        if (situation == QLatin1String("garbage"))
            QVERIFY(WriteBytes(doc, QByteArray("\x05\x00garbage", 9)));
        if (situation == QLatin1String("damaged"))
            QVERIFY(WriteBytes(m_shared, QByteArray("\x56\x00\x05\x00\x00\x00short", 11)));
        if (situation == QLatin1String("newer"))
            QVERIFY(WriteBytes(m_shared, QByteArray("\x57\x00\x00\x00\x00\x00", 6)));
        std::unique_ptr<QLockFile> programLock;
        if (situation == QLatin1String("locked")) {
            programLock = TryLockDocument(doc);
            QVERIFY(programLock);
        }
        const QByteArray docBefore = ReadBytes(doc);
        const QByteArray sharedBefore = ReadBytes(m_shared);

        const Run r = tool({ QStringLiteral("share"), doc, m_shared });
        QCOMPARE(r.code, code);
        QVERIFY2(QString::fromUtf8(r.err).contains(says), r.err.constData());
        QCOMPARE(ReadBytes(doc), docBefore);
        QCOMPARE(ReadBytes(m_shared), sharedBefore);
    }
};

QTEST_GUILESS_MAIN(TestShareProcesses)
#include "test_share_processes.moc"
