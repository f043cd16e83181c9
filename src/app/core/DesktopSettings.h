#pragma once

#include <QString>

// Settings of this machine that the document has no field for, kept with the
// other machine settings in $XDG_CONFIG_HOME/Nimbledesk/, and the XDG
// autostart entry that starts the program at login.

// Alarms are also sent as desktop notifications (on unless turned off).
bool NotificationsEnabled();
void SetNotificationsEnabled(bool on);

// Questions and explanations the program gives once per machine.
bool AskedStartAtLogin();
void SetAskedStartAtLogin();
bool ExplainedKeepsRunning();
void SetExplainedKeepsRunning();

// $XDG_CONFIG_HOME/autostart/<desktop entry id>.desktop
QString AutostartEntryPath();
// True when the entry exists and the desktop has not switched it off.
bool StartsAtLogin();
// Writes (the program at programPath, which starts in the notification area)
// or removes the entry. False with the reason in error when that failed.
bool SetStartAtLogin(bool on, const QString& programPath, QString* error);

// Once per machine, after the first start: asks whether to start at login and
// writes the entry on Yes. Failures are reported through ShowMessage.
void AskStartAtLoginOnce(const QString& programPath);
