// The shared file itself: layout, older versions, damaged files, the lock
// and the atomic rewrite.

#include "OldDocumentWriter.h"
#include "SharingFixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
// Returns the two-byte little-endian form of v, used to build file headers by hand. For example,
// le16(86) gives 0x56 then 0x00, which is why the "one byte" row below is the low byte of the
// current version alone.
QByteArray le16(qint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Returns the four-byte little-endian count that follows the version. For example, le32(-1) gives
// four 0xFF bytes, which the negative-count row relies on.
QByteArray le32(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
} // namespace

// Each test works on Team.nbs inside one temporary directory that lasts for the whole test object.
// init() empties the file again before every test function.
class TestSharedFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Full path of the shared file, set again by init() before each test.
    QString m_shared;

    // A valid file of two items, and the byte where the second record starts.
    QByteArray twoItems(qint64* secondAt = nullptr)
    {
        // The two items have fixed 25-character keys, so damaged-file offsets are the same on
        // every run.
        auto a
            = MakeSharedItem(QStringLiteral("1000010000100001000010000"), QStringLiteral("First"), 45000.5);
        auto b
            = MakeSharedItem(QStringLiteral("2000020000200002000020000"), QStringLiteral("Second"), 45000.75);
        // The one-item image has the same 6-byte header followed by record 1 alone. Its size is
        // therefore the byte where record 2 starts in the two-item image.
        if (secondAt)
            *secondAt = SharedImage({ a.get() }).size();
        return SharedImage({ a.get(), b.get() });
    }

private Q_SLOTS:
    // The clock is pinned so that item dates and LastShareTime compare exactly. The shared file
    // starts as zero bytes, which a merge treats as empty and fills.
    void init()
    {
        Clock::setNow(QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0)));
        m_shared = QDir(m_dir.path()).filePath(QStringLiteral("Team.nbs"));
        QVERIFY(WriteBytes(m_shared, QByteArray()));
    }
    // Unpins the clock so that the next test function starts from its own init().
    void cleanup() { Clock::reset(); }

    // The file is a 16-bit version (86), a 32-bit record count, then one record per item whose
    // ItemShared is above zero. The private item is left out, so the count is 2.
    void layoutIsVersionCountAndRecords()
    {
        Participant p(m_shared);
        const QString a = p.add(QStringLiteral("A"), QStringLiteral("Work"), SharedMarked);
        p.add(QStringLiteral("Private"));
        const QString b = p.add(QStringLiteral("B"), QStringLiteral("Work"), SharedInFile);
        // A nonzero quick link and one URL give the read-back below something to show: the URL
        // survives a read and the link does not.
        p.find(b)->QuickLinkIndex = 4;
        p.find(b)->colURLs->Add(QStringLiteral("Ref"), QStringLiteral("http://ref"));
        // Filled, because the file was empty before this merge.
        QCOMPARE(p.merge().status, MergeResult::Filled);

        const QByteArray bytes = ReadBytes(m_shared);
        QCOMPARE(qFromLittleEndian<qint16>(bytes.constData()), qint16(86));
        QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + 2), qint32(2));
        // Both records carry state 1, so the marked item was written with the same in-file state
        // as B.
        QCOMPARE(RawSharedStates(bytes), (QList<qint16> { 1, 1 }));

        // The records are the document's item records, in collection order.
        QByteArray expected = le16(86) + le32(2);
        {
            // Opening in Append mode makes the records follow the six header bytes already in
            // expected.
            QBuffer buffer(&expected);
            buffer.open(QIODevice::Append);
            BinaryWriter out(&buffer);
            // Items are 1-based and walked in collection order. The byte comparison therefore also
            // checks that the merge writes records in this order.
            for (int i = 1; i <= p.items().count(); ++i) {
                if (p.items().Item(i)->ItemShared > 0)
                    WriteItemRecord(out, *p.items().Item(i));
            }
            // Flushes before the buffer is closed so that every record byte is in expected before
            // the compare.
            out.flush();
        }
        QCOMPARE(bytes, expected);

        // A record's quick link never comes in from the shared file.
        const SharedFileContents c = ReadSharedFile(bytes);
        QCOMPARE(c.status, SharedFileContents::Ok);
        QCOMPARE(c.items.size(), size_t(2));
        for (const auto& it : c.items) {
            QCOMPARE(it->QuickLinkIndex, qint16(0));
            if (it->ItemKey == b)
                QCOMPARE(it->colURLs->count(), 1);
        }
        // a is added only to put a marked item in the file; its key is not checked.
        Q_UNUSED(a);
    }

    // The versions lie on both sides of the thresholds checked below: 66 for priority and folder,
    // 75 for the background colour, and 82 for the repeat type.
    void olderVersionsAreRead_data()
    {
        QTest::addColumn<int>("version");
        for (int v : { 19, 21, 22, 65, 66, 74, 75, 81, 85, 86 })
            QTest::newRow(qPrintable(QStringLiteral("version %1").arg(v))) << v;
    }

    // Writes one item in an older layout and checks that values older files cannot hold come back
    // as defaults. For example, version 65 gives "Information", "All Folders", "Two Weeks" and
    // 0xFFFFFF. Version 81 gives "Note", "Any Folder", "Two Weeks" and 0x112233.
    void olderVersionsAreRead()
    {
        QFETCH(int, version);
        const qint16 v = qint16(version);
        auto it
            = MakeSharedItem(QStringLiteral("3000030000300003000030000"), QStringLiteral("Old"), 40000.25);
        it->priority = QStringLiteral("Note");
        it->Project = QStringLiteral("Any Folder");
        it->RepeatType = QStringLiteral("Bi-Weekly");
        it->QuickLinkIndex = 3;
        it->RichBackground = 0x112233;
        OldWriter w(v, true);
        // The header is built by hand: the old version, then a count of 1, then the single record.
        w.i16(v);
        w.i32(1);
        w.item(*it);
        QVERIFY(WriteBytes(m_shared, w.bytes));

        Participant p(m_shared);
        // Merged rather than Filled, because the file already holds a record.
        QCOMPARE(p.merge().status, MergeResult::Merged);
        QCOMPARE(p.items().count(), 1);
        clsItem* got = p.items().Item(1);
        QCOMPARE(got->ItemKey, it->ItemKey);
        QCOMPARE(got->subject, QStringLiteral("Old"));
        QCOMPARE(got->ItemShared, qint16(SharedInFile));
        // The quick link of 3 written into the old record is not read in.
        QCOMPARE(got->QuickLinkIndex, qint16(0));
        QCOMPARE(got->priority, v < 66 ? QStringLiteral("Information") : QStringLiteral("Note"));
        QCOMPARE(got->Project, v < 66 ? QStringLiteral("All Folders") : QStringLiteral("Any Folder"));
        QCOMPARE(got->RepeatType, v < 82 ? QStringLiteral("Two Weeks") : QStringLiteral("Bi-Weekly"));
        QCOMPARE(got->RichBackground, v < 75 ? qint32(0xFFFFFF) : qint32(0x112233));
        // The merge records which version it read, even though it then writes the file back as
        // version 86.
        QCOMPARE(p.state.FileVersion, v);
        // Rewritten in the current version.
        QCOMPARE(qFromLittleEndian<qint16>(ReadBytes(m_shared).constData()), qint16(86));
    }

    // Every row is a file the reader must refuse: cut at different depths, counts that do not
    // match the records, bad versions, or bad field values inside a complete record.
    void damagedFileIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        qint64 second = 0;
        const QByteArray good = twoItems(&second);

        QTest::newRow("one byte") << QByteArray("\x56", 1);
        QTest::newRow("version only") << le16(86);
        QTest::newRow("cut inside the count") << good.left(4);
        // 40 bytes passes the 6-byte header and the first key, so the cut falls in the first
        // record's later fields.
        QTest::newRow("cut inside the first record") << good.left(40);
        QTest::newRow("cut inside the second record") << good.left(second + 30);
        QTest::newRow("cut one byte short") << good.left(good.size() - 1);
        // A count of 3 with two records: the reader runs out of bytes at the third record.
        QTest::newRow("count larger than the records") << le16(86) + le32(3) + good.mid(6);
        QTest::newRow("huge count") << le16(86) + le32(0x7FFFFFFF) + good.mid(6);
        QTest::newRow("negative count") << le16(86) + le32(-1) + good.mid(6);
        // A zero version is accepted only for an empty file (see emptyFileIsFilled in the merge
        // tests); here it is followed by record bytes and must be refused.
        QTest::newRow("version zero with data") << le16(0) + good.mid(2);
        QTest::newRow("negative version") << le16(-5) + good.mid(2);
        QByteArray badDate = good;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Offset 33 is the 6 header bytes, the key's 2-byte length and its 25 characters, so the
        // date field of record 1 starts right there.
        qToLittleEndian(nan, badDate.data() + 6 + 2 + 25); // ItemDate of the first record
        QTest::newRow("date that is not a number") << badDate;
        QByteArray noKey = le16(86) + le32(1);
        // The count says 1 and the record is complete but has an empty key.
        auto keyless = MakeSharedItem(QString(), QStringLiteral("No key"), 45000.0);
        noKey += SharedImage({ keyless.get() }).mid(6);
        QTest::newRow("record without a key") << noKey;
        QByteArray longText = good;
        // Byte 6 is the first field of record 1, the key's length; -3 cannot be a length.
        qToLittleEndian(qint16(-3), longText.data() + 6); // the first key's length
        QTest::newRow("negative text length") << longText;
        QByteArray refs = good;
        // the first record's reference count, just before the second record
        qToLittleEndian(qint16(30000), refs.data() + second - 2);
        QTest::newRow("reference count past the end") << refs;
    }

    // Each damaged file is merged twice with one item in each non-private state. Neither attempt
    // may change the file, the items, their states or LastShareTime, and each must give an error
    // text, restore Idle and leave no lock file behind.
    void damagedFileIsLeftAlone()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(WriteBytes(m_shared, bytes));
        Participant p(m_shared);
        const QString inFile = p.add(QStringLiteral("Shared"), QStringLiteral("My Folders"), SharedInFile);
        const QString marked = p.add(QStringLiteral("Marked"), QStringLiteral("My Folders"), SharedMarked);
        const QString gone
            = p.add(QStringLiteral("Withdrawn"), QStringLiteral("My Folders"), SharedWithdrawn);
        const double lastShare = p.state.LastShareTime;

        // A second attempt shows that the first refusal left nothing behind that changes the next
        // merge.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const MergeResult r = p.merge();
            QCOMPARE(r.status, MergeResult::Unreadable);
            QVERIFY(!r.error.isEmpty());
        }
        QCOMPARE(ReadBytes(m_shared), bytes);
        QCOMPARE(p.items().count(), 3);
        QCOMPARE(p.find(inFile)->ItemShared, qint16(SharedInFile));
        QCOMPARE(p.find(marked)->ItemShared, qint16(SharedMarked));
        QCOMPARE(p.find(gone)->ItemShared, qint16(SharedWithdrawn));
        QCOMPARE(p.state.LastShareTime, lastShare);
        QVERIFY(p.state.Idle);
        QVERIFY(!QFile::exists(SharedLockPath(m_shared)));
    }

    // The reader refuses the whole file and returns no items. Its error names the record, and
    // errorOffset points inside record 2, between its start and the 30-byte cut.
    void readerNamesWhereTheFileBreaks()
    {
        qint64 second = 0;
        const QByteArray good = twoItems(&second);
        const SharedFileContents c = ReadSharedFile(good.left(second + 30));
        QCOMPARE(c.status, SharedFileContents::Unreadable);
        QVERIFY(c.items.empty());
        QVERIFY2(c.error.contains(QLatin1String("item 2")), qPrintable(c.error));
        // The offset is where the field that ran out starts, inside record 2.
        QVERIFY(c.errorOffset > second && c.errorOffset < second + 30);
    }

    // While another holder keeps the lock, both a merge and a direct WriteSharedFile fail at once
    // without waiting and without a message box. Once the lock is released, the next merge adds
    // the two file items to the local one.
    void heldLockSkipsTheMergeSilently()
    {
        qint64 second = 0;
        const QByteArray bytes = twoItems(&second);
        QVERIFY(WriteBytes(m_shared, bytes));
        Participant p(m_shared);
        p.add(QStringLiteral("Marked"), QStringLiteral("My Folders"), SharedMarked);
        // Collects any message boxes raised during the test; the check after the block requires
        // that none was shown.
        MessageQueue messages;
        {
            // held releases the lock when this block ends, so the merge after the block can take
            // it.
            auto held = TryLockSharedFile(m_shared);
            QVERIFY(held);
            QCOMPARE(p.merge().status, MergeResult::Busy);
            QCOMPARE(ReadBytes(m_shared), bytes);
            QCOMPARE(p.items().count(), 1);
            QVERIFY(p.state.Idle);
            // Create Shared File's write waits for nobody either.
            const WriteResult w = WriteSharedFile(p.state);
            QVERIFY(!w.ok);
            QVERIFY(!w.error.isEmpty());
            QCOMPARE(ReadBytes(m_shared), bytes);
        }
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(p.merge().status, MergeResult::Merged);
        QCOMPARE(p.items().count(), 3);
    }

    // 10 seconds is treated as a lock still in use and 600 seconds as one whose holder is gone.
    void lockLeftOnAnotherMachine_data()
    {
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("recovered");
        QTest::newRow("recent: its holder may be working") << 10 << false;
        QTest::newRow("old: its holder is gone") << 600 << true;
    }

    // Writes a lock file by hand as if it came from another host, then backdates it. The recent
    // lock is honoured: Busy, the lock stays and nothing is written. The old lock is removed, and
    // the merge fills the empty file with the one marked item.
    void lockLeftOnAnotherMachine()
    {
        QFETCH(int, ageSeconds);
        QFETCH(bool, recovered);
        const QString lockPath = SharedLockPath(m_shared);
        QVERIFY(WriteBytes(lockPath,
            QByteArrayLiteral("4242\nnimbledesk\nelsewhere.invalid\n0123456789abcdef0123456789abcdef\n"
                              "fedcba9876543210fedcba9876543210\n")));
        QFile lock(lockPath);
        // The file is opened for writing because setFileTime needs an open handle that can change
        // the file.
        QVERIFY(lock.open(QIODevice::ReadWrite));
        const QDateTime written = QFileInfo(lockPath).lastModified();
        QVERIFY(lock.setFileTime(written.addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        lock.close();

        Participant p(m_shared);
        p.add(QStringLiteral("Marked"), QStringLiteral("My Folders"), SharedMarked);
        const MergeResult r = p.merge();
        QCOMPARE(r.status, recovered ? MergeResult::Filled : MergeResult::Busy);
        QCOMPARE(QFile::exists(lockPath), !recovered);
        QCOMPARE(ViewSharedFile(m_shared).keys.size(), recovered ? 1 : 0);
    }

    // A handle opened before the merge still reads the old two records afterwards. The path
    // therefore names a new file rather than the old one rewritten in place.
    void rewriteReplacesTheFileAtomically()
    {
        const QByteArray bytes = twoItems();
        QVERIFY(WriteBytes(m_shared, bytes));
        QFile old(m_shared);
        QVERIFY(old.open(QIODevice::ReadOnly));

        Participant p(m_shared);
        p.add(QStringLiteral("Marked"), QStringLiteral("My Folders"), SharedMarked);
        QCOMPARE(p.merge().status, MergeResult::Merged);

        // The old file was replaced, never truncated and rewritten in place:
        // a reader that had it open still sees it whole.
        QCOMPARE(old.readAll(), bytes);
        QCOMPARE(ViewSharedFile(m_shared).keys.size(), 3);
        // Hidden files are listed too, so a temporary left from the write or a lock file would
        // fail this check.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("Team.nbs") });
    }

    // A merge with nothing new still sets LastShareTime, but it keeps the same inode, so the file
    // is not replaced. An edit makes the next merge replace it with a new inode.
    void mergeWithNothingNewLeavesTheFile()
    {
        Participant a(m_shared), b(m_shared);
        a.add(QStringLiteral("Shared"), QStringLiteral("My Folders"), SharedMarked);
        a.merge();
        b.merge();
        // Zero-initialised so that the fields compared below hold only what stat() wrote.
        struct stat before
        {
        };
        QCOMPARE(::stat(QFile::encodeName(m_shared).constData(), &before), 0);
        // Five minutes later, so that the LastShareTime check can tell this merge from the earlier
        // ones.
        Clock::advance(300);
        QCOMPARE(a.merge().status, MergeResult::Merged);
        QCOMPARE(b.merge().status, MergeResult::Merged);
        QCOMPARE(b.state.LastShareTime, Clock::nowDouble());
        struct stat after
        {
        };
        QCOMPARE(::stat(QFile::encodeName(m_shared).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);

        // A change is written.
        b.edit(b.items().Item(1)->ItemKey, QStringLiteral("Edited"));
        QCOMPARE(b.merge().status, MergeResult::Merged);
        QCOMPARE(::stat(QFile::encodeName(m_shared).constData(), &after), 0);
        QVERIFY(after.st_ino != before.st_ino);
        QCOMPARE(ViewSharedFile(m_shared).subjects, QStringList { QStringLiteral("Edited") });
    }

    // The 200000-character RichString makes the write larger than the 16 KB limit. The failed
    // merge must keep the file, the marks, the withdrawal and LastShareTime unchanged, and leave
    // no temporary file.
    void failedWriteKeepsWithdrawalsAndMarks()
    {
        const QByteArray bytes = twoItems();
        QVERIFY(WriteBytes(m_shared, bytes));
        Participant p(m_shared);
        const QString marked = p.add(QStringLiteral("Marked"), QStringLiteral("My Folders"), SharedMarked);
        p.find(marked)->RichString = QString(200000, QLatin1Char('x'));
        const QString gone
            = p.add(QStringLiteral("Withdrawn"), QStringLiteral("My Folders"), SharedWithdrawn);
        const double lastShare = p.state.LastShareTime;

        // A full disk: no file may grow past 16 KB while the merge writes.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 16384;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const MergeResult r = p.merge();
        // The limit is restored right after the merge and before any check, so a failing QCOMPARE
        // cannot return with the limit still set.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
        std::signal(SIGXFSZ, SIG_DFL);

        QCOMPARE(r.status, MergeResult::Failed);
        QCOMPARE(ReadBytes(m_shared), bytes);
        QCOMPARE(p.find(marked)->ItemShared, qint16(SharedMarked));
        QCOMPARE(p.find(gone)->ItemShared, qint16(SharedWithdrawn));
        QCOMPARE(p.state.LastShareTime, lastShare);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("Team.nbs") });

        // The next merge completes what this one could not.
        QCOMPARE(p.merge().status, MergeResult::Merged);
        // Three keys: the two original records plus the marked item, now written; the withdrawn
        // item is gone both locally and from the file.
        QCOMPARE(p.find(gone), nullptr);
        QCOMPARE(p.find(marked)->ItemShared, qint16(SharedInFile));
        QCOMPARE(ViewSharedFile(m_shared).keys.size(), 3);
    }

    // Seeds of the fuzz target and any input it ever crashed on.
    void fixturesRead()
    {
        // ND_SOURCE_DIR must point at the source tree; the fixture files are read from there.
        const QDir dir(qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/tests/fixtures/shared"));
        const QStringList files = dir.entryList(QDir::Files);
        // Without this check an empty or missing directory would let the loop pass without reading
        // anything.
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            const SharedFileContents c = ReadSharedFile(ReadBytes(dir.filePath(name)));
            // Any fixture may be refused, but only with an error text. Whatever is accepted must
            // have a key on every item.
            QVERIFY2(c.status != SharedFileContents::Unreadable || !c.error.isEmpty(), qPrintable(name));
            for (const auto& it : c.items)
                QVERIFY(!it->ItemKey.isEmpty());
        }
    }

    // WriteSharedFile writes this document's shared items and ignores the two records already in
    // the file, so written is 1 and the file holds only the marked key. As a merge does, it drops
    // the withdrawn item and turns the mark into the in-file state.
    void createWritesOnlyThisDocumentsItems()
    {
        QVERIFY(WriteBytes(m_shared, twoItems()));
        Participant p(m_shared);
        const QString marked = p.add(QStringLiteral("Marked"), QStringLiteral("My Folders"), SharedMarked);
        const QString gone
            = p.add(QStringLiteral("Withdrawn"), QStringLiteral("My Folders"), SharedWithdrawn);
        // Idle is set before the call, and the check below requires that it is still set
        // afterwards.
        p.state.Idle = true;
        const WriteResult w = WriteSharedFile(p.state);
        QVERIFY(w.ok);
        QCOMPARE(w.written, 1);
        QVERIFY(p.state.Idle);
        QCOMPARE(ViewSharedFile(m_shared).keys, QStringList { marked });
        QCOMPARE(p.find(gone), nullptr);
        QCOMPARE(p.find(marked)->ItemShared, qint16(SharedInFile));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestSharedFile)
#include "test_shared_file.moc"
