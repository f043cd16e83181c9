// Sharing between two or three documents in one process: the merge rules,
// the sharing states, withdrawal, choosing another file, and the guards.

#include "SharingFixtures.h"
#include "TestSupport.h"

#include "model/ItemVocabulary.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

// Participants sharing one file merge in turn, with the clock moved by hand between steps. Each
// test checks the items, their sharing states and the file's records afterwards.
class TestSharedMerge : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // One file shared by every participant in a test, emptied again by init().
    QString m_shared;
    // The pinned start time; all item dates in these tests are offsets from it.
    QDateTime m_base;

    // Gives the start time on the same day-based scale as ItemDate.
    double base() const { return DateToDouble(m_base); }
    // Turns seconds into fractions of a day. For example, seconds(3600) = 3600 / 86400 ≈ 0.0417,
    // and seconds(1) ≈ 0.0000116.
    static double seconds(double s) { return s / 86400.0; }

private Q_SLOTS:
    void init()
    {
        m_base = QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0));
        Clock::setNow(m_base);
        m_shared = QDir(m_dir.path()).filePath(QStringLiteral("Team.nbs"));
        // m_dir lasts for the whole test object, so the file is removed and written empty again
        // for each test function.
        QFile::remove(m_shared);
        QVERIFY(WriteBytes(m_shared, QByteArray()));
    }
    void cleanup() { Clock::reset(); }

    // Shared items reach B with their folders. Missing folders are added to B's stored list, or,
    // when an EnsureFolder hook is given, passed to it instead.
    void sharedItemReachesOtherParticipantWithItsFolder()
    {
        Participant a(m_shared);
        Participant b(m_shared);
        // B already has "Existing", so the merge must not add it a second time.
        b.state.Settings.folders.push_back(FolderNode { QStringLiteral("Existing"), QString(), true });
        const QString budget = a.add(QStringLiteral("Budget"), QStringLiteral("Projects"));
        const QString everywhere = a.add(QStringLiteral("Anywhere"), QStringLiteral("My Folders"));
        const QString agenda = a.add(QStringLiteral("Agenda note"), QStringLiteral("Existing"));
        // Never shared, so it never reaches B; B ends with three items, not four.
        a.add(QStringLiteral("Private"), QStringLiteral("Secret folder"));
        for (const QString& k : { budget, everywhere, agenda })
            a.share(k);
        QCOMPARE(a.find(budget)->ItemShared, qint16(SharedMarked));

        // Ten seconds later, so the share stamps and the merge do not happen at the same instant.
        Clock::advance(10);
        QCOMPARE(a.merge().status, MergeResult::Filled);
        QCOMPARE(a.keysWithState(SharedInFile), (QSet<QString> { budget, everywhere, agenda }));
        QCOMPARE(RawSharedStates(ReadBytes(m_shared)), (QList<qint16> { 1, 1, 1 }));

        const MergeResult r = b.merge();
        QCOMPARE(r.status, MergeResult::Merged);
        QCOMPARE(r.added, 3);
        QCOMPARE(b.items().count(), 3);
        QCOMPARE(b.find(budget)->subject, QStringLiteral("Budget"));
        QCOMPARE(b.find(budget)->ItemShared, qint16(SharedInFile));
        // Only the missing folder is made, under "My Folders"; "All Folders"
        // and folders already there are not.
        QCOMPARE(b.state.Settings.folders.size(), size_t(2));
        QCOMPARE(b.state.Settings.folders[0].key, QStringLiteral("Existing"));
        QCOMPARE(b.state.Settings.folders[1].key, QStringLiteral("Projects"));
        QCOMPARE(b.state.Settings.folders[1].parent, QString());

        // The next merge adds nothing twice.
        Clock::advance(60);
        // Incoming items are matched by key, so a second merge adds none of them again.
        const MergeResult again = b.merge();
        QCOMPARE(again.added, 0);
        QCOMPARE(b.items().count(), 3);

        // A window's folder tree is asked instead of the stored list.
        Participant c(m_shared);
        QStringList asked;
        SharingHooks hooks;
        hooks.EnsureFolder = [&asked](const QString& key) { asked.append(key); };
        // With the hook, every folder the three items need is passed to it, including "All
        // Folders" and "Existing". The stored list stays empty.
        QCOMPARE(c.merge(hooks).status, MergeResult::Merged);
        asked.sort();
        QCOMPARE(asked,
            (QStringList {
                QStringLiteral("All Folders"), QStringLiteral("Existing"), QStringLiteral("Projects") }));
        QVERIFY(c.state.Settings.folders.empty());
    }

    // The file's copy is dated fileOffset seconds after the local one and has "file" as subject. A
    // copy more than a second newer wins. Within one second, the subject that sorts first wins.
    // For example, "file" beats "local", but "a local" beats "file". A withdrawal wins even
    // against a copy an hour newer.
    void laterCopyWins_data()
    {
        QTest::addColumn<double>("fileOffset"); // seconds after the local ItemDate
        QTest::addColumn<qint16>("localState");
        QTest::addColumn<QString>("localSubject"); // the file's copy says "file"
        QTest::addColumn<QString>("expected"); // "file", "local" or "" (gone)

        const QString local = QStringLiteral("local");
        QTest::newRow("file copy a second later wins")
            << 1.0 << qint16(SharedInFile) << local << QStringLiteral("file");
        QTest::newRow("file copy an hour later wins")
            << 3600.0 << qint16(SharedInFile) << local << QStringLiteral("file");
        QTest::newRow("older file copy loses") << -1.0 << qint16(SharedInFile) << local << QStringLiteral("local");
        // Within one second the content that sorts first wins, on every machine.
        QTest::newRow("equal times, file copy sorts first")
            << 0.0 << qint16(SharedInFile) << local << QStringLiteral("file");
        QTest::newRow("same second, file copy sorts first")
            << 0.4 << qint16(SharedInFile) << local << QStringLiteral("file");
        QTest::newRow("equal times, local copy sorts first")
            << 0.0 << qint16(SharedInFile) << QStringLiteral("a local") << QStringLiteral("local");
        QTest::newRow("same second, local copy sorts first")
            << -0.4 << qint16(SharedInFile) << QStringLiteral("a local") << QStringLiteral("local");
        // A private local copy does not block a newer file copy with the same key.
        QTest::newRow("newer copy beats a private local copy")
            << 5.0 << qint16(SharedPrivate) << local << QStringLiteral("file");
        QTest::newRow("newer local marked copy stays")
            << -5.0 << qint16(SharedMarked) << local << QStringLiteral("local");
        QTest::newRow("withdrawal beats a newer copy")
            << 3600.0 << qint16(SharedWithdrawn) << local << QString();
    }

    // Places one file copy and one local copy with the same key, merges, and checks which subject
    // both sides end with. An empty expected value means the item must be gone from both the
    // document and the file.
    void laterCopyWins()
    {
        QFETCH(double, fileOffset);
        QFETCH(qint16, localState);
        QFETCH(QString, localSubject);
        QFETCH(QString, expected);

        const QString key = QStringLiteral("1111122222333334444455555");
        auto fileCopy = MakeSharedItem(key, QStringLiteral("file"), base() + seconds(fileOffset));
        QVERIFY(WriteBytes(m_shared, SharedImage({ fileCopy.get() })));

        Participant p(m_shared);
        auto local = MakeSharedItem(key, localSubject, base());
        local->ItemShared = localState;
        p.items().Add(std::move(local));

        QCOMPARE(p.merge().status, MergeResult::Merged);
        const FileView after = ViewSharedFile(m_shared);
        QVERIFY(after.ok);
        if (expected.isEmpty()) {
            QCOMPARE(p.find(key), nullptr);
            QVERIFY(after.keys.isEmpty());
            return;
        }
        const QString subject = expected == QLatin1String("local") ? localSubject : expected;
        QCOMPARE(p.items().count(), 1);
        QCOMPARE(p.find(key)->subject, subject);
        // A private local copy that wins stays out of the file; in every other case the file holds
        // exactly the winner's subject.
        if (localState == SharedPrivate && expected == QLatin1String("local")) {
            QVERIFY(after.keys.isEmpty());
        } else {
            QCOMPARE(after.subjects, QStringList { subject });
        }
    }

    // Copies the same in everything the user wrote tie whatever this machine
    // keeps of its own (the next alarm, the editor's window state and page):
    // the local copy stays as it is and the file is not rewritten. A partner's
    // newer copy replaces the local one but not this machine's quick link.
    void ownFieldsNeitherDecideNorGetLost_data()
    {
        // Each field is set to 2 or 0 locally against 1 in the file, always at the same date. The
        // last row instead gives the file's copy a date 5 seconds later and a new subject.
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("localValue"); // the file's copy holds 1
        QTest::addColumn<double>("fileOffset"); // seconds after the local ItemDate

        for (const char* field : { "NextAlarm", "windowState", "ItemTabSelected" }) {
            QTest::addRow("%s higher here", field) << QString::fromLatin1(field) << 2 << 0.0;
            QTest::addRow("%s lower here", field) << QString::fromLatin1(field) << 0 << 0.0;
        }
        QTest::newRow("newer partner copy") << QString() << 1 << 5.0;
    }

    void ownFieldsNeitherDecideNorGetLost()
    {
        QFETCH(QString, field);
        QFETCH(int, localValue);
        QFETCH(double, fileOffset);

        // Sets only the field this row names. NextAlarm is stored as 45000 plus the value, so the
        // three alarm values stay distinct.
        auto setField = [&field](clsItem& it, int value) {
            if (field == QLatin1String("NextAlarm"))
                it.NextAlarm = 45000 + value;
            else if (field == QLatin1String("windowState"))
                it.windowState = qint16(value);
            else if (field == QLatin1String("ItemTabSelected"))
                it.ItemTabSelected = qint16(value);
        };
        const QString key = QStringLiteral("1111122222333334444455555");
        auto fileCopy = MakeSharedItem(key, QStringLiteral("Plan"), base() + seconds(fileOffset));
        // Only the newer copy gets another subject, so that its win shows in the result.
        if (fileOffset > 0)
            fileCopy->subject = QStringLiteral("Partner's plan");
        setField(*fileCopy, 1);
        QVERIFY(WriteBytes(m_shared, SharedImage({ fileCopy.get() })));
        const QByteArray before = ReadBytes(m_shared);

        Participant p(m_shared);
        auto local = MakeSharedItem(key, QStringLiteral("Plan"), base());
        setField(*local, localValue);
        // The file's record has no quick link, and a read never brings one in. The local 3 must
        // survive whichever copy wins.
        local->QuickLinkIndex = 3;
        p.items().Add(std::move(local));

        QCOMPARE(p.merge().status, MergeResult::Merged);
        const clsItem* after = p.find(key);
        QVERIFY(after);
        QCOMPARE(after->QuickLinkIndex, qint16(3));
        if (fileOffset > 0) {
            QCOMPARE(after->subject, QStringLiteral("Partner's plan"));
            return;
        }
        // At equal dates the fields kept per machine do not count as a change. The file is not
        // rewritten, and the local values stay as they were.
        QCOMPARE(ReadBytes(m_shared), before);
        auto expected = MakeSharedItem(key, QStringLiteral("Plan"), base());
        setField(*expected, localValue);
        QCOMPARE(after->NextAlarm, expected->NextAlarm);
        QCOMPARE(after->windowState, expected->windowState);
        QCOMPARE(after->ItemTabSelected, expected->ItemTabSelected);
    }

    // Before the shared file is written, temporaries that killed writers left
    // beside it go; look-alikes and one made after the lock was taken stay.
    void staleTemporariesBesideTheSharedFile_data()
    {
        // A stale temporary is a ".", then six characters, with a modification time older than the
        // lock. The rows vary one condition each against that pattern.
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("old");
        QTest::addColumn<bool>("removed");
        QTest::newRow("killed writer's") << ".Ab12Cd" << true << true;
        QTest::newRow("made after the lock") << ".Ab12Cd" << false << false;
        QTest::newRow("a word") << ".backup" << true << false;
        QTest::newRow("too short") << ".Ab12C" << true << false;
        QTest::newRow("not after a dot") << "Ab12Cd" << true << false;
    }

    void staleTemporariesBesideTheSharedFile()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, old);
        QFETCH(bool, removed);
        const QString temp = m_shared + suffix;
        QVERIFY(WriteBytes(temp, QByteArray(64, 'x')));
        QFile f(temp);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Real time is used here, not the pinned clock, because the OS sets the file times that
        // are compared. ±600 seconds puts the file well before or well after the lock is taken.
        QVERIFY(f.setFileTime(
            QDateTime::currentDateTime().addSecs(old ? -600 : 600), QFileDevice::FileModificationTime));
        f.close();

        Participant a(m_shared);
        // Sharing one item makes the merge write the file, which is the step that clears stale
        // temporaries.
        a.share(a.add(QStringLiteral("Budget")));
        Clock::advance(10);
        QCOMPARE(a.merge().status, MergeResult::Filled);
        QCOMPARE(ViewSharedFile(m_shared).subjects, QStringList { QStringLiteral("Budget") });
        QCOMPARE(QFileInfo::exists(temp), !removed);
        // Removes a kept look-alike so that the next row starts with the file alone.
        QFile::remove(temp);
    }

    // Two participants change one item within the same second. Whichever
    // merges first, both end on one text and the file stops being rewritten.
    void sameSecondEditsSettleOnOneText_data()
    {
        QTest::addColumn<bool>("aFirst");
        QTest::newRow("A merges first") << true;
        QTest::newRow("B merges first") << false;
    }

    // Both edits happen at the same clock time, so content breaks the tie: "A's plan" sorts before
    // "B's plan" whichever participant merges first. Three rounds let both sides settle on it.
    void sameSecondEditsSettleOnOneText()
    {
        QFETCH(bool, aFirst);
        Participant a(m_shared), b(m_shared);
        const QString x = a.add(QStringLiteral("Plan"));
        a.share(x);
        QCOMPARE(a.merge().status, MergeResult::Filled);
        QCOMPARE(b.merge().status, MergeResult::Merged);

        Clock::advance(60);
        a.edit(x, QStringLiteral("A's plan"));
        b.edit(x, QStringLiteral("B's plan"));
        Participant& first = aFirst ? a : b;
        Participant& second = aFirst ? b : a;
        for (int round = 0; round < 3; ++round) {
            QCOMPARE(first.merge().status, MergeResult::Merged);
            QCOMPARE(second.merge().status, MergeResult::Merged);
        }
        QCOMPARE(a.find(x)->subject, QStringLiteral("A's plan"));
        QCOMPARE(b.find(x)->subject, QStringLiteral("A's plan"));
        QCOMPARE(ViewSharedFile(m_shared).subjects, QStringList { QStringLiteral("A's plan") });
        // Settled: further merges leave the file as it is.
        const QByteArray bytes = ReadBytes(m_shared);
        const QDateTime modified = QFileInfo(m_shared).fileTime(QFileDevice::FileModificationTime);
        // The pause lets a further rewrite show as a changed modification time as well as in the
        // bytes.
        QThread::msleep(20);
        a.merge();
        b.merge();
        QCOMPARE(ReadBytes(m_shared), bytes);
        QCOMPARE(QFileInfo(m_shared).fileTime(QFileDevice::FileModificationTime), modified);
    }

    void mergeEqualsPlacingOneRecordAtATime_data()
    {
        // Fixed seeds make each row's records and local items the same on every run.
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : { 1u, 2u, 3u, 4u, 5u, 6u })
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }

    // The merge places all records in one batch; the result must be exactly
    // what AddShared gives record by record, order of equal items included.
    void mergeEqualsPlacingOneRecordAtATime()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        // Gives 25-digit keys. For example, key(3) is twenty zeros followed by 10003.
        auto key = [](int k) { return QStringLiteral("%1").arg(10000 + k, 25, 10, QLatin1Char('0')); };
        // Derives every sort field from r with small ranges (3 subjects, 2 priorities, 4 folders,
        // 4 one-second dates), so equal sort keys are common. RichString keeps r so that
        // equal-looking copies can still be told apart.
        auto fill = [&](clsItem& it, int k, quint32 r) {
            it.ItemKey = key(k);
            // Few distinct sort keys, so that equal items are common.
            it.subject = QStringLiteral("S%1").arg(r % 3);
            it.priority = (r / 3) % 2 ? QStringLiteral("Task") : QStringLiteral("Web");
            it.Project = QStringLiteral("F%1").arg(r % 4);
            it.ItemDate = base() + seconds((r / 7) % 4);
            it.RichString = QString::number(r); // tells copies apart
        };

        std::vector<std::unique_ptr<clsItem>> records;
        // Sixty records drawn from forty keys, so the file holds several records with the same
        // key.
        for (int i = 0; i < 60; ++i) {
            auto it = std::make_unique<clsItem>();
            fill(*it, int(random.bounded(40)), random.generate()); // keys repeat inside the file
            records.push_back(std::move(it));
        }
        std::vector<clsItem*> raw;
        for (auto& r : records)
            raw.push_back(r.get());
        QVERIFY(WriteBytes(m_shared, SharedImage(raw)));

        Participant batch(m_shared), single(m_shared);
        // Twenty even keys, built the same way in both participants. A state of r % 4 − 1 ranges
        // from −1 to 2; for example, r = 6 gives 1.
        for (int k = 0; k < 40; k += 2) {
            const quint32 r = random.generate();
            const qint16 state = qint16(int(r % 4) - 1);
            for (Participant* p : { &batch, &single }) {
                auto it = std::make_unique<clsItem>();
                fill(*it, k, r);
                it->ItemShared = state;
                p->items().Add(std::move(it));
            }
        }

        QStringList asked;
        SharingHooks hooks;
        hooks.EnsureFolder = [&asked](const QString& f) { asked.append(f); };
        const MergeResult merged = batch.merge(hooks);
        QCOMPARE(merged.status, MergeResult::Merged);

        QStringList askedSingly;
        // The same image is read again and placed one record at a time. The folder callback
        // collects requests in order, so the order is compared too, not just the set.
        SharedFileContents c = ReadSharedFile(SharedImage(raw));
        int added = 0;
        for (auto& it : c.items)
            added
                += AddShared(single.items(), std::move(it), [&](const QString& f) { askedSingly.append(f); });
        QCOMPARE(merged.added, added);
        QCOMPARE(asked, askedSingly);

        // Each item is shown as key, RichString and TempFlag, so the comparison covers which copy
        // won, the order of equal items and the marks the merge leaves.
        auto sequence = [](clsItems& items) {
            QStringList s;
            for (int i = 1; i <= items.count(); ++i) {
                const clsItem* it = items.Item(i);
                s.append(it->ItemKey + QLatin1Char('/') + it->RichString + QLatin1Char('/')
                    + QString::number(it->TempFlag));
            }
            return s;
        };
        // Finish the single side as the merge does: drop the shared items the
        // file no longer holds, then write.
        clsItems& s = single.items();
        // Walks backwards so that removing item i does not shift the items still to be visited. It
        // removes in-file items that no record touched this round, whose TempFlag is still 0.
        for (int i = s.count(); i >= 1; --i) {
            if (s.Item(i)->ItemShared == SharedInFile && s.Item(i)->TempFlag == 0)
                s.Remove(i);
        }
        QVERIFY(WriteSharedFile(single.state).ok);
        QCOMPARE(sequence(batch.items()), sequence(single.items()));
    }

    // C edits at +60 s and B at +120 s. C merges after B with the older edit and loses, so A, B, C
    // and the file all end with B's edit.
    void editsSpreadAndOlderEditsNeverWin()
    {
        Participant a(m_shared), b(m_shared), c(m_shared);
        const QString x = a.add(QStringLiteral("Plan"));
        a.share(x);
        QCOMPARE(a.merge().status, MergeResult::Filled);
        QCOMPARE(b.merge().status, MergeResult::Merged);
        QCOMPARE(c.merge().status, MergeResult::Merged);
        QCOMPARE(c.find(x)->subject, QStringLiteral("Plan"));

        // C edits first, B a minute later; B merges first, C last.
        Clock::advance(60);
        c.edit(x, QStringLiteral("C's edit"));
        Clock::advance(60);
        b.edit(x, QStringLiteral("B's edit"));
        Clock::advance(60);
        QCOMPARE(b.merge().status, MergeResult::Merged);
        QCOMPARE(c.merge().status, MergeResult::Merged);
        QCOMPARE(a.merge().status, MergeResult::Merged);
        for (Participant* p : { &a, &b, &c })
            QCOMPARE(p->find(x)->subject, QStringLiteral("B's edit"));
        QCOMPARE(ViewSharedFile(m_shared).subjects, QStringList { QStringLiteral("B's edit") });
    }

    // B withdraws X. The withdrawal removes X from the file and then from every participant, even
    // though A edits X after it. Y stays everywhere.
    void withdrawalSpreadsAndDisappearsEverywhere()
    {
        Participant a(m_shared), b(m_shared), c(m_shared);
        const QString x = a.add(QStringLiteral("To withdraw"));
        const QString y = a.add(QStringLiteral("To keep"));
        a.share(x);
        a.share(y);
        a.merge();
        b.merge();
        c.merge();
        QVERIFY(c.find(x));

        Clock::advance(60);
        // Returns true for a shared item when sharing is on: the item is kept as a withdrawal
        // instead of being removed.
        QVERIFY(DeleteOrWithdrawItemAt(b.items(), b.items().FindByKey(x), true));
        clsItem* withdrawn = b.find(x);
        QVERIFY(withdrawn);
        QCOMPARE(withdrawn->ItemShared, qint16(SharedWithdrawn));
        QCOMPARE(withdrawn->Done, qint16(1));
        // The withdrawal is stamped with the current time and marked done, as the checks above
        // require.
        QCOMPARE(withdrawn->ItemDate, Clock::nowDouble());

        // A edits X after the withdrawal: the withdrawal still wins.
        Clock::advance(60);
        a.edit(x, QStringLiteral("Edited after withdrawal"));
        // C merges before B has written the withdrawal, so the file still holds X and nothing is
        // removed yet.
        QCOMPARE(c.merge().removed, 0);
        QVERIFY(c.find(x));

        const MergeResult rb = b.merge();
        QCOMPARE(rb.status, MergeResult::Merged);
        // B's merge writes the withdrawal and then drops its own withdrawn copy, so the file keeps
        // only Y.
        QCOMPARE(rb.withdrawn, 1);
        QCOMPARE(b.find(x), nullptr);
        QCOMPARE(ViewSharedFile(m_shared).keys, QStringList { y });
        const MergeResult ra = a.merge();
        QCOMPARE(ra.removed, 1);
        QCOMPARE(a.find(x), nullptr);
        QCOMPARE(c.merge().removed, 1);
        QCOMPARE(c.find(x), nullptr);

        // Nothing comes back at later merges.
        for (Participant* p : { &a, &b, &c }) {
            p->merge();
            QCOMPARE(p->find(x), nullptr);
            QVERIFY(p->find(y));
        }
        QCOMPARE(ViewSharedFile(m_shared).keys, QStringList { y });
    }

    // A merge finds what the file lost from marks of its own: marks left by
    // an import or an earlier merge keep nothing alive.
    void leftoverMarksKeepNoGoneItem()
    {
        // A hand-set TempFlag of −1 on B's copy stands for a mark left by an earlier step. B's
        // merge must still see that X left the file and remove it.
        Participant a(m_shared), b(m_shared);
        const QString x = a.add(QStringLiteral("Withdrawn elsewhere"));
        a.share(x);
        a.merge();
        b.merge();
        clsItem* copy = b.find(x);
        QVERIFY(copy);
        copy->TempFlag = -1;

        Clock::advance(60);
        QVERIFY(DeleteOrWithdrawItemAt(a.items(), a.items().FindByKey(x), true));
        a.merge();
        const MergeResult rb = b.merge();
        QCOMPARE(rb.removed, 1);
        QCOMPARE(b.find(x), nullptr);
        QVERIFY(ViewSharedFile(m_shared).keys.isEmpty());
    }

    // With sharing off, deleting removes only B's copy and returns false, so the next merge brings
    // X back from the file. A private item is removed and gives false even with sharing on.
    void deletingWithSharingOffRemovesOnlyTheLocalCopy()
    {
        Participant a(m_shared), b(m_shared);
        const QString x = a.add(QStringLiteral("Shared"));
        a.share(x);
        a.merge();
        b.merge();
        QVERIFY(!DeleteOrWithdrawItemAt(b.items(), b.items().FindByKey(x), false));
        QCOMPARE(b.find(x), nullptr);
        QCOMPARE(b.merge().added, 1);
        QVERIFY(b.find(x));
        QVERIFY(a.find(x));
        // A private item is removed even with sharing on.
        const QString own = b.add(QStringLiteral("Own"));
        QVERIFY(!DeleteOrWithdrawItemAt(b.items(), b.items().FindByKey(own), true));
        QCOMPARE(b.find(own), nullptr);
    }

    // Zero bytes and six zero bytes (version 0, count 0) both count as an empty file.
    void emptyFileIsFilled_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zero bytes") << QByteArray();
        QTest::newRow("only zero bytes") << QByteArray(6, '\0');
    }

    // Filling an empty file writes the marked and in-file items (written is 2). It drops the
    // withdrawn item, leaves the private one private and turns the mark into the in-file state.
    // LastShareTime is left as it was, unlike a Merged run.
    void emptyFileIsFilled()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(WriteBytes(m_shared, bytes));
        Participant a(m_shared);
        const QString marked = a.add(QStringLiteral("Marked"), QStringLiteral("My Folders"), SharedMarked);
        const QString inFile = a.add(QStringLiteral("In file"), QStringLiteral("My Folders"), SharedInFile);
        const QString gone
            = a.add(QStringLiteral("Withdrawn"), QStringLiteral("My Folders"), SharedWithdrawn);
        const QString own = a.add(QStringLiteral("Private"));
        const double lastShare = a.state.LastShareTime;

        const MergeResult r = a.merge();
        QCOMPARE(r.status, MergeResult::Filled);
        QCOMPARE(r.written, 2);
        const FileView v = ViewSharedFile(m_shared);
        QVERIFY(v.ok);
        QCOMPARE(QSet<QString>(v.keys.begin(), v.keys.end()), (QSet<QString> { marked, inFile }));
        QCOMPARE(a.find(gone), nullptr);
        QCOMPARE(a.find(own)->ItemShared, qint16(SharedPrivate));
        QCOMPARE(a.find(marked)->ItemShared, qint16(SharedInFile));
        QCOMPARE(a.state.LastShareTime, lastShare);
    }

    void choosingAnotherFileLetsItsCopiesWin()
    {
        Participant a(m_shared);
        const QString x = a.add(QStringLiteral("Mine, recent"));
        a.share(x);
        const QString m = a.add(QStringLiteral("Marked"));
        a.share(m);
        a.merge();
        const QString own = a.add(QStringLiteral("Private"));
        const double ownDate = a.find(own)->ItemDate;

        // The other file holds an older copy of X.
        const QString other = QDir(m_dir.path()).filePath(QStringLiteral("Other.nbs"));
        // The other file's copy is dated 2000-01-01, older than the local copy.
        auto old
            = MakeSharedItem(x, QStringLiteral("The other file's copy"), DateToDouble(QDate(2000, 1, 1)));
        QVERIFY(WriteBytes(other, SharedImage({ old.get() })));

        // Without choosing, the newer local copy would stay.
        {
            Participant control(other);
            auto local = MakeSharedItem(x, QStringLiteral("Mine, recent"), base());
            control.items().Add(std::move(local));
            const QByteArray before = ReadBytes(other);
            control.merge();
            QCOMPARE(control.find(x)->subject, QStringLiteral("Mine, recent"));
            QVERIFY(WriteBytes(other, before));
        }

        // Every shared item becomes private and is dated 1990-01-01 at midnight, older than any
        // copy in a file. Items that were already private keep their date.
        MakeItemsPrivate(a.items());
        const double longAgo = DateToDouble(QDate(1990, 1, 1), QTime(0, 0));
        for (const QString& k : { x, m }) {
            QCOMPARE(a.find(k)->ItemShared, qint16(SharedPrivate));
            QCOMPARE(a.find(k)->ItemDate, longAgo);
        }
        QCOMPARE(a.find(own)->ItemDate, ownDate);

        a.state.SharedFilePath = other;
        // The other file's copy from 2000 now beats the 1990 local copy and comes in as in-file. M
        // is not in that file and stays private.
        QCOMPARE(a.merge().status, MergeResult::Merged);
        QCOMPARE(a.find(x)->subject, QStringLiteral("The other file's copy"));
        QCOMPARE(a.find(x)->ItemShared, qint16(SharedInFile));
        QCOMPARE(ViewSharedFile(other).keys, QStringList { x });
        QCOMPARE(a.find(m)->ItemShared, qint16(SharedPrivate));
    }

    void noMergeWhenNotAllowed_data()
    {
        QTest::addColumn<int>("windows");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("hasFile");
        QTest::newRow("an item window is open") << 1 << true << true;
        QTest::newRow("two item windows are open") << 2 << true << true;
        QTest::newRow("a modal box is open") << 0 << false << true;
        QTest::newRow("no shared file") << 0 << true << false;
    }

    // When an item window is open, Idle is false or there is no file path, the merge returns
    // Skipped. It shows no status and changes nothing, and it leaves Idle as it was.
    void noMergeWhenNotAllowed()
    {
        QFETCH(int, windows);
        QFETCH(bool, idle);
        QFETCH(bool, hasFile);
        auto other
            = MakeSharedItem(QStringLiteral("9999988888777776666655555"), QStringLiteral("Incoming"), base());
        const QByteArray bytes = SharedImage({ other.get() });
        QVERIFY(WriteBytes(m_shared, bytes));

        // An empty path stands for a document with no shared file.
        Participant p(hasFile ? m_shared : QString());
        const QString marked = p.add(QStringLiteral("Marked"), QStringLiteral("My Folders"), SharedMarked);
        const QString gone
            = p.add(QStringLiteral("Withdrawn"), QStringLiteral("My Folders"), SharedWithdrawn);
        p.state.OpenItemWindows = qint16(windows);
        p.state.Idle = idle;
        int statusCalls = 0;
        SharingHooks hooks;
        hooks.ShowStatus = [&statusCalls](const QString&) { ++statusCalls; };

        QCOMPARE(p.merge(hooks).status, MergeResult::Skipped);
        QCOMPARE(p.state.Idle, idle);
        QCOMPARE(statusCalls, 0);
        QCOMPARE(ReadBytes(m_shared), bytes);
        QCOMPARE(p.items().count(), 2);
        QCOMPARE(p.find(marked)->ItemShared, qint16(SharedMarked));
        QCOMPARE(p.find(gone)->ItemShared, qint16(SharedWithdrawn));
    }

    // The status is set to "Updating shared items..." and then cleared with an empty string. Every
    // hook call during the merge sees Idle false, and Idle is true again afterwards.
    void mergeShowsStatusAndRestoresIdle()
    {
        Participant p(m_shared);
        QStringList shown;
        bool idleDuring = true;
        SharingHooks hooks;
        hooks.ShowStatus = [&](const QString& text) {
            shown.append(text);
            idleDuring = idleDuring && p.state.Idle;
        };
        hooks.EnsureFolder = [&](const QString&) { idleDuring = idleDuring && p.state.Idle; };
        p.merge(hooks);
        QCOMPARE(shown, (QStringList { QStringLiteral("Updating shared items..."), QString() }));
        QVERIFY(!idleDuring);
        QVERIFY(p.state.Idle);
    }

    // The first merge fills the empty file. A later Merged run sets LastShareTime to now, and a
    // Busy run leaves it unchanged.
    void lastShareTimeMarksCompletedMerges()
    {
        Participant p(m_shared);
        p.merge(); // fills the empty file
        const double before = p.state.LastShareTime;
        Clock::advance(300);
        QCOMPARE(p.merge().status, MergeResult::Merged);
        QCOMPARE(p.state.LastShareTime, Clock::nowDouble());
        QVERIFY(p.state.LastShareTime > before);

        // A merge that could not take the lock leaves it.
        auto held = TryLockSharedFile(m_shared);
        QVERIFY(held);
        Clock::advance(300);
        const double completed = p.state.LastShareTime;
        QCOMPARE(p.merge().status, MergeResult::Busy);
        QCOMPARE(p.state.LastShareTime, completed);
    }

    void shareCommand_data()
    {
        QTest::addColumn<qint16>("initial");
        QTest::addColumn<qint16>("after");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("stamped");

        // The numbers are the sharing states: 0 private, 2 marked, 1 in file, −1 withdrawn.
        // stamped means the share command sets ItemDate to now.
        QTest::newRow("private becomes marked") << qint16(0) << qint16(2) << 1 << true;
        QTest::newRow("marked becomes private") << qint16(2) << qint16(0) << 1 << false;
        QTest::newRow("shared is withdrawn, a private copy kept") << qint16(1) << qint16(-1) << 2 << true;
        QTest::newRow("withdrawn stays withdrawn") << qint16(-1) << qint16(-1) << 1 << false;
    }

    // Applies the share command once, two minutes after the item was made, and checks the new
    // state, item count, date stamp, reminder, Done flag and sort order.
    void shareCommand()
    {
        QFETCH(qint16, initial);
        QFETCH(qint16, after);
        QFETCH(int, count);
        QFETCH(bool, stamped);

        Participant p(m_shared);
        const QString key = p.add(QStringLiteral("Item"), QStringLiteral("Work"), initial);
        p.find(key)->xReminder = QStringLiteral("15 Minutes");
        const double created = p.find(key)->ItemDate;
        Clock::advance(120);
        p.share(key);

        QCOMPARE(p.items().count(), count);
        clsItem* it = p.find(key);
        QCOMPARE(it->ItemShared, after);
        QCOMPARE(it->ItemDate, stamped ? Clock::nowDouble() : created);
        QVERIFY(p.items().isSorted());
        // Marking a private item resets its reminder to kWarningNone; every other state keeps "15
        // Minutes".
        if (initial == SharedPrivate)
            QCOMPARE(it->xReminder, QString(kWarningNone));
        else
            QCOMPARE(it->xReminder, QStringLiteral("15 Minutes"));
        QCOMPARE(it->Done, qint16(initial == SharedInFile ? 1 : 0));

        if (initial == SharedInFile) {
            // The private copy: a new key, the same contents, now.
            clsItem* copy = nullptr;
            // After a withdrawal there are exactly two items, so the one whose key differs is the
            // private copy.
            for (int i = 1; i <= p.items().count(); ++i) {
                if (p.items().Item(i)->ItemKey != key)
                    copy = p.items().Item(i);
            }
            QVERIFY(copy);
            QVERIFY(!copy->ItemKey.isEmpty());
            QCOMPARE(copy->subject, QStringLiteral("Item"));
            QCOMPARE(copy->Project, QStringLiteral("Work"));
            QCOMPARE(copy->ItemShared, qint16(SharedPrivate));
            QCOMPARE(copy->ItemDate, Clock::nowDouble());
            QCOMPARE(copy->Done, qint16(0));

            // The next write drops the withdrawn one; the copy stays private.
            QCOMPARE(p.merge().status, MergeResult::Filled);
            QCOMPARE(p.items().count(), 1);
            QCOMPARE(p.items().Item(1)->ItemKey, copy->ItemKey);
            QVERIFY(ViewSharedFile(m_shared).keys.isEmpty());
        }
    }

    // A file one version above 86 is refused at every merge with a critical "Sharing error" box.
    // The lock is already released while the box is shown, and the file and the local marks stay
    // as they were.
    void newerFileIsRefusedAtEveryMerge()
    {
        QByteArray bytes("\x57\x00\x01\x00\x00\x00garbage", 12); // version 87
        QVERIFY(WriteBytes(m_shared, bytes));
        Participant p(m_shared);
        p.add(QStringLiteral("Marked"), QStringLiteral("My Folders"), SharedMarked);

        QStringList titles;
        QList<int> styles;
        QString prompt;
        bool lockFreeWhileShown = false;
        // The handler stands in for the message box: it records each call, tests the lock while
        // the box would be open and answers OK.
        SetMessageHandler([&](const QString& text, int style, const QString& title) {
            prompt = text;
            titles.append(title);
            styles.append(style);
            // Nobody waits on the lock while the box is open.
            lockFreeWhileShown = TryLockSharedFile(m_shared) != nullptr;
            return int(vbOK);
        });
        QCOMPARE(p.merge().status, MergeResult::TooNew);
        QCOMPARE(p.merge().status, MergeResult::TooNew);
        // Clears the handler so that later tests do not use this lambda, whose captures no longer
        // exist after this function.
        SetMessageHandler({});

        QCOMPARE(titles, (QStringList { QStringLiteral("Sharing error"), QStringLiteral("Sharing error") }));
        QCOMPARE(styles.first(), int(vbCritical));
        QCOMPARE(prompt,
            QStringLiteral(
                "The file you are currently sharing was created by a newer version of Nimbledesk. You "
                "must upgrade your version of Nimbledesk in order to share the file."));
        QVERIFY(lockFreeWhileShown);
        QCOMPARE(ReadBytes(m_shared), bytes);
        QCOMPARE(p.keysWithState(SharedMarked).size(), 1);
        QVERIFY(p.state.Idle);
    }

    // A path that does not exist gives Failed. The merge creates neither the file nor a lock
    // beside it, and the item keeps its in-file state.
    void missingFileIsNotRecreated()
    {
        const QString missing = QDir(m_dir.path()).filePath(QStringLiteral("Gone.nbs"));
        Participant p(missing);
        const QString inFile = p.add(QStringLiteral("Shared"), QStringLiteral("My Folders"), SharedInFile);
        QCOMPARE(p.merge().status, MergeResult::Failed);
        QVERIFY(!QFile::exists(missing));
        QVERIFY(!QFile::exists(SharedLockPath(missing)));
        QCOMPARE(p.find(inFile)->ItemShared, qint16(SharedInFile));
        QVERIFY(p.state.Idle);
    }

    void timerMergesEveryFourthTick_data()
    {
        QTest::addColumn<bool>("shareOn");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("merges");
        QTest::newRow("sharing on") << true << true << true << true;
        QTest::newRow("sharing off") << false << true << true << false;
        QTest::newRow("modal box open") << true << false << true << false;
        QTest::newRow("not running") << true << true << false << false;
    }

    // Ticks 1 to 3 never merge. The fourth merges only when sharing is on, Idle is set and Running
    // is set, and it always resets ShareTicks to 0. The second round shows that the count starts
    // again.
    void timerMergesEveryFourthTick()
    {
        QFETCH(bool, shareOn);
        QFETCH(bool, idle);
        QFETCH(bool, running);
        QFETCH(bool, merges);
        AppState s;
        s.Idle = idle;
        s.Running = running;
        for (int round = 0; round < 2; ++round) {
            for (int tick = 1; tick <= 3; ++tick)
                QVERIFY(!ShareTimerTick(s, shareOn));
            QCOMPARE(ShareTimerTick(s, shareOn), merges);
            QCOMPARE(s.ShareTicks, qint16(0));
        }
    }

    // Over 2000 draws, every interval lies between 30000 and 59999, and the draws span more than
    // 20000 of that range, so a constant or narrow generator fails.
    void timerIntervalIsRandomWithinRange()
    {
        int low = 60000, high = 0;
        for (int i = 0; i < 2000; ++i) {
            const int v = NextShareInterval();
            low = qMin(low, v);
            high = qMax(high, v);
        }
        QVERIFY(low >= 30000);
        QVERIFY(high <= 59999);
        QVERIFY(high - low > 20000);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestSharedMerge)
#include "test_shared_merge.moc"
