#pragma once

#include <QDateTime>
#include <QIODevice>
#include <QString>

// Writes a file by way of a temporary file beside it: created owner-only,
// written, synced, renamed over the old name, and the folder synced so the
// new name survives a power cut. A crash at any moment leaves the old file or
// the new one. Every failure keeps the system's own error number, so that a
// full disk, a read-only folder or a refused permission can be told apart.
class AtomicFile : public QIODevice
{
public:
    enum class Mode {
        OwnerOnly, // 0600 whatever the old file had: documents and backups
        KeepExisting, // the old file's mode, or the default for a new file
    };

    explicit AtomicFile(const QString& path, Mode mode = Mode::OwnerOnly);
    ~AtomicFile() override;

    // Creates the temporary file; false with the error kept.
    bool open();
    // Syncs, renames over the target and syncs the folder; false with the
    // error kept and the temporary file removed.
    bool commit();
    // Drops the temporary file; the target is untouched.
    void cancel();

    // errno of the first failure, 0 when none.
    int systemError() const { return m_errno; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    // Opening with a mode is not offered: open() alone decides how.
    using QIODevice::open;
    bool fail(int error);

    QString m_path;
    QString m_tempPath;
    Mode m_mode;
    int m_fd = -1;
    int m_errno = 0;
};

// Syncs a folder so that a rename inside it reaches the disk.
bool SyncFolderOf(const QString& path);

// Removes the temporary files a writer killed mid-save left beside target:
// "<file name>.XXXXXX" (six letters or digits), regular files of this user
// last changed before `before` (when the caller's lock was taken). Anything
// else, however alike, stays. Returns how many went.
int RemoveStaleTemporaries(const QString& target, const QDateTime& before);
