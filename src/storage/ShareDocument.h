#pragma once

#include "storage/SharedFile.h"

#include <QString>

struct AppState;

// One merge of a saved document with its shared file while the program is
// closed: the same lock and rules as the program's timer, then the document
// is saved. Refused when the program holds the document, when the document
// does not share through that file or has sharing switched off (a merge with
// another file would drop the document's shared items as withdrawn).
struct ShareDocumentResult
{
    enum Status {
        Merged, // merged (or an empty file filled) and both files saved
        Refused, // nothing was touched; message says why
        Skipped, // the merge did not run to the end (busy, damaged, too new...)
        SaveFailed, // merged, but the document could not be saved
    };
    Status status = Refused;
    MergeResult merge;
    QString message;
    int errorNumber = 0; // errno when the system refused: no space, read-only, permission
};

ShareDocumentResult ShareDocumentFile(const QString& documentPath, const QString& sharedPath);

// Reads a document into state without any message; false with *error set.
bool ReadDocumentFile(const QString& path, AppState& state, QString* error, int* errorNumber = nullptr);
// Writes state's document atomically, owner-only; false with *error set.
bool WriteDocumentFile(
    const QString& path, const AppState& state, QString* error, int* errorNumber = nullptr);

// True when both paths name the same file (the shared file may not exist).
bool SameFilePath(const QString& a, const QString& b);
