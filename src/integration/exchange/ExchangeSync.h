#pragma once

#include "integration/exchange/ClientExchange.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class clsItems;

// Repeated exchange with vCard and iCalendar folders: the identity map that
// remembers which file each item came from or went to, and the two-way sync
// over it. No widgets: nimbledesk-doc, File > Synchronize and a timer call
// the same SynchronizeFolder.

// One item that came from or was written to a file.
struct ExchangeEntry
{
    QString itemKey;
    QString folderKey; // the document folder it was synchronised with
    int folderNumber = 0; // pim::olFolderContacts, olFolderCalendar or olFolderTasks
    QString path; // the file
    QString uid;
    // What the file held at the last exchange: its modification time (ms)
    // and size, to pass over it quickly, and a digest of the entry's
    // properties, which says whether it really changed.
    qint64 mtime = -1;
    qint64 size = -1;
    QByteArray digest;
    double itemDate = 0; // the item's ItemDate at the last exchange
};

// The map of one document, kept in "exchange.json" beside it (the document
// format has no field for it). The file holds the maps of every document
// of that folder, by document file name.
class ExchangeMap
{
public:
    static QString PathFor(const QString& documentPath);
    // An absent file is an empty map; false with *error set when the file
    // cannot be read (the map is then empty).
    bool Load(const QString& documentPath, QString* error);
    // Writes the map atomically, leaving out entries whose item is not in
    // items or whose file is gone. Write it after the document: a map older
    // than the document only makes the next sync compare again.
    bool Save(const QString& documentPath, const clsItems& items, QString* error);

    std::vector<ExchangeEntry> entries;
};

struct SyncResult
{
    int received = 0; // items added or updated from files
    int sent = 0; // items written to files
    int deleted = 0; // items or files removed because the other side removed them
    QStringList problems; // "file: reason" of files that could not be read or written
    bool failed = false; // no folder could be used; nothing changed

    // "3 received, 2 sent, 1 deleted"
    QString Summary() const;
};

// Synchronises the items of the document folder folderKey with the folders
// of locations that are set (contacts, calendar, tasks; calendar and tasks
// may be one folder), both ways, over map:
// - changed on one side only: that side wins;
// - changed on both: the later change wins (the file's LAST-MODIFIED,
//   DTSTAMP or REV against ItemDate); at the same second the version with
//   the larger digest, so every machine picks the same;
// - deleted on one side, unchanged on the other: deleted on both;
// - deleted on one side, changed on the other: the change wins.
// New files become items, new items new files; a file whose UID is derived
// from the key of an item of the folder is that item. A kind change moves
// the item to a file of its new component (and folder), removing the old.
// Files are written together (see pim::WriteFilesAtomically). Unchanged
// items and files are not read or written. The caller saves the document,
// then the map. Errors go to problems; a folder that is set but missing
// fails the run before anything changes ("Error during download - " ...).
SyncResult SynchronizeFolder(clsItems& items, const QString& folderKey, const pim::Locations& locations,
    ExchangeMap& map, const ExchangeHooks& hooks = {});

// The export half alone, for the items at those positions, in any folder:
// a known item is written to its own file in place (to a new one of the
// right component after a kind change), a new one to a new file; an item
// and file both unchanged since the last exchange are not written. Nothing
// is read into the items. The folders must exist (ExportItems checks).
SyncResult ExportKnownItems(
    const clsItems& items, const QList<int>& indexes, const pim::Locations& locations, ExchangeMap& map);

// The document folder key an item's entries are filed under.
QString FolderKeyOf(const clsItem& item);

// Copies what a file says (fresh, as ImportClientItem made it) into an item
// of the document, keeping what files have no field for: the warning, the
// references, formatted notes whose text did not change, a kind the file's
// importance also means.
void UpdateFromClient(clsItem& item, const clsItem& fresh);

// What the map remembers of an entry as a file held it.
QByteArray ExchangeDigest(const pim::Item& item);
