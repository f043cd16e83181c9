/*
 * Checks the view rules that decide which items a list shows, the texts drawn for dates, times and
 * list cells, and the folder tree that the rules consult. Most tests build an item with task(), a
 * folder tree with sampleTree(), and wrap both in a ViewContext through MakeViewContext, passing
 * the view, tree, subfolder option, filter switch, filter text and today's day number.
 * SetIsVisible judges one item and also writes its Visible field, while ApplyView runs over a
 * whole clsItems and returns the count shown. init pins the Clock to kNow, so every relative
 * answer ("Today", horizons, countdowns) is fixed, and cleanup releases it again.
 */
#include "TestSupport.h"

#include "app/core/modDates.h"
#include "model/FolderNodes.h"
#include "model/ItemVocabulary.h"
#include "model/ViewRules.h"
#include "model/clsItems.h"

#include <QRandomGenerator>
#include <QtTest>

#include <memory>

namespace {
// Every relative date below is measured from this moment: two days on is a Friday, seven days on
// is a Wednesday again, and countdowns start at 10:00 AM.
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0, 0)); // a Wednesday

// The day number of kNow's date. The tests add fractions to it as times of day, e.g. +0.75 for
// 18:00 and +10.0/24 for 10:00.
double today()
{
    return DateToDouble(kNow.date());
}

// A plain task in the All Folders project. The kind is kept in the priority field, and All Folders
// passes the folder rule in My Folders, in user folders and, while undated, in My Agenda.
std::unique_ptr<clsItem> task(const QString& subject = QStringLiteral("x"))
{
    auto it = std::make_unique<clsItem>();
    it->priority = QString(kKindTask);
    it->subject = subject;
    it->Project = QString(kProjectAllFolders);
    return it;
}

// A tree: My Folders > Work > Clients, My Folders > Home.
FolderNodes sampleTree()
{
    // InitFolders makes the three fixed roots, My Folders at index 1, My Agenda at 2 and My
    // Favorites at 3. AddNode returns the new node's index, which later nodes use as their parent.
    FolderNodes f;
    f.InitFolders();
    const int work = f.AddNode(QStringLiteral("Work"), 1);
    f.AddNode(QStringLiteral("Clients"), work);
    f.AddNode(QStringLiteral("Home"), 1);
    // Sorting My Folders and Work orders their children by caption.
    f.SetSorted(1);
    f.SetSorted(work);
    return f;
}

// A context for one view on a fresh copy of the sample tree, with the named folder selected, the
// filter off and its text empty.
ViewContext context(int view, const QString& folder = QString(kFolderMyFolders), bool subfolders = false)
{
    FolderNodes f = sampleTree();
    f.SetSelected(f.FindFolderNode(folder));
    return MakeViewContext(view, f, subfolders, false, QString(), today());
}

// Wraps a body in a minimal RTF document with a font table. The filter rows show that this markup,
// e.g. "fonttbl", is never searched; only the body text is.
QString rtf(const QString& body)
{
    return QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ") + body + QStringLiteral("\\par}");
}
} // namespace

class TestViewRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Pinning the clock keeps "today" at kNow for every test. cleanup resets it so later tests see
    // the real time.
    void init() { Clock::setNow(kNow); }
    void cleanup() { Clock::reset(); }

    // Each row gives a view, a due offset in days, a time of day and the expected visibility. The
    // horizons end after 1, 7, 28 and 365 days: the last visible moment is 23:59:59 on day 0, 6,
    // 27 or 364, and midnight of the next day is already hidden. Overdue items stay visible, and
    // the folder and calendar views have no horizon at all.
    void dueHorizon_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("days");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("visible");
        const QTime late(23, 59, 59);
        const QTime midnight(0, 0, 0);
        QTest::newRow("today: last week is overdue, shown") << int(ViewToday) << -7 << midnight << true;
        QTest::newRow("today: today late evening") << int(ViewToday) << 0 << late << true;
        QTest::newRow("today: tomorrow at midnight") << int(ViewToday) << 1 << midnight << false;
        QTest::newRow("week: today + 6 late") << int(ViewWeek) << 6 << late << true;
        QTest::newRow("week: today + 7 at midnight") << int(ViewWeek) << 7 << midnight << false;
        QTest::newRow("month: today + 27") << int(ViewMonth) << 27 << late << true;
        QTest::newRow("month: today + 28") << int(ViewMonth) << 28 << midnight << false;
        QTest::newRow("year: today + 364") << int(ViewYear) << 364 << late << true;
        QTest::newRow("year: today + 365") << int(ViewYear) << 365 << midnight << false;
        QTest::newRow("folder: no horizon") << int(ViewFolder) << 5000 << midnight << true;
        QTest::newRow("calendar: normal rules, no horizon") << int(ViewCalendar) << 5000 << midnight << true;
    }
    void dueHorizon()
    {
        QFETCH(int, view);
        QFETCH(int, days);
        QFETCH(QTime, time);
        QFETCH(bool, visible);
        auto it = task();
        it->HasDate = 1;
        // The due moment joins the shifted date with the row's time of day.
        it->DateStart = DateToDouble(kNow.date().addDays(days), time);
        QCOMPARE(SetIsVisible(*it, context(view)), visible);
        // The returned answer is also stored on the item, as -1 when shown and 0 when hidden.
        QCOMPARE(it->Visible, qint16(visible ? -1 : 0));

        // An undated item is never hidden by a horizon.
        auto undated = task();
        QVERIFY(SetIsVisible(*undated, context(view)));
    }

    // The field column either puts a pager number on the item, puts the text after "url:" into its
    // web address, or adds nothing.
    void doneAndKindViews_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("field"); // "pager", "url:<text>" or ""
        QTest::addColumn<bool>("visible");
        QTest::newRow("folder hides done") << int(ViewFolder) << "Task" << 1 << "" << false;
        QTest::newRow("done shows done") << int(ViewDone) << "Task" << 1 << "" << true;
        QTest::newRow("done hides open") << int(ViewDone) << "Task" << 0 << "" << false;
        QTest::newRow("contacts: task with only a pager")
            << int(ViewContacts) << "Task" << 0 << "pager" << true;
        QTest::newRow("contacts: plain task") << int(ViewContacts) << "Task" << 0 << "" << false;
        QTest::newRow("contacts: empty contact") << int(ViewContacts) << "Contact" << 0 << "" << true;
        QTest::newRow("contacts: done contact") << int(ViewContacts) << "Contact" << 1 << "" << false;
        QTest::newRow("webs: bare http:///") << int(ViewWebs) << "Task" << 0 << "url:http:///" << false;
        QTest::newRow("webs: task with address") << int(ViewWebs) << "Task" << 0 << "url:example.org" << true;
        QTest::newRow("webs: empty web item") << int(ViewWebs) << "Web" << 0 << "" << true;
        QTest::newRow("webs: done web item") << int(ViewWebs) << "Web" << 1 << "" << false;
    }
    void doneAndKindViews()
    {
        QFETCH(int, view);
        QFETCH(QString, kind);
        QFETCH(int, done);
        QFETCH(QString, field);
        QFETCH(bool, visible);
        auto it = task();
        // The row's kind replaces the task kind that task() set.
        it->priority = kind;
        it->Done = static_cast<qint16>(done);
        if (field == QLatin1String("pager"))
            it->ContactPhonePager = QStringLiteral("555-0100");
        else if (field.startsWith(QLatin1String("url:")))
            it->WebURL = field.mid(4);
        QCOMPARE(SetIsVisible(*it, context(view)), visible);
    }

    // Each row selects a folder, sets the subfolder option, files the item in a project, and sets
    // its date and favourite flags. A user folder shows its own items and unfiled or All Folders
    // items. The option adds descendants only, never siblings, parents or unknown folders. My
    // Agenda takes dated items plus undated All Folders items, and My Favorites takes favourites.
    void folderRule_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("subfolders");
        QTest::addColumn<QString>("project");
        QTest::addColumn<int>("hasDate");
        QTest::addColumn<int>("favourite");
        QTest::addColumn<bool>("visible");
        QTest::newRow("my folders shows a filed item")
            << "My Folders" << false << "Clients" << 0 << 0 << true;
        QTest::newRow("own folder") << "Work" << false << "Work" << 0 << 0 << true;
        QTest::newRow("child folder, option off") << "Work" << false << "Clients" << 0 << 0 << false;
        QTest::newRow("child folder, option on") << "Work" << true << "Clients" << 0 << 0 << true;
        QTest::newRow("sibling, option on") << "Work" << true << "Home" << 0 << 0 << false;
        QTest::newRow("parent from child, option on") << "Clients" << true << "Work" << 0 << 0 << false;
        QTest::newRow("all folders in a user folder")
            << "Clients" << false << "All Folders" << 0 << 0 << true;
        QTest::newRow("no folder in a user folder") << "Clients" << false << "" << 0 << 0 << true;
        QTest::newRow("unknown folder, option on") << "Work" << true << "Gone" << 0 << 0 << false;
        QTest::newRow("agenda: undated all folders")
            << "My Agenda" << false << "All Folders" << 0 << 0 << true;
        QTest::newRow("agenda: undated filed") << "My Agenda" << false << "Work" << 0 << 0 << false;
        QTest::newRow("agenda: dated filed") << "My Agenda" << false << "Work" << 1 << 0 << true;
        QTest::newRow("favorites: favourite") << "My Favorites" << false << "Home" << 0 << 1 << true;
        QTest::newRow("favorites: not favourite") << "My Favorites" << false << "Home" << 0 << 0 << false;
    }
    void folderRule()
    {
        QFETCH(QString, selected);
        QFETCH(bool, subfolders);
        QFETCH(QString, project);
        QFETCH(int, hasDate);
        QFETCH(int, favourite);
        QFETCH(bool, visible);
        auto it = task();
        it->Project = project;
        it->HasDate = static_cast<qint16>(hasDate);
        // A date 400 days ahead never trips a horizon in the folder view, so HasDate alone decides
        // the agenda rows.
        it->DateStart = today() + 400;
        // WebDefault is the flag that My Favorites looks at.
        it->WebDefault = static_cast<qint16>(favourite);
        QCOMPARE(SetIsVisible(*it, context(ViewFolder, selected, subfolders)), visible);
    }

    // The item below holds text in its subject, work e-mail, password, contact name and notes.
    // Matching ignores letter case, including beyond ASCII ("jörg" finds "JÖRG"). The folder name,
    // the kind and RTF markup are not searched, and the whole text must fall inside one field.
    void filter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::newRow("lower case finds capitals in work mail") << "boss@acme" << true;
        QTest::newRow("subject") << "QUARTERLY" << true;
        QTest::newRow("password is searched") << "s3cret" << true;
        QTest::newRow("letters beyond ascii") << QString::fromUtf8("jörg müller") << true;
        QTest::newRow("a match across two fields is none") << "acme.example s3" << false;
        QTest::newRow("notes plain text") << "minutes of the meeting" << true;
        QTest::newRow("rtf markup is not text") << "fonttbl" << false;
        QTest::newRow("folder name is not searched") << "Clients" << false;
        QTest::newRow("kind is not searched") << "Task" << false;
        QTest::newRow("no match") << "zebra" << false;
    }
    void filter()
    {
        QFETCH(QString, text);
        QFETCH(bool, visible);
        // The subject contains "QUARTERLY" once case is folded, and the project is the sample
        // folder "Clients".
        auto it = task(QStringLiteral("Quarterly report"));
        it->Project = QStringLiteral("Clients");
        it->ContactEmailWork = QStringLiteral("BOSS@ACME.example");
        it->WebPassword = QStringLiteral("S3CRET");
        it->ContactName = QString::fromUtf8("JÖRG MÜLLER");
        it->RichString = rtf(QStringLiteral("Minutes of the \\b meeting\\b0"));
        FolderNodes f = sampleTree();
        // The fourth argument switches the filter on, and the fifth is the text typed into it.
        ViewContext ctx = MakeViewContext(ViewFolder, f, false, true, text, today());
        // The single-item test and the full view rule must give the same answer.
        QCOMPARE(IsFilterMatch(*it, ctx), visible);
        QCOMPARE(SetIsVisible(*it, ctx), visible);
        // A collection's load searches its folded copies: the same answer.
        clsItems items;
        items.Add(std::move(it));
        // The second call runs with the folded copies that the first one left behind and must give
        // the same count.
        QCOMPARE(ApplyView(items, ctx), visible ? 1 : 0);
        QCOMPARE(ApplyView(items, ctx), visible ? 1 : 0);

        // Off, or on with an empty text, the filter lets everything through.
        const clsItem& kept = *items.Item(1);
        QVERIFY(IsFilterMatch(kept, MakeViewContext(ViewFolder, f, false, false, text, today())));
        QVERIFY(IsFilterMatch(kept, MakeViewContext(ViewFolder, f, false, true, QString(), today())));
    }

    // The folded copies follow an item taken out, changed and added again,
    // across the buffer's compaction, and never join two fields.
    void filterFollowsChangedTexts()
    {
        // "xa" and "by" lie in different fields of the second item. Were the fields joined, "xaby"
        // would contain "ab", so the zero count for "ab" proves they are kept apart.
        clsItems items;
        items.Add(task(QStringLiteral("alpha")));
        auto other = task(QStringLiteral("xa"));
        other->ContactName = QStringLiteral("by");
        items.Add(std::move(other));
        FolderNodes f = sampleTree();
        auto shown = [&](const QString& text) {
            return ApplyView(items, MakeViewContext(ViewFolder, f, false, true, text, today()));
        };
        QCOMPARE(shown(QStringLiteral("alpha")), 1);
        QCOMPARE(shown(QStringLiteral("ab")), 0);
        // A separator typed into the filter cannot use the copies; the
        // per-field search still finds no match across fields.
        QCOMPARE(shown(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")), 0);

        // A 40,000-character note written into a new copy each round makes any stale copies add up
        // quickly.
        const QString big(40000, QLatin1Char('z'));
        for (int round = 0; round < 6; ++round) {
            // Remove hands the item back as an owned pointer. The test changes it while it is out
            // and adds it back afterwards.
            std::unique_ptr<clsItem> it = items.Remove(1); // "alpha" sorts first
            QCOMPARE(it->subject, QStringLiteral("alpha"));
            const QString name = QStringLiteral("Name%1").arg(round);
            it->ContactName = name;
            it->RichString = rtf(big + QString::number(round));
            items.Add(std::move(it));
            // The new name, searched in capitals, must be found, so the copies reflect the changed
            // field.
            QCOMPARE(shown(name.toUpper()), 1);
            // Each round's notes end in 'z' followed by the round number, so "z3" finds only the
            // text from round 3.
            QCOMPARE(shown(QStringLiteral("z%1").arg(round)), 1);
            if (round > 0)
                QCOMPARE(shown(QStringLiteral("Name%1").arg(round - 1)), 0);
            // The untouched second item stays findable after every rewrite.
            QCOMPARE(shown(QStringLiteral("by")), 1);
        }
        // Six copies of 40,000 units were made; compaction kept the buffer near one.
        QVERIFY2(
            items.searchText().size() < 2 * 40100, qPrintable(QString::number(items.searchText().size())));
    }

    // Random items over a tiny alphabet, changed and re-added between
    // searches so that the copies hold released and out-of-order slices: the
    // one-scan filter must pick exactly the items the per-field search picks.
    void indexedFilterAgreesWithFieldSearch()
    {
        // A fixed seed gives the same items and searches on every run.
        QRandomGenerator rng(2024);
        // Words are 0 to maxLength characters long and use a, b, their capitals, a space, and ä in
        // both cases. This exercises case folding beyond ASCII, spaces inside the filter text, and
        // empty filter texts.
        auto word = [&rng](int maxLength) {
            QString w;
            const int n = rng.bounded(maxLength + 1);
            for (int i = 0; i < n; ++i)
                w += QChar(u"abAB \u00e4\u00c4"[rng.bounded(7)]);
            return w;
        };
        // The subject is always refilled, while contact name, password and RTF notes are often
        // empty, which gives empty fields between filled ones.
        auto fill = [&](clsItem& it) {
            it.subject = word(6);
            it.ContactName = rng.bounded(3) == 0 ? word(5) : QString();
            it.WebPassword = rng.bounded(4) == 0 ? word(4) : QString();
            it.RichString = rng.bounded(3) == 0 ? rtf(word(12)) : QString();
        };
        clsItems items;
        // 300 items, about a quarter of them done and so hidden in the folder view no matter what
        // the text is.
        for (int i = 0; i < 300; ++i) {
            auto it = task();
            fill(*it);
            it->Done = static_cast<qint16>(rng.bounded(4) == 0 ? 1 : 0);
            items.Add(std::move(it));
        }
        FolderNodes f = sampleTree();
        for (int round = 0; round < 60; ++round) {
            for (int k = 0; k < 5; ++k) {
                // 1 + bounded(count) picks any index from 1 to count.
                std::unique_ptr<clsItem> it = items.Remove(1 + rng.bounded(items.count()));
                fill(*it);
                items.Add(std::move(it));
            }
            // Copies made ahead (the filter being switched on) or during the search.
            if (round % 7 == 0)
                items.PrepareSearchText();
            const QString text = word(3);
            const ViewContext ctx = MakeViewContext(ViewFolder, f, false, true, text, today());
            const int shown = ApplyView(items, ctx);
            int expected = 0;
            // Recounts item by item: each stored Visible flag must equal the per-field answer of
            // SetIsVisible, and their sum must equal ApplyView's count.
            for (int i = 1; i <= items.count(); ++i) {
                clsItem& it = *items.Item(i);
                const bool visible = it.Visible != 0;
                QCOMPARE(visible, SetIsVisible(it, ctx));
                expected += visible ? 1 : 0;
            }
            QCOMPARE(shown, expected);
        }
    }

    void applyViewCountsAndMapsRows()
    {
        clsItems items;
        // i % 2 makes items 1, 3 and 5 done, so either view shows three of the six.
        for (int i = 0; i < 6; ++i) {
            auto it = task(QStringLiteral("item %1").arg(i));
            it->Done = static_cast<qint16>(i % 2);
            items.Add(std::move(it));
        }
        FolderNodes f = sampleTree();
        QCOMPARE(ApplyView(items, MakeViewContext(ViewDone, f, false, false, QString(), today())), 3);
        QCOMPARE(items.VisibleCount(), 3);
        // ListRowToIndex turns a visible row number, counted from 1, into the item's index in the
        // collection. Every row of the Done view must lead to a done item.
        for (int r = 1; r <= 3; ++r)
            QCOMPARE(items.Item(items.ListRowToIndex(r))->Done, qint16(1));
        QCOMPARE(ApplyView(items, MakeViewContext(ViewFolder, f, false, false, QString(), today())), 3);
        // After switching to the folder view, the same mapping leads to open items.
        QCOMPARE(items.Item(items.ListRowToIndex(1))->Done, qint16(0));
    }

    // Within a week ahead, days get weekday names, since kNow is a Wednesday: +2 is Friday and +7
    // is Wednesday. Further ahead, or two or more days back, the short date is shown. Those
    // expected strings come from FormatShortDate itself.
    void dayTexts_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("expected");
        const double base = today();
        QTest::newRow("yesterday") << -1 << "Yesterday";
        QTest::newRow("today") << 0 << "Today";
        QTest::newRow("tomorrow") << 1 << "Tomorrow";
        QTest::newRow("in two days") << 2 << "Friday";
        QTest::newRow("in seven days") << 7 << "Wednesday";
        QTest::newRow("in eight days") << 8 << FormatShortDate(base + 8);
        QTest::newRow("two days ago") << -2 << FormatShortDate(base - 2);
    }
    void dayTexts()
    {
        QFETCH(int, days);
        QFETCH(QString, expected);
        // Adding 0.75 moves the moment to 18:00, showing that only the day decides the text.
        QCOMPARE(GetDayText(today() + days + 0.75), expected);
    }

    void dateTexts()
    {
        // A multi-day item without a time: "Today...Friday", no spaces.
        QCOMPARE(GetDateText(today(), 2, 0), QStringLiteral("Today...Friday"));
        // A zero duration gives a single day text with no range.
        QCOMPARE(GetDateText(today() + 1, 0, 0), QStringLiteral("Tomorrow"));
        // With a time the duration is in minutes and the date text is one day.
        QCOMPARE(GetDateText(today(), 90, 1), QStringLiteral("Today"));
    }

    // Seconds from now and a duration in minutes. Up to and including 60 minutes ahead, a
    // countdown in whole minutes is shown, with 90 s giving "1 minute" and under a minute "< 1
    // minute". Beyond an hour, and for past times, the clock time is shown. With a duration the
    // end time follows after "...": 300 s plus 45 minutes is 10:05 + 0:45 = 10:50 AM, and 12:00 PM
    // plus 13 hours wraps to 01:00 AM.
    void timeTexts_data()
    {
        QTest::addColumn<int>("seconds"); // from now, today
        QTest::addColumn<int>("duration");
        QTest::addColumn<QString>("expected");
        QTest::newRow("30 s") << 30 << 0 << "< 1 minute";
        QTest::newRow("90 s") << 90 << 0 << "1 minute";
        QTest::newRow("59 min 59 s") << 3599 << 0 << "59 minutes";
        QTest::newRow("exactly one hour") << 3600 << 0 << "60 minutes";
        QTest::newRow("one hour and a second") << 3601 << 0 << "11:00 AM";
        QTest::newRow("two hours") << 7200 << 0 << "12:00 PM";
        QTest::newRow("now") << 0 << 0 << "10:00 AM";
        QTest::newRow("passed") << -60 << 0 << "09:59 AM";
        QTest::newRow("countdown with end") << 300 << 45 << "5 minutes...10:50 AM";
        QTest::newRow("end wraps past midnight") << 7200 << 13 * 60 << "12:00 PM...01:00 AM";
    }
    void timeTexts()
    {
        QFETCH(int, seconds);
        QFETCH(int, duration);
        QFETCH(QString, expected);
        // Counts from the pinned now, 10:00 AM on kNow's day.
        const double at = AddSecondsToDate(Clock::nowDouble(), seconds);
        QCOMPARE(GetTimeText(at, duration, 1), expected);
    }

    void timeTextOtherDay()
    {
        // 10.0/24 plus 60/86400 is 10:01 tomorrow. On another day the clock time is shown, even
        // though the moment is just one day after now.
        QCOMPARE(GetTimeText(today() + 1 + 10.0 / 24 + 60.0 / 86400, 0, 1), QStringLiteral("10:01 AM"));
    }

    // An empty cell is drawn as one space. In the normal layout, column 4 holds the date, 5 the
    // time and 6 the folder.
    void cellTexts()
    {
        auto it = task(QString());
        it->Project.clear();
        QCOMPARE(ListCellText(*it, ListLayout::Normal, kColumnCheck), QStringLiteral(" "));
        QCOMPARE(ListCellText(*it, ListLayout::Normal, kColumnSubject), QStringLiteral(" "));
        QCOMPARE(ListCellText(*it, ListLayout::Normal, 4), QStringLiteral(" "));
        QCOMPARE(ListCellText(*it, ListLayout::Normal, 5), QStringLiteral(" "));
        // FolderColumn gives the index of the folder column in a layout; for the normal layout
        // that is column 6.
        QCOMPARE(
            ListCellText(*it, ListLayout::Normal, FolderColumn(ListLayout::Normal)), QStringLiteral(" "));

        it->HasDate = 1;
        it->DateStart = today() + 1;
        it->Project = QStringLiteral("Home");
        QCOMPARE(ListCellText(*it, ListLayout::Normal, 4), QStringLiteral("Tomorrow"));
        QCOMPARE(ListCellText(*it, ListLayout::Normal, 5), QStringLiteral(" ")); // no time
        QCOMPARE(ListCellText(*it, ListLayout::Normal, 6), QStringLiteral("Home"));

        it->ContactName = QStringLiteral("Ann");
        it->ContactPhoneHome = QStringLiteral("1");
        it->ContactPhoneWork = QStringLiteral("2");
        it->ContactPhoneCell = QStringLiteral("3");
        it->ContactPhoneFax = QStringLiteral("4");
        it->ContactPhonePager = QStringLiteral("5");
        QStringList contacts;
        // Columns 4 to 10 of the contacts layout hold the name, the five phone numbers in the
        // order set above, and the folder.
        for (int c = 4; c <= 10; ++c)
            contacts << ListCellText(*it, ListLayout::Contacts, c);
        QCOMPARE(contacts, strings({ "Ann", "1", "2", "3", "4", "5", "Home" }));

        it->WebURL = QStringLiteral("example.org");
        it->WebPassword = QStringLiteral("pw");
        QStringList webs;
        // In the webs layout the address is in column 4, column 5 is empty here, the password is
        // in 6 and the folder in 7.
        for (int c = 4; c <= 7; ++c)
            webs << ListCellText(*it, ListLayout::Webs, c);
        QCOMPARE(webs, strings({ "example.org", " ", "pw", "Home" }));
    }

    // Widths are in twips and come from App().ColumnWidths through each column's width setting.
    // The share column is 0 wide unless sharing is on, when it is 250. The layouts have 7, 11 and
    // 8 columns, and each ends with the folder column.
    void layoutColumns()
    {
        const auto& w = App().ColumnWidths;
        QList<ListColumn> normal = LayoutColumns(ListLayout::Normal, false);
        QCOMPARE(normal.size(), 7);
        QCOMPARE(ColumnWidthTwips(normal[kColumnCheck], w), 300);
        QCOMPARE(ColumnWidthTwips(normal[kColumnShare], w), 0);
        QCOMPARE(ColumnWidthTwips(LayoutColumns(ListLayout::Normal, true)[kColumnShare], w), 250);
        QCOMPARE(normal[4].title, QStringLiteral("Date"));
        QCOMPARE(normal[6].widthSetting, int(WidthFolder));
        QList<ListColumn> contacts = LayoutColumns(ListLayout::Contacts, false);
        QCOMPARE(contacts.size(), 11);
        QCOMPARE(contacts[kColumnSubject].widthSetting, int(WidthContactSubject));
        QCOMPARE(contacts[10].widthSetting, int(WidthFolder));
        QList<ListColumn> webs = LayoutColumns(ListLayout::Webs, false);
        QCOMPARE(webs.size(), 8);
        QCOMPARE(webs[6].title, QStringLiteral("Password"));
        QCOMPARE(webs[kColumnSubject].widthSetting, int(WidthWebSubject));
    }

    // The heading names the view and the selected folder. The subfolder option adds "and
    // subfolders", and a filter adds the quoted text only when that text is not empty.
    void heading()
    {
        FolderNodes f = sampleTree();
        f.SetSelected(f.FindFolderNode(QStringLiteral("My Agenda")));
        QCOMPARE(HeadingText(MakeViewContext(ViewToday, f, false, false, QString(), today())),
            QStringLiteral("Today view of My Agenda"));
        QCOMPARE(HeadingText(MakeViewContext(ViewFolder, f, true, true, QStringLiteral("abc"), today())),
            QStringLiteral("Folder view of My Agenda and subfolders, filtered by 'abc'"));
        QCOMPARE(HeadingText(MakeViewContext(ViewFolder, f, false, true, QString(), today())),
            QStringLiteral("Folder view of My Agenda"));
    }

    // A fresh tree holds exactly the three fixed roots, with My Folders selected and expanded.
    void foldersInitAndNames()
    {
        FolderNodes f;
        f.InitFolders();
        QCOMPARE(f.count(), 3);
        QCOMPARE(f.Key(1), QStringLiteral("My Folders"));
        QCOMPARE(f.Key(2), QStringLiteral("My Agenda"));
        QCOMPARE(f.Key(3), QStringLiteral("My Favorites"));
        QCOMPARE(f.Selected(), 1);
        QVERIFY(f.node(1).expanded);

        const int a = f.AddNode(QStringLiteral("A"), 1);
        f.AddNode(QStringLiteral("New Folder"), a);
        f.AddNode(QStringLiteral("New Folder2"), 1);
        // "New Folder" and "New Folder2" both exist, under different parents, so the next free
        // name is "New Folder3". A name that is not taken comes back unchanged.
        QCOMPARE(f.UniqueFolderName(QStringLiteral("New Folder")), QStringLiteral("New Folder3"));
        QCOMPARE(f.UniqueFolderName(QStringLiteral("Other")), QStringLiteral("Other"));
        // Keys are compared exactly.
        QCOMPARE(f.FindFolderNode(QStringLiteral("new folder")), -1);
    }

    // "b" is added before "A", so unsorted order puts A after b. Once sorted, "A" comes before "b"
    // because case is ignored.
    void foldersStructure()
    {
        FolderNodes f;
        f.InitFolders();
        const int b = f.AddNode(QStringLiteral("b"), 1);
        const int a = f.AddNode(QStringLiteral("A"), 1);
        const int c = f.AddNode(QStringLiteral("C"), a);
        // Unsorted: insertion order; sorted: by caption, letter case aside.
        QCOMPARE(f.FindNextNode(b), a);
        f.SetSorted(1);
        QCOMPARE(f.Children(1), QList<int>({ a, b }));
        QCOMPARE(f.FindNextNode(a), b);
        QCOMPARE(f.FindNextNode(b), -1);
        QCOMPARE(f.ParentFolderIndex(c), a);
        QCOMPARE(f.ParentFolderKey(c), QStringLiteral("A"));
        QCOMPARE(f.ParentFolderIndex(1), -1);
        QCOMPARE(f.ParentFolderKey(1), QString());

        // No loops: a folder cannot go into its own subtree.
        QVERIFY(!f.MoveNode(a, c));
        QVERIFY(!f.MoveNode(a, a));
        // C is now moved under b, so removing b below removes C too.
        QVERIFY(f.MoveNode(c, b));
        QCOMPARE(f.ParentFolderKey(c), QStringLiteral("b"));

        // Removing closes the gap and keeps parents right.
        f.SetSelected(c);
        // Removing b and its child C leaves 4 nodes. A moves down to index 4, and the selection,
        // which was on C, becomes -1.
        f.RemoveNode(b);
        QCOMPARE(f.count(), 4);
        QCOMPARE(f.FindFolderNode(QStringLiteral("C")), -1);
        QCOMPARE(f.FindFolderNode(QStringLiteral("A")), 4);
        QCOMPARE(f.ParentFolderKey(4), QStringLiteral("My Folders"));
        QCOMPARE(f.Selected(), -1);

        // Only "Shared" is added, as node 5 under My Folders. "All Folders", the empty name and
        // the existing "A" add nothing, so the count is 5.
        f.EnsureFolder(QStringLiteral("Shared"));
        f.EnsureFolder(QStringLiteral("All Folders"));
        f.EnsureFolder(QString());
        f.EnsureFolder(QStringLiteral("A"));
        QCOMPARE(f.count(), 5);
        QCOMPARE(f.ParentFolderKey(5), QStringLiteral("My Folders"));
        QCOMPARE(f.node(5).selectedPicture, 0);
    }

    // StoreTo writes only the user folders, parents before children, each with its parent's key,
    // its expanded flag and the selected index. LoadFrom rebuilds the three roots plus these, and
    // the loaded Zeta is sorted even though SetSorted was never called on it. Storing again
    // repeats the same list.
    void foldersStoreAndLoad()
    {
        FolderNodes f;
        f.InitFolders();
        const int z = f.AddNode(QStringLiteral("Zeta"), 1);
        const int a = f.AddNode(QStringLiteral("Alpha"), z);
        f.AddNode(QStringLiteral("Beta"), a);
        f.SetExpanded(z, true);
        f.SetSelected(a);
        DocumentSettings s;
        f.StoreTo(s);
        QCOMPARE(int(s.folders.size()), 3);
        QCOMPARE(s.folders[0].parent, QStringLiteral("My Folders"));
        QCOMPARE(s.folders[1].parent, QStringLiteral("Zeta"));
        QCOMPARE(s.folders[2].parent, QStringLiteral("Alpha"));
        QVERIFY(s.folders[0].expanded);
        QVERIFY(!s.folders[1].expanded);
        QCOMPARE(s.selected, a);

        FolderNodes g;
        g.LoadFrom(s);
        QCOMPARE(g.count(), 6);
        QCOMPARE(g.Selected(), a);
        QCOMPARE(g.ParentFolderKey(g.FindFolderNode(QStringLiteral("Beta"))), QStringLiteral("Alpha"));
        QVERIFY(g.node(g.FindFolderNode(QStringLiteral("Zeta"))).expanded);
        QVERIFY(g.node(g.FindFolderNode(QStringLiteral("Zeta"))).sorted);
        DocumentSettings again;
        g.StoreTo(again);
        QCOMPARE(int(again.folders.size()), 3);
        for (size_t i = 0; i < 3; ++i) {
            QCOMPARE(again.folders[i].key, s.folders[i].key);
            QCOMPARE(again.folders[i].parent, s.folders[i].parent);
            QCOMPARE(again.folders[i].expanded, s.folders[i].expanded);
        }
    }

    // MarkFolders sets bold on folders that hold urgent items and returns the indices whose look
    // changed. The mark rises to the nearest collapsed ancestor: expanded Mid and My Folders stay
    // plain, while collapsed Top turns bold.
    void markFolders()
    {
        FolderNodes f;
        f.InitFolders();
        const int top = f.AddNode(QStringLiteral("Top"), 1);
        const int mid = f.AddNode(QStringLiteral("Mid"), top);
        const int leaf = f.AddNode(QStringLiteral("Leaf"), mid);
        const int other = f.AddNode(QStringLiteral("Other"), 1);
        f.SetExpanded(mid, true); // Top collapsed, Mid expanded
        clsItems items;
        auto critical = task(QStringLiteral("fire"));
        critical->priority = QString(kKindCritical);
        critical->Project = QStringLiteral("Leaf");
        items.Add(std::move(critical));

        // The last argument is the sharing switch.
        QList<int> changed = f.MarkFolders(items, today(), false);
        QVERIFY(f.node(leaf).bold);
        QVERIFY(!f.node(mid).bold); // expanded ancestors stay plain
        QVERIFY(f.node(top).bold); // the collapsed one shows it
        QVERIFY(!f.node(1).bold); // My Folders is expanded
        QVERIFY(!f.node(other).bold);
        QVERIFY(!f.node(2).bold);
        QCOMPARE(f.node(2).picture, int(PictureAgenda));
        QCOMPARE(f.node(3).picture, int(PictureFavorites));
        QVERIFY(changed.contains(leaf) && changed.contains(top) && !changed.contains(mid));
        // A second pass with nothing changed returns an empty list.
        QVERIFY(f.MarkFolders(items, today(), false).isEmpty()); // nothing new to write

        // Done clears it at the next tick.
        items.Item(1)->Done = 1;
        f.MarkFolders(items, today(), false);
        QVERIFY(!f.node(leaf).bold);
        QVERIFY(!f.node(top).bold);

        // Due yesterday, a favourite, shared while sharing is on.
        auto due = task(QStringLiteral("late"));
        due->HasDate = 1;
        // Due yesterday at 0.9 of the day, i.e. 21:36, which is already past.
        due->DateStart = today() - 1 + 0.9;
        due->Project = QStringLiteral("Other");
        due->WebDefault = 1;
        due->ItemShared = 1;
        items.Add(std::move(due));
        // With sharing on, the shared item gives its folder the shared picture and navy text. The
        // due item also marks My Agenda, and the favourite marks My Favorites.
        f.MarkFolders(items, today(), true);
        QVERIFY(f.node(other).bold);
        QVERIFY(f.node(2).bold); // My Agenda
        QVERIFY(f.node(3).bold); // My Favorites
        QCOMPARE(f.node(other).picture, int(PictureShared));
        QCOMPARE(f.node(other).colour, kFolderTextNavy);
        // With sharing off, the same folder goes back to the plain picture and black text.
        f.MarkFolders(items, today(), false);
        QCOMPARE(f.node(other).picture, int(PictureFolder));
        QCOMPARE(f.node(other).colour, kFolderTextBlack);

        // Tomorrow is not due; an unknown folder marks My Folders.
        for (int i = 1; i <= items.count(); ++i) {
            if (items.Item(i)->subject == QLatin1String("late")) {
                // The date is moved to tomorrow while the item is out of the collection, and the
                // item is then added again.
                auto moved = items.Remove(i);
                moved->DateStart = today() + 1;
                items.Add(std::move(moved));
                break;
            }
        }
        auto stray = task(QStringLiteral("stray"));
        stray->priority = QString(kKindCritical);
        stray->Project = QStringLiteral("Nowhere");
        items.Add(std::move(stray));
        // Tomorrow no longer counts as due, so Other, My Agenda and My Favorites clear. The
        // critical item filed in a folder that does not exist marks My Folders instead.
        f.MarkFolders(items, today(), false);
        QVERIFY(!f.node(other).bold);
        QVERIFY(!f.node(2).bold);
        QVERIFY(f.node(1).bold);
    }
};

// These rules need no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestViewRules)
#include "test_viewrules.moc"
