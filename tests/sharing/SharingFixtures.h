/*
 * Helpers for the sharing tests. Participant wraps one AppState whose items merge through a given
 * shared file by MergeSharedFile. The free functions read and write raw file bytes, build
 * shared-file images from item records, and view a shared file either as the merge reader sees it
 * or with its raw states. A test adds, shares or edits items on participants, merges, and then
 * inspects the file with ViewSharedFile or RawSharedStates.
 */
#pragma once

#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "model/clsItem.h"
#include "model/clsItems.h"
#include "storage/BinaryIO.h"
#include "storage/DocumentRecords.h"
#include "storage/SharedFile.h"

#include <QBuffer>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One installation's document, sharing through one file.
struct Participant
{
    // Marks the state as running and idle, with synchronize switched on, as a live program would
    // be when it merges.
    explicit Participant(const QString& sharedPath)
    {
        state.SharedFilePath = sharedPath;
        state.Idle = true;
        state.Running = true;
        state.Settings.mnuFileSynchronize = true;
    }

    clsItems& items() { return *state.Items; }

    // Returns the new item's key, which Init assigns. The key is read before the item is moved
    // into the collection.
    QString add(
        const QString& subject, const QString& folder = QStringLiteral("My Folders"), qint16 shared = 0)
    {
        auto it = std::make_unique<clsItem>();
        it->Init(folder);
        it->subject = subject;
        it->ItemShared = shared;
        const QString key = it->ItemKey;
        items().Add(std::move(it));
        return key;
    }

    clsItem* find(const QString& key)
    {
        // FindByKey gives a position counted from 1; any non-positive result means absent and is
        // returned as nullptr.
        const int p = items().FindByKey(key);
        return p > 0 ? items().Item(p) : nullptr;
    }

    // The key must belong to one of this participant's items.
    void share(const QString& key) { ShareItemAt(items(), items().FindByKey(key)); }

    // An edit in the editor: new contents, ItemDate now, re-sorted.
    void edit(const QString& key, const QString& subject)
    {
        // The item is taken out and added back rather than changed in place, so the collection
        // places it anew as it would after a real edit.
        std::unique_ptr<clsItem> it = items().Remove(items().FindByKey(key));
        it->subject = subject;
        it->ItemDate = Clock::nowDouble();
        items().Add(std::move(it));
    }

    // The default hooks are empty.
    MergeResult merge(const SharingHooks& hooks = {}) { return MergeSharedFile(state, hooks); }

    // Keys of the items in each sharing state.
    QSet<QString> keysWithState(qint16 shared)
    {
        QSet<QString> keys;
        // A linear scan over positions 1..count.
        for (int i = 1; i <= items().count(); ++i) {
            if (items().Item(i)->ItemShared == shared)
                keys.insert(items().Item(i)->ItemKey);
        }
        return keys;
    }

    // State is public so that tests can set its fields directly.
    AppState state;
};

inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // True only when the file opens and every byte is written. Truncate drops any longer old
    // contents.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A shared file image holding the given items (written with ItemShared 1).
inline QByteArray SharedImage(const std::vector<clsItem*>& records)
{
    clsItems list;
    for (clsItem* r : records) {
        auto copy = std::make_unique<clsItem>();
        // The records are copied, so the callers keep their items and the ItemShared change below
        // never touches them.
        CopyItemRecord(*copy, *r);
        // A zero or negative ItemShared is written as SharedInFile; positive values are kept as
        // they are.
        if (copy->ItemShared <= 0)
            copy->ItemShared = SharedInFile;
        list.Append(std::move(copy));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes, which is returned once WriteSharedItems is done.
    buffer.open(QIODevice::WriteOnly);
    WriteSharedItems(buffer, list);
    return bytes;
}

inline std::unique_ptr<clsItem> MakeSharedItem(const QString& key, const QString& subject, double itemDate)
{
    auto it = std::make_unique<clsItem>();
    it->Init(QStringLiteral("My Folders"));
    // Init's key is overwritten so that tests can use fixed keys.
    it->ItemKey = key;
    it->subject = subject;
    it->ItemDate = itemDate;
    it->ItemShared = SharedInFile;
    return it;
}

// Keys and subjects of a shared file; empty when it does not parse.
struct FileView
{
    // ok is true only for an Ok status, so an Empty file gives ok false and no keys.
    bool ok = false;
    QStringList keys;
    QStringList subjects;
    QList<qint16> states;
};

// The three lists run in parallel, with one entry per record in the order the reader returns them.
inline FileView ViewSharedFile(const QString& path)
{
    FileView v;
    const SharedFileContents c = ReadSharedFile(ReadBytes(path));
    v.ok = c.status == SharedFileContents::Ok;
    for (const auto& it : c.items) {
        v.keys.append(it->ItemKey);
        v.subjects.append(it->subject);
        v.states.append(it->ItemShared);
    }
    return v;
}

// The ItemShared values as stored in the file's records, read without the
// merge reader's normalisation.
inline QList<qint16> RawSharedStates(const QByteArray& bytes)
{
    QList<qint16> states;
    BinaryReader in(bytes);
    // Reads the version and the count, then each record using that version. It stops once the
    // reader fails and skips records that ReadItemRecord rejects, so the list can be shorter than
    // the count.
    const qint16 v = in.readInt16("version");
    const qint32 n = in.readInt32("count");
    for (qint32 i = 0; i < n && in.ok(); ++i) {
        if (auto it = ReadItemRecord(in, v, false))
            states.append(it->ItemShared);
    }
    return states;
}
