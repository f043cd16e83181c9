/*
 * Reads a whole regular file into memory through POSIX calls. It refuses folders, devices, pipes
 * and anything larger than a cap before any buffer is allocated for the file. Each outcome becomes
 * a FileReadResult status with a reason in words.
 */
#include "storage/FileRead.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The callers save errno before close, which may change it, and pass the saved value here.
FileReadResult failure(FileReadResult::Status status, int error)
{
    FileReadResult r;
    r.status = status;
    r.errorNumber = error;
    r.error = QString::fromLocal8Bit(std::strerror(error));
    return r;
}

// Exact multiples of 2^30 are shown in GiB: the default cap of 1<<30 gives "1 GiB", while 1000
// gives "1000 bytes".
QString sizeText(qint64 bytes)
{
    return bytes % (qint64(1) << 30) == 0 ? QStringLiteral("%1 GiB").arg(bytes >> 30)
                                          : QStringLiteral("%1 bytes").arg(bytes);
}
} // namespace

FileReadResult ReadRegularFile(const QString& path, qint64 cap)
{
    // Non-blocking, so that a pipe without a writer cannot hang the reader.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // ENOENT gives Missing, and every other open error gives Failed.
    if (fd < 0)
        return failure(errno == ENOENT ? FileReadResult::Missing : FileReadResult::Failed, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return failure(FileReadResult::Failed, e);
    }
    FileReadResult r;
    // The type and size are taken from the opened descriptor, so they describe the very file that
    // is read below.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        r.status = FileReadResult::NotRegular;
        r.error = S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder, not a file")
                                      : QStringLiteral("it is not a regular file");
        return r;
    }
    if (st.st_size > cap) {
        ::close(fd);
        r.status = FileReadResult::TooLarge;
        r.error = QStringLiteral("the file is too large (%1 bytes; the limit is %2)")
                      .arg(static_cast<qint64>(st.st_size))
                      .arg(sizeText(cap));
        return r;
    }
    // A file that grows while it is read still stops one byte past the cap.
    // The byte past the size lets the end show without growing (copying)
    // the buffer.
    QByteArray bytes(static_cast<qsizetype>(qMin<qint64>(st.st_size + 1, cap + 1)), Qt::Uninitialized);
    qint64 got = 0;
    // When the buffer is full, it grows by at most 64 KiB but never past cap+1. Holding cap+1
    // bytes ends the loop. For example, with cap 100 and a 10-byte file, the buffer starts at 11,
    // a read returns 10, the next returns 0, and got ends at 10.
    for (;;) {
        if (got == bytes.size()) {
            if (got > cap)
                break;
            bytes.resize(got + qMin<qint64>(1 << 16, cap + 1 - got));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0) {
            // A read interrupted by a signal is simply retried.
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            return failure(FileReadResult::Failed, e);
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    // Only a file that grew during the read can get here with more than cap bytes.
    if (got > cap) {
        r.status = FileReadResult::TooLarge;
        r.error = QStringLiteral("the file is too large (more than %1)").arg(sizeText(cap));
        return r;
    }
    // Drops the spare byte and any unused growth.
    bytes.resize(got);
    r.status = FileReadResult::Ok;
    r.bytes = std::move(bytes);
    return r;
}
