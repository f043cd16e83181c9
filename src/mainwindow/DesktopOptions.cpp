/*
 * Adds two checkable entries for machine settings to frmMain's Options menu and ties their checks
 * to the desktop's actual state, not to stored flags. The checks are read again when the object is
 * built and each time the menu opens. Start at Login also rereads its state after every attempt to
 * change it, and reports a failure with its error text.
 */
#include "mainwindow/DesktopOptions.h"

#include "app/core/DesktopSettings.h"
#include "app/core/modMessages.h"
#include "mainwindow/frmMain.h"

#include <QCoreApplication>
#include <QMenu>

DesktopOptions::DesktopOptions(frmMain* main)
    : QObject(main)
    , m_main(main)
{
    setObjectName(QStringLiteral("DesktopOptions"));
    QMenu* menu = main->mnuOptions;
    menu->addSeparator();
    mnuOptionsStartAtLogin = menu->addAction(QStringLiteral("Start at Login"));
    mnuOptionsStartAtLogin->setObjectName(QStringLiteral("mnuOptionsStartAtLogin"));
    mnuOptionsStartAtLogin->setCheckable(true);
    mnuOptionsNotifications = menu->addAction(QStringLiteral("Alarm Notifications"));
    mnuOptionsNotifications->setObjectName(QStringLiteral("mnuOptionsNotifications"));
    mnuOptionsNotifications->setCheckable(true);
    mnuOptionsNotifications->setToolTip(QStringLiteral("Also show alarms as desktop notifications"));

    // The desktop's own settings may switch the entry off while we run.
    auto refresh = [this] {
        mnuOptionsStartAtLogin->setChecked(StartsAtLogin());
        mnuOptionsNotifications->setChecked(NotificationsEnabled());
    };
    refresh();
    connect(menu, &QMenu::aboutToShow, this, refresh);
    connect(mnuOptionsStartAtLogin, &QAction::triggered, this, &DesktopOptions::startAtLoginToggled);
    // Notifications are switched directly, and the check the user clicked stays as set until the
    // menu reopens.
    connect(mnuOptionsNotifications, &QAction::triggered, this, [](bool on) { SetNotificationsEnabled(on); });
}

void DesktopOptions::startAtLoginToggled(bool on)
{
    QString error;
    const bool done = SetStartAtLogin(on, QCoreApplication::applicationFilePath(), &error);
    // The check follows the real state, so after a failed change the entry shows the setting as it
    // was.
    mnuOptionsStartAtLogin->setChecked(StartsAtLogin());
    if (!done)
        ShowMessage(error, vbCritical, QStringLiteral("Error"));
}
