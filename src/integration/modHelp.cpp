#include "integration/modHelp.h"

#include "integration/frmHelp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace {
QString g_helpFileOverride;
QPointer<frmHelp> g_helpWindow;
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
    if (!g_helpWindow)
        g_helpWindow = new frmHelp(owner);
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
