/*
 * Runs the import, export and sync commands against a document file on disk. Each public entry
 * passes its arguments to run, which parses them and refuses a missing document or one whose lock
 * cannot be taken. It then reads the document and its exchange map and branches by command. Sync
 * and import may add the named folder to the settings, change the items, then write the document
 * and the map in that order, stopping at the first failure. Export writes item files and the map
 * only. A MessagePrinter lives to the end of run, so prompts raised by the exchange code are
 * answered without a user and counted.
 */
#include "ExchangeCommands.h"

#include "app/core/AppState.h"
#include "app/core/DocumentLock.h"
#include "app/core/modMessages.h"
#include "integration/exchange/ClientExchange.h"
#include "integration/exchange/ExchangeSync.h"
#include "model/FolderNodes.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "storage/ShareDocument.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

void say(FILE* to, const QString& text)
{
    // The newline is appended here so callers pass bare messages. The UTF-8 bytes go straight to
    // the stream with no flush.
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}

// Filled by parse: the document path, the target folder, one directory per item kind, and the
// import options that those directories and flags switch on.
struct Arguments
{
    QString document;
    QString folder;
    pim::Locations locations;
    ImportOptions options;
};

// Parses DOCUMENT --folder NAME and the folder options; false on bad arguments.
bool parse(const QStringList& args, bool import, Arguments* a)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Consumes the next argument as this option's value by advancing i. An option given last
        // or followed by an empty string fails, so "doc --folder" ends in usage and exit 2.
        auto value = [&](QString* into) {
            if (i + 1 >= args.size())
                return false;
            *into = args.at(++i);
            return !into->isEmpty();
        };
        if (arg == QLatin1String("--folder")) {
            if (!value(&a->folder))
                return false;
        } else if (arg == QLatin1String("--contacts")) {
            if (!value(&a->locations.contacts))
                return false;
            a->options.contacts = true;
        } else if (arg == QLatin1String("--calendar")) {
            if (!value(&a->locations.calendar))
                return false;
            a->options.calendar = true;
        } else if (arg == QLatin1String("--tasks")) {
            if (!value(&a->locations.tasks))
                return false;
            a->options.tasks = true;
        } else if (import && arg == QLatin1String("--inbox")) {
            if (!value(&a->locations.inbox))
                return false;
            a->options.inbox = true;
        } else if (import && arg == QLatin1String("--past")) {
            a->options.past = true;
        } else if (import && arg == QLatin1String("--clear")) {
            a->options.clear = true;
        } else if (arg.startsWith(QLatin1String("--")) || !a->document.isEmpty()) {
            return false;
        } else {
            a->document = arg;
        }
    }
    if (a->document.isEmpty() || a->folder.isEmpty())
        return false;
    // Items cannot be filed in the two pseudo-folders.
    return a->folder != kFolderMyFavorites && a->folder != kFolderMyAgenda;
}

enum class Command { Import, Export, Sync };

// Always returns 2, the bad-arguments exit status, after printing the form that fits the command.
int usage(Command command)
{
    if (command == Command::Sync) {
        say(stderr,
            QStringLiteral("Usage: nimbledesk-doc sync DOCUMENT --folder NAME [--contacts DIR] [--calendar DIR] [--tasks DIR]"));
        return 2;
    }
    const bool import = command == Command::Import;
    say(stderr,
        import ? QStringLiteral("Usage: nimbledesk-doc import DOCUMENT --folder NAME [--contacts DIR] [--calendar DIR] "
                                "[--tasks DIR] [--inbox DIR] [--past] [--clear]")
               : QStringLiteral(
                     "Usage: nimbledesk-doc export DOCUMENT --folder NAME [--contacts DIR] [--calendar DIR] [--tasks DIR]"));
    return 2;
}

bool isUserFolder(const AppState& state, const QString& name)
{
    // Matches the name against each settings folder's key, not its display text.
    return std::any_of(state.Settings.folders.begin(), state.Settings.folders.end(),
        [&name](const FolderNode& f) { return f.key == name; });
}

// Answers every question with Yes, telling the warnings among them, and prints
// every other message; counts the errors.
struct MessagePrinter
{
    // The handler answers Yes to every Yes/No question, which is why it never counts one as an
    // error. Every other message, whatever its icon, is printed and counted, so an informational
    // box also makes the exit status 1.
    MessagePrinter()
    {
        SetMessageHandler([this](const QString& prompt, int style, const QString& title) {
            if ((style & 0x7) == vbYesNo) {
                // A warning put as a question is still told: the answer is Yes.
                if ((style & 0x70) == vbExclamation)
                    say(stderr, title + QStringLiteral(": ") + prompt + QStringLiteral(" Yes."));
                return int(vbYes);
            }
            say(stderr, title + QStringLiteral(": ") + prompt);
            ++errors;
            return int(vbOK);
        });
    }
    // Clears the handler so the lambda capturing this is not called after the printer is gone.
    ~MessagePrinter() { SetMessageHandler({}); }
    int errors = 0;
};

int run(const QStringList& args, Command command)
{
    const bool import = command == Command::Import;
    Arguments a;
    if (!parse(args, import, &a))
        return usage(command);
    // Used only in messages. File operations keep the path as given.
    const QString native = QDir::toNativeSeparators(a.document);
    if (!QFileInfo::exists(a.document)) {
        say(stderr, QStringLiteral("%1: no such document").arg(native));
        return 1;
    }
    // The lock object stays in scope until run returns, covering the read, the changes and both
    // saves.
    const auto lock = TryLockDocument(a.document);
    if (!lock) {
        say(stderr, QStringLiteral("%1: refused: the document is open in a running Nimbledesk").arg(native));
        return 1;
    }
    AppState state;
    QString error;
    if (!ReadDocumentFile(a.document, state, &error)) {
        say(stderr, QStringLiteral("%1: refused: %2").arg(native, error));
        return 1;
    }
    // The My Folders key counts as known even though it is not in the settings list.
    const bool known = a.folder == kFolderMyFolders || isUserFolder(state, a.folder);
    // Without the map every file would come in as a new item again.
    ExchangeMap map;
    // Loaded before any change, so a refusal here leaves the document untouched.
    if (!map.Load(a.document, &error)) {
        say(stderr, QStringLiteral("%1: refused: the exchange map cannot be read: %2").arg(native, error));
        return 1;
    }
    MessagePrinter messages;
    if (command == Command::Sync) {
        if (!known)
            state.Settings.folders.push_back({ a.folder, QString(), false });
        // On failure nothing is written, so the document and map on disk stay as they were.
        const SyncResult r = SynchronizeFolder(*state.Items, a.folder, a.locations, map);
        if (r.failed)
            return 1;
        // The document is saved before the map. If the map save then fails, the saved document is
        // newer than its map.
        if (!WriteDocumentFile(a.document, state, &error)) {
            say(stderr, QStringLiteral("%1: the document could not be saved: %2").arg(native, error));
            return 1;
        }
        if (!map.Save(a.document, *state.Items, &error)) {
            say(stderr, QStringLiteral("%1: the exchange map could not be saved: %2").arg(native, error));
            return 1;
        }
        // Problems are printed only after both saves succeed, yet any problem or counted message
        // still makes the exit status 1.
        for (const QString& problem : r.problems)
            say(stderr, problem);
        say(stdout, r.Summary());
        return r.problems.isEmpty() && messages.errors == 0 ? 0 : 1;
    }
    if (!import) {
        // Unlike import and sync, export never creates a folder, because there would be nothing in
        // it to export.
        if (!known) {
            say(stderr, QStringLiteral("%1: no folder named \"%2\"").arg(native, a.folder));
            return 1;
        }
        // My Folders maps to the all-folders project value. Any other folder's items carry the
        // folder name itself as their Project.
        const QString project = a.folder == kFolderMyFolders ? QString(kProjectAllFolders) : a.folder;
        QList<int> indexes;
        // Items are numbered from 1 to count inclusive.
        for (int i = 1; i <= state.Items->count(); ++i) {
            if (state.Items->Item(i)->Project == project)
                indexes.append(i);
        }
        const ExportResult r = ExportItems(*state.Items, indexes, a.locations, {}, &map);
        // The map is saved only when the client did not fail. Either way the exit status then
        // rests on the counted messages.
        if (!r.clientFailed && !map.Save(a.document, *state.Items, &error)) {
            say(stderr, QStringLiteral("%1: the exchange map could not be saved: %2").arg(native, error));
            return 1;
        }
        if (messages.errors == 0)
            say(stdout, QStringLiteral("%1 items exported, %2 files written").arg(r.exported).arg(std::max(0, r.written)));
        return messages.errors == 0 ? 0 : 1;
    }

    if (!known)
        state.Settings.folders.push_back({ a.folder, QString(), false });
    ExchangeHooks hooks;
    const QString project = a.folder == kFolderMyFolders ? QString(kProjectAllFolders) : a.folder;
    int kept = 0;
    // Walks from the last item down, so Remove(i) shifts only items already visited. With 3 items,
    // removing 3 and then 2 leaves item 1 at its index.
    hooks.clearFolder = [&state, &project, &kept] {
        // Shared items stay: withdrawing them is the program's business.
        for (int i = state.Items->count(); i >= 1; --i) {
            const clsItem* item = state.Items->Item(i);
            if (item->Project != project)
                continue;
            // A zero ItemShared marks an unshared item. Any other value keeps the item and counts
            // it for the summary.
            if (item->ItemShared == 0)
                state.Items->Remove(i);
            else
                ++kept;
        }
    };
    const ImportResult r = ImportSelectedFolders(*state.Items, a.folder, a.options, a.locations, hooks, &map);
    if (r.failed)
        return 1;
    if (!WriteDocumentFile(a.document, state, &error)) {
        say(stderr, QStringLiteral("%1: the document could not be saved: %2").arg(native, error));
        return 1;
    }
    if (!map.Save(a.document, *state.Items, &error)) {
        say(stderr, QStringLiteral("%1: the exchange map could not be saved: %2").arg(native, error));
        return 1;
    }
    // The multi-argument arg fills %2 to %4. With 5 added, 2 updated and 1 kept this prints: 5
    // items imported into "Work", 2 updated (1 shared items were kept).
    say(stdout, QStringLiteral("%1 items imported into \"%2\"%3%4").arg(r.added).arg(a.folder,
        r.updated > 0 ? QStringLiteral(", %1 updated").arg(r.updated) : QString(),
        kept > 0 ? QStringLiteral(" (%1 shared items were kept)").arg(kept) : QString()));
    return messages.errors == 0 ? 0 : 1;
}

} // namespace

// Each entry takes the arguments that follow the command word and returns run's exit status.
int RunImportCommand(const QStringList& args)
{
    return run(args, Command::Import);
}

int RunExportCommand(const QStringList& args)
{
    return run(args, Command::Export);
}

int RunSyncCommand(const QStringList& args)
{
    return run(args, Command::Sync);
}
