#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class BinaryReader;
class QIODevice;
class clsItem;
struct AppState;

// What the splash window shows while an item list is read.
struct LoadProgress
{
    std::function<void(int maximum, bool converting)> begin;
    std::function<void()> step;
    std::function<void()> end;
};

// The windowed program installs its splash here; without it loading is silent.
void SetLoadProgressHandler(LoadProgress progress);
// Called at the start of every SaveDocument, so that the main window copies
// the state of its controls (column widths, checks, folders) into App().
void SetBeforeSaveHook(std::function<void()> hook);

struct DocumentReadResult
{
    enum Status {
        Ok,
        NotADocument, // version 0 or below, a zero-byte file among them
        TooNew, // version above 86
        Unreadable, // ends early or holds a malformed value
    };
    Status status = Unreadable;
    qint16 version = 0;
    QString error; // what failed and at which byte (Unreadable only)
    qint64 errorOffset = -1;
    qint64 trailingBytes = 0; // bytes after the last field, ignored
};

// Reads a whole document image into state, with every conversion of older
// versions and NextAlarm rederived. No messages, no file access. On a status
// other than Ok the state is reset to an empty document.
DocumentReadResult ReadDocument(
    const QByteArray& bytes, AppState& state, const LoadProgress* progress = nullptr);

// Writes the document of state in the current version. False with *error set
// when the device refused bytes.
bool WriteDocument(QIODevice& device, const AppState& state, QString* error = nullptr);

// Reads an item list (count and records) for the given version, handing each
// record to place. Stops at the first failure (the reader holds the error).
void ReadItemList(BinaryReader& in, qint16 version, bool sharedMode,
    const std::function<void(std::unique_ptr<clsItem>)>& place, const LoadProgress* progress = nullptr);

// Saves App()'s document to path, atomically: a crash at any moment leaves
// either the old file or the new one. Errors are shown; false on failure.
bool SaveDocument(const QString& path);

// Loads path into App(). Returns 1 when read, 0 when not; errors are shown.
// A document or weekday backup that could not be read is moved aside before
// any message, so that the empty document that follows can never be saved
// over it, even when the session ends while the message is up.
int LoadDocument(const QString& path);
// The same into another state, so that a failed read leaves App() alone.
int LoadDocumentInto(const QString& path, AppState& state);

// Deletes the file, ignoring every error; true when the file is still there.
bool RemoveFile(const QString& path);

// The key of the parent of a folder tree node (positions 1 to 3 are the fixed
// folders, 4 on the user folders of App().Settings); "" when it has none.
QString ParentFolderKey(int position);

// The name an unreadable document is moved to:
// "<path>.unreadable-YYYYMMDD-HHMMSS", made unique when that exists.
QString UnreadableCopyPath(const QString& path);
