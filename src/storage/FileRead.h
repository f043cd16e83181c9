#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// No document or shared file a participant writes comes near this; a bigger
// file (or an endless device) is refused before any memory is taken for it.
inline constexpr qint64 kMaxStoredFileSize = qint64(1) << 30;

struct FileReadResult
{
    enum Status {
        Ok,
        Missing, // no such file
        NotRegular, // a folder, a device, a pipe...
        TooLarge,
        Failed, // the system refused: errorNumber and error say why
    };
    Status status = Failed;
    int errorNumber = 0; // errno for Missing and Failed
    QString error; // the reason, in words
    QByteArray bytes;
};

// Reads a whole regular file of at most cap bytes.
FileReadResult ReadRegularFile(const QString& path, qint64 cap = kMaxStoredFileSize);
