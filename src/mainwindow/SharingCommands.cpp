/*
 * Wires the File menu's sharing entries and a periodic timer to the shared-file storage. Creating
 * or choosing a file sets the application's SharedFilePath and turns synchronization on. The
 * Synchronize entry toggles sharing but refuses to turn it on without a file. The timer asks
 * ShareTimerTick whether a merge is due, merges through MergeSharedFile with hooks back into the
 * main window, and then re-arms with a fresh interval. File choice goes through a replaceable
 * dialog function, which is the real QFileDialog unless SetFileDialog installs another.
 */
#include "mainwindow/SharingCommands.h"

#include "app/core/AppState.h"
#include "app/core/modMessages.h"
#include "integration/frmTray.h"
#include "mainwindow/frmMain.h"
#include "model/clsItems.h"
#include "storage/SharedFile.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>

namespace {
const QString kFilter = QStringLiteral("Nimbledesk Shared Items (*.nbs)");

QString realDialog(QWidget* parent, const SharingCommands::DialogRequest& r)
{
    QFileDialog dialog(parent);
    dialog.setNameFilter(r.filter);
    if (r.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("nbs"));
        dialog.selectFile(r.proposed);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // A cancelled dialog, or one that returns no file, gives an empty path, which the callers take
    // as doing nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

SharingCommands::FileDialog& fileDialog()
{
    // The function is held in a function-local static so that every later command calls whatever
    // SetFileDialog last installed.
    static SharingCommands::FileDialog d = realDialog;
    return d;
}
} // namespace

void SharingCommands::SetFileDialog(FileDialog dialog)
{
    // Passing an empty function puts the real dialog back.
    fileDialog() = dialog ? std::move(dialog) : FileDialog(realDialog);
}

SharingCommands::SharingCommands(frmMain* main)
    : QObject(main)
    , m_main(main)
{
    setObjectName(QStringLiteral("SharingCommands"));
    tmrShare = new QTimer(this);
    tmrShare->setObjectName(QStringLiteral("tmrShare"));
    // The first tick comes after kFirstShareInterval; later ticks use NextShareInterval.
    tmrShare->setInterval(kFirstShareInterval);
    connect(tmrShare, &QTimer::timeout, this, &SharingCommands::tmrShare_Timer);
    tmrShare->start();

    connect(main->mnuFileCreateShared, &QAction::triggered, this, &SharingCommands::mnuFileSharedNew_Click);
    connect(main->mnuFileChooseShared, &QAction::triggered, this, &SharingCommands::mnuFileSharedOpen_Click);
    connect(main->mnuFileSynchronize, &QAction::triggered, this, &SharingCommands::mnuFileSynchronize_Click);
    main->mnuFileCreateShared->setEnabled(true);
    main->mnuFileChooseShared->setEnabled(true);
    main->mnuFileSynchronize->setEnabled(true);
}

void SharingCommands::tmrShare_Timer()
{
    // ShareTimerTick decides from the application state and the Synchronize check whether a merge
    // is due now; when it is not, the timer keeps running at its current interval.
    if (!ShareTimerTick(App(), m_main->mnuFileSynchronize->isChecked()))
        return;
    // The timer is stopped while merging, so no tick is delivered in the middle of a merge.
    tmrShare->stop();
    MergeSharedFile();
    // Participants' merges drift apart instead of meeting at the lock.
    tmrShare->setInterval(NextShareInterval());
    tmrShare->start();
}

void SharingCommands::MergeSharedFile()
{
    SharingHooks hooks;
    hooks.EnsureFolder = [this](const QString& key) { m_main->EnsureFolder(key); };
    hooks.ShowStatus = [this](const QString& text) { m_main->sbPanelStatus->setText(text); };
    // The key is taken before the merge so that the main window can reselect the same item after
    // the list changes.
    const QString selected = m_main->SelectedItemKey();
    const MergeResult result = ::MergeSharedFile(App(), hooks);
    // The second argument is true only when the merge changed the items, that is, when the status
    // is Merged or Filled.
    m_main->SharedItemsMerged(
        selected, result.status == MergeResult::Merged || result.status == MergeResult::Filled);
}

void SharingCommands::setShareChecked(bool checked)
{
    m_main->mnuFileSynchronize->setChecked(checked);
    // The menu check and the stored setting are always changed together.
    App().Settings.mnuFileSynchronize = checked;
}

void SharingCommands::mnuFileSharedNew_Click()
{
    // The IdleGuard spans both the dialog and the write.
    IdleGuard idle;
    // In save mode the dialog proposes "Nimbledesk Shared Items" as the file name.
    const QString path = fileDialog()(m_main, { true, QStringLiteral("Nimbledesk Shared Items"), kFilter });
    if (path.isEmpty())
        return;
    AppState& app = App();
    const QString previous = app.SharedFilePath;
    app.SharedFilePath = path;
    const WriteResult w = WriteSharedFile(app);
    if (!w.ok) {
        // Sharing stays as it was rather than pointing at a file that was not made.
        app.SharedFilePath = previous;
        // Shows the error text followed by its number in brackets.
        ShowMessage(QStringLiteral("%1 (%2)").arg(w.error).arg(w.errorNumber), vbExclamation,
            QStringLiteral("Error"));
        return;
    }
    setShareChecked(true);
    // The list is reloaded so it reflects that sharing is now on.
    m_main->LoadList();
}

void SharingCommands::mnuFileSharedOpen_Click()
{
    IdleGuard idle;
    const QString path = fileDialog()(m_main, { false, QString(), kFilter });
    if (path.isEmpty())
        return;
    AppState& app = App();
    // This document's copies lose against the chosen file's at the first merge.
    MakeItemsPrivate(*app.Items);
    // The path is set only after the items are made private, so the first merge runs against the
    // chosen file.
    app.SharedFilePath = path;
    setShareChecked(true);
    m_main->LoadList();
}

void SharingCommands::mnuFileSynchronize_Click()
{
    // The entry is checkable: Qt has already toggled its check.
    const bool nowChecked = m_main->mnuFileSynchronize->isChecked();
    const bool wasChecked = !nowChecked;
    // Turning sharing off is always allowed; turning it on needs a shared file path.
    if (wasChecked || !App().SharedFilePath.isEmpty()) {
        setShareChecked(nowChecked);
        m_main->LoadList();
        if (nowChecked)
            MergeSharedFile();
        return;
    }
    // No file to share through: sharing cannot be on.
    setShareChecked(false);
    ShowMessage(QStringLiteral("You must create or choose a shared file in order to use sharing"),
        vbExclamation, QStringLiteral("Sharing Warning - No shared file specified"));
    m_main->LoadList();
}
