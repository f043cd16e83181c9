// What happens when things go wrong: full disks, read-only folders, a writer
// killed mid-save, newer, empty, truncated and hostile files.

#include "DocumentFixtures.h"
#include "OldDocumentWriter.h"
#include "TestSupport.h"

#include "app/core/modApplication.h"
#include "storage/DocumentDump.h"
#include "storage/AtomicFile.h"
#include "storage/DocumentFile.h"
#include "storage/DocumentRecords.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// A device that takes `limit` bytes and then fails like a full disk.
class FailingDevice : public QIODevice
{
public:
    // The device opens itself write-only right away, so a writer can use it without calling open.
    explicit FailingDevice(qint64 limit)
        : m_limit(limit)
    {
        open(QIODevice::WriteOnly);
    }
    // Every byte accepted so far, compared against a full in-memory write.
    QByteArray data;

protected:
    // Reads always fail, because the device is only written to.
    qint64 readData(char*, qint64) override { return -1; }
    // Accepts as many bytes as still fit under the limit, which can be a partial write. Once no
    // room is left, it sets the error string and returns -1. For example, with a limit of 100, 60
    // bytes stored and a 50-byte write, it takes 40, and the next write fails.
    qint64 writeData(const char* d, qint64 len) override
    {
        const qint64 room = m_limit - data.size();
        if (room <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 n = qMin(room, len);
        data.append(d, n);
        return n;
    }

private:
    qint64 m_limit;
};

// Writes a two-item full document into memory. The result serves as the reference bytes and as the
// starting point for every damaged variant.
QByteArray smallDocument()
{
    AppState st;
    FillFullDocument(st, 2);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    WriteDocument(buf, st);
    return bytes;
}

// The child side of killedMidSave: save an ever-changing large document
// over and over until killed.
int saveLoop(const QString& path)
{
    AppState& st = App();
    // Gives every one of the 10000 items 400 characters of notes, so each save is large.
    FillFullDocument(st, 10000);
    QString notes(400, QLatin1Char('n'));
    for (int i = 1; i <= st.Items->count(); ++i)
        st.Items->Item(i)->RichString = notes;
    // Each round adds one more item, so any finished save holds more than 10000 items.
    for (int round = 0;; ++round) {
        st.Items->Add(MakeFullItem(round));
        // The words are flushed before and after each save, so the parent can tell from the last
        // word whether its kill landed inside a save.
        std::fputs("saving\n", stdout);
        std::fflush(stdout);
        // Returns 3 if a save fails. Otherwise the loop only ends when the process is killed.
        if (!SaveDocument(path))
            return 3;
        std::fputs("saved\n", stdout);
        std::fflush(stdout);
    }
}

// Removes or restores the owner's write bit on the folder. For root, which permission bits do not
// stop, it also runs chattr to set or clear the immutable attribute and returns whether that
// worked. For other users it always returns true.
bool makeReadOnly(const QString& dir, bool on)
{
    QFile::setPermissions(dir,
        on ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
           : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (geteuid() != 0)
        return true;
    // Permission bits do not stop root; the immutable attribute does.
    return QProcess::execute(
               QStringLiteral("chattr"), { on ? QStringLiteral("+i") : QStringLiteral("-i"), dir })
        == 0;
}
} // namespace

// Fault tests for reading and writing documents. The test keeps this executable's own path, so
// killedMidSave can start the same binary as the saving child.
class TestDocumentFaults : public QObject
{
    Q_OBJECT

    TempDataHome m_home;
    // Path of this executable, passed in by main.
    QString m_self;

public:
    explicit TestDocumentFaults(const QString& self)
        : m_self(self)
    {
    }

private Q_SLOTS:
    // Fixes the clock so the .unreadable- suffixes are predictable, and removes all files from the
    // data folder, so no earlier document or leftover temporary file is read.
    void init()
    {
        Clock::setNow(QDateTime(QDate(2024, 7, 3), QTime(9, 30)));
        CreateDataFolder();
        CreateBackupFolder();
        App().DocumentPath = DefaultDocumentPath();
        QDir data(DataFolderPath());
        for (const QString& f : data.entryList(QDir::Files))
            data.remove(f);
    }
    void cleanup() { Clock::reset(); }

    // Write limits from zero up to exactly the document's size. Every limit below the size must
    // fail, and the last one must succeed.
    void writerFailsAfterNBytes_data()
    {
        QTest::addColumn<qint64>("limit");
        const qint64 size = smallDocument().size();
        QTest::newRow("nothing") << qint64(0);
        QTest::newRow("one byte") << qint64(1);
        QTest::newRow("mid item") << qint64(100);
        QTest::newRow("one byte short") << size - 1;
        QTest::newRow("exactly enough") << size;
    }

    // Writes into a FailingDevice. With enough room, the bytes must equal the in-memory write.
    // Otherwise the write must report failure and pass on the device's no-space error.
    void writerFailsAfterNBytes()
    {
        QFETCH(qint64, limit);
        AppState st;
        FillFullDocument(st, 2);
        FailingDevice dev(limit);
        QString error;
        const bool ok = WriteDocument(dev, st, &error);
        const QByteArray full = smallDocument();
        if (limit >= full.size()) {
            QVERIFY(ok);
            QCOMPARE(dev.data, full);
        } else {
            QVERIFY(!ok);
            QVERIFY2(error.contains(QLatin1String("No space left")), qPrintable(error));
        }
    }

    void largeWriteFailsPastTheBuffer()
    {
        // Past the writer's own buffer the failure must still surface.
        AppState st;
        FillFullDocument(st, 2000);
        // Two thousand items need more than the 200000 bytes this device accepts.
        FailingDevice dev(200000);
        QString error;
        QVERIFY(!WriteDocument(dev, st, &error));
        QVERIFY(!error.isEmpty());
    }

    // After a good save, the data folder is made read-only. Saving over the document and saving a
    // new file must both fail with a message each, the old bytes must stay, and the new file must
    // never appear.
    void readOnlyFolderKeepsOldFile()
    {
        MessageQueue messages;
        FillFullDocument(App(), 2);
        QVERIFY(SaveDocument(App().DocumentPath));
        const QByteArray old = ReadAllBytes(App().DocumentPath);

        // If the folder cannot be locked, its mode is restored and the test is skipped.
        if (!makeReadOnly(DataFolderPath(), true)) {
            makeReadOnly(DataFolderPath(), false);
            QSKIP("cannot make a folder read-only here");
        }
        App().Items->Add(MakeFullItem(9));
        const bool saved = SaveDocument(App().DocumentPath);
        const bool backup = SaveDocument(QDir(DataFolderPath()).filePath(QStringLiteral("new.nbx")));
        // The folder is made writable again before the checks, so a failing check does not leave
        // it locked for cleanup and later tests.
        makeReadOnly(DataFolderPath(), false);

        QVERIFY(!saved);
        QVERIFY(!backup);
        QCOMPARE(messages.shown.size(), 2);
        QCOMPARE(messages.shown[0].title, QStringLiteral("Error"));
        QCOMPARE(messages.shown[0].style, int(vbCritical));
        QVERIFY(messages.shown[0].prompt.contains(App().DocumentPath));
        QCOMPARE(ReadAllBytes(App().DocumentPath), old);
        QVERIFY(!QFileInfo::exists(QDir(DataFolderPath()).filePath(QStringLiteral("new.nbx"))));
    }

    // Saving over a file that others can read leaves no group or other read bit, and a newly
    // created document is owner-only.
    void newFilesAreOwnerOnly()
    {
        const QString path = App().DocumentPath;
        QVERIFY(WriteAllBytes(path, "old"));
        QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        QVERIFY(SaveDocument(path));
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions());
        const QString fresh = QDir(DataFolderPath()).filePath(QStringLiteral("fresh.nbx"));
        QVERIFY(SaveDocument(fresh));
        QVERIFY(IsOwnerOnly(fresh));
    }

    // The temporary file holds the passwords before the rename: it must be
    // owner-only from its creation, whatever the old file's mode and umask.
    void temporaryFileIsOwnerOnlyFromTheStart()
    {
        const QString path = App().DocumentPath;
        QVERIFY(WriteAllBytes(path, "old"));
        // 0x6666 in Qt's permission flags sets read and write for owner, user, group and other.
        QFile::setPermissions(path, QFileDevice::Permissions(0x6666));
        // A zero umask means that only the code creating the temporary file decides its mode. The
        // old mask is restored right after open.
        const mode_t oldMask = ::umask(0);
        AtomicFile file(path);
        const bool opened = file.open();
        ::umask(oldMask);
        QVERIFY(opened);
        QVERIFY(file.write("new") == 3);
        QStringList temps;
        // The temporary file sits beside the target and starts with the target's name. Exactly one
        // such file must exist before commit.
        for (const QFileInfo& f : QDir(DataFolderPath()).entryInfoList(QDir::Files)) {
            if (f.fileName().startsWith(QLatin1String("Deskfile.nbx.")))
                temps << f.filePath();
        }
        QCOMPARE(temps.size(), 1);
        // 0x0077 covers all group and other bits, and every one of them must be clear.
        QCOMPARE(QFileInfo(temps[0]).permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(file.commit());
        QCOMPARE(ReadAllBytes(path), QByteArray("new"));
        QVERIFY(IsOwnerOnly(path));
        // After commit, the new content is under the target name, the file is owner-only and the
        // temporary name is gone.
        QVERIFY(!QFileInfo::exists(temps[0]));
    }

    // Five times, this starts the binary in save-loop mode, kills it after a random 20 to 600 ms
    // and deletes leftover temporary files. Each time the document must still read fully with no
    // trailing bytes and hold either the first 5 items or a finished save of more than 10000.
    void killedMidSave()
    {
        const QString path = App().DocumentPath;
        FillFullDocument(App(), 5);
        QVERIFY(SaveDocument(path));
        auto* rng = QRandomGenerator::global();
        QDir data(DataFolderPath());
        data.setNameFilters({});
        int killedWhileSaving = 0;
        for (int round = 0; round < 5; ++round) {
            QProcess child;
            child.start(m_self, { QStringLiteral("--save-loop"), path });
            QVERIFY(child.waitForStarted());
            // Waits for the child's first output, so the kill cannot arrive before saving has
            // started.
            QVERIFY(child.waitForReadyRead(60000));
            QThread::msleep(rng->bounded(20, 600));
            child.kill();
            child.waitForFinished();
            // The child's last word tells whether the kill hit a save.
            const QByteArray said = child.readAllStandardOutput().trimmed();
            killedWhileSaving += said.endsWith("saving") ? 1 : 0;
            for (const QString& t : data.entryList({ QStringLiteral("Deskfile.nbx.*") }, QDir::Files))
                data.remove(t);

            AppState st;
            const auto r = ReadDocument(ReadAllBytes(path), st);
            QCOMPARE(r.status, DocumentReadResult::Ok);
            QCOMPARE(r.trailingBytes, 0);
            const int n = st.Items->count();
            QVERIFY2(n == 5 || n > 10000, qPrintable(QString::number(n)));
        }
        // At least one of the kills must have landed inside a save, or the rounds never tested an
        // interrupted save.
        QVERIFY(killedWhileSaving > 0);
    }

    void newerVersionIsRefusedAndKept()
    {
        MessageQueue messages;
        QByteArray bytes = smallDocument();
        // Writing 87 over the little-endian version in the first two bytes makes the document
        // newer than this reader accepts.
        qToLittleEndian<qint16>(87, bytes.data());
        QVERIFY(WriteAllBytes(App().DocumentPath, bytes));

        QCOMPARE(LoadDocument(App().DocumentPath), 0);
        QCOMPARE(App().Items->count(), 0);
        // One message, shown once the file is out of the way, says where it went.
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(messages.shown[0].prompt.startsWith(
            QStringLiteral("Your Nimbledesk version is incompatible with the document version (87).\r"
                           "Updgrade to the latest Nimbledesk version and try again.")));
        QCOMPARE(messages.shown[0].style, int(vbExclamation));
        QCOMPARE(messages.shown[0].title, QStringLiteral("Error"));

        const QString kept = App().DocumentPath + QStringLiteral(".unreadable-20240703-093000");
        QVERIFY(messages.shown[0].prompt.contains(kept));
        QVERIFY(!QFileInfo::exists(App().DocumentPath));
        // The moved file keeps its bytes unchanged. Its name is the document path plus the
        // clock-based suffix.
        QCOMPARE(ReadAllBytes(kept), bytes);

        // The empty document now saved cannot touch the kept file.
        QVERIFY(SaveDocument(App().DocumentPath));
        QCOMPARE(ReadAllBytes(kept), bytes);
    }

    // An empty document file loads nothing, shows no message and stays in place.
    void zeroByteFileFailsSilently()
    {
        MessageQueue messages;
        QVERIFY(WriteAllBytes(App().DocumentPath, QByteArray()));
        QCOMPARE(LoadDocument(App().DocumentPath), 0);
        QVERIFY(messages.shown.isEmpty());
        QVERIFY(QFileInfo::exists(App().DocumentPath));
    }

    void backupThatIsNoFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("endless device") << QStringLiteral("device") << QStringLiteral("not a regular file");
        QTest::newRow("pipe without a writer") << QStringLiteral("pipe") << QStringLiteral("not a regular file");
        QTest::newRow("past the size cap") << QStringLiteral("huge") << QStringLiteral("too large");
    }

    // A file chosen to open as a backup is read only when it is a regular
    // file of sane size; before, /dev/zero grew until memory ran out.
    void backupThatIsNoFileIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        MessageQueue messages;
        // The path sits in the data folder with an .nbx name, except in the device case, which
        // uses /dev/zero.
        QString path = QDir(DataFolderPath()).filePath(kind + QStringLiteral(".nbx"));
        if (kind == QLatin1String("device")) {
            path = QStringLiteral("/dev/zero");
        } else if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize((qint64(1) << 30) + 1));
        }
        // Each kind fails to load with one message naming the reason, and no items are added.
        QCOMPARE(LoadDocument(path), 0);
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown[0].prompt.contains(says), qPrintable(messages.shown[0].prompt));
        QCOMPARE(App().Items->count(), 0);
    }

    void versionZeroWithContentIsKept_data()
    {
        QTest::addColumn<qint16>("version");
        QTest::newRow("zero") << qint16(0);
        QTest::newRow("negative") << qint16(-5);
    }

    // A version of zero or below on a file with content counts as unreadable. One message names
    // the .unreadable- copy, and the original path is gone.
    void versionZeroWithContentIsKept()
    {
        QFETCH(qint16, version);
        MessageQueue messages;
        QByteArray bytes = smallDocument();
        qToLittleEndian<qint16>(version, bytes.data());
        QVERIFY(WriteAllBytes(App().DocumentPath, bytes));
        QCOMPARE(LoadDocument(App().DocumentPath), 0);
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(messages.shown[0].prompt.contains(QLatin1String(".unreadable-")));
        QVERIFY(!QFileInfo::exists(App().DocumentPath));
    }

    // Loading a document that does not exist shows one critical error naming the path, and the
    // file is not created.
    void missingFileIsReported()
    {
        MessageQueue messages;
        QCOMPARE(LoadDocument(App().DocumentPath), 0);
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].title, QStringLiteral("Error"));
        QCOMPARE(messages.shown[0].style, int(vbCritical));
        QVERIFY(messages.shown[0].prompt.contains(App().DocumentPath));
        QVERIFY(!QFileInfo::exists(App().DocumentPath));
    }

    void documentThatCannotBeOpenedIsKept()
    {
        // Something is there but cannot be opened as a file: the next save
        // must not replace it.
        MessageQueue messages;
        // A folder with a child folder under the document's name makes that path impossible to
        // open as a file.
        QVERIFY(QDir().mkpath(App().DocumentPath + QStringLiteral("/inner")));
        QCOMPARE(LoadDocument(App().DocumentPath), 0);
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].title, QStringLiteral("Error"));
        QVERIFY(messages.shown[0].prompt.contains(QLatin1String(".unreadable-20240703-093000")));
        // The whole folder, child included, is moved to the suffixed name, and the next save can
        // then create a real document.
        QVERIFY(QFileInfo(App().DocumentPath + QStringLiteral(".unreadable-20240703-093000/inner")).isDir());
        QVERIFY(SaveDocument(App().DocumentPath));
        // The moved folder is deleted, so it does not stay in the data folder after the test.
        QDir(App().DocumentPath + QStringLiteral(".unreadable-20240703-093000")).removeRecursively();
    }

    void unreadableFileThatCannotBeMovedIsNeverSavedOver()
    {
        // A name so long that no longer name fits beside it: the file cannot
        // be moved aside, so saving to it is refused for the session.
        MessageQueue messages;
        // The 248 characters plus .nbx make a 252-character name. Adding the .unreadable- suffix
        // would push it past the common 255-byte limit for a file name.
        const QString path
            = QDir(DataFolderPath()).filePath(QString(248, QLatin1Char('d')) + QStringLiteral(".nbx"));
        App().DocumentPath = path;
        const QByteArray damaged = smallDocument().left(50);
        QVERIFY(WriteAllBytes(path, damaged));
        QCOMPARE(LoadDocument(path), 0);
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(messages.shown[0].prompt.contains(QLatin1String("could not be moved aside")));
        // The refused save shows a second error and leaves the damaged bytes exactly as they were.
        QVERIFY(!SaveDocument(path));
        QCOMPARE(messages.shown.size(), 2);
        QCOMPARE(messages.shown[1].title, QStringLiteral("Error"));
        QCOMPARE(ReadAllBytes(path), damaged);
        QFile::remove(path);
    }

    // Reads every prefix of a good document. Under 2 bytes is not a document. Any longer prefix is
    // unreadable with an end-early error at an offset from 2 up to the prefix length, and it
    // leaves no items and no folders.
    void truncatedAtEveryByte()
    {
        const QByteArray full = smallDocument();
        for (qsizetype len = 0; len < full.size(); ++len) {
            AppState st;
            const auto r = ReadDocument(full.left(len), st);
            if (len < 2) {
                QCOMPARE(r.status, DocumentReadResult::NotADocument);
                continue;
            }
            QCOMPARE(r.status, DocumentReadResult::Unreadable);
            QVERIFY2(r.error.startsWith(QLatin1String("The file ends early at byte")), qPrintable(r.error));
            QVERIFY(r.errorOffset >= 2 && r.errorOffset <= len);
            QCOMPARE(st.Items->count(), 0);
            QVERIFY(st.Settings.folders.empty());
        }
    }

    // A truncated document in the data folder gets a critical error naming the byte and item 1,
    // and it is moved aside.
    void truncatedDocumentIsReportedAndKept()
    {
        MessageQueue messages;
        const QByteArray full = smallDocument();
        QVERIFY(WriteAllBytes(App().DocumentPath, full.left(60)));
        QCOMPARE(LoadDocument(App().DocumentPath), 0);
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].title, QStringLiteral("Error"));
        QCOMPARE(messages.shown[0].style, int(vbCritical));
        QVERIFY2(messages.shown[0].prompt.contains(QLatin1String("ends early at byte")),
            qPrintable(messages.shown[0].prompt));
        QVERIFY2(
            messages.shown[0].prompt.contains(QLatin1String("item 1")), qPrintable(messages.shown[0].prompt));
        QVERIFY(!QFileInfo::exists(App().DocumentPath));

        // A user's copy elsewhere is reported but left where it is.
        MessageQueue again;
        const QString elsewhere = QDir(m_home.path()).filePath(QStringLiteral("copy.nbx"));
        QVERIFY(WriteAllBytes(elsewhere, full.left(60)));
        QCOMPARE(LoadDocument(elsewhere), 0);
        QCOMPARE(again.shown.size(), 1);
        QVERIFY(QFileInfo::exists(elsewhere));
    }

    // Each row finds a marker in the small document and overwrites patch-size bytes starting
    // `back` bytes from it. Thirty-two-bit patches at -4 replace a count just before the marker,
    // 16-bit ones at -2 or -4 replace a length or count, and at 0 the marker itself is replaced.
    void hostileValues_data()
    {
        QTest::addColumn<QByteArray>("marker"); // bytes to find in the file
        QTest::addColumn<int>("back"); // where to patch, relative to the marker
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("expected"); // part of the error text

        // Little-endian encoders for the values patched in.
        auto le32 = [](qint32 v) {
            QByteArray b(4, 0);
            qToLittleEndian(v, b.data());
            return b;
        };
        auto le16 = [](qint16 v) {
            QByteArray b(2, 0);
            qToLittleEndian(v, b.data());
            return b;
        };
        auto dbl = [](double v) {
            QByteArray b(8, 0);
            qToLittleEndian(v, b.data());
            return b;
        };
        const QByteArray subject = "Subject 0";
        QTest::newRow("huge item count") << QByteArray("\x19\x00"
                                                       "10000",
            7) << -4 << le32(0x7FFFFFFF) << QStringLiteral("(item 3, ");
        QTest::newRow("negative item count") << QByteArray("\x19\x00"
                                                           "10000",
            7) << -4 << le32(-2) << QStringLiteral("Invalid count -2");
        QTest::newRow("huge text") << subject << -2 << le16(0x7FFF) << QStringLiteral("(item 1, subject)");
        QTest::newRow("negative text")
            << subject << -2 << le16(-1) << QStringLiteral("Invalid text length -1");
        QTest::newRow("huge notes") << QByteArray("{\\rtf1") << -4 << le32(0x7FFFFFFF)
                                    << QStringLiteral("(item 1, RichString)");
        QTest::newRow("negative notes")
            << QByteArray("{\\rtf1") << -4 << le32(-100) << QStringLiteral("Invalid text length -100");
        QTest::newRow("negative references")
            << QByteArray("Ref A0") << -4 << le16(-3) << QStringLiteral("Invalid count -3");
        QTest::newRow("huge references")
            << QByteArray("Ref A0") << -4 << le16(0x7FFF) << QStringLiteral("reference");
        // Here the marker is the encoded start date, which is replaced in place by NaN or by a
        // value past the year 9999.
        QTest::newRow("NaN date") << dbl(DateToDouble(QDate(2024, 6, 1), QTime(10, 0))) << 0
                                  << dbl(std::numeric_limits<double>::quiet_NaN())
                                  << QStringLiteral("DateStart");
        QTest::newRow("date beyond 9999") << dbl(DateToDouble(QDate(2024, 6, 1), QTime(10, 0))) << 0
                                          << dbl(1e300) << QStringLiteral("Invalid date value");
        QTest::newRow("huge folder count")
            << QByteArray("\x03\x00Sub", 5) << -4 << le32(0x7FFFFFFF) << QStringLiteral("folder 5");
        QTest::newRow("huge style count")
            << QByteArray("\x06\x00Style1", 8) << -4 << le32(0x7FFFFFFF) << QStringLiteral("(style ");
    }

    // Every patched document must be refused as unreadable, with the row's text in the error and
    // no items kept.
    void hostileValues()
    {
        QFETCH(QByteArray, marker);
        QFETCH(int, back);
        QFETCH(QByteArray, patch);
        QFETCH(QString, expected);
        QByteArray bytes = smallDocument();
        const qsizetype at = bytes.indexOf(marker);
        // The marker must be found, and not at offset 0.
        QVERIFY(at > 0);
        bytes.replace(at + back, patch.size(), patch);
        AppState st;
        const auto r = ReadDocument(bytes, st);
        QCOMPARE(r.status, DocumentReadResult::Unreadable);
        QVERIFY2(r.error.contains(expected), qPrintable(r.error));
        QCOMPARE(st.Items->count(), 0);
    }

    // Inputs found by fuzzing (and a few samples): each reads without harm,
    // and whatever reads cleanly writes and reads back the same.
    void fixtures()
    {
        const QString dir = qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/tests/fixtures/doc");
        QDirIterator it(dir, QDir::Files);
        int seen = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            // Expected dumps sit beside the inputs as .json files and are skipped as inputs.
            if (path.endsWith(QLatin1String(".json")))
                continue;
            ++seen;
            AppState st;
            const auto r = ReadDocument(ReadAllBytes(path), st);
            const QString expectPath = path + QStringLiteral(".json");
            // An input that has an expected dump must read as Ok and dump to exactly that text.
            if (QFileInfo::exists(expectPath)) {
                QCOMPARE(int(r.status), int(DocumentReadResult::Ok));
                QCOMPARE(DocumentToJson(st), ReadAllBytes(expectPath));
            }
            // Inputs that do not read as Ok only had to be read without harm, and they skip the
            // round trip.
            if (r.status != DocumentReadResult::Ok)
                continue;
            QByteArray again;
            QBuffer buf(&again);
            buf.open(QIODevice::WriteOnly);
            QVERIFY(WriteDocument(buf, st));
            AppState back;
            QCOMPARE(ReadDocument(again, back).status, DocumentReadResult::Ok);
            // The version and stamp are copied from the first read before the comparison, so only
            // the remaining content has to survive the rewrite.
            back.FileVersion = st.FileVersion;
            back.DocumentStamp = st.DocumentStamp;
            QCOMPARE(DocumentToJson(back), DocumentToJson(st));
        }
        // Fails if the fixture folder held no inputs, so an empty or wrong folder cannot pass.
        QVERIFY(seen > 0);
    }
};

// With --save-loop and a path, the binary only runs the saving child for killedMidSave. Otherwise
// it runs the tests and passes its own path so they can start that child.
int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--save-loop") == 0) {
        QCoreApplication app(argc, argv);
        return saveLoop(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestDocumentFaults test(QCoreApplication::applicationFilePath());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_document_faults.moc"
