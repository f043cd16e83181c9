#include "app/core/DocumentLock.h"

QString DocumentLockPath(const QString& documentPath)
{
    return documentPath + QStringLiteral(".lock");
}

std::unique_ptr<QLockFile> TryLockDocument(const QString& documentPath)
{
    auto lock = std::make_unique<QLockFile>(DocumentLockPath(documentPath));
    // A live holder never lets go; only a lock whose process is gone is stale.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}
