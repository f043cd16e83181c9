/*
 * Builds and sends a desktop notification that mirrors an alarm window. NotifyAlarm parents the
 * notification to the alarm, so it is destroyed along with the window. It routes the three action
 * keys to the window's own show, Snooze and Done. Its text comes from AlarmNotificationBody, which
 * gives the due time and, when a duration is set, the end time.
 */
#include "alarms/AlarmNotification.h"

#include "alarms/frmAlarm.h"
#include "app/core/Clock.h"
#include "app/core/DesktopSettings.h"
#include "app/core/modDates.h"
#include "model/clsItem.h"
#include "platform/DesktopNotification.h"

#include <QPushButton>

QString AlarmNotificationBody(const clsItem& item)
{
    // The time stands alone when the start falls on today's date by the clock; any other day gets
    // the long date first.
    QString text = DoubleToDate(item.DateStart) == Clock::now().date()
        ? QStringLiteral("Due at ") + FormatMediumTime(item.DateStart)
        : QStringLiteral("Due ") + FormatLongDate(item.DateStart) + QStringLiteral(", at ")
            + FormatMediumTime(item.DateStart);
    // xDuration counts minutes, so 90 adds 5400 seconds and a 15:00 start shows a 16:30 end.
    if (item.xDuration > 0)
        text += QStringLiteral(" - ") + FormatMediumTime(AddSecondsToDate(item.DateStart, 60LL * item.xDuration));
    return text;
}

void NotifyAlarm(frmAlarm* alarm)
{
    if (!alarm || !alarm->item() || !NotificationsEnabled())
        return;
    auto* notification = new DesktopNotification(alarm);
    notification->setObjectName(QStringLiteral("AlarmNotification"));
    // The actions click the window's own buttons, so they pass the same checks as a click in the
    // window.
    QObject::connect(notification, &DesktopNotification::actionInvoked, alarm, [alarm](const QString& key) {
        if (key == QLatin1String("default")) {
            alarm->show();
            alarm->raise();
            alarm->activateWindow();
        } else if (key == QLatin1String("snooze")) {
            alarm->SnoozeButton->click();
        } else if (key == QLatin1String("done")) {
            alarm->DoneButton->click();
        }
    });
    notification->Send(alarm->item()->subject, AlarmNotificationBody(*alarm->item()),
        { { QStringLiteral("default"), QStringLiteral("Show") },
            { QStringLiteral("snooze"), alarm->SnoozeButton->text() },
            { QStringLiteral("done"), alarm->DoneButton->text() } });
}
