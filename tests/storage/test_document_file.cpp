// Writing and reading the document file: round trips, the exact layout,
// texts, folders, ordering.

#include "DocumentFixtures.h"
#include "OldDocumentWriter.h"
#include "TestSupport.h"

#include "app/core/modApplication.h"
#include "model/FolderNodes.h"
#include "model/clsItem.h"
#include "model/clsItems.h"
#include "storage/BinaryIO.h"
#include "storage/Cp1252.h"
#include "storage/DocumentDump.h"
#include "storage/DocumentFile.h"
#include "storage/DocumentRecords.h"
#include "storage/TextBlocks.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

class TestDocumentFile : public QObject
{
    Q_OBJECT

private:
    // Writes the state through WriteDocument into an in-memory buffer and returns whatever bytes
    // were produced. A failed write is only logged, so a caller notices it as a size, byte or read
    // mismatch rather than as an early stop.
    static QByteArray writeToBytes(const AppState& st)
    {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        QString error;
        if (!WriteDocument(buf, st, &error))
            qWarning() << error;
        return bytes;
    }

    // Items are numbered from 1. SetNextAlarm is called on each one so the in-memory alarms match
    // what loading recomputes; without it the JSON taken before saving could differ from the
    // loaded state in NextAlarm alone.
    static void rederiveAlarms(AppState& st)
    {
        for (int i = 1; i <= st.Items->count(); ++i)
            st.Items->Item(i)->SetNextAlarm();
    }

    // Builds the same document as an OldDocument, so that WriteOldDocument can produce the
    // expected bytes from the layout tables independently of WriteDocument. Items are copied with
    // CopyItemRecord and styles with the copy constructor, so the result owns its own objects.
    // Each folder tag is the expanded flag as "1" or "0" followed by the parent, and an empty
    // parent becomes "My Folders". For example, "Sub" expanded under "Top" gives "1Top", and a
    // collapsed top-level folder gives "0My Folders".
    static OldDocument oldFromState(const AppState& st)
    {
        OldDocument d;
        d.filler = false;
        d.stamp = st.DocumentStamp;
        d.minimized = st.Settings.mnuOptionsMinimized;
        for (int i = 1; i <= st.Items->count(); ++i) {
            auto copy = std::make_unique<clsItem>();
            CopyItemRecord(*copy, *st.Items->Item(i));
            d.items.push_back(std::move(copy));
        }
        for (const FolderNode& f : st.Settings.folders)
            d.folders.emplace_back(f.key,
                QString(f.expanded ? QStringLiteral("1") : QStringLiteral("0"))
                    + (f.parent.isEmpty() ? QStringLiteral("My Folders") : f.parent));
        d.selected = st.Settings.selected;
        d.findOn = st.Settings.mnuOptionsFilter;
        d.findText = st.Settings.TextFilter;
        for (int i = 1; i <= st.Styles->count(); ++i)
            d.styles.push_back(std::make_unique<clsStyle>(*st.Styles->Item(i)));
        d.windowState = st.Settings.mainWindowState;
        d.view = st.Settings.view;
        d.dialArea = st.DialAreaCode;
        d.dialAlways = st.DialAlwaysAreaCode;
        d.dialPrefix = st.DialPrefix;
        d.dialPort = st.DialPort;
        d.dialLong = st.DialLongDistance;
        d.dialDelay = st.DialDelay;
        d.listLeft = st.Settings.listLeft;
        std::copy(st.ColumnWidths.begin(), st.ColumnWidths.end(), d.widths.begin());
        d.share = st.Settings.mnuFileSynchronize;
        d.subfolders = st.Settings.mnuOptionsSubfolders;
        d.sharedPath = st.SharedFilePath;
        d.lastShare = st.LastShareTime;
        d.captions = st.Settings.quickLinkCaptions;
        return d;
    }

    TempDataHome m_home;

private Q_SLOTS:
    // Runs before every test. It fixes the clock at 2024-07-03 09:30 so that stamps, item dates
    // and alarms can be reproduced, and it deletes any document left by an earlier test so that
    // each test starts without a file.
    void init()
    {
        Clock::setNow(QDateTime(QDate(2024, 7, 3), QTime(9, 30)));
        CreateDataFolder();
        CreateBackupFolder();
        App().DocumentPath = DefaultDocumentPath();
        QFile::remove(App().DocumentPath);
    }
    // Restores the real clock so the fixed time cannot leak into later tests.
    void cleanup() { Clock::reset(); }

    // Saves a full document, loads it back, and compares the two through their JSON dumps. It then
    // saves the loaded state a second time and compares the file byte for byte.
    void roundTripReproducesEverything()
    {
        MessageQueue messages;
        FillFullDocument(App());
        rederiveAlarms(App());
        const QByteArray before = DocumentToJson(App());

        QVERIFY(SaveDocument(App().DocumentPath));
        // The saved file must carry owner-only permissions.
        QVERIFY(IsOwnerOnly(App().DocumentPath));
        const QByteArray firstFile = ReadAllBytes(App().DocumentPath);

        // Settings are reset before loading, so that matching settings afterwards can only have
        // come from the file.
        App().Settings = DocumentSettings(); // what a fresh start holds
        QCOMPARE(LoadDocument(App().DocumentPath), 1);
        // An empty message queue means loading showed no prompt; the last prompt is printed if one
        // appeared.
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.lastPrompt()));
        QCOMPARE(DocumentToJson(App()), before);

        // Saving what was loaded gives the same bytes again.
        const QString second = QDir(DataFolderPath()).filePath(QStringLiteral("second.nbx"));
        QVERIFY(SaveDocument(second));
        // Identical bytes show that the reader drops nothing the writer stores and that writing
        // the same state twice gives the same output.
        QCOMPARE(ReadAllBytes(second), firstFile);
    }

    void writerFollowsTheLayoutByteForByte()
    {
        FillFullDocument(App(), 4);
        const QByteArray ours = writeToBytes(App());
        const QByteArray fromTables = WriteOldDocument(86, oldFromState(App()));
        // The sizes are compared first, so a missing or extra field fails with a length difference
        // before the long hex comparison.
        QCOMPARE(ours.size(), fromTables.size());
        QCOMPARE(ours.toHex(), fromTables.toHex());
    }

    // A default state with stamp 0 pins the start of the file. All numbers are little-endian:
    // "5600" is the 16-bit version 0x0056 = 86, followed by 8 zero bytes for the stamp, a 16-bit
    // zero length for the empty text, a 16-bit 1 for the flag, 32-bit counts of 0 items and 0
    // folders, and a 32-bit selection of 1.
    void emptyDocumentLayout()
    {
        AppState st;
        st.DocumentStamp = 0;
        const QByteArray bytes = writeToBytes(st);
        // version, stamp, "" , minimized flag, 0 items, 0 folders, selected 1
        QCOMPARE(bytes.left(2).toHex(), QByteArray("5600"));
        QCOMPARE(bytes.mid(2, 8), QByteArray(8, '\0'));
        QCOMPARE(bytes.mid(10, 2).toHex(), QByteArray("0000"));
        QCOMPARE(bytes.mid(12, 2).toHex(), QByteArray("0100"));
        QCOMPARE(bytes.mid(14, 4).toHex(), QByteArray("00000000"));
        QCOMPARE(bytes.mid(18, 4).toHex(), QByteArray("00000000"));
        QCOMPARE(bytes.mid(22, 4).toHex(), QByteArray("01000000"));
        AppState back;
        QCOMPARE(ReadDocument(bytes, back).status, DocumentReadResult::Ok);
        QCOMPARE(back.Items->count(), 0);
    }

    // Texts are written as Windows-1252. A character with no 1252 byte becomes "?", and the emoji,
    // although it takes two UTF-16 units, becomes a single "?". A text is cut to 32767 characters,
    // the largest 16-bit signed length, so 32768 and 40000 characters both read back as 32767.
    void texts_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("Windows-1252") << QStringLiteral("\u20ac caf\u00e9 \u201cq\u201d \u0178")
                                      << QStringLiteral("\u20ac caf\u00e9 \u201cq\u201d \u0178");
        QTest::newRow("no 1252 byte")
            << QStringLiteral("\u0142\u00f3d\u017a \U0001F600") << QStringLiteral("?\u00f3d? ?");
        QTest::newRow("32767 kept") << QString(32767, QLatin1Char('a')) << QString(32767, QLatin1Char('a'));
        QTest::newRow("32768 cut") << QString(32767, QLatin1Char('b')) + QLatin1Char('X')
                                   << QString(32767, QLatin1Char('b'));
        QTest::newRow("40000 cut") << QString(40000, QLatin1Char('c')) << QString(32767, QLatin1Char('c'));
    }

    // The same subject goes into two item fields and into the filter text. The checks on WebURL,
    // the last caption and zero trailing bytes show that a cut text writes its cut length and
    // exactly that many bytes, so the fields after it still line up.
    void texts()
    {
        QFETCH(QString, subject);
        QFETCH(QString, expected);
        AppState st;
        auto it = MakeFullItem(1);
        it->subject = subject;
        it->ContactName = subject; // a text later in the record must still line up
        st.Items->Add(std::move(it));
        st.Settings.TextFilter = subject;
        // The tenth caption sits near the end of the file, so any misalignment earlier in the file
        // would show up here.
        st.Settings.quickLinkCaptions[9] = QStringLiteral("last");
        AppState back;
        const auto r = ReadDocument(writeToBytes(st), back);
        QCOMPARE(r.status, DocumentReadResult::Ok);
        QCOMPARE(back.Items->Item(1)->subject, expected);
        QCOMPARE(back.Items->Item(1)->ContactName, expected);
        QCOMPARE(back.Items->Item(1)->WebURL, QStringLiteral("http://example.org/1"));
        QCOMPARE(back.Settings.TextFilter, expected);
        QCOMPARE(back.Settings.quickLinkCaptions.at(9), QStringLiteral("last"));
        QCOMPARE(r.trailingBytes, 0);
    }

    // Texts carry a 16-bit little-endian length prefix. An empty text is "0000", and "ab" is
    // "0200" followed by 0x61 0x62. Writes only reach the buffer once flush succeeds, so flush is
    // called before the bytes are inspected.
    void emptyTextIsTwoZeroBytes()
    {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        BinaryWriter w(&buf);
        w.writeText(QString());
        w.writeText(QStringLiteral("ab"));
        QVERIFY(w.flush());
        QCOMPARE(bytes.toHex(), QByteArray("000002006162"));
    }

    // Rich notes of more than 100,000 characters, including the é and € that 1252 can hold, come
    // back unchanged, so they are not subject to the 32767 cut that applies to the texts in the
    // texts test.
    void longNotesKeptWhole()
    {
        AppState st;
        auto it = MakeFullItem(1);
        QString notes = QStringLiteral("{\\rtf1 ");
        while (notes.size() < 100000)
            notes += QStringLiteral("line \u00e9\u20ac\\par ");
        notes += QLatin1Char('}');
        it->RichString = notes;
        st.Items->Add(std::move(it));
        AppState back;
        QCOMPARE(ReadDocument(writeToBytes(st), back).status, DocumentReadResult::Ok);
        QCOMPARE(back.Items->Item(1)->RichString, notes);
    }

    // Texts of any length, across many blocks, read back as the plain
    // conversion does, each ending in '\0' as QString promises.
    void sharedBlocksKeepEachText()
    {
        QByteArray bytes;
        QList<qsizetype> sizes;
        // Builds 3000 texts concatenated into one byte array and records each one's size. Every
        // 97th text is a quarter of a block and every 89th is one character less; the rest vary
        // from 0 to 39 characters.
        for (int i = 0; sizes.size() < 3000; ++i) {
            // 0, short, a block's end, the first size that gets its own
            // allocation, and one just below it.
            const qsizetype n = i % 97 == 0 ? TextBlocks::kBlockChars / 4
                : i % 89 == 0               ? TextBlocks::kBlockChars / 4 - 1
                                            : (i * 7919) % 40;
            sizes.append(n);
            for (qsizetype k = 0; k < n; ++k)
                bytes.append(char(0x61 + (i + k) % 26 + ((k % 5 == 0) ? 0x1F : 0))); // some 0x80..0x99
        }
        std::vector<QString> texts;
        {
            // The reader's blocks are destroyed at the end of this scope, so every text kept in
            // the vector must stay valid without them.
            TextBlocks blocks;
            qsizetype at = 0;
            for (qsizetype n : sizes) {
                texts.push_back(blocks.fromCp1252(bytes.constData() + at, n));
                at += n;
            }
        } // the texts outlive the reader's blocks
        qsizetype at = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            const qsizetype n = sizes.at(qsizetype(i));
            // Each text must equal the plain conversion of the same slice of bytes.
            QCOMPARE(texts[i], Cp1252ToString(bytes.constData() + at, n));
            // Reading index n reaches the terminator, which must be zero even though the texts
            // were packed next to one another.
            QCOMPARE(texts[i].utf16()[n], ushort(0));
            at += n;
        }
    }

    // Loaded texts share blocks; changing one, and dropping all but one,
    // must leave every other text as it was (run under ASan in CI).
    void loadedTextsChangeAlone()
    {
        AppState st;
        for (int i = 1; i <= 400; ++i)
            st.Items->Add(MakeFullItem(i));
        AppState back;
        QCOMPARE(ReadDocument(writeToBytes(st), back).status, DocumentReadResult::Ok);
        // FileVersion is set by reading, so it is copied over to keep it out of the comparison.
        st.FileVersion = back.FileVersion;
        QCOMPARE(DocumentToJson(back), DocumentToJson(st));

        // Neighbouring texts in the blocks; the same change to both copies
        // must leave the two documents equal.
        for (AppState* state : { &back, &st }) {
            clsItem& a = *state->Items->Item(1);
            a.subject += QStringLiteral(" and more");
            a.ContactName[0] = QLatin1Char('#');
            a.WebURL.clear();
            a.ContactCity.truncate(1);
            a.ContactZip.append(QString(5000, QLatin1Char('9')));
            state->Items->Item(2)->ContactPhoneFax.prepend(QLatin1Char('+'));
        }
        QCOMPARE(DocumentToJson(back), DocumentToJson(st));

        // The last text alive in its blocks may grow in place.
        QString kept = back.Items->Item(200)->ContactEmailWork;
        const QString expected = st.Items->Item(200)->ContactEmailWork;
        // Replacing the item list destroys every loaded item. The copy taken beforehand must still
        // read the same and must accept both append and prepend afterwards.
        back.Items = std::make_unique<clsItems>();
        QCOMPARE(kept, expected);
        kept += QStringLiteral("!");
        kept.prepend(QLatin1Char('<'));
        QCOMPARE(kept, QLatin1Char('<') + expected + QLatin1Char('!'));
    }

    // 33000 links on one item read back as exactly 32767, so the count is cut at the 16-bit limit
    // rather than wrapping to 33000 - 65536 = -32536.
    void tooManyReferencesAreCutNotWrapped()
    {
        AppState st;
        auto it = MakeFullItem(1);
        for (int r = 0; r < 33000; ++r)
            it->colURLs->Add(QStringLiteral("n"), QStringLiteral("u"));
        st.Items->Add(std::move(it));
        AppState back;
        QCOMPARE(ReadDocument(writeToBytes(st), back).status, DocumentReadResult::Ok);
        QCOMPARE(back.Items->Item(1)->colURLs->count(), 32767);
    }

    // keysAndTags holds key and tag pairs, where each tag is the expanded flag character followed
    // by the parent's name. The rows show several rules. A child may come before its parent. A tag
    // of just "1", or an empty tag, gives a top-level folder. A parent of "My Folders" reads back
    // as empty. A selection of 9 with one folder, or a negative one, falls back to 1, while 4 and
    // 5 are kept with two folders. Error rows give text that the message must contain.
    void folderTree_data()
    {
        QTest::addColumn<QStringList>("keysAndTags");
        QTest::addColumn<qint32>("selected");
        QTest::addColumn<QString>("expected"); // key:parent:expanded ... ; or "error:<text>"
        QTest::addColumn<qint32>("expectedSelected");

        QTest::newRow("child before parent") << QStringList { QStringLiteral("B"), QStringLiteral("1A"),
            QStringLiteral("A"), QStringLiteral("0My Folders") }
                                             << 4 << QStringLiteral("B:A:1 A::0") << 4;
        QTest::newRow("one-character and empty tags")
            << QStringList { QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("B"), QString() } << 5
            << QStringLiteral("A::1 B::0") << 5;
        QTest::newRow("under a fixed folder")
            << QStringList { QStringLiteral("A"), QStringLiteral("0My Agenda") } << 2
            << QStringLiteral("A:My Agenda:0") << 2;
        QTest::newRow("selection out of range")
            << QStringList { QStringLiteral("A"), QStringLiteral("0My Folders") } << 9
            << QStringLiteral("A::0") << 1;
        QTest::newRow("negative selection")
            << QStringList { QStringLiteral("A"), QStringLiteral("0My Folders") } << -3
            << QStringLiteral("A::0") << 1;
        QTest::newRow("repeated key") << QStringList { QStringLiteral("A"), QStringLiteral("0"),
            QStringLiteral("A"), QStringLiteral("0") }
                                      << 1 << QStringLiteral("error:repeated folder name \"A\"") << 1;
        QTest::newRow("fixed name as user folder")
            << QStringList { QStringLiteral("My Agenda"), QStringLiteral("0") } << 1
            << QStringLiteral("error:\"My Agenda\"") << 1;
        QTest::newRow("unknown parent")
            << QStringList { QStringLiteral("A"), QStringLiteral("0Nowhere") } << 1
            << QStringLiteral("error:Unknown parent folder \"Nowhere\"") << 1;
        QTest::newRow("cycle") << QStringList { QStringLiteral("A"), QStringLiteral("0B"),
            QStringLiteral("B"), QStringLiteral("0A") }
                               << 1 << QStringLiteral("error:lies inside itself") << 1;
        QTest::newRow("own parent") << QStringList { QStringLiteral("A"), QStringLiteral("0A") } << 1
                                    << QStringLiteral("error:lies inside itself") << 1;
    }

    // Writes only the folders and the selection as a version 86 file and reads them back.
    void folderTree()
    {
        QFETCH(QStringList, keysAndTags);
        QFETCH(qint32, selected);
        QFETCH(QString, expected);
        QFETCH(qint32, expectedSelected);
        OldDocument d;
        d.filler = false;
        // Entries are taken in pairs, so an odd entry at the end would be ignored.
        for (int i = 0; i + 1 < keysAndTags.size(); i += 2)
            d.folders.emplace_back(keysAndTags.at(i), keysAndTags.at(i + 1));
        d.selected = selected;
        AppState st;
        const auto r = ReadDocument(WriteOldDocument(86, d), st);
        // mid(6) skips the "error:" prefix. A rejected tree must leave no folders in the settings,
        // so nothing half-read is kept.
        if (expected.startsWith(QLatin1String("error:"))) {
            QCOMPARE(r.status, DocumentReadResult::Unreadable);
            QVERIFY2(r.error.contains(expected.mid(6), Qt::CaseInsensitive), qPrintable(r.error));
            QVERIFY(st.Settings.folders.empty());
            return;
        }
        QCOMPARE(r.status, DocumentReadResult::Ok);
        QStringList got;
        for (const FolderNode& f : st.Settings.folders)
            got << QStringLiteral("%1:%2:%3").arg(f.key, f.parent).arg(f.expanded ? 1 : 0);
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
        QCOMPARE(st.Settings.selected, expectedSelected);
    }

    void deepFolderChain_data()
    {
        QTest::addColumn<bool>("parentsFirst");
        QTest::newRow("each folder after its parent") << true;
        QTest::newRow("each folder before its parent") << false;
    }

    // 50,000 folders each inside the previous one: reading, attaching the
    // parents and marking the branches must not walk the chain per folder.
    void deepFolderChain()
    {
        QFETCH(bool, parentsFirst);
        // The depth is large enough that walking the chain once per folder would be far too slow.
        constexpr int depth = 50000;
        OldDocument d;
        d.filler = false;
        for (int i = 0; i < depth; ++i) {
            // When parentsFirst is false, the order is reversed, so F49999 is written first and
            // every folder comes before its parent.
            const int n = parentsFirst ? i : depth - 1 - i;
            d.folders.emplace_back(QStringLiteral("F%1").arg(n),
                n == 0 ? QStringLiteral("0") : QStringLiteral("0F%1").arg(n - 1));
        }
        d.selected = 4;
        AppState st;
        const auto r = ReadDocument(WriteOldDocument(86, d), st);
        QCOMPARE(r.status, DocumentReadResult::Ok);
        QCOMPARE(int(st.Settings.folders.size()), depth);

        FolderNodes tree;
        tree.LoadFrom(st.Settings);
        // The tree holds three nodes beyond the user folders.
        QCOMPARE(tree.count(), depth + 3);
        const int deepest = tree.FindFolderNode(QStringLiteral("F%1").arg(depth - 1));
        QCOMPARE(tree.ParentFolderKey(deepest), QStringLiteral("F%1").arg(depth - 2));
        // The settings store F0's parent as empty, but the tree reports it as "My Folders".
        QCOMPARE(tree.ParentFolderKey(tree.FindFolderNode(QStringLiteral("F0"))), QStringLiteral("My Folders"));

        // An urgent item at the bottom makes the collapsed top of the chain bold.
        clsItems items;
        auto urgent = std::make_unique<clsItem>();
        urgent->Init(QStringLiteral("F%1").arg(depth - 1));
        urgent->priority = QStringLiteral("Critical");
        items.Add(std::move(urgent));
        tree.MarkFolders(items, 45000.0, false);
        QVERIFY(tree.node(deepest).bold);
        QVERIFY(tree.node(tree.FindFolderNode(QStringLiteral("F0"))).bold);
        QVERIFY(!tree.node(tree.FindFolderNode(QStringLiteral("My Agenda"))).bold);

        // StoreTo must write every folder back. Every 997th entry is sampled, and an empty parent
        // from the reader is written as "My Folders".
        DocumentSettings again;
        tree.StoreTo(again);
        QCOMPARE(int(again.folders.size()), depth);
        for (size_t i = 0; i < again.folders.size(); i += 997)
            QCOMPARE(again.folders[i].parent, st.Settings.folders[i].parent.isEmpty()
                    ? QStringLiteral("My Folders")
                    : st.Settings.folders[i].parent);
    }

    // Looks up parent keys by node index in the tree built from the full document. Indices with no
    // user parent, and the index -1, give an empty key instead of failing.
    void parentFolderKey()
    {
        FillFullDocument(App());
        QCOMPARE(ParentFolderKey(1), QString());
        QCOMPARE(ParentFolderKey(3), QString());
        QCOMPARE(ParentFolderKey(4), QStringLiteral("Work"));
        QCOMPARE(ParentFolderKey(5), QStringLiteral("My Folders"));
        QCOMPARE(ParentFolderKey(7), QStringLiteral("Sub"));
        QCOMPARE(ParentFolderKey(8), QString());
        QCOMPARE(ParentFolderKey(-1), QString());
    }

    // Two items are stored late first, then early, with stale alarms: 0 and 99999.
    void version86KeepsStoredOrderAndRederivesAlarms()
    {
        OldDocument d;
        d.filler = false;
        // Out of display order on purpose: a version 86 file is appended as stored.
        auto late = MakeFullItem(1);
        late->subject = QStringLiteral("late");
        late->DateStart = DateToDouble(QDate(2024, 9, 1), QTime(10, 0));
        late->NextAlarm = 0;
        auto early = MakeFullItem(2);
        early->subject = QStringLiteral("early");
        early->DateStart = DateToDouble(QDate(2024, 1, 1), QTime(10, 0));
        early->xReminder = QStringLiteral("No Warning");
        early->NextAlarm = 99999;
        d.items.push_back(std::move(late));
        d.items.push_back(std::move(early));
        AppState st;
        QCOMPARE(ReadDocument(WriteOldDocument(86, d), st).status, DocumentReadResult::Ok);
        // A comparison count of zero shows that the items were appended, not inserted in sorted
        // order.
        QCOMPARE(st.Items->comparisonCount(), quint64(0)); // appended, no comparisons
        QCOMPARE(st.Items->Item(1)->subject, QStringLiteral("late"));
        QCOMPARE(st.Items->Item(2)->subject, QStringLiteral("early"));
        // The alarm is recomputed to 9:45 for the 10:00 start. The early item, set to "No
        // Warning", gets NextAlarm equal to its DateStart.
        QCOMPARE(DoubleToDateTime(st.Items->Item(1)->NextAlarm), QDateTime(QDate(2024, 9, 1), QTime(9, 45)));
        QCOMPARE(st.Items->Item(2)->NextAlarm, st.Items->Item(2)->DateStart);
    }

    // The stored flag is false, yet the loaded setting must be true.
    void loadKeepsOnlyTheStartInTrayCheck()
    {
        // The stored flag is read, then the check is forced on: the program
        // always starts in the notification area.
        OldDocument d;
        d.filler = false;
        d.minimized = false;
        AppState st;
        QCOMPARE(ReadDocument(WriteOldDocument(86, d), st).status, DocumentReadResult::Ok);
        QVERIFY(st.Settings.mnuOptionsMinimized);
    }

    // RemoveFile returns false both when it deletes a file and when the file is already gone. It
    // returns true for a directory that has a subdirectory inside it.
    void removeFile()
    {
        const QString path = QDir(DataFolderPath()).filePath(QStringLiteral("gone.nbx"));
        QVERIFY(WriteAllBytes(path, "x"));
        QCOMPARE(RemoveFile(path), false);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(RemoveFile(path), false); // a missing file is no error
        QDir(DataFolderPath()).mkpath(QStringLiteral("adir/inner"));
        QCOMPARE(RemoveFile(QDir(DataFolderPath()).filePath(QStringLiteral("adir"))), true);
    }
};

// The test runs without a GUI application. The moc include is needed because the class with
// Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDocumentFile)
#include "test_document_file.moc"
