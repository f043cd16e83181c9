#include "app/core/RuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// A real folder (not a link) owned by this user.
bool ownFolder(const QByteArray& path, struct stat* st)
{
    return ::lstat(path.constData(), st) == 0 && S_ISDIR(st->st_mode) && st->st_uid == ::getuid();
}
}

QString RuntimeFolder()
{
    struct stat st {};
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (xdg.startsWith('/') && ownFolder(xdg, &st) && (st.st_mode & 077) == 0)
        return QFile::decodeName(xdg);

    const QString own = QDir::tempPath() + QStringLiteral("/nimbledesk-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(own);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!ownFolder(path, &st))
        return {};
    // Ours but open to others (an old umask, a restored backup): closed again.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return {};
    return own;
}
