// The nimbledesk-doc command-line tool: output and exit codes.

#include "DocumentFixtures.h"
#include "TestSupport.h"

#include "app/core/modApplication.h"
#include "model/ItemVocabulary.h"
#include "model/clsItem.h"
#include "model/clsItems.h"
#include "storage/DocumentFile.h"
#include "storage/SharedFile.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QtEndian>

#include <sys/stat.h>

// Runs the built command-line document tool as a child process on files saved by the app or taken
// from the fixture folder. Each test checks the exit code together with standard output and
// standard error.
class TestDocTool : public QObject
{
    Q_OBJECT

    TempDataHome m_home;

    // The result of one tool run. It holds the exit code, or -1 on timeout and -2 on an abnormal
    // end, plus everything the tool wrote to stdout and stderr.
    struct Run
    {
        int code;
        QByteArray out;
        QByteArray err;
    };

    // Starts the tool under ND_BINARY_DIR with the given arguments and waits up to 60 seconds. A
    // run that does not finish in time returns -1 with empty output, and a crash returns -2 while
    // still keeping whatever output was read.
    static Run run(const QStringList& args)
    {
        QProcess p;
        p.start(qEnvironmentVariable("ND_BINARY_DIR") + QStringLiteral("/tools/nimbledesk-doc"), args);
        if (!p.waitForFinished(60000))
            return { -1, {}, {} };
        return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, p.readAllStandardOutput(),
            p.readAllStandardError() };
    }

    // Builds a path for a scratch file inside the temporary home folder.
    QString tempFile(const QString& name) const { return QDir(m_home.path()).filePath(name); }

private Q_SLOTS:
    void init()
    {
        CreateDataFolder();
        CreateBackupFolder();
        App().DocumentPath = DefaultDocumentPath();
    }

    void dumpMatchesBeforeAndAfterARoundTrip()
    {
        // Save a document using every field, dump it, load and save it
        // again, dump again: the two dumps are the same.
        MessageQueue messages;
        FillFullDocument(App());
        // Items are indexed from 1 to count inclusive. Each item gets its next alarm set before
        // the save, so the dump includes those values.
        for (int i = 1; i <= App().Items->count(); ++i)
            App().Items->Item(i)->SetNextAlarm();
        const QString first = tempFile(QStringLiteral("first.nbx"));
        const QString second = tempFile(QStringLiteral("second.nbx"));
        QVERIFY(SaveDocument(first));
        const Run a = run({ QStringLiteral("dump"), first });
        QCOMPARE(a.code, 0);
        QCOMPARE(LoadDocument(first), 1);
        QVERIFY(SaveDocument(second));
        const Run b = run({ QStringLiteral("dump"), second });
        QCOMPARE(b.code, 0);
        // The two dumps must match byte for byte, so the load and the second save lost nothing
        // that the dump shows.
        QCOMPARE(b.out, a.out);
        // The dump prints stored passwords as they are, and it keeps the multi-byte UTF-8 text of
        // the subject intact.
        QVERIFY(a.out.contains("\"WebPassword\": \"secret1\""));
        QVERIFY(a.out.contains("\"subject\": \"Subject 2 caf\xc3\xa9 \xe2\x82\xac\""));
        QVERIFY(messages.shown.isEmpty());
    }

    void dumpOfFixtures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("v86") << QStringLiteral("sample-v86.nbx");
        QTest::newRow("v85") << QStringLiteral("sample-v85.nbx");
        QTest::newRow("v27") << QStringLiteral("sample-v27.nbx");
    }

    // Dumps each fixture and compares the output with the .json file beside it.
    void dumpOfFixtures()
    {
        QFETCH(QString, name);
        const QString path
            = qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/tests/fixtures/doc/") + name;
        const Run r = run({ QStringLiteral("dump"), path });
        QCOMPARE(r.code, 0);
        QByteArray expected = ReadAllBytes(path + QStringLiteral(".json"));
        // Only the v86 fixture keeps its stored stamp. For the other fixtures, the tool must print
        // today's day number, which is Clock::todayDouble truncated to an integer, and that number
        // replaces the 45476 in the expected text.
        if (!name.contains(QLatin1String("v86"))) {
            // Older files are stamped with the day they are read.
            const QByteArray today = QByteArray::number(qint64(Clock::todayDouble()));
            QVERIFY(r.out.contains("\"DocumentStamp\": " + today + ","));
            expected.replace(QByteArray("\"DocumentStamp\": 45476,"), "\"DocumentStamp\": " + today + ",");
        }
        QCOMPARE(r.out, expected);
    }

    // Rows for the check command: a good fixture, the same fixture with extra bytes, a cut to 100
    // bytes, a newer version and an empty file. Each row gives the expected exit code and a phrase
    // the output must contain.
    void check_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        const QByteArray good = ReadAllBytes(
            qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/tests/fixtures/doc/sample-v86.nbx"));
        QByteArray newer = good;
        // The first two bytes are a little-endian 16-bit version. Writing 87 there makes the copy
        // one version newer than the fixture's 86, which the tool refuses.
        qToLittleEndian<qint16>(87, newer.data());
        QTest::newRow("good") << good << 0
                              << QStringLiteral("good: version 86, 3 items, 2 folders, 1 styles");
        // Trailing bytes do not fail the check: the exit code stays 0, and the output counts the
        // extra bytes, here 3.
        QTest::newRow("trailing bytes") << good + "xyz" << 0 << QStringLiteral("3 bytes after the end");
        QTest::newRow("truncated") << good.left(100) << 1
                                   << QStringLiteral("unreadable: The file ends early at byte");
        QTest::newRow("newer") << newer << 1 << QStringLiteral("refused: document version 87");
        QTest::newRow("empty") << QByteArray() << 1 << QStringLiteral("not a document");
    }

    // Writes the row's bytes to a scratch file, runs check on it, and searches stdout and stderr
    // together, so the test does not depend on which stream carries the phrase.
    void check()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        QFETCH(QString, says);
        const QString path = tempFile(QStringLiteral("check.nbx"));
        QVERIFY(WriteAllBytes(path, bytes));
        const Run r = run({ QStringLiteral("check"), path });
        QCOMPARE(r.code, code);
        const QString all = QString::fromUtf8(r.out + r.err);
        QVERIFY2(all.contains(says), qPrintable(all));
        // Checking never moves or changes the file.
        QCOMPARE(ReadAllBytes(path), bytes);
    }

    void checkSharedFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        // Two items marked as shared in the "Team" project are written as a shared item file into
        // a byte array. The rows below are built from that array.
        clsItems items;
        for (int i = 0; i < 2; ++i) {
            auto it = std::make_unique<clsItem>();
            it->Init(QStringLiteral("Team"));
            it->subject = QStringLiteral("Shared %1").arg(i);
            it->ItemShared = 1;
            items.Add(std::move(it));
        }
        QByteArray shared;
        {
            QBuffer buffer(&shared);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(WriteSharedItems(buffer, items));
        }
        QByteArray newer = shared;
        qToLittleEndian<qint16>(87, newer.data());
        QTest::newRow("shared file") << QStringLiteral("team.nbs") << shared << 0
                                     << QStringLiteral("good: shared item file, version 86, 2 items");
        QTest::newRow("shared file under another name")
            << QStringLiteral("team.dat") << shared << 0 << QStringLiteral("good: shared item file");
        // Six zero bytes are accepted as a new, still empty shared file.
        QTest::newRow("new empty shared file")
            << QStringLiteral("team.nbs") << QByteArray(6, '\0') << 0 << QStringLiteral("the next merge fills it");
        QTest::newRow("truncated shared file")
            << QStringLiteral("team.nbs") << shared.left(shared.size() - 3) << 1
            << QStringLiteral("unreadable shared item file: The file ends early");
        // Two bytes after the last item fail a shared file with code 1, unlike trailing bytes
        // after a document, which still pass.
        QTest::newRow("shared file with bytes after its items")
            << QStringLiteral("team.nbs") << shared + "xy" << 1 << QStringLiteral("2 bytes after the last item");
        QTest::newRow("newer shared file")
            << QStringLiteral("team.nbs") << newer << 1 << QStringLiteral("shared item file version 87");
        // Not taken for a shared file: a damaged document stays a damaged document.
        const QByteArray good = ReadAllBytes(
            qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/tests/fixtures/doc/sample-v86.nbx"));
        // A document cut to 200 bytes under an .nbx name must still be reported as an unreadable
        // document.
        QTest::newRow("damaged document")
            << QStringLiteral("doc.nbx") << good.left(200) << 1 << QStringLiteral("unreadable: The file ends early");
    }

    // Runs the same checks as check(), but the phrase is verified before the exit code, so a
    // mismatch prints the tool's full output.
    void checkSharedFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        QFETCH(QString, says);
        const QString path = tempFile(name);
        QVERIFY(WriteAllBytes(path, bytes));
        const Run r = run({ QStringLiteral("check"), path });
        const QString all = QString::fromUtf8(r.out + r.err);
        QVERIFY2(all.contains(says), qPrintable(all));
        QCOMPARE(r.code, code);
        QCOMPARE(ReadAllBytes(path), bytes);
    }

    void refusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("endless device") << QStringLiteral("device") << QStringLiteral("not a regular file");
        QTest::newRow("pipe without a writer") << QStringLiteral("pipe") << QStringLiteral("not a regular file");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("folder");
        QTest::newRow("past the size cap") << QStringLiteral("huge") << QStringLiteral("too large");
    }

    // Each of these used to be read until memory ran out, or for ever.
    void refusesWhatIsNoFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        QString path = tempFile(kind);
        // Places one of four things at the path: a character device, a FIFO with no writer, a
        // folder, or a sparse file one byte past 2^30 bytes.
        if (kind == QLatin1String("device")) {
            path = QStringLiteral("/dev/zero");
        } else if (kind == QLatin1String("pipe")) {
            // mkfifo with mode 0600 must succeed. Opening this pipe for reading would block,
            // because nothing writes to it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            // Sparse: a gigabyte and a byte that take no room on the disk.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize((qint64(1) << 30) + 1));
        }
        // Both commands must end with code 1, name the reason on stderr and print nothing on
        // stdout.
        for (const QString& command : { QStringLiteral("check"), QStringLiteral("dump") }) {
            const Run r = run({ command, path });
            QCOMPARE(r.code, 1);
            QVERIFY2(QString::fromUtf8(r.err).contains(says), r.err.constData());
            QVERIFY(r.out.isEmpty());
        }
    }

    // The notes command prints each item's key and subject on one tab-separated line, then each
    // line of its notes indented by a tab, as plain text.
    void notes()
    {
        const QString path
            = qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/tests/fixtures/doc/sample-v86.nbx");
        const Run r = run({ QStringLiteral("notes"), path });
        QCOMPARE(r.code, 0);
        const QString out = QString::fromUtf8(r.out);
        QVERIFY2(out.contains(QStringLiteral("1234512345123451234512345\tCall the bank \u20ac\n"
                                             "\tNotes for Call the bank \u20ac\n\tSecond line\n")),
            qPrintable(out));
        // Neither the RTF font table keyword nor the font name may reach the output, so only the
        // text is printed.
        QVERIFY(!out.contains(QLatin1String("fonttbl")));
        QVERIFY(!out.contains(QLatin1String("Arial")));
    }

    // Notes the editor saved empty print no notes lines; real notes print
    // their lines without a blank one for the final paragraph mark.
    void emptyNotesPrintNothing()
    {
        MessageQueue messages;
        ResetDocument();
        // Adds an item with the given key, subject and RTF notes to the app's current document.
        auto add = [](const QString& key, const QString& subject, const QString& notes) {
            auto item = std::make_unique<clsItem>();
            item->Init(QString(kProjectAllFolders));
            item->ItemKey = key;
            item->subject = subject;
            item->RichString = notes;
            App().Items->Add(std::move(item));
        };
        // These notes hold a font table and one empty paragraph, and nothing else.
        add(QStringLiteral("1111111111111111111111111"), QStringLiteral("Empty"),
            QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 Sans;}}\r\n"
                           "\\pard{\\f0\\fs18\\par}\r\n}\r\n"));
        add(QStringLiteral("2222222222222222222222222"), QStringLiteral("Full"),
            QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Sans;}}\\pard{\\f0 one\\par}\\pard{\\f0 two\\par}}"));
        const QString path = tempFile(QStringLiteral("notes.nbx"));
        QVERIFY(SaveDocument(path));
        const Run r = run({ QStringLiteral("notes"), path });
        QCOMPARE(r.code, 0);
        const QString out = QString::fromUtf8(r.out);
        QVERIFY2(out.contains(QStringLiteral("1111111111111111111111111\tEmpty\n")), qPrintable(out));
        // Two paragraphs print as two tab-indented lines, with no extra line for the final
        // paragraph mark.
        QVERIFY2(out.contains(QStringLiteral("2222222222222222222222222\tFull\n\tone\n\ttwo\n")), qPrintable(out));
        // No output line consists of only a tab, so neither item printed a blank notes line.
        QVERIFY2(!out.contains(QStringLiteral("\t\n")), qPrintable(out));
    }

    // Notes in another code page print in their own letters.
    void notesInOtherCodePages()
    {
        MessageQueue messages;
        ResetDocument();
        auto item = std::make_unique<clsItem>();
        item->Init(QString(kProjectAllFolders));
        item->ItemKey = QStringLiteral("3333333333333333333333333");
        item->subject = QStringLiteral("Russian");
        // The notes declare code page 1251 and store their letters as hex-escaped bytes. The
        // expected output is the same letters encoded as UTF-8.
        item->RichString
            = QStringLiteral("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}"
                             "\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\par}");
        App().Items->Add(std::move(item));
        const QString path = tempFile(QStringLiteral("russian.nbx"));
        QVERIFY(SaveDocument(path));
        const Run r = run({ QStringLiteral("notes"), path });
        QCOMPARE(r.code, 0);
        const QString out = QString::fromUtf8(r.out);
        QVERIFY2(
            out.contains(QString::fromUtf8("3333333333333333333333333\tRussian\n\t\xd0\x9f\xd1\x80\xd0\xb8"
                                           "\xd0\xb2\xd0\xb5\xd1\x82\n")),
            qPrintable(out));
    }

    // Rows for malformed command lines: no arguments, a command without a file, an unknown
    // command, and one argument too many.
    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("no file") << QStringList { QStringLiteral("dump") };
        QTest::newRow("unknown command") << QStringList { QStringLiteral("convert"), QStringLiteral("x") };
        QTest::newRow("too many") << QStringList { QStringLiteral("dump"), QStringLiteral("a"),
            QStringLiteral("b") };
    }

    // Each malformed command line exits with code 2 and prints usage text on stderr.
    void usage()
    {
        QFETCH(QStringList, args);
        const Run r = run(args);
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.contains("Usage"));
    }

    // A file that does not exist exits with code 1 and prints nothing on stdout.
    void missingFile()
    {
        const Run r = run({ QStringLiteral("dump"), tempFile(QStringLiteral("nope.nbx")) });
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDocTool)
#include "test_doc_tool.moc"
