#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class clsItem;
class clsItems;
struct AppState;

inline constexpr qint16 kSharedFileVersion = 86;

// ItemShared values.
enum SharingState : qint16 {
    SharedWithdrawn = -1, // kept, done, until the next write drops it
    SharedPrivate = 0,
    SharedInFile = 1,
    SharedMarked = 2, // written at the next write, then SharedInFile
};

// A shared file bigger than this is not something a participant wrote.
inline constexpr qint64 kMaxSharedFileSize = qint64(1) << 30;

struct SharedFileContents
{
    enum Status {
        Ok,
        Empty, // no bytes, or nothing but zero bytes: filled by the next merge
        TooNew, // version above 86
        Unreadable, // truncated, malformed or hostile: left alone
    };
    Status status = Unreadable;
    qint16 version = 0;
    QString error; // what failed and at which byte (Unreadable only)
    qint64 errorOffset = -1;
    qint64 trailingBytes = 0; // bytes after the last record (Ok only)
    std::vector<std::unique_ptr<clsItem>> items; // file order, ItemShared 1
};

// Parses a whole shared file image. Nothing is taken from a file that fails
// anywhere: an unreadable file must never look like a short list of items.
SharedFileContents ReadSharedFile(const QByteArray& bytes);

// The items whose ItemShared is 1 or 2, in collection order, each written
// with ItemShared 1. Nothing in the collection changes.
bool WriteSharedItems(QIODevice& device, const clsItems& items, QString* error = nullptr);

// The lock beside the shared file ("<file>.lock"): an exclusive lock file
// that participants on other machines see, with an OS lock on it for this
// machine. A lock left by a crashed program is taken over: at once when it
// was on this machine, after kSharedLockStaleMs when it came from elsewhere.
inline constexpr int kSharedLockStaleMs = 120000;
QString SharedLockPath(const QString& sharedPath);
// Null when another participant holds the lock (or it cannot be made).
std::unique_ptr<QLockFile> TryLockSharedFile(const QString& sharedPath, int timeoutMs = 0);

// What a merge runs outside the core: the folder tree and the status panel.
struct SharingHooks
{
    // Makes sure a folder exists for an incoming item's Project. Without
    // it the stored folder list of the state is extended.
    std::function<void(const QString& key)> EnsureFolder;
    // The first status-bar panel: "Updating shared items..." and "".
    std::function<void(const QString& text)> ShowStatus;
};

struct MergeResult
{
    enum Status {
        Skipped, // no file, an item window open, or not idle
        Busy, // another participant holds the lock
        Failed, // missing file, read or write error
        Unreadable, // the file is damaged; it was left untouched
        TooNew, // refused with the "Sharing error" message
        Filled, // an empty file received this participant's items
        Merged,
    };
    Status status = Skipped;
    QString error;
    int errorNumber = 0; // errno when the system refused (no space, read-only...)
    int added = 0; // incoming items new here or newer than the local copy
    int removed = 0; // shared items withdrawn by another participant
    int withdrawn = 0; // items withdrawn here, dropped from document and file
    int written = 0; // items in the file afterwards
};

// One merge of the state's shared file into its document and back, under one
// lock from before the read until after the rewrite. Errors are silent; the
// next timer tick tries again.
MergeResult MergeSharedFile(AppState& state, const SharingHooks& hooks = {});

struct WriteResult
{
    bool ok = false;
    // errno when the system refused, 1000 + QLockFile::LockFailedError when
    // another participant holds the lock
    int errorNumber = 0;
    QString error;
    int written = 0;
    int withdrawn = 0; // withdrawn items dropped from the document
};

// Takes the lock and rewrites the shared file with this document's shared
// items, atomically. Only after the new file is in place are withdrawn
// items dropped from the document and marked items set to 1.
WriteResult WriteSharedFile(AppState& state);

// Places one item read from the shared file: the later ItemDate wins and a
// local withdrawal always stays; within the same second the copy whose
// content sorts first wins, alike on every machine. Returns true when the
// incoming item was added.
bool AddShared(clsItems& items, std::unique_ptr<clsItem> anItem,
    const std::function<void(const QString& key)>& ensureFolder);

// The Share command on the item at position: private becomes marked, marked
// becomes private, a shared item is withdrawn and a private copy of it kept.
void ShareItemAt(clsItems& items, int position);

// Deleting while "Share My Items" is on withdraws an item that is not private
// instead of removing it. Returns true when the item was withdrawn.
bool DeleteOrWithdrawItemAt(clsItems& items, int position, bool shareOn);

// "Choose Shared File...": every item that is not private becomes private
// with ItemDate 1990-01-01, so that the new file's copies win.
void MakeItemsPrivate(clsItems& items);

// One tick of tmrShare: true when this tick should merge.
bool ShareTimerTick(AppState& state, bool shareOn);
// 30000 ms plus 0 to 29999 ms, so that participants' merges drift apart.
int NextShareInterval();
inline constexpr int kFirstShareInterval = 15000;
