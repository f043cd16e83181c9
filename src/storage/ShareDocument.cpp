/*
 * Merges a saved document with its shared file while the program is not running. It takes the
 * document's lock, reads the document, checks that the document shares through the named file with
 * sharing switched on, runs MergeSharedFile on that state and saves the document back. Every
 * refusal returns before anything is written. The lock object lives until the function returns, so
 * it covers the read, the merge and the save. Paths in messages use native separators.
 */
#include "storage/ShareDocument.h"

#include "app/core/AppState.h"
#include "app/core/DocumentLock.h"
#include "storage/DocumentFile.h"
#include "storage/DocumentRecords.h"
#include "storage/AtomicFile.h"
#include "storage/FileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Filled and Merged give empty text. ShareDocumentFile calls this only for the other statuses.
QString mergeProblem(const MergeResult& r)
{
    switch (r.status) {
    case MergeResult::Busy:
        return QStringLiteral("the shared file is being updated by another participant; try again later");
    case MergeResult::Failed:
        return QStringLiteral("the shared file could not be read or written: %1").arg(r.error);
    case MergeResult::Unreadable:
        return QStringLiteral("the shared file is damaged and was left as it is: %1").arg(r.error);
    case MergeResult::TooNew:
        return QStringLiteral("the shared file was created by a newer version of Nimbledesk");
    case MergeResult::Skipped:
        return QStringLiteral("nothing to merge");
    case MergeResult::Filled:
    case MergeResult::Merged:
        break;
    }
    return {};
}
} // namespace

// A file error passes the reader's errno on. Document errors leave *errorNumber untouched and
// report only text.
bool ReadDocumentFile(const QString& path, AppState& state, QString* error, int* errorNumber)
{
    FileReadResult read = ReadRegularFile(path);
    if (read.status != FileReadResult::Ok) {
        *error = read.error;
        if (errorNumber)
            *errorNumber = read.errorNumber;
        return false;
    }
    const DocumentReadResult r = ReadDocument(read.bytes, state);
    switch (r.status) {
    case DocumentReadResult::Ok:
        return true;
    case DocumentReadResult::NotADocument:
        *error = QStringLiteral("not a document (version %1)").arg(r.version);
        return false;
    case DocumentReadResult::TooNew:
        *error = QStringLiteral("document version %1 is newer than %2").arg(r.version).arg(kDocumentVersion);
        return false;
    case DocumentReadResult::Unreadable:
        *error = r.error;
        return false;
    }
    return false;
}

bool WriteDocumentFile(const QString& path, const AppState& state, QString* error, int* errorNumber)
{
    // The document holds the user's passwords: owner-only from the start.
    AtomicFile file(path);
    bool ok = file.open();
    // WriteDocument runs only after a successful open, and commit only after a complete write.
    if (ok && !WriteDocument(file, state, error))
        ok = false;
    else if (ok)
        ok = file.commit();
    if (!ok) {
        // The file's own message replaces *error when the system reported an error, or when
        // WriteDocument left no text, as after a failed open.
        if (file.systemError() != 0 || error->isEmpty())
            *error = file.errorString();
        if (errorNumber)
            *errorNumber = file.systemError();
        file.cancel();
    }
    return ok;
}

bool SameFilePath(const QString& a, const QString& b)
{
    // An empty path never matches anything, not even another empty path.
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    // When both files exist, canonical paths resolve links. Otherwise the cleaned absolute paths
    // are compared, so "x/../s.dat" and "s.dat" match even when the shared file does not exist
    // yet.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

ShareDocumentResult ShareDocumentFile(const QString& documentPath, const QString& sharedPath)
{
    ShareDocumentResult result;
    auto refuse = [&result](const QString& message) {
        result.status = ShareDocumentResult::Refused;
        result.message = message;
        return result;
    };

    // Checked first, so that a missing document gets a plain message before any lock file is
    // attempted.
    if (!QFileInfo::exists(documentPath))
        return refuse(QStringLiteral("%1: no such document").arg(native(documentPath)));
    LockFailure lockFailure;
    const auto documentLock = TryLockDocument(documentPath, &lockFailure);
    if (!documentLock) {
        // Held and OtherMachine mean another running program holds the document. Any other kind
        // means the lock file itself could not be made, and its errno is passed on.
        if (lockFailure.kind == LockFailure::Held || lockFailure.kind == LockFailure::OtherMachine)
            return refuse(QStringLiteral("%1: refused: the document is open in a running Nimbledesk")
                              .arg(native(documentPath)));
        result.errorNumber = lockFailure.errorNumber;
        return refuse(QStringLiteral("%1: refused: the document's lock file cannot be made: %2")
                          .arg(native(documentPath), lockFailure.reason));
    }

    AppState state;
    QString error;
    if (!ReadDocumentFile(documentPath, state, &error, &result.errorNumber))
        return refuse(QStringLiteral("%1: refused: %2").arg(native(documentPath), error));
    if (state.SharedFilePath.isEmpty())
        return refuse(
            QStringLiteral("%1: refused: the document has no shared file; choose one in Nimbledesk first")
                .arg(native(documentPath)));
    // A mismatch is refused because a merge through another file would treat the document's shared
    // items as withdrawn.
    if (!SameFilePath(state.SharedFilePath, sharedPath))
        return refuse(QStringLiteral("%1: refused: the document shares through %2, not %3")
                          .arg(native(documentPath), native(state.SharedFilePath), native(sharedPath)));
    if (!state.Settings.mnuFileSynchronize)
        return refuse(QStringLiteral("%1: refused: \"Share My Items\" is switched off in the document")
                          .arg(native(documentPath)));

    // The program is closed: no item window is open and nothing else runs.
    state.Running = true;
    // These values pass MergeSharedFile's opening test, which otherwise returns without merging.
    state.Idle = true;
    state.OpenItemWindows = 0;
    result.merge = MergeSharedFile(state);
    // Filled counts as success: an empty shared file was filled from the document's items.
    if (result.merge.status != MergeResult::Merged && result.merge.status != MergeResult::Filled) {
        result.status = ShareDocumentResult::Skipped;
        result.errorNumber = result.merge.errorNumber;
        result.message
            = QStringLiteral("%1: not merged: %2").arg(native(sharedPath), mergeProblem(result.merge));
        return result;
    }
    // The document is saved only after the merge, so SaveFailed means the shared file may already
    // have been rewritten.
    if (!WriteDocumentFile(documentPath, state, &error, &result.errorNumber)) {
        result.status = ShareDocumentResult::SaveFailed;
        result.message = QStringLiteral("%1: merged, but the document could not be saved: %2")
                             .arg(native(documentPath), error);
        return result;
    }
    result.status = ShareDocumentResult::Merged;
    // The withdrawn figure adds the items gone from the file to the local withdrawals dropped
    // after writing.
    result.message
        = QStringLiteral("%1: merged with %2: %3 items received, %4 withdrawn, %5 in the shared file")
              .arg(native(documentPath), native(sharedPath))
              .arg(result.merge.added)
              .arg(result.merge.removed + result.merge.withdrawn)
              .arg(result.merge.written);
    return result;
}
