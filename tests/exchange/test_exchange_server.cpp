// Two machines keep one document folder in step through a CalDAV/CardDAV
// server: each runs nimbledesk-doc sync against its own folders, and
// vdirsyncer keeps those folders in step with Radicale on 127.0.0.1. Three
// rounds of edits, deletes, additions and one conflicting edit must leave
// both documents, both folders and the server with the same items, once.

#include "TestSupport.h"
#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "storage/ShareDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <ctime>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Every added item is put in this folder, and the sync command is given the same name with
// --folder, so both documents exchange the same set of items.
const QString kFolder = QStringLiteral("Shared");
// Each name is used in four places: a local folder under a machine's root, a vdirsyncer pair, a
// server collection path under /test/, and radicale's storage directory read by check. All four
// must match.
const char* const kCollections[] = { "contacts", "calendar", "tasks" };

// QVERIFY and QCOMPARE only return from this helper, so a failed open or short write records a
// failure while the caller keeps going.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

// A port on 127.0.0.1 that nothing listens on now; 0 when none is found.
int freePort()
{
    // The socket is bound with port 0, so the kernel picks an unused loopback port. getsockname
    // reads back that port, and the socket is then closed so radicale can bind it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), size) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// A successful TCP connect is the only sign taken that the server is listening. initTestCase polls
// this until it is true.
bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Only .vcf and .ics names are kept, sorted by name, so any other file in a folder does not count
// as an item.
QStringList filesIn(const QString& dir)
{
    QStringList files;
    for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        if (name.endsWith(QLatin1String(".vcf")) || name.endsWith(QLatin1String(".ics")))
            files.append(name);
    }
    return files;
}

// code stays -1 when the child did not exit normally (crash, or killed after the timeout in run),
// so -1 is never mistaken for a tool's own exit code.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// Standard input is closed right after start, so a tool that reads it gets end of file instead of
// blocking. The call then waits up to 180 s.
Run run(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.closeWriteChannel();
    Run r;
    // On timeout the child is killed and reaped. Its exit status is then not NormalExit, so r.code
    // becomes -1 and the caller's check on code == 0 fails.
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
    }
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// One machine: a document, its three folders and its own vdirsyncer.
struct Machine
{
    // Used only as a prefix in failure messages and log lines, so the output tells which machine
    // failed.
    QString name;
    // HOME and the XDG directories all point inside this directory. Each machine's vdirsyncer,
    // khal and khard therefore read only this machine's configuration and state.
    QString root;
    QString document;
    QProcessEnvironment env;

    QString folder(const char* collection) const { return root + QLatin1Char('/') + QLatin1String(collection); }

    // Builds env and writes the three tool configurations. It must run before vdirsyncer or sync,
    // because both start their child processes with env.
    void setUp(int port)
    {
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // status_path is per machine. vdirsyncer keeps its record of what it last saw there, so A
        // and B each track their own folders against the server.
        QByteArray config = "[general]\nstatus_path = \"" + QFile::encodeName(root) + "/status/\"\n";
        // One pair per collection. The local side is a filesystem storage with .vcf for contacts
        // and .ics otherwise. The remote side is CardDAV for contacts and CalDAV for the others,
        // at /test/<name>/ on the test port. "a wins" settles vdirsyncer's own conflicts in favour
        // of the local folder, which the document sync has just written.
        for (const char* c : kCollections) {
            QDir().mkpath(folder(c));
            const QByteArray n(c);
            const bool cards = n == "contacts";
            config += "[pair " + n + "]\na = \"" + n + "_local\"\nb = \"" + n
                + "_remote\"\ncollections = null\nconflict_resolution = \"a wins\"\n"
                  "[storage "
                + n + "_local]\ntype = \"filesystem\"\npath = \"" + QFile::encodeName(folder(c)) + "/\"\nfileext = \""
                + (cards ? ".vcf" : ".ics") + "\"\n[storage " + n + "_remote]\ntype = \""
                + (cards ? "carddav" : "caldav") + "\"\nurl = \"http://127.0.0.1:" + QByteArray::number(port) + "/test/"
                + n + "/\"\nusername = \"test\"\npassword = \"test\"\n";
        }
        writeFile(root + QStringLiteral("/vdirsyncer.conf"), config);
        // khal is pointed only at the calendar folder. check uses its listing to confirm that
        // every event file there parses and shows its summary.
        writeFile(root + QStringLiteral("/khal.conf"),
            "[calendars]\n[[calendar]]\npath = " + QFile::encodeName(folder("calendar"))
                + "\ntype = calendar\n[sqlite]\npath = " + QFile::encodeName(root)
                + "/khal.db\n[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                  "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
                  "local_timezone = Europe/Berlin\ndefault_timezone = Europe/Berlin\n");
        // khard is pointed at the contacts folder. check counts its parsable listing against the
        // .vcf files.
        writeFile(root + QStringLiteral("/khard.conf"),
            "[addressbooks]\n[[contacts]]\npath = " + QFile::encodeName(folder("contacts"))
                + "\n[general]\ndebug = no\ndefault_action = list\neditor = true\nmerge_editor = true\n"
                  "[contact table]\ndisplay = formatted_name\n[vcard]\n");
    }

    // vdirsyncer between this machine's folders and the server.
    void vdirsyncer(bool discover = false)
    {
        // discover has to run before the first sync of each pair. cycle passes true only in its
        // first call.
        const QString config = root + QStringLiteral("/vdirsyncer.conf");
        if (discover) {
            const Run d = run(QStringLiteral("vdirsyncer"), { QStringLiteral("-c"), config, QStringLiteral("discover") }, env);
            QVERIFY2(d.code == 0, qPrintable(d.out + d.err));
        }
        // Besides a non-zero exit, the word "error" in either stream, in any case, fails the run.
        const Run r = run(QStringLiteral("vdirsyncer"), { QStringLiteral("-c"), config, QStringLiteral("sync") }, env);
        // A file the server refuses is an error of the run.
        QVERIFY2(r.code == 0 && !r.err.contains(QLatin1String("error"), Qt::CaseInsensitive)
                && !r.out.contains(QLatin1String("error"), Qt::CaseInsensitive),
            qPrintable(name + QStringLiteral(": ") + r.out + r.err));
    }

    void sync()
    {
        // ND_BINARY_DIR must name the build directory. If the tool is missing, the QVERIFY2 below
        // returns before anything is run.
        const QString tool = qEnvironmentVariable("ND_BINARY_DIR") + QStringLiteral("/tools/nimbledesk-doc");
        QVERIFY2(QFileInfo::exists(tool), qPrintable(tool));
        // The tool runs with the machine's env and is given its document, the shared folder name
        // and its three folders. The summary line it prints is logged below.
        const Run r = run(tool,
            { QStringLiteral("sync"), document, QStringLiteral("--folder"), kFolder, QStringLiteral("--contacts"),
                folder("contacts"), QStringLiteral("--calendar"), folder("calendar"), QStringLiteral("--tasks"),
                folder("tasks") },
            env);
        QVERIFY2(r.code == 0, qPrintable(name + QStringLiteral(": ") + r.out + r.err));
        qInfo("%s: %s", qPrintable(name), qPrintable(r.out.trimmed()));
    }

    // The items' subjects, sorted; with withKinds "subject [kind]".
    QStringList subjects(bool withKinds = false) const
    {
        // The document is read from disk on each call, so the result reflects what the last sync
        // wrote. An unreadable document yields one entry starting with "unreadable:", which fails
        // any comparison with the expected list.
        AppState state;
        QString error;
        if (!ReadDocumentFile(document, state, &error))
            return { QStringLiteral("unreadable: ") + error };
        QStringList s;
        // Items are numbered from 1 to count.
        for (int i = 1; i <= state.Items->count(); ++i) {
            const clsItem* item = state.Items->Item(i);
            // A Task says no importance; read from a file it is a Warning.
            const QString kind = item->priority == kKindTask ? QString(kKindWarning) : item->priority;
            s.append(withKinds ? QStringLiteral("%1 [%2]").arg(item->subject, kind) : item->subject);
        }
        // Sorted, so the order of items in the document does not affect comparisons with expected
        // or with the other machine.
        s.sort();
        return s;
    }

    // Counted across all three folders, so a file that moved between the calendar and tasks
    // folders still counts once.
    int fileCount() const
    {
        int n = 0;
        for (const char* c : kCollections)
            n += static_cast<int>(filesIn(folder(c)).size());
        return n;
    }

    // Opens the document, lets change work on it, saves it.
    void change(const std::function<void(clsItems&)>& work)
    {
        // If the read fails, QVERIFY2 returns before work runs and nothing is written.
        AppState state;
        QString error;
        QVERIFY2(ReadDocumentFile(document, state, &error), qPrintable(error));
        work(*state.Items);
        QVERIFY2(WriteDocumentFile(document, state, &error), qPrintable(error));
    }
};

// Linear search from 1 that returns the first match, or nullptr. Subjects are kept distinct in
// this test, so the first match is the only one.
clsItem* bySubject(clsItems& items, const QString& subject)
{
    for (int i = 1; i <= items.count(); ++i) {
        if (items.Item(i)->subject == subject)
            return items.Item(i);
    }
    return nullptr;
}

// The item is taken out by key and added back with a new subject and ItemDate set to when.
// ItemDate is the edit time that the later-edit-wins rule compares, which is why A and B pass
// different times for the same item.
void rename(clsItems& items, const QString& from, const QString& to, const QDateTime& when)
{
    clsItem* found = bySubject(items, from);
    QVERIFY2(found, qPrintable(from));
    // Remove hands back ownership of the item, so it can be changed and added again under the same
    // key.
    std::unique_ptr<clsItem> item = items.Remove(items.FindByKey(found->ItemKey));
    item->subject = to;
    item->ItemDate = DateToDouble(when);
    items.Add(std::move(item));
}

void removeItem(clsItems& items, const QString& subject)
{
    clsItem* found = bySubject(items, subject);
    QVERIFY2(found, qPrintable(subject));
    items.Remove(items.FindByKey(found->ItemKey));
}

// Contacts get no date. Every other kind gets a date inDays after today at 09:30. Only Information
// items get a time of day and a 60-minute duration, so tasks, warnings and critical items stay
// all-day with duration 0.
void addItem(clsItems& items, const QString& kind, const QString& subject, int inDays)
{
    auto item = std::make_unique<clsItem>();
    item->Init(kFolder);
    item->priority = kind;
    item->subject = subject;
    // Contacts are left undated.
    if (kind != kKindContact) {
        item->HasDate = 1;
        item->hasTime = kind == kKindInformation ? 1 : 0;
        item->DateStart = DateToDouble(Clock::today().addDays(inDays), QTime(9, 30));
        item->xDuration = kind == kKindInformation ? 60 : 0;
    }
    items.Add(std::move(item));
}

} // namespace

class TestExchangeServer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;

private Q_SLOTS:
    // The test is skipped, not failed, when radicale or vdirsyncer is not on the PATH.
    void initTestCase()
    {
        for (const char* program : { "radicale", "vdirsyncer" }) {
            if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(program))));
        }
        QVERIFY(m_dir.isValid());
        // The port is chosen before radicale starts and is shared by the server arguments, the
        // creation script and every vdirsyncer configuration.
        m_port = freePort();
        QVERIFY(m_port > 0);
        // radicale's standard error goes straight to the test output, so its warnings appear
        // beside a failure.
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The server listens only on loopback at the chosen port and has no authentication. It
        // stores collections under m_dir/server, which check reads as
        // server/collection-root/test/<collection>.
        m_server.start(QStandardPaths::findExecutable(QStringLiteral("radicale")),
            { QStringLiteral("--config"), QString(), QStringLiteral("--server-hosts"),
                QStringLiteral("127.0.0.1:%1").arg(m_port), QStringLiteral("--auth-type"), QStringLiteral("none"),
                QStringLiteral("--storage-filesystem-folder"), m_dir.filePath(QStringLiteral("server")),
                QStringLiteral("--logging-level"), QStringLiteral("warning") });
        QVERIFY(m_server.waitForStarted());
        // Polls for up to 20 s until the port accepts connections or the process has exited. The
        // next line tells the two outcomes apart.
        QTRY_VERIFY_WITH_TIMEOUT(accepts(m_port) || m_server.state() != QProcess::Running, 20000);
        QVERIFY2(m_server.state() == QProcess::Running, "radicale did not start");
        // The server's collections: an address book and two calendars.
        const char kMake[] = R"(
import http.client, sys
port = int(sys.argv[1])
def request(method, path, body=b''):
    c = http.client.HTTPConnection('127.0.0.1', port, timeout=30)
    c.request(method, path, body, {'Authorization': 'Basic dGVzdDp0ZXN0'})
    return c.getresponse().status
mkcol = '<?xml version="1.0"?><mkcol xmlns="DAV:" xmlns:C="%s"><set><prop><resourcetype><collection/><C:%s/></resourcetype></prop></set></mkcol>'
request('MKCOL', '/test/')
made = [request('MKCOL', '/test/contacts/', (mkcol % ('urn:ietf:params:xml:ns:carddav', 'addressbook')).encode())]
for name in ('calendar', 'tasks'):
    made.append(request('MKCOL', '/test/%s/' % name, (mkcol % ('urn:ietf:params:xml:ns:caldav', 'calendar')).encode()))
print(made)
sys.exit(0 if made == [201, 201, 201] else 1)
)";
        // The script gets the port as argv[1] and creates /test/ and then the three collections
        // with extended MKCOL. It exits 0 only when all three return 201, so a collection that
        // already exists or is refused fails setup.
        const Run made = run(QStringLiteral("python3"),
            { QStringLiteral("-c"), QString::fromUtf8(kMake), QString::number(m_port) },
            QProcessEnvironment::systemEnvironment());
        QVERIFY2(made.code == 0, qPrintable(made.out + made.err));
    }

    // terminate is tried first, and kill only if radicale has not exited after 10 s.
    void cleanupTestCase()
    {
        if (m_server.state() == QProcess::Running) {
            m_server.terminate();
            if (!m_server.waitForFinished(10000))
                m_server.kill();
        }
    }

    // Two machines share one server. Each starts with an empty document that has the shared
    // folder. A fills its document, and three rounds of edits on both sides follow.
    void threeRounds()
    {
        // Fields in order: name, root, document and env. document is set in the loop below, and
        // env is set by setUp.
        Machine a { QStringLiteral("A"), m_dir.filePath(QStringLiteral("a")), {}, {} };
        Machine b { QStringLiteral("B"), m_dir.filePath(QStringLiteral("b")), {}, {} };
        for (Machine* m : { &a, &b }) {
            m->setUp(m_port);
            // The document lies under root/data, the machine's XDG_DATA_HOME.
            m->document = m->root + QStringLiteral("/data/Nimbledesk/Deskfile.nbx");
            QDir().mkpath(QFileInfo(m->document).path());
            AppState state;
            // Each machine starts from a reset document with only the folder kFolder added, and
            // writes it before any sync.
            ResetDocumentState(state);
            state.Settings.folders.push_back({ kFolder, QString(), false });
            QString error;
            QVERIFY2(WriteDocumentFile(m->document, state, &error), qPrintable(error));
        }
        // A starts with contacts, tasks and events, one of them weekly.
        a.change([](clsItems& items) {
            addItem(items, QString(kKindContact), QStringLiteral("Ada Lovelace"), 0);
            addItem(items, QString(kKindContact), QStringLiteral("Grace Hopper"), 0);
            addItem(items, QString(kKindContact), QStringLiteral("Alan Turing"), 0);
            addItem(items, QString(kKindTask), QStringLiteral("Buy milk"), 1);
            addItem(items, QString(kKindCritical), QStringLiteral("File taxes"), 20);
            addItem(items, QString(kKindWarning), QStringLiteral("Call plumber"), 2);
            addItem(items, QString(kKindInformation), QStringLiteral("Team meeting"), 3);
            addItem(items, QString(kKindInformation), QStringLiteral("Conference"), 30);
            addItem(items, QString(kKindInformation), QStringLiteral("Stand-up"), 1);
            // Repetition is set after the item is added, through the pointer bySubject returns
            // into items.
            clsItem* standUp = bySubject(items, QStringLiteral("Stand-up"));
            standUp->RepeatType = kRepeatWeekly;
        });
        // expected starts as A's nine subjects. From then on it is edited in step with each
        // round's changes and is never re-read from a document.
        QStringList expected = a.subjects();
        QCOMPARE(expected.size(), 9);

        // Order of one cycle: A exports its document to its folders and uploads; B downloads,
        // merges into its document and exports its own changes; B uploads; A downloads and merges.
        // Only after the last step have both documents seen both sides' changes.
        auto cycle = [&a, &b](bool first) {
            a.sync();
            a.vdirsyncer(first);
            b.vdirsyncer(first);
            b.sync();
            b.vdirsyncer();
            a.vdirsyncer();
            a.sync();
        };
        // The server count reads radicale's storage directory directly, so it counts what the
        // server stores, not what either client believes.
        auto check = [&a, &b, this, &expected](int round) {
            int server = 0;
            for (const char* c : kCollections)
                server += static_cast<int>(
                    filesIn(m_dir.filePath(QStringLiteral("server/collection-root/test/") + QLatin1String(c))).size());
            qInfo("after round %d: A %d items, %d files; B %d items, %d files; server %d files", round,
                static_cast<int>(a.subjects().size()), a.fileCount(), static_cast<int>(b.subjects().size()),
                b.fileCount(), server);
            // expected is sorted here because subjects() returns sorted lists, and rounds append
            // new subjects at the end.
            expected.sort();
            QCOMPARE(a.subjects(), expected);
            QCOMPARE(b.subjects(), expected);
            // Kinds are compared between the two machines only. expected holds subjects without
            // kinds.
            QCOMPARE(b.subjects(true), a.subjects(true));
            // One file per item on each machine and on the server, so any duplicate or leftover
            // file fails.
            QCOMPARE(a.fileCount(), static_cast<int>(expected.size()));
            QCOMPARE(b.fileCount(), static_cast<int>(expected.size()));
            QCOMPARE(server, static_cast<int>(expected.size()));
            for (Machine* m : { &a, &b }) {
                // The listing runs from 30 days before today over 120 days. That covers every
                // dated item here, the latest being Conference at +30 days.
                const Run khal = run(QStringLiteral("khal"),
                    { QStringLiteral("-c"), m->root + QStringLiteral("/khal.conf"), QStringLiteral("list"),
                        QStringLiteral("--format"), QStringLiteral("{title}"),
                        Clock::today().addDays(-30).toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("120d") },
                    m->env);
                const Run khard = run(QStringLiteral("khard"),
                    { QStringLiteral("-c"), m->root + QStringLiteral("/khard.conf"), QStringLiteral("list"),
                        QStringLiteral("--parsable") },
                    m->env);
                // A non-zero exit, or "warn" or "error" on standard error, means a file one of the
                // tools could not read cleanly.
                for (const Run& r : { khal, khard }) {
                    QVERIFY2(r.code == 0 && !r.err.contains(QLatin1String("warn"), Qt::CaseInsensitive)
                            && !r.err.contains(QLatin1String("error"), Qt::CaseInsensitive),
                        qPrintable(m->name + QStringLiteral(": ") + r.err + r.out));
                }
                const int cards = static_cast<int>(filesIn(m->folder("contacts")).size());
                // khard --parsable prints one line per contact, so its line count must equal the
                // number of .vcf files.
                QCOMPARE(static_cast<int>(khard.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()), cards);
                for (const QString& name : filesIn(m->folder("calendar"))) {
                    QFile f(m->folder("calendar") + QLatin1Char('/') + name);
                    QVERIFY(f.open(QIODevice::ReadOnly));
                    const QByteArray text = f.readAll();
                    // at is the first character after "\nSUMMARY:", which is 9 characters long.
                    // The summary runs up to the next CR or LF.
                    const qsizetype at = text.indexOf("\nSUMMARY:") + 9;
                    qsizetype end = at;
                    while (end < text.size() && text.at(end) != '\r' && text.at(end) != '\n')
                        ++end;
                    const QString summary = QString::fromUtf8(text.mid(at, end - at));
                    QVERIFY2(khal.out.contains(summary), qPrintable(summary + QStringLiteral(" not in\n") + khal.out));
                }
            }
        };

        // Only the first cycle discovers. If the first check fails, the rounds stop, because each
        // round picks its targets from expected.
        cycle(true);
        check(0);
        if (QTest::currentTestFailed())
            return;

        // Each round takes roles by position in the sorted expected list. Round 1 example: Ada
        // Lovelace is edited by A, Alan Turing by B, Buy milk is deleted by A, Call plumber by B,
        // Conference is edited on both, and File taxes (Critical) changes kind.
        for (int round = 1; round <= 3; ++round) {
            const QStringList s = expected;
            const QString editA = s.at(0), editB = s.at(1), deleteA = s.at(2), deleteB = s.at(3), both = s.at(4);
            const QString tag = QStringLiteral(" r%1").arg(round);
            const QDateTime now = Clock::now();
            a.change([&](clsItems& items) {
                rename(items, editA, editA + QStringLiteral(" (A") + tag + QLatin1Char(')'), now);
                removeItem(items, deleteA);
                // A's edit of the shared item is stamped two minutes before now and B's one minute
                // before, so B's edit is the later one.
                rename(items, both, both + QStringLiteral(" (A's") + tag + QLatin1Char(')'), now.addSecs(-120));
                // Odd rounds add an event from A, even rounds a contact, dated round days ahead.
                addItem(items, round % 2 ? QString(kKindInformation) : QString(kKindContact),
                    QStringLiteral("New from A") + tag, round);
                // A to-do made an event or the other way: its file moves to
                // the other collection.
                clsItem* found = bySubject(items, s.at(5));
                QVERIFY(found);
                // Contacts have no other kind to become, so they are left alone. Any
                // non-Information kind becomes a timed Information item, and Information becomes a
                // Task.
                if (found->priority != kKindContact) {
                    std::unique_ptr<clsItem> item = items.Remove(items.FindByKey(found->ItemKey));
                    const bool toEvent = item->priority != kKindInformation;
                    item->priority = toEvent ? QString(kKindInformation) : QString(kKindTask);
                    item->HasDate = 1;
                    item->hasTime = toEvent ? 1 : 0;
                    item->ItemDate = DateToDouble(now);
                    items.Add(std::move(item));
                }
            });
            b.change([&](clsItems& items) {
                rename(items, editB, editB + QStringLiteral(" (B") + tag + QLatin1Char(')'), now);
                removeItem(items, deleteB);
                // The later of the two edits: it wins on both machines.
                rename(items, both, both + QStringLiteral(" (B's") + tag + QLatin1Char(')'), now.addSecs(-60));
                // B adds a task in odd rounds and an event in even rounds, dated one day later
                // than A's.
                addItem(items, round % 2 ? QString(kKindTask) : QString(kKindInformation),
                    QStringLiteral("New from B") + tag, round + 1);
            });
            // expected follows the same changes. The kind change keeps its subject, so it needs no
            // entry here.
            expected.removeOne(deleteA);
            expected.removeOne(deleteB);
            expected.replace(expected.indexOf(editA), editA + QStringLiteral(" (A") + tag + QLatin1Char(')'));
            expected.replace(expected.indexOf(editB), editB + QStringLiteral(" (B") + tag + QLatin1Char(')'));
            expected.replace(expected.indexOf(both), both + QStringLiteral(" (B's") + tag + QLatin1Char(')'));
            expected << QStringLiteral("New from A") + tag << QStringLiteral("New from B") + tag;
            cycle(false);
            check(round);
            if (QTest::currentTestFailed())
                return;
        }
    }
};

int main(int argc, char** argv)
{
    // TZ is set and tzset called before QCoreApplication, so C time functions and Qt use the same
    // zone as khal.conf's local_timezone.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QCoreApplication app(argc, argv);
    TestExchangeServer t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_exchange_server.moc"
