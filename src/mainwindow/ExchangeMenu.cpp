// The File menu's import and export with the mail and calendar client.

#include "app/core/AppState.h"
#include "app/core/modMessages.h"
#include "app/frmProgress.h"
#include "integration/exchange/ClientExchange.h"
#include "integration/exchange/ExchangeSync.h"
#include "integration/exchange/SyncSettings.h"
#include "integration/frmExchangeSettings.h"
#include "integration/frmImport.h"
#include "mainwindow/frmMain.h"
#include "model/clsItems.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

void frmMain::ImportFromOutlook()
{
    const QString folderKey = m_folders.SelectedKey();
    auto* dialog = new frmImport(
        this, folderKey, [this, folderKey] { DoRemoveAll(folderKey); }, [this](const QString& topic) { DoHelp(topic); },
        [] { return !documentIO().save || documentIO().save(App().DocumentPath); });
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
    dialog->move(geometry().center() - dialog->rect().center());
}

void frmMain::ExportToOutlook()
{
    const QString title = QStringLiteral("Export to Mail and Calendar");
    if (!App().Items || exportIndexes().isEmpty()) {
        ShowMessage(QStringLiteral("There are no items to export in this view."), vbInformation, title);
        return;
    }
    // The window shows where the items go, so that a folder that is not
    // chosen can be chosen right there; Export stands for the question.
    auto* dialog = new frmExport(
        this, m_folders.SelectedKey(), [this] { exportListedItems(); },
        [this](const QString& topic) { DoHelp(topic); });
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->move(geometry().center() - dialog->rect().center());
}

QList<int> frmMain::exportIndexes() const
{
    QList<int> indexes;
    const clsItems* items = App().Items.get();
    if (!items)
        return indexes;
    for (int row = 1; row <= items->VisibleCount(); ++row) {
        const int index = items->ListRowToIndex(row);
        if (index > 0)
            indexes.append(index);
    }
    return indexes;
}

void frmMain::exportListedItems()
{
    IdleGuard idle;
    clsItems* items = App().Items.get();
    if (!items)
        return;
    const QList<int> indexes = exportIndexes();
    QPointer<frmProgress> progress;
    const ExchangeHooks hooks = ProgressHooks(this, QStringLiteral("Export"), &progress);
    // Items written are remembered, so that the next export writes each to
    // its own file in place.
    QStringList problems;
    const bool ran = RunWithExchangeMap(
        App().DocumentPath, *items, [] { return !documentIO().save || documentIO().save(App().DocumentPath); },
        [&](ExchangeMap& map) {
            const ExportResult r = ExportItems(*items, indexes, pim::Locations::Load(), hooks, &map);
            return !r.clientFailed;
        },
        &problems);
    if (!ran || !problems.isEmpty())
        ShowMessage(problems.join(QLatin1Char('\n')), vbExclamation, QStringLiteral("Upload Error"));
}
