#include "integration/modHelp.h"

#include "integration/frmHelp.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace {
QString g_helpFileOverride;
QPointer<frmHelp> g_helpWindow;

// Moves the help window to another holder, where it stays as it stood.
bool moveHelpWindow(QWidget* holder)
{
    if (!g_helpWindow || g_helpWindow->parentWidget() == holder)
        return false;
    const bool shown = g_helpWindow->isVisible();
    const QRect geometry = g_helpWindow->geometry();
    g_helpWindow->setParent(holder, g_helpWindow->windowFlags());
    g_helpWindow->setGeometry(geometry);
    if (shown)
        g_helpWindow->show();
    return true;
}

// A modal dialog blocks every window but its own: the help window belongs to
// the dialog while it is open and goes back to its owner when it closes,
// rather than vanishing with it.
class HelpHandBack : public QObject
{
public:
    HelpHandBack(QWidget* modal, QWidget* owner)
        : QObject(modal)
        , m_owner(owner)
    {
        modal->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Hide) {
            if (g_helpWindow && g_helpWindow->parentWidget() == watched)
                moveHelpWindow(m_owner);
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_owner;
};
} // namespace

QString HelpFilePath()
{
    if (!g_helpFileOverride.isEmpty())
        return g_helpFileOverride;
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString beside = programDir.filePath(QStringLiteral(ND_HELP_FILE_NAME));
    if (QFileInfo::exists(beside))
        return beside;
    return QDir::cleanPath(programDir.filePath(QStringLiteral(ND_HELP_INSTALL_DIR "/" ND_HELP_FILE_NAME)));
}

void SetHelpFilePath(const QString& path)
{
    g_helpFileOverride = path;
}

QString ChooseHelpTopic(const QString& TheTopic, const QWidget* mainWindow)
{
    if (!TheTopic.isEmpty())
        return TheTopic;
    // The tree may hand its focus to an inner widget; any focus inside it counts.
    const QWidget* focus = mainWindow ? mainWindow->focusWidget() : nullptr;
    for (const QWidget* w = focus; w && w != mainWindow; w = w->parentWidget()) {
        if (w->objectName() == QLatin1String("tvFolders"))
            return QStringLiteral("folders.htm");
    }
    return QStringLiteral("introduction.htm");
}

QString HelpTopicPath(const QString& topic)
{
    return HelpFilePath() + QStringLiteral("::/") + topic;
}

frmHelp* ShowHelpTopic(const QString& topic, QWidget* owner)
{
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* holder = modal && modal != owner ? modal : owner;
    if (!g_helpWindow) {
        g_helpWindow = new frmHelp(holder);
        if (holder != owner)
            new HelpHandBack(holder, owner);
    } else if (moveHelpWindow(holder) && holder != owner) {
        new HelpHandBack(holder, owner);
    }
    g_helpWindow->DisplayTopic(HelpTopicPath(topic));
    g_helpWindow->show();
    g_helpWindow->raise();
    g_helpWindow->activateWindow();
    return g_helpWindow;
}

frmHelp* CurrentHelpWindow()
{
    return g_helpWindow;
}
