#pragma once

#include <QString>

#include <functional>

class QWidget;

// The File menu's backup commands. frmMain wires its entries to these and
// passes itself as parent.

// "Save Backup...": asks for a name and saves a copy of the document there.
// True when a copy was written.
bool SaveBackupAs(QWidget* parent);

// "Open Backup...": after a confirmation and a file choice, reads the backup
// aside and, only when it read, replaces the document by it (doNewFile, which
// is frmMain::DoNewFile, runs just before). A file that does not read leaves
// the current document as it was. Returns true when
// the backup became the document ("Share My Items" is then unchecked in
// App().Settings and the main window shown); the caller then applies
// App().Settings to its controls and reloads the list.
bool OpenBackup(QWidget* parent, const std::function<void()>& doNewFile);

// The file dialogs behind both commands; "" means cancelled. Tests replace it.
struct BackupDialogRequest
{
    bool save = false;
    QString title;
    QString proposed;
    QString filter;
};
using BackupFileDialog = std::function<QString(QWidget* parent, const BackupDialogRequest& request)>;
void SetBackupFileDialog(BackupFileDialog dialog);
