#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class ExchangeMap;
class clsItems;

// Which document folder synchronizes with the mail and calendar client's
// folders, and whether that runs by itself. Settings of this machine, kept
// beside the client folders' places (pim::Locations).
struct SyncSettings
{
    QString folderKey; // "" while no folder is chosen
    bool automatic = false;
    int minutes = 15;

    static constexpr int kMinMinutes = 1;
    static constexpr int kMaxMinutes = 24 * 60;

    static SyncSettings Load();
    void Save() const;
};


// An exchange run of the program over the map beside its document: the map
// is read (a map that cannot be read refuses the run, since every file
// would come in again), run does its work with it, then saveDocument writes
// the document and only after it the map is written: a map newer than the
// document would take items it has not saved for deleted ones. Problems go
// to *problems; false when the run did not happen.
bool RunWithExchangeMap(const QString& documentPath, const clsItems& items,
    const std::function<bool()>& saveDocument, const std::function<bool(ExchangeMap& map)>& run,
    QStringList* problems);
