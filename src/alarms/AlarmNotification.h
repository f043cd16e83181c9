#pragma once

#include <QString>

class clsItem;
class frmAlarm;

// The desktop notification beside an alarm window, so that the alarm is seen
// on a locked or busy desktop, on another workspace and in the desktop's list
// of notifications. Its actions press the window's Snooze and Done; a click
// on it raises the window. It goes when the window goes.
void NotifyAlarm(frmAlarm* alarm);

// "Due at 03:00 PM", or with the long date for another day.
QString AlarmNotificationBody(const clsItem& item);
