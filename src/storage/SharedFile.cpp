#include "storage/SharedFile.h"

#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/DocumentLock.h"
#include "app/core/modDates.h"
#include "app/core/modMessages.h"
#include "model/FolderNodes.h"
#include "model/ItemVocabulary.h"
#include "model/clsItem.h"
#include "model/clsItems.h"
#include "model/clsURL.h"
#include "model/clsURLs.h"
#include "storage/AtomicFile.h"
#include "storage/BinaryIO.h"
#include "storage/DocumentFile.h"
#include "storage/DocumentRecords.h"
#include "storage/FileRead.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>


namespace {
const QString kUpdatingStatus = QStringLiteral("Updating shared items...");

bool allZero(const QByteArray& bytes)
{
    for (char c : bytes) {
        if (c != 0)
            return false;
    }
    return true;
}

// The stored folder list of a state without a folder tree window: an item's
// folder is added under "My Folders" unless some folder already has its name.
class StoredFolders
{
public:
    explicit StoredFolders(DocumentSettings& settings)
        : m_settings(settings)
    {
    }

    void ensure(const QString& key)
    {
        if (key.isEmpty() || key == kProjectAllFolders || FolderNodes::IsFixedFolder(key))
            return;
        if (!m_loaded) {
            for (const FolderNode& f : m_settings.folders)
                m_keys.insert(f.key);
            m_loaded = true;
        }
        if (m_keys.contains(key))
            return;
        m_keys.insert(key);
        m_settings.folders.push_back(FolderNode { key, QString(), false });
    }

private:
    DocumentSettings& m_settings;
    QSet<QString> m_keys;
    bool m_loaded = false;
};

// Keeps the idle flag clear while the merge works and puts it back after.
class MergeIdle
{
public:
    MergeIdle(AppState& state, const SharingHooks& hooks)
        : m_state(state)
        , m_hooks(hooks)
    {
        m_state.Idle = false;
        if (m_hooks.ShowStatus)
            m_hooks.ShowStatus(kUpdatingStatus);
    }
    ~MergeIdle()
    {
        m_state.Idle = true;
        if (m_hooks.ShowStatus)
            m_hooks.ShowStatus(QString());
    }
    MergeIdle(const MergeIdle&) = delete;
    MergeIdle& operator=(const MergeIdle&) = delete;

private:
    AppState& m_state;
    const SharingHooks& m_hooks;
};

// Removes every item for which drop is true, all in one pass: the same items
// as rescanning from the start after each removal.
template<typename Drop>
int removeWhere(clsItems& items, Drop drop)
{
    std::vector<int> positions;
    for (int i = 1; i <= items.count(); ++i) {
        if (drop(*items.Item(i)))
            positions.push_back(i);
    }
    const int removed = static_cast<int>(positions.size());
    if (removed > 0)
        items.ReplaceBatch(std::move(positions), {});
    return removed;
}

std::unique_ptr<QLockFile> lockShared(const QString& sharedPath, int timeoutMs, LockFailure* failure)
{
    // A live holder keeps its OS lock and is never broken into; the age only
    // matters for a lock left on another machine by a program that died.
    return TakeLockFile(SharedLockPath(sharedPath), kSharedLockStaleMs, false, failure, timeoutMs);
}

template<typename T>
int order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A total order of what participants store of an item, so that every machine
// picks the same copy of two made within one second. Only what the user wrote
// counts: the sharing state, the list's visibility, the quick link, the
// editor's window state and page are this machine's own, and the next alarm
// is derived again at every load and moved by Snooze.
constexpr const QString clsItem::*kContentTexts[] = { &clsItem::subject, &clsItem::RichString,
    &clsItem::Project, &clsItem::priority, &clsItem::RepeatType, &clsItem::xReminder, &clsItem::WebURL,
    &clsItem::WebUsername, &clsItem::WebPassword, &clsItem::ContactName, &clsItem::ContactStreet,
    &clsItem::ContactCity, &clsItem::ContactState, &clsItem::ContactZip, &clsItem::ContactEmailHome,
    &clsItem::ContactEmailWork, &clsItem::ContactEmailAlt, &clsItem::ContactPhoneHome,
    &clsItem::ContactPhoneWork, &clsItem::ContactPhoneAlt, &clsItem::ContactPhoneCell,
    &clsItem::ContactPhonePager, &clsItem::ContactPhoneFax };

int compareContent(const clsItem& a, const clsItem& b)
{
    for (const auto field : kContentTexts) {
        if (const int c = (a.*field).compare(b.*field))
            return c < 0 ? -1 : 1;
    }
    const qint16 clsItem::*flags[] = { &clsItem::Done, &clsItem::HasDate, &clsItem::hasTime,
        &clsItem::xDuration, &clsItem::WebDefault, &clsItem::WebTabs };
    for (const auto field : flags) {
        if (const int c = order(a.*field, b.*field))
            return c;
    }
    if (const int c = order(a.RichBackground, b.RichBackground))
        return c;
    if (const int c = order(a.DateStart, b.DateStart))
        return c;
    const int na = a.colURLs ? a.colURLs->count() : 0;
    const int nb = b.colURLs ? b.colURLs->count() : 0;
    for (int i = 1; i <= na && i <= nb; ++i) {
        const clsURL* ua = a.colURLs->Item(i);
        const clsURL* ub = b.colURLs->Item(i);
        if (const int c = ua->name.compare(ub->name))
            return c < 0 ? -1 : 1;
        if (const int c = ua->url.compare(ub->url))
            return c < 0 ? -1 : 1;
    }
    return order(na, nb);
}

// A withdrawn local item always stays; otherwise the later ItemDate, compared
// to the second. Two copies of the same second: the content that sorts first,
// the same choice on every machine, so that all participants settle on it.
// sameContent, when given, tells whether a tie was between equal copies,
// from the one comparison the tie needs anyway.
bool incomingWins(const clsItem& local, const clsItem& incoming, bool* sameContent = nullptr)
{
    if (local.ItemShared == SharedWithdrawn)
        return false;
    const int c = CompareDateTimes(incoming.ItemDate, local.ItemDate);
    if (c != 0)
        return c > 0;
    const int content = compareContent(incoming, local);
    if (sameContent)
        *sameContent = content == 0;
    return content < 0;
}

// AddShared for every record of the file, in file order, with the same
// result: every key is looked up before the collection changes, the losing
// local copies are removed from the last position back, and the winners are
// added as one batch, in file order. One record at a time would renumber the
// collection after every insertion.
struct Placement
{
    int added = 0;
    // Something here that the file lacks: a local copy that won with other
    // content, a private copy that keeps a key, or a key twice in the file.
    bool fileDiffers = false;
};

// The local copies are scattered over memory and each comparison would wait
// for its item, then for each of its texts: fetch the item a few records
// ahead, and its texts a little later, once their addresses are at hand.
void prefetchObject(const clsItem* item)
{
    const char* p = reinterpret_cast<const char*>(item);
    for (size_t offset = 0; offset < sizeof(clsItem); offset += 64)
        __builtin_prefetch(p + offset);
}

void prefetchTexts(const clsItem* item)
{
    for (const auto field : kContentTexts)
        __builtin_prefetch((item->*field).constData());
}

Placement placeShared(clsItems& items, std::vector<std::unique_ptr<clsItem>>& incoming, quint32 merge,
    const std::function<void(const QString& key)>& ensureFolder)
{
    Placement placed;
    QHash<QString, size_t> winner; // key -> the incoming record holding it now
    winner.reserve(static_cast<qsizetype>(incoming.size()));
    std::vector<int> replaced;
    // The collection does not change before the end: every key is looked up
    // first, so that the loop below can fetch the local copies ahead.
    std::vector<int> found(incoming.size());
    for (size_t i = 0; i < incoming.size(); ++i)
        found[i] = items.FindByKey(incoming[i]->ItemKey);
    constexpr size_t kObjectAhead = 8;
    constexpr size_t kTextsAhead = 4;
    for (size_t i = 0; i < incoming.size(); ++i) {
        if (i + kObjectAhead < found.size() && found[i + kObjectAhead] > 0)
            prefetchObject(items.Item(found[i + kObjectAhead]));
        if (i + kTextsAhead < found.size() && found[i + kTextsAhead] > 0)
            prefetchTexts(items.Item(found[i + kTextsAhead]));
        clsItem& in = *incoming[i];
        const auto w = winner.find(in.ItemKey);
        if (w != winner.end()) {
            // A key twice in the file: the first copy is in place by now.
            placed.fileDiffers = true;
            if (!incomingWins(*incoming[w.value()], in)) {
                incoming[w.value()]->TempFlag = -1;
                incoming[w.value()]->ShareSeen = merge;
                incoming[i].reset();
                continue;
            }
            in.QuickLinkIndex = incoming[w.value()]->QuickLinkIndex;
            incoming[w.value()].reset();
            w.value() = i;
        } else {
            if (const int p = found[i]; p > 0) {
                clsItem* local = items.Item(p);
                bool same = false;
                if (!incomingWins(*local, in, &same)) {
                    local->TempFlag = -1;
                    local->ShareSeen = merge;
                    // Only a tie between equal copies leaves the file as it is.
                    if (local->ItemShared != SharedInFile || !same)
                        placed.fileDiffers = true;
                    incoming[i].reset();
                    continue;
                }
                replaced.push_back(p);
                // The button is this machine's: the partner's copy takes it over.
                in.QuickLinkIndex = local->QuickLinkIndex;
            }
            winner.insert(in.ItemKey, i);
        }
        if (ensureFolder)
            ensureFolder(in.Project);
        ++placed.added;
    }
    for (auto& in : incoming) {
        if (in) {
            in->TempFlag = -1;
            in->ShareSeen = merge;
        }
    }
    // The local copies that lost leave in the same pass the winners arrive.
    items.ReplaceBatch(std::move(replaced), std::move(incoming));
    return placed;
}

// Removes the items the file no longer holds (shared here, not seen in the
// file) and returns whether writing the shared items now would give the file
// the same items it holds: nothing marked or withdrawn here, every shared
// item taken from the file or equal to its copy there, and the file in the
// current version. One pass over the collection for both, which also clears
// the marks of the shared items that stay.
bool removeGoneAndCheck(clsItems& items, quint32 merge, const Placement& placed,
    const SharedFileContents& contents, size_t fileRecords, int* removed)
{
    std::vector<int> gone;
    bool ownChanges = false;
    size_t shared = 0;
    items.ForEach([&](int i, clsItem& it) {
        switch (it.ItemShared) {
        case SharedInFile:
            if (it.ShareSeen != merge) {
                gone.push_back(i);
            } else {
                ++shared;
                it.TempFlag = 0;
            }
            break;
        case SharedMarked:
        case SharedWithdrawn:
            ownChanges = true;
            break;
        default:
            break;
        }
    });
    *removed = static_cast<int>(gone.size());
    if (!gone.empty())
        items.ReplaceBatch(std::move(gone), {});
    return !ownChanges && !placed.fileDiffers && contents.version == kSharedFileVersion
        && contents.trailingBytes == 0 && shared == fileRecords;
}

// The rewrite itself; the caller holds the lock. The document changes only
// once the new file has replaced the old one. When the file already holds
// exactly these bytes it is left as it is: participants that have nothing
// new do not rewrite the file on the network at every merge.
WriteResult writeLocked(AppState& state, const QByteArray* current = nullptr)
{
    WriteResult result;
    clsItems& items = *state.Items;
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        WriteSharedItems(buffer, items);
    }
    if (!current || *current != bytes) {
        // We hold the lock: a temporary from before it is a killed writer's.
        RemoveStaleTemporaries(
            state.SharedFilePath, QFileInfo(SharedLockPath(state.SharedFilePath)).lastModified());
        // Other participants read the file: it keeps its mode.
        AtomicFile file(state.SharedFilePath, AtomicFile::Mode::KeepExisting);
        if (!file.open() || file.write(bytes) != bytes.size() || !file.commit()) {
            result.errorNumber = file.systemError();
            result.error = file.errorString();
            file.cancel();
            return result;
        }
    }

    result.withdrawn = removeWhere(items, [](const clsItem& it) { return it.ItemShared == SharedWithdrawn; });
    for (int i = 1; i <= items.count(); ++i) {
        clsItem* it = items.Item(i);
        if (it->ItemShared > 0) {
            it->ItemShared = SharedInFile;
            it->TempFlag = 0;
            ++result.written;
        }
    }
    result.ok = true;
    return result;
}
} // namespace

SharedFileContents ReadSharedFile(const QByteArray& bytes)
{
    SharedFileContents result;
    if (allZero(bytes)) {
        result.status = SharedFileContents::Empty;
        return result;
    }
    BinaryReader in(bytes);
    in.setSection("header");
    const qint16 v = in.readInt16("version");
    result.version = v;
    if (!in.ok() || v <= 0) {
        // Only a file holding nothing counts as empty; anything else here is
        // damage, and rewriting it would drop every participant's items.
        result.status = SharedFileContents::Unreadable;
        result.error = in.ok() ? QStringLiteral("Invalid version %1 at byte 0").arg(v) : in.errorString();
        result.errorOffset = in.ok() ? 0 : in.errorOffset();
        return result;
    }
    if (v > kSharedFileVersion) {
        result.status = SharedFileContents::TooNew;
        return result;
    }

    std::vector<std::unique_ptr<clsItem>> items;
    QString keyError;
    qint64 keyErrorAt = -1;
    ReadItemList(in, v, true, [&](std::unique_ptr<clsItem> item) {
        // A keyless record could never be matched again and would be added
        // anew at every merge.
        if (item->ItemKey.isEmpty() && keyError.isEmpty()) {
            keyError = QStringLiteral("Item %1 has no key").arg(items.size() + 1);
            keyErrorAt = in.pos();
        }
        ConvertOldItem(*item, v);
        item->ItemShared = SharedInFile;
        items.push_back(std::move(item));
    });
    if (!in.ok() || !keyError.isEmpty()) {
        result.status = SharedFileContents::Unreadable;
        result.error = in.ok() ? keyError : in.errorString();
        result.errorOffset = in.ok() ? keyErrorAt : in.errorOffset();
        return result;
    }
    result.items = std::move(items);
    result.trailingBytes = in.remaining();
    result.status = SharedFileContents::Ok;
    return result;
}

bool WriteSharedItems(QIODevice& device, const clsItems& items, QString* error)
{
    BinaryWriter out(&device);
    out.writeInt16(kSharedFileVersion);
    qint32 count = 0;
    for (int i = 1; i <= items.count(); ++i) {
        if (items.Item(i)->ItemShared > 0)
            ++count;
    }
    out.writeInt32(count);
    for (int i = 1; i <= items.count() && out.ok(); ++i) {
        clsItem* it = items.Item(i);
        if (it->ItemShared <= 0)
            continue;
        // Every record in the file says "in the shared file".
        const qint16 state = it->ItemShared;
        it->ItemShared = SharedInFile;
        WriteItemRecord(out, *it);
        it->ItemShared = state;
    }
    const bool ok = out.flush();
    if (!ok && error)
        *error = out.errorString();
    return ok;
}

QString SharedLockPath(const QString& sharedPath)
{
    return sharedPath + QStringLiteral(".lock");
}

std::unique_ptr<QLockFile> TryLockSharedFile(const QString& sharedPath, int timeoutMs)
{
    return lockShared(sharedPath, timeoutMs, nullptr);
}

bool AddShared(clsItems& items, std::unique_ptr<clsItem> anItem,
    const std::function<void(const QString& key)>& ensureFolder)
{
    const int p = items.FindByKey(anItem->ItemKey);
    if (p > 0) {
        clsItem* local = items.Item(p);
        if (!incomingWins(*local, *anItem)) {
            local->TempFlag = -1;
            return false;
        }
        items.Remove(p);
    }
    if (ensureFolder)
        ensureFolder(anItem->Project);
    anItem->TempFlag = -1;
    items.Add(std::move(anItem));
    return true;
}

MergeResult MergeSharedFile(AppState& state, const SharingHooks& hooks)
{
    MergeResult result;
    if (state.SharedFilePath.isEmpty() || state.OpenItemWindows != 0 || !state.Idle)
        return result;

    MergeIdle idle(state, hooks);
    LockFailure failure;
    auto lock = lockShared(state.SharedFilePath, 0, &failure);
    if (!lock) {
        if (failure.kind == LockFailure::Held || failure.kind == LockFailure::OtherMachine) {
            result.status = MergeResult::Busy;
        } else {
            result.status = MergeResult::Failed;
            result.errorNumber = failure.errorNumber;
            result.error = QStringLiteral("the lock beside it cannot be made: %1").arg(failure.reason);
        }
        return result;
    }

    FileReadResult read = ReadRegularFile(state.SharedFilePath, kMaxSharedFileSize);
    switch (read.status) {
    case FileReadResult::Ok:
        break;
    case FileReadResult::Missing:
    case FileReadResult::Failed:
        // A missing file is not recreated: on a folder that is briefly gone
        // that would withdraw every other participant's items.
        result.status = MergeResult::Failed;
        result.errorNumber = read.errorNumber;
        result.error = read.error;
        return result;
    case FileReadResult::NotRegular:
    case FileReadResult::TooLarge:
        result.status = MergeResult::Unreadable;
        result.error = read.error;
        return result;
    }
    const QByteArray bytes = std::move(read.bytes);

    SharedFileContents contents = ReadSharedFile(bytes);
    switch (contents.status) {
    case SharedFileContents::Empty: {
        const WriteResult w = writeLocked(state);
        result.status = w.ok ? MergeResult::Filled : MergeResult::Failed;
        result.error = w.error;
        result.errorNumber = w.errorNumber;
        result.written = w.written;
        result.withdrawn = w.withdrawn;
        return result;
    }
    case SharedFileContents::Unreadable:
        result.status = MergeResult::Unreadable;
        result.error = contents.error;
        return result;
    case SharedFileContents::TooNew:
        // Nobody else may wait on a message box left open.
        lock.reset();
        result.status = MergeResult::TooNew;
        ShowMessage(
            QStringLiteral("The file you are currently sharing was created by a newer version of "
                           "Nimbledesk. You must upgrade your version of Nimbledesk in order to share "
                           "the file."),
            vbCritical, QStringLiteral("Sharing error"));
        return result;
    case SharedFileContents::Ok:
        break;
    }

    state.FileVersion = contents.version;
    clsItems& items = *state.Items;
    // Each merge marks what it finds with its own number: no pass over the
    // whole collection to clear the last one's marks.
    static quint32 lastMerge = 0;
    if (++lastMerge == 0)
        ++lastMerge;
    const quint32 merge = lastMerge;

    StoredFolders stored(state.Settings);
    std::function<void(const QString&)> ensureFolder = hooks.EnsureFolder;
    if (!ensureFolder)
        ensureFolder = [&stored](const QString& key) { stored.ensure(key); };
    const size_t fileRecords = contents.items.size();
    const Placement placed = placeShared(items, contents.items, merge, ensureFolder);
    result.added = placed.added;
    const bool current = removeGoneAndCheck(items, merge, placed, contents, fileRecords, &result.removed);

    // Nothing here the file lacks: no rewrite, and no writing of every
    // shared item only to find the same bytes.
    if (current) {
        result.written = static_cast<int>(fileRecords);
        state.LastShareTime = Clock::nowDouble();
        result.status = MergeResult::Merged;
        return result;
    }

    const WriteResult w = writeLocked(state, &bytes);
    result.written = w.written;
    result.withdrawn = w.withdrawn;
    if (!w.ok) {
        result.status = MergeResult::Failed;
        result.error = w.error;
        result.errorNumber = w.errorNumber;
        return result;
    }
    state.LastShareTime = Clock::nowDouble();
    result.status = MergeResult::Merged;
    return result;
}

WriteResult WriteSharedFile(AppState& state)
{
    const bool wasIdle = state.Idle;
    state.Idle = false;
    WriteResult result;
    if (state.SharedFilePath.isEmpty()) {
        state.Idle = wasIdle;
        result.errorNumber = QFileDevice::OpenError;
        result.error = QStringLiteral("No shared file is chosen");
        return result;
    }
    LockFailure failure;
    auto lock = lockShared(state.SharedFilePath, 0, &failure);
    if (!lock) {
        if (failure.kind == LockFailure::Held || failure.kind == LockFailure::OtherMachine) {
            result.errorNumber = 1000 + QLockFile::LockFailedError;
            result.error = QStringLiteral("The shared file is being updated by another participant");
        } else {
            result.errorNumber = failure.errorNumber;
            result.error = QStringLiteral("The lock file beside the shared file cannot be created: %1")
                               .arg(failure.reason);
        }
    } else {
        result = writeLocked(state);
    }
    state.Idle = wasIdle;
    return result;
}

void ShareItemAt(clsItems& items, int position)
{
    clsItem* item = items.Item(position);
    if (!item)
        return;
    switch (item->ItemShared) {
    case SharedPrivate: {
        std::unique_ptr<clsItem> taken = items.Remove(position);
        taken->xReminder = kWarningNone;
        taken->ItemShared = SharedMarked;
        taken->ItemDate = Clock::nowDouble();
        items.Add(std::move(taken));
        break;
    }
    case SharedInFile: {
        auto copy = std::make_unique<clsItem>();
        CopyItemRecord(*copy, *item);
        std::unique_ptr<clsItem> taken = items.Remove(position);
        const double now = Clock::nowDouble();
        taken->ItemShared = SharedWithdrawn;
        taken->ItemDate = now;
        taken->Done = 1;
        items.Add(std::move(taken));
        copy->InitKey();
        copy->ItemShared = SharedPrivate;
        copy->ItemDate = now;
        items.Add(std::move(copy));
        break;
    }
    case SharedMarked: {
        std::unique_ptr<clsItem> taken = items.Remove(position);
        taken->ItemShared = SharedPrivate;
        items.Add(std::move(taken));
        break;
    }
    default:
        break;
    }
}

bool DeleteOrWithdrawItemAt(clsItems& items, int position, bool shareOn)
{
    clsItem* item = items.Item(position);
    if (!item)
        return false;
    if (item->ItemShared == SharedPrivate || !shareOn) {
        items.Remove(position);
        return false;
    }
    std::unique_ptr<clsItem> taken = items.Remove(position);
    taken->ItemDate = Clock::nowDouble();
    taken->ItemShared = SharedWithdrawn;
    taken->Done = 1;
    items.Add(std::move(taken));
    return true;
}

void MakeItemsPrivate(clsItems& items)
{
    const double longAgo = DateToDouble(QDate(1990, 1, 1));
    for (int i = 1; i <= items.count(); ++i) {
        clsItem* it = items.Item(i);
        if (it->ItemShared != SharedPrivate) {
            it->ItemShared = SharedPrivate;
            it->ItemDate = longAgo;
        }
    }
}

bool ShareTimerTick(AppState& state, bool shareOn)
{
    if (++state.ShareTicks < 4)
        return false;
    state.ShareTicks = 0;
    return shareOn && state.Idle && state.Running;
}

int NextShareInterval()
{
    return 30000 + static_cast<int>(QRandomGenerator::global()->bounded(30000));
}
