// The alarm monitor: frmMain's tmrAlarms and ShowAlarm.

#include "alarms/AlarmNotification.h"
#include "alarms/frmAlarm.h"
#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "mainwindow/frmMain.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"

#include <QTimer>

namespace {
// Windows one pass opens. Hundreds of overdue items (a machine back after a
// long time off) then open in passes between the user's input instead of
// freezing the desktop for the whole lot.
constexpr int kAlarmsPerPass = 2;

bool alarmIsDue(const clsItem& item, double now)
{
    return item.hasTime == 1 && item.Done != 1 && item.xReminder != kWarningNone
        && CompareDateTimes(now, item.NextAlarm) >= 0;
}
}

void frmMain::tmrAlarms_Timer()
{
    if (!App().Running || !App().Idle)
        return;
    const QString view = FindView();
    if (view != QLatin1String("Contacts") && view != QLatin1String("Webs") && view != QLatin1String("Calendar"))
        RefreshListTimes();
    scanAlarms();
}

void frmMain::scanAlarms()
{
    clsItems* items = App().Items.get();
    if (!items)
        return;
    // The wall clock decides, so a clock that jumped while the machine slept
    // counts at the first tick after waking.
    const double now = Clock::nowDouble();
    int opened = 0;
    for (int i = 1; i <= items->count(); ++i) {
        if (!alarmIsDue(*items->Item(i), now))
            continue;
        if (opened == kAlarmsPerPass) {
            if (!m_alarmPassQueued) {
                m_alarmPassQueued = true;
                QTimer::singleShot(0, this, [this] {
                    m_alarmPassQueued = false;
                    if (App().Running && App().Idle)
                        scanAlarms();
                });
            }
            return;
        }
        ShowAlarm(i);
        ++opened;
        // The next item now stands at this position.
        --i;
    }
}

void frmMain::ShowAlarm(int position)
{
    clsItems* items = App().Items.get();
    if (!items || !items->Item(position))
        return;
    auto* alarm = new frmAlarm(this);
    alarm->Init(position);
    alarm->show();
    NotifyAlarm(alarm);
    std::unique_ptr<clsItem> item;
    KeepSelectionWhile([&] { item = items->Remove(position); });
    alarm->Hold(std::move(item));
}
