// nimbledesk-doc: inspect, check and search document files from the shell.
// Exit codes: 0 good, 1 unreadable or refused, 2 usage, 3 not merged this
// time; when the system refused a read or write: 73 read-only file system,
// 74 no space or another input/output error, 77 permission denied.

#include "ExchangeCommands.h"
#include "app/core/AppState.h"
#include "app/core/modApplication.h"
#include "model/clsItems.h"
#include "model/clsStyles.h"
#include "storage/DocumentDump.h"
#include "storage/DocumentFile.h"
#include "storage/DocumentRecords.h"
#include "storage/FileRead.h"
#include "storage/ShareDocument.h"
#include "storage/SharedFile.h"

#include <QCoreApplication>
#include <QStringList>

#include <cerrno>
#include <cstdio>

namespace {
// These values match the exit statuses listed in kUsage and the header comment.
constexpr int kExitRefused = 1;
constexpr int kExitReadOnly = 73;
constexpr int kExitIoError = 74;
constexpr int kExitNoPermission = 77;

// Unlike say, no newline is added, so callers end their text with one.
void print(FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}

// Printed to stdout for --help and to stderr when the arguments are wrong.
const char* const kUsage =
    "Usage: nimbledesk-doc COMMAND FILE\n"
    "  dump FILE    print the document as JSON\n"
    "  check FILE   say whether the document or shared item file reads cleanly\n"
    "  notes FILE   print each item's key, subject and notes as plain text\n"
    "  share FILE SHAREDFILE   merge the document with its shared item file, as the\n"
    "               program's timer does, and save both (exit 3: not merged this time)\n"
    "  import DOCUMENT --folder NAME [--contacts DIR] [--calendar DIR] [--tasks DIR]\n"
    "               [--inbox DIR] [--past] [--clear]   import vCard, iCalendar and Maildir\n"
    "               folders into a folder of the document, answering yes to every question\n"
    "  export DOCUMENT --folder NAME [--contacts DIR] [--calendar DIR] [--tasks DIR]\n"
    "               export the folder's items as vCard and iCalendar files\n"
    "  sync DOCUMENT --folder NAME [--contacts DIR] [--calendar DIR] [--tasks DIR]\n"
    "               synchronise the folder with vCard and iCalendar folders both ways\n"
    "  --help       print this summary\n"
    "  --version    print the version\n"
    "Exit 73, 74 or 77: the system refused (read-only, no space or input/output error,\n"
    "permission denied).\n";

int usage()
{
    print(stderr, QString::fromLatin1(kUsage));
    return 2;
}

// The exit status for a failure the system reported with errno.
int exitFor(int errorNumber)
{
    // A zero errno means the system reported no error, so the failure is a plain refusal. Unlisted
    // errnos are treated the same way.
    switch (errorNumber) {
    case 0:
        return kExitRefused;
    case EROFS:
        return kExitReadOnly;
    case EACCES:
    case EPERM:
        return kExitNoPermission;
    // Full disk, exceeded quota, device error and a file too large all share the input/output
    // status.
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case EFBIG:
        return kExitIoError;
    default:
        return kExitRefused;
    }
}

int shareCommand(const QString& document, const QString& shared)
{
    // A merged result goes to stdout with status 0. Otherwise a reported errno picks the status, a
    // skipped merge gives 3, and anything else gives 1.
    const ShareDocumentResult r = ShareDocumentFile(document, shared);
    print(r.status == ShareDocumentResult::Merged ? stdout : stderr, r.message + QLatin1Char('\n'));
    if (r.status == ShareDocumentResult::Merged)
        return 0;
    if (r.errorNumber != 0)
        return exitFor(r.errorNumber);
    return r.status == ShareDocumentResult::Skipped ? 3 : kExitRefused;
}

QString documentProblem(const DocumentReadResult& result)
{
    // The Ok case returns an empty string, but callers only ask after a failed read.
    switch (result.status) {
    case DocumentReadResult::Ok:
        break;
    case DocumentReadResult::NotADocument:
        return QStringLiteral("not a document (version %1)").arg(result.version);
    case DocumentReadResult::TooNew:
        return QStringLiteral("refused: document version %1 is newer than %2")
            .arg(result.version)
            .arg(kDocumentVersion);
    case DocumentReadResult::Unreadable:
        return QStringLiteral("unreadable: %1").arg(result.error);
    }
    return {};
}

// A shared item file is told from a document by reading it as one: it must
// hold exactly its records, so that a damaged document is not taken for one.
int checkSharedFile(const QString& path, const QByteArray& bytes, bool named, const QString& documentError)
{
    const SharedFileContents shared = ReadSharedFile(bytes);
    // Any bytes after the last item mean the file is not taken for a shared item file.
    if (shared.status == SharedFileContents::Ok && shared.trailingBytes == 0) {
        print(stdout,
            QStringLiteral("%1: good: shared item file, version %2, %3 items\n")
                .arg(path)
                .arg(shared.version)
                .arg(shared.items.size()));
        return 0;
    }
    // A file not named as a shared item file gets the document's read error instead of shared-file
    // messages.
    if (!named) {
        print(stderr, QStringLiteral("%1: %2\n").arg(path, documentError));
        return kExitRefused;
    }
    switch (shared.status) {
    // Only reached with trailing bytes, since a clean Ok returned above.
    case SharedFileContents::Ok:
        print(stderr,
            QStringLiteral("%1: unreadable shared item file: %2 bytes after the last item\n")
                .arg(path)
                .arg(shared.trailingBytes));
        break;
    case SharedFileContents::Empty:
        // An empty shared file counts as good and exits 0, though the note goes to stderr.
        print(stderr, QStringLiteral("%1: empty shared item file: the next merge fills it\n").arg(path));
        return 0;
    case SharedFileContents::TooNew:
        print(stderr,
            QStringLiteral("%1: refused: shared item file version %2 is newer than %3\n")
                .arg(path)
                .arg(shared.version)
                .arg(kSharedFileVersion));
        break;
    case SharedFileContents::Unreadable:
        print(stderr, QStringLiteral("%1: unreadable shared item file: %2\n").arg(path, shared.error));
        break;
    }
    return kExitRefused;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // Help and version are recognised only as the sole argument. "--help x" falls through to
    // usage.
    if (args.size() == 1 && (args.at(0) == QLatin1String("--help") || args.at(0) == QLatin1String("-h"))) {
        print(stdout, QString::fromLatin1(kUsage));
        return 0;
    }
    if (args.size() == 1 && args.at(0) == QLatin1String("--version")) {
        print(stdout,
            QStringLiteral("nimbledesk-doc %1.%2.%3\n").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
        return 0;
    }
    // Share needs exactly two paths. "share a" has two arguments and so reaches the command check
    // below, where it gets usage.
    if (args.size() == 3 && args.at(0) == QLatin1String("share"))
        return shareCommand(args.at(1), args.at(2));
    // The exchange commands take any number of arguments and do their own parsing and usage.
    if (!args.isEmpty() && args.at(0) == QLatin1String("import"))
        return RunImportCommand(args.mid(1));
    if (!args.isEmpty() && args.at(0) == QLatin1String("export"))
        return RunExportCommand(args.mid(1));
    if (!args.isEmpty() && args.at(0) == QLatin1String("sync"))
        return RunSyncCommand(args.mid(1));
    if (args.size() != 2)
        return usage();
    const QString& command = args.at(0);
    const QString& path = args.at(1);
    if (command != QLatin1String("dump") && command != QLatin1String("check")
        && command != QLatin1String("notes"))
        return usage();

    const FileReadResult read = ReadRegularFile(path);
    if (read.status != FileReadResult::Ok) {
        print(stderr, QStringLiteral("%1: cannot read: %2\n").arg(path, read.error));
        // The errno from the failed read chooses among the 73, 74, 77 and 1 statuses.
        return exitFor(read.errorNumber);
    }
    // The tool ends right after: what it loaded is left for the system to
    // take back instead of being freed item by item. A static pointer keeps
    // it reachable, so leak checkers do not report it.
    static AppState* const state = new AppState;
    const DocumentReadResult result = ReadDocument(read.bytes, *state);
    if (result.status != DocumentReadResult::Ok) {
        // The .nbs ending, in any case, marks a file meant to be a shared item file.
        const bool named = path.endsWith(QLatin1String(".nbs"), Qt::CaseInsensitive);
        // Only check falls back to reading the bytes as a shared item file. Dump and notes refuse
        // anything that is not a document.
        if (command == QLatin1String("check"))
            return checkSharedFile(path, read.bytes, named, documentProblem(result));
        print(stderr, QStringLiteral("%1: %2\n").arg(path, documentProblem(result)));
        return kExitRefused;
    }

    if (command == QLatin1String("dump")) {
        const QByteArray json = DocumentToJson(*state);
        std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    } else if (command == QLatin1String("notes")) {
        const QByteArray text = DocumentNotesText(*state);
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    } else {
        print(stdout,
            QStringLiteral("%1: good: version %2, %3 items, %4 folders, %5 styles\n")
                .arg(path)
                .arg(result.version)
                .arg(state->Items->count())
                .arg(state->Settings.folders.size())
                .arg(state->Styles->count()));
        // Trailing bytes are reported but still leave the exit status at 0.
        if (result.trailingBytes > 0)
            print(stdout,
                QStringLiteral("%1: %2 bytes after the end of the document are ignored\n")
                    .arg(path)
                    .arg(result.trailingBytes));
    }
    // Flushed here because the loaded state is never torn down, so the output is pushed out
    // explicitly before main returns.
    std::fflush(stdout);
    return 0;
}
