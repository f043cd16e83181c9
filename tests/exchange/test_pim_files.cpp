// What the vCard and iCalendar files say: repeats and zones both ways, the
// card properties other programs rely on, and input that must not hurt.

#include "TestSupport.h"
#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "integration/exchange/ClientExchange.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "model/modRecurrence.h"
#include "platform/pim/ICalFile.h"
#include "platform/pim/PimStore.h"
#include "platform/pim/VCard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <functional>

#include <ctime>
#include <sys/stat.h>

namespace {

// A New York VTIMEZONE with two yearly rules: summer time at offset -0400 from 02:00 on the second
// Sunday in March, and standard time at -0500 from the first Sunday in November. The rows below
// put it ahead of events whose TZID names America/New_York.
const QByteArray kNewYork
    = "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\n"
      "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\n"
      "DTSTART:20070311T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nEND:DAYLIGHT\r\n"
      "BEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\n"
      "DTSTART:20071104T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\n"
      "END:VTIMEZONE\r\n";

// Wraps one or more components in a VCALENDAR with VERSION and PRODID, using CRLF line ends
// throughout, so each test supplies only the component lines it cares about.
QByteArray calendar(const QByteArray& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// Builds a VEVENT whose SUMMARY repeats the UID. brokenEntrySkipsOnlyItself relies on this to
// identify events by subject. The DTSTAMP is fixed so that only the extra lines differ between
// rows.
QByteArray vevent(const QByteArray& uid, const QByteArray& lines)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + uid + "\r\n" + lines
        + "END:VEVENT\r\n";
}

// Creates any missing parent folders and then writes the bytes. A failed QVERIFY or QCOMPARE here
// returns from this helper only, and the calling test still records the failure.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

// Returns an empty array when the file cannot be opened, for example when onlyFile gave an empty
// path, so the caller's contains() checks fail rather than crash.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Formats to the minute in the local zone that useZone set, so expected starts are wall-clock
// texts and seconds are ignored.
QString minuteText(double d)
{
    return DoubleToDateTime(d).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Sets TZ and then calls tzset, so the C library's local-time conversions follow the new zone at
// once rather than keeping the zone read at startup.
void useZone(const QByteArray& zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Makes an item in the "Work" group. The kind goes in priority, which later decides whether the
// item is written as a card, an event or a task.
std::unique_ptr<clsItem> newItem(const QString& kind, const QString& subject)
{
    auto item = std::make_unique<clsItem>();
    item->Init(QStringLiteral("Work"));
    item->priority = kind;
    item->subject = subject;
    return item;
}

// Gives contacts, calendar and tasks their own subfolders under root and creates all three,
// because the export and import helpers expect the folders to exist.
pim::Locations folders(const QString& root)
{
    pim::Locations l;
    l.contacts = root + QStringLiteral("/contacts");
    l.calendar = root + QStringLiteral("/calendar");
    l.tasks = root + QStringLiteral("/tasks");
    QDir().mkpath(l.contacts);
    QDir().mkpath(l.calendar);
    QDir().mkpath(l.tasks);
    return l;
}

// The client item an item exports as, under the UID of the one card of a
// folder: how an imported contact goes back to its file.
pim::Item exportedToCardOf(const clsItem& item, const QString& folder)
{
    // Copies the UID of the first file's first card into the exported item. Saving then updates
    // that card in place, and cardsWritten checks this by finding a single file with a single UID
    // line.
    std::optional<pim::Item> c = ExportClientItem(item);
    std::vector<pim::VCard> cards;
    QString error;
    // entryList sorts by name by default, and value(0) takes the first file. The tests that call
    // this keep exactly one card file in the folder.
    QFile f(QDir(folder).filePath(QDir(folder).entryList(QDir::Files).value(0)));
    if (f.open(QIODevice::ReadOnly))
        pim::ParseVCards(f.readAll(), &cards, &error);
    if (!cards.empty())
        c->uid = cards[0].uid();
    return *c;
}

// Turns UTF-8 literals into a QStringList, which keeps the expected-lines and subject columns of
// the data tables short.
QStringList L(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list << QString::fromUtf8(t);
    return list;
}

// The single file of a folder.
QString onlyFile(const QString& dir)
{
    // Gives the full path only when the folder holds exactly one file, and an empty string for
    // none or several. A duplicated write therefore shows up as an empty path and a failed check.
    const QStringList files = QDir(dir).entryList(QDir::Files);
    return files.size() == 1 ? dir + QLatin1Char('/') + files[0] : QString();
}

// Starts Radicale on 127.0.0.1 with its storage in a temporary folder, makes
// an address book and a calendar, and PUTs every file written. Prints "all
// accepted" or each refusal.
const char kPutEveryFile[] = R"(
import http.client, os, socket, subprocess, sys, tempfile, time
root = sys.argv[1]
store = tempfile.mkdtemp()
s = socket.socket(); s.bind(('127.0.0.1', 0)); port = s.getsockname()[1]; s.close()
server = subprocess.Popen(['/usr/bin/python3', '-m', 'radicale', '--config', '', '--server-hosts', '127.0.0.1:%d' % port,
    '--auth-type', 'none', '--storage-filesystem-folder', store],
    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
def request(method, path, body=b'', headers={}):
    c = http.client.HTTPConnection('127.0.0.1', port, timeout=30)
    c.request(method, path, body, headers)
    r = c.getresponse()
    return r.status, r.read().decode('utf-8', 'replace')
try:
    for _ in range(300):
        if server.poll() is not None:
            sys.exit('radicale did not start: ' + server.stderr.read().decode('utf-8', 'replace'))
        try:
            request('OPTIONS', '/')
            break
        except OSError:
            time.sleep(0.1)
    mkcol = '<?xml version="1.0"?><mkcol xmlns="DAV:" xmlns:C="%s"><set><prop><resourcetype><collection/><C:%s/></resourcetype></prop></set></mkcol>'
    request('MKCOL', '/test/', b'')
    request('MKCOL', '/test/contacts/', (mkcol % ('urn:ietf:params:xml:ns:carddav', 'addressbook')).encode())
    request('MKCOL', '/test/calendar/', (mkcol % ('urn:ietf:params:xml:ns:caldav', 'calendar')).encode())
    refused = []
    for folder, collection, kind in (('contacts', 'contacts', 'text/vcard'), ('calendar', 'calendar', 'text/calendar'),
                                     ('lists/tasks', 'calendar', 'text/calendar')):
        for name in sorted(os.listdir(os.path.join(root, folder))):
            with open(os.path.join(root, folder, name), 'rb') as f:
                status, text = request('PUT', '/test/%s/%s' % (collection, name), f.read(), {'Content-Type': kind})
            if status not in (201, 204):
                refused.append('%s/%s: %d %s' % (folder, name, status, text))
    print('\n'.join(refused) if refused else 'all accepted')
finally:
    server.terminate()
    server.wait()
)";

} // namespace

// Each test sets its own zone and clock, reads or writes files under temporary folders, and
// compares what comes back. m_dir holds all folders written by export tests and lasts as long as
// the test object.
class TestPimFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The items a calendar file imports as, past ones included.
    std::vector<std::unique_ptr<clsItem>> importCalendar(
        const QByteArray& file, bool todos, QList<pim::ReadProblem>* problems)
    {
        // A fresh temporary folder per call keeps files from earlier rows out of the folder read.
        // The folder is removed when the function returns, after the items have been imported.
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("e.ics")), file);
        const int number = todos ? pim::olFolderTasks : pim::olFolderCalendar;
        const std::vector<pim::Item> read
            = pim::Folder(number, dir.path(), QStringLiteral("F")).Items(problems);
        std::vector<std::unique_ptr<clsItem>> items;
        for (const pim::Item& i : read)
            items.push_back(ImportClientItem(i, number, QStringLiteral("F"), true));
        return items;
    }

    QHash<QString, QStringList> m_written; // subjects each program should list
    // Root of the folders built by writtenFolders, cached there. It stays empty until the two
    // exports have both succeeded, so a failed build is retried by the next caller.
    QString m_folders;

    // Folders of contacts, events and tasks as the export writes them, made
    // once: a variety of kinds, repeats, lengths and texts.
    QString writtenFolders()
    {
        // Returns the cached root, so the four rows of programsReadWhatIsWritten share one set of
        // files.
        if (!m_folders.isEmpty())
            return m_folders;
        MessageQueue messages;
        const QString root = m_dir.filePath(QStringLiteral("written"));
        pim::Locations l = folders(root);
        l.tasks = root + QStringLiteral("/lists/tasks");
        QDir().mkpath(l.tasks);
        clsItems items;
        const auto add
            = [&](const QString& kind, const QString& subject, const std::function<void(clsItem&)>& set) {
                  auto item = newItem(kind, subject);
                  set(*item);
                  items.Add(std::move(item));
                  m_written[kind == QLatin1String(kKindContact)     ? QStringLiteral("khard")
                          : kind == QLatin1String(kKindInformation) ? QStringLiteral("khal")
                                                                    : QStringLiteral("todoman")]
                      << subject;
              };
        // A setter for a timed entry. Its length is a number of minutes, stored in the 16-bit
        // xDuration field.
        const auto timed = [](QDate d, QTime t, int minutes, const QString& repeat) {
            return [=](clsItem& i) {
                i.HasDate = 1;
                i.hasTime = 1;
                i.DateStart = DateToDouble(d, t);
                i.xDuration = static_cast<qint16>(minutes);
                i.RepeatType = repeat;
            };
        };
        // A setter for a dated entry without a time. Here xDuration holds the extra days beyond
        // the start, so "Conference" with 2 covers three days.
        const auto days = [](QDate d, int extra, const QString& repeat) {
            return [=](clsItem& i) {
                i.HasDate = 1;
                i.DateStart = DateToDouble(d);
                i.xDuration = static_cast<qint16>(extra);
                i.RepeatType = repeat;
            };
        };
        // Commas, a semicolon and a line break in these fields are characters vCard must escape.
        // Every phone and e-mail field is filled so that all typed TEL and EMAIL forms are
        // written.
        add(QString(kKindContact), QString::fromUtf8("Zoë Person"), [](clsItem& i) {
            i.ContactName = QStringLiteral("Acme, Inc.; Labs");
            i.ContactStreet = QStringLiteral("1 Main St\nFloor 2");
            i.ContactCity = QStringLiteral("Springfield");
            i.ContactZip = QStringLiteral("62701");
            i.ContactPhoneHome = QStringLiteral("+1 217 555 0101");
            i.ContactPhoneWork = QStringLiteral("+1 217 555 0102");
            i.ContactPhoneFax = QStringLiteral("+1 217 555 0103");
            i.ContactPhoneCell = QStringLiteral("+1 217 555 0104");
            i.ContactPhonePager = QStringLiteral("+1 217 555 0105");
            i.ContactPhoneAlt = QStringLiteral("+1 217 555 0106");
            i.ContactEmailHome = QStringLiteral("zoe@home.example");
            i.ContactEmailWork = QStringLiteral("zoe@work.example");
            i.ContactEmailAlt = QStringLiteral("zoe@alt.example");
            i.WebURL = QStringLiteral("https://zoe.example/");
            i.RichString = QStringLiteral("Met at the fair, 2025");
        });
        // A family-first name with a comma and no other fields: the writer has to build N and an
        // escaped FN from the subject alone.
        add(QString(kKindContact), QStringLiteral("Doe, Jane"), [](clsItem&) {});
        // A single-word name with only a work address.
        add(QString(kKindContact), QStringLiteral("Prince"),
            [](clsItem& i) { i.ContactEmailWork = QStringLiteral("p@x.example"); });
        // A timed event of 45 minutes, next to a zero-length one, which is written without DTEND.
        add(QString(kKindInformation), QStringLiteral("Dentist"),
            timed(QDate(2026, 3, 24), QTime(14, 0), 45, QString(kRepeatNone)));
        add(QString(kKindInformation), QStringLiteral("Call back"),
            timed(QDate(2026, 3, 25), QTime(9, 0), 0, QString(kRepeatNone)));
        // A weekday series starting on a Monday, followed by weekly, monthly and yearly series.
        add(QString(kKindInformation), QStringLiteral("Stand-up"),
            timed(QDate(2026, 3, 16), QTime(9, 0), 15, QString(kRepeatWeekdays)));
        add(QString(kKindInformation), QStringLiteral("Team meeting"),
            timed(QDate(2026, 3, 23), QTime(9, 0), 60, QString(kRepeatWeekly)));
        add(QString(kKindInformation), QStringLiteral("Pay rent"),
            days(QDate(2026, 3, 31), 0, QString(kRepeatMonthly)));
        // A yearly series on 29 February 2028, which khal's 800-day window from 2026-01-01 still
        // reaches.
        add(QString(kKindInformation), QStringLiteral("Leap day"),
            days(QDate(2028, 2, 29), 0, QString(kRepeatYearly)));
        add(QString(kKindInformation), QStringLiteral("Conference"),
            days(QDate(2026, 5, 3), 2, QString(kRepeatNone)));
        add(QString(kKindCritical), QStringLiteral("Renew passport"), [](clsItem& i) {
            i.HasDate = 1;
            i.DateStart = DateToDouble(QDate(2026, 4, 1));
            i.xDuration = 3;
            i.Done = 1;
        });
        // An undated task with a question mark in its subject.
        add(QString(kKindQuestion), QStringLiteral("Move office?"), [](clsItem&) {});
        add(QString(kKindWarning), QStringLiteral("Water the plants"),
            days(QDate(2026, 3, 14), 0, QString(kRepeatTwoWeeks)));
        add(QString(kKindTask), QStringLiteral("Timed task"),
            timed(QDate(2026, 3, 26), QTime(16, 30), 0, QString(kRepeatNone)));
        // ExportItems takes 1-based positions, so this lists every item from 1 to count.
        QList<int> all;
        for (int i = 1; i <= items.count(); ++i)
            all << i;
        // An empty root tells programsReadWhatIsWritten that the files could not be made.
        if (ExportItems(items, all, l, {}).exported != items.count())
            return {};
        // Written a second time over the first, as a repeated export does.
        if (ExportItems(items, all, l, {}).exported != items.count())
            return {};
        // Cached only after both exports wrote every item.
        m_folders = root;
        return root;
    }

private Q_SLOTS:
    // Each test function starts in Berlin with the clock at a fixed morning, so the next
    // occurrences in the rows below do not depend on the real date.
    void init()
    {
        useZone("Europe/Berlin");
        // Tuesday 10 March 2026: New York is on summer time since Sunday,
        // Berlin not before the 29th.
        Clock::setNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    }
    // Rows of repeatsAndZones and timesWrittenWithTheirZone change the zone, and this puts Berlin
    // back before the next function runs.
    void cleanup() { useZone("Europe/Berlin"); }

    // A repeating entry imports as one item on its next occurrence, found on
    // the wall clock of its own zone, less its exceptions, with moved
    // occurrences at their new time.
    void repeatsAndZones_data()
    {
        // Columns: the process zone, the day whose 09:00 is "now", the file, and what the single
        // imported item must show. That is its start as minute text, length in minutes, repeat
        // name, and whether the series is over.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<int>("done");
        // Tuesday 10 March 2026, the same day init sets.
        const QDate today(2026, 3, 10);
        // Mondays from 2 March, 09:00 to 10:00 on New York's wall clock. At 09:00 Berlin on 10
        // March, the 9 March occurrence is past, so 16 March is next.
        const QByteArray ny = "DTSTART;TZID=America/New_York:20260302T090000\r\nDTEND;TZID=America/"
                              "New_York:20260302T100000\r\n"
                              "RRULE:FREQ=WEEKLY\r\n";
        // 09:00 in New York is 13:00 UTC after its change on 8 March.
        QTest::newRow("New York weekly from March, read in Berlin")
            << QByteArray("Europe/Berlin") << today << calendar(kNewYork + vevent("ny", ny))
            << "2026-03-16 14:00" << 60 << "Weekly" << 0;
        // The same instant, 13:00 UTC, is 22:00 in Tokyo at +9, and Tokyo has no summer time.
        QTest::newRow("New York weekly from March, read in Tokyo")
            << QByteArray("Asia/Tokyo") << today << calendar(kNewYork + vevent("ny", ny))
            << "2026-03-16 22:00" << 60 << "Weekly" << 0;
        // Without a VTIMEZONE the TZID alone has to be resolved as an IANA zone name, and the
        // result matches the row with the component.
        QTest::newRow("zone by IANA name, no VTIMEZONE")
            << QByteArray("Europe/Berlin") << today << calendar(vevent("ny", ny)) << "2026-03-16 14:00" << 60
            << "Weekly" << 0;
        // A Windows-style zone name must map to the same New York rules. With no DTEND, the length
        // is 0.
        QTest::newRow("Windows zone name")
            << QByteArray("Europe/Berlin") << today
            << calendar(vevent(
                   "win", "DTSTART;TZID=Eastern Standard Time:20260302T090000\r\nRRULE:FREQ=WEEKLY\r\n"))
            << "2026-03-16 14:00" << 0 << "Weekly" << 0;
        // A path-style prefix in front of the IANA name must be stripped before the zone is looked
        // up.
        QTest::newRow("zone name with a library prefix")
            << QByteArray("Europe/Berlin") << today
            << calendar(vevent("pfx",
                   "DTSTART;TZID=/freeassociation.sourceforge.net/America/New_York:20260302T090000\r\n"
                   "RRULE:FREQ=WEEKLY\r\n"))
            << "2026-03-16 14:00" << 0 << "Weekly" << 0;
        // On 10 February, from a series on 31 January, February has no 31st. The next occurrence
        // is therefore 31 March, not the end of February.
        QTest::newRow("monthly on the 31st skips short months")
            << QByteArray("Europe/Berlin") << QDate(2026, 2, 10)
            << calendar(vevent("m31", "DTSTART;VALUE=DATE:20260131\r\nRRULE:FREQ=MONTHLY\r\n"))
            << "2026-03-31 00:00" << 0 << "Monthly" << 0;
        // BYMONTHDAY=-1 means the last day of each month, so the next occurrence after 10 February
        // is 28 February 2026.
        QTest::newRow("monthly on the last day")
            << QByteArray("Europe/Berlin") << QDate(2026, 2, 10)
            << calendar(vevent("last", "DTSTART;VALUE=DATE:20260131\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1\r\n"))
            << "2026-02-28 00:00" << 0 << "Monthly" << 0;
        // Berlin Mondays from 2 March, 09:00 to 09:30, the base series for the exception rows.
        // After 10 March, the next plain occurrence would be 16 March.
        const QByteArray weekly
            = "DTSTART;TZID=Europe/Berlin:20260302T090000\r\nDTEND;TZID=Europe/Berlin:20260302T093000\r\n"
              "RRULE:FREQ=WEEKLY;BYDAY=MO\r\n";
        // 16 March is excluded, so the next occurrence is 23 March. Berlin is still on winter time
        // then, since it changes on 29 March.
        QTest::newRow("EXDATE skips an occurrence")
            << QByteArray("Europe/Berlin") << today
            << calendar(vevent("ex", weekly + "EXDATE;TZID=Europe/Berlin:20260316T090000\r\n"))
            << "2026-03-23 09:00" << 30 << "Weekly" << 0;
        // 08:00Z on 16 March is 09:00 in Berlin at +1, so this UTC EXDATE must match the same
        // occurrence as the TZID form.
        QTest::newRow("EXDATE in UTC") << QByteArray("Europe/Berlin") << today
                                       << calendar(vevent("exz", weekly + "EXDATE:20260316T080000Z\r\n"))
                                       << "2026-03-23 09:00" << 30 << "Weekly" << 0;
        // A second VEVENT with the same UID and a RECURRENCE-ID moves 16 March to 17 March 11:00
        // to 12:00. The moved time, and the override's own length of 60, are what import reports.
        QTest::newRow("moved occurrence is the next one")
            << QByteArray("Europe/Berlin") << today
            << calendar(vevent("mv", weekly)
                   + vevent("mv",
                       "RECURRENCE-ID;TZID=Europe/Berlin:20260316T090000\r\n"
                       "DTSTART;TZID=Europe/Berlin:20260317T110000\r\nDTEND;TZID=Europe/"
                       "Berlin:20260317T120000\r\n"))
            << "2026-03-17 11:00" << 60 << "Weekly" << 0;
        // 16 March moved to 25 March, which is later than the 23 March occurrence. The earliest
        // remaining occurrence wins, and it keeps the series length of 30.
        QTest::newRow("occurrence moved past the one after it")
            << QByteArray("Europe/Berlin") << today
            << calendar(vevent("mv2", weekly)
                   + vevent("mv2",
                       "RECURRENCE-ID;TZID=Europe/Berlin:20260316T090000\r\n"
                       "DTSTART;TZID=Europe/Berlin:20260325T090000\r\n"))
            << "2026-03-23 09:00" << 30 << "Weekly" << 0;
        // A cancelled override removes its occurrence just as an EXDATE does, leaving 23 March.
        QTest::newRow("cancelled occurrence")
            << QByteArray("Europe/Berlin") << today
            << calendar(vevent("cx", weekly)
                   + vevent("cx",
                       "RECURRENCE-ID;TZID=Europe/Berlin:20260316T090000\r\nSTATUS:CANCELLED\r\n"
                       "DTSTART;TZID=Europe/Berlin:20260316T090000\r\n"))
            << "2026-03-23 09:00" << 30 << "Weekly" << 0;
        // The override comes before its series in the file, so reading must not depend on order.
        // The override has no DTEND, so the expected length is 0.
        QTest::newRow("moved occurrence filed before its series")
            << QByteArray("Europe/Berlin") << today
            << calendar(vevent("first",
                            "RECURRENCE-ID;TZID=Europe/Berlin:20260316T090000\r\n"
                            "DTSTART;TZID=Europe/Berlin:20260317T110000\r\n")
                   + vevent("first", weekly))
            << "2026-03-17 11:00" << 0 << "Weekly" << 0;
        // The only occurrence before UNTIL is 2 March, at 09:00 Berlin. Once the series is over,
        // the item keeps that start and is marked done.
        QTest::newRow("UNTIL before today: the series is over")
            << QByteArray("Europe/Berlin") << today
            << calendar(vevent(
                   "until", "DTSTART:20260302T080000Z\r\nRRULE:FREQ=WEEKLY;UNTIL=20260305T000000Z\r\n"))
            << "2026-03-02 09:00" << 0 << "Weekly" << 1;
        // COUNT=2 gives 2 and 9 March. Both are past at 09:00 on 10 March, so the series is over,
        // and the start shown is its first occurrence.
        QTest::newRow("COUNT reached")
            << QByteArray("Europe/Berlin") << today
            << calendar(vevent("count2", "DTSTART:20260302T080000Z\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n"))
            << "2026-03-02 09:00" << 0 << "Weekly" << 1;
        // COUNT=3 adds 16 March, which is still ahead, so it is the next occurrence and the item
        // is not done.
        QTest::newRow("COUNT not reached")
            << QByteArray("Europe/Berlin") << today
            << calendar(vevent("count3", "DTSTART:20260302T080000Z\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"))
            << "2026-03-16 09:00" << 0 << "Weekly" << 0;
        // A single event at the top of the year range. 09:00Z is 10:00 in Berlin in winter.
        QTest::newRow("start in year 9999")
            << QByteArray("Europe/Berlin") << today << calendar(vevent("far", "DTSTART:99991231T090000Z\r\n"))
            << "9999-12-31 10:00" << 0 << "No Repeat" << 0;
    }
    void repeatsAndZones()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, today);
        QFETCH(QByteArray, file);
        QFETCH(QString, start);
        QFETCH(int, duration);
        QFETCH(QString, repeat);
        QFETCH(int, done);
        // The zone must be set before the clock, so that "today at 09:00" is read in the row's
        // zone.
        useZone(zone);
        Clock::setNow(QDateTime(today, QTime(9, 0)));
        QList<pim::ReadProblem> problems;
        const auto items = importCalendar(file, false, &problems);
        // Shows the first problem's description when any file or entry could not be read.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.value(0).description));
        // A series and its overrides share one UID and must come back as a single item.
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(minuteText(items[0]->DateStart), start);
        QCOMPARE(int(items[0]->xDuration), duration);
        QCOMPARE(items[0]->RepeatType, repeat);
        QCOMPARE(int(items[0]->Done), done);
    }

    // Each repeat rule is written as the RRULE that steps as the rule does,
    // across month ends and leap days, and reads back as the same rule.
    void repeatRulesWritten_data()
    {
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QString>("rrule");
        QTest::newRow("daily") << "Daily" << QDate(2026, 3, 30) << "FREQ=DAILY";
        QTest::newRow("weekdays from a Friday")
            << "Weekdays" << QDate(2026, 3, 13) << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";
        QTest::newRow("Mon/Wed/Fri") << "Mon/Wed/Fri" << QDate(2026, 3, 11) << "FREQ=WEEKLY;BYDAY=MO,WE,FR";
        QTest::newRow("Tue/Thu") << "Tue/Thu" << QDate(2026, 3, 12) << "FREQ=WEEKLY;BYDAY=TU,TH";
        QTest::newRow("weekly") << "Weekly" << QDate(2026, 3, 16) << "FREQ=WEEKLY";
        QTest::newRow("two weeks") << "Two Weeks" << QDate(2026, 3, 16) << "FREQ=WEEKLY;INTERVAL=2";
        QTest::newRow("three weeks") << "Three Weeks" << QDate(2026, 3, 16) << "FREQ=WEEKLY;INTERVAL=3";
        QTest::newRow("four weeks") << "Four Weeks" << QDate(2026, 3, 16) << "FREQ=WEEKLY;INTERVAL=4";
        QTest::newRow("monthly on the 31st") << "Monthly" << QDate(2026, 3, 31) << "FREQ=MONTHLY";
        QTest::newRow("monthly on the 30th") << "Monthly" << QDate(2026, 4, 30) << "FREQ=MONTHLY";
        QTest::newRow("three months") << "Three Months" << QDate(2026, 3, 20) << "FREQ=MONTHLY;INTERVAL=3";
        QTest::newRow("six months") << "Six Months" << QDate(2026, 3, 28) << "FREQ=MONTHLY;INTERVAL=6";
        QTest::newRow("yearly on 29 February") << "Yearly" << QDate(2028, 2, 29) << "FREQ=YEARLY";
    }
    void repeatRulesWritten()
    {
        QFETCH(QString, repeat);
        QFETCH(QDate, from);
        QFETCH(QString, rrule);
        MessageQueue messages;
        // Each rule is checked both as a timed entry at 09:00 for 30 minutes and as an all-day
        // entry, because the two are written with different DTSTART forms.
        for (const bool timed : { true, false }) {
            clsItems items;
            auto item = newItem(QString(kKindInformation), repeat);
            item->HasDate = 1;
            item->hasTime = timed ? 1 : 0;
            item->DateStart = DateToDouble(from, timed ? QTime(9, 0) : QTime(0, 0));
            item->xDuration = timed ? 30 : 0;
            item->RepeatType = repeat;
            items.Add(std::move(item));
            // The folder name holds the data tag and the timed flag, so each row and pass writes
            // into its own empty folder and onlyFile sees a single file.
            const pim::Locations l = folders(m_dir.filePath(
                QStringLiteral("rules-%1-%2").arg(QString::fromLatin1(QTest::currentDataTag())).arg(timed)));
            QCOMPARE(ExportItems(items, { 1 }, l, {}).exported, 1);
            const QByteArray text = readFile(onlyFile(l.calendar));
            // The match needs the "RRULE:" prefix and the CRLF, so a rule that merely starts with
            // the expected text, such as one with an extra INTERVAL, fails.
            QVERIFY2(text.contains("RRULE:" + rrule.toLatin1() + "\r\n"), text.constData());

            // The file's occurrences are the rule's steps.
            std::vector<pim::Item> read;
            QString error;
            QVERIFY2(pim::ReadICalendar(text, false, &read, &error), qPrintable(error));
            QCOMPARE(read.size(), size_t(1));
            QDate day = from;
            // Fourteen steps cross month ends, the 29 March summer-time change, and for the yearly
            // row several years. Each step asks for the first occurrence from the day after the
            // previous one and compares it with RepeatStep.
            for (int step = 0; step < 14; ++step) {
                const QDate next = RepeatStep(day, repeat);
                const pim::Occurrence o = pim::NextOccurrence(
                    read[0], QStringLiteral("Start"), QStringLiteral("End"), !timed, day.addDays(1));
                QCOMPARE(o.start.date(), next);
                if (timed) {
                    QCOMPARE(o.start.time(), QTime(9, 0)); // across the summer-time change too
                    QCOMPARE(o.start.secsTo(o.end), 30 * 60);
                }
                day = next;
            }

            clsItems back;
            ImportOptions o;
            o.calendar = true;
            // Importing the written file again must give back the same repeat name and the same
            // start, so the written rule does not turn into a different rule when read.
            ImportSelectedFolders(back, QStringLiteral("Back"), o, l, {});
            QCOMPARE(back.count(), 1);
            QCOMPARE(back.Item(1)->RepeatType, repeat);
            QCOMPARE(minuteText(back.Item(1)->DateStart), minuteText(items.Item(1)->DateStart));
        }
    }

    // A timed event is written on the wall clock of this machine's zone with
    // that zone's VTIMEZONE, and without DTEND when it has no length.
    void timesWrittenWithTheirZone()
    {
        // The zone is still Berlin from init, so 1 July at 09:00 is a summer-time wall clock at
        // +2.
        MessageQueue messages;
        clsItems items;
        auto timed = newItem(QString(kKindInformation), QStringLiteral("Reminder"));
        timed->HasDate = 1;
        timed->hasTime = 1;
        timed->DateStart = DateToDouble(QDate(2026, 7, 1), QTime(9, 0));
        timed->xDuration = 0;
        items.Add(std::move(timed));
        const pim::Locations l = folders(m_dir.filePath(QStringLiteral("zone")));
        QCOMPARE(ExportItems(items, { 1 }, l, {}).exported, 1);
        const QByteArray text = readFile(onlyFile(l.calendar));
        // The TZID must name this machine's zone, and the time must stay the local 09:00 rather
        // than be converted to UTC.
        QVERIFY2(text.contains("DTSTART;TZID=Europe/Berlin:20260701T090000\r\n"), text.constData());
        // A zero length is written as no DTEND at all, not as an end equal to the start.
        QVERIFY2(!text.contains("DTEND"), text.constData());
        // Exactly one VTIMEZONE, even though a zone is referenced.
        QCOMPARE(text.count("BEGIN:VTIMEZONE"), 1);
        QVERIFY(text.contains("TZID:Europe/Berlin\r\n"));
        // Read in Tokyo, the same instant.
        useZone("Asia/Tokyo");
        std::vector<pim::Item> read;
        QString error;
        QVERIFY2(pim::ReadICalendar(text, false, &read, &error), qPrintable(error));
        // 09:00 at +2 is 07:00 UTC, which is 16:00 in Tokyo at +9.
        QCOMPARE(read[0].property(QStringLiteral("Start")).toDateTime().toString(Qt::ISODate),
            QStringLiteral("2026-07-01T16:00:00"));
        // A missing DTEND reads back as an end equal to the start.
        QCOMPARE(read[0].property(QStringLiteral("End")).toDateTime(),
            read[0].property(QStringLiteral("Start")).toDateTime());
    }

    // A task made an event (and back) leaves one component of one type in
    // its file: servers refuse a file with a VTODO and a VEVENT of one UID.
    void kindChangeBetweenTaskAndEvent_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Task to Information turns a VTODO into a VEVENT. Information to Critical turns it back,
        // since every kind except Information is written as a task.
        QTest::newRow("task to information") << QString(kKindTask) << QString(kKindInformation);
        QTest::newRow("information to critical") << QString(kKindInformation) << QString(kKindCritical);
    }
    void kindChangeBetweenTaskAndEvent()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        MessageQueue messages;
        clsItems items;
        auto item = newItem(from, QStringLiteral("Changes kind"));
        item->HasDate = 1;
        item->DateStart = DateToDouble(QDate(2026, 3, 20));
        items.Add(std::move(item));
        // Calendar and tasks in one folder, as one server collection holds them.
        pim::Locations l = folders(
            m_dir.filePath(QStringLiteral("kind-%1").arg(QString::fromLatin1(QTest::currentDataTag()))));
        // Tasks share the calendar folder, so the second export has to replace the file of the
        // first rather than add one beside it.
        l.tasks = l.calendar;
        QCOMPARE(ExportItems(items, { 1 }, l, {}).exported, 1);
        // Remove and Add swap the changed item back in at position 1, which the second ExportItems
        // call names.
        std::unique_ptr<clsItem> changed = items.Remove(1);
        changed->priority = to;
        items.Add(std::move(changed));
        QCOMPARE(ExportItems(items, { 1 }, l, {}).exported, 1);
        const QString file = onlyFile(l.calendar);
        QVERIFY(!file.isEmpty());
        const QByteArray text = readFile(file);
        // Only Information is an event. Any other target kind must leave a VTODO and no VEVENT.
        const bool nowTask = to != QLatin1String(kKindInformation);
        QCOMPARE(text.count("BEGIN:VTODO"), nowTask ? 1 : 0);
        QCOMPARE(text.count("BEGIN:VEVENT"), nowTask ? 0 : 1);
    }

    // Cards keep their version, carry one UID and an N, and type their
    // e-mail addresses and phones.
    void cardsWritten_data()
    {
        // An empty card means a new item written from scratch. Otherwise that card is imported,
        // renamed to the name column, given a home address, and saved back.
        QTest::addColumn<QByteArray>("card"); // "" for a new card
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        // A new card is written as 4.0. The last word of the name becomes the family name in N,
        // and each address and the cell phone get their TYPE.
        QTest::newRow("new card") << QByteArray() << "Ada Lovelace"
                                  << L({ "VERSION:4.0", "N:Lovelace;Ada;;;", "EMAIL;TYPE=home:h@x.example",
                                         "EMAIL;TYPE=work:w@x.example", "EMAIL;TYPE=other:o@x.example",
                                         "TEL;TYPE=cell,voice:0171" })
                                  << QStringList();
        // A comma in the subject means family name first. The comma is backslash-escaped in FN, as
        // vCard requires.
        QTest::newRow("name filed family first")
            << QByteArray() << "Doe, Jane" << L({ "N:Doe;Jane;;;", "FN:Doe\\, Jane" }) << QStringList();
        // A 3.0 card stays 3.0 after a rename. "New Name" becomes N with family "Name" and given
        // "New", and the UID is kept.
        QTest::newRow("3.0 card stays 3.0")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Old\r\nN:Old;;;;\r\nUID:u30\r\nEND:VCARD\r\n")
            << "New Name" << L({ "VERSION:3.0", "N:Name;New;;;", "UID:u30" }) << L({ "VERSION:4.0" });
        // A rename replaces the family and given names but keeps the prefix already in N, here
        // "Dr.".
        QTest::newRow("renamed card keeps its prefix")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Old\r\nN:Old;;;Dr.;\r\nUID:upre\r\nEND:VCARD\r\n")
            << "New Name" << L({ "N:Name;New;;Dr.;" }) << QStringList();
        // When the subject still matches FN, N is kept as read, middle name included, rather than
        // rebuilt.
        QTest::newRow("unchanged name keeps N") << QByteArray(
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Same Name\r\nN:Name;Same;Middle;;\r\nUID:un\r\nEND:VCARD\r\n")
                                                << "Same Name" << L({ "N:Name;Same;Middle;;" })
                                                << QStringList();
        // A 2.1 card is upgraded to 3.0. Its bare HOME parameter becomes TYPE=home, and its
        // two-part N is kept as is.
        QTest::newRow("2.1 card is written as 3.0")
            << QByteArray(
                   "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jane\r\nTEL;HOME:123\r\nUID:u21\r\nEND:VCARD\r\n")
            << "Jane Doe" << L({ "VERSION:3.0", "TEL;TYPE=home:123", "N:Doe;Jane" }) << L({ "VERSION:2.1" });
        // Grouped properties, labels, plain TELs and unknown X- properties survive untouched. The
        // home address lands in the existing INTERNET e-mail, which gains the home type.
        QTest::newRow("what another program added stays")
            << QByteArray(
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kept\r\nN:Kept;;;;\r\nUID:uk\r\nitem1.TEL:+49 30 1\r\n"
                   "item1.X-ABLabel:Boat\r\nitem2.EMAIL;type=INTERNET:g@x.example\r\nTEL:+49 30 2\r\n"
                   "X-SOCIALPROFILE;type=x:y\r\nEND:VCARD\r\n")
            << "Kept"
            << L({ "item1.TEL:+49 30 1", "item1.X-ABLabel:Boat", "TEL:+49 30 2", "X-SOCIALPROFILE;type=x:y",
                   "item2.EMAIL;TYPE=internet,home:h@x.example" })
            << QStringList();
    }
    void cardsWritten()
    {
        QFETCH(QByteArray, card);
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        MessageQueue messages;
        const pim::Locations l = folders(
            m_dir.filePath(QStringLiteral("cards-%1").arg(QString::fromLatin1(QTest::currentDataTag()))));
        clsItems items;
        // A new card goes through ExportItems. An existing card is imported first, so its UID and
        // unknown lines are carried by the item.
        if (card.isEmpty()) {
            auto item = newItem(QString(kKindContact), name);
            item->ContactEmailHome = QStringLiteral("h@x.example");
            item->ContactEmailWork = QStringLiteral("w@x.example");
            item->ContactEmailAlt = QStringLiteral("o@x.example");
            item->ContactPhoneCell = QStringLiteral("0171");
            items.Add(std::move(item));
        } else {
            writeFile(l.contacts + QStringLiteral("/c.vcf"), card);
            ImportOptions o;
            o.contacts = true;
            ImportSelectedFolders(items, QStringLiteral("C"), o, l, {});
            QCOMPARE(items.count(), 1);
            // The subject and home address change on the imported item before it is saved back.
            std::unique_ptr<clsItem> item = items.Remove(1);
            item->subject = name;
            item->ContactEmailHome = QStringLiteral("h@x.example");
            items.Add(std::move(item));
        }
        // Written twice: the second write finds the card by its UID.
        for (int round = 0; round < 2; ++round) {
            // The new card's second export must find the first file again rather than write a
            // duplicate. onlyFile below checks that.
            if (card.isEmpty())
                QCOMPARE(ExportItems(items, { 1 }, l, {}).exported, 1);
            else {
                QString error;
                // Save runs twice on the same UID, and the second run must replace the card rather
                // than add one.
                QVERIFY2(pim::Session(l).Save(exportedToCardOf(*items.Item(1), l.contacts), &error),
                    qPrintable(error));
            }
        }
        const QString file = onlyFile(l.contacts);
        QVERIFY(!file.isEmpty());
        const QByteArray text = readFile(file);
        // Counting "\nUID:" and "\nN:" at the start of a line finds duplicates that a rewrite
        // might leave.
        QCOMPARE(text.count("\nUID:"), 1);
        QCOMPARE(text.count("\nN:"), 1);
        // Each expected text must be a whole line, with a newline before it and CRLF after it.
        for (const QString& line : expected)
            QVERIFY2(text.contains("\n" + line.toUtf8() + "\r\n"),
                qPrintable(line + QStringLiteral(" in\n") + QString::fromUtf8(text)));
        for (const QString& line : absent)
            QVERIFY2(!text.contains(line.toUtf8()), qPrintable(line));
    }

    // E-mail addresses go to the field of their type, not of their place in
    // the card; untyped ones fill the fields left over.
    void emailsPlacedByType_data()
    {
        // Columns: the EMAIL lines of one 3.0 card and the addresses expected in the home, work
        // and other fields.
        QTest::addColumn<QByteArray>("emails");
        QTest::addColumn<QStringList>("expected"); // home, work, other
        // Typed addresses go to their own fields whatever their order in the card.
        QTest::newRow("work before home")
            << QByteArray("EMAIL;TYPE=work:w\r\nEMAIL;TYPE=home:h\r\n") << L({ "h", "w", "" });
        // vCard 2.1 writes types as bare parameters, and WORK and HOME must be recognised there
        // too.
        QTest::newRow("2.1 bare types")
            << QByteArray("EMAIL;INTERNET;WORK:w\r\nEMAIL;INTERNET;HOME:h\r\n") << L({ "h", "w", "" });
        // Home is taken by the typed address. The untyped ones then fill the free fields in card
        // order: "a" to work, "b" to other.
        QTest::newRow("untyped fill what is left")
            << QByteArray("EMAIL:a\r\nEMAIL;TYPE=home:h\r\nEMAIL:b\r\n") << L({ "h", "a", "b" });
        // INTERNET and PREF say nothing about the place. "a" counts as untyped and takes the first
        // free field, home.
        QTest::newRow("only internet and pref")
            << QByteArray("EMAIL;TYPE=INTERNET,PREF:a\r\nEMAIL;TYPE=work:w\r\n") << L({ "a", "w", "" });
        // OTHER goes to the third field and leaves work empty.
        QTest::newRow("other") << QByteArray("EMAIL;TYPE=other:o\r\nEMAIL;TYPE=home:h\r\n")
                               << L({ "h", "", "o" });
        // The home field is already taken, so the second home address goes to the next free field,
        // other.
        QTest::newRow("second home address")
            << QByteArray("EMAIL;TYPE=home:h1\r\nEMAIL;TYPE=home:h2\r\nEMAIL;TYPE=work:w\r\n")
            << L({ "h1", "w", "h2" });
    }
    // Reads through pim::Folder, as an import does, and compares the three e-mail fields.
    void emailsPlacedByType()
    {
        QFETCH(QByteArray, emails);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("c.vcf")),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:X\r\n" + emails + "END:VCARD\r\n");
        QList<pim::ReadProblem> problems;
        const std::vector<pim::Item> read
            = pim::Folder(pim::olFolderContacts, dir.path(), QStringLiteral("C")).Items(&problems);
        QCOMPARE(read.size(), size_t(1));
        QCOMPARE((QStringList { read[0].text(QStringLiteral("Email1Address")),
                     read[0].text(QStringLiteral("Email2Address")),
                     read[0].text(QStringLiteral("Email3Address")) }),
            expected);
    }

    // Clearing one address does not move another into its field at the
    // next read: the address written keeps the place it was read in.
    void emailKeepsItsFieldWhenAnotherIsCleared()
    {
        MessageQueue messages;
        const pim::Locations l = folders(m_dir.filePath(QStringLiteral("email-clear")));
        // "h" is typed home and "w" is untyped, so on first reading "w" fills the first free
        // field, work.
        writeFile(l.contacts + QStringLiteral("/c.vcf"),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:X\r\nUID:ec\r\nEMAIL;TYPE=home:h\r\nEMAIL:w\r\nEND:VCARD\r\n");
        clsItems items;
        ImportOptions o;
        o.contacts = true;
        ImportSelectedFolders(items, QStringLiteral("C"), o, l, {});
        QCOMPARE(items.Item(1)->ContactEmailWork, QStringLiteral("w"));
        std::unique_ptr<clsItem> item = items.Remove(1);
        // Once home is cleared, an untyped "w" would land in home at the next reading. The saved
        // card has to carry a type that keeps it in work.
        item->ContactEmailHome.clear();
        items.Add(std::move(item));
        QString error;
        QVERIFY2(
            pim::Session(l).Save(exportedToCardOf(*items.Item(1), l.contacts), &error), qPrintable(error));
        clsItems back;
        ImportSelectedFolders(back, QStringLiteral("C"), o, l, {});
        QCOMPARE(back.Item(1)->ContactEmailHome, QString());
        QCOMPARE(back.Item(1)->ContactEmailWork, QStringLiteral("w"));
    }

    // One broken entry or card is left out and named; the good ones in the
    // same file are read.
    void brokenEntrySkipsOnlyItself_data()
    {
        // Columns: the folder number that chooses the parser, the file, and the subjects expected
        // from the good entries.
        QTest::addColumn<int>("folder");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("subjects");
        // The middle start has a month of 13 and impossible times. Only that event is dropped, and
        // the events before and after it are read.
        QTest::newRow("event with a nonsense start between two good ones")
            << int(pim::olFolderCalendar)
            << calendar(vevent("a", "DTSTART:20260320T100000Z\r\n")
                   + vevent("bad", "DTSTART:20261345T999999\r\n")
                   + vevent("b", "DTSTART:20260321T100000Z\r\n"))
            << L({ "a", "b" });
        // An event with no DTSTART at all is dropped, and the following all-day event is read.
        QTest::newRow("event without a start")
            << int(pim::olFolderCalendar)
            << calendar(vevent("nostart", "") + vevent("c", "DTSTART;VALUE=DATE:20260322\r\n")) << L({ "c" });
        // A line without a colon breaks the middle card only. The cards on either side are read.
        QTest::newRow("card with an unreadable line")
            << int(pim::olFolderContacts)
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:One\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3."
                          "0\r\nFN Broken\r\n"
                          "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Two\r\nEND:VCARD\r\n")
            << L({ "One", "Two" });
        // A card cut off before END:VCARD is dropped, and the complete card before it is read.
        QTest::newRow("last card not ended")
            << int(pim::olFolderContacts)
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:One\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Cut\r\n")
            << L({ "One" });
    }
    void brokenEntrySkipsOnlyItself()
    {
        QFETCH(int, folder);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, subjects);
        QTemporaryDir dir;
        // The file extension follows the folder kind, as pim::Folder chooses files by the type of
        // folder it reads.
        const QString name
            = folder == pim::olFolderContacts ? QStringLiteral("f.vcf") : QStringLiteral("f.ics");
        writeFile(dir.filePath(name), file);
        QList<pim::ReadProblem> problems;
        const std::vector<pim::Item> read
            = pim::Folder(folder, dir.path(), QStringLiteral("F")).Items(&problems);
        QStringList got;
        for (const pim::Item& i : read)
            got << i.text(
                folder == pim::olFolderContacts ? QStringLiteral("FileAs") : QStringLiteral("subject"));
        QCOMPARE(got, subjects);
        // Exactly one problem, and it names the file, so a broken entry is reported once rather
        // than failing the whole file silently.
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems[0].file.endsWith(name));
    }

    // Links in a folder: devices and pipes are not read, links back to the
    // folder or above it are no subfolders, and dangling links are named.
    void linksAndSpecialFiles()
    {
        QTemporaryDir dir;
        const QString d = dir.path();
        writeFile(d + QStringLiteral("/good.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Good\r\nEND:VCARD\r\n");
        // A link to a character device, which would never end if read.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), d + QStringLiteral("/zero.vcf")));
        // A link whose target does not exist.
        QVERIFY(QFile::link(d + QStringLiteral("/nowhere.vcf"), d + QStringLiteral("/dangling.vcf")));
        // Links to the folder itself and to its parent, which would loop or climb if followed as
        // subfolders.
        QVERIFY(QFile::link(d, d + QStringLiteral("/self")));
        QVERIFY(QFile::link(QFileInfo(d).path(), d + QStringLiteral("/up")));
        QVERIFY(QDir().mkpath(d + QStringLiteral("/Friends")));
        writeFile(
            d + QStringLiteral("/Friends/f.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Friend\r\nEND:VCARD\r\n");
        // A link inside the subfolder back to the top folder, another loop.
        QVERIFY(QFile::link(d, d + QStringLiteral("/Friends/loop")));
        // A named pipe, which would block a reader with no writer.
        QCOMPARE(::mkfifo(QFile::encodeName(d + QStringLiteral("/pipe.vcf")).constData(), 0600), 0);

        const pim::Folder folder(pim::olFolderContacts, d, QStringLiteral("Contacts"));
        QList<pim::ReadProblem> problems;
        const std::vector<pim::Item> read = folder.Items(&problems);
        QCOMPARE(read.size(), size_t(1));
        QCOMPARE(read[0].text(QStringLiteral("FileAs")), QStringLiteral("Good"));
        QStringList named;
        for (const pim::ReadProblem& p : problems)
            named << QFileInfo(p.file).fileName();
        named.sort();
        // Five entries are reported: the dangling link, the pipe, both folder links and the device
        // link. Only the regular card is read.
        QCOMPARE(named, (L({ "dangling.vcf", "pipe.vcf", "self", "up", "zero.vcf" })));

        // Friends is the only subfolder. Neither self nor up counts as one, since both point at
        // the folder or above it.
        const QList<pim::Folder> subs = folder.Folders();
        QCOMPARE(subs.size(), 1);
        QCOMPARE(subs[0].name, QStringLiteral("Friends"));
        problems.clear();
        QCOMPARE(subs[0].Items(&problems).size(), size_t(1));
        QCOMPARE(problems.size(), 1);
        // Inside Friends the loop link is reported, and it is not offered as a further subfolder.
        QVERIFY(problems[0].file.endsWith(QLatin1String("/loop")));
        QCOMPARE(subs[0].Folders().size(), 0);
    }

    // The programs that share these folders read every file we write
    // without a warning, and the server accepts each one.
    void programsReadWhatIsWritten_data()
    {
        // Each row runs one external program on the files writtenFolders made, or the server
        // script for the last row.
        QTest::addColumn<QString>("program");
        QTest::newRow("khal") << "khal";
        QTest::newRow("khard") << "khard";
        QTest::newRow("todoman") << "todoman";
        QTest::newRow("radicale") << "radicale";
    }
    void programsReadWhatIsWritten()
    {
        QFETCH(QString, program);
        // A missing program skips its row rather than failing, so the test runs where none of
        // these tools is installed.
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP(qPrintable(program + QStringLiteral(" is not installed")));
        const QString root = writtenFolders();
        QVERIFY(!root.isEmpty());
        // A separate working folder per program, which also holds its configuration and databases.
        const QString work = m_dir.filePath(QStringLiteral("run-") + program);
        QDir().mkpath(work);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME and the XDG folders point into the working folder, so the program reads only the
        // configuration written here. TZ and LC_ALL fix the zone and locale of its output.
        env.insert(QStringLiteral("HOME"), work);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), work + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), work + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), work + QStringLiteral("/cache"));
        env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work);
        int expected = 0;
        QStringList listed;
        if (program == QLatin1String("khal")) {
            // khal's date and time formats and both zones are set explicitly, so its listing does
            // not depend on the machine's locale.
            writeFile(work + QStringLiteral("/khal.conf"),
                "[calendars]\n[[test]]\npath = " + QFile::encodeName(root)
                    + "/calendar\ntype = calendar\n"
                      "[sqlite]\npath = "
                    + QFile::encodeName(work)
                    + "/khal.db\n"
                      "[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                      "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
                      "local_timezone = Europe/Berlin\ndefault_timezone = Europe/Berlin\n");
            // Lists titles from 1 January 2026 over 800 days, which runs into March 2028 and so
            // covers the 29 February 2028 series.
            p.start(program,
                { QStringLiteral("-c"), work + QStringLiteral("/khal.conf"), QStringLiteral("list"),
                    QStringLiteral("--format"), QStringLiteral("{title}"), QStringLiteral("2026-01-01"),
                    QStringLiteral("800d") });
            // One file per entry, so the file count is the least number of lines khal must print.
            expected = QDir(root + QStringLiteral("/calendar")).entryList(QDir::Files).size();
        } else if (program == QLatin1String("khard")) {
            writeFile(work + QStringLiteral("/khard.conf"),
                "[addressbooks]\n[[test]]\npath = " + QFile::encodeName(root)
                    + "/contacts\n"
                      "[general]\ndebug = no\ndefault_action = list\neditor = true\nmerge_editor = true\n"
                      "[contact table]\ndisplay = formatted_name\n[vcard]\n");
            // --parsable gives one contact per line.
            p.start(program,
                { QStringLiteral("-c"), work + QStringLiteral("/khard.conf"), QStringLiteral("list"),
                    QStringLiteral("--parsable") });
            expected = QDir(root + QStringLiteral("/contacts")).entryList(QDir::Files).size();
        } else if (program == QLatin1String("todoman")) {
            writeFile(work + QStringLiteral("/todoman.py"),
                "path = \"" + QFile::encodeName(root)
                    + "/lists/*\"\ndate_format = \"%Y-%m-%d\"\n"
                      "time_format = \"%H:%M\"\ndefault_list = \"tasks\"\ncache_path = \""
                    + QFile::encodeName(work) + "/todoman.db\"\n");
            // --status ANY includes completed tasks such as "Renew passport".
            p.start(program,
                { QStringLiteral("--config"), work + QStringLiteral("/todoman.py"),
                    QStringLiteral("--porcelain"), QStringLiteral("list"), QStringLiteral("--status"),
                    QStringLiteral("ANY") });
            expected = QDir(root + QStringLiteral("/lists/tasks")).entryList(QDir::Files).size();
        } else {
            // The Python script receives the root as its first argument and reads contacts,
            // calendar and lists/tasks below it.
            p.setProgram(QStringLiteral("/usr/bin/python3"));
            p.setArguments({ QStringLiteral("-c"), QString::fromUtf8(kPutEveryFile), root });
            p.start();
        }
        // Waits up to two minutes, which covers the server's startup wait of about 30 seconds plus
        // the PUTs.
        QVERIFY(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(err + out));
        // Any stderr text containing "warn" or "error", in any case, fails the row, because the
        // programs must read every file without complaint.
        QVERIFY2(!err.contains(QLatin1String("warn"), Qt::CaseInsensitive)
                && !err.contains(QLatin1String("error"), Qt::CaseInsensitive),
            qPrintable(err));
        // The server row checks only the script's summary. The refusals it prints are shown on
        // failure.
        if (program == QLatin1String("radicale")) {
            QVERIFY2(out.contains(QLatin1String("all accepted")), qPrintable(out + err));
            return;
        }
        // Every file shows up: each holds one entry, listed on its own line
        // (khal lists a repeating one once per occurrence).
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // At least one line per file. It can be more, since repeats are listed per occurrence.
        QVERIFY2(lines.size() >= expected, qPrintable(out));
        // Every subject filed for this program in m_written must appear in its output.
        for (const QString& subject : m_written.value(program)) {
            QVERIFY2(out.contains(subject), qPrintable(subject + QStringLiteral(" not in\n") + out));
        }
    }

    // A calendar whose description is one 20 MB line reads whole.
    void longUnfoldedLine()
    {
        // 20 MiB of one letter on a single unfolded line, far beyond the usual 75-octet fold.
        const QByteArray text(20 * 1024 * 1024, 'a');
        const QByteArray file
            = calendar(vevent("long", "DTSTART:20260320T100000Z\r\nDESCRIPTION:" + text + "\r\n"));
        std::vector<pim::Item> read;
        QString error;
        QVERIFY2(pim::ReadICalendar(file, false, &read, &error), qPrintable(error));
        QCOMPARE(read.size(), size_t(1));
        // The description must come back at full length, with nothing cut.
        QCOMPARE(read[0].text(QStringLiteral("Body")).size(), text.size());
        // The UID scan must also get past the long line and find only this event.
        QCOMPARE(pim::ICalendarUids(file), QStringList { QStringLiteral("long") });
    }

    // A card without a UID, or with a blank one, is known by the same made-up
    // UID at every reading and keeps exactly one UID when written back.
    void cardWithoutUid_data()
    {
        QTest::addColumn<QByteArray>("card");
        // A 2.1 card with no UID line.
        QTest::newRow("none") << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Meier;Hans\r\nTEL;HOME:123\r\nEND:VCARD\r\n");
        // A UID line that holds only a space, which must be treated as missing.
        QTest::newRow("blank") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nUID: \r\nFN:Hans Meier\r\nEND:VCARD\r\n");
    }
    void cardWithoutUid()
    {
        QFETCH(QByteArray, card);
        // Two identical cards in one input, to check that the made-up UIDs differ by position.
        const QByteArray twoCards = card + card;
        std::vector<pim::VCard> first;
        std::vector<pim::VCard> second;
        QString error;
        QVERIFY2(pim::ParseVCards(twoCards, &first, &error), qPrintable(error));
        // Parsing the same bytes twice must give the same made-up UID, so repeated reads find the
        // same card.
        QVERIFY2(pim::ParseVCards(twoCards, &second, &error), qPrintable(error));
        QCOMPARE(first.size(), size_t(2));
        QVERIFY(!first[0].uid().isEmpty());
        QCOMPARE(first[0].uid(), second[0].uid());
        // Two equal cards in one file are still two.
        QVERIFY(first[0].uid() != first[1].uid());
        // Writing the card must add the made-up UID as one UID line, and not keep the blank one
        // beside it.
        const QByteArray written = pim::WriteVCard(first[0]);
        QCOMPARE(written.count("\nUID"), 1);
        std::vector<pim::VCard> again;
        // Reading back must give the UID that was written.
        QVERIFY(pim::ParseVCards(written, &again, &error));
        QCOMPARE(again[0].uid(), first[0].uid());
    }

    // An end the library cannot write (after the year 3000) is read as the
    // last day it can, so the entry is written back whole, not with zeros.
    void endBeyondWhatCanBeWritten()
    {
        // The DTEND year is 9026, past the last year that can be written. The start has no zone,
        // so it is a floating local time.
        const QByteArray file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//EN\r\n"
                                "BEGIN:VEVENT\r\nUID:far\r\nDTSTAMP:20260301T120000Z\r\nSUMMARY:Far\r\n"
                                "DTSTART:20260317T080000\r\nDTEND:90260317T083000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        std::vector<pim::Item> read;
        QString error;
        QVERIFY2(pim::ReadICalendar(file, false, &read, &error), qPrintable(error));
        QCOMPARE(read.size(), size_t(1));
        const QDateTime end = read[0].property(QStringLiteral("End")).toDateTime();
        // The end is clamped to 31 December 2999 at midnight.
        QCOMPARE(end, QDateTime(QDate(2999, 12, 31), QTime(0, 0)));
        QByteArray out;
        QVERIFY2(pim::WriteICalendar(file, read[0], &out, &error), qPrintable(error));
        // All zeros in the date would mean an unwritable value had been written as an empty date.
        QVERIFY(!out.contains("00000000T000000"));
        std::vector<pim::Item> again;
        QVERIFY2(pim::ReadICalendar(out, false, &again, &error), qPrintable(error));
        // Reading the written file gives the clamped end again.
        QCOMPARE(again[0].property(QStringLiteral("End")).toDateTime(), end);
    }

    // A card of many quoted-printable soft breaks reads whole.
    void longSoftBrokenCard()
    {
        // A 2.1 NOTE in quoted-printable, where "=" before a line end is a soft break that joins
        // the lines.
        QByteArray card = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:X\r\nNOTE;ENCODING=QUOTED-PRINTABLE:";
        // 400,000 soft breaks, so a parser that reworks the whole text at each break would take
        // very long.
        for (int i = 0; i < 400000; ++i)
            card += "ab=\r\n";
        card += "c\r\nEND:VCARD\r\n";
        std::vector<pim::VCard> cards;
        QString error;
        QVERIFY2(pim::ParseVCards(card, &cards, &error), qPrintable(error));
        // Each "ab=\r\n" leaves "ab" once the break is removed. 400,000 times two letters, plus
        // the final "c", gives 800,001 characters.
        QCOMPARE(cards[0].first(QStringLiteral("NOTE"))->text().size(), 800001);
    }
};

int main(int argc, char** argv)
{
    // The zone is set before QCoreApplication is created, so everything starts in Berlin.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QTemporaryDir config;
    // XDG_CONFIG_HOME points at a temporary folder that exists until qExec returns. Settings the
    // code under test reads or writes under it stay out of the user's own folder.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    // One test object for the whole run, so m_dir, m_written and m_folders are shared by all test
    // functions.
    TestPimFiles t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_pim_files.moc"
