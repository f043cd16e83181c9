/*
 * Checks a single item record on its own, under a fixed clock and a US English locale. It covers
 * how Init resets a reused record and fills in defaults, the shape and spread of generated keys,
 * and how GetDates and GetTimes turn the start, flags and length into display text. It also checks
 * that CopyItemRecord copies every field and gives the copy its own link collection, that the
 * cached plain-text notes follow every change to RichString, and the fixed word lists and lookups
 * of the item vocabulary. QtTest runs init before and cleanup after every slot and every data row,
 * so no row sees a clock or locale that another row left behind.
 */
#include "TestSupport.h"

#include "app/core/modApplication.h"
#include "app/core/modDates.h"
#include "model/ItemVocabulary.h"
#include "model/clsItem.h"

#include <QLocale>
#include <QRegularExpression>
#include <QtTest>

// Each private slot is one QtTest case; a slot with a _data partner runs once for each row that
// partner adds.
class TestItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void initDefaults();
    void initFolder_data();
    void initFolder();
    void keyShape();
    void getDates_data();
    void getDates();
    void getTimes_data();
    void getTimes();
    void copyItemRecord();
    void notesPlainTextFollowsChanges();
    void vocabularies();
};

void TestItem::init()
{
    // The ItemDate and DateStart values in initDefaults come from this fixed instant, 1 March 2003
    // at 14:25:36.
    Clock::setNow(QDateTime(QDate(2003, 3, 1), QTime(14, 25, 36)));
    // A known default locale keeps date formatting from depending on the machine that runs the
    // tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestItem::cleanup()
{
    // Undoes init, including the German default that getTimes sets partway through a row, so that
    // setting cannot reach the next row or slot.
    Clock::reset();
    QLocale::setDefault(QLocale::c());
}

void TestItem::initDefaults()
{
    // Init runs on a record whose fields, Visible included, and link collection were already
    // changed; each of those values is then checked back at its default below.
    clsItem it;
    // A record that was used before: Init must not leave anything behind.
    it.subject = QStringLiteral("old");
    it.WebURL = QStringLiteral("http://old");
    it.NextAlarm = 5;
    it.Visible = -1;
    it.colURLs->Add(QStringLiteral("n"), QStringLiteral("u"));
    it.Init(QStringLiteral("Work"));

    // Init makes a fresh key of 25 characters, the shape that keyShape checks in detail.
    QCOMPARE(it.ItemKey.size(), 25);
    QCOMPARE(it.ItemDate, Clock::nowDouble());
    QCOMPARE(it.DateStart, Clock::nowDouble());
    // DateStart keeps the time of day as well as the date, so it holds the whole fixed instant.
    QCOMPARE(DoubleToTime(it.DateStart), QTime(14, 25, 36));
    QCOMPARE(it.priority, QStringLiteral("Warning"));
    QCOMPARE(it.RepeatType, QStringLiteral("No Repeat"));
    QCOMPARE(it.xReminder, QStringLiteral("When Due"));
    QCOMPARE(it.RichBackground, 0xFFFFFF);
    // The numeric fields are qint16, so the expected values are cast to match the types QCOMPARE
    // compares.
    QCOMPARE(it.ItemTabSelected, qint16(1));
    QCOMPARE(it.HasDate, qint16(0));
    QCOMPARE(it.hasTime, qint16(0));
    QCOMPARE(it.Done, qint16(0));
    QCOMPARE(it.Visible, qint16(0));
    QCOMPARE(it.NextAlarm, 0.0);
    QVERIFY(it.subject.isEmpty());
    QVERIFY(it.WebURL.isEmpty());
    QCOMPARE(it.colURLs->count(), 0);
}

void TestItem::initFolder_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("project");
    // The two built-in views map to the All Folders project; any other selected name is used as
    // the project itself.
    QTest::newRow("My Folders") << "My Folders" << "All Folders";
    QTest::newRow("My Favorites") << "My Favorites" << "All Folders";
    QTest::newRow("user folder") << "Clients" << "Clients";
    QTest::newRow("My Agenda is a folder key like any other") << "My Agenda" << "My Agenda";
}

void TestItem::initFolder()
{
    QFETCH(QString, selected);
    QFETCH(QString, project);
    clsItem it;
    it.Init(selected);
    QCOMPARE(it.Project, project);
}

void TestItem::keyShape()
{
    // Exactly 25 digits and nothing else; the anchors reject longer keys.
    static const QRegularExpression shape(QStringLiteral("^[0-9]{25}$"));
    QSet<QString> seen;
    clsItem it;
    // One record is rekeyed 2000 times through InitKey alone, without the rest of Init.
    for (int i = 0; i < 2000; ++i) {
        it.InitKey();
        QVERIFY2(shape.match(it.ItemKey).hasMatch(), qPrintable(it.ItemKey));
        for (int g = 0; g < 5; ++g) {
            // The key is read as five groups of five digits, and each group must lie in
            // 10000..32000, so no group starts with a zero.
            int group = it.ItemKey.mid(g * 5, 5).toInt();
            QVERIFY2(group >= 10000 && group <= 32000, qPrintable(it.ItemKey));
        }
        seen.insert(it.ItemKey);
    }
    // Keys made in the same instant still differ.
    QVERIFY(seen.size() > 1990);
}

void TestItem::getDates_data()
{
    QTest::addColumn<int>("hasDate");
    QTest::addColumn<int>("hasTime");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QString>("expected");
    // Without a date the text is empty, whatever the length.
    QTest::newRow("no date") << 0 << 0 << 3 << "";
    QTest::newRow("date alone") << 1 << 0 << 0 << "3/1/03";
    // With no time the length counts days: 1 March plus 3 is 3/4/03, and 1 March plus 30 is
    // 3/31/03, still in March.
    QTest::newRow("three days") << 1 << 0 << 3 << "3/1/03...3/4/03";
    QTest::newRow("across the month end") << 1 << 0 << 30 << "3/1/03...3/31/03";
    // Here 23:30 plus 90 minutes ends on 2 March, yet only the start date is shown.
    QTest::newRow("with a time the length is minutes") << 1 << 1 << 90 << "3/1/03";
    // A negative length shows the start date alone, not a range.
    QTest::newRow("negative length") << 1 << 0 << -2 << "3/1/03";
}

void TestItem::getDates()
{
    QFETCH(int, hasDate);
    QFETCH(int, hasTime);
    QFETCH(int, duration);
    QFETCH(QString, expected);
    clsItem it;
    it.HasDate = static_cast<qint16>(hasDate);
    it.hasTime = static_cast<qint16>(hasTime);
    it.xDuration = static_cast<qint16>(duration);
    // A start at 23:30 means any length added as minutes would cross into the next day.
    it.DateStart = DateToDouble(QDate(2003, 3, 1), QTime(23, 30));
    QCOMPARE(it.GetDates(), expected);
}

void TestItem::getTimes_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<int>("hasDate");
    QTest::addColumn<int>("hasTime");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QString>("expected");
    // With hasTime 0 the text is empty, even when a length is set.
    QTest::newRow("no time") << QTime(9, 0) << 1 << 0 << 30 << "";
    // Hours are two digits on a 12-hour clock: 15:05 becomes 03:05 PM.
    QTest::newRow("afternoon") << QTime(15, 5) << 1 << 1 << 0 << "03:05 PM";
    QTest::newRow("midnight") << QTime(0, 0) << 1 << 1 << 0 << "12:00 AM";
    QTest::newRow("noon") << QTime(12, 0) << 1 << 1 << 0 << "12:00 PM";
    QTest::newRow("range") << QTime(9, 45) << 1 << 1 << 30 << "09:45 AM...10:15 AM";
    // The end time wraps at midnight: 23:30 plus 60 minutes is 12:30 AM, and 1500 minutes (25
    // hours) shows the same end, so whole days drop out of a time range.
    QTest::newRow("wraps past midnight") << QTime(23, 30) << 1 << 1 << 60 << "11:30 PM...12:30 AM";
    QTest::newRow("more than a day") << QTime(23, 30) << 1 << 1 << 1500 << "11:30 PM...12:30 AM";
    // Unlike GetDates, the time is shown whenever hasTime is set, even with HasDate 0.
    QTest::newRow("does not look at HasDate") << QTime(8, 0) << 0 << 1 << 0 << "08:00 AM";
}

void TestItem::getTimes()
{
    QFETCH(QTime, start);
    QFETCH(int, hasDate);
    QFETCH(int, hasTime);
    QFETCH(int, duration);
    QFETCH(QString, expected);
    clsItem it;
    it.HasDate = static_cast<qint16>(hasDate);
    it.hasTime = static_cast<qint16>(hasTime);
    it.xDuration = static_cast<qint16>(duration);
    it.DateStart = DateToDouble(QDate(2003, 3, 1), start);
    QCOMPARE(it.GetTimes(), expected);
    // The medium time form does not follow the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(it.GetTimes(), expected);
}

void TestItem::copyItemRecord()
{
    // src starts from Init so its key and date are real values; the fields below are then moved
    // off their defaults so any field left uncopied shows up as a mismatch.
    clsItem src;
    src.Init(QStringLiteral("Folder"));
    // Every field a value that differs from the defaults.
    src.ItemShared = 2;
    src.TempFlag = -1;
    src.Visible = -1;
    src.subject = QStringLiteral("s");
    src.priority = QStringLiteral("Contact");
    src.RichString = QStringLiteral("{\\rtf1 x}");
    src.RichBackground = 123;
    src.HasDate = 1;
    src.hasTime = 1;
    src.Done = 1;
    src.DateStart = 37681.5;
    src.xDuration = 7;
    src.RepeatType = QStringLiteral("Weekly");
    src.xReminder = QStringLiteral("5 Minutes");
    src.NextAlarm = 37681.25;
    src.WebURL = QStringLiteral("http://x");
    src.windowState = 2;
    src.ItemTabSelected = 3;
    src.WebDefault = 1;
    src.WebUsername = QStringLiteral("u");
    src.WebPassword = QStringLiteral("p");
    src.WebTabs = 2;
    // Pointers to the 14 contact fields let one loop give each a distinct value, c0 to c13.
    QString* contacts[] = { &src.ContactName, &src.ContactStreet, &src.ContactCity, &src.ContactState,
        &src.ContactZip, &src.ContactEmailHome, &src.ContactEmailWork, &src.ContactEmailAlt, &src.ContactPhoneHome,
        &src.ContactPhoneWork, &src.ContactPhoneAlt, &src.ContactPhoneCell, &src.ContactPhonePager,
        &src.ContactPhoneFax };
    for (int i = 0; i < 14; ++i)
        *contacts[i] = QStringLiteral("c%1").arg(i);
    src.QuickLinkIndex = 4;
    src.calSelected = -1;
    src.colURLs->Add(QStringLiteral("one"), QStringLiteral("http://1"));
    src.colURLs->Add(QStringLiteral("two"), QStringLiteral("http://2"));

    clsItem dst;
    dst.Init(QStringLiteral("Other"));
    // dst already holds a link that the copy must replace rather than add to: afterwards the count
    // is 2, not 3.
    dst.colURLs->Add(QStringLiteral("stale"), QStringLiteral("http://stale"));
    CopyItemRecord(dst, src);

    QCOMPARE(dst.ItemKey, src.ItemKey);
    QCOMPARE(dst.ItemDate, src.ItemDate);
    QCOMPARE(dst.ItemShared, src.ItemShared);
    QCOMPARE(dst.TempFlag, src.TempFlag);
    QCOMPARE(dst.Visible, src.Visible);
    QCOMPARE(dst.subject, src.subject);
    QCOMPARE(dst.Project, src.Project);
    QCOMPARE(dst.priority, src.priority);
    QCOMPARE(dst.RichString, src.RichString);
    QCOMPARE(dst.RichBackground, src.RichBackground);
    QCOMPARE(dst.HasDate, src.HasDate);
    QCOMPARE(dst.hasTime, src.hasTime);
    QCOMPARE(dst.Done, src.Done);
    QCOMPARE(dst.DateStart, src.DateStart);
    QCOMPARE(dst.xDuration, src.xDuration);
    QCOMPARE(dst.RepeatType, src.RepeatType);
    QCOMPARE(dst.xReminder, src.xReminder);
    QCOMPARE(dst.NextAlarm, src.NextAlarm);
    QCOMPARE(dst.WebURL, src.WebURL);
    QCOMPARE(dst.windowState, src.windowState);
    QCOMPARE(dst.ItemTabSelected, src.ItemTabSelected);
    QCOMPARE(dst.WebDefault, src.WebDefault);
    QCOMPARE(dst.WebUsername, src.WebUsername);
    QCOMPARE(dst.WebPassword, src.WebPassword);
    QCOMPARE(dst.WebTabs, src.WebTabs);
    QString* copied[] = { &dst.ContactName, &dst.ContactStreet, &dst.ContactCity, &dst.ContactState,
        &dst.ContactZip, &dst.ContactEmailHome, &dst.ContactEmailWork, &dst.ContactEmailAlt, &dst.ContactPhoneHome,
        &dst.ContactPhoneWork, &dst.ContactPhoneAlt, &dst.ContactPhoneCell, &dst.ContactPhonePager,
        &dst.ContactPhoneFax };
    for (int i = 0; i < 14; ++i)
        QCOMPARE(*copied[i], *contacts[i]);
    QCOMPARE(dst.QuickLinkIndex, src.QuickLinkIndex);
    QCOMPARE(dst.calSelected, src.calSelected);

    QCOMPARE(dst.colURLs->count(), 2);
    // Item on the link collection is 1-based: Item(1) is the first link added.
    QCOMPARE(dst.colURLs->Item(1)->name, QStringLiteral("one"));
    QCOMPARE(dst.colURLs->Item(2)->url, QStringLiteral("http://2"));
    // The copy has its own collection and its own entries, so changing them below must leave src
    // untouched.
    QVERIFY(dst.colURLs.get() != src.colURLs.get());
    QVERIFY(dst.colURLs->Item(1) != src.colURLs->Item(1));
    dst.colURLs->Item(1)->url = QStringLiteral("changed");
    dst.colURLs->Add(QStringLiteral("three"), QString());
    QCOMPARE(src.colURLs->Item(1)->url, QStringLiteral("http://1"));
    QCOMPARE(src.colURLs->count(), 2);

    // src must keep its two links, so a copy that cleared the target before reading the source
    // would fail here.
    CopyItemRecord(src, src); // copying onto itself keeps the references
    QCOMPARE(src.colURLs->count(), 2);
}

void TestItem::notesPlainTextFollowsChanges()
{
    clsItem it;
    // A fresh record has empty notes, so its plain text is empty too.
    QCOMPARE(it.NotesPlainText(), QString());
    it.RichString = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 First\\par}");
    QCOMPARE(it.NotesPlainText(), QStringLiteral("First"));
    // A second call with nothing changed must return the same text.
    QCOMPARE(it.NotesPlainText(), QStringLiteral("First"));
    // Same length, different text: must not be mistaken for the cached one.
    it.RichString = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Other\\par}");
    QCOMPARE(it.NotesPlainText(), QStringLiteral("Other"));
    it.RichString.clear();
    QCOMPARE(it.NotesPlainText(), QString());
    // Text that is not RTF comes back as it stands.
    it.RichString = QStringLiteral("plain notes");
    QCOMPARE(it.NotesPlainText(), QStringLiteral("plain notes"));
    // Changed in place through a non-const reference (detaches the cache's copy).
    it.RichString[0] = QLatin1Char('P');
    QCOMPARE(it.NotesPlainText(), QStringLiteral("Plain notes"));
}

void TestItem::vocabularies()
{
    // The kinds are compared as a whole list in rank order, so an added, dropped or reordered kind
    // fails.
    QCOMPARE(ItemKindTexts(),
        QStringList({ QStringLiteral("Critical"), QStringLiteral("Warning"), QStringLiteral("Task"),
            QStringLiteral("Question"), QStringLiteral("Document"), QStringLiteral("Information"),
            QStringLiteral("Web"), QStringLiteral("Contact") }));
    // Ranks are 1-based and follow the order of kItemKinds.
    for (size_t i = 0; i < kItemKinds.size(); ++i)
        QCOMPARE(ItemKindRank(kItemKinds[i].text), static_cast<int>(i) + 1);
    // The lookup is case-sensitive, and text that matches no kind ranks 0.
    QCOMPARE(ItemKindRank(QStringLiteral("task")), 0);
    QCOMPARE(ItemKindRank(QStringLiteral("Active")), 0);
    // Red in the low byte.
    QCOMPARE(ItemKindColour(QStringLiteral("Critical")), 160);
    // Task sets only the third byte, to 180, and Question only the second, to 80.
    QCOMPARE(ItemKindColour(QStringLiteral("Task")), 180 * 65536);
    QCOMPARE(ItemKindColour(QStringLiteral("Question")), 80 * 256);
    QCOMPARE(ItemKindColour(QStringLiteral("Contact")), 128 + 39 * 256 + 39 * 65536);
    // An unknown kind gives colour 0.
    QCOMPARE(ItemKindColour(QStringLiteral("Nonsense")), 0);
    // Old kind names map to current ones, and a current name maps to itself.
    QCOMPARE(UpgradeKindText(QStringLiteral("Pending")), QStringLiteral("Task"));
    QCOMPARE(UpgradeKindText(QStringLiteral("Note")), QStringLiteral("Information"));
    QCOMPARE(UpgradeKindText(QStringLiteral("Web")), QStringLiteral("Web"));
    QCOMPARE(UpgradeRepeatText(QStringLiteral("Bi-Weekly")), QStringLiteral("Two Weeks"));

    // Thirteen repeat rules from No Repeat to Yearly, and eight warning texts.
    QCOMPARE(RepeatRuleTexts().size(), 13);
    QCOMPARE(RepeatRuleTexts().first(), QStringLiteral("No Repeat"));
    QCOMPARE(RepeatRuleTexts().last(), QStringLiteral("Yearly"));
    QCOMPARE(WarningTexts().size(), 8);
    // The lead time is given in minutes, with 0 for When Due; No Warning and text such as 2 Hours
    // give no value.
    QCOMPARE(WarningLeadMinutes(QStringLiteral("45 Minutes")), std::optional<int>(45));
    QCOMPARE(WarningLeadMinutes(QStringLiteral("When Due")), std::optional<int>(0));
    QVERIFY(!WarningLeadMinutes(QStringLiteral("No Warning")));
    QVERIFY(!WarningLeadMinutes(QStringLiteral("2 Hours")));
}

// Builds the test runner without a GUI application object.
QTEST_GUILESS_MAIN(TestItem)
#include "test_item.moc"
