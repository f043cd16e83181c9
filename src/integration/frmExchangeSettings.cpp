/*
 * Builds two dialogs that share one kind of folder row: the settings dialog, which edits the
 * contacts, calendar, tasks and inbox paths and the synchronization choices, and the export
 * dialog, which edits the first three paths and then runs an export. Both fill their rows from
 * pim::Locations::Load through addFolderRow, whose browse button goes through
 * frmImport::ChooseFolder. Each dialog writes the trimmed paths back through Locations before it
 * acts. Both set WA_DeleteOnClose.
 */
#include "integration/frmExchangeSettings.h"

#include "integration/DialogButtons.h"
#include "integration/exchange/SyncSettings.h"
#include "integration/frmImport.h"
#include "platform/pim/PimStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
struct FolderRow
{
    int number;
    const char* caption;
    const char* placeholder;
};

// Row order is fixed because frmExport builds only the first three rows, so the Inbox must stay
// last.
constexpr FolderRow kRows[4] = {
    { pim::olFolderContacts, "Contacts", "vdir folder" },
    { pim::olFolderCalendar, "Calendar", "vdir folder" },
    { pim::olFolderTasks, "Tasks", "vdir folder (may be the calendar's)" },
    { pim::olFolderInbox, "Inbox", "Maildir folder" },
};

// One labelled path row with its "..." button, filled from locations.
void addFolderRow(QWidget* owner, QGridLayout* grid, int row, const FolderRow& r, const pim::Locations& locations,
    QLineEdit*& edit, QPushButton*& browse)
{
    auto* label = new QLabel(QLatin1String(r.caption), owner);
    edit = new QLineEdit(locations.path(r.number), owner);
    edit->setObjectName(QStringLiteral("txtPath%1").arg(row + 1));
    edit->setPlaceholderText(QLatin1String(r.placeholder));
    edit->setMinimumWidth(300);
    label->setBuddy(edit);
    browse = new QPushButton(QStringLiteral("..."), owner);
    browse->setObjectName(QStringLiteral("cmdBrowse%1").arg(row + 1));
    browse->setFixedWidth(32);
    // The lambda takes its own copy of the pointer, because edit is a reference into the caller's
    // array. The connection's context is owner, so it ends when that group box is destroyed.
    QLineEdit* target = edit;
    QObject::connect(browse, &QPushButton::clicked, owner, [owner, target] {
        const QString chosen = frmImport::ChooseFolder(owner, target->text());
        if (!chosen.isEmpty())
            target->setText(chosen);
    });
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(browse, row, 2);
}
} // namespace

frmExchangeSettings::frmExchangeSettings(
    QWidget* owner, const QStringList& folderKeys, std::function<void(const QString&)> help)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_help(std::move(help))
{
    setObjectName(QStringLiteral("frmExchangeSettings"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Mail and Calendar Settings"));

    const pim::Locations locations = pim::Locations::Load();
    auto* folders = new QGroupBox(QStringLiteral("Mail and calendar folders on this machine"), this);
    auto* grid = new QGridLayout(folders);
    for (int i = 0; i < 4; ++i)
        addFolderRow(folders, grid, i, kRows[i], locations, txtPath[i], cmdBrowse[i]);

    const SyncSettings sync = SyncSettings::Load();
    auto* syncBox = new QGroupBox(QStringLiteral("Synchronize"), this);
    auto* syncGrid = new QGridLayout(syncBox);
    auto* folderLabel = new QLabel(QStringLiteral("Document folder:"), syncBox);
    cboFolder = new QComboBox(syncBox);
    cboFolder->setObjectName(QStringLiteral("cboFolder"));
    // This entry carries empty data, so choosing it saves an empty folderKey.
    cboFolder->addItem(QStringLiteral("(none)"), QString());
    for (const QString& key : folderKeys)
        cboFolder->addItem(key, key);
    // A folder chosen before and since removed or renamed stays visible
    // rather than being dropped without a word.
    if (!sync.folderKey.isEmpty() && cboFolder->findData(sync.folderKey) < 0)
        cboFolder->addItem(sync.folderKey, sync.folderKey);
    // findData returns -1 when nothing matches, and clamping that to 0 selects "(none)".
    cboFolder->setCurrentIndex(std::max(0, cboFolder->findData(sync.folderKey)));
    folderLabel->setBuddy(cboFolder);
    chkAutomatic = new QCheckBox(QStringLiteral("Synchronize automatically every"), syncBox);
    chkAutomatic->setObjectName(QStringLiteral("chkAutomatic"));
    chkAutomatic->setChecked(sync.automatic);
    spnMinutes = new QSpinBox(syncBox);
    spnMinutes->setObjectName(QStringLiteral("spnMinutes"));
    // setValue clamps to this range, so a stored minutes value outside the bounds shows as the
    // nearest bound and is saved that way.
    spnMinutes->setRange(SyncSettings::kMinMinutes, SyncSettings::kMaxMinutes);
    spnMinutes->setSuffix(QStringLiteral(" minutes"));
    spnMinutes->setValue(sync.minutes);
    // The spin box starts in step with the check box, and the connection below keeps it so.
    spnMinutes->setEnabled(sync.automatic);
    connect(chkAutomatic, &QCheckBox::toggled, spnMinutes, &QWidget::setEnabled);
    auto* note = new QLabel(
        QStringLiteral("Items of the document folder are kept in step with the contacts, calendar and tasks "
                       "folders, both ways. A program such as vdirsyncer keeps those folders in step with a "
                       "server."),
        syncBox);
    note->setWordWrap(true);
    syncGrid->addWidget(folderLabel, 0, 0);
    syncGrid->addWidget(cboFolder, 0, 1, 1, 2);
    syncGrid->addWidget(chkAutomatic, 1, 0, 1, 2);
    syncGrid->addWidget(spnMinutes, 1, 2);
    syncGrid->addWidget(note, 2, 0, 1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folders);
    layout->addWidget(syncBox);
    layout->addLayout(
        MakeDialogButtons(this, QStringLiteral("OK"), m_help, QStringLiteral("outlook.htm"), cmdOK, cmdCancel, cmdHelp));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // OK saves first and then accepts. Cancel writes neither the folder paths nor the sync
    // settings.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        save();
        accept();
    });
}

void frmExchangeSettings::save()
{
    // Starts from a fresh Locations, not a loaded one. All four paths are set from the edits, and
    // an edit left empty is set as an empty path.
    pim::Locations locations;
    for (int i = 0; i < 4; ++i)
        locations.setPath(kRows[i].number, txtPath[i]->text().trimmed());
    locations.Save();
    // Every sync field shown here is taken from the widgets. The loaded values are used only to
    // fill them.
    SyncSettings sync;
    sync.folderKey = cboFolder->currentData().toString();
    sync.automatic = chkAutomatic->isChecked();
    sync.minutes = spnMinutes->value();
    sync.Save();
}

frmExport::frmExport(
    QWidget* owner, const QString& folderKey, std::function<void()> run, std::function<void(const QString&)> help)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_run(std::move(run))
    , m_help(std::move(help))
{
    setObjectName(QStringLiteral("frmExport"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Export to Mail and Calendar from '") + folderKey + QLatin1Char('\''));

    const pim::Locations locations = pim::Locations::Load();
    auto* folders = new QGroupBox(QStringLiteral("Mail and calendar folders to export to"), this);
    auto* grid = new QGridLayout(folders);
    // Only the Contacts, Calendar and Tasks rows are built, so the Inbox path is neither shown nor
    // edited here.
    for (int i = 0; i < 3; ++i)
        addFolderRow(folders, grid, i, kRows[i], locations, txtPath[i], cmdBrowse[i]);
    auto* note = new QLabel(QStringLiteral("The items listed in the main window are written: contacts as vCard "
                                           "files, tasks and dated information items as iCalendar files. An item "
                                           "exported before updates its own file."),
        folders);
    note->setWordWrap(true);
    grid->addWidget(note, 3, 0, 1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folders);
    layout->addLayout(MakeDialogButtons(
        this, QStringLiteral("Export"), m_help, QStringLiteral("outlook.htm"), cmdExport, cmdCancel, cmdHelp));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdExport, &QPushButton::clicked, this, [this] {
        // The folders chosen here are the machine's settings from now on;
        // the inbox keeps its place.
        pim::Locations saved = pim::Locations::Load();
        for (int i = 0; i < 3; ++i)
            saved.setPath(kRows[i].number, txtPath[i]->text().trimmed());
        saved.Save();
        // Hidden before the run, so this dialog is not on screen while the export runs. accept
        // then ends it.
        hide();
        if (m_run)
            m_run();
        accept();
    });
}
