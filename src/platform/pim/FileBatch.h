#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace pim {

// Files written together, each replaced atomically: every new text goes to
// a hidden temporary file beside its target first, all of them reach the
// disk in one flush, and only then is each renamed over its target. A
// flush per file made large exports take minutes.
struct PendingFile
{
    QString path;
    QByteArray data;
};

// Writes the files; returns the paths that were replaced. A file that could
// not be written leaves its target as it was and adds "path: reason" to
// *failed; the others are still written.
QStringList WriteFilesAtomically(const std::vector<PendingFile>& files, QStringList* failed);

// Removes the files, then flushes their folders; "path: reason" of each that
// could not be removed goes to *failed.
void RemoveFiles(const QStringList& paths, QStringList* failed);

} // namespace pim
