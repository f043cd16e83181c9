/*
 * Reads and writes the binary document: a version, a date stamp, a reserved text and a flag, then
 * the item list, the folder tree and the settings block (styles, window, dialing, column widths,
 * sharing and quick-link captions). ReadDocument walks the bytes with one BinaryReader and
 * branches on the stored version, so older files skip absent fields or keep defaults. Any failure
 * resets the state and reports Unreadable with the reader's offset. WriteDocument always writes
 * the current version's layout, field for field in the order the reader expects. LoadDocumentInto
 * and SaveDocument add user messages, moving unreadable own files aside, and refusing to save over
 * paths that could not be moved; that path set, the progress handler and the before-save hook are
 * process-wide statics.
 */
#include "storage/DocumentFile.h"

#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modApplication.h"
#include "app/core/modMessages.h"
#include "model/clsItem.h"
#include "model/clsItems.h"
#include "model/clsStyle.h"
#include "model/clsStyles.h"
#include "storage/BinaryIO.h"
#include "storage/AtomicFile.h"
#include "storage/DocumentRecords.h"
#include "storage/FileRead.h"
#include "storage/modBackups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <algorithm>

#include <unistd.h>
#include <QSet>

namespace {
// These three folders are never stored in the tree: readFolders refuses any stored key equal to
// one of them.
const QString kMyFolders = QStringLiteral("My Folders");
const QString kMyAgenda = QStringLiteral("My Agenda");
const QString kMyFavorites = QStringLiteral("My Favorites");

// Function-local statics are built on first use, so setting a handler never depends on the order
// in which globals are initialised.
LoadProgress& progressHandler()
{
    static LoadProgress p;
    return p;
}

std::function<void()>& beforeSaveHook()
{
    static std::function<void()> h;
    return h;
}

// Paths whose unreadable file could not be moved aside; never saved over.
QSet<QString>& protectedPaths()
{
    static QSet<QString> s;
    return s;
}

QString absolutePath(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// Readers test "== 1", so any other stored value reads back as false.
qint16 menuFlag(bool checked)
{
    return checked ? 1 : 0;
}

bool isFixedFolder(const QString& key)
{
    return key == kMyFolders || key == kMyAgenda || key == kMyFavorites;
}

// Called before reading and on every failure path, so a read that stops partway never leaves a
// half-filled tree or a selection past its end.
void resetDocument(AppState& state)
{
    ResetDocumentState(state);
    state.Settings.folders.clear();
    state.Settings.selected = 1;
}

// A negative count fails at the count's own offset and returns 0, so the caller's loop runs zero
// times. A short read returns whatever the reader gave, and the loops stop on !ok().
qint32 readCount(BinaryReader& in, const char* field)
{
    const qint64 at = in.pos();
    const qint32 n = in.readInt32(field);
    if (in.ok() && n < 0) {
        in.fail(at, field, QStringLiteral("Invalid count %1").arg(n));
        return 0;
    }
    return n;
}

// Same pattern as readCount: the error points at the date's first byte, and 0 is returned in place
// of an invalid value.
double readDate(BinaryReader& in, const char* field)
{
    const qint64 at = in.pos();
    const double d = in.readDouble(field);
    if (in.ok() && !IsValidStoredDate(d)) {
        in.fail(at, field, QStringLiteral("Invalid date value %1").arg(d));
        return 0;
    }
    return d;
}

// The tree as stored: every folder added first, parents attached afterwards,
// so folders may come in any order. A tree the program could not have built
// (a key twice, an unknown parent, a folder inside itself) is refused.
void readFolders(BinaryReader& in, qint16 v, DocumentSettings& settings)
{
    in.setSection("folder tree");
    settings.folders.clear();
    const qint32 count = readCount(in, "folder count");
    std::vector<QString> tags;
    QHash<QString, int> index; // key -> 0-based folder
    for (qint32 f = 0; f < count && in.ok(); ++f) {
        in.setSection("folder", f + 1);
        const qint64 at = in.pos();
        FolderNode node;
        node.key = in.readText("key");
        QString tag;
        // Before version 28 there is no tag, only four texts that are skipped. The tag then stays
        // empty, so each folder ends up at the top level with its expanded flag left at its
        // default.
        if (v >= 28) {
            tag = in.readText("tag");
        } else {
            for (int skip = 0; skip < 4; ++skip)
                in.skipText("reserved text");
        }
        // Checked before validation so a truncated key is reported as a read error, not as an
        // invalid name.
        if (!in.ok())
            break;
        if (node.key.isEmpty() || isFixedFolder(node.key) || index.contains(node.key)) {
            in.fail(at, "key", QStringLiteral("Invalid or repeated folder name \"%1\"").arg(node.key));
            break;
        }
        // The index records each key's position in folders; the parent links and the cycle walk
        // look keys up through it.
        index.insert(node.key, static_cast<int>(settings.folders.size()));
        settings.folders.push_back(node);
        tags.push_back(tag);
    }
    if (!in.ok())
        return;

    for (size_t f = 0; f < settings.folders.size(); ++f) {
        FolderNode& node = settings.folders[f];
        const QString& tag = tags[f];
        // A tag is the expanded flag followed by the parent key: "1Work" means expanded under
        // Work, "0" means collapsed at the top. A parent of "My Folders" is stored as empty, as
        // parentKeyOf writes it.
        const QString parent = tag.size() > 1 ? tag.mid(1) : QString();
        if (!parent.isEmpty() && parent != kMyFolders) {
            if (!isFixedFolder(parent) && !index.contains(parent)) {
                // The tag's offset was not kept, so the error is reported at the reader's current
                // position, under the folder's own section name.
                in.setSection("folder", static_cast<qint64>(f) + 1);
                in.fail(in.pos(), "tag",
                    QStringLiteral("Unknown parent folder \"%1\" of \"%2\"").arg(parent, node.key));
                return;
            }
            node.parent = parent;
        }
        if (!tag.isEmpty())
            node.expanded = tag.at(0) == QLatin1Char('1');
    }
    // A folder inside itself: each walk up the parents stops at the first
    // folder an earlier walk cleared, so every folder is visited once however
    // deep the tree is.
    std::vector<int> walk(settings.folders.size(), 0); // 0 unseen, -1 cleared, else walk number
    std::vector<size_t> path;
    // Example: with A's parent B and B's parent A, walk 1 stamps A, moves to B and stamps it, then
    // reaches A again with stamp 1 and fails. A parent not in the index, a fixed folder for
    // instance, ends the walk.
    for (size_t start = 0; start < settings.folders.size(); ++start) {
        const int stamp = static_cast<int>(start) + 1;
        path.clear();
        size_t f = start;
        for (;;) {
            if (walk[f] == -1)
                break;
            if (walk[f] == stamp) {
                in.fail(in.pos(), "tag",
                    QStringLiteral("Folder \"%1\" lies inside itself").arg(settings.folders[f].key));
                return;
            }
            walk[f] = stamp;
            path.push_back(f);
            const auto parent = index.constFind(settings.folders[f].parent);
            if (parent == index.cend())
                break;
            f = static_cast<size_t>(parent.value());
        }
        for (size_t p : path)
            walk[p] = -1;
    }

    // Valid positions are 1 to folders+3 (the three fixed folders come first): with two stored
    // folders, 1 to 5. Anything else, or a file older than version 28, keeps 1.
    settings.selected = 1;
    if (v >= 28) {
        in.setSection("folder tree");
        const qint32 selected = in.readInt32("selected");
        if (selected >= 1 && selected <= static_cast<qint32>(settings.folders.size()) + 3)
            settings.selected = selected;
    }
}

void readStyles(BinaryReader& in, qint16 v, clsStyles& styles)
{
    in.setSection("style list");
    const qint32 count = readCount(in, "style count");
    for (qint32 s = 0; s < count && in.ok(); ++s) {
        in.setSection("style", s + 1);
        // A record that reads without error but yields no style is skipped; the loop still
        // advances by one record.
        if (auto style = ReadStyleRecord(in, v))
            styles.Add(std::move(style));
    }
}

// Each conditional read matches a field that exists only from that version on. Reserved values are
// read and thrown away so that the following fields stay aligned.
void readColumnBlock(BinaryReader& in, qint16 v, AppState& state)
{
    in.setSection("column block");
    auto& w = state.ColumnWidths;
    w[WidthSubject] = in.readInt16("WidthSubject");
    in.readInt16("reserved width");
    w[WidthDate] = in.readInt16("WidthDate");
    w[WidthTime] = in.readInt16("WidthTime");
    w[WidthContactSubject] = in.readInt16("WidthContactSubject");
    if (v >= 15)
        w[WidthName] = in.readInt16("WidthName");
    w[WidthSpare] = in.readInt16("spare width");
    w[WidthHome] = in.readInt16("WidthHome");
    w[WidthFax] = in.readInt16("WidthFax");
    w[WidthCell] = in.readInt16("WidthCell");
    w[WidthPager] = in.readInt16("WidthPager");
    w[WidthWork] = in.readInt16("WidthWork");
    if (v >= 18) {
        w[WidthWebSubject] = in.readInt16("WidthWebSubject");
        w[WidthURL] = in.readInt16("WidthURL");
        w[WidthUsername] = in.readInt16("WidthUsername");
        w[WidthPassword] = in.readInt16("WidthPassword");
    }
    if (v >= 63)
        w[WidthFolder] = in.readInt16("WidthFolder");
    if (v >= 22)
        in.readInt16("reserved 18");
    in.readInt16("reserved 19");
    if (v >= 23)
        state.Settings.mnuFileSynchronize = in.readInt16("share my items") == 1;
    if (v >= 64)
        state.Settings.mnuOptionsSubfolders = in.readInt16("show subfolder items") == 1;
    if (v >= 66)
        in.readInt16("reserved 22");
    if (v >= 26)
        in.readInt16("reserved 23");
    if (v >= 29)
        in.readInt16("reserved 24");
    if (v >= 25)
        in.readInt16("reserved 25");
    // Only versions 27 to 35 carry this block of 18 extra int16 values.
    if (v > 26 && v < 36)
        in.skip(18 * 2, "reserved 26");
}

// Fields 7 to 34 of the file.
void readSettings(BinaryReader& in, qint16 v, AppState& state)
{
    DocumentSettings& s = state.Settings;
    in.setSection("settings");
    // The order here must match writeSettings exactly; one field too many or too few shifts every
    // later read.
    if (v >= 38)
        in.skipText("reserved field 7");
    if (v >= 39) {
        s.mnuOptionsFilter = in.readInt16("find on") == 1;
        s.TextFilter = in.readText("find text");
    } else {
        s.mnuOptionsFilter = false;
        s.TextFilter.clear();
    }
    if (!in.ok())
        return;
    // The style list sits in the middle of the settings block, after the find text and before the
    // window state.
    readStyles(in, v, *state.Styles);
    if (!in.ok())
        return;
    in.setSection("settings");
    s.mainWindowState = in.readInt16("main window state");
    if (v < 30)
        in.readInt16("reserved field 12");
    else
        in.readInt32("reserved field 12");
    if (v >= 44)
        in.readInt16("reserved field 13");
    // An out-of-range view, or a file older than version 41, gives view 1; writeSettings applies
    // the same 1–9 clamp.
    if (v >= 41) {
        s.view = 1;
        const qint16 view = in.readInt16("view");
        if (view >= 1 && view <= 9)
            s.view = view;
    }
    if (v >= 48) {
        state.DialAreaCode = in.readText("DialAreaCode");
        state.DialAlwaysAreaCode = in.readInt16("DialAlwaysAreaCode");
        state.DialPrefix = in.readText("DialPrefix");
        state.DialPort = in.readInt16("DialPort");
    }
    if (v >= 49)
        state.DialLongDistance = in.readText("DialLongDistance");
    if (v >= 51)
        state.DialDelay = in.readInt16("DialDelay");
    if (v >= 33)
        s.listLeft = in.readInt32("list left edge");
    if (v < 31)
        in.skip(4 * 2, "reserved field 22");
    if (v >= 12)
        readColumnBlock(in, v, state);
    in.setSection("settings");
    if (v < 32)
        in.skip(2 * 2, "reserved field 24");
    in.skip(2 * 2, "reserved field 25");
    if (v < 32)
        in.skip(5 * 2, "reserved field 26");
    in.skipText("reserved field 27");
    in.skipText("reserved field 27");
    if (v >= 13)
        in.readInt16("reserved field 28");
    if (v >= 17)
        in.readDouble("reserved field 29");
    if (v >= 20) {
        state.SharedFilePath = in.readText("SharedFilePath");
        state.LastShareTime = readDate(in, "LastShareTime");
    }
    if (v >= 22)
        in.skipText("reserved field 32");
    // Always ten entries. Files older than version 42 fill none of them and files older than 47
    // fill only the first five; the rest stay empty.
    s.quickLinkCaptions.resize(10);
    if (v >= 42) {
        for (int i = 0; i < 5; ++i)
            s.quickLinkCaptions[i] = in.readText("quick-link caption");
    }
    if (v >= 47) {
        for (int i = 5; i < 10; ++i)
            s.quickLinkCaptions[i] = in.readText("quick-link caption");
    }
}

// Writes the settings in the current version's layout, putting zeros or empty texts where
// readSettings skips reserved fields.
void writeSettings(BinaryWriter& out, const AppState& state)
{
    const DocumentSettings& s = state.Settings;
    out.writeText(QString());
    out.writeInt16(menuFlag(s.mnuOptionsFilter));
    out.writeText(s.TextFilter);

    out.writeInt32(state.Styles ? state.Styles->count() : 0);
    for (int i = 1; state.Styles && i <= state.Styles->count(); ++i)
        WriteStyleRecord(out, *state.Styles->Item(i));

    out.writeInt16(s.mainWindowState);
    // The reserved field 12 is written as an int32, which is what readers expect from version 30
    // on.
    out.writeInt32(0);
    out.writeInt16(0);
    out.writeInt16(s.view >= 1 && s.view <= 9 ? s.view : 1);
    out.writeText(state.DialAreaCode);
    out.writeInt16(state.DialAlwaysAreaCode);
    out.writeText(state.DialPrefix);
    out.writeInt16(state.DialPort);
    out.writeText(state.DialLongDistance);
    out.writeInt16(state.DialDelay);
    out.writeInt32(s.listLeft);

    const auto& w = state.ColumnWidths;
    out.writeInt16(w[WidthSubject]);
    // A fixed value fills the "reserved width" slot that readColumnBlock reads and discards.
    out.writeInt16(3000);
    // Relies on the enum values from WidthDate through WidthFolder being consecutive and in the
    // same order in which readColumnBlock reads them.
    for (int c = WidthDate; c <= WidthFolder; ++c)
        out.writeInt16(w[static_cast<size_t>(c)]);
    out.writeInt16(0);
    out.writeInt16(0);
    out.writeInt16(menuFlag(s.mnuFileSynchronize));
    out.writeInt16(menuFlag(s.mnuOptionsSubfolders));
    // Four zeros stand for reserved fields 22 to 25, which the current version reads.
    for (int r = 0; r < 4; ++r)
        out.writeInt16(0);

    // Reserved field 25 (two int16 values), then the two reserved texts of field 27, then fields
    // 28 and 29.
    out.writeInt16(0);
    out.writeInt16(0);
    out.writeText(QString());
    out.writeText(QString());
    out.writeInt16(0);
    out.writeDouble(0);
    out.writeText(state.SharedFilePath);
    out.writeDouble(state.LastShareTime);
    out.writeText(QString());
    for (int i = 0; i < 10; ++i)
        out.writeText(i < s.quickLinkCaptions.size() ? s.quickLinkCaptions.at(i) : QString());
}

// Positions 1–3 and any position past the tree return empty, and stored folders start at position
// 4. A folder with no parent reports "My Folders": with folders [A, B under A], position 4 gives
// "My Folders" and position 5 gives "A".
QString parentKeyOf(const DocumentSettings& s, int position)
{
    if (position < 4 || position > static_cast<int>(s.folders.size()) + 3)
        return {};
    const QString& parent = s.folders[static_cast<size_t>(position - 4)].parent;
    return parent.isEmpty() ? kMyFolders : parent;
}

// The files the program itself writes again later: those must not stay where
// an empty document would be saved over them.
bool isOwnFile(const QString& path)
{
    const QString abs = absolutePath(path);
    if (!App().DocumentPath.isEmpty() && abs == absolutePath(App().DocumentPath))
        return true;
    return IsDailyBackupPath(abs);
}

// Moves an unreadable own file out of the way of the next save, before the
// user hears of it: a session that ends while the message is up must find the
// bytes already safe. Returns the sentence the message adds.
QString keepUnreadableFile(const QString& path)
{
    if (!isOwnFile(path))
        return {};
    const QString target = UnreadableCopyPath(path);
    if (QFile::rename(path, target))
        return QStringLiteral("The document that could not be read has been kept as \"%1\". "
                              "Nimbledesk goes on with an empty document.")
            .arg(QDir::toNativeSeparators(target));
    // When the rename fails, the path is recorded so that SaveDocument refuses it for the rest of
    // the process.
    protectedPaths().insert(absolutePath(path));
    return QStringLiteral("The document \"%1\" could not be read and could not be moved aside. "
                          "Nimbledesk will not save over it during this session.")
        .arg(QDir::toNativeSeparators(path));
}

void showLoadError(const QString& message, const QString& kept, int icon)
{
    // The sentence about the kept file is joined on after a blank line ("\r\r").
    ShowMessage(kept.isEmpty() ? message : message + QStringLiteral("\r\r") + kept, icon, QStringLiteral("Error"));
}
} // namespace

void SetLoadProgressHandler(LoadProgress progress)
{
    progressHandler() = std::move(progress);
}

void SetBeforeSaveHook(std::function<void()> hook)
{
    beforeSaveHook() = std::move(hook);
}

// The place callback decides how each item is inserted. A progress display runs only when there
// are items and a begin callback exists, and only for an older file (an upgrade) or at a startup
// that is not minimised. end is still called when reading stops early on an error.
void ReadItemList(BinaryReader& in, qint16 v, bool sharedMode,
    const std::function<void(std::unique_ptr<clsItem>)>& place, const LoadProgress* progress)
{
    in.setSection("item list");
    const qint32 count = readCount(in, "item count");
    const bool splash = count > 0 && progress && progress->begin
        && (v < kDocumentVersion || (!App().Running && !App().Settings.mnuOptionsMinimized));
    if (splash)
        progress->begin(count, v < kDocumentVersion);
    for (qint32 i = 0; i < count && in.ok(); ++i) {
        if (splash && progress->step)
            progress->step();
        in.setSection("item", i + 1);
        if (auto item = ReadItemRecord(in, v, sharedMode))
            place(std::move(item));
    }
    if (splash && progress->end)
        progress->end();
}

DocumentReadResult ReadDocument(const QByteArray& bytes, AppState& state, const LoadProgress* progress)
{
    DocumentReadResult result;
    resetDocument(state);
    state.FileVersion = 0;
    // Fewer than two bytes cannot hold the int16 version.
    if (bytes.size() < 2) {
        result.status = DocumentReadResult::NotADocument;
        return result;
    }

    BinaryReader in(bytes);
    // A document's texts live as long as its items: no reason to give each
    // its own allocation.
    in.useTextBlocks();
    in.setSection("header");
    const qint16 v = in.readInt16("version");
    state.FileVersion = v;
    // The version is recorded before it is checked, so the TooNew message can name it.
    result.version = v;
    if (v >= 83) {
        const qint64 at = in.pos();
        const double stamp = in.readDouble("date stamp");
        if (in.ok() && !IsValidStoredDate(stamp))
            in.fail(at, "date stamp", QStringLiteral("Invalid date value %1").arg(stamp));
        // Only a file of exactly the current version keeps its stamp; older stamps are read and
        // dropped.
        if (v == kDocumentVersion && in.ok() && v <= kDocumentVersion)
            state.DocumentStamp = stamp;
    }
    if (v <= 0) {
        resetDocument(state);
        result.status = DocumentReadResult::NotADocument;
        return result;
    }
    if (v > kDocumentVersion) {
        resetDocument(state);
        result.status = DocumentReadResult::TooNew;
        return result;
    }

    DocumentSettings& s = state.Settings;
    in.skipText("reserved field 3");
    if (v >= 80)
        s.mnuOptionsMinimized = in.readInt16("start in notification area") == 1;
    s.mnuOptionsMinimized = true;

    if (in.ok()) {
        clsItems& items = *state.Items;
        // Files of the current version are appended in stored order. Older ones go through
        // AddFromFile.
        if (v == kDocumentVersion)
            ReadItemList(
                in, v, false, [&items](std::unique_ptr<clsItem> it) { items.Append(std::move(it)); },
                progress);
        else
            ReadItemList(
                in, v, false, [&items](std::unique_ptr<clsItem> it) { items.AddFromFile(std::move(it)); },
                progress);
    }
    if (in.ok())
        readFolders(in, v, s);
    if (in.ok())
        readSettings(in, v, state);

    // One check covers every section: any reader failure, wherever it happened, resets the state,
    // and the error text and byte offset are passed back.
    if (!in.ok()) {
        resetDocument(state);
        result.status = DocumentReadResult::Unreadable;
        result.error = in.errorString();
        result.errorOffset = in.errorOffset();
        return result;
    }
    // Bytes left after the last field are counted and reported, but they do not make the file
    // unreadable.
    result.trailingBytes = in.remaining();

    clsItems& items = *state.Items;
    // Runs only after the whole file has read cleanly, using the file's version for
    // ConvertOldItem, and then computes each item's next alarm.
    for (int i = 1; i <= items.count(); ++i) {
        clsItem* it = items.Item(i);
        ConvertOldItem(*it, v);
        it->SetNextAlarm();
    }
    result.status = DocumentReadResult::Ok;
    return result;
}

// The count written includes the held items, so a reader sees one list with them merged in sort
// order.
bool WriteDocument(QIODevice& device, const AppState& state, QString* error)
{
    BinaryWriter out(&device);
    const DocumentSettings& s = state.Settings;
    out.writeInt16(kDocumentVersion);
    out.writeDouble(state.DocumentStamp);
    out.writeText(QString());
    out.writeInt16(menuFlag(s.mnuOptionsMinimized));

    const int count = state.Items ? state.Items->count() : 0;
    // Held items go where Add will put them back: before the first item that
    // does not sort ahead of them.
    std::vector<const clsItem*> held = state.HeldItems;
    // The stable sort keeps held items that compare equal in their given order.
    std::stable_sort(held.begin(), held.end(),
        [](const clsItem* a, const clsItem* b) { return clsItems::CompareItems(*a, *b) < 0; });
    out.writeInt32(count + static_cast<qint32>(held.size()));
    auto next = held.cbegin();
    // Stops as soon as the writer reports an error; flush then returns the failure.
    for (int i = 1; i <= count && out.ok(); ++i) {
        const clsItem& item = *state.Items->Item(i);
        // With list items a and c and held item b, the order written is a, b, c. A held item that
        // compares equal to a list item goes before it.
        for (; next != held.cend() && clsItems::CompareItems(**next, item) <= 0; ++next)
            WriteItemRecord(out, **next);
        WriteItemRecord(out, item);
    }
    for (; next != held.cend() && out.ok(); ++next)
        WriteItemRecord(out, **next);

    out.writeInt32(static_cast<qint32>(s.folders.size()));
    for (size_t f = 0; f < s.folders.size(); ++f) {
        const FolderNode& node = s.folders[f];
        out.writeText(node.key);
        // Writes the tag in the format readFolders parses: the expanded flag, then the parent key.
        out.writeText((node.expanded ? QStringLiteral("1") : QStringLiteral("0"))
            + parentKeyOf(s, static_cast<int>(f) + 4));
    }
    out.writeInt32(s.selected);

    writeSettings(out, state);
    const bool ok = out.flush();
    if (!ok && error)
        *error = out.errorString();
    return ok;
}

bool SaveDocument(const QString& path)
{
    // The hook runs before any check, including for a path that will then be refused.
    if (beforeSaveHook())
        beforeSaveHook()();

    auto fail = [&path](const QString& why) {
        ShowMessage(QStringLiteral("The document could not be saved to \"%1\": %2")
                        .arg(QDir::toNativeSeparators(path), why),
            vbCritical, QStringLiteral("Error"));
        return false;
    };
    // A path whose unreadable file could not be moved aside is refused for the rest of the
    // process.
    if (protectedPaths().contains(absolutePath(path)))
        return fail(QStringLiteral("the unreadable document there is kept."));

    // The temporary file is owner-only from its creation: the document holds
    // the user's passwords.
    AtomicFile file(path);
    QString error;
    if (!file.open())
        return fail(file.errorString());
    if (!WriteDocument(file, App(), &error)) {
        // Only a successful WriteDocument reaches commit; a failed write is cancelled instead.
        file.cancel();
        return fail(error);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

// Returns 1 on success and 0 on any failure, loading into the global application state.
int LoadDocument(const QString& path)
{
    return LoadDocumentInto(path, App());
}

int LoadDocumentInto(const QString& path, AppState& state)
{
    resetDocument(state);

    // A file that is there but cannot be opened or read is as much at risk
    // from the next save as a damaged one; only a missing file is not. A
    // device, a pipe or a file past the size cap is refused unread.
    FileReadResult read = ReadRegularFile(path);
    if (read.status != FileReadResult::Ok) {
        // A missing file is not moved aside, but its error is still shown.
        const QString kept = read.status != FileReadResult::Missing ? keepUnreadableFile(path) : QString();
        showLoadError(QStringLiteral("The document \"%1\" could not be opened: %2")
                          .arg(QDir::toNativeSeparators(path), read.error),
            kept, vbCritical);
        return 0;
    }
    const QByteArray bytes = std::move(read.bytes);

    const LoadProgress* progress = &progressHandler();
    const DocumentReadResult r = ReadDocument(bytes, state, progress);
    switch (r.status) {
    case DocumentReadResult::Ok:
        return 1;
    // Fewer than two bytes, or a two-byte file holding version 0 or less, lands here.
    case DocumentReadResult::NotADocument:
        // An empty file and a bare version 0 fail silently. A single byte is
        // a damaged document like any other.
        if (bytes.size() == 1) {
            const QString kept = keepUnreadableFile(path);
            showLoadError(QStringLiteral("The document \"%1\" could not be read. It holds a single byte.")
                              .arg(QDir::toNativeSeparators(path)),
                kept, vbCritical);
        } else if (bytes.size() > 2) {
            // A file that holds more than the version is still the user's.
            const QString kept = keepUnreadableFile(path);
            if (!kept.isEmpty())
                ShowMessage(kept, vbExclamation, QStringLiteral("Nimbledesk"));
        }
        return 0;
    // A document from a newer version is moved aside as well, so that a save from this version
    // does not overwrite it.
    case DocumentReadResult::TooNew: {
        const QString kept = keepUnreadableFile(path);
        showLoadError(QStringLiteral("Your Nimbledesk version is incompatible with the document version (%1).")
                              .arg(r.version)
                + QLatin1Char('\r') + QStringLiteral("Updgrade to the latest Nimbledesk version and try again."),
            kept, vbExclamation);
        return 0;
    }
    case DocumentReadResult::Unreadable: {
        const QString kept = keepUnreadableFile(path);
        showLoadError(QStringLiteral("The document \"%1\" could not be read. %2.")
                          .arg(QDir::toNativeSeparators(path), r.error),
            kept, vbCritical);
        return 0;
    }
    }
    return 0;
}

// Returns true when the path still exists after the attempt (a dangling symbolic link included),
// so true means the file was not removed.
bool RemoveFile(const QString& path)
{
    QFile::remove(path);
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// Uses the folder positions of the global application state; see parentKeyOf.
QString ParentFolderKey(int position)
{
    return parentKeyOf(App().Settings, position);
}

// Builds path + ".unreadable-" + the clock's yyyyMMdd-HHmmss time. If that name is taken, "-2",
// "-3" and so on are tried. The symbolic-link test catches dangling links that exists() reports as
// absent.
QString UnreadableCopyPath(const QString& path)
{
    const QString base
        = path + QStringLiteral(".unreadable-") + Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}
