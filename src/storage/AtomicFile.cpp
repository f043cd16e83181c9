#include "storage/AtomicFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file a path names: a symbolic link is followed, so that the link stays.
QString targetPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty())
            return target;
    }
    return info.absoluteFilePath();
}
} // namespace

AtomicFile::AtomicFile(const QString& path, Mode mode)
    : m_path(targetPath(path))
    , m_mode(mode)
{
}

AtomicFile::~AtomicFile()
{
    cancel();
}

bool AtomicFile::fail(int error)
{
    if (m_errno == 0) {
        m_errno = error;
        setErrorString(systemErrorText(error));
    }
    return false;
}

bool AtomicFile::open()
{
    if (m_fd >= 0)
        return true;
    QByteArray name = QFile::encodeName(m_path + QStringLiteral(".XXXXXX"));
    // mkstemp creates the file 0600: no moment in which others may read it.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    m_fd = fd;
    m_tempPath = QFile::decodeName(name);
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

qint64 AtomicFile::readData(char*, qint64)
{
    return -1;
}

qint64 AtomicFile::writeData(const char* data, qint64 size)
{
    if (m_fd < 0 || m_errno != 0)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            return -1;
        }
        done += n;
    }
    return done;
}

bool AtomicFile::commit()
{
    if (m_fd < 0)
        return fail(EBADF);
    if (m_errno != 0) {
        cancel();
        return false;
    }
    if (m_mode == Mode::KeepExisting) {
        struct stat old;
        mode_t mode = 0;
        if (::stat(QFile::encodeName(m_path).constData(), &old) == 0) {
            mode = old.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(m_fd, mode) != 0) {
            fail(errno);
            cancel();
            return false;
        }
    }
    // On the disk before the rename: the new name must never point at blocks
    // that never arrived.
    if (::fsync(m_fd) != 0) {
        fail(errno);
        cancel();
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        fail(errno);
        cancel();
        return false;
    }
    if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_path).constData()) != 0) {
        fail(errno);
        cancel();
        return false;
    }
    m_tempPath.clear();
    QIODevice::close();
    if (!SyncFolderOf(m_path))
        return fail(errno);
    return true;
}

void AtomicFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
    }
    if (isOpen())
        QIODevice::close();
}

bool SyncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc = ::fsync(fd);
    // Some file systems cannot sync a folder; the rename itself stands.
    if (rc != 0 && (errno == EINVAL || errno == EROFS || errno == EBADF))
        rc = 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return rc == 0;
}

namespace {
// mkstemp's replacement for XXXXXX: six random letters and digits. A suffix
// of one kind only ("backup", "BEFORE") is far more likely a name a person
// gave a copy; the rare temporary that looks like one is left behind.
bool isTemporarySuffix(QStringView s)
{
    if (s.size() != 6)
        return false;
    bool lower = false, upper = false, digit = false;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            lower = true;
        else if (u >= u'A' && u <= u'Z')
            upper = true;
        else if (u >= u'0' && u <= u'9')
            digit = true;
        else
            return false;
    }
    return int(lower) + int(upper) + int(digit) >= 2;
}
} // namespace

int RemoveStaleTemporaries(const QString& target, const QDateTime& before)
{
    const QFileInfo info(targetPath(target));
    const QString prefix = info.fileName() + QLatin1Char('.');
    if (info.fileName().isEmpty() || !before.isValid())
        return 0;
    const qint64 cutoff = before.toMSecsSinceEpoch();
    int removed = 0;
    QDirIterator it(info.absolutePath(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (!name.startsWith(prefix) || !isTemporarySuffix(QStringView(name).mid(prefix.size())))
            continue;
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        // Not through a link, only our own plain files, only from before the lock.
        if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
            continue;
        if (qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000 >= cutoff)
            continue;
        if (::unlink(native.constData()) == 0)
            ++removed;
    }
    return removed;
}
