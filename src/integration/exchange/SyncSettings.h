#pragma once

#include <QString>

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

