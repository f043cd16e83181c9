/*
 * Implements the main window's item commands as free functions over clsItems, along with helpers
 * for new-item codes, mailto links, dropped data and list hit testing. Each edit goes through
 * reAdd, which removes the item, changes it, stamps ItemDate with the current time and adds it
 * back. DuplicateItemAt builds a fresh copy instead. The drop helpers turn another program's text
 * or rich text into a new item, but refuse FolderTree's own drag markers.
 */
#include "mainwindow/ItemCommands.h"

#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "mainwindow/FolderTree.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "storage/Cp1252.h"

#include <QMimeData>

#include <algorithm>

namespace {
// Takes the item at index out, lets change alter it and adds it back.
template <typename Change> bool reAdd(clsItems& items, int index, Change change)
{
    // Remove hands over ownership, and a null result means the index was not an item, so nothing
    // changes.
    std::unique_ptr<clsItem> item = items.Remove(index);
    if (!item)
        return false;
    change(*item);
    items.Add(std::move(item));
    return true;
}

// The types are tried in this order and the first one present wins.
const QString kRtfMimeTypes[]
    = { QStringLiteral("text/rtf"), QStringLiteral("application/rtf"), QStringLiteral("text/richtext") };
} // namespace

std::optional<NewItemKind> NewItemCode(int code)
{
    // Code 3, for example, gives a warning item opening on page 1. Code 7 and any code outside 1
    // to 9 give nothing.
    switch (code) {
    case 1:
        return NewItemKind { kKindInformation, 2 };
    case 2:
        return NewItemKind { kKindQuestion, 2 };
    case 3:
        return NewItemKind { kKindWarning, 1 };
    case 4:
        return NewItemKind { kKindCritical, 1 };
    case 5:
        return NewItemKind { kKindDocument, 2 };
    case 6:
        return NewItemKind { kKindTask, 1 };
    case 8:
        return NewItemKind { kKindContact, 1 };
    case 9:
        return NewItemKind { kKindWeb, 3 };
    default:
        return std::nullopt;
    }
}

std::unique_ptr<clsItem> MakeNewItem(int code, const QString& folderKey)
{
    const std::optional<NewItemKind> kind = NewItemCode(code);
    if (!kind)
        return nullptr;
    auto item = std::make_unique<clsItem>();
    item->Init(folderKey);
    item->priority = kind->kind;
    item->ItemTabSelected = static_cast<qint16>(kind->page);
    // The subject is left empty whatever Init put there.
    item->subject.clear();
    return item;
}

void ToggleDoneAt(clsItems& items, int index)
{
    reAdd(items, index, [](clsItem& item) {
        // Only Done equal to 1 counts as done; any other value goes to RepeatRecord.
        if (item.Done == 1) {
            item.Done = 0;
            item.xReminder = QString(kWarningNone);
        } else {
            item.RepeatRecord();
        }
        item.ItemDate = Clock::nowDouble();
    });
}

int DuplicateItemAt(clsItems& items, int index)
{
    const clsItem* source = items.Item(index);
    if (!source)
        return -1;
    auto copy = std::make_unique<clsItem>();
    CopyItemRecord(*copy, *source);
    // A fresh key keeps the copy apart from its source, and it gets its own time stamp.
    copy->InitKey();
    copy->ItemDate = Clock::nowDouble();
    copy->ItemShared = 0;
    copy->QuickLinkIndex = 0;
    return items.Add(std::move(copy));
}

void SetKindAt(clsItems& items, int index, const QString& kind)
{
    reAdd(items, index, [&kind](clsItem& item) {
        item.priority = kind;
        item.ItemDate = Clock::nowDouble();
    });
}

void SetSubjectAt(clsItems& items, int index, const QString& subject)
{
    reAdd(items, index, [&subject](clsItem& item) {
        item.subject = subject;
        item.ItemDate = Clock::nowDouble();
    });
}

void SetDayAt(clsItems& items, int index, double day)
{
    reAdd(items, index, [day](clsItem& item) {
        // An item that had no date starts with no duration.
        if (item.HasDate != 1)
            item.xDuration = 0;
        // The old time is read before HasDate changes. A timed item at 14:30 moved to another day
        // stays at 14:30, while an untimed item gets the bare date.
        const QTime oldTime = DoubleToTime(item.DateStart);
        item.HasDate = 1;
        const QDate chosen = DoubleToDate(day);
        item.DateStart = item.hasTime == 1 ? DateToDouble(chosen, oldTime) : DateToDouble(chosen);
        item.SetNextAlarm();
        item.ItemDate = Clock::nowDouble();
    });
}

void SetTimeAt(clsItems& items, int index, const QTime& time)
{
    reAdd(items, index, [&time](clsItem& item) {
        // An undated item is first put on today, so that only the time comes from the caller.
        if (item.HasDate != 1) {
            item.DateStart = Clock::todayDouble();
            item.xDuration = 0;
        }
        if (item.hasTime != 1)
            item.xDuration = 0;
        item.DateStart
            = DateToDouble(DoubleToDate(item.DateStart), QTime(time.hour(), time.minute(), time.second()));
        item.HasDate = 1;
        item.hasTime = 1;
        item.SetNextAlarm();
        item.ItemDate = Clock::nowDouble();
    });
}

QString EmailAddressOf(const clsItem& item)
{
    if (!item.ContactEmailHome.isEmpty())
        return item.ContactEmailHome;
    if (!item.ContactEmailWork.isEmpty())
        return item.ContactEmailWork;
    return item.ContactEmailAlt;
}

QUrl EmailUrl(const clsItem* item)
{
    QByteArray url("mailto:");
    if (item) {
        // "@" may stand as it is; everything else that could end the address
        // or start another field is encoded.
        url += QUrl::toPercentEncoding(EmailAddressOf(*item), "@");
        url += "?subject=";
        url += QUrl::toPercentEncoding(item->subject);
    }
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

QString DroppedRtf(const QMimeData* data)
{
    if (!data)
        return QString();
    for (const QString& type : kRtfMimeTypes) {
        if (data->hasFormat(type)) {
            // RTF's 8-bit characters are the document's code page, which the file keeps as bytes.
            const QByteArray rtf = data->data(type);
            // The bytes are decoded as Windows-1252, one character per byte.
            return Cp1252ToString(rtf.constData(), rtf.size());
        }
    }
    return QString();
}

std::unique_ptr<clsItem> ItemFromDrop(const QMimeData* data, const QString& folderKey)
{
    if (!data || !data->hasText())
        return nullptr;
    const QString text = data->text();
    if (text == kItemDragMarker || text == kFolderDragMarker)
        return nullptr;
    auto item = std::make_unique<clsItem>();
    item->Init(folderKey);
    item->priority = kKindInformation;
    const QString rtf = DroppedRtf(data);
    // Rich text wins over plain text. Plain text of up to 60 characters becomes the subject, while
    // 61 characters or more go into the notes under "New Item".
    if (!rtf.isEmpty()) {
        item->subject = QStringLiteral("New Item");
        item->RichString = rtf;
    } else if (text.size() <= kDropSubjectMax) {
        item->subject = text;
    } else {
        item->subject = QStringLiteral("New Item");
        item->RichString = text;
    }
    return item;
}

// With a header of 20, a row height of 16, firstShown 5 and 30 rows: y=10 falls in the header
// band, giving 5+1-2=4, the row above the first shown; y=30 gives 5+2-2=5. If no band starts below
// y, or the row height is not positive, the result is rowCount.
int RowAtY(int y, int headerHeight, int rowHeight, int firstShown, int rowCount)
{
    if (rowCount <= 0)
        return -1;
    int row = rowCount;
    if (rowHeight > 0) {
        for (int k = 1; k <= rowCount; ++k) {
            if (headerHeight + (k - 1) * rowHeight > y) {
                row = firstShown + k - 2;
                break;
            }
        }
    }
    // Past the rows shown there is nothing further down to pick.
    return std::min(row, rowCount);
}
