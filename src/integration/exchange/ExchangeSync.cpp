/*
 * Runs a two-way synchronisation between the items of one document folder and .vcf/.ics files in
 * the client's Contacts, Calendar and Tasks folders, remembered through an ExchangeMap of entries.
 * Each entry links an item key to a file path and UID, and records the file's stat, the entry's
 * digest and the item's date at the last exchange. Sync::run scans the folders and parses only
 * files whose stat differs from the map. It then settles each known entry by comparing item dates
 * and digests, links or imports new file entries, and exports unmapped items. All writes and
 * removals are staged in memory and done in one batch at the end, after which digests and stamps
 * are refreshed. ExportKnownItems drives the same engine in export-only mode, SynchronizeFolder
 * checks the folders first and wraps it with progress hooks, and Load/Save keep the map in a JSON
 * file beside the document.
 */
#include "integration/exchange/ExchangeSync.h"

#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "app/core/modMessages.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "platform/pim/FileBatch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <cmath>
#include <map>

namespace {

// The three kinds that are synchronised, in the order checkFolders names them; Calendar and Tasks
// both use .ics, so they may share a directory.
constexpr int kSyncedFolders[] = { pim::olFolderContacts, pim::olFolderCalendar, pim::olFolderTasks };

// Half a second: ItemDate goes through the document as a day fraction.
constexpr double kSameTime = 0.5 / 86400.0;

// Contacts are vCard files; every other number, Calendar and Tasks alike, gets the iCalendar
// extension.
QString extensionFor(int number)
{
    return number == pim::olFolderContacts ? QStringLiteral(".vcf") : QStringLiteral(".ics");
}

// The folder an item is written to; 0 for kinds that are not exported.
int folderOf(const clsItem& item)
{
    // The kind lives in the priority field; an Information item without HasDate == 1 falls through
    // to 0, which run treats as gone from the client side.
    const QString& kind = item.priority;
    if (kind == kKindContact)
        return pim::olFolderContacts;
    if (kind == kKindCritical || kind == kKindWarning || kind == kKindTask || kind == kKindQuestion)
        return pim::olFolderTasks;
    if (kind == kKindInformation && item.HasDate == 1)
        return pim::olFolderCalendar;
    return 0;
}

// An empty path stays empty so an unchosen folder stays off; any other becomes absolute and
// cleaned, so it compares equal with QFileInfo(path).path() in numbersFor and takesPart.
QString cleanFolder(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Date-times go in as UTC ISO text ("-" when invalid), so the zone a file was read in does not
// change the digest. Lists and maps are bracketed and separated, so ["a","b"] and ["ab"] hash
// differently. A QVariantMap iterates in key order, so insertion order does not matter.
void digestValue(QCryptographicHash& hash, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        hash.addData(t.isValid() ? t.toUTC().toString(Qt::ISODate).toUtf8() : QByteArrayLiteral("-"));
        break;
    }
    case QMetaType::QVariantList:
        hash.addData(QByteArrayLiteral("["));
        for (const QVariant& e : v.toList()) {
            digestValue(hash, e);
            hash.addData(QByteArrayLiteral(","));
        }
        hash.addData(QByteArrayLiteral("]"));
        break;
    case QMetaType::QVariantMap: {
        const QVariantMap m = v.toMap();
        hash.addData(QByteArrayLiteral("{"));
        for (auto it = m.begin(); it != m.end(); ++it) {
            hash.addData(it.key().toUtf8() + '=');
            digestValue(hash, it.value());
            hash.addData(QByteArrayLiteral(";"));
        }
        hash.addData(QByteArrayLiteral("}"));
        break;
    }
    default:
        hash.addData(v.toString().toUtf8());
        break;
    }
}

// What an entry says, without when it was written: two files that map to
// the same item have the same digest.
QByteArray digestOf(const pim::Item& item, const QStringList& names)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Type and UID lead the hash, so two entries with equal properties but different UIDs still
    // differ.
    hash.addData(QByteArray::number(item.type()) + '|' + item.uid.toUtf8() + '|');
    for (const QString& name : names) {
        // Absent properties are skipped rather than hashed as empty; the fixed order of names
        // makes the digest repeatable on every machine.
        if (name == QLatin1String("LastModified") || !item.hasProperty(name))
            continue;
        hash.addData(name.toUtf8() + '=');
        digestValue(hash, item.property(name));
        hash.addData(QByteArrayLiteral("\n"));
    }
    return hash.result().toHex();
}

QByteArray digestOf(const pim::Item& item)
{
    // Built once: the contact names plus the event and task names; removeDuplicates keeps a name
    // in both lists from being hashed twice.
    static const QStringList names = [] {
        QStringList n = pim::ContactPropertyNames();
        n << QStringLiteral("subject") << QStringLiteral("Body") << QStringLiteral("Start") << QStringLiteral("End")
          << QStringLiteral("AllDayEvent") << QStringLiteral("Importance") << QStringLiteral("Status")
          << QStringLiteral("StartDate") << QStringLiteral("DueDate") << QStringLiteral("RecurrenceRule")
          << QStringLiteral("RecurrenceStart") << QStringLiteral("RecurrenceExceptions")
          << QStringLiteral("MovedOccurrences");
        n.removeDuplicates();
        return n;
    }();
    return digestOf(item, names);
}

// What an entry is to a person: its type, name and when it starts. An item
// read from a file by an import that kept no map exports to the same, which
// links the two at the first sync instead of copying each to the other side.
QString lookOf(const pim::Item& item)
{
    // Contacts are named by FileAs, everything else by subject; a blank name gives an empty look,
    // which callers skip, so untitled entries are never matched this way.
    const QString name = item.type() == pim::olContactItem ? item.text(QStringLiteral("FileAs")) : item.text(QStringLiteral("subject"));
    if (name.trimmed().isEmpty())
        return {};
    QDateTime when;
    // The first valid of Start, StartDate and DueDate is taken, cut to the minute, so second-level
    // differences from a round trip do not break the match.
    for (const char* p : { "Start", "StartDate", "DueDate" }) {
        when = item.property(QLatin1String(p)).toDateTime();
        if (when.isValid())
            break;
    }
    return QString::number(item.type()) + QLatin1Char('|') + name.trimmed() + QLatin1Char('|')
        + (when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString());
}

// Second resolution, to compare an item's day-fraction date with a file's LastModified when both
// sides changed.
qint64 secondsOf(double itemDate)
{
    return DoubleToDateTime(itemDate).toSecsSinceEpoch();
}

// -1 means never stamped; run compares both fields with the map's to decide whether a file must be
// read at all.
struct FileStat
{
    qint64 mtime = -1;
    qint64 size = -1;
};

FileStat statOf(const QFileInfo& info)
{
    return { info.lastModified().toMSecsSinceEpoch(), info.size() };
}

// One entry of a file, with the folder number it was read as.
struct Component
{
    int number = 0;
    pim::Item item;
};

// ok turns false when the file cannot be read or a parse reports failure; byUid keeps only the
// first entry for each UID.
struct ParsedFile
{
    bool ok = true;
    QByteArray data;
    QHash<QString, Component> byUid;
    QStringList order; // UIDs in file order
};

// Groups kinds as contact, information, or anything else; Critical, Warning, Task and Question
// share the last class.
bool sameKindClass(const QString& a, const QString& b)
{
    auto cls = [](const QString& k) {
        if (k == kKindContact)
            return 1;
        if (k == kKindInformation)
            return 2;
        return 3;
    };
    return cls(a) == cls(b);
}

} // namespace

// Copies what a freshly imported item says into an existing one, keeping what the file cannot
// express. For example, a Critical item whose file still shows the same importance keeps Critical,
// though the file re-imports as a plain task kind; a change of class or of importance takes the
// file's kind. Contact fields or date fields are copied according to the fresh item's kind.
void UpdateFromClient(clsItem& item, const clsItem& fresh)
{
    const std::optional<pim::Item> before = ExportClientItem(item);
    const std::optional<pim::Item> after = ExportClientItem(fresh);
    // A file without a priority reads as normal importance, which a Task
    // item also means.
    auto importance = [](const pim::Item& i) {
        const QVariant v = i.property(QStringLiteral("Importance"));
        return v.isValid() ? v.toInt() : 1;
    };
    // False when either side has no export, so the file's kind is then taken.
    const bool sameImportance = before && after && importance(*before) == importance(*after);
    if (!sameKindClass(item.priority, fresh.priority) || !sameImportance)
        item.priority = fresh.priority;
    item.subject = fresh.subject;
    // Comparing plain text keeps the item's formatting when the file carries the same words.
    if (item.NotesPlainText() != fresh.NotesPlainText())
        item.RichString = fresh.RichString;
    if (fresh.priority == kKindContact) {
        item.ContactName = fresh.ContactName;
        item.ContactStreet = fresh.ContactStreet;
        item.ContactCity = fresh.ContactCity;
        item.ContactState = fresh.ContactState;
        item.ContactZip = fresh.ContactZip;
        item.WebURL = fresh.WebURL;
        item.ContactPhoneHome = fresh.ContactPhoneHome;
        item.ContactPhoneWork = fresh.ContactPhoneWork;
        item.ContactPhoneFax = fresh.ContactPhoneFax;
        item.ContactPhoneCell = fresh.ContactPhoneCell;
        item.ContactPhonePager = fresh.ContactPhonePager;
        item.ContactPhoneAlt = fresh.ContactPhoneAlt;
        item.ContactEmailHome = fresh.ContactEmailHome;
        item.ContactEmailWork = fresh.ContactEmailWork;
        item.ContactEmailAlt = fresh.ContactEmailAlt;
    } else {
        item.HasDate = fresh.HasDate;
        item.hasTime = fresh.hasTime;
        item.DateStart = fresh.DateStart;
        item.xDuration = fresh.xDuration;
        item.RepeatType = fresh.RepeatType;
        item.Done = fresh.Done;
    }
    // Dates and repeat may have changed above, so the next alarm is computed again.
    item.SetNextAlarm();
}

namespace {

// The run's state: the files as scanned and read, the texts to write.
class Sync
{
public:
    // With exportOnly set, only those items go to files: nothing is read
    // in or deleted, whatever their folder.
    Sync(clsItems& items, const QString& folderKey, const pim::Locations& locations, ExchangeMap& map,
        const QSet<QString>* exportOnly = nullptr)
        : m_items(items)
        , m_folderKey(folderKey)
        , m_project(folderKey == kFolderMyFolders ? QString(kProjectAllFolders) : folderKey)
        , m_map(map)
        , m_exportOnly(exportOnly)
    {
        // Every synchronised number gets an entry, empty when unchosen, so the at() lookups
        // elsewhere find each of the three.
        for (int number : kSyncedFolders)
            m_folders[number] = cleanFolder(locations.path(number));
    }

    // Unchosen folders are skipped, so a run may cover only some kinds; a chosen path that is not
    // a directory fails at once, and so does having none chosen. error is written only on failure.
    bool checkFolders(QString* error) const
    {
        const char* names[] = { "Contacts", "Calendar", "Tasks" };
        bool any = false;
        for (size_t i = 0; i < std::size(kSyncedFolders); ++i) {
            const QString& f = m_folders.at(kSyncedFolders[i]);
            if (f.isEmpty())
                continue;
            any = true;
            if (!QFileInfo(f).isDir()) {
                *error = QStringLiteral("The %1 folder %2 does not exist.")
                             .arg(QLatin1String(names[i]), QDir::toNativeSeparators(f));
                return false;
            }
        }
        if (!any)
            *error = QStringLiteral("No folder is chosen for Contacts, Calendar or Tasks.");
        return any;
    }

    void run(SyncResult* result);

private:
    // The folder numbers a file of that path is read for.
    QList<int> numbersFor(const QString& path) const
    {
        // An .ics file in a directory chosen for both Calendar and Tasks gets both numbers and is
        // parsed as each.
        QList<int> numbers;
        const QString dir = QFileInfo(path).path();
        for (int number : kSyncedFolders) {
            if (!m_folders.at(number).isEmpty() && m_folders.at(number) == dir && path.endsWith(extensionFor(number)))
                numbers.append(number);
        }
        return numbers;
    }

    // In export mode an entry takes part when its item is listed, otherwise when its folder key is
    // the run's; either way its file must lie in the folder now chosen for its kind, so entries
    // left in a folder the user changed are not touched.
    bool takesPart(const ExchangeEntry& e) const
    {
        const bool mine = m_exportOnly ? m_exportOnly->contains(e.itemKey) : e.folderKey == m_folderKey;
        return mine && !m_folders.at(e.folderNumber).isEmpty()
            && QFileInfo(e.path).path() == m_folders.at(e.folderNumber);
    }

    void scan();
    const ParsedFile& parsed(const QString& path, SyncResult* result);
    QByteArray current(const QString& path, SyncResult* result);
    bool write(const clsItem& item, ExchangeEntry& entry, SyncResult* result);
    bool remove(const ExchangeEntry& entry, SyncResult* result);
    clsItem* itemOf(const QString& key) const
    {
        // The collection counts from 1, so 0 or below means no such key; outside export mode,
        // items moved to another project count as missing.
        const int index = m_items.FindByKey(key);
        clsItem* item = index > 0 ? m_items.Item(index) : nullptr;
        return item && (m_exportOnly || item->Project == m_project) ? item : nullptr;
    }
    void receive(const Component& c, ExchangeEntry& entry, SyncResult* result);
    void removeItem(const QString& key);
    QString newPath(int number, const QString& uid) const;

    clsItems& m_items;
    QString m_folderKey;
    QString m_project;
    ExchangeMap& m_map;
    const QSet<QString>* m_exportOnly;
    std::map<int, QString> m_folders;
    QHash<QString, FileStat> m_files; // every file of the folders, as scanned
    std::map<QString, ParsedFile> m_parsed;
    QHash<QString, QByteArray> m_pending; // texts to write
    QSet<QString> m_removals; // files to remove
    QSet<QString> m_claimedPaths; // new files' paths handed out this run
    std::vector<size_t> m_written; // entries whose file is written this run
    QSet<QString> m_mappedKeys; // items that have an entry
};

// Lists each chosen folder once per extension; with Calendar and Tasks in one directory, the done
// key stops the .ics files being listed twice. Dot files and names ending in "~" are skipped, and
// paths are built as folder/name so they match the cleaned paths of map entries.
void Sync::scan()
{
    QSet<QString> done;
    for (int number : kSyncedFolders) {
        const QString& folder = m_folders.at(number);
        const QString key = folder + extensionFor(number);
        if (folder.isEmpty() || done.contains(key))
            continue;
        done.insert(key);
        const QFileInfoList files = QDir(folder).entryInfoList(
            { QStringLiteral("*") + extensionFor(number) }, QDir::Files | QDir::System, QDir::Unsorted);
        for (const QFileInfo& f : files) {
            const QString name = f.fileName();
            if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('~')) || !f.isFile())
                continue;
            m_files.insert(folder + QLatin1Char('/') + name, statOf(f));
        }
    }
}

// Reads and parses a file at most once per run; std::map keeps the returned reference valid while
// later files are added. A read failure records a problem and leaves a ParsedFile with ok false
// and no entries.
const ParsedFile& Sync::parsed(const QString& path, SyncResult* result)
{
    auto it = m_parsed.find(path);
    if (it != m_parsed.end())
        return it->second;
    ParsedFile& p = m_parsed[path];
    QString error;
    if (!pim::ReadItemFile(path, &p.data, &error)) {
        p.ok = false;
        result->problems.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), error));
        return p;
    }
    for (int number : numbersFor(path)) {
        std::vector<pim::Item> found;
        QString problem;
        if (!pim::ReadItemsFromText(number, p.data, &found, &problem)) {
            // A broken entry is skipped; the file's other entries still count.
            p.ok = false;
            if (!problem.isEmpty())
                result->problems.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), problem));
        }
        for (pim::Item& item : found) {
            // Entries without a UID cannot be mapped; a UID already taken, possibly by the other
            // number's parse of the same file, keeps its first reading.
            if (item.uid.isEmpty() || p.byUid.contains(item.uid))
                continue;
            const QString uid = item.uid;
            p.order.append(uid);
            p.byUid.insert(uid, { number, std::move(item) });
        }
    }
    return p;
}

// The text a file has as this run sees it: staged text first, then nothing for a file staged for
// removal or not found by scan, then the text on disk. Successive writes and removals on one file
// therefore build on each other.
QByteArray Sync::current(const QString& path, SyncResult* result)
{
    if (m_pending.contains(path))
        return m_pending.value(path);
    if (m_removals.contains(path) || !m_files.contains(path))
        return {};
    return parsed(path, result).data;
}

// The name comes from the UID; on a clash with a scanned, staged or already handed-out path, "-2",
// "-3" and so on go before the extension, e.g. "x.ics" taken gives "x-2.ics".
QString Sync::newPath(int number, const QString& uid) const
{
    const QString folder = m_folders.at(number);
    const QString ext = extensionFor(number);
    QString name = pim::FileNameForUid(uid, ext);
    QString path = folder + QLatin1Char('/') + name;
    for (int n = 2; m_files.contains(path) || m_pending.contains(path) || m_claimedPaths.contains(path); ++n)
        path = folder + QLatin1Char('/') + name.chopped(ext.size()) + QStringLiteral("-%1").arg(n) + ext;
    return path;
}

// Writes the item into its entry's file (in place), or into a new file of
// the right component and folder after a kind change, removing the old.
bool Sync::write(const clsItem& item, ExchangeEntry& entry, SyncResult* result)
{
    // Kinds that are not exported are not written, and the caller counts nothing.
    std::optional<pim::Item> c = ExportClientItem(item);
    if (!c)
        return false;
    const int number = folderOf(item);
    c->uid = entry.uid;
    // LastModified carries the item's own date, so another run can compare it with its own edit
    // time when both sides changed.
    c->setProperty(QStringLiteral("LastModified"), DoubleToDateTime(item.ItemDate).toUTC());
    // A kind change moves the entry only when the new kind's folder differs from the old; Calendar
    // to Tasks in a shared directory stays in the same file.
    if (!entry.path.isEmpty() && number != entry.folderNumber && m_folders.at(number) != m_folders.at(entry.folderNumber)) {
        remove(entry, result);
        entry.path.clear();
    }
    if (entry.path.isEmpty()) {
        entry.path = newPath(number, entry.uid);
        m_claimedPaths.insert(entry.path);
    }
    entry.folderNumber = number;
    QByteArray out;
    QString error;
    // Rendered against the file's current text, so other entries already in or staged for that
    // file are part of the input.
    if (!pim::RenderItem(*c, current(entry.path, result), &out, &error)) {
        result->problems.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(entry.path), error));
        return false;
    }
    m_pending.insert(entry.path, out);
    // A path staged for removal earlier in this run is written again instead.
    m_removals.remove(entry.path);
    // Recording the item's date makes the next run see the item as unchanged.
    entry.itemDate = item.ItemDate;
    return true;
}

// Takes the entry out of its file; the file goes when nothing is left.
bool Sync::remove(const ExchangeEntry& entry, SyncResult* result)
{
    // A file neither scanned nor staged has nothing to remove from, which counts as done.
    if (!m_files.contains(entry.path) && !m_pending.contains(entry.path))
        return true;
    QByteArray out;
    bool empty = false;
    QString error;
    if (!pim::RemoveEntry(entry.folderNumber, current(entry.path, result), entry.uid, &out, &empty, &error)) {
        result->problems.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(entry.path), error));
        return false;
    }
    // An emptied file is deleted instead of being rewritten, and any text staged for it is
    // dropped.
    if (empty) {
        m_pending.remove(entry.path);
        m_removals.insert(entry.path);
    } else {
        m_pending.insert(entry.path, out);
    }
    return true;
}

// Imports a file entry into the document with past entries kept. The item's date becomes the
// file's LastModified in local time, or now without one, and the entry takes the same date and the
// file's digest, so the next run sees neither side changed. A known item of the project is updated
// through Remove and Add; otherwise a new item is added and its key mapped, so the new-file
// matching below skips it.
void Sync::receive(const Component& c, ExchangeEntry& entry, SyncResult* result)
{
    std::unique_ptr<clsItem> fresh = ImportClientItem(c.item, c.number, m_folderKey, true);
    if (!fresh)
        return;
    const QDateTime changed = c.item.property(QStringLiteral("LastModified")).toDateTime();
    fresh->ItemDate = changed.isValid() ? DateToDouble(changed.toLocalTime()) : Clock::nowDouble();
    const int index = entry.itemKey.isEmpty() ? -1 : m_items.FindByKey(entry.itemKey);
    if (index > 0 && m_items.Item(index)->Project == m_project) {
        std::unique_ptr<clsItem> item = m_items.Remove(index);
        UpdateFromClient(*item, *fresh);
        item->ItemDate = fresh->ItemDate;
        entry.itemDate = item->ItemDate;
        m_items.Add(std::move(item));
    } else {
        entry.itemKey = fresh->ItemKey;
        entry.itemDate = fresh->ItemDate;
        m_mappedKeys.insert(entry.itemKey);
        m_items.Add(std::move(fresh));
    }
    entry.folderNumber = c.number;
    entry.digest = digestOf(c.item);
    ++result->received;
}

// Does nothing when the key is not in the collection.
void Sync::removeItem(const QString& key)
{
    const int index = m_items.FindByKey(key);
    if (index > 0)
        m_items.Remove(index);
}

void Sync::run(SyncResult* result)
{
    // The folders are listed first; parsed, current and newPath rely on m_files.
    scan();
    std::vector<ExchangeEntry>& entries = m_map.entries;
    // Files and UIDs the map knows, in any document folder: not new.
    QHash<QString, QSet<QString>> knownUids;
    // Every entry's UID counts as known in its file, taking part or not, so it is never read in as
    // new.
    for (const ExchangeEntry& e : entries) {
        knownUids[e.path].insert(e.uid);
        // An item known only in folders not synchronised now gets a file here.
        if (takesPart(e))
            m_mappedKeys.insert(e.itemKey);
    }
    // Read only what is new or changed since the last exchange.
    QHash<QString, FileStat> stamps;
    // Last recorded stat per file; a file with the same mtime and size is not parsed, so it reads
    // as unchanged below.
    for (const ExchangeEntry& e : entries)
        stamps.insert(e.path, { e.mtime, e.size });
    struct NewComponent
    {
        QString path;
        QString uid;
        bool claimed = false;
    };
    std::vector<NewComponent> fresh;
    QHash<QString, size_t> freshByUid;
    // Each entry of a changed or unknown file that the map does not know for that path becomes a
    // candidate new entry; freshByUid lets a known entry find its UID in another file.
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        const auto known = stamps.constFind(it.key());
        if (known != stamps.cend() && known->mtime == it->mtime && known->size == it->size)
            continue;
        const ParsedFile& p = parsed(it.key(), result);
        for (const QString& uid : p.order) {
            if (knownUids.value(it.key()).contains(uid))
                continue;
            freshByUid.insert(uid, fresh.size());
            fresh.push_back({ it.key(), uid });
        }
    }

    // drop marks entries to leave out of the map; known stops the loop before entries appended
    // later in the run.
    std::vector<bool> drop(entries.size(), false);
    const size_t known = entries.size();
    for (size_t i = 0; i < known; ++i) {
        ExchangeEntry& e = entries[i];
        if (!takesPart(e))
            continue;
        clsItem* item = itemOf(e.itemKey);
        // wanted is 0 when the item is missing or its kind is not exported; both count as the item
        // being gone.
        const int wanted = item ? folderOf(*item) : 0;
        // A kind whose folder is not synchronised this time is left alone.
        if (item && wanted != 0 && m_folders.at(wanted).isEmpty())
            continue;
        // The tolerance keeps a date that went through the day-fraction round trip from reading as
        // an edit.
        const bool itemChanged = item && std::abs(item->ItemDate - e.itemDate) > kSameTime;
        const bool itemGone = !item || wanted == 0;

        const Component* file = nullptr;
        bool fileChanged = false;
        bool filePresent = m_files.contains(e.path);
        // A file not parsed this run had its old stat, so it leaves file null and fileChanged
        // false.
        if (filePresent && m_parsed.count(e.path)) {
            const ParsedFile& p = m_parsed.at(e.path);
            const auto c = p.byUid.constFind(e.uid);
            if (c != p.byUid.cend()) {
                file = &*c;
                // The entry changed when its digest differs from the one stored at the last
                // exchange.
                fileChanged = c->item.type() != 0 && digestOf(c->item) != e.digest;
            } else if (!p.ok) {
                // Unreadable now: neither a change nor a deletion.
                continue;
            } else {
                // A readable file without the UID means the entry was deleted on the client side.
                filePresent = false;
            }
        }
        if (!filePresent) {
            // Moved to another file (a kind change on another machine).
            const auto moved = freshByUid.constFind(e.uid);
            // Claiming keeps a second entry with the same UID from taking the same file entry, and
            // stops the new-file loop from importing it again.
            if (moved != freshByUid.cend() && !fresh[*moved].claimed) {
                fresh[*moved].claimed = true;
                e.path = fresh[*moved].path;
                const ParsedFile& p = m_parsed.at(e.path);
                file = &p.byUid.find(e.uid).value();
                e.folderNumber = file->number;
                filePresent = true;
                fileChanged = true;
            }
        }
        // Nothing changed on either side, so the entry stays as it is.
        if (filePresent && !fileChanged && !itemChanged && !itemGone)
            continue;
        if (m_exportOnly) {
            // An export puts the item into its file whatever the file says.
            if (!itemGone && write(*item, e, result)) {
                m_written.push_back(i);
                ++result->sent;
            }
            continue;
        }

        // Gone on both sides: only the map entry is forgotten.
        if (itemGone && !filePresent) {
            drop[i] = true;
            continue;
        }
        if (itemGone) {
            if (fileChanged) {
                receive(*file, e, result); // the change wins over the deletion
            } else if (remove(e, result)) {
                drop[i] = true;
                ++result->deleted;
            }
            continue;
        }
        // The file entry is gone but the item remains: a changed item is written to a new file
        // (the cleared path makes write pick one), while an unchanged one is taken as deleted on
        // the client and removed here.
        if (!filePresent) {
            if (itemChanged) {
                e.path.clear();
                if (write(*item, e, result)) {
                    m_written.push_back(i);
                    ++result->sent;
                }
            } else {
                removeItem(e.itemKey);
                drop[i] = true;
                ++result->deleted;
            }
            continue;
        }
        // Both changed: the later edit wins at second resolution; a file without LastModified
        // counts as 0, so any later item date beats it. E.g. item at 1000 s and file at 990 s: the
        // item is written.
        bool itemWins = itemChanged;
        if (itemChanged && fileChanged) {
            const QDateTime fileTime = file->item.property(QStringLiteral("LastModified")).toDateTime();
            const qint64 ours = secondsOf(item->ItemDate);
            const qint64 theirs = fileTime.isValid() ? fileTime.toSecsSinceEpoch() : 0;
            if (ours != theirs) {
                itemWins = ours > theirs;
            } else {
                // The same second: the digest each version has in a file
                // decides, which every machine computes alike.
                std::optional<pim::Item> c = ExportClientItem(*item);
                QByteArray out;
                QString error;
                std::vector<pim::Item> back;
                if (c) {
                    c->uid = e.uid;
                    pim::RenderItem(*c, {}, &out, &error);
                    pim::ReadItemsFromText(folderOf(*item), out, &back, &error);
                }
                // The larger digest wins; an item that cannot be rendered or read back loses to
                // the file.
                itemWins = !back.empty() && digestOf(back.front()) > digestOf(file->item);
            }
        }
        if (itemWins) {
            if (write(*item, e, result)) {
                m_written.push_back(i);
                ++result->sent;
            }
        } else {
            receive(*file, e, result);
        }
    }

    // New files: an item of the folder exported before the map existed has
    // the UID its key gives; any other is a new item.
    QHash<QString, QString> stableUids;
    // Unmapped items of the folder, by the UID a first export would give them, so a file carrying
    // that UID links back to its item.
    for (int i = 1; i <= m_items.count(); ++i) {
        const clsItem* item = m_items.Item(i);
        if (item->Project == m_project && !m_mappedKeys.contains(item->ItemKey))
            stableUids.insert(pim::StableUid(item->ItemKey), item->ItemKey);
    }
    QMultiHash<QString, QString> unmappedLooks;
    // Looks are only worked out when there are new file entries to match and the run may import.
    if (!fresh.empty() && !m_exportOnly) {
        for (int i = 1; i <= m_items.count(); ++i) {
            const clsItem* item = m_items.Item(i);
            if (item->Project != m_project || m_mappedKeys.contains(item->ItemKey))
                continue;
            if (const std::optional<pim::Item> c = ExportClientItem(*item)) {
                const QString look = lookOf(*c);
                if (!look.isEmpty())
                    unmappedLooks.insert(look, item->ItemKey);
            }
        }
    }
    // Candidates claimed by a moved entry were handled above; export mode reads nothing in.
    for (NewComponent& n : fresh) {
        if (n.claimed || m_exportOnly)
            continue;
        const Component& c = m_parsed.at(n.path).byUid.find(n.uid).value();
        ExchangeEntry e;
        e.folderKey = m_folderKey;
        e.path = n.path;
        e.uid = n.uid;
        e.folderNumber = c.number;
        QString key = stableUids.value(n.uid);
        if (key.isEmpty()) {
            // Not exported by us: maybe imported by us before there was a map.
            const QString look = lookOf(c.item);
            if (!look.isEmpty()) {
                // The first unmapped item with the same look that this loop has not already
                // linked.
                for (auto it = unmappedLooks.find(look); it != unmappedLooks.end() && it.key() == look; ++it) {
                    if (!m_mappedKeys.contains(it.value())) {
                        key = it.value();
                        break;
                    }
                }
            }
        }
        // A linked pair gets the file's digest and the item's current date, so neither side counts
        // as changed and nothing is copied; its stamp is set at the end.
        if (!key.isEmpty()) {
            stableUids.remove(n.uid);
            m_mappedKeys.insert(key);
            e.itemKey = key;
            e.digest = digestOf(c.item);
            e.itemDate = itemOf(key)->ItemDate;
            entries.push_back(e);
            continue;
        }
        receive(c, e, result);
        // An entry that imported nothing gets no key and stays out of the map.
        if (!e.itemKey.isEmpty())
            entries.push_back(e);
    }

    // New items: first export.
    std::vector<std::pair<QString, double>> newItems;
    for (int i = 1; i <= m_items.count(); ++i) {
        const clsItem* item = m_items.Item(i);
        // Export mode takes only the listed items; a sync takes the folder's items. Mapped items
        // and kinds whose folder is not chosen are skipped.
        if (m_exportOnly ? !m_exportOnly->contains(item->ItemKey) : item->Project != m_project)
            continue;
        if (m_mappedKeys.contains(item->ItemKey))
            continue;
        const int number = folderOf(*item);
        if (number == 0 || m_folders.at(number).isEmpty())
            continue;
        ExchangeEntry e;
        e.itemKey = item->ItemKey;
        // In export mode the entry belongs to the item's own folder, so a later sync of that
        // folder takes it over.
        e.folderKey = m_exportOnly ? FolderKeyOf(*item) : m_folderKey;
        // The stable UID is what lets stableUids above link the file back to the item if the map
        // is lost.
        e.uid = pim::StableUid(item->ItemKey);
        e.folderNumber = number;
        entries.push_back(e);
        // drop grows with entries so indexes stay aligned; a failed first write drops the new
        // entry again.
        drop.push_back(false);
        if (write(*item, entries.back(), result)) {
            m_written.push_back(entries.size() - 1);
            ++result->sent;
        } else {
            drop.back() = true;
        }
    }
    // Covers the entries pushed by the new-file loop, which grew entries alone.
    drop.resize(entries.size(), false);

    // Write, then learn what the files now hold.
    QStringList failed;
    // Removals go first, then all staged texts; every failure ends up in the result's problems.
    pim::RemoveFiles(QStringList(m_removals.begin(), m_removals.end()), &failed);
    std::vector<pim::PendingFile> files;
    files.reserve(static_cast<size_t>(m_pending.size()));
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
        files.push_back({ it.key(), it.value() });
    const QStringList replaced = pim::WriteFilesAtomically(files, &failed);
    result->problems += failed;
    const QSet<QString> done(replaced.begin(), replaced.end());
    QHash<QString, QHash<QString, QByteArray>> writtenDigests;
    for (size_t i : m_written) {
        ExchangeEntry& e = entries[i];
        // An unwritten file: itemDate -1 makes the next run see the item changed and write again,
        // and an entry never stamped is dropped so the item is exported afresh.
        if (!done.contains(e.path)) {
            // Not written: the next run sees the item changed again.
            e.itemDate = -1;
            if (e.mtime < 0)
                drop[i] = true;
            continue;
        }
        // Each written file is read back once, and the stored digest is what a later read of that
        // file will give.
        if (!writtenDigests.contains(e.path)) {
            QHash<QString, QByteArray>& d = writtenDigests[e.path];
            for (int number : numbersFor(e.path)) {
                std::vector<pim::Item> back;
                QString error;
                pim::ReadItemsFromText(number, m_pending.value(e.path), &back, &error);
                for (const pim::Item& b : back)
                    d.insert(b.uid, digestOf(b));
            }
        }
        e.digest = writtenDigests.value(e.path).value(e.uid);
    }
    // Every file this run read or wrote gets its new stamp.
    for (size_t i = 0; i < entries.size(); ++i) {
        ExchangeEntry& e = entries[i];
        if (drop[i] || !takesPart(e))
            continue;
        if (done.contains(e.path) || m_parsed.count(e.path)) {
            const QFileInfo info(e.path);
            if (info.exists()) {
                const FileStat s = statOf(info);
                e.mtime = s.mtime;
                e.size = s.size;
            }
        }
    }
    // The kept entries replace the map's list, without the dropped ones.
    std::vector<ExchangeEntry> kept;
    kept.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!drop[i])
            kept.push_back(std::move(entries[i]));
    }
    entries = std::move(kept);
}

} // namespace

// One exchange.json in the document's directory, shared by every document there and keyed by
// document file name.
QString ExchangeMap::PathFor(const QString& documentPath)
{
    return QFileInfo(documentPath).absoluteDir().filePath(QStringLiteral("exchange.json"));
}

// A missing map file is an empty map, not an error; unreadable or non-object JSON fails with the
// parse message.
bool ExchangeMap::Load(const QString& documentPath, QString* error)
{
    entries.clear();
    QFile f(PathFor(documentPath));
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parseError);
    if (!doc.isObject()) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(f.fileName()), parseError.errorString());
        return false;
    }
    const QJsonArray list
        = doc.object().value(QStringLiteral("documents")).toObject().value(QFileInfo(documentPath).fileName()).toArray();
    const QString base = QFileInfo(f.fileName()).absolutePath();
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        ExchangeEntry e;
        e.itemKey = o.value(QStringLiteral("key")).toString();
        e.folderKey = o.value(QStringLiteral("folder")).toString();
        e.folderNumber = o.value(QStringLiteral("kind")).toInt();
        // Relative file names resolve against the map file's directory; mtime and size default to
        // -1, meaning never stamped.
        e.path = QDir::cleanPath(QDir(base).absoluteFilePath(o.value(QStringLiteral("file")).toString()));
        e.uid = o.value(QStringLiteral("uid")).toString();
        e.mtime = static_cast<qint64>(o.value(QStringLiteral("mtime")).toDouble(-1));
        e.size = static_cast<qint64>(o.value(QStringLiteral("size")).toDouble(-1));
        e.digest = o.value(QStringLiteral("digest")).toString().toLatin1();
        e.itemDate = o.value(QStringLiteral("itemDate")).toDouble();
        // Entries lacking a key, UID or path, or with a number other than the three synchronised
        // ones, are dropped.
        if (!e.itemKey.isEmpty() && !e.uid.isEmpty() && !e.path.isEmpty()
            && (e.folderNumber == pim::olFolderContacts || e.folderNumber == pim::olFolderCalendar
                || e.folderNumber == pim::olFolderTasks))
            entries.push_back(e);
    }
    return true;
}

// Other documents' lists are read and kept; an unreadable or invalid file starts from an empty
// root.
bool ExchangeMap::Save(const QString& documentPath, const clsItems& items, QString* error)
{
    const QString path = PathFor(documentPath);
    QJsonObject root;
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            root = QJsonDocument::fromJson(f.readAll()).object();
    }
    QJsonArray list;
    for (const ExchangeEntry& e : entries) {
        // Entries whose item left the collection or whose file no longer exists are not saved.
        if (items.FindByKey(e.itemKey) < 1 || !QFileInfo(e.path).isFile())
            continue;
        QJsonObject o;
        o.insert(QStringLiteral("key"), e.itemKey);
        o.insert(QStringLiteral("folder"), e.folderKey);
        o.insert(QStringLiteral("kind"), e.folderNumber);
        o.insert(QStringLiteral("file"), e.path);
        o.insert(QStringLiteral("uid"), e.uid);
        o.insert(QStringLiteral("mtime"), static_cast<double>(e.mtime));
        o.insert(QStringLiteral("size"), static_cast<double>(e.size));
        o.insert(QStringLiteral("digest"), QString::fromLatin1(e.digest));
        o.insert(QStringLiteral("itemDate"), e.itemDate);
        list.append(o);
    }
    QJsonObject documents = root.value(QStringLiteral("documents")).toObject();
    documents.insert(QFileInfo(documentPath).fileName(), list);
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("documents"), documents);
    // QSaveFile only replaces the map when the whole text was written and committed.
    QSaveFile f(path);
    const QByteArray data = QJsonDocument(root).toJson(QJsonDocument::Compact);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

// The inverse of the constructor's project mapping: the all-folders project belongs to the My
// Folders key.
QString FolderKeyOf(const clsItem& item)
{
    return item.Project == kProjectAllFolders ? QString(kFolderMyFolders) : item.Project;
}

QByteArray ExchangeDigest(const pim::Item& item)
{
    return digestOf(item);
}

// Invalid indexes are skipped, as Item gives null for them. No folder check is made here, and the
// empty folder key plays no part, since export mode selects entries and items by the key set
// alone.
SyncResult ExportKnownItems(
    const clsItems& items, const QList<int>& indexes, const pim::Locations& locations, ExchangeMap& map)
{
    QSet<QString> keys;
    for (int index : indexes) {
        if (const clsItem* item = items.Item(index))
            keys.insert(item->ItemKey);
    }
    SyncResult result;
    // An export only writes files: the collection is never changed in this
    // mode, though the engine is written for both directions.
    Sync sync(const_cast<clsItems&>(items), QString(), locations, map, &keys);
    sync.run(&result);
    return result;
}

// Counts received, sent and deleted; problems are not part of the summary.
QString SyncResult::Summary() const
{
    return QStringLiteral("%1 received, %2 sent, %3 deleted").arg(received).arg(sent).arg(deleted);
}

// The idle guard is held for the whole run. Folders are checked before anything is read or
// written, and a failure is reported as a Download Error. The progress window opens with maximum
// 0, and this function makes no progressStep calls.
SyncResult SynchronizeFolder(clsItems& items, const QString& folderKey, const pim::Locations& locations,
    ExchangeMap& map, const ExchangeHooks& hooks)
{
    IdleGuard idle;
    SyncResult result;
    Sync sync(items, folderKey, locations, map);
    QString error;
    if (!sync.checkFolders(&error)) {
        result.failed = true;
        ShowMessage(QStringLiteral("Error during download - ") + error, vbExclamation, QStringLiteral("Download Error"));
        return result;
    }
    if (hooks.progressOpen)
        hooks.progressOpen(QStringLiteral("Synchronizing with %1...").arg(ClientName()), 0);
    sync.run(&result);
    if (hooks.progressClose)
        hooks.progressClose();
    return result;
}
