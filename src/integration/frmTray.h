#pragma once

#include <QWidget>

class QMenu;
class QSystemTrayIcon;
class frmMain;

// Hidden form that owns the notification-area icon. The icon exists only
// while the main window is hidden.
class frmTray : public QWidget
{
    Q_OBJECT
public:
    explicit frmTray(frmMain* mainWindow);
    ~frmTray() override;

    void AddTrayIcon();
    void RemoveTrayIcon();
    void RestoreFromTray();
    bool IconVisible() const;

    QSystemTrayIcon* trayIcon() const { return m_icon; }
    QMenu* mnuSysTray;

private:
    frmMain* m_main;
    QSystemTrayIcon* m_icon;
};
