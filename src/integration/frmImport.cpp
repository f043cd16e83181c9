/*
 * Implements the import dialog and the progress hooks that exchange runs use. The dialog shows the
 * four client folders, filled from the saved Locations, each with a check box and a browse button
 * that goes through the replaceable ChooseFolder. Import saves the edited paths.
 * ImportSelectedFolders then builds the options and paths from the widgets and runs the import
 * inside RunWithExchangeMap against the open document, reporting any problems in one message.
 * ProgressHooks opens, steps and closes a frmProgress window held through a QPointer that the
 * caller owns.
 */
#include "integration/frmImport.h"

#include "app/core/AppState.h"
#include "app/core/modMessages.h"
#include "app/frmProgress.h"
#include "integration/DialogButtons.h"
#include "integration/exchange/ClientExchange.h"
#include "integration/exchange/SyncSettings.h"
#include "model/clsItems.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
std::function<QString(QWidget*, const QString&)>& folderChooser()
{
    // A function-local static holds one chooser for the whole program. It stays empty until
    // SetFolderChooser sets one.
    static std::function<QString(QWidget*, const QString&)> chooser;
    return chooser;
}

// Same order as the check boxes and the txtPath rows. Index 3, the Inbox, is the Maildir row.
constexpr int kFolderNumbers[4] = { pim::olFolderContacts, pim::olFolderCalendar, pim::olFolderTasks, pim::olFolderInbox };
} // namespace

void frmImport::SetFolderChooser(std::function<QString(QWidget*, const QString&)> chooser)
{
    folderChooser() = std::move(chooser);
}

frmImport::frmImport(QWidget* owner, const QString& folderKey, std::function<void()> clearFolder,
    std::function<void(const QString&)> help, std::function<bool()> saveDocument)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_folderKey(folderKey)
    , m_clearFolder(std::move(clearFolder))
    , m_help(std::move(help))
    , m_saveDocument(std::move(saveDocument))
{
    setObjectName(QStringLiteral("frmImport"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Import from Mail and Calendar to '") + folderKey + QLatin1Char('\''));

    Frame1 = new QGroupBox(QStringLiteral("Mail and calendar folders to import"), this);
    cbContacts = new QCheckBox(QStringLiteral("Contacts"), Frame1);
    cbCalendar = new QCheckBox(QStringLiteral("Calendar"), Frame1);
    cbTasks = new QCheckBox(QStringLiteral("Tasks"), Frame1);
    cbInbox = new QCheckBox(QStringLiteral("Inbox"), Frame1);
    const std::array<QCheckBox*, 4> boxes { cbContacts, cbCalendar, cbTasks, cbInbox };
    const char* names[4] = { "cbContacts", "cbCalendar", "cbTasks", "cbInbox" };
    const pim::Locations locations = pim::Locations::Load();
    auto* grid = new QGridLayout(Frame1);
    for (int i = 0; i < 4; ++i) {
        boxes[i]->setObjectName(QLatin1String(names[i]));
        txtPath[i] = new QLineEdit(locations.path(kFolderNumbers[i]), Frame1);
        txtPath[i]->setObjectName(QStringLiteral("txtPath%1").arg(i + 1));
        txtPath[i]->setMinimumWidth(280);
        txtPath[i]->setPlaceholderText(i == 3 ? QStringLiteral("Maildir folder") : QStringLiteral("vdir folder"));
        cmdBrowse[i] = new QPushButton(QStringLiteral("..."), Frame1);
        cmdBrowse[i]->setObjectName(QStringLiteral("cmdBrowse%1").arg(i + 1));
        cmdBrowse[i]->setFixedWidth(32);
        // i is captured by value, so each button browses its own row.
        connect(cmdBrowse[i], &QPushButton::clicked, this, [this, i] { browse(i); });
        grid->addWidget(boxes[i], i, 0);
        grid->addWidget(txtPath[i], i, 1);
        grid->addWidget(cmdBrowse[i], i, 2);
    }
    Label1 = new QLabel(
        QStringLiteral("You will be prompted during the transfer for additional subfolders (if any) to import."), Frame1);
    Label1->setWordWrap(true);
    grid->addWidget(Label1, 4, 0, 1, 3);

    Frame2 = new QGroupBox(QStringLiteral("Options"), this);
    cbPast = new QCheckBox(QStringLiteral("Include past items"), Frame2);
    cbPast->setObjectName(QStringLiteral("cbPast"));
    cbDelete = new QCheckBox(QStringLiteral("Clear folder before importing"), Frame2);
    cbDelete->setObjectName(QStringLiteral("cbDelete"));
    auto* options = new QVBoxLayout(Frame2);
    options->addWidget(cbPast);
    options->addWidget(cbDelete);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addWidget(Frame2);
    layout->addLayout(MakeDialogButtons(
        this, QStringLiteral("Import"), m_help, QStringLiteral("outlook.htm"), Command1, Command2, Command3));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(Command1, &QPushButton::clicked, this, &frmImport::Command1_Click);
}

QString frmImport::ChooseFolder(QWidget* parent, const QString& start)
{
    if (folderChooser())
        return folderChooser()(parent, start);
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Choose Folder"), start);
}

void frmImport::browse(int which)
{
    const QString chosen = ChooseFolder(this, txtPath[which]->text());
    if (!chosen.isEmpty())
        txtPath[which]->setText(chosen);
}

void frmImport::Command1_Click()
{
    // The folders chosen here are the machine's settings from now on.
    pim::Locations locations;
    for (int i = 0; i < 4; ++i)
        locations.setPath(kFolderNumbers[i], txtPath[i]->text().trimmed());
    // ImportSelectedFolders builds its own Locations from the same widgets, so this Save does not
    // change what the run reads.
    locations.Save();
    ImportSelectedFolders();
    accept();
}

void frmImport::ImportSelectedFolders()
{
    ImportOptions options;
    options.contacts = cbContacts->isChecked();
    options.calendar = cbCalendar->isChecked();
    options.tasks = cbTasks->isChecked();
    options.inbox = cbInbox->isChecked();
    options.past = cbPast->isChecked();
    options.clear = cbDelete->isChecked();
    pim::Locations locations;
    for (int i = 0; i < 4; ++i)
        locations.setPath(kFolderNumbers[i], txtPath[i]->text().trimmed());

    // The hooks store the open progress window in m_progress. As a QPointer, it becomes null if
    // that window is deleted elsewhere.
    ExchangeHooks hooks = ProgressHooks(this, QStringLiteral("Import"), &m_progress);
    hooks.clearFolder = m_clearFolder;
    // With no document loaded, nothing runs and no message is shown, and the hooks built above go
    // unused.
    if (!App().Items)
        return;
    // Files read are remembered, so that importing them again updates their
    // items instead of adding them once more.
    QStringList problems;
    // The callback reports true only when the import added, updated or cleared something.
    const bool ran = RunWithExchangeMap(
        App().DocumentPath, *App().Items, m_saveDocument,
        [&](ExchangeMap& map) {
            const ImportResult r = ::ImportSelectedFolders(*App().Items, m_folderKey, options, locations, hooks, &map);
            return r.added > 0 || r.updated > 0 || r.cleared;
        },
        &problems);
    // A run that fails without listing problems still shows the message box, with empty text.
    if (!ran || !problems.isEmpty())
        ShowMessage(problems.join(QLatin1Char('\n')), vbExclamation, QStringLiteral("Import"));
}

ExchangeHooks ProgressHooks(QWidget* owner, const QString& title, QPointer<frmProgress>* progress)
{
    ExchangeHooks hooks;
    // Any window left over from an earlier open is deleted first, since deleting a null pointer
    // does nothing. A maximum of 0 is raised to 1, so the bar gets a real range, as in 0..1.
    hooks.progressOpen = [owner, title, progress](const QString& text, int maximum) {
        delete progress->data();
        *progress = new frmProgress(owner);
        (*progress)->setWindowTitle(title);
        (*progress)->Label1->setText(text);
        (*progress)->ProgressBar1->setMaximum(std::max(1, maximum));
        (*progress)->ShowOver(owner);
        // Each open sets the wait cursor and each close restores one. Override cursors stack, so
        // two opens without a close between them leave one wait cursor set after the close.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    };
    hooks.progressStep = [progress] {
        // Steps are ignored once the window is gone.
        if (*progress)
            (*progress)->Step();
    };
    hooks.progressClose = [progress] {
        // Deleting the window clears the QPointer, so later steps do nothing.
        delete progress->data();
        QApplication::restoreOverrideCursor();
    };
    return hooks;
}
