/*
 * Connects the File menu's synchronize and settings actions, plus a repeating timer, to a sync of
 * one chosen document folder with the mail and calendar client. The constructor wires the actions
 * and the timer, then ApplySettings starts or stops the timer from the saved settings; the
 * settings dialog calls ApplySettings again when accepted. Each timer tick runs a quiet
 * Synchronize, but only while the application is running and idle, no item window is open and the
 * main window is visible. Synchronize runs SynchronizeFolder inside RunWithExchangeMap, saves the
 * document only when something was received, deleted or sent, and puts a summary in the status
 * panel.
 */
#include "mainwindow/ExchangeSyncCommands.h"

#include "app/core/AppState.h"
#include "app/core/modMessages.h"
#include "app/frmProgress.h"
#include "integration/exchange/ExchangeSync.h"
#include "integration/exchange/SyncSettings.h"
#include "integration/frmExchangeSettings.h"
#include "integration/frmImport.h"
#include "mainwindow/frmMain.h"
#include "model/FolderNodes.h"
#include "model/clsItems.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

namespace {
const QString kTitle = QStringLiteral("Synchronize with Mail and Calendar");
}

// The main window is the QObject parent, so these commands and their timer are destroyed with it.
ExchangeSyncCommands::ExchangeSyncCommands(frmMain* main)
    : QObject(main)
    , m_main(main)
{
    setObjectName(QStringLiteral("ExchangeSyncCommands"));
    tmrExchangeSync = new QTimer(this);
    tmrExchangeSync->setObjectName(QStringLiteral("tmrExchangeSync"));
    connect(tmrExchangeSync, &QTimer::timeout, this, &ExchangeSyncCommands::tmrExchangeSync_Timer);
    connect(main->mnuFileExchangeSync, &QAction::triggered, this, [this] { Synchronize(false); });
    connect(main->mnuFileExchangeSettings, &QAction::triggered, this, &ExchangeSyncCommands::ShowSettings);
    // This comes last because the timer must exist before the saved settings can start it.
    ApplySettings();
}

void ExchangeSyncCommands::ApplySettings()
{
    const SyncSettings settings = SyncSettings::Load();
    if (settings.automatic && !settings.folderKey.isEmpty()) {
        // The interval is in milliseconds, so 15 minutes gives 15 * 60 * 1000 = 900000.
        tmrExchangeSync->setInterval(settings.minutes * 60 * 1000);
        tmrExchangeSync->start();
    } else {
        tmrExchangeSync->stop();
    }
}

void ExchangeSyncCommands::tmrExchangeSync_Timer()
{
    // As the shared file's merge: never under an open item window or a
    // running command, whose items the sync could change or remove.
    const AppState& app = App();
    // A tick that is skipped is not queued, and the next tick tries again.
    if (!app.Running || !app.Idle || app.OpenItemWindows != 0 || !m_main->isVisible())
        return;
    Synchronize(true);
}

void ExchangeSyncCommands::Synchronize(bool quiet)
{
    AppState& app = App();
    // Even a menu run returns here without any message.
    if (!app.Items || app.OpenItemWindows != 0 || !app.Idle)
        return;
    const SyncSettings settings = SyncSettings::Load();
    // A FindFolderNode result below 1 means the chosen key is no longer among the document's
    // folders.
    if (settings.folderKey.isEmpty() || m_main->FindFolderNode(settings.folderKey) < 1) {
        if (!quiet) {
            ShowMessage(settings.folderKey.isEmpty()
                    ? QStringLiteral("No document folder is chosen to synchronize with the mail and calendar "
                                     "client. Choose one in File > Mail and Calendar Settings...")
                    : QStringLiteral("The folder '%1' chosen to synchronize with the mail and calendar client "
                                     "is no longer in the document. Choose one in File > Mail and Calendar "
                                     "Settings...")
                          .arg(settings.folderKey),
                vbExclamation, kTitle);
        }
        return;
    }

    IdleGuard idle;
    QPointer<frmProgress> progress;
    // A quiet run gets default hooks and no progress window. A menu run tracks its window through
    // a QPointer, which becomes null once the window is gone.
    const ExchangeHooks hooks
        = quiet ? ExchangeHooks() : ProgressHooks(m_main, QStringLiteral("Synchronize"), &progress);
    m_main->sbPanelStatus->setText(QStringLiteral("Synchronizing with the mail and calendar client..."));
    // The selected item's key is read before the sync so that it can be handed to
    // SharedItemsMerged after items change.
    const QString selected = m_main->SelectedItemKey();
    SyncResult result;
    QStringList problems;
    bool changed = false;
    const bool ran = RunWithExchangeMap(
        app.DocumentPath, *app.Items,
        [&app, &changed, &result] {
            // Nothing received and nothing sent: the document is as it was.
            if (!changed && result.sent == 0)
                return true;
            // An unset save function counts as a successful save.
            return !frmMain::documentIO().save || frmMain::documentIO().save(app.DocumentPath);
        },
        [&](ExchangeMap& map) {
            result = SynchronizeFolder(*app.Items, settings.folderKey, pim::Locations::Load(), map, hooks);
            // The progress window is closed right after the sync, before any merge or message.
            if (progress)
                hooks.progressClose();
            // Sent items alone leave changed false, yet they still make the save callback write
            // the document.
            changed = result.received > 0 || result.deleted > 0;
            if (changed)
                m_main->SharedItemsMerged(selected, true);
            return !result.failed;
        },
        &problems);
    // Neither failure shows the summary. Only a run that did not complete has problems to show,
    // and only on a menu run.
    if (!ran || result.failed) {
        m_main->sbPanelStatus->setText(QStringLiteral("Not synchronized"));
        if (!ran && !quiet)
            ShowMessage(problems.join(QLatin1Char('\n')), vbExclamation, kTitle);
        return;
    }
    // The sync's own problems come first, followed by any problems from the map run.
    problems = result.problems + problems;
    const QString summary = result.Summary();
    m_main->sbPanelStatus->setText(summary);
    // Problems are shown even on a quiet timer run. A clean run announces itself only when started
    // from the menu.
    if (!problems.isEmpty())
        ShowMessage(summary + QStringLiteral("\n\n") + problems.join(QLatin1Char('\n')), vbExclamation, kTitle);
    else if (!quiet)
        ShowMessage(summary, vbInformation, kTitle);
}

void ExchangeSyncCommands::ShowSettings()
{
    QStringList keys;
    const FolderNodes& nodes = m_main->Folders();
    // Every folder key goes into the dialog except the three fixed folders.
    for (int position = 1; position <= nodes.count(); ++position) {
        const QString key = nodes.Key(position);
        // The fixed folders hold no items of their own.
        if (key != kFolderMyAgenda && key != kFolderMyFavorites && key != kFolderMyFolders)
            keys.append(key);
    }
    auto* dialog = new frmExchangeSettings(m_main, keys, [this](const QString& topic) { m_main->DoHelp(topic); });
    // Only an accepted dialog re-reads the settings, so cancelling leaves the timer as it was.
    connect(dialog, &QDialog::accepted, this, &ExchangeSyncCommands::ApplySettings);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->move(m_main->geometry().center() - dialog->rect().center());
}
