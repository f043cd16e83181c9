// Documents of every older version, written field by field from the layout
// tables, and what the reader makes of them.

#include "DocumentFixtures.h"
#include "OldDocumentWriter.h"
#include "TestSupport.h"

#include "app/core/modApplication.h"
#include "storage/DocumentFile.h"
#include "storage/DocumentRecords.h"

#include <QDir>
#include <QRegularExpression>

namespace {
// These are the 17 column widths expected whenever a version does not store a column's width.
const std::array<qint16, 17> kDefaultWidths = { 3000, 3000, 1500, 1500, 1500, 1300, 1500, 1300, 1300, 1300,
    1300, 1500, 4000, 4000, 1300, 1300, 1300 };

// Builds an item with a fixed key and creation date and a stale NextAlarm of 1, so the tests can
// see the reader recompute it. ContactName repeats the subject and serves as the label when
// checking item order.
std::unique_ptr<clsItem> item(
    const QString& key, const QString& kind, const QString& subject, const QDate& day)
{
    auto it = std::make_unique<clsItem>();
    it->ItemKey = key;
    it->ItemDate = DateToDouble(QDate(2020, 1, 2), QTime(3, 4, 5));
    it->priority = kind;
    it->subject = subject;
    it->HasDate = 1;
    it->hasTime = 1;
    it->DateStart = DateToDouble(day, QTime(10, 0));
    it->RepeatType = QStringLiteral("No Repeat");
    it->xReminder = QStringLiteral("15 Minutes");
    it->NextAlarm = 1; // stale on purpose
    it->ItemTabSelected = 1;
    it->RichBackground = 0x00ABCDEF;
    it->ContactName = subject;
    return it;
}

// Sets every field to a value that differs from what the reader falls back to, so each version's
// presence or absence of a field can be seen. "Active", "Note", "Any Folder" and "Bi-Weekly" are
// checked below against the names older versions read back.
OldDocument sampleDocument()
{
    OldDocument d;
    auto a = item(QStringLiteral("1111122222333334444455555"), QStringLiteral("Active"),
        QStringLiteral("alpha"), QDate(2024, 3, 10));
    a->RepeatType = QStringLiteral("Bi-Weekly");
    a->ItemTabSelected = 2;
    a->Project = QStringLiteral("Any Folder");
    a->QuickLinkIndex = 4;
    a->ItemShared = 2;
    a->xDuration = 30;
    a->RichString = QStringLiteral("{\\rtf1 notes}");
    a->WebURL = QStringLiteral("http://example.org");
    a->WebDefault = 1;
    a->WebUsername = QStringLiteral("me");
    a->WebPassword = QStringLiteral("pw");
    a->WebTabs = 1;
    a->windowState = 2;
    a->ContactStreet = QStringLiteral("Street");
    a->ContactEmailAlt = QStringLiteral("alt@x");
    a->ContactPhoneFax = QStringLiteral("fax");
    a->ContactEmailHome = QStringLiteral("home@x");
    a->colURLs->Add(QStringLiteral("one"), QStringLiteral("http://1"));
    a->colURLs->Add(QStringLiteral("two"), QStringLiteral("http://2"));
    d.items.push_back(std::move(a));
    // Two items equal in every sort key: older files keep their file order.
    d.items.push_back(item(QStringLiteral("2111122222333334444455555"), QStringLiteral("Note"),
        QStringLiteral("beta"), QDate(2024, 3, 1)));
    d.items.push_back(item(QStringLiteral("3111122222333334444455555"), QStringLiteral("Note"),
        QStringLiteral("beta"), QDate(2024, 3, 1)));
    d.items.back()->ContactName = QStringLiteral("second beta");

    // The child "Sub" (expanded, under "Top") is listed before its parent, and "Top" is collapsed
    // at top level.
    d.folders = { { QStringLiteral("Sub"), QStringLiteral("1Top") },
        { QStringLiteral("Top"), QStringLiteral("0My Folders") } };
    d.selected = 4;
    d.findOn = true;
    d.findText = QStringLiteral("needle");
    auto st = std::make_unique<clsStyle>();
    st->name = QStringLiteral("Heading");
    st->Font = QStringLiteral("Arial");
    st->Size = 14;
    st->Background = 0x00123456;
    st->Bold = -1;
    st->fBold = -1;
    st->Underline = 0;
    st->fUnderline = -1;
    d.styles.push_back(std::move(st));
    d.windowState = 2;
    d.view = 5;
    d.dialArea = QStringLiteral("030");
    d.dialAlways = 1;
    d.dialPrefix = QStringLiteral("9,");
    d.dialPort = 4;
    d.dialLong = QStringLiteral("00");
    d.dialDelay = 3;
    d.listLeft = 2222;
    // Column c gets width 1100 + c, for example 1100 for column 0 and 1116 for column 16, so each
    // column differs from its default and from every other column.
    for (size_t c = 0; c < d.widths.size(); ++c)
        d.widths[c] = qint16(1100 + c);
    d.share = true;
    d.subfolders = true;
    d.sharedPath = QStringLiteral("/srv/team.nbs");
    d.lastShare = DateToDouble(QDate(2023, 12, 24), QTime(18, 0));
    for (int i = 0; i < 10; ++i)
        d.captions[i] = QStringLiteral("Link%1").arg(i + 1);
    return d;
}
} // namespace

class TestDocumentVersions : public QObject
{
    Q_OBJECT

    TempDataHome m_home;

private Q_SLOTS:
    void init()
    {
        Clock::setNow(QDateTime(QDate(2024, 7, 3), QTime(9, 30)));
        CreateDataFolder();
        App().DocumentPath = DefaultDocumentPath();
    }
    // The progress handler captures the locals of a finished test, so it is cleared before the
    // next test runs.
    void cleanup()
    {
        SetLoadProgressHandler({});
        Clock::reset();
    }

    // Adds one row for each version from 1 to 86.
    void everyVersion_data()
    {
        QTest::addColumn<int>("version");
        // All of them: every version test of the tables changes somewhere here.
        for (int v = 1; v <= 86; ++v)
            QTest::addRow("v%d", v) << v;
    }

    void everyVersion()
    {
        QFETCH(int, version);
        const qint16 v = qint16(version);
        const OldDocument d = sampleDocument();
        const QString path = QDir(DataFolderPath()).filePath(QStringLiteral("old.nbx"));
        QVERIFY(WriteAllBytes(path, WriteOldDocument(v, d)));

        // Settings an older file lacks keep what the window held before.
        DocumentSettings& s = App().Settings;
        // The settings are preset to view 8, listLeft 77 and captions of "old". A version that
        // lacks these fields must leave them as they are.
        s = DocumentSettings();
        s.view = 8;
        s.listLeft = 77;
        s.quickLinkCaptions = QStringList(10, QStringLiteral("old"));

        int begun = 0, steps = 0, ended = 0, maximum = -1;
        bool converting = false;
        // The three callbacks are begin (with a maximum and a converting flag), step and end.
        SetLoadProgressHandler({ [&](int max, bool conv) {
                                    ++begun;
                                    maximum = max;
                                    converting = conv;
                                },
            [&] { ++steps; }, [&] { ++ended; } });

        MessageQueue messages;
        QCOMPARE(LoadDocument(path), 1);
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.lastPrompt()));
        const AppState& st = App();

        // Splash only while an older file is converted.
        if (v < 86) {
            QCOMPARE(begun, 1);
            QCOMPARE(maximum, 3);
            QVERIFY(converting);
            QCOMPARE(steps, 3);
            QCOMPARE(ended, 1);
        } else {
            QCOMPARE(begun + steps + ended, 0);
        }

        QCOMPARE(st.FileVersion, v);
        // Version 86 keeps its stored stamp; an older file is stamped with the clock's current
        // day.
        QCOMPARE(st.DocumentStamp, v == 86 ? d.stamp : Clock::todayDouble());
        QVERIFY(s.mnuOptionsMinimized);

        // Items: older files are placed in display order, equal items in file order.
        QCOMPARE(st.Items->count(), 3);
        const clsItem* a = nullptr;
        QStringList order;
        for (int i = 1; i <= 3; ++i) {
            order << st.Items->Item(i)->ContactName;
            if (st.Items->Item(i)->subject == QLatin1String("alpha"))
                a = st.Items->Item(i);
        }
        // Version 86 keeps the stored order. Older versions are sorted, so the betas (March 1)
        // come before alpha (March 10), and the two betas keep their file order.
        QCOMPARE(order.join(QLatin1Char(',')),
            v == 86 ? QStringLiteral("alpha,beta,second beta") : QStringLiteral("beta,second beta,alpha"));
        QVERIFY(a);
        // Before version 19, the key is replaced by a new 25-digit key and the creation date by
        // the current time.
        if (v >= 19) {
            QCOMPARE(a->ItemKey, d.items[0]->ItemKey);
            QCOMPARE(a->ItemDate, d.items[0]->ItemDate);
        } else {
            QVERIFY(QRegularExpression(QStringLiteral("^\\d{25}$")).match(a->ItemKey).hasMatch());
            QVERIFY(a->ItemKey != d.items[0]->ItemKey);
            QCOMPARE(a->ItemDate, Clock::nowDouble());
        }
        QCOMPARE(a->ItemShared, qint16(v >= 21 ? 2 : 0));
        QCOMPARE(a->xDuration, qint16(v >= 2 ? 30 : 0));
        QCOMPARE(a->RichBackground, v >= 75 ? 0x00ABCDEF : kWhite);
        QCOMPARE(a->QuickLinkIndex, qint16(v >= 66 ? 4 : 0));
        QCOMPARE(a->ContactStreet, v >= 11 ? QStringLiteral("Street") : QString());
        QCOMPARE(a->ContactEmailAlt, v >= 11 ? QStringLiteral("alt@x") : QString());
        QCOMPARE(a->ContactPhoneFax, QStringLiteral("fax"));
        QCOMPARE(a->ContactEmailHome, QStringLiteral("home@x"));
        // Before version 66, the names "Warning", "Information" and "All Folders" are read back
        // where the sample uses "Active", "Note" and "Any Folder". Before version 82, "Two Weeks"
        // is read back instead of "Bi-Weekly".
        QCOMPARE(a->priority, v < 66 ? QStringLiteral("Warning") : QStringLiteral("Active"));
        QCOMPARE(a->RepeatType, v < 82 ? QStringLiteral("Two Weeks") : QStringLiteral("Bi-Weekly"));
        QCOMPARE(a->ItemTabSelected, qint16(v < 14 ? 1 : 2));
        QCOMPARE(a->Project, v < 66 ? QStringLiteral("All Folders") : QStringLiteral("Any Folder"));
        QCOMPARE(a->RichString, QStringLiteral("{\\rtf1 notes}"));
        QCOMPARE(a->WebPassword, QStringLiteral("pw"));
        QCOMPARE(a->WebTabs, qint16(1));
        QCOMPARE(a->windowState, qint16(2));
        // Whatever the version, the stale alarm becomes 9:45, fifteen minutes before the 10:00
        // start on 2024-03-10.
        QCOMPARE(DoubleToDateTime(a->NextAlarm), QDateTime(QDate(2024, 3, 10), QTime(9, 45)));
        QCOMPARE(a->colURLs->count(), 2);
        QCOMPARE(a->colURLs->Item(2)->name, QStringLiteral("two"));
        QCOMPARE(a->colURLs->Item(2)->url, QStringLiteral("http://2"));
        // The first beta item is at position 2 in a version 86 file and at position 1 in older
        // files.
        QCOMPARE(st.Items->Item(v == 86 ? 2 : 1)->priority,
            v < 66 ? QStringLiteral("Information") : QStringLiteral("Note"));

        // Folder tree.
        QCOMPARE(s.folders.size(), size_t(2));
        QCOMPARE(s.folders[0].key, QStringLiteral("Sub"));
        QCOMPARE(s.folders[1].key, QStringLiteral("Top"));
        // Before version 28, no parents are stored, so both folders are top level and the
        // selection falls back to 1.
        if (v >= 28) {
            QCOMPARE(s.folders[0].parent, QStringLiteral("Top"));
            QVERIFY(s.folders[0].expanded);
            QCOMPARE(s.folders[1].parent, QString());
            QVERIFY(!s.folders[1].expanded);
            QCOMPARE(s.selected, 4);
        } else {
            QCOMPARE(s.folders[0].parent, QString());
            QCOMPARE(s.folders[1].parent, QString());
            QCOMPARE(s.selected, 1);
        }

        QCOMPARE(s.mnuOptionsFilter, v >= 39);
        QCOMPARE(s.TextFilter, v >= 39 ? QStringLiteral("needle") : QString());

        QCOMPARE(st.Styles->count(), 1);
        const clsStyle* style = st.Styles->Item(1);
        QCOMPARE(style->name, QStringLiteral("Heading"));
        QCOMPARE(style->Size, qint16(14));
        QCOMPARE(style->Background, v >= 79 ? 0x00123456 : kWhite);
        QCOMPARE(style->Bold, qint16(-1));
        QCOMPARE(style->Underline, qint16(0));
        QCOMPARE(style->fUnderline, qint16(-1));

        QCOMPARE(s.mainWindowState, qint16(2));
        QCOMPARE(s.view, qint16(v >= 41 ? 5 : 8));
        QCOMPARE(st.DialAreaCode, v >= 48 ? QStringLiteral("030") : QString());
        QCOMPARE(st.DialAlwaysAreaCode, qint16(v >= 48 ? 1 : 0));
        QCOMPARE(st.DialPrefix, v >= 48 ? QStringLiteral("9,") : QString());
        QCOMPARE(st.DialPort, qint16(v >= 48 ? 4 : 2));
        QCOMPARE(st.DialLongDistance, v >= 49 ? QStringLiteral("00") : QStringLiteral("1"));
        QCOMPARE(st.DialDelay, qint16(v >= 51 ? 3 : 8));
        QCOMPARE(s.listLeft, v >= 33 ? 2222 : 77);

        // From version 12 on, most columns are stored: column 5 from version 15, columns 12 to 15
        // from version 18, and column 16 from version 63. Column 1 keeps its default of 3000 in
        // every version.
        std::array<qint16, 17> widths = kDefaultWidths;
        if (v >= 12) {
            for (int c : { 0, 2, 3, 4, 6, 7, 8, 9, 10, 11 })
                widths[size_t(c)] = d.widths[size_t(c)];
            if (v >= 15)
                widths[5] = d.widths[5];
            if (v >= 18)
                for (int c = 12; c <= 15; ++c)
                    widths[size_t(c)] = d.widths[size_t(c)];
            if (v >= 63)
                widths[16] = d.widths[16];
        }
        for (size_t c = 0; c < widths.size(); ++c)
            QCOMPARE(st.ColumnWidths[c], widths[c]);
        QCOMPARE(s.mnuFileSynchronize, v >= 23);
        QCOMPARE(s.mnuOptionsSubfolders, v >= 64);

        QCOMPARE(st.SharedFilePath, v >= 20 ? QStringLiteral("/srv/team.nbs") : QString());
        // Before version 20, the last share time falls back to 1989-12-31 23:59:59.
        QCOMPARE(
            st.LastShareTime, v >= 20 ? d.lastShare : DateToDouble(QDate(1989, 12, 31), QTime(23, 59, 59)));
        for (int i = 0; i < 10; ++i) {
            // Captions 1 to 5 are present from version 42 and captions 6 to 10 from version 47.
            const bool present = i < 5 ? v >= 42 : v >= 47;
            QCOMPARE(s.quickLinkCaptions.at(i), present ? d.captions.at(i) : QStringLiteral("old"));
        }
    }

    void everyVersionEndsExactlyAtField34_data() { everyVersion_data(); }
    // For every version, the full file must read with no byte left over, and the same file one
    // byte shorter must be Unreadable.
    void everyVersionEndsExactlyAtField34()
    {
        // Anything short of the full layout must fail; the full layout must
        // leave no byte over. Together these pin every field's presence.
        QFETCH(int, version);
        const QByteArray bytes = WriteOldDocument(qint16(version), sampleDocument());
        AppState st;
        const auto full = ReadDocument(bytes, st);
        QCOMPARE(full.status, DocumentReadResult::Ok);
        QCOMPARE(full.trailingBytes, 0);
        const auto cut = ReadDocument(bytes.left(bytes.size() - 1), st);
        QCOMPARE(cut.status, DocumentReadResult::Unreadable);
    }
};

QTEST_GUILESS_MAIN(TestDocumentVersions)
#include "test_document_versions.moc"
