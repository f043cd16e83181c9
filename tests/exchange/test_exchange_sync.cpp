// Repeated exchange with vCard and iCalendar folders: the identity map, the
// sync rules, kind changes, repeating series and the sync command.

#include "TestSupport.h"
#include "app/core/Clock.h"
#include "app/core/DocumentLock.h"
#include "app/core/modDates.h"
#include "integration/exchange/ExchangeSync.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "platform/pim/PimStore.h"
#include "storage/ShareDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <ctime>

namespace {

// Parent directories are created first. A failed open or short write fails the test from inside
// this helper.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

// A missing or unreadable file reads as an empty array, so contains() on it is false.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file counts here, hidden ones included, so a temporary or dot file left by a sync shows up
// in the counts.
QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Returns the first item with this subject, or nullptr.
const clsItem* findSubject(const clsItems& items, const QString& subject)
{
    for (int i = 1; i <= items.count(); ++i) {
        if (items.Item(i)->subject == subject)
            return items.Item(i);
    }
    return nullptr;
}

// One installation: its document folder's items, its map and its folders.
struct Machine
{
    // Three folders under root. With oneCalendarFolder the tasks path is the calendar path, so
    // events and to-dos share one folder. Two Machines built on the same root share folders but
    // not items or map.
    explicit Machine(const QString& root, bool oneCalendarFolder = false)
    {
        locations.contacts = root + QStringLiteral("/contacts");
        locations.calendar = root + QStringLiteral("/calendar");
        locations.tasks = oneCalendarFolder ? locations.calendar : root + QStringLiteral("/tasks");
        for (const QString& d : { locations.contacts, locations.calendar, locations.tasks })
            QDir().mkpath(d);
    }

    // A MessageQueue is alive for the whole call, so any message the sync shows is caught. The
    // QVERIFY2 sits in a lambda because it returns from its enclosing function, and sync still has
    // to return r.
    SyncResult sync()
    {
        MessageQueue messages;
        // map is kept across calls, so each sync sees what the previous one recorded.
        SyncResult r = SynchronizeFolder(items, QStringLiteral("Work"), locations, map);
        [&] { QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.lastPrompt())); }();
        return r;
    }

    // A non-empty key replaces the generated one, so two Machines can hold the same item.
    // Information items get a fixed start on 12 March 2026 at 14:00 for 45 minutes. The item is
    // moved into items, so the returned pointer is looked up again by key.
    clsItem* add(const QString& kind, const QString& subject, const QString& key = {})
    {
        auto item = std::make_unique<clsItem>();
        item->Init(QStringLiteral("Work"));
        if (!key.isEmpty())
            item->ItemKey = key;
        item->priority = kind;
        item->subject = subject;
        if (kind == kKindInformation) {
            item->HasDate = 1;
            item->hasTime = 1;
            item->DateStart = DateToDouble(QDate(2026, 3, 12), QTime(14, 0));
            item->xDuration = 45;
        }
        const QString added = item->ItemKey;
        items.Add(std::move(item));
        return items.Item(items.FindByKey(added));
    }

    // An edit as the program makes it: taken out, changed, stamped, put back.
    void edit(const QString& subject, const std::function<void(clsItem&)>& change)
    {
        const clsItem* found = findSubject(items, subject);
        QVERIFY(found);
        // Taken out and added back under the same key.
        std::unique_ptr<clsItem> item = items.Remove(items.FindByKey(found->ItemKey));
        change(*item);
        // The stamp is taken after change, from the test clock, so callers set Clock before
        // calling edit.
        item->ItemDate = Clock::nowDouble();
        items.Add(std::move(item));
    }

    void remove(const QString& subject)
    {
        const clsItem* found = findSubject(items, subject);
        QVERIFY(found);
        items.Remove(items.FindByKey(found->ItemKey));
    }

    // Items of the one document folder "Work" that sync works on.
    clsItems items;
    // The identity map between items and files, kept across syncs.
    ExchangeMap map;
    // The three folders, possibly with calendar and tasks the same path.
    pim::Locations locations;
};

// Empty unless the folder holds exactly one file.
QString onlyFile(const QString& dir)
{
    const QStringList files = filesIn(dir);
    return files.size() == 1 ? dir + QLatin1Char('/') + files.first() : QString();
}

// Another program's edit of a file: a new summary (or FN) and its own time
// of change.
void editFile(const QString& path, const QString& subject, const QDateTime& when)
{
    // The patterns only match lines after a newline. A file without REV or LAST-MODIFIED gets no
    // new stamp. when is written in UTC as yyyyMMdd'T'HHmmss'Z'.
    QString text = QString::fromUtf8(readFile(path));
    const QString stamp = when.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    if (path.endsWith(QLatin1String(".vcf"))) {
        text.replace(QRegularExpression(QStringLiteral("\nFN:[^\r\n]*")), QStringLiteral("\nFN:") + subject);
        text.replace(QRegularExpression(QStringLiteral("\nREV:[^\r\n]*")), QStringLiteral("\nREV:") + stamp);
    } else {
        text.replace(QRegularExpression(QStringLiteral("\nSUMMARY:[^\r\n]*")), QStringLiteral("\nSUMMARY:") + subject);
        text.replace(QRegularExpression(QStringLiteral("\nLAST-MODIFIED:[^\r\n]*")),
            QStringLiteral("\nLAST-MODIFIED:") + stamp);
    }
    writeFile(path, text.toUtf8());
}

// Local time on Tuesday 10 March 2026, in the zone main sets.
QDateTime at(int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, 10), QTime(hour, minute));
}

} // namespace

class TestExchangeSync : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString root(const QString& name) const { return m_dir->path() + QLatin1Char('/') + name; }

private Q_SLOTS:
    // Also resets the test clock to 09:00 on the fixed day before every test function and row.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        Clock::setNow(at(9));
    }

    // Each row: what happens to one exported item in the document and to its
    // file before the next sync, and who must win.
    void rules_data()
    {
        // Each kind is one of the vocabulary kinds; Task, Contact and Information rows go to the
        // tasks, contacts and calendar folders.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("onItem"); // "", "edit" or "delete"
        QTest::addColumn<QString>("onFile");
        // Example: with the document edit at 10:30, a file change at minute 10 (10:10) loses and
        // one at minute 50 (10:50) wins.
        QTest::addColumn<int>("fileMinute"); // the file's change, minutes after 10:00
        QTest::addColumn<QString>("expect"); // the subject both sides end with; "" for gone
        // Expected summary line of the second sync.
        QTest::addColumn<QString>("counts");

        // The document's edits are made at 10:30.
        for (const char* kind : { "Task", "Contact", "Information" }) {
            const QString k = QLatin1String(kind);
            auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(k + QStringLiteral(": ") + QLatin1String(name))); };
            // A row that changes nothing checks that an idle sync reports all zeros.
            row("nothing changed") << k << "" << "" << 0 << "Base" << "0 received, 0 sent, 0 deleted";
            row("item changed") << k << "edit" << "" << 0 << "Doc edit" << "0 received, 1 sent, 0 deleted";
            row("file changed") << k << "" << "edit" << 10 << "File edit" << "1 received, 0 sent, 0 deleted";
            row("both, item later") << k << "edit" << "edit" << 10 << "Doc edit" << "0 received, 1 sent, 0 deleted";
            row("both, file later") << k << "edit" << "edit" << 50 << "File edit" << "1 received, 0 sent, 0 deleted";
            // A delete on one side with no change on the other deletes on both sides: 1 deleted,
            // and the Bystander is left.
            row("item deleted, file unchanged") << k << "delete" << "" << 0 << "" << "0 received, 0 sent, 1 deleted";
            row("file deleted, item unchanged") << k << "" << "delete" << 0 << "" << "0 received, 0 sent, 1 deleted";
            // A change outranks a delete: the file's edit brings the item back, and the item's
            // edit writes the file again.
            row("item deleted, file changed") << k << "delete" << "edit" << 10 << "File edit"
                                              << "1 received, 0 sent, 0 deleted";
            row("file deleted, item changed") << k << "edit" << "delete" << 0 << "Doc edit"
                                              << "0 received, 1 sent, 0 deleted";
        }
    }

    // Base and Bystander are exported at 09:00. Then the row's changes are applied at 10:30 and
    // the sync runs at 11:00.
    void rules()
    {
        QFETCH(QString, kind);
        QFETCH(QString, onItem);
        QFETCH(QString, onFile);
        QFETCH(int, fileMinute);
        QFETCH(QString, expect);
        QFETCH(QString, counts);

        Machine m(root(QStringLiteral("m")));
        m.add(kind, QStringLiteral("Base"));
        m.add(kind, QStringLiteral("Bystander"));
        QCOMPARE(m.sync().Summary(), QStringLiteral("0 received, 2 sent, 0 deleted"));
        // Warning and Critical are not in the rows, so these three kinds cover every row.
        const QString dir = kind == kKindContact ? m.locations.contacts
            : kind == kKindTask                  ? m.locations.tasks
                                                 : m.locations.calendar;
        QStringList files = filesIn(dir);
        QCOMPARE(files.size(), 2);
        QString file;
        // The file holding "Base" is found by content, since file names are not known in advance.
        for (const QString& f : files) {
            if (readFile(dir + QLatin1Char('/') + f).contains("Base"))
                file = dir + QLatin1Char('/') + f;
        }
        QVERIFY(!file.isEmpty());
        // With exactly two files, the Bystander's file is the one that is not Base's.
        const QString bystander = dir + QLatin1Char('/') + (files.at(0) == QFileInfo(file).fileName() ? files.at(1) : files.at(0));
        const QByteArray bystanderBytes = readFile(bystander);
        // Bytes and modification time are kept to prove later that the sync did not rewrite the
        // uninvolved file.
        const QDateTime bystanderTime = QFileInfo(bystander).lastModified();

        Clock::setNow(at(10, 30));
        if (onItem == QLatin1String("edit"))
            m.edit(QStringLiteral("Base"), [](clsItem& i) { i.subject = QStringLiteral("Doc edit"); });
        else if (onItem == QLatin1String("delete"))
            m.remove(QStringLiteral("Base"));
        if (onFile == QLatin1String("edit"))
            editFile(file, QStringLiteral("File edit"), at(10, fileMinute));
        else if (onFile == QLatin1String("delete"))
            QVERIFY(QFile::remove(file));

        // The sync runs after every change in the row, document or file.
        Clock::setNow(at(11));
        const SyncResult r = m.sync();
        QVERIFY2(r.problems.isEmpty(), qPrintable(r.problems.join(QLatin1Char('\n'))));
        QCOMPARE(r.Summary(), counts);

        // The document: the item with the winning subject, once.
        QCOMPARE(m.items.count(), expect.isEmpty() ? 1 : 2);
        if (!expect.isEmpty()) {
            const clsItem* item = findSubject(m.items, expect);
            QVERIFY(item);
            // A file's task of normal importance comes in as a Warning.
            if (onItem != QLatin1String("delete"))
                QCOMPARE(item->priority, kind);
        }
        // The folder: the same, and the other file untouched.
        files = filesIn(dir);
        // The folder must match the document: one file per item, with nothing left over.
        QCOMPARE(files.size(), expect.isEmpty() ? 1 : 2);
        QByteArray all;
        for (const QString& f : files)
            all += readFile(dir + QLatin1Char('/') + f);
        if (!expect.isEmpty()) {
            // The winning subject appears in exactly one file. This rules out both a lost change
            // and a duplicate.
            const QByteArray line = (kind == kKindContact ? "\nFN:" : "\nSUMMARY:") + expect.toUtf8();
            QCOMPARE(all.count(line), 1);
        }
        // An untouched item's file keeps its bytes and its modification time.
        QCOMPARE(readFile(bystander), bystanderBytes);
        QCOMPARE(QFileInfo(bystander).lastModified(), bystanderTime);

        // And it settles: the next sync finds nothing to do.
        QCOMPARE(m.sync().Summary(), QStringLiteral("0 received, 0 sent, 0 deleted"));
    }

    // Two machines meet the same conflict from opposite ends, at the same
    // second: both keep the same version.
    void sameChoiceOnEveryMachine()
    {
        // Two separate roots each get an item with the same fixed key. In the second run the
        // document's text and the file's text are swapped, and both changes are stamped at the
        // same instant, so time cannot decide.
        const QDateTime when = at(10, 30);
        QStringList winners;
        for (const bool mirrored : { false, true }) {
            // The clock goes back to 09:00 before each run, so both exports are stamped alike.
            Clock::setNow(at(9));
            Machine m(root(mirrored ? QStringLiteral("b") : QStringLiteral("a")));
            // The same item (the same UID) on both.
            m.add(kKindTask, QStringLiteral("Base"), QStringLiteral("1234512345123451234512345"));
            m.sync();
            const QString file = onlyFile(m.locations.tasks);
            QVERIFY(!file.isEmpty());
            Clock::setNow(when);
            const QString ours = mirrored ? QStringLiteral("Version two") : QStringLiteral("Version one");
            const QString theirs = mirrored ? QStringLiteral("Version one") : QStringLiteral("Version two");
            m.edit(QStringLiteral("Base"), [&ours](clsItem& i) { i.subject = ours; });
            editFile(file, theirs, when);
            m.sync();
            QCOMPARE(m.items.count(), 1);
            winners << m.items.Item(1)->subject;
            // The file ends with the same text as the document, so the choice was written out as
            // well as kept.
            QVERIFY(readFile(file).contains(m.items.Item(1)->subject.toUtf8()));
        }
        // Both runs must keep the same text, whichever side held it.
        QCOMPARE(winners.at(0), winners.at(1));
    }

    // A task made an information item (and back) moves to a file of the other
    // component, in the other folder when there are two; the second machine
    // follows with the same item, not a second one.
    void kindChange_data()
    {
        // Target kinds Warning and Critical are both to-dos, so each data row moves between VEVENT
        // and VTODO.
        QTest::addColumn<bool>("oneFolder");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("to-do to event, two folders") << false << QString(kKindTask) << QString(kKindInformation);
        QTest::newRow("event to to-do, two folders") << false << QString(kKindInformation) << QString(kKindWarning);
        QTest::newRow("to-do to event, one folder") << true << QString(kKindTask) << QString(kKindInformation);
        QTest::newRow("event to to-do, one folder") << true << QString(kKindInformation) << QString(kKindCritical);
    }

    void kindChange()
    {
        QFETCH(bool, oneFolder);
        QFETCH(QString, from);
        QFETCH(QString, to);
        // Both machines use the same root, which stands for two installations reading the same
        // folders.
        Machine a(root(QStringLiteral("shared")), oneFolder);
        Machine b(root(QStringLiteral("shared")), oneFolder);
        a.add(from, QStringLiteral("Plan"));
        QCOMPARE(a.sync().sent, 1);
        QCOMPARE(b.sync().received, 1);

        Clock::setNow(at(10));
        // Date and time are set so the item is valid whichever component it becomes.
        a.edit(QStringLiteral("Plan"), [&to](clsItem& i) {
            i.priority = to;
            i.HasDate = 1;
            i.hasTime = 1;
            i.DateStart = DateToDouble(QDate(2026, 3, 12), QTime(14, 0));
        });
        QCOMPARE(a.sync().Summary(), QStringLiteral("0 received, 1 sent, 0 deleted"));
        const bool toEvent = to == kKindInformation;
        // The folder the item's file must end in. With oneFolder the calendar and tasks paths are
        // the same, so the tasks folder is not listed a second time.
        const QString right = toEvent ? a.locations.calendar : a.locations.tasks;
        QStringList all = filesIn(a.locations.calendar);
        if (!oneFolder)
            all += filesIn(a.locations.tasks);
        // Exactly one file: the file of the old component is gone, not left beside the new one.
        QCOMPARE(all.size(), 1);
        const QByteArray text = readFile(onlyFile(right));
        // The component inside the file matches the new kind.
        QCOMPARE(text.contains("BEGIN:VEVENT"), toEvent);
        QCOMPARE(text.contains("BEGIN:VTODO"), !toEvent);

        Clock::setNow(at(11));
        const SyncResult r = b.sync();
        QVERIFY2(r.problems.isEmpty(), qPrintable(r.problems.join(QLatin1Char('\n'))));
        // B takes the change as 1 received with nothing deleted, and still has one item, so the
        // moved file was matched to B's existing item.
        QCOMPARE(r.Summary(), QStringLiteral("1 received, 0 sent, 0 deleted"));
        QCOMPARE(b.items.count(), 1);
        QCOMPARE(b.items.Item(1)->priority == kKindInformation, toEvent);
        // A finds nothing left to do after B's sync.
        QCOMPARE(a.sync().Summary(), QStringLiteral("0 received, 0 sent, 0 deleted"));
    }

    // Syncing the same folders again adds nothing; a changed file updates its
    // item in place, keeping what the file has no field for.
    void reimportAddsNoDuplicates()
    {
        // One card and a calendar file with two VTODOs give three items, so one file can carry
        // several items.
        Machine m(root(QStringLiteral("m")));
        QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:grace\r\nFN:Grace Hopper\r\nN:Hopper;Grace;;;\r\n"
                          "TEL;TYPE=work:+1 555 0100\r\nREV:20260301T100000Z\r\nEND:VCARD\r\n";
        writeFile(m.locations.contacts + QStringLiteral("/grace.vcf"), card);
        writeFile(m.locations.tasks + QStringLiteral("/list.ics"),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//EN\r\n"
            "BEGIN:VTODO\r\nUID:t1\r\nDTSTAMP:20260301T100000Z\r\nSUMMARY:One\r\nEND:VTODO\r\n"
            "BEGIN:VTODO\r\nUID:t2\r\nDTSTAMP:20260301T100000Z\r\nSUMMARY:Two\r\nEND:VTODO\r\n"
            "END:VCALENDAR\r\n");
        QCOMPARE(m.sync().Summary(), QStringLiteral("3 received, 0 sent, 0 deleted"));
        // A second sync with nothing changed sends and receives nothing.
        QCOMPARE(m.sync().Summary(), QStringLiteral("0 received, 0 sent, 0 deleted"));
        QCOMPARE(m.items.count(), 3);
        const clsItem* grace = findSubject(m.items, QStringLiteral("Grace Hopper"));
        QVERIFY(grace);
        const QString key = grace->ItemKey;
        // The clock is set to 08:00, so the document's edit is older than the REV written later,
        // which is 09:00 local.
        Clock::setNow(at(8));
        // xReminder is a field the card has no property for. It must survive the file update
        // below.
        m.edit(QStringLiteral("Grace Hopper"), [](clsItem& i) { i.xReminder = kWarningNone; });
        QCOMPARE(m.sync().Summary(), QStringLiteral("0 received, 1 sent, 0 deleted"));
        // The export keeps the file's own name.
        QCOMPARE(filesIn(m.locations.contacts), QStringList { QStringLiteral("grace.vcf") });

        // Rewritten with the same content by another program: still nothing.
        const QString path = m.locations.contacts + QStringLiteral("/grace.vcf");
        // Same bytes, written again 20 ms later: the modification time changes but the content
        // does not, and that must not count as a change.
        card = readFile(path);
        QTest::qWait(20);
        writeFile(path, card);
        QCOMPARE(m.sync().Summary(), QStringLiteral("0 received, 0 sent, 0 deleted"));

        // Example: REV 20260310T080000Z is 09:00 local, later than the document's 08:00 edit, so
        // the file wins and ItemDate takes 09:00.
        card.replace("+1 555 0100", "+1 555 0199");
        card = QString::fromUtf8(card)
                   .replace(QRegularExpression(QStringLiteral("REV:[^\r\n]*")), QStringLiteral("REV:20260310T080000Z"))
                   .toUtf8();
        writeFile(path, card);
        QCOMPARE(m.sync().Summary(), QStringLiteral("1 received, 0 sent, 0 deleted"));
        QCOMPARE(m.items.count(), 3);
        // Found again by the key from before, so the update happened in place, not as a new item.
        grace = m.items.Item(m.items.FindByKey(key));
        QVERIFY(grace);
        QCOMPARE(grace->ContactPhoneWork, QStringLiteral("+1 555 0199"));
        QCOMPARE(grace->xReminder, QString(kWarningNone));
        QCOMPARE(DoubleToDateTime(grace->ItemDate), QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    }

    // A known item goes back to its own file under its own name and UID;
    // unchanged items and files are not written at all.
    void exportInPlace()
    {
        // The file comes from another program and has a property of its own, X-PHONE-COLOR. The
        // first sync brings it in as one item.
        Machine m(root(QStringLiteral("m")));
        writeFile(m.locations.tasks + QStringLiteral("/From phone 1.ics"),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n"
            "BEGIN:VTODO\r\nUID:phone-1\r\nDTSTAMP:20260301T100000Z\r\nSUMMARY:Call back\r\n"
            "X-PHONE-COLOR:red\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
        m.sync();
        for (int i = 0; i < 5; ++i)
            m.add(kKindTask, QStringLiteral("Task %1").arg(i));
        // Five new tasks are exported as five new files beside the foreign one.
        QCOMPARE(m.sync().sent, 5);
        QCOMPARE(filesIn(m.locations.tasks).size(), 6);
        QHash<QString, QDateTime> times;
        for (const QString& f : filesIn(m.locations.tasks))
            times.insert(f, QFileInfo(m.locations.tasks + QLatin1Char('/') + f).lastModified());

        // Waits so that any rewrite would show as a different modification time.
        QTest::qWait(20); // a rewrite would show in the times
        Clock::setNow(at(10));
        m.edit(QStringLiteral("Call back"), [](clsItem& i) { i.subject = QStringLiteral("Call back today"); });
        QCOMPARE(m.sync().Summary(), QStringLiteral("0 received, 1 sent, 0 deleted"));
        QStringList names = times.keys();
        names.sort();
        // Same file names as before: the edit went into the existing file, not a new one.
        QCOMPARE(filesIn(m.locations.tasks), names);
        const QByteArray text = readFile(m.locations.tasks + QStringLiteral("/From phone 1.ics"));
        QVERIFY(text.contains("SUMMARY:Call back today"));
        QVERIFY(text.contains("UID:phone-1"));
        // The foreign property survives the export of the edited item.
        QVERIFY(text.contains("X-PHONE-COLOR:red"));
        for (const QString& f : filesIn(m.locations.tasks)) {
            QVERIFY(times.contains(f));
            // Every other file keeps its modification time, so it was not written again.
            if (f != QLatin1String("From phone 1.ics"))
                QCOMPARE(QFileInfo(m.locations.tasks + QLatin1Char('/') + f).lastModified(), times.value(f));
        }
    }

    // The import and export commands use the map too: a second import of
    // the same files adds nothing, a changed file updates its item; an
    // export writes only what changed, into the item's own file.
    void importAndExportUseTheMap()
    {
        // ImportSelectedFolders and ExportItems are given &m.map, so they use and update the same
        // identity map as sync.
        Machine m(root(QStringLiteral("m")));
        const QString path = m.locations.contacts + QStringLiteral("/ann.vcf");
        writeFile(path, "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nFN:Ann Smith\r\nN:Smith;Ann;;;\r\nEND:VCARD\r\n");
        ImportOptions contacts;
        contacts.contacts = true;
        // Catches any message the import or export shows. They are checked for Error titles at the
        // end.
        MessageQueue messages;
        ImportResult r = ImportSelectedFolders(m.items, QStringLiteral("Work"), contacts, m.locations, {}, &m.map);
        QCOMPARE(r.added, 1);
        const QString key = m.items.Item(1)->ItemKey;
        r = ImportSelectedFolders(m.items, QStringLiteral("Work"), contacts, m.locations, {}, &m.map);
        QCOMPARE(r.added, 0);
        QCOMPARE(r.updated, 0);
        // Same UID, new name, and no REV line: the second import updates the existing item and
        // keeps its key.
        writeFile(path, "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nFN:Ann Jones\r\nN:Jones;Ann;;;\r\nEND:VCARD\r\n");
        r = ImportSelectedFolders(m.items, QStringLiteral("Work"), contacts, m.locations, {}, &m.map);
        QCOMPARE(r.added, 0);
        QCOMPARE(r.updated, 1);
        QCOMPARE(m.items.count(), 1);
        QCOMPARE(m.items.Item(1)->ItemKey, key);
        QCOMPARE(m.items.Item(1)->subject, QStringLiteral("Ann Jones"));

        m.add(kKindContact, QStringLiteral("Bob Brown"));
        // Positions 1 and 2 cover both items, whichever order Add left them in.
        QList<int> all { 1, 2 };
        ExportResult e = ExportItems(m.items, all, m.locations, {}, &m.map);
        QCOMPARE(e.exported, 2);
        QCOMPARE(e.written, 1); // Ann's file already says what her item says
        QCOMPARE(filesIn(m.locations.contacts).size(), 2);
        const QDateTime annTime = QFileInfo(path).lastModified();
        // A second export with nothing changed writes no file and leaves Ann's modification time
        // as it was.
        e = ExportItems(m.items, all, m.locations, {}, &m.map);
        QCOMPARE(e.written, 0);
        QCOMPARE(QFileInfo(path).lastModified(), annTime);
        Clock::setNow(at(10));
        // The edit is stamped at 10:00 and adds a phone number, so Ann's file has to be written
        // again.
        m.edit(QStringLiteral("Ann Jones"), [](clsItem& i) { i.ContactPhoneCell = QStringLiteral("+44 7700 900123"); });
        e = ExportItems(m.items, all, m.locations, {}, &m.map);
        QCOMPARE(e.written, 1);
        QCOMPARE(filesIn(m.locations.contacts).size(), 2);
        const QByteArray text = readFile(path);
        QVERIFY(text.contains("+44 7700 900123"));
        // The rewrite keeps Ann's original UID and does not add a second one.
        QCOMPARE(text.count("UID:"), 1);
        QVERIFY(text.contains("UID:ann"));
        for (const MessageQueue::Shown& shown : messages.shown)
            QVERIFY2(!shown.title.endsWith(QLatin1String("Error")), qPrintable(shown.prompt));
    }

    // Files written by an export from before the map (UIDs from the item
    // keys) are the items' own files, not new items.
    void filesOfAnEarlierExportAreLinked()
    {
        // ExportItems is called without a map, so nothing links the files to items. The sync that
        // follows must link them by itself, with nothing sent or received, and record two entries.
        Machine m(root(QStringLiteral("m")));
        m.add(kKindContact, QStringLiteral("Ada Lovelace"));
        m.add(kKindInformation, QStringLiteral("Meeting"));
        QList<int> all { 1, 2 };
        {
            // Scoped so the export's messages are caught here and not by the sync.
            MessageQueue messages;
            QCOMPARE(ExportItems(m.items, all, m.locations, {}).exported, 2);
        }
        QCOMPARE(m.sync().Summary(), QStringLiteral("0 received, 0 sent, 0 deleted"));
        QCOMPARE(m.items.count(), 2);
        QCOMPARE(filesIn(m.locations.contacts).size() + filesIn(m.locations.calendar).size(), 2);
        QCOMPARE(m.map.entries.size(), size_t(2));
    }

    // Items that an import of an earlier version read without keeping a map
    // are linked to their files at the first sync, not copied both ways.
    void itemsOfAnEarlierImportAreLinked()
    {
        // Three files are imported without a map. Two events share the summary "Dentist" and
        // differ only in date, so a link by subject alone would join the wrong pair.
        Machine m(root(QStringLiteral("m")));
        writeFile(m.locations.contacts + QStringLiteral("/from-phone.vcf"),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-card-1\r\nFN:Grace Hopper\r\nN:Hopper;Grace;;;\r\n"
            "TEL;TYPE=HOME:555 0100\r\nEND:VCARD\r\n");
        writeFile(m.locations.calendar + QStringLiteral("/from-phone.ics"),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//EN\r\n"
            "BEGIN:VEVENT\r\nUID:phone-event-1\r\nDTSTAMP:20260301T000000Z\r\nSUMMARY:Dentist\r\n"
            "DTSTART;TZID=Europe/Berlin:20260320T140000\r\nDTEND;TZID=Europe/Berlin:20260320T143000\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n");
        // A different entry of the same name at another time is not the same.
        writeFile(m.locations.calendar + QStringLiteral("/other.ics"),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//EN\r\n"
            "BEGIN:VEVENT\r\nUID:phone-event-2\r\nDTSTAMP:20260301T000000Z\r\nSUMMARY:Dentist\r\n"
            "DTSTART;TZID=Europe/Berlin:20260420T140000\r\nDTEND;TZID=Europe/Berlin:20260420T143000\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n");
        ImportOptions options;
        options.contacts = true;
        options.calendar = true;
        {
            MessageQueue messages;
            QCOMPARE(ImportSelectedFolders(m.items, QStringLiteral("Work"), options, m.locations, {}).added, 3);
        }
        // The April one is removed before the first sync: deleted here, it is
        // still only a file the map never knew, so it comes back once.
        const QString april = [&] {
            for (int i = 1; i <= m.items.count(); ++i) {
                if (DoubleToDateTime(m.items.Item(i)->DateStart).date() == QDate(2026, 4, 20))
                    return m.items.Item(i)->ItemKey;
            }
            return QString();
        }();
        QVERIFY(!april.isEmpty());
        m.items.Remove(m.items.FindByKey(april));
        // The two kept items link to their files. The April file is unknown to the map, so it
        // comes back as 1 received.
        QCOMPARE(m.sync().Summary(), QStringLiteral("1 received, 0 sent, 0 deleted"));
        QCOMPARE(m.items.count(), 3);
        QCOMPARE(filesIn(m.locations.contacts).size(), 1);
        QCOMPARE(filesIn(m.locations.calendar).size(), 2);
        // One map entry per item and file after the first sync.
        QCOMPARE(m.map.entries.size(), size_t(3));
        QCOMPARE(m.sync().Summary(), QStringLiteral("0 received, 0 sent, 0 deleted"));
    }

    // A repeating item holds its next occurrence; written back it must keep
    // the series' first day, or every earlier occurrence disappears.
    void repeatingSeriesKeepsItsStart_data()
    {
        // Expected DTSTART after each edit. A subject edit or a one-hour shift keeps the series'
        // first day, 5 January. A one-day shift of the next occurrence (the 16th) gives 17 March
        // 09:00 instead.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("dtstart");
        QTest::newRow("subject") << "subject" << QByteArray("DTSTART;TZID=Europe/Berlin:20260105T090000");
        QTest::newRow("time of day") << "time" << QByteArray("DTSTART;TZID=Europe/Berlin:20260105T100000");
        QTest::newRow("moved off the series") << "day" << QByteArray("DTSTART;TZID=Europe/Berlin:20260317T090000");
    }

    void repeatingSeriesKeepsItsStart()
    {
        QFETCH(QString, change);
        QFETCH(QByteArray, dtstart);
        Machine m(root(QStringLiteral("m")));
        const QString file = m.locations.calendar + QStringLiteral("/weekly.ics");
        writeFile(file,
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//EN\r\n"
            "BEGIN:VEVENT\r\nUID:weekly-1\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Stand-up\r\n"
            "DTSTART;TZID=Europe/Berlin:20260105T090000\r\nDTEND;TZID=Europe/Berlin:20260105T091500\r\n"
            "RRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        // Imported from the Monday 5 January weekly series.
        QCOMPARE(m.sync().received, 1);
        // Tuesday 10 March: the next Monday is the 16th.
        QCOMPARE(DoubleToDateTime(m.items.Item(1)->DateStart), QDateTime(QDate(2026, 3, 16), QTime(9, 0)));
        Clock::setNow(at(10));
        // DateStart counts in days, so 1.0 / 24 adds one hour and 1 adds one day.
        m.edit(QStringLiteral("Stand-up"), [&change](clsItem& i) {
            if (change == QLatin1String("subject"))
                i.subject = QStringLiteral("Daily stand-up");
            else if (change == QLatin1String("time"))
                i.DateStart += 1.0 / 24;
            else
                i.DateStart += 1;
        });
        QCOMPARE(m.sync().sent, 1);
        const QByteArray text = readFile(file);
        // The DTSTART line in the file, not the item's stored next occurrence, decides where the
        // series begins.
        QVERIFY2(text.contains(dtstart), text.constData());
        QVERIFY(text.contains("RRULE:FREQ=WEEKLY"));
        // Read back, the item is where it was.
        QCOMPARE(m.sync().Summary(), QStringLiteral("0 received, 0 sent, 0 deleted"));
    }

    // The map lives beside the document, one list per document, and keeps
    // only entries whose item and file are still there.
    void mapBesideTheDocument()
    {
        // Three tasks are exported. Then one item is removed from the document and another's file
        // is deleted, so only Kept still has both.
        Machine m(root(QStringLiteral("m")));
        m.add(kKindTask, QStringLiteral("Kept"));
        m.add(kKindTask, QStringLiteral("Deleted"));
        m.add(kKindTask, QStringLiteral("File gone"));
        m.sync();
        const QString doc = root(QStringLiteral("data/Deskfile.nbx"));
        QDir().mkpath(root(QStringLiteral("data")));
        // The map file is exchange.json in the document's directory.
        QCOMPARE(ExchangeMap::PathFor(doc), root(QStringLiteral("data/exchange.json")));
        m.remove(QStringLiteral("Deleted"));
        // The file to delete is found through the map's paths, by its content.
        for (const ExchangeEntry& e : m.map.entries) {
            if (readFile(e.path).contains("File gone"))
                QVERIFY(QFile::remove(e.path));
        }
        QString error;
        // Saving takes the items, so it can drop entries whose item or file is gone.
        QVERIFY2(m.map.Save(doc, m.items, &error), qPrintable(error));
        ExchangeMap other; // another document in the same folder
        // An empty map is saved for a second document in the same directory. The first document's
        // entry must still load below.
        QVERIFY(other.Save(root(QStringLiteral("data/Other.nbx")), m.items, &error));

        ExchangeMap back;
        QVERIFY(back.Load(doc, &error));
        QCOMPARE(back.entries.size(), size_t(1));
        const ExchangeEntry& e = back.entries.front();
        QCOMPARE(e.itemKey, findSubject(m.items, QStringLiteral("Kept"))->ItemKey);
        QCOMPARE(e.folderNumber, int(pim::olFolderTasks));
        QVERIFY(readFile(e.path).contains("Kept"));
        // The loaded entry must carry the same digest and modification time as the one in memory.
        const auto same = std::find_if(m.map.entries.begin(), m.map.entries.end(),
            [&e](const ExchangeEntry& x) { return x.itemKey == e.itemKey; });
        QVERIFY(same != m.map.entries.end());
        QCOMPARE(e.digest, same->digest);
        QCOMPARE(e.mtime, same->mtime);
        // No .tmp file is left behind after saving.
        QVERIFY(!QFileInfo::exists(root(QStringLiteral("data/exchange.json.tmp"))));

        // A map file that is not JSON makes Load fail and leaves no entries.
        writeFile(ExchangeMap::PathFor(doc), "{ not json");
        QVERIFY(!back.Load(doc, &error));
        QVERIFY(back.entries.empty());
    }

    // nimbledesk-doc sync, as a script runs it.
    void commandLine()
    {
        const QString tool = qEnvironmentVariable("ND_BINARY_DIR") + QStringLiteral("/tools/nimbledesk-doc");
        QVERIFY(QFileInfo::exists(tool));
        // A fresh document file. It is synced with one contacts folder holding one card.
        const QString doc = root(QStringLiteral("cli.nbx"));
        {
            AppState state;
            ResetDocumentState(state);
            QString error;
            QVERIFY2(WriteDocumentFile(doc, state, &error), qPrintable(error));
        }
        const QString contacts = root(QStringLiteral("contacts"));
        writeFile(contacts + QStringLiteral("/a.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nFN:Ann\r\nN:;Ann;;;\r\nEND:VCARD\r\n");
        // Runs the tool with the inherited environment and waits up to 60 s. Output and error are
        // joined so checks can search both.
        auto run = [&tool](const QStringList& args, QString* out = nullptr) {
            QProcess p;
            p.start(tool, args);
            p.waitForFinished(60000);
            if (out)
                *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        const QStringList args { QStringLiteral("sync"), doc, QStringLiteral("--folder"), QStringLiteral("Phone"),
            QStringLiteral("--contacts"), contacts };
        QString out;
        // The first run imports the card. The second finds nothing to do.
        QCOMPARE(run(args, &out), 0);
        QCOMPARE(out.trimmed(), QStringLiteral("1 received, 0 sent, 0 deleted"));
        QCOMPARE(run(args, &out), 0);
        QCOMPARE(out.trimmed(), QStringLiteral("0 received, 0 sent, 0 deleted"));
        AppState state;
        QString error;
        QVERIFY(ReadDocumentFile(doc, state, &error));
        QCOMPARE(state.Items->count(), 1);
        // The document ends with one folder, and the map file exists beside it.
        QCOMPARE(state.Settings.folders.size(), size_t(1));
        QVERIFY(QFileInfo::exists(ExchangeMap::PathFor(doc)));

        // Without --folder the tool exits 2. A contacts folder that does not exist gives exit 1.
        QCOMPARE(run({ QStringLiteral("sync"), doc, QStringLiteral("--contacts"), contacts }), 2);
        QCOMPARE(run({ QStringLiteral("sync"), doc, QStringLiteral("--folder"), QStringLiteral("Phone"),
                     QStringLiteral("--contacts"), root(QStringLiteral("nowhere")) }),
            1);
        // The document's bytes are kept to prove that failing runs do not write it.
        const QByteArray before = readFile(doc);
        {
            // While this process holds the document's lock, a sync must refuse with exit 1 and
            // name the running application.
            const auto lock = TryLockDocument(doc);
            QVERIFY(lock);
            QCOMPARE(run(args, &out), 1);
            QVERIFY(out.contains(QLatin1String("running Nimbledesk")));
        }
        // A map that cannot be read would bring every file in again.
        writeFile(ExchangeMap::PathFor(doc), "garbage");
        // The run exits 1 with a message naming the exchange map, and the document stays byte for
        // byte as before.
        QCOMPARE(run(args, &out), 1);
        QVERIFY(out.contains(QLatin1String("exchange map")));
        QCOMPARE(readFile(doc), before);
    }
};

int main(int argc, char** argv)
{
    // TZ is set before Qt starts, so local times, such as the 09:00 read from a UTC REV, are
    // computed in that zone.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QCoreApplication app(argc, argv);
    TestExchangeSync t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_exchange_sync.moc"
