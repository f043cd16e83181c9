// nimbledesk-doc: inspect, check and search document files from the shell.
// Exit codes: 0 good, 1 unreadable or refused, 2 usage.

#include "ExchangeCommands.h"
#include "app/core/AppState.h"
#include "model/clsItems.h"
#include "model/clsStyles.h"
#include "storage/DocumentDump.h"
#include "storage/DocumentFile.h"
#include "storage/DocumentRecords.h"
#include "storage/ShareDocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {
void print(FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}

const char* const kUsage =
    "Usage: nimbledesk-doc COMMAND FILE\n"
    "  dump FILE    print the document as JSON\n"
    "  check FILE   say whether the document reads cleanly\n"
    "  notes FILE   print each item's key, subject and notes as plain text\n"
    "  share FILE SHAREDFILE   merge the document with its shared item file, as the\n"
    "               program's timer does, and save both (exit 3: not merged this time)\n"
    "  import DOCUMENT --folder NAME [--contacts DIR] [--calendar DIR] [--tasks DIR]\n"
    "               [--inbox DIR] [--past] [--clear]   import vCard, iCalendar and Maildir\n"
    "               folders into a folder of the document, answering yes to every question\n"
    "  export DOCUMENT --folder NAME [--contacts DIR] [--calendar DIR] [--tasks DIR]\n"
    "               export the folder's items as vCard and iCalendar files\n"
    "  --help       print this summary\n";

int usage()
{
    print(stderr, QString::fromLatin1(kUsage));
    return 2;
}

// Reads the file without touching it; on failure prints why and returns false.
bool readFile(const QString& path, AppState& state, DocumentReadResult& result)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        print(stderr, QStringLiteral("%1: cannot open: %2\n").arg(path, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        print(stderr, QStringLiteral("%1: cannot read: %2\n").arg(path, file.errorString()));
        return false;
    }
    result = ReadDocument(bytes, state);
    switch (result.status) {
    case DocumentReadResult::Ok:
        return true;
    case DocumentReadResult::NotADocument:
        print(stderr, QStringLiteral("%1: not a document (version %2)\n").arg(path).arg(result.version));
        return false;
    case DocumentReadResult::TooNew:
        print(stderr,
            QStringLiteral("%1: refused: document version %2 is newer than %3\n")
                .arg(path)
                .arg(result.version)
                .arg(kDocumentVersion));
        return false;
    case DocumentReadResult::Unreadable:
        print(stderr, QStringLiteral("%1: unreadable: %2\n").arg(path, result.error));
        return false;
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 1 && (args.at(0) == QLatin1String("--help") || args.at(0) == QLatin1String("-h"))) {
        print(stdout, QString::fromLatin1(kUsage));
        return 0;
    }
    if (args.size() == 3 && args.at(0) == QLatin1String("share")) {
        const ShareDocumentResult r = ShareDocumentFile(args.at(1), args.at(2));
        print(r.status == ShareDocumentResult::Merged ? stdout : stderr, r.message + QLatin1Char('\n'));
        return r.status == ShareDocumentResult::Merged ? 0
                                                       : (r.status == ShareDocumentResult::Skipped ? 3 : 1);
    }
    if (!args.isEmpty() && args.at(0) == QLatin1String("import"))
        return RunImportCommand(args.mid(1));
    if (!args.isEmpty() && args.at(0) == QLatin1String("export"))
        return RunExportCommand(args.mid(1));
    if (args.size() != 2)
        return usage();
    const QString& command = args.at(0);
    const QString& path = args.at(1);
    if (command != QLatin1String("dump") && command != QLatin1String("check")
        && command != QLatin1String("notes"))
        return usage();

    AppState state;
    DocumentReadResult result;
    if (!readFile(path, state, result))
        return 1;

    if (command == QLatin1String("dump")) {
        const QByteArray json = DocumentToJson(state);
        std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    } else if (command == QLatin1String("notes")) {
        const QByteArray text = DocumentNotesText(state);
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    } else {
        print(stdout,
            QStringLiteral("%1: good: version %2, %3 items, %4 folders, %5 styles\n")
                .arg(path)
                .arg(result.version)
                .arg(state.Items->count())
                .arg(state.Settings.folders.size())
                .arg(state.Styles->count()));
        if (result.trailingBytes > 0)
            print(stdout,
                QStringLiteral("%1: %2 bytes after the end of the document are ignored\n")
                    .arg(path)
                    .arg(result.trailingBytes));
    }
    return 0;
}
