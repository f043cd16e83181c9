#pragma once

#include "platform/pim/PimStore.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class clsItem;
class clsItems;
class ExchangeMap;

// Import of the mail and calendar client's folders into a folder of the
// document, and export of items to the client. No widgets: the import
// window, the main window and nimbledesk-doc run the same code; questions
// and errors go through ShowMessage.

struct ImportOptions
{
    bool contacts = false;
    bool calendar = false;
    bool tasks = false;
    bool inbox = false;
    bool past = false; // "Include past items"
    bool clear = false; // "Clear folder before importing"
};

// What a run asks of the window that started it; every member may be empty.
struct ExchangeHooks
{
    // Deletes every item of the target folder.
    std::function<void()> clearFolder;
    std::function<void(const QString& text, int maximum)> progressOpen;
    std::function<void()> progressStep;
    std::function<void()> progressClose;
};

struct ImportResult
{
    int added = 0;
    int updated = 0; // known files that changed since the last exchange
    bool cleared = false;
    bool failed = false; // a Download Error stopped the run
    int unreadableFiles = 0;
};

// The whole import for the ticked folders into folderKey, with the folder
// and subfolder questions. The folder is cleared (when asked) only once
// every ticked folder opened and the first import was accepted. With a map,
// a file it knows updates its item (when the file changed since the last
// exchange) instead of adding one, and every item read is remembered.
ImportResult ImportSelectedFolders(clsItems& items, const QString& folderKey, const ImportOptions& options,
    const pim::Locations& locations, const ExchangeHooks& hooks, ExchangeMap* map = nullptr);

// One client item to a new item; nullptr when it is a past calendar entry
// that is not wanted. Mapping by the folder's default number.
std::unique_ptr<clsItem> ImportClientItem(
    const pim::Item& source, int folderNumber, const QString& folderKey, bool includePast);

// The client item an item becomes, or std::nullopt for kinds that are not
// exported ("Information" without a date, "Document", "Web").
std::optional<pim::Item> ExportClientItem(const clsItem& item);

struct ExportResult
{
    int exported = 0;
    int written = -1; // files written, with a map (unchanged items are not)
    QStringList failed; // "subject: reason" of each item that could not be written
    bool clientFailed = false;
};

// Exports the items at the given collection positions, in that order.
// Reports an unusable folder as "Upload Error" with "Error during upload - "
// before anything is written, and every item that failed in one
// "Upload Error" message afterwards. With a map, a known item is written to
// its own file in place and an unchanged one not at all (ExportKnownItems).
ExportResult ExportItems(const clsItems& items, const QList<int>& indexes, const pim::Locations& locations,
    const ExchangeHooks& hooks, ExchangeMap* map = nullptr);

// The iCalendar RRULE of a repeat rule ("" for "No Repeat" and unknown texts).
QString RepeatRule(const QString& repeatType);

// The repeat rule nearest to an iCalendar RRULE ("No Repeat" when unreadable).
QString NearestRepeatType(const QString& rrule);

// The client names the mail and calendar client by in messages.
QString ClientName();
