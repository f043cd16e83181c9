#pragma once

#include <QObject>

class QAction;
class frmMain;

// The Options menu's machine settings: Start at Login (the XDG autostart
// entry) and Alarm Notifications. Both follow the machine, not the document.
class DesktopOptions : public QObject
{
    Q_OBJECT
public:
    explicit DesktopOptions(frmMain* main);

    QAction* mnuOptionsStartAtLogin;
    QAction* mnuOptionsNotifications;

private:
    void startAtLoginToggled(bool on);
    frmMain* m_main;
};
