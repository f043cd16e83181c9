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

// Where the end of a session puts the items it could not save: Nimbledesk in
// the XDG state home (normally ~/.local/state/Nimbledesk).
QString RescueFolderPath();
// Writes state's document to a new file of the rescue folder and leaves a
// note for the next start; its path, or "" when that failed too.
QString SaveRescueCopy(const AppState& state);
// The rescue copy the last session left and nobody was told of yet; the
// note goes, the copy stays. "" when there is none.
QString TakeRescueNotice();
