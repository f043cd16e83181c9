#include "integration/frmTray.h"

#include "mainwindow/frmMain.h"

#include <QMenu>
#include <QSystemTrayIcon>

frmTray::frmTray(frmMain* mainWindow)
    : QWidget(nullptr)
    , m_main(mainWindow)
{
    setObjectName(QStringLiteral("frmTray"));
    setWindowTitle(QStringLiteral("Form1"));
    // The installed theme icon by name, so that a StatusNotifierItem host gets
    // the name and not only pixmaps; the bundled picture where none is installed.
    // (fromTheme's fallback form would drop a theme icon that is an SVG alone.)
    const QString name = QStringLiteral("nimbledesk");
    m_icon = new QSystemTrayIcon(
        QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : QIcon(QStringLiteral(":/icons/nimbledesk.svg")), this);
    m_icon->setToolTip(QStringLiteral("Nimbledesk"));

    mnuSysTray = new QMenu(this);
    mnuSysTray->setObjectName(QStringLiteral("mnuSysTray"));
    mnuSysTray->setTitle(QStringLiteral("SysTray"));
    QAction* restore = mnuSysTray->addAction(QStringLiteral("Restore"));
    restore->setObjectName(QStringLiteral("mnuRestore"));
    QAction* help = mnuSysTray->addAction(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    mnuSysTray->addSeparator();
    QAction* exit = mnuSysTray->addAction(QStringLiteral("Exit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    // The platform pops the menu up at the pointer on a right click.
    m_icon->setContextMenu(mnuSysTray);

    connect(restore, &QAction::triggered, this, &frmTray::RestoreFromTray);
    connect(help, &QAction::triggered, m_main, [this] { m_main->DoHelp(QString()); });
    // Queued: the exit unloads this form and its menu, which is still
    // handling the click when the action fires.
    connect(exit, &QAction::triggered, m_main, &frmMain::DoExit, Qt::QueuedConnection);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            RestoreFromTray();
    });
}

frmTray::~frmTray()
{
    RemoveTrayIcon();
}

void frmTray::AddTrayIcon()
{
    m_icon->show();
}

void frmTray::RemoveTrayIcon()
{
    m_icon->hide();
}

bool frmTray::IconVisible() const
{
    return m_icon->isVisible();
}

void frmTray::RestoreFromTray()
{
    m_main->show();
    m_main->raise();
    m_main->activateWindow();
    RemoveTrayIcon();
}
