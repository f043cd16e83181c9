#pragma once

#include <QString>

class QWidget;
class frmHelp;

// "nbhelp.chm" in the program's folder, unless a test pointed elsewhere.
QString HelpFilePath();
void SetHelpFilePath(const QString& path); // empty restores the default

// The topic DoHelp opens: TheTopic when given, otherwise "folders.htm" while
// the folder tree (the control named "tvFolders") has the focus in
// mainWindow, otherwise "introduction.htm".
QString ChooseHelpTopic(const QString& TheTopic, const QWidget* mainWindow);

// "<help file>::/<topic>"
QString HelpTopicPath(const QString& topic);

// Shows the topic in the one help window, owned by owner; while a modal
// dialog is open the dialog holds it, so that both can be used.
frmHelp* ShowHelpTopic(const QString& topic, QWidget* owner);
frmHelp* CurrentHelpWindow();
