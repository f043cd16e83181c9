#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class BinaryReader;
class BinaryWriter;
class clsItem;
class clsStyle;

inline constexpr qint16 kDocumentVersion = 86;
inline constexpr qint32 kWhite = 0xFFFFFF;

// Reads one item record as the given file version laid it out, with the
// conversions that belong to the record itself (old kind names, white notes
// background before 75, no quick link before 66). sharedMode is for the
// shared item file, whose records never bring a quick link with them.
// Returns null when the reader failed inside the record.
std::unique_ptr<clsItem> ReadItemRecord(BinaryReader& in, qint16 version, bool sharedMode);
void WriteItemRecord(BinaryWriter& out, const clsItem& item);

// The document-level conversions applied to every item after a document of
// an older version is read: "Bi-Weekly", the old notes tab, "Any Folder".
void ConvertOldItem(clsItem& item, qint16 version);

std::unique_ptr<clsStyle> ReadStyleRecord(BinaryReader& in, qint16 version);
void WriteStyleRecord(BinaryWriter& out, const clsStyle& style);

// Dates are stored as doubles; anything outside the years 100 to 9999 (or
// not a number) cannot have come from a date and is rejected by the readers.
bool IsValidStoredDate(double d);
