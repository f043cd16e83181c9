/*
 * Replaces or removes groups of files with POSIX calls, so that each target holds either its old
 * contents or its complete new contents. WriteFilesAtomically works in three passes. First, each
 * file goes to a hidden temporary file beside its target. Then one syncfs runs per folder.
 * Finally, each temporary file is renamed over its target and the folders are fsynced. A failure
 * on one file adds "path: reason" and the others carry on. RemoveFiles unlinks and then fsyncs the
 * folders it touched.
 */
#include "platform/pim/FileBatch.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pim {
namespace {

QString systemError(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    // write may take fewer bytes than asked, so the loop resumes where it stopped; a write cut
    // short by a signal (EINTR) is retried.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Flushes a folder so that the renames in it survive a crash.
void syncFolder(const QString& folder)
{
    // O_DIRECTORY makes the open fail for anything but a folder; a folder that cannot be opened is
    // simply not synced.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

QStringList WriteFilesAtomically(const std::vector<PendingFile>& files, QStringList* failed)
{
    struct Temp
    {
        const PendingFile* file;
        QByteArray temp;
        QByteArray target;
    };
    std::vector<Temp> written;
    written.reserve(files.size());
    QSet<QString> folders;
    // The umask can only be read by setting it, so the old mask is put back straight away.
    const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    for (const PendingFile& f : files) {
        const QFileInfo info(f.path);
        const QByteArray target = QFile::encodeName(f.path);
        // For example, /a/b.ics gets /a/.b.ics.1234.tmp when the process id is 1234.
        const QByteArray temp = QFile::encodeName(
            info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".%1.tmp").arg(::getpid()));
        // A replaced file keeps its permissions; a new one gets the umask's.
        struct stat st {};
        // 07777 keeps the permission bits and the set-id and sticky bits, and drops the file type.
        // For a new file with umask 022, 0666 & ~022 gives 0644.
        const mode_t mode = ::stat(target.constData(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~mask);
        // O_TRUNC clears any leftover temporary file of the same name; O_NOFOLLOW makes the open
        // fail when that name is a symbolic link.
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            failed->append(QStringLiteral("%1: %2").arg(f.path, systemError(errno)));
            continue;
        }
        // open applies the umask to mode, so fchmod sets the exact mode a replaced file had.
        const bool ok = writeAll(fd, f.data) && ::fchmod(fd, mode) == 0;
        // errno is saved before close, which may overwrite it.
        const int error = errno;
        if (::close(fd) != 0 || !ok) {
            ::unlink(temp.constData());
            // The reported reason is the write or fchmod error when that failed, otherwise close's
            // error.
            failed->append(QStringLiteral("%1: %2").arg(f.path, systemError(ok ? errno : error)));
            continue;
        }
        written.push_back({ &f, temp, target });
        folders.insert(info.path());
    }
    // One flush for all of them: each file's data is on the disk before any
    // rename makes it the file.
    for (const QString& folder : std::as_const(folders)) {
        // syncfs flushes the whole file system that holds the folder, so one call per folder
        // covers every temporary file in it.
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::syncfs(fd);
            ::close(fd);
        }
    }
    QStringList replaced;
    for (const Temp& t : written) {
        // rename swaps the target in one step; when it fails, the temporary file is removed and
        // the target stays as it was.
        if (::rename(t.temp.constData(), t.target.constData()) != 0) {
            failed->append(QStringLiteral("%1: %2").arg(t.file->path, systemError(errno)));
            ::unlink(t.temp.constData());
            continue;
        }
        replaced.append(t.file->path);
    }
    // fsync on each folder makes the renames themselves last across a crash.
    for (const QString& folder : std::as_const(folders))
        syncFolder(folder);
    return replaced;
}

void RemoveFiles(const QStringList& paths, QStringList* failed)
{
    QSet<QString> folders;
    for (const QString& path : paths) {
        // A file that is already gone (ENOENT) counts as removed, and its folder is still synced.
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
            failed->append(QStringLiteral("%1: %2").arg(path, systemError(errno)));
            continue;
        }
        folders.insert(QFileInfo(path).path());
    }
    for (const QString& folder : std::as_const(folders))
        syncFolder(folder);
}

} // namespace pim
