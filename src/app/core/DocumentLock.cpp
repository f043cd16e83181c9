#include "app/core/DocumentLock.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A lock file younger than this may be one whose holder is still writing it.
constexpr qint64 kUnwrittenGraceMs = 2000;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// QLockFile says only "permission" or "unknown"; a file made the same way
// beside it tells which: no space, read-only file system, permission.
int probeFolder(const QString& lockPath)
{
    QByteArray name = QFile::encodeName(lockPath + QStringLiteral(".probe-XXXXXX"));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    const QByteArray contents(256, 'x');
    int error = 0;
    if (::write(fd, contents.constData(), static_cast<size_t>(contents.size())) != contents.size())
        error = errno != 0 ? errno : ENOSPC;
    else if (::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    ::unlink(name.constData());
    return error;
}

// The machine id a lock file names (its fourth line), "" when none.
QByteArray lockMachineId(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = f.read(4096).split('\n');
    return lines.size() > 3 ? lines[3].trimmed() : QByteArray();
}

// A readable lock written on this machine: same name and, where the file
// names one, the same machine id. Two machines may share a name (a cloned
// system, a home folder on several computers of one name).
bool writtenHere(const QString& path, const QString& host)
{
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return false;
    const QByteArray id = lockMachineId(path);
    const QByteArray ours = QSysInfo::machineUniqueId();
    return id.isEmpty() || ours.isEmpty() || id == ours;
}

// Something other than a file at the lock's path; a path that cannot be
// looked at is the folder's fault, reported as such.
bool somethingElseAt(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Removes a lock file whose holder is gone: only while nobody holds the
// file's OS lock (every live holder on this machine does), and only when it
// still names no live holder of this machine.
bool removeAbandoned(QLockFile& lock, const QString& path, bool takeOtherHosts)
{
    qint64 pid = 0;
    QString host;
    QString app;
    const bool readable = lock.getLockInfo(&pid, &host, &app);
    if (readable && writtenHere(path, host))
        return false; // QLockFile has judged this one already: a live holder
    if (readable && !takeOtherHosts)
        return false;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool remove = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        remove = true;
    } else if (errno != EWOULDBLOCK) {
        // No OS locks on this file system: the age must do.
        const qint64 age = QFileInfo(path).lastModified().msecsTo(QDateTime::currentDateTime());
        remove = !readable && age > kUnwrittenGraceMs;
    }
    if (remove && !readable) {
        // A holder that has just made the file has not written it yet.
        const qint64 age = QFileInfo(path).lastModified().msecsTo(QDateTime::currentDateTime());
        remove = age > kUnwrittenGraceMs;
    }
    if (remove)
        remove = ::unlink(name.constData()) == 0;
    ::close(fd);
    return remove;
}
} // namespace

std::unique_ptr<QLockFile> TakeLockFile(
    const QString& path, int staleMs, bool takeOtherHosts, LockFailure* failure, int timeoutMs)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(staleMs);
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (lock->tryLock(0))
            return lock;
        if (lock->error() != QLockFile::LockFailedError)
            break;
        if (removeAbandoned(*lock, path, takeOtherHosts))
            continue;
        if (deadline.hasExpired())
            break;
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(50, qMax<qint64>(1, deadline.remainingTime()))));
    }
    if (failure) {
        if (somethingElseAt(path)) {
            failure->kind = LockFailure::NotAFile;
            failure->errorNumber = EEXIST;
            failure->reason = QStringLiteral("something other than a file is in the way");
        } else if (lock->error() == QLockFile::LockFailedError) {
            failure->kind = LockFailure::Held;
            qint64 pid = 0;
            QString host;
            QString app;
            if (lock->getLockInfo(&pid, &host, &app) && !writtenHere(path, host)) {
                failure->kind = LockFailure::OtherMachine;
                failure->holderHost = host;
                failure->holderPid = pid;
            }
        } else {
            failure->kind = LockFailure::SystemError;
            failure->errorNumber = probeFolder(path);
            if (failure->errorNumber == 0)
                failure->errorNumber = lock->error() == QLockFile::PermissionError ? EACCES : EIO;
            failure->reason = errorText(failure->errorNumber);
        }
    }
    return nullptr;
}

QString DocumentLockPath(const QString& documentPath)
{
    return documentPath + QStringLiteral(".lock");
}

std::unique_ptr<QLockFile> TryLockDocument(const QString& documentPath, LockFailure* failure)
{
    // A live holder never lets go, so age alone never makes the lock stale.
    return TakeLockFile(DocumentLockPath(documentPath), 0, true, failure);
}
