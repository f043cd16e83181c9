#pragma once

#include <QString>

// The per-user data folder under the XDG data home:
//   <data home>/Nimbledesk/Deskfile.nbx and <data home>/Nimbledesk/Backups/

// The data home with a trailing separator (the root of the layout).
QString GetWindowsFolder();
QString DataFolderPath();
QString BackupFolderPath();
QString DefaultDocumentPath();

// Create the folders of the layout; every error is ignored. New folders are
// readable by their owner only: the document holds the user's passwords.
void CreateDataFolder();
void CreateBackupFolder();

// A new item key: five groups of five digits, each 10000 to 32000.
QString NewItemKey();

inline constexpr int kVersionMajor = 6;
inline constexpr int kVersionMinor = 3;
inline constexpr int kVersionRevision = 2552;
QString VersionText(); // "Version 6.3.2552"

// The desktop entry's id: desktops match windows, notifications and the
// autostart entry to the launcher by it.
inline constexpr char kDesktopEntryId[] = "io.github.nimbledesk.Nimbledesk";
