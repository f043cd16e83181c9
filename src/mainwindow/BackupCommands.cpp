/*
 * Runs the File menu's backup save and open through a file dialog that can be replaced. Both
 * commands hold an IdleGuard for their whole run and ask the dialog kept in fileDialog for a path;
 * an empty path ends the command. The wait cursor is shown only around the file access. Opening
 * reads the file into a separate AppState. Only when that read returns 1 is the document cleared
 * through doNewFile and the backup adopted.
 */
#include "mainwindow/BackupCommands.h"

#include "app/core/AppState.h"
#include "app/core/modMessages.h"
#include "storage/DocumentFile.h"
#include "storage/modBackups.h"

#include <QApplication>
#include <QFileDialog>
#include <QWidget>

namespace {
const QString kFilter = QStringLiteral("Nimbledesk Backup (*.nbx)");

QString realDialog(QWidget* parent, const BackupDialogRequest& r)
{
    QFileDialog dialog(parent, r.title);
    dialog.setNameFilter(r.filter);
    dialog.selectFile(r.proposed);
    if (r.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("nbx"));
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

BackupFileDialog& fileDialog()
{
    // A function-local static, set to the real dialog on first use; this is the slot that
    // SetBackupFileDialog overwrites.
    static BackupFileDialog d = realDialog;
    return d;
}
} // namespace

void SetBackupFileDialog(BackupFileDialog dialog)
{
    // An empty function puts the real dialog back, so a test can undo its replacement by passing
    // {}.
    fileDialog() = dialog ? std::move(dialog) : BackupFileDialog(realDialog);
}

bool SaveBackupAs(QWidget* parent)
{
    IdleGuard idle;
    const QString path
        = fileDialog()(parent, { true, QStringLiteral("Save a Copy As"), ProposedBackupPath(), kFilter });
    if (path.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool saved = SaveDocument(path);
    QApplication::restoreOverrideCursor();
    return saved;
}

bool OpenBackup(QWidget* parent, const std::function<void()>& doNewFile)
{
    IdleGuard idle;
    if (ShowMessage(
            QStringLiteral("Are you sure you want to open a backup file, erasing all of your current items?"),
            vbYesNo | vbCritical | vbDefaultButton2, QStringLiteral("Open backup file?"))
        != vbYes)
        return false;
    const QString path
        = fileDialog()(parent, { false, QStringLiteral("Open"), ProposedBackupPath(), kFilter });
    if (path.isEmpty())
        return false;

    // Read aside first: a file that is not a document must not cost the
    // user the document they have.
    AppState backup;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int read = LoadDocumentInto(path, backup);
    QApplication::restoreOverrideCursor();
    // Only a result of exactly 1 counts as read. Any other value shows the error and leaves the
    // current document untouched.
    if (read != 1) {
        ShowMessage(QStringLiteral("Error - could not open the file"), vbCritical, QStringLiteral("Error"));
        return false;
    }
    // doNewFile runs first and the adoption after, so the backup is what stays in App() whatever
    // doNewFile resets.
    doNewFile();
    AdoptDocument(App(), backup);
    App().LoadFailed = false;
    // Sharing must be switched on again by the user.
    App().Settings.mnuFileSynchronize = false;
    if (parent)
        parent->show();
    return true;
}
