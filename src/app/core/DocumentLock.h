#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Why a lock file could not be taken.
struct LockFailure
{
    enum Kind {
        None,
        Held, // another live process holds it
        SystemError, // the folder refused the file: no space, read-only, permission...
        OtherMachine, // held by a program on another machine (maybe of the same name)
        NotAFile, // a folder or other non-file is at the lock's path
    };
    Kind kind = None;
    QString holderHost; // OtherMachine: the holder's machine name
    qint64 holderPid = 0; // OtherMachine: its process id there
    int errorNumber = 0; // errno for SystemError
    QString reason; // the system's own words for SystemError
};

// Takes the lock file at path. A lock whose holder cannot be read (an empty
// or garbled file left by a crash) or is not a live process on this machine
// is taken over, unless a process still holds the file's OS lock; with
// otherHostStaleMs above 0 a readable lock of another machine is only taken
// once that old (the shared file's participants sit on other machines).
std::unique_ptr<QLockFile> TakeLockFile(
    const QString& path, int staleMs, bool takeOtherHosts, LockFailure* failure = nullptr, int timeoutMs = 0);

// The running program holds this lock on its document for its whole run, so
// that neither a second copy nor a script rewrites the document underneath it.
QString DocumentLockPath(const QString& documentPath);

// Tries to take the lock; a lock left by a crashed process is recovered.
std::unique_ptr<QLockFile> TryLockDocument(const QString& documentPath, LockFailure* failure = nullptr);
