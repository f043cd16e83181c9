#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// The running program holds this lock on its document for its whole run, so
// that neither a second copy nor a script rewrites the document underneath it.
QString DocumentLockPath(const QString& documentPath);

// Tries to take the lock; a lock left by a crashed process is recovered.
std::unique_ptr<QLockFile> TryLockDocument(const QString& documentPath);
