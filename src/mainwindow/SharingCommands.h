#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class QWidget;
class frmMain;

// The sharing menus and the periodic merge of the main window: "Create
// Shared File...", "Choose Shared File...", "Share My Items" and tmrShare.
// The merge itself is in the core (storage/SharedFile.h).
class SharingCommands : public QObject
{
    Q_OBJECT
public:
    explicit SharingCommands(frmMain* main);

    QTimer* tmrShare;

    void tmrShare_Timer();
    // One merge into App() with the window's folder tree and status panel.
    void MergeSharedFile();
    void mnuFileSharedNew_Click();
    void mnuFileSharedOpen_Click();
    void mnuFileSynchronize_Click();

    // The file dialogs of both commands; "" means cancelled. Tests replace it.
    struct DialogRequest
    {
        bool save = false;
        QString proposed;
        QString filter;
    };
    using FileDialog = std::function<QString(QWidget* parent, const DialogRequest& request)>;
    static void SetFileDialog(FileDialog dialog);

private:
    void setShareChecked(bool checked);

    frmMain* m_main;
};
