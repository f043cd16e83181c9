#pragma once

#include <QDate>
#include <QString>

// "<backup folder>/Nimbledesk Backup - Monday.nbx": one automatic backup per
// weekday, the English day name whatever the system language.
QString DailyBackupPath(const QDate& day);
// True for any of the seven weekday backup files of the backup folder.
bool IsDailyBackupPath(const QString& path);
// The name the backup dialogs propose: "<backup folder>/Nimbledesk Backup".
QString ProposedBackupPath();

struct AppState;

// SaveDocument to today's weekday backup; false (after the message) on failure.
// While App().LoadFailed an existing weekday backup is left as it is.
bool SaveDailyBackup();

// Reads the weekday backups, newest first, into `into` until one reads;
// returns its path, or "" when none does (into is then to be dropped).
QString NewestReadableDailyBackup(AppState& into);
