#pragma once

#include "model/clsItem.h"

#include <QLatin1String>
#include <QString>
#include <QTime>
#include <QUrl>

#include <memory>
#include <optional>

class clsItems;
class QMimeData;

// The item commands of the main window as plain functions over the
// collection. Each takes the item out, changes it and adds it back, so the
// collection re-sorts it and the list rebuilds its row. A position outside
// the collection does nothing.

// Kind and editor page (1 Properties, 2 Notes, 3 Web) of a DoNewItem code.
struct NewItemKind
{
    QLatin1String kind;
    int page;
};
// Codes 1 to 6, 8 and 9; nothing for any other code.
std::optional<NewItemKind> NewItemCode(int code);
// A fresh item filed in folderKey, with the code's kind and page and an empty
// subject; nullptr for an unknown code.
std::unique_ptr<clsItem> MakeNewItem(int code, const QString& folderKey);

// A done item is un-done (with "No Warning"); any other is done, or moved on
// to its next date when it repeats.
void ToggleDoneAt(clsItems& items, int index);
// Adds a copy under a new key, neither shared nor on a quick link. Returns
// its position, -1 when index is not an item.
int DuplicateItemAt(clsItems& items, int index);
void SetKindAt(clsItems& items, int index, const QString& kind);
// A new subject (paste and in-place edit), stamped with the change time so
// sharing partners take it.
void SetSubjectAt(clsItems& items, int index, const QString& subject);
// Dates the item on day (a date double), keeping the time of a timed item.
void SetDayAt(clsItems& items, int index, double day);
// Times the item at time on its own day, or today for an undated item.
void SetTimeAt(clsItems& items, int index, const QTime& time);

// The address an e-mail about the item goes to: home, else work, else the
// alternative address.
QString EmailAddressOf(const clsItem& item);
// "mailto:" alone without an item; otherwise the address and the subject.
// Both are percent-encoded, so nothing in them can add recipients, headers
// or attachments to the message.
QUrl EmailUrl(const clsItem* item);

// Subjects up to this many characters come from dropped text as they are.
inline constexpr int kDropSubjectMax = 60;
// An "Information" item made from data dropped by another program, or
// nullptr when the data has no text or is one of the program's own drag
// markers. Rich text becomes the notes; long plain text too.
std::unique_ptr<clsItem> ItemFromDrop(const QMimeData* data, const QString& folderKey);
// The rich-text form of dropped data ("" when there is none).
QString DroppedRtf(const QMimeData* data);

// The list row under the vertical position y, measured from the top of the
// list with its header: the header and each row are bands from the top down,
// the header band counting as the row above the first one shown. -1 for an
// empty list; below the last band, the last row.
int RowAtY(int y, int headerHeight, int rowHeight, int firstShown, int rowCount);
