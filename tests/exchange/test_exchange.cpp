// Import from and export to vCard, iCalendar and Maildir folders, and the
// nimbledesk-doc commands that run them.

#include "TestSupport.h"
#include "app/core/DocumentLock.h"
#include "app/core/modDates.h"
#include "integration/exchange/ClientExchange.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "platform/pim/ICalFile.h"
#include "platform/pim/PimStore.h"
#include "platform/pim/VCard.h"
#include "storage/DocumentFile.h"
#include "storage/ShareDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <ctime>
#include <functional>

using Setter = std::function<void(clsItem&)>;
// Registers the std::function type with Qt's meta-type system so QTest::addColumn<Setter> can hold
// it in data rows and QFETCH can take it back out in roundTrip.
Q_DECLARE_METATYPE(Setter)

namespace {

// Builds the path from ND_SOURCE_DIR; if that variable is unset, the result begins at the
// filesystem root and names a directory that copyTree then finds empty.
QString fixtures()
{
    return qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/tests/fixtures/exchange");
}

// Copies files and subdirectories recursively and stops at the first failed copy, returning false
// and leaving whatever was already copied. QFile::copy does not overwrite, so the target must not
// already hold a file of the same name. A source directory that does not exist yields no entries
// and counts as success.
bool copyTree(const QString& from, const QString& to)
{
    // The mkpath result is ignored; if the directory cannot be made, the copies below fail and
    // report it instead.
    QDir().mkpath(to);
    const QDir src(from);
    // Hidden is included so dot files are copied too; NoDotAndDotDot keeps the recursion from
    // walking into "." and "..", which would never end.
    for (const QFileInfo& f : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + f.fileName();
        if (f.isDir()) {
            if (!copyTree(f.filePath(), target))
                return false;
        } else if (!QFile::copy(f.filePath(), target)) {
            return false;
        }
    }
    return true;
}

// Creates any missing parent directories first, so tests can write into folders that do not yet
// exist. QVERIFY here only returns from this helper; the failure is still recorded and the calling
// test carries on as failed.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A file that cannot be opened reads as an empty array, so a missing file compares as empty text
// rather than raising an error.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Scans the collection with its 1-based Item() index and returns the first item whose subject
// matches exactly, or nullptr when none does; duplicate subjects yield only the first.
const clsItem* findSubject(const clsItems& items, const QString& subject)
{
    for (int i = 1; i <= items.count(); ++i) {
        if (items.Item(i)->subject == subject)
            return items.Item(i);
    }
    return nullptr;
}

// Formats to the minute in local time, which main pins to Berlin, so comparisons ignore seconds
// and any fractional rounding in the stored double date.
QString dayText(double d)
{
    return DoubleToDateTime(d).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// One temporary directory lives for the whole run, so the tests share it; each test that writes
// there picks its own subdirectory name to avoid seeing another test's files.
class TestExchange : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_src; // a writable copy of the fixtures

    // Points every folder kind at the matching subdirectory of the fixture copy; clearFolder takes
    // this and swaps the calendar path for a missing one.
    pim::Locations fixtureLocations() const
    {
        pim::Locations l;
        l.contacts = m_src + QStringLiteral("/contacts");
        l.calendar = m_src + QStringLiteral("/calendar");
        l.tasks = m_src + QStringLiteral("/tasks");
        l.inbox = m_src + QStringLiteral("/maildir");
        return l;
    }

    // Makes a fresh export target under a caller-chosen name, since m_dir persists across tests
    // and rows. Only contacts, calendar and tasks are created; the inbox is left unset because
    // exports never write mail.
    pim::Locations exportLocations(const QString& name) const
    {
        pim::Locations l;
        l.contacts = m_dir.path() + QLatin1Char('/') + name + QStringLiteral("/contacts");
        l.calendar = m_dir.path() + QLatin1Char('/') + name + QStringLiteral("/calendar");
        l.tasks = m_dir.path() + QLatin1Char('/') + name + QStringLiteral("/tasks");
        QDir().mkpath(l.contacts);
        QDir().mkpath(l.calendar);
        QDir().mkpath(l.tasks);
        return l;
    }

    // Turns on all four folder kinds. past defaults to false, so entries that lie before the test
    // clock are skipped, which importQuestionsAndFieldValues relies on when it finds no
    // "Yesterday's meeting".
    static ImportOptions everything(bool past = false)
    {
        ImportOptions o;
        o.contacts = o.calendar = o.tasks = o.inbox = true;
        o.past = past;
        return o;
    }

    // Init runs first with the project "Work", and only then are the kind (held in priority) and
    // the subject overwritten, so those two are the only fields the caller controls here.
    static std::unique_ptr<clsItem> newItem(const QString& kind, const QString& subject)
    {
        auto item = std::make_unique<clsItem>();
        item->Init(QStringLiteral("Work"));
        item->priority = kind;
        item->subject = subject;
        return item;
    }

private Q_SLOTS:
    // Runs once before any test; every fixture-based test then reads from m_src rather than from
    // the source tree.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_src = m_dir.path() + QStringLiteral("/src");
        QVERIFY(copyTree(fixtures(), m_src));
    }

    // Runs before each test function and each data row, so the clock is reset even after a test
    // moves it; the past filter and the next date of repeating entries both depend on it.
    void init()
    {
        // Tuesday 10 March 2026, 09:00 in Berlin.
        Clock::setNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    }

    // The readers take the vCard dialects that programs write.
    void readsVCardVariants_data()
    {
        // Each row gives a card, the item property to read after import and the text that property
        // must hold.
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("expected");
        // The shared head makes a valid 3.0 card with a name, so each row only adds the single
        // property under test.
        const QByteArray head = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:X\r\n";
        const QByteArray tail = "END:VCARD\r\n";
        // The "=" at the end of the first NOTE line is a soft break: the next line is joined
        // before the ISO-8859-1 bytes are decoded.
        QTest::newRow("2.1 quoted-printable with soft break")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:X\r\nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Gr=FC=\r\n=DFe, alle\r\nEND:VCARD\r\n")
            << "Body" << QString::fromUtf8("Grüße, alle");
        // The continuation line begins with two spaces; unfolding removes only the first, so "one
        // two" plus " three" gives "one two three".
        QTest::newRow("folded line") << head + "NOTE:one two\r\n  three\r\n" + tail << "Body" << "one two three";
        QTest::newRow("LF line ends and lower-case names")
            << QByteArray("begin:vcard\nversion:3.0\nfn:Lower Case\nend:vcard\n") << "FileAs" << "Lower Case";
        // The "item1." group prefix must be stripped before the property name is matched, and only
        // the first ORG component becomes the company.
        QTest::newRow("group prefix on ORG") << head + "item1.ORG:Acme;Sales\r\nitem1.X-ABLabel:x\r\n" + tail
                                             << "CompanyName" << "Acme";
        QTest::newRow("escapes") << head + "NOTE:a\\, b\\; c\\nd\\\\e\r\n" + tail << "Body" << "a, b; c\nd\\e";
        QTest::newRow("parameter case") << head + "tel;Type=Cell:0171\r\n" + tail << "MobileTelephoneNumber" << "0171";
        // In 4.0 the type list is quoted and the value is a tel: URI; the scheme is removed,
        // leaving the bare number.
        QTest::newRow("4.0 quoted types and tel: URI")
            << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:X\r\nTEL;VALUE=uri;TYPE=\"voice,cell\":tel:+1-555\r\nEND:VCARD\r\n")
            << "MobileTelephoneNumber" << "+1-555";
        // Alternate phone rule, by these rows: an untyped TEL or TYPE=other lands in
        // OtherTelephoneNumber, while a car phone does not.
        QTest::newRow("TEL without type is the alternate") << head + "TEL:777\r\n" + tail << "OtherTelephoneNumber" << "777";
        QTest::newRow("TYPE=other is the alternate") << head + "TEL;TYPE=other:778\r\n" + tail << "OtherTelephoneNumber"
                                                     << "778";
        QTest::newRow("car phone is not the alternate") << head + "TEL;TYPE=car:779\r\n" + tail << "OtherTelephoneNumber"
                                                        << "";
        // A number typed both work and fax must not fill the business phone; the plain work number
        // "2" does.
        QTest::newRow("work fax is not the work phone")
            << head + "TEL;TYPE=work,fax:1\r\nTEL;TYPE=work:2\r\n" + tail << "BusinessTelephoneNumber" << "2";
        // The base64 photo and its folded continuation line are skipped whole, and the NOTE after
        // them is still read.
        QTest::newRow("base64 photo is skipped")
            << head + "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD\r\n /2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQE\r\nNOTE:after\r\n" + tail
            << "Body" << "after";
        // Of two addresses, the one typed home supplies the street; its third component "Home 2"
        // is the street part.
        QTest::newRow("home address by parts") << head + "ADR;TYPE=work:;;Office 1;A;;1;\r\nADR;TYPE=home:;;Home 2;B;S;2;\r\n" + tail
                                               << "HomeAddressStreet" << "Home 2";
        // With no FN, the name is built from N as given name then family name: "Doe;Jane" becomes
        // "Jane Doe".
        QTest::newRow("FN missing: name from N") << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jane\r\nEND:VCARD\r\n")
                                                 << "FileAs" << "Jane Doe";
    }
    // Each card goes through the same folder reader an import uses, in a contacts folder of its
    // own. The row passes only if no read problem is reported, exactly one item comes back and the
    // named property holds the expected text; problems.value(0) returns an empty problem when the
    // list is empty, so building the message cannot index out of range.
    void readsVCardVariants()
    {
        QFETCH(QByteArray, card);
        QFETCH(QString, property);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("a.vcf")), card);
        const pim::Folder folder(pim::olFolderContacts, dir.path(), QStringLiteral("Contacts"));
        QList<pim::ReadProblem> problems;
        const std::vector<pim::Item> items = folder.Items(&problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.value(0).description));
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items[0].text(property), expected);
    }

    // What the reader takes, the writer writes back as a card that reads
    // again with the same texts.
    void writtenCardsReadBack_data()
    {
        // Each row is one raw card; the test parses it, writes the first card back out and parses
        // the result again.
        QTest::addColumn<QByteArray>("card");
        // "=0D=0A" decodes to a carriage return and line feed inside the value; the writer then
        // drops the carriage return, which is why the comparison below strips them.
        QTest::newRow("quoted-printable line break in a 3.0 card")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:X\r\nNOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0Atwo\r\nEND:VCARD\r\n");
        QTest::newRow("2.1 card with commas and backslashes")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jane\r\nNOTE:a, b \\ c\r\nADR;HOME:;;1 Main St, Apt 2;Town;;;\r\nEND:VCARD\r\n");
        // A card whose VERSION line is damaged must still parse, and so must its quoted-printable
        // note with a soft break.
        QTest::newRow("garbled VERSION line")
            << QByteArray("BEGIN:VCARD\r\nVERSTABLE;CHARSET=UTF-8:;;x\r\nNOTE;ENCODING=QUOTED-PRINTABLE:Erste=0D=0A=\r\nZweite\r\nEND:VCARD\r\n");
        QTest::newRow("END line with a charset")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:X\r\nEND;CHARSET=UTF-8:VCARD\r\nNOTE:n\r\nEND:VCARD\r\n");
        // Cards the fuzzer changed by a write and read: a VERSION line with
        // parameters, a quoted ':' in a type, a control character in a
        // parameter or after the group's dot, half a surrogate pair from UTF-7.
        const QDir found(qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/tests/fixtures/vcard-roundtrip"));
        // Every file in the round-trip fixture directory becomes its own row; the QVERIFY makes an
        // empty or missing directory fail instead of quietly running no rows.
        const QStringList files = found.entryList(QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            QFile file(found.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QTest::newRow(qPrintable(name)) << file.readAll();
        }
    }
    // Parses, writes cards[0] and parses the output again, then requires the same number of
    // properties and compares them index by index, so the writer must also keep their order.
    // Group, name, types and the binary flag must match exactly; component texts must match once
    // carriage returns are removed.
    void writtenCardsReadBack()
    {
        QFETCH(QByteArray, card);
        std::vector<pim::VCard> cards;
        QString error;
        QVERIFY(pim::ParseVCards(card, &cards, &error));
        std::vector<pim::VCard> again;
        QVERIFY2(pim::ParseVCards(pim::WriteVCard(cards[0]), &again, &error), qPrintable(error));
        QCOMPARE(again.size(), size_t(1));
        QCOMPARE(again[0].properties.size(), cards[0].properties.size());
        // The writer drops carriage returns from values, and only those.
        const auto withoutCr = [](QStringList parts) {
            for (QString& part : parts)
                part.remove(QLatin1Char('\r'));
            return parts;
        };
        for (size_t i = 0; i < cards[0].properties.size(); ++i) {
            const pim::VCardProperty& was = cards[0].properties[i];
            const pim::VCardProperty& now = again[0].properties[i];
            QCOMPARE(now.group, was.group);
            QCOMPARE(now.name, was.name);
            QCOMPARE(now.types, was.types);
            QCOMPARE(now.binary, was.binary);
            QCOMPARE(withoutCr(now.components()), withoutCr(was.components()));
        }
    }

    // Calendar text reads as the user wrote it, without the file's escapes,
    // and an entry written back into its file reads the same again.
    void calendarTextReadsUnescaped_data()
    {
        QTest::addColumn<bool>("todo");
        QTest::addColumn<QByteArray>("escaped");
        QTest::addColumn<QString>("text");
        // In the C string "\\," is a backslash followed by a comma in the file, which must read as
        // a plain comma.
        QTest::newRow("comma in an event") << false << QByteArray("Stand 4B\\, hall 2") << QStringLiteral("Stand 4B, hall 2");
        QTest::newRow("semicolon and backslash")
            << false << QByteArray("a\\; b \\\\ c") << QStringLiteral("a; b \\ c");
        QTest::newRow("line break in a task") << true << QByteArray("first\\nsecond") << QStringLiteral("first\nsecond");
    }
    // Builds a minimal calendar holding one entry with the same escaped text in SUMMARY and
    // DESCRIPTION, then checks the unescaped text in both the subject and the Body. The entry is
    // then written into the original file and read once more, so escaping on write must mirror
    // unescaping on read.
    void calendarTextReadsUnescaped()
    {
        QFETCH(bool, todo);
        QFETCH(QByteArray, escaped);
        QFETCH(QString, text);
        const QByteArray entry = todo ? "VTODO" : "VEVENT";
        const QByteArray file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\nBEGIN:" + entry
            + "\r\nUID:u1\r\nDTSTAMP:20260301T120000Z\r\nDTSTART;VALUE=DATE:20260320\r\nSUMMARY:" + escaped
            + "\r\nDESCRIPTION:" + escaped + "\r\nEND:" + entry + "\r\nEND:VCALENDAR\r\n";
        std::vector<pim::Item> items;
        QString error;
        QVERIFY2(pim::ReadICalendar(file, todo, &items, &error), qPrintable(error));
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items[0].text(QStringLiteral("subject")), text);
        QCOMPARE(items[0].text(QStringLiteral("Body")), text);
        QByteArray written;
        // The original file is passed along with the item, so the entry is written into that
        // file's text rather than into a calendar built from scratch.
        QVERIFY2(pim::WriteICalendar(file, items[0], &written, &error), qPrintable(error));
        std::vector<pim::Item> again;
        QVERIFY2(pim::ReadICalendar(written, todo, &again, &error), qPrintable(error));
        QCOMPARE(again.size(), size_t(1));
        QCOMPARE(again[0].text(QStringLiteral("subject")), text);
        QCOMPARE(again[0].text(QStringLiteral("Body")), text);
    }

    // Calendars the fuzzer found changing under a rewrite (a control
    // character in a UID lost the entry): each entry written back into its
    // file is found again by its UID with the same text.
    void calendarEntriesWrittenBack_data()
    {
        // Each file from the calendar round-trip fixture directory becomes a row; an empty or
        // missing directory fails the test.
        QTest::addColumn<QByteArray>("file");
        const QDir found(qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/tests/fixtures/ical-roundtrip"));
        const QStringList files = found.entryList(QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            QFile f(found.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QTest::newRow(qPrintable(name)) << f.readAll();
        }
    }
    // Tries every file both as events and as tasks, and a kind that fails to read is skipped. Each
    // entry found is written back into the original file and the result is read again: the entry
    // count must stay the same, so nothing is dropped or duplicated, and the entry must be found
    // again by UID with the same subject and Body.
    void calendarEntriesWrittenBack()
    {
        QFETCH(QByteArray, file);
        int entries = 0;
        for (const bool todo : { false, true }) {
            std::vector<pim::Item> items;
            QString error;
            if (!pim::ReadICalendar(file, todo, &items, &error))
                continue;
            for (const pim::Item& item : items) {
                ++entries;
                QByteArray written;
                QVERIFY2(pim::WriteICalendar(file, item, &written, &error), qPrintable(error));
                std::vector<pim::Item> again;
                QVERIFY2(pim::ReadICalendar(written, todo, &again, &error), qPrintable(error));
                QCOMPARE(again.size(), items.size());
                const auto same = std::find_if(
                    again.begin(), again.end(), [&](const pim::Item& i) { return i.uid == item.uid; });
                QVERIFY2(same != again.end(), qPrintable(item.uid));
                QCOMPARE(same->text(QStringLiteral("subject")), item.text(QStringLiteral("subject")));
                QCOMPARE(same->text(QStringLiteral("Body")), item.text(QStringLiteral("Body")));
            }
        }
        // At least one entry must have been read in one of the two kinds, so a file readable
        // neither way fails instead of passing with no checks.
        QVERIFY(entries > 0);
    }

    // A broken file is reported by name and skipped; the good file beside it
    // is read.
    void brokenFileAmongGoodOnes_data()
    {
        // folder is a pim folder constant stored as int; good is the readable file's text, and
        // brokenName with broken gives the bad file written beside it.
        QTest::addColumn<int>("folder");
        QTest::addColumn<QString>("good");
        QTest::addColumn<QString>("brokenName");
        QTest::addColumn<QByteArray>("broken");
        const QString vcf = QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Good\r\nEND:VCARD\r\n");
        const QString ics = QStringLiteral(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:g\r\nDTSTART:20260311T100000\r\nSUMMARY:Good\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        const QString todo = QStringLiteral(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:g\r\nSUMMARY:Good\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
        QTest::newRow("vCard not ended") << int(pim::olFolderContacts) << vcf << "b.vcf"
                                         << QByteArray("BEGIN:VCARD\r\nFN:Bad\r\n");
        // The explicit length of 10 keeps the embedded NUL bytes; without it the QByteArray
        // constructor would stop at the first NUL.
        QTest::newRow("vCard of binary bytes") << int(pim::olFolderContacts) << vcf << "b.vcf"
                                               << QByteArray("\x00\xff\xfe\x01 BEGIN", 10);
        QTest::newRow("vCard line without colon") << int(pim::olFolderContacts) << vcf << "b.vcf"
                                                  << QByteArray("BEGIN:VCARD\r\nFN Bad\r\nEND:VCARD\r\n");
        // An empty file counts as broken too and must produce a problem entry.
        QTest::newRow("empty vCard file") << int(pim::olFolderContacts) << vcf << "b.vcf" << QByteArray();
        QTest::newRow("iCalendar of text") << int(pim::olFolderCalendar) << ics << "b.ics" << QByteArray("hello\nworld\n");
        QTest::newRow("event with a nonsense start")
            << int(pim::olFolderCalendar) << ics << "b.ics"
            << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20261345T999999\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        QTest::newRow("event without start") << int(pim::olFolderCalendar) << ics << "b.ics"
                                             << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        QTest::newRow("task file cut short") << int(pim::olFolderTasks) << todo << "b.ics"
                                             << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nDUE:2026");
        // For mail the broken file sits in the Maildir "cur" directory next to a readable message.
        QTest::newRow("mail of binary bytes") << int(pim::olFolderInbox)
                                              << QStringLiteral("From: a@b.c\nSubject: Good\n\nbody\n")
                                              << "cur/2.x" << QByteArray("\x00\x01\x02garbage", 10);
    }
    // The readable file is "cur/1.x" for mail and otherwise "a" plus the broken file's
    // four-character extension: "b.vcf".right(4) is ".vcf", giving "a.vcf". Exactly one item must
    // come back, named "Good" in FileAs for contacts or in the subject otherwise, together with
    // exactly one problem whose file path ends in the broken name and whose description is not
    // empty.
    void brokenFileAmongGoodOnes()
    {
        QFETCH(int, folder);
        QFETCH(QString, good);
        QFETCH(QString, brokenName);
        QFETCH(QByteArray, broken);
        QTemporaryDir dir;
        const bool mail = folder == pim::olFolderInbox;
        // Created for every row, because the mail rows write both of their files into it; in the
        // other rows it stays empty.
        QDir().mkpath(dir.filePath(QStringLiteral("cur")));
        writeFile(dir.filePath(mail ? QStringLiteral("cur/1.x") : QStringLiteral("a") + brokenName.right(4)), good.toUtf8());
        writeFile(dir.filePath(brokenName), broken);
        QList<pim::ReadProblem> problems;
        const std::vector<pim::Item> items = pim::Folder(folder, dir.path(), QStringLiteral("F")).Items(&problems);
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items[0].text(folder == pim::olFolderContacts ? QStringLiteral("FileAs") : QStringLiteral("subject")),
            QStringLiteral("Good"));
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems[0].file.endsWith(brokenName));
        QVERIFY(!problems[0].description.isEmpty());
    }

    // The fixture folders hold files as other programs write them.
    void importsFixtureFolders_data()
    {
        // Dates and times are compared as "yyyy-MM-dd HH:mm" text; duration is in minutes for
        // timed entries and otherwise in days beyond the first; done and the flags are 0 or 1.
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("hasDate");
        QTest::addColumn<int>("hasTime");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("repeat");
        QTest::newRow("one-day all-day event") << "Company holiday" << "Information" << 1 << 0 << "2026-03-12 00:00" << 0 << 0 << "No Repeat";
        // Both all-day rows show the day rule: a single day gives 0, and an event running from the
        // 20th to the 22nd gives 2.
        QTest::newRow("three-day all-day event") << "Trade fair" << "Information" << 1 << 0 << "2026-03-20 00:00" << 2 << 0 << "No Repeat";
        QTest::newRow("meeting in a zone the file defines") << "Budget review" << "Information" << 1 << 1 << "2026-03-16 15:00" << 90 << 0 << "No Repeat";
        QTest::newRow("UTC time") << "Stand-up call" << "Information" << 1 << 1 << "2026-03-17 09:00" << 30 << 0 << "No Repeat";
        QTest::newRow("zone by name") << "Call with Tokyo" << "Information" << 1 << 1 << "2026-03-19 09:00" << 60 << 0 << "No Repeat";
        // An entry that is timed but runs over several days comes in untimed, keeping its start
        // and counting 2 extra days.
        QTest::newRow("timed entry over days") << "Night shift" << "Information" << 1 << 0 << "2026-03-18 22:00" << 2 << 0 << "No Repeat";
        // The clock stands at Tuesday 10 March, so the weekly series is moved forward to its next
        // date, Monday 16 March at 09:00.
        QTest::newRow("weekly meeting moves to its next date") << "Team meeting" << "Information" << 1 << 1 << "2026-03-16 09:00" << 60 << 0 << "Weekly";
        // Task priorities land as kinds: high becomes Critical, low becomes Question and normal
        // becomes Warning, matching priorityBothWays.
        QTest::newRow("high, complete task") << "File the tax return" << "Critical" << 1 << 0 << "2026-03-01 00:00" << 0 << 1 << "No Repeat";
        QTest::newRow("low task with start and due") << "Consider a new bike" << "Question" << 1 << 0 << "2026-03-10 00:00" << 4 << 0 << "No Repeat";
        QTest::newRow("normal task due in UTC") << "Call the plumber" << "Warning" << 1 << 0 << "2026-03-11 00:00" << 0 << 0 << "No Repeat";
        QTest::newRow("undated task") << "Someday sort the photos" << "Warning" << 0 << 0 << "" << 0 << 0 << "No Repeat";
        // The Date header's time, not the file name's (when it was fetched).
        QTest::newRow("mail") << QString::fromUtf8("Grüße from the project") << "Information" << 1 << 1 << "2026-03-09 08:29" << 0 << 0 << "No Repeat";
        QTest::newRow("mail in a subfolder") << "Quarterly numbers" << "Information" << 1 << 1 << "2026-03-08 21:00" << 0 << 0 << "No Repeat";
        QTest::newRow("contact") << "Ada Lovelace" << "Contact" << 0 << 0 << "" << 0 << 0 << "No Repeat";
        QTest::newRow("contact in a subfolder") << "Grace Hopper" << "Contact" << 0 << 0 << "" << 0 << 0 << "No Repeat";
    }
    // Each row runs a full import of the fixture copy into an empty collection, then checks one
    // item by subject. Every imported item must sit in the "Imported" project named by the call
    // and carry TempFlag -1.
    void importsFixtureFolders()
    {
        QFETCH(QString, subject);
        QFETCH(QString, kind);
        QFETCH(int, hasDate);
        QFETCH(int, hasTime);
        QFETCH(QString, start);
        QFETCH(int, duration);
        QFETCH(int, done);
        QFETCH(QString, repeat);
        // Takes the folder questions and error reports for the length of the test; no answers are
        // queued here, and the rows still expect every folder's items to come in.
        MessageQueue messages;
        clsItems items;
        const ImportResult r = ImportSelectedFolders(items, QStringLiteral("Imported"), everything(), fixtureLocations(), {});
        QVERIFY(!r.failed);
        const clsItem* item = findSubject(items, subject);
        QVERIFY2(item, qPrintable(subject));
        QCOMPARE(item->priority, kind);
        QCOMPARE(item->Project, QStringLiteral("Imported"));
        QCOMPARE(item->TempFlag, qint16(-1));
        QCOMPARE(int(item->HasDate), hasDate);
        QCOMPARE(int(item->hasTime), hasTime);
        // DateStart is compared only for dated rows, since an undated item's start has no meaning.
        if (hasDate)
            QCOMPARE(dayText(item->DateStart), start);
        QCOMPARE(int(item->xDuration), duration);
        QCOMPARE(int(item->Done), done);
        QCOMPARE(item->RepeatType, repeat);
    }

    // What the run asks, what it reports and what it leaves out.
    void importQuestionsAndFieldValues()
    {
        MessageQueue messages;
        clsItems items;
        // A pre-existing item flagged -1 shows that the import clears the flag on items that were
        // already in the collection and sets it only on the new ones.
        auto old = newItem(QStringLiteral("Task"), QStringLiteral("already here"));
        old->TempFlag = -1;
        items.Add(std::move(old));
        const ImportResult r = ImportSelectedFolders(items, QStringLiteral("Imported"), everything(), fixtureLocations(), {});
        QStringList questions;
        QStringList errors;
        // Messages titled "Import Folder" are the per-folder questions; anything else is kept as
        // "title|prompt" so both parts can be checked.
        for (const MessageQueue::Shown& s : messages.shown) {
            if (s.title == QLatin1String("Import Folder"))
                questions << s.prompt;
            else
                errors << s.title + QLatin1Char('|') + s.prompt;
            // No message may be shown with idleWhileShown set.
            QVERIFY(!s.idleWhileShown);
        }
        // One question per folder and per subfolder, in this order: contacts, its subfolder,
        // calendar, tasks, inbox, then the inbox subfolder.
        QCOMPARE(questions,
            strings({ "Import items from Contacts folder?", "Import items from Contacts subfolder 'Friends'?",
                "Import items from Calendar folder?", "Import items from Tasks folder?", "Import items from Inbox folder?",
                "Import items from Inbox subfolder 'Work'?" }));
        // Each of the three broken fixture files produces its own error naming the file, and the
        // result counts the same three as unreadable.
        QCOMPARE(errors.size(), 3);
        QVERIFY(errors[0].startsWith(QLatin1String("Folder Download Error|Error during folder download - ")));
        QVERIFY(errors[0].contains(QLatin1String("broken.vcf")));
        QVERIFY(errors[1].contains(QLatin1String("broken.ics")));
        QVERIFY(errors[2].contains(QLatin1String("1773050000.M303P9.host:2,S")));
        QCOMPARE(r.unreadableFiles, 3);
        QCOMPARE(findSubject(items, QStringLiteral("already here"))->TempFlag, qint16(0));
        // Both past entries are left out because everything() leaves past false and the clock
        // stands at 10 March.
        QVERIFY(!findSubject(items, QStringLiteral("Yesterday's meeting")));
        QVERIFY(!findSubject(items, QStringLiteral("Old thread")));

        const clsItem* mail = findSubject(items, QString::fromUtf8("Grüße from the project"));
        QCOMPARE(mail->ContactName, QStringLiteral("Alice Example"));
        QCOMPARE(mail->ContactEmailHome, QStringLiteral("projects@lists.example.com"));
        QCOMPARE(mail->RichString, QString::fromUtf8("Hallo,\ndie Pläne sind fertig.\n"));
        // Imported mail carries no reminder: the warning is "No Warning" and no alarm time is set.
        QCOMPARE(mail->xReminder, QStringLiteral("No Warning"));
        QCOMPARE(mail->NextAlarm, 0.0);
        const clsItem* lunch = findSubject(items, QStringLiteral("Lunch on Friday?"));
        QCOMPARE(lunch->RichString, QStringLiteral("Shall we meet at noon?"));
        QCOMPARE(lunch->ContactEmailHome, QStringLiteral("bob@example.com"));

        const clsItem* juergen = findSubject(items, QString::fromUtf8("Jürgen Müller"));
        QVERIFY(juergen);
        // For a contact the organisation goes into ContactName, while the person's name is the
        // subject.
        QCOMPARE(juergen->ContactName, QStringLiteral("Baeckerei Mueller"));
        QCOMPARE(juergen->ContactStreet, QString::fromUtf8("Hauptstraße 5"));
        QCOMPARE(juergen->ContactCity, QStringLiteral("Berlin"));
        QCOMPARE(juergen->ContactZip, QStringLiteral("10115"));
        QCOMPARE(juergen->ContactPhoneHome, QStringLiteral("+49 30 1234567"));
        QCOMPARE(juergen->ContactPhoneCell, QStringLiteral("+49 170 7654321"));
        QCOMPARE(juergen->ContactPhoneFax, QStringLiteral("+49 30 1234599"));
        QCOMPARE(juergen->ContactPhoneAlt, QStringLiteral("+49 30 5555555"));
        QCOMPARE(juergen->ContactEmailHome, QStringLiteral("juergen@example.de"));
        // The card's multi-line note arrives with line feeds only.
        QCOMPARE(juergen->RichString, QStringLiteral("Erste Zeile\nZweite Zeile"));
        const clsItem* ada = findSubject(items, QStringLiteral("Ada Lovelace"));
        QCOMPARE(ada->ContactName, QStringLiteral("Analytical Engines Ltd"));
        QCOMPARE(ada->ContactState, QStringLiteral("Greater London"));
        QCOMPARE(ada->ContactZip, QStringLiteral("SW1Y 4JH"));
        QCOMPARE(ada->ContactPhoneWork, QStringLiteral("020 7946 0002"));
        QCOMPARE(ada->ContactPhonePager, QStringLiteral("020 7946 0003"));
        QCOMPARE(ada->ContactPhoneAlt, QString());
        QCOMPARE(ada->ContactEmailWork, QStringLiteral("ada@engines.example"));
        QCOMPARE(ada->ContactEmailAlt, QStringLiteral("countess@example.net"));
        QCOMPARE(ada->WebURL, QStringLiteral("https://engines.example/ada"));
        QCOMPARE(ada->RichString, QStringLiteral("Met at the Royal Society, 1843.\nBring the notes on Bernoulli numbers."));
    }

    // Only the calendar is imported, with past allowed; the past meeting then arrives marked done
    // and keeps its 60-minute length.
    void pastEntriesWhenAsked()
    {
        MessageQueue messages;
        clsItems items;
        ImportOptions o;
        o.calendar = true;
        o.past = true;
        ImportSelectedFolders(items, QStringLiteral("Imported"), o, fixtureLocations(), {});
        const clsItem* past = findSubject(items, QStringLiteral("Yesterday's meeting"));
        QVERIFY(past);
        QCOMPARE(int(past->Done), 1);
        QCOMPARE(int(past->xDuration), 60);
    }

    // Text the document's code page cannot hold: the notes keep every
    // character through a save and a reload; for the other fields the user is
    // asked once per folder, naming the characters, and may leave it out.
    void importedTextTheDocumentCannotStore_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("import anyway") << int(vbYes);
        QTest::newRow("leave the folder out") << int(vbNo);
    }
    void importedTextTheDocumentCannotStore()
    {
        QFETCH(int, answer);
        TempDataHome home;
        // The answer is part of the folder name, so the two rows write separate folders inside the
        // shared m_dir.
        const QString folder = m_dir.path() + QStringLiteral("/unstorable-%1").arg(answer);
        writeFile(folder + QStringLiteral("/petr.vcf"),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xd0\x9f\xd1\x91\xd1\x82\xd1\x80 Ivanov\r\n"
            "NOTE:\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\\n{done} \xe2\x9c\x93 \xe2\x80\x93 ok\r\nEND:VCARD\r\n");
        writeFile(folder + QStringLiteral("/ann.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Smith\r\nEND:VCARD\r\n");
        const QString notes = QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\n{done} \xe2\x9c\x93 \xe2\x80\x93 ok");

        MessageQueue messages;
        // The first answer accepts the folder question; the second answers the question about
        // characters the document cannot store.
        messages.answers = { vbYes, answer };
        // Imports into the application's global document, so the later save and load work on the
        // same items.
        ResetDocument();
        ImportOptions o;
        o.contacts = true;
        pim::Locations l;
        l.contacts = folder;
        const ImportResult r = ImportSelectedFolders(*App().Items, QStringLiteral("Imported"), o, l, {});
        // Exactly two messages: the folder question, then one character question for the whole
        // folder even though only one card needs it.
        QCOMPARE(messages.shown.size(), 2);
        const MessageQueue::Shown& asked = messages.shown.at(1);
        QCOMPARE(asked.title, QStringLiteral("Import Folder"));
        // The subject's characters, not the notes' (they are kept), nor the
        // en dash (the code page has it).
        QVERIFY2(asked.prompt.contains(QString::fromUtf8(": \xd0\x9f \xd1\x91 \xd1\x82 \xd1\x80\n")), qPrintable(asked.prompt));
        // Answering No leaves the whole folder out, including the card that could have been
        // stored, so nothing is added.
        if (answer == vbNo) {
            QCOMPARE(r.added, 0);
            QCOMPARE(App().Items->count(), 0);
            return;
        }
        QCOMPARE(r.added, 2);

        // Saving, resetting and loading proves the notes survive on disk and not only in memory;
        // LoadDocument returns 1 on success here.
        const QString path = m_dir.path() + QStringLiteral("/unstorable.nbx");
        QVERIFY(SaveDocument(path));
        ResetDocument();
        QCOMPARE(LoadDocument(path), 1);
        QCOMPARE(App().Items->count(), 2);
        const clsItem* petr = findSubject(*App().Items, QStringLiteral("???? Ivanov"));
        QVERIFY(petr);
        QCOMPARE(petr->NotesPlainText().trimmed(), notes);
        // Notes the code page holds stay plain text, as before.
        QCOMPARE(findSubject(*App().Items, QStringLiteral("Ann Smith"))->RichString, QString());
        // Empties the global document again so later tests do not start with these items.
        ResetDocument();
    }

    // The folder is cleared only once the sources opened and an import was
    // accepted, and only once.
    void clearFolder_data()
    {
        // answers are given in question order: the contacts folder, its "Friends" subfolder, then
        // the calendar; clears is how often the hook must run.
        QTest::addColumn<bool>("missingSource");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("clears");
        QTest::addColumn<QString>("expectedError");
        // With the calendar source missing, no question is asked, nothing is cleared and a
        // "Download Error" is shown.
        QTest::newRow("missing source folder") << true << QList<int>() << 0 << "Download Error";
        QTest::newRow("No to every question") << false << QList<int> { vbNo, vbNo, vbNo } << 0 << "";
        // Accepting just the subfolder is enough to clear once.
        QTest::newRow("Yes to the subfolder only") << false << QList<int> { vbNo, vbYes, vbNo } << 1 << "";
        QTest::newRow("Yes to every question") << false << QList<int> { vbYes, vbYes, vbYes } << 1 << "";
    }
    // The clearFolder hook counts its calls; r.cleared must be true exactly when it ran. In the
    // failing row the contacts source exists, yet no item comes in, so every source is opened
    // before anything is imported or cleared.
    void clearFolder()
    {
        QFETCH(bool, missingSource);
        QFETCH(QList<int>, answers);
        QFETCH(int, clears);
        QFETCH(QString, expectedError);
        MessageQueue messages;
        messages.answers = answers;
        clsItems items;
        ImportOptions o;
        o.contacts = true;
        o.calendar = true;
        o.clear = true;
        pim::Locations l = fixtureLocations();
        if (missingSource)
            l.calendar = m_dir.path() + QStringLiteral("/nowhere");
        int cleared = 0;
        ExchangeHooks hooks;
        hooks.clearFolder = [&cleared] { ++cleared; };
        const ImportResult r = ImportSelectedFolders(items, QStringLiteral("Imported"), o, l, hooks);
        QCOMPARE(cleared, clears);
        QCOMPARE(r.cleared, clears > 0);
        QCOMPARE(r.failed, !expectedError.isEmpty());
        if (!expectedError.isEmpty()) {
            QCOMPARE(messages.shown.last().title, expectedError);
            QVERIFY(messages.shown.last().prompt.startsWith(QLatin1String("Error during download - ")));
            QVERIFY(messages.shown.last().prompt.contains(QLatin1String("nowhere")));
            QCOMPARE(items.count(), 0);
        }
    }

    // Each row maps one RRULE text to the nearest repeat choice the program offers.
    void nearestRepeatType_data()
    {
        QTest::addColumn<QString>("rrule");
        QTest::addColumn<QString>("expected");
        QTest::newRow("daily") << "FREQ=DAILY" << "Daily";
        QTest::newRow("weekly") << "FREQ=WEEKLY;BYDAY=MO" << "Weekly";
        QTest::newRow("fortnightly") << "FREQ=WEEKLY;INTERVAL=2" << "Two Weeks";
        QTest::newRow("every three weeks") << "FREQ=WEEKLY;INTERVAL=3" << "Three Weeks";
        QTest::newRow("monthly on a weekday") << "FREQ=MONTHLY;BYDAY=2TU" << "Monthly";
        QTest::newRow("quarterly") << "FREQ=MONTHLY;INTERVAL=3" << "Three Months";
        QTest::newRow("half-yearly") << "FREQ=MONTHLY;INTERVAL=6" << "Six Months";
        QTest::newRow("yearly") << "FREQ=YEARLY" << "Yearly";
        QTest::newRow("every twelve months") << "FREQ=MONTHLY;INTERVAL=12" << "Yearly";
        QTest::newRow("Mon/Wed/Fri") << "FREQ=WEEKLY;BYDAY=MO,WE,FR" << "Mon/Wed/Fri";
        // BYDAY order does not matter: "TH,TU" still maps to "Tue/Thu".
        QTest::newRow("Tue/Thu") << "FREQ=WEEKLY;BYDAY=TH,TU" << "Tue/Thu";
        QTest::newRow("weekdays") << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR" << "Weekdays";
        // Intervals go to the nearest choice: 8 days is 1 from 7 and 6 from 14, so Weekly; 11 days
        // is 4 from 7 and 3 from 14, so Two Weeks.
        QTest::newRow("every eight days") << "FREQ=DAILY;INTERVAL=8" << "Weekly";
        QTest::newRow("every eleven days") << "FREQ=DAILY;INTERVAL=11" << "Two Weeks";
        // Text that does not parse as a rule gives "No Repeat" instead of an error.
        QTest::newRow("unreadable") << "nonsense" << "No Repeat";
    }
    void nearestRepeatType()
    {
        QFETCH(QString, rrule);
        QFETCH(QString, expected);
        QCOMPARE(NearestRepeatType(rrule), expected);
    }

    // An item exported and imported back keeps the fields that are mapped.
    void roundTrip_data()
    {
        // setup fills a fresh item, folder is where it must be exported, and fileText is a
        // substring the written file must contain.
        QTest::addColumn<Setter>("setup");
        QTest::addColumn<int>("folder");
        QTest::addColumn<QString>("fileText");
        // The semicolon in the subject, the comma in the company and the line break in the street
        // check that escaping survives the trip.
        QTest::newRow("contact") << Setter([](clsItem& i) {
            i.priority = QString(kKindContact);
            i.subject = QString::fromUtf8("Zoë Person; Jr.");
            i.ContactName = QStringLiteral("Acme, Inc.");
            i.ContactStreet = QStringLiteral("1 Main St\nFloor 2");
            i.ContactCity = QStringLiteral("Springfield");
            i.ContactState = QStringLiteral("IL");
            i.ContactZip = QStringLiteral("62701");
            i.ContactPhoneHome = QStringLiteral("217-555-0101");
            i.ContactPhoneWork = QStringLiteral("217-555-0102");
            i.ContactPhoneFax = QStringLiteral("217-555-0103");
            i.ContactPhoneCell = QStringLiteral("217-555-0104");
            i.ContactPhonePager = QStringLiteral("217-555-0105");
            i.ContactPhoneAlt = QStringLiteral("217-555-0106");
            i.ContactEmailHome = QStringLiteral("zoe@home.example");
            i.ContactEmailWork = QStringLiteral("zoe@work.example");
            i.ContactEmailAlt = QStringLiteral("zoe@alt.example");
            i.WebURL = QStringLiteral("https://zoe.example/");
            i.RichString = QStringLiteral("Line one\nLine two, with comma");
        }) << int(pim::olFolderContacts) << "VERSION:4.0";
        QTest::newRow("done critical task") << Setter([](clsItem& i) {
            i.priority = QString(kKindCritical);
            i.subject = QStringLiteral("Renew passport");
            i.HasDate = 1;
            i.DateStart = DateToDouble(QDate(2026, 4, 1));
            i.xDuration = 3;
            i.Done = 1;
        }) << int(pim::olFolderTasks) << "PRIORITY:1";
        QTest::newRow("question task") << Setter([](clsItem& i) {
            i.priority = QString(kKindQuestion);
            i.subject = QStringLiteral("Move office?");
        }) << int(pim::olFolderTasks) << "PRIORITY:9";
        // A timed item starting at 14:00 and lasting 45 minutes must end at 14:45 in the Berlin
        // zone.
        QTest::newRow("timed information") << Setter([](clsItem& i) {
            i.priority = QString(kKindInformation);
            i.subject = QStringLiteral("Dentist");
            i.HasDate = 1;
            i.hasTime = 1;
            i.DateStart = DateToDouble(QDate(2026, 3, 24), QTime(14, 0));
            i.xDuration = 45;
        }) << int(pim::olFolderCalendar) << "DTEND;TZID=Europe/Berlin:20260324T144500";
        // An untimed item on 3 May with xDuration 2 covers the 3rd to the 5th; the exclusive DTEND
        // is therefore 6 May.
        QTest::newRow("untimed information over days") << Setter([](clsItem& i) {
            i.priority = QString(kKindInformation);
            i.subject = QStringLiteral("Conference");
            i.HasDate = 1;
            i.DateStart = DateToDouble(QDate(2026, 5, 3));
            i.xDuration = 2;
        }) << int(pim::olFolderCalendar) << "DTEND;VALUE=DATE:20260506";
    }
    // Exports one item, checks the single file it produces, imports that folder into a new
    // collection and compares the fields both ways.
    void roundTrip()
    {
        QFETCH(Setter, setup);
        QFETCH(int, folder);
        QFETCH(QString, fileText);
        MessageQueue messages;
        clsItems items;
        auto item = newItem(QString(kKindTask), QString());
        setup(*item);
        // The key is read before the move, since the item belongs to the collection after Add.
        const QString key = item->ItemKey;
        items.Add(std::move(item));
        // The data tag makes each row's export directory its own.
        const pim::Locations l = exportLocations(QStringLiteral("rt-") + QString::fromLatin1(QTest::currentDataTag()));
        const ExportResult r = ExportItems(items, { 1 }, l, {});
        QCOMPARE(r.exported, 1);
        QVERIFY(messages.shown.isEmpty());
        const QString dir = l.path(folder);
        const QStringList files = QDir(dir).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        // The file name comes from StableUid of the item key, so a later export of the same item
        // lands on the same file.
        QCOMPARE(files[0], pim::StableUid(key) + (folder == pim::olFolderContacts ? QStringLiteral(".vcf") : QStringLiteral(".ics")));
        const QByteArray text = readFile(dir + QLatin1Char('/') + files[0]);
        QVERIFY2(text.contains(fileText.toUtf8()), text.constData());

        clsItems back;
        ImportOptions o;
        o.contacts = folder == pim::olFolderContacts;
        o.calendar = folder == pim::olFolderCalendar;
        o.tasks = folder == pim::olFolderTasks;
        // Past entries are allowed so that no dated item is filtered out on the way back in.
        o.past = true;
        ImportSelectedFolders(back, QStringLiteral("Back"), o, l, {});
        QCOMPARE(back.count(), 1);
        const clsItem& a = *items.Item(1);
        const clsItem& b = *back.Item(1);
        QCOMPARE(b.subject, a.subject);
        QCOMPARE(b.priority, a.priority);
        QCOMPARE(b.RichString, a.RichString);
        QCOMPARE(b.HasDate, a.HasDate);
        QCOMPARE(b.hasTime, a.hasTime);
        QCOMPARE(b.Done, a.Done);
        QCOMPARE(b.xDuration, a.xDuration);
        if (a.HasDate == 1)
            QCOMPARE(dayText(b.DateStart), dayText(a.DateStart));
        // Pointers to members let one loop compare all fifteen contact fields; for non-contact
        // rows they are empty on both sides.
        const QString clsItem::*contactFields[] = { &clsItem::ContactName, &clsItem::ContactStreet, &clsItem::ContactCity,
            &clsItem::ContactState, &clsItem::ContactZip, &clsItem::ContactPhoneHome, &clsItem::ContactPhoneWork,
            &clsItem::ContactPhoneFax, &clsItem::ContactPhoneCell, &clsItem::ContactPhonePager, &clsItem::ContactPhoneAlt,
            &clsItem::ContactEmailHome, &clsItem::ContactEmailWork, &clsItem::ContactEmailAlt, &clsItem::WebURL };
        for (auto field : contactFields)
            QCOMPARE(b.*field, a.*field);
    }

    // A second export rewrites the same file, keeps what another program
    // added and replaces only the mapped properties.
    void reExportKeepsForeignProperties()
    {
        MessageQueue messages;
        clsItems items;
        auto contact = newItem(QString(kKindContact), QStringLiteral("Old Name"));
        contact->ContactPhoneHome = QStringLiteral("111");
        auto meeting = newItem(QString(kKindInformation), QStringLiteral("Old meeting"));
        meeting->HasDate = 1;
        meeting->hasTime = 1;
        meeting->DateStart = DateToDouble(QDate(2026, 3, 24), QTime(10, 0));
        meeting->xDuration = 30;
        items.Add(std::move(contact));
        items.Add(std::move(meeting));
        const pim::Locations l = exportLocations(QStringLiteral("again"));
        QCOMPARE(ExportItems(items, { 1, 2 }, l, {}).exported, 2);

        const QString vcf = l.contacts + QLatin1Char('/') + QDir(l.contacts).entryList(QDir::Files).first();
        const QString ics = l.calendar + QLatin1Char('/') + QDir(l.calendar).entryList(QDir::Files).first();
        QByteArray card = readFile(vcf);
        // Adds what another program might write: a category, a car phone and a second home phone.
        card.replace("END:VCARD", "CATEGORIES:Friends\r\nTEL;TYPE=car:999\r\nTEL;TYPE=home:222\r\nEND:VCARD");
        writeFile(vcf, card);
        QByteArray cal = readFile(ics);
        cal.replace("END:VEVENT", "ATTENDEE;CN=Bob:mailto:bob@example.com\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                                  "DESCRIPTION:x\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\nEND:VEVENT");
        writeFile(ics, cal);

        std::vector<std::unique_ptr<clsItem>> both;
        // Removing index 2 before index 1 keeps the second index valid; the items are then changed
        // and added again in reverse order, and ItemKey stays the same, so they still map to the
        // same files.
        both.push_back(items.Remove(2));
        both.push_back(items.Remove(1));
        for (auto& item : both) {
            item->subject.replace(QLatin1String("Old"), QLatin1String("New"));
            item->ContactPhoneHome.clear();
            items.Add(std::move(item));
        }
        QCOMPARE(ExportItems(items, { 1, 2 }, l, {}).exported, 2);
        // Still one file per folder, hidden files included: the second export overwrote the first
        // file instead of adding a new one.
        QCOMPARE(QDir(l.contacts).entryList(QDir::Files | QDir::Hidden).size(), 1);
        QCOMPARE(QDir(l.calendar).entryList(QDir::Files | QDir::Hidden).size(), 1);
        card = readFile(vcf);
        QVERIFY(card.contains("FN:New Name"));
        QVERIFY(!card.contains("Old Name"));
        QVERIFY(card.contains("CATEGORIES:Friends"));
        QVERIFY(card.contains("TEL;TYPE=car:999"));
        // The home phone we wrote is gone with the field; the second one the
        // other program added stays.
        QVERIFY(!card.contains(":111"));
        QVERIFY(card.contains("TEL;TYPE=home:222"));
        cal = readFile(ics);
        QVERIFY(cal.contains("SUMMARY:New meeting"));
        QVERIFY(!cal.contains("Old meeting"));
        QVERIFY(cal.contains("BEGIN:VALARM"));
        QVERIFY(cal.contains("ATTENDEE;CN=Bob:mailto:bob@example.com"));
        // One DTSTART and one VTIMEZONE after the rewrite: the mapped properties were replaced,
        // not appended.
        QCOMPARE(cal.count("DTSTART;TZID="), 1);
        QCOMPARE(cal.count("BEGIN:VTIMEZONE"), 1);
    }

    void priorityBothWays_data()
    {
        // Import maps 1 to 4 to Critical, 0 and 5 to Warning and 6 to 9 to Question; export writes
        // 1, 5 or 9 for those kinds, so 4 comes back as PRIORITY:1.
        QTest::addColumn<int>("priority");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("exported");
        QTest::newRow("0 undefined") << 0 << "Warning" << "PRIORITY:5";
        QTest::newRow("1") << 1 << "Critical" << "PRIORITY:1";
        QTest::newRow("4") << 4 << "Critical" << "PRIORITY:1";
        QTest::newRow("5") << 5 << "Warning" << "PRIORITY:5";
        QTest::newRow("6") << 6 << "Question" << "PRIORITY:9";
        QTest::newRow("9") << 9 << "Question" << "PRIORITY:9";
    }
    void priorityBothWays()
    {
        QFETCH(int, priority);
        QFETCH(QString, kind);
        QFETCH(QString, exported);
        MessageQueue messages;
        const pim::Locations l = exportLocations(QStringLiteral("prio-") + QString::number(priority));
        writeFile(l.tasks + QStringLiteral("/t.ics"),
            QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:t\r\nSUMMARY:T\r\nPRIORITY:%1\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")
                .arg(priority)
                .toUtf8());
        clsItems items;
        ImportOptions o;
        o.tasks = true;
        ImportSelectedFolders(items, QStringLiteral("P"), o, l, {});
        QCOMPARE(items.Item(1)->priority, kind);
        // The imported file is removed so the only file left in the tasks folder, the one
        // entryList().first() picks, is the one written by the export.
        QFile::remove(l.tasks + QStringLiteral("/t.ics"));
        QCOMPARE(ExportItems(items, { 1 }, l, {}).exported, 1);
        const QByteArray text = readFile(l.tasks + QLatin1Char('/') + QDir(l.tasks).entryList(QDir::Files).first());
        QVERIFY2(text.contains(exported.toUtf8()), text.constData());
    }

    // A "Task" item leaves the priority the other program set.
    void taskKindKeepsPriority()
    {
        MessageQueue messages;
        clsItems items;
        items.Add(newItem(QString(kKindTask), QStringLiteral("Plain task")));
        const pim::Locations l = exportLocations(QStringLiteral("taskprio"));
        ExportItems(items, { 1 }, l, {});
        const QString file = l.tasks + QLatin1Char('/') + QDir(l.tasks).entryList(QDir::Files).first();
        // A plain Task kind writes no PRIORITY at all.
        QVERIFY(!readFile(file).contains("PRIORITY"));
        QByteArray text = readFile(file);
        text.replace("END:VTODO", "PRIORITY:3\r\nEND:VTODO");
        writeFile(file, text);
        // The second export rewrites the same file and must keep the PRIORITY:3 another program
        // added.
        ExportItems(items, { 1 }, l, {});
        QVERIFY(readFile(file).contains("PRIORITY:3"));
    }

    void exportWritesPlainNotes()
    {
        MessageQueue messages;
        clsItems items;
        auto item = newItem(QString(kKindWarning), QStringLiteral("Formatted"));
        // The notes are RTF; the export must write their plain text, with control words and groups
        // removed.
        item->RichString = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello \\b world\\b0\\par}");
        items.Add(std::move(item));
        const pim::Locations l = exportLocations(QStringLiteral("notes"));
        ExportItems(items, { 1 }, l, {});
        const QByteArray text = readFile(l.tasks + QLatin1Char('/') + QDir(l.tasks).entryList(QDir::Files).first());
        QVERIFY2(text.contains("DESCRIPTION:Hello world"), text.constData());
        QVERIFY(!text.contains("rtf1"));
    }

    // Documents, web items and undated information are not exported; a
    // missing folder stops the run before anything is written; a file that
    // cannot be written is reported with the item's subject.
    void exportFailuresAreReported()
    {
        MessageQueue messages;
        clsItems items;
        items.Add(newItem(QString(kKindDocument), QStringLiteral("A letter")));
        items.Add(newItem(QString(kKindWeb), QStringLiteral("A site")));
        items.Add(newItem(QString(kKindInformation), QStringLiteral("Undated note")));
        // None of the three kinds is exportable, so with nothing to write even an empty Locations
        // gives no message.
        QCOMPARE(ExportItems(items, { 1, 2, 3 }, pim::Locations(), {}).exported, 0);
        QVERIFY(messages.shown.isEmpty());

        items.Add(newItem(QString(kKindContact), QStringLiteral("Blocked contact")));
        items.Add(newItem(QString(kKindWarning), QStringLiteral("Good task")));
        QList<int> all;
        for (int i = 1; i <= items.count(); ++i)
            all << i;
        pim::Locations l = exportLocations(QStringLiteral("fail"));
        const QString contactsDir = l.contacts;
        // With the contacts folder missing the run stops as a client failure before writing
        // anything, so the tasks folder, which does exist, stays empty.
        l.contacts = m_dir.path() + QStringLiteral("/missing");
        ExportResult r = ExportItems(items, all, l, {});
        QVERIFY(r.clientFailed);
        QCOMPARE(messages.shown.last().title, QStringLiteral("Upload Error"));
        QVERIFY(messages.shown.last().prompt.startsWith(QLatin1String("Error during upload - ")));
        QVERIFY(QDir(l.tasks).entryList(QDir::Files).isEmpty());

        l.contacts = contactsDir;
        // The lambda is called on the spot to find the contact's key, which FindByKey turns back
        // into its index.
        const int blocked = items.FindByKey([&] {
            for (int i = 1; i <= items.count(); ++i)
                if (items.Item(i)->subject == QLatin1String("Blocked contact"))
                    return items.Item(i)->ItemKey;
            return QString();
        }());
        // A directory placed at the contact's file path makes that one write fail while the task
        // still goes out: one exported, one failed, and one message naming the subject.
        QDir().mkpath(l.contacts + QLatin1Char('/') + pim::StableUid(items.Item(blocked)->ItemKey) + QStringLiteral(".vcf"));
        messages.shown.clear();
        r = ExportItems(items, all, l, {});
        QCOMPARE(r.exported, 1);
        QCOMPARE(r.failed.size(), 1);
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].title, QStringLiteral("Upload Error"));
        QVERIFY(messages.shown[0].prompt.contains(QLatin1String("Blocked contact")));
        QCOMPARE(QDir(l.tasks).entryList(QDir::Files).size(), 1);
    }

    // nimbledesk-doc import and export, as a script runs them.
    void commandLine()
    {
        const QString tool = qEnvironmentVariable("ND_BINARY_DIR") + QStringLiteral("/tools/nimbledesk-doc");
        QVERIFY(QFileInfo::exists(tool));
        const QString doc = m_dir.path() + QStringLiteral("/cli.nbx");
        {
            // The scope destroys the state once the empty document file is written.
            AppState state;
            ResetDocumentState(state);
            QString error;
            QVERIFY2(WriteDocumentFile(doc, state, &error), qPrintable(error));
        }
        // Waits up to a minute; a crash returns -1 so it cannot pass as an exit code, and standard
        // error is captured only when asked for.
        auto run = [&tool](const QStringList& args, QString* err = nullptr) {
            QProcess p;
            p.start(tool, args);
            p.waitForFinished(60000);
            if (err)
                *err = QString::fromUtf8(p.readAllStandardError());
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        // Good sources only: the fixtures' broken files make a file error.
        const QString good = m_dir.path() + QStringLiteral("/good");
        QVERIFY(copyTree(m_src + QStringLiteral("/contacts"), good + QStringLiteral("/contacts")));
        QVERIFY(QFile::remove(good + QStringLiteral("/contacts/broken.vcf")));
        QVERIFY(copyTree(m_src + QStringLiteral("/tasks"), good + QStringLiteral("/tasks")));
        QString err;
        // Importing into a folder name not yet in the document creates it at top level and exits
        // 0.
        QCOMPARE(run({ QStringLiteral("import"), doc, QStringLiteral("--folder"), QStringLiteral("From Phone"),
                         QStringLiteral("--contacts"), good + QStringLiteral("/contacts"), QStringLiteral("--tasks"),
                         good + QStringLiteral("/tasks") },
                     &err),
            0);
        AppState state;
        QString error;
        QVERIFY(ReadDocumentFile(doc, state, &error));
        QCOMPARE(state.Settings.folders.size(), size_t(1));
        QCOMPARE(state.Settings.folders[0].key, QStringLiteral("From Phone"));
        QCOMPARE(state.Settings.folders[0].parent, QString());
        QCOMPARE(state.Items->count(), 7);
        QVERIFY(findSubject(*state.Items, QStringLiteral("Grace Hopper")));

        // A file error: the good items come in, the exit says so.
        QCOMPARE(run({ QStringLiteral("import"), doc, QStringLiteral("--folder"), QStringLiteral("From Phone"),
                         QStringLiteral("--calendar"), m_src + QStringLiteral("/calendar"), QStringLiteral("--clear") },
                     &err),
            1);
        QVERIFY(err.contains(QLatin1String("broken.ics")));
        QVERIFY(ReadDocumentFile(doc, state, &error));
        QVERIFY(!findSubject(*state.Items, QStringLiteral("Grace Hopper")));
        QVERIFY(findSubject(*state.Items, QStringLiteral("Team meeting")));

        // A missing source with --clear must exit 1 and leave the document byte for byte as it
        // was.
        const QByteArray before = readFile(doc);
        QCOMPARE(run({ QStringLiteral("import"), doc, QStringLiteral("--folder"), QStringLiteral("From Phone"),
                         QStringLiteral("--inbox"), m_dir.path() + QStringLiteral("/nowhere"), QStringLiteral("--clear") }),
            1);
        QCOMPARE(readFile(doc), before);
        // These incomplete runs exit 2, and the final comparison shows they do not change the
        // document.
        QCOMPARE(run({ QStringLiteral("import"), doc, QStringLiteral("--contacts") }), 2);
        QCOMPARE(run({ QStringLiteral("import"), doc, QStringLiteral("--folder"), QStringLiteral("My Agenda") }), 2);
        QCOMPARE(run({ QStringLiteral("export"), doc, QStringLiteral("--folder"), QStringLiteral("X"), QStringLiteral("--past") }), 2);

        const QString out = m_dir.path() + QStringLiteral("/cli-out");
        QDir().mkpath(out + QStringLiteral("/calendar"));
        QCOMPARE(run({ QStringLiteral("export"), doc, QStringLiteral("--folder"), QStringLiteral("From Phone"),
                         QStringLiteral("--calendar"), out + QStringLiteral("/calendar") }),
            0);
        // One calendar file per item in the document as read after the last import.
        QCOMPARE(QDir(out + QStringLiteral("/calendar")).entryList(QDir::Files).size(), state.Items->count());

        {
            // While this lock is held the tool refuses with exit 1 and says why; the lock is
            // released at the end of the scope.
            const auto lock = TryLockDocument(doc);
            QVERIFY(lock);
            QCOMPARE(run({ QStringLiteral("import"), doc, QStringLiteral("--folder"), QStringLiteral("From Phone"),
                             QStringLiteral("--contacts"), good + QStringLiteral("/contacts") },
                         &err),
                1);
            QVERIFY(err.contains(QLatin1String("running Nimbledesk")));
        }
        // Nothing since the snapshot was taken has changed the document file.
        QCOMPARE(readFile(doc), before);
    }
};

int main(int argc, char** argv)
{
    // Local time is Berlin's whatever the machine says; the machine settings
    // go to a temporary configuration home.
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library pick up the TZ value set at run time; QCoreApplication is created
    // after both variables are set.
    tzset();
    QTemporaryDir config;
    // Settings written during the run go to this temporary directory, which lives until main
    // returns.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    TestExchange t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_exchange.moc"
