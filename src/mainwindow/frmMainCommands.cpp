/*
 * Connects the main window's toolbar, menus, item popup, list input and in-place subject editor to
 * item commands, and runs those commands on the App().Items collection. Most commands act on the
 * first selected item, which FindFirstSelectedIndex returns as a 1-based collection index. After
 * anything that can run an event loop, such as a message box or picker, they find the item again
 * by key. Opening an item removes it from the collection and hands it to an editor window.
 * Deletions keep their items in m_undoItems, and UndoDelete puts them back only while no item
 * window is open. bindEditorHost gives editors QPointer-guarded callbacks into this window that do
 * nothing once it is gone.
 */
#include "mainwindow/frmMain.h"

#include "app/FormRegistry.h"
#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "app/core/modMessages.h"
#include "editor/EditorHost.h"
#include "editor/frmEdit.h"
#include "editor/frmStyles.h"
#include "integration/frmTray.h"
#include "mainwindow/BackupCommands.h"
#include "mainwindow/FolderTree.h"
#include "mainwindow/ItemCommands.h"
#include "mainwindow/ItemListInput.h"
#include "mainwindow/ItemListModel.h"
#include "mainwindow/ItemPopupMenu.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/frmPopupDate.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "platform/ShellOpen.h"
#include "storage/SharedFile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include <exception>

namespace {
// DoNewItem codes of the toolbar's and the Items menu's kinds.
int newItemCodeOf(const QString& kind)
{
    // Toolbar keys and kinds map to DoNewItem codes; for example kKindTask gives 6. No kind maps
    // to code 7.
    static const QHash<QString, int> codes {
        { QString(kKindInformation), 1 },
        { QString(kKindQuestion), 2 },
        { QString(kKindWarning), 3 },
        { QString(kKindCritical), 4 },
        { QString(kKindDocument), 5 },
        { QString(kKindTask), 6 },
        { QString(kKindContact), 8 },
        { QString(kKindWeb), 9 },
    };
    // An unknown key gives 0, which callers read as 'not a new-item kind'.
    return codes.value(kind, 0);
}

// The window whose callbacks editorHost currently holds; the destroyed handler resets the host
// only if it is still this window.
frmMain* g_hostWindow = nullptr;

QString DeleteQuestion(const QString& subject)
{
    // Long subjects are cut so the question stays short: a 100-character subject becomes its first
    // 79 characters plus an ellipsis, 80 in all.
    constexpr int kShown = 80;
    // simplified() folds line breaks and runs of spaces so the subject shows on one line.
    const QString name = subject.simplified();
    if (name.isEmpty())
        return QStringLiteral("Are you sure you want to delete the item?");
    const QString shown = name.size() > kShown ? name.left(kShown - 1) + QChar(0x2026) : name;
    return QStringLiteral("Are you sure you want to delete the item \"%1\"?").arg(shown);
}
} // namespace

void frmMain::buildItemCommands()
{
    ToolbarButtons = new MainToolbar(Toolbar1);
    connect(ToolbarButtons, &MainToolbar::buttonClicked, this, &frmMain::toolbarClicked);
    connect(ToolbarButtons, &MainToolbar::itemDropped, this, &frmMain::toolbarItemDropped);
    // The Share button is shown only while the synchronize menu entry is checked.
    ToolbarButtons->button(QStringLiteral("Share"))->setVisible(mnuFileSynchronize->isChecked());
    // The toggle buttons start in the same pressed state as their menu checks.
    setToolbarButtonPressed(QStringLiteral("Find"), mnuOptionsFilter->isChecked());
    setToolbarButtonPressed(QStringLiteral("Subfolders"), mnuOptionsSubfolders->isChecked());

    mnuPopup = new ItemPopupMenu(this);
    connect(mnuPopup, &ItemPopupMenu::dateChosen, this, &frmMain::ChooseDate);
    connect(mnuPopup, &ItemPopupMenu::hourChosen, this, [this](int hour) { SetTime(QTime(hour, 0, 0)); });
    connect(mnuPopup, &ItemPopupMenu::kindChosen, this, &frmMain::SetKind);
    connect(mnuPopup, &ItemPopupMenu::commandChosen, this, &frmMain::popupCommand);

    // Menu actions without a member pointer are looked up by object name among this window's
    // children.
    auto entry = [this](const char* name) { return findChild<QAction*>(QLatin1String(name)); };
    connect(mnuEditUndo, &QAction::triggered, this, &frmMain::UndoDelete);
    connect(entry("mnuEditCut"), &QAction::triggered, this, &frmMain::CutItem);
    connect(entry("mnuEditCopy"), &QAction::triggered, this, &frmMain::DoCopy);
    connect(entry("mnuEditPaste"), &QAction::triggered, this, &frmMain::DoPaste);
    // These codes match newItemCodeOf's table, so a menu entry and the same kind's toolbar button
    // create the same item.
    const std::pair<const char*, int> newEntries[]
        = { { "mnuNewCritical", 4 }, { "mnuNewWarning", 3 }, { "mnuNewTask", 6 }, { "mnuNewProposed", 2 },
              { "mnuNewDocument", 5 }, { "mnuNewNote", 1 }, { "mnuNewWeb", 9 }, { "mnuNewContact", 8 } };
    for (const auto& [name, code] : newEntries)
        connect(entry(name), &QAction::triggered, this, [this, code = code] { DoNewItem(code); });
    connect(entry("mnuItemsDone"), &QAction::triggered, this, &frmMain::ToggleDone);
    connect(entry("mnuItemsRemove"), &QAction::triggered, this, [this] { DeleteItem(true); });
    connect(entry("mnuItemsDuplicate"), &QAction::triggered, this, &frmMain::DuplicateItem);
    connect(entry("mnuItemsNewMail"), &QAction::triggered, this, &frmMain::EmailItem);
    connect(entry("mnuItemsShare"), &QAction::triggered, this, &frmMain::ShareSelectedItem);
    connect(mnuFileOpenBackup, &QAction::triggered, this, &frmMain::mnuFileOpenBackup_Click);
    connect(mnuFileSaveBackup, &QAction::triggered, this, [this] { SaveBackupAs(this); });
    // The styles manager without Apply; an open item window owns the styles meanwhile.
    connect(mnuOptionsStyles, &QAction::triggered, this, [this] {
        if (App().OpenItemWindows > 0)
            return;
        IdleGuard idle;
        frmStyles styles(this, false);
        styles.exec();
    });

    ListInput = new ItemListInput(ListView1);
    connect(ListInput, &ItemListInput::deletePressed, this, [this] { DeleteItem(false); });
    connect(ListInput, &ItemListInput::openPressed, this, [this] { OpenSelectedItem(false); });
    connect(ListInput, &ItemListInput::doubleClicked, this, [this] { OpenSelectedItem(true); });
    connect(ListInput, &ItemListInput::rightPressed, this, &frmMain::listRightPressed);
    connect(ListInput, &ItemListInput::dataDropped, this, &frmMain::listDataDropped);

    auto* subject = new SubjectDelegate(ListView1);
    m_subjectDelegate = subject;
    ListView1->setItemDelegateForColumn(kColumnSubject, subject);
    // In-place editing starts by clicking an already selected row or by pressing the edit key,
    // never on a plain single click.
    ListView1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    connect(subject, &SubjectDelegate::editStarted, this, &frmMain::subjectEditStarted);
    connect(subject, &SubjectDelegate::editAccepted, this, &frmMain::subjectEditAccepted);
    connect(subject, &SubjectDelegate::editEnded, this, &frmMain::subjectEditClosed);
    // A model reset destroys the open editor; committing first sends the typed text through
    // editAccepted.
    connect(ListModel, &QAbstractItemModel::modelAboutToBeReset, subject, &SubjectDelegate::commitCurrent);

    bindEditorHost();
    UpdateMenus();
}

void frmMain::bindEditorHost()
{
    g_hostWindow = this;
    // The QPointer becomes null when the window is destroyed, so each callback checks it and does
    // nothing afterwards.
    QPointer<frmMain> self(this);
    EditorHost& host = editorHost();
    host.mainWindow = [self]() -> QWidget* { return self.data(); };
    host.folders = [self] {
        std::vector<EditorFolder> nodes;
        if (!self)
            return nodes;
        const FolderNodes& f = self->Folders();
        for (int p = 1; p <= f.count(); ++p) {
            const FolderNodes::Node& n = f.node(p);
            // Folder nodes are numbered from 1; a parent of 0 or less, meaning a root, is passed
            // to editors as -1.
            nodes.push_back({ n.key, n.parent > 0 ? n.parent : -1, n.expanded });
        }
        return nodes;
    };
    host.folderTreeWidth = [self] { return self ? self->tvFolders->width() : 0; };
    host.UpdateMenus = [self] {
        if (self)
            self->UpdateMenus();
    };
    host.DoNewItem = [self](int code) {
        if (self)
            self->DoNewItem(code);
    };
    host.DoHelp = [self](const QString& topic) {
        if (self)
            self->DoHelp(topic);
    };
    host.Dialer = [self](const QString& number) {
        if (self)
            self->Dialer(number);
    };
    host.ItemDeleted = [self](std::unique_ptr<clsItem> item) {
        if (self)
            self->RememberDeleted(std::move(item));
    };
    // Editors outliving this window fall back to the document's folders.
    connect(this, &QObject::destroyed, qApp, [](QObject* gone) {
        if (gone == g_hostWindow) {
            g_hostWindow = nullptr;
            editorHost() = EditorHost();
        }
    });
}

int frmMain::FindRowAtY(int y) const
{
    const int rows = ListModel->rowCount();
    if (rows == 0)
        return -1;
    // rowAt(0) gives -1 when no row is at the top, so it is clamped to 0; the + 1 makes the first
    // visible row 1-based.
    const int first = std::max(0, ListView1->rowAt(0)) + 1;
    // Everything above the rows (frame and header) is the header band.
    const int headerBand = ListView1->viewport()->geometry().top();
    // The result is a 1-based row, or 0 or less for the header band and empty space, as
    // listRightPressed tests.
    return RowAtY(y, headerBand, ListView1->verticalHeader()->defaultSectionSize(), first, rows);
}

frmEdit* frmMain::EditRecord(std::unique_ptr<clsItem> item, const QString& text)
{
    // A null item opens nothing and returns nullptr.
    if (!item)
        return nullptr;
    return frmEdit::OpenItem(std::move(item), text);
}

bool frmMain::OpenSelectedItem(bool reportFailure)
{
    clsItems* items = App().Items.get();
    const int index = FindFirstSelectedIndex();
    if (!items || index < 1)
        return false;
    try {
        // Remove takes the item out before the window opens. A failure to open is reported only
        // when reportFailure is set, as on double-click; the Enter key fails silently.
        EditRecord(items->Remove(index), QString());
    } catch (const std::exception& e) {
        if (reportFailure)
            ShowMessage(QStringLiteral("Error - cannot open item window (") + QString::fromLocal8Bit(e.what())
                    + QLatin1Char(')'),
                vbExclamation, QStringLiteral("Error"));
        return false;
    }
    return true;
}

void frmMain::DoNewItem(int code)
{
    std::unique_ptr<clsItem> item = MakeNewItem(code, m_folders.SelectedKey());
    // MakeNewItem can return null, for example for a code it does not handle; nothing opens then.
    if (item)
        EditRecord(std::move(item), QString());
}

void frmMain::DeleteItem(bool ask)
{
    clsItems* items = App().Items.get();
    const int index = FindFirstSelectedIndex();
    const clsItem* item = items ? items->Item(index) : nullptr;
    if (!item)
        return;
    // The selection may have moved since the user looked: say which item.
    if (ask
        && ShowMessage(DeleteQuestion(item->subject), vbYesNo | vbExclamation | vbDefaultButton2,
               QStringLiteral("Delete Item"))
            != vbYes)
        return;
    // DeleteSelectedItem looks up the selection again itself instead of trusting the index read
    // above.
    DeleteSelectedItem();
}

void frmMain::DeleteSelectedItem()
{
    clsItems* items = App().Items.get();
    const int index = FindFirstSelectedIndex();
    const clsItem* item = items ? items->Item(index) : nullptr;
    if (!item)
        return;
    // Each deletion starts a fresh undo set with no folder, so Undo only ever restores the latest
    // deletion.
    startUndo(QString());
    auto copy = std::make_unique<clsItem>();
    // A copy is kept because DeleteItemAt removes the original from the collection.
    CopyItemRecord(*copy, *item);
    m_undoItems.push_back(std::move(copy));
    DeleteItemAt(index);
}

// Items deleted from editor windows arrive already owned and become the whole undo set.
void frmMain::RememberDeleted(std::unique_ptr<clsItem> item)
{
    startUndo(QString());
    m_undoItems.push_back(std::move(item));
}

void frmMain::startUndo(const QString& folderKey)
{
    ClearUndo();
    m_undoFolder = folderKey;
    // Folder nodes are 1-based, and -1 means no folder. The parent key and expanded state are kept
    // so that UndoDelete can recreate a deleted folder in its old place.
    const int node = folderKey.isEmpty() ? -1 : m_folders.FindFolderNode(folderKey);
    m_undoFolderParent = node > 0 ? m_folders.ParentFolderKey(node) : QString();
    m_undoFolderExpanded = node > 0 && m_folders.node(node).expanded;
    // Undo becomes available only when no item window is open, as UndoDelete requires.
    mnuEditUndo->setEnabled(App().OpenItemWindows == 0);
}

void frmMain::ClearUndo()
{
    m_undoItems.clear();
    m_undoFolder.clear();
    m_undoFolderParent.clear();
    // The menu pointer is checked because ClearUndo does not rely on mnuEditUndo having been set.
    if (mnuEditUndo)
        mnuEditUndo->setEnabled(false);
}

void frmMain::UndoDelete()
{
    // An open editor holds its item outside the collection: putting back a
    // copy now could leave two items under one key.
    if (!CanUndo() || App().OpenItemWindows != 0 || !App().Items)
        return;
    // The set is moved out and cleared before anything is restored, so the same items cannot be
    // undone twice.
    std::vector<std::unique_ptr<clsItem>> restore = std::move(m_undoItems);
    const QString folder = m_undoFolder;
    const QString parent = m_undoFolderParent;
    const bool expanded = m_undoFolderExpanded;
    ClearUndo();
    // The folder is recreated only when it no longer exists in the tree.
    if (!folder.isEmpty() && m_folders.FindFolderNode(folder) < 0) {
        changeFolders([this, &folder, &parent, expanded] {
            int under = parent.isEmpty() ? -1 : m_folders.FindFolderNode(parent);
            // If the recorded parent is gone or was a root, the folder goes under node 1.
            if (under < 1)
                under = 1;
            m_folders.AddNode(folder, under, PictureFolder, PictureOpenFolder);
            m_folders.SetSorted(under);
            m_folders.SetExpanded(under, true);
            const int node = m_folders.FindFolderNode(folder);
            // The parent is expanded so that the new node is visible; the node itself gets back
            // its recorded expanded state.
            m_folders.SetExpanded(node, expanded);
            m_folders.SetSelected(node);
        });
    }
    clsItems* items = App().Items.get();
    QString lastKey;
    for (std::unique_ptr<clsItem>& item : restore) {
        // A withdrawn shared item is still in the collection: its old self
        // takes its place.
        const int present = items->FindByKey(item->ItemKey);
        // Any item already present with the same key is removed first, so a key is never held
        // twice.
        if (present > 0)
            items->Remove(present);
        lastKey = item->ItemKey;
        // Each restored item's next alarm is recomputed before it rejoins the collection.
        item->SetNextAlarm();
        items->Add(std::move(item));
    }
    // The list is reloaded when a folder was recreated, because the selection moved to that
    // folder.
    if (!folder.isEmpty())
        LoadList();
    // The last restored item is selected if the list shows it. rowOfIndex gives a 0-based row or
    // -1, and SelectListRow takes a 1-based row.
    const int row = lastKey.isEmpty() ? -1 : ListModel->rowOfIndex(items->FindByKey(lastKey));
    if (row >= 0)
        SelectListRow(row + 1);
}

QString frmMain::SelectedItemKey() const
{
    clsItems* items = App().Items.get();
    const clsItem* item = items ? items->Item(FindFirstSelectedIndex()) : nullptr;
    return item ? item->ItemKey : QString();
}

void frmMain::SharedItemsMerged(const QString& selectedKey, bool merged)
{
    // Partners have seen the removal now: putting the items back would
    // undo it for this participant only.
    if (merged)
        ClearUndo();
    // The calendar view has no list selection to restore.
    if (CurrentView() == ViewCalendar || !App().Items)
        return;
    // The previously selected item is selected again by key, since merging can change collection
    // positions; if it is gone, the selection is cleared.
    const int row = selectedKey.isEmpty() ? -1 : ListModel->rowOfIndex(App().Items->FindByKey(selectedKey));
    if (row >= 0)
        SelectListRow(row + 1);
    else
        ListView1->selectionModel()->clearSelection();
}

void frmMain::DuplicateItem()
{
    if (clsItems* items = App().Items.get())
        DuplicateItemAt(*items, FindFirstSelectedIndex());
}

void frmMain::CutItem()
{
    if (FindFirstSelectedIndex() < 1)
        return;
    // A cut asks first, then copies the subject and deletes through the undo path, so Undo can
    // bring the item back.
    if (ShowMessage(QStringLiteral("Are you sure you want to cut the item?"),
            vbYesNo | vbExclamation | vbDefaultButton2, QStringLiteral("Cut Item"))
        != vbYes)
        return;
    DoCopy();
    DeleteSelectedItem();
}

void frmMain::DoCopy()
{
    clsItems* items = App().Items.get();
    const clsItem* item = items ? items->Item(FindFirstSelectedIndex()) : nullptr;
    if (!item)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only the subject's plain text goes to the clipboard.
    clipboard->clear();
    clipboard->setText(item->subject);
}

void frmMain::DoPaste()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasText())
        return;
    clsItems* items = App().Items.get();
    const int index = FindFirstSelectedIndex();
    if (!items || index < 1)
        return;
    const QString text = mime->text();
    // The key is taken before the confirmation, which may run events that shift collection
    // positions.
    const QString key = items->Item(index)->ItemKey;
    if (!ConfirmStorableText({ text }))
        return;
    // The question's box ran events: find the item again by its key.
    items = App().Items.get();
    const int position = items ? items->FindByKey(key) : -1;
    if (position > 0)
        SetSubjectAt(*items, position, text);
}

void frmMain::SetKind(const QString& kind)
{
    if (clsItems* items = App().Items.get())
        SetKindAt(*items, FindFirstSelectedIndex(), kind);
}

void frmMain::ChooseDate()
{
    clsItems* items = App().Items.get();
    const int index = FindFirstSelectedIndex();
    const clsItem* item = items ? items->Item(index) : nullptr;
    if (!item)
        return;
    // The picker opens on the item's own date, or on today if it has none.
    const QDate start = item->HasDate == 1 ? DoubleToDate(item->DateStart) : Clock::today();
    const std::optional<double> day = frmPopupDate::ChooseDay(this, start);
    // Nothing may move the item while the picker is up; if something did,
    // leave it alone.
    if (!day || items != App().Items.get() || items->Item(index) != item)
        return;
    SetDayAt(*items, index, *day);
}

void frmMain::SetTime(const QTime& time)
{
    if (clsItems* items = App().Items.get())
        SetTimeAt(*items, FindFirstSelectedIndex(), time);
}

void frmMain::EmailItem()
{
    clsItems* items = App().Items.get();
    const clsItem* item = items ? items->Item(FindFirstSelectedIndex()) : nullptr;
    QString error;
    // With nothing selected, EmailUrl receives a null item; failures from the shell are reported
    // through ReportShellFailure.
    if (!ShellOpen(EmailUrl(item), &error, &ReportShellFailure))
        ReportShellFailure(error);
}

void frmMain::ShareSelectedItem()
{
    IdleGuard idle;
    clsItems* items = App().Items.get();
    const int index = FindFirstSelectedIndex();
    if (items && index > 0)
        ShareItemAt(*items, index);
}

void frmMain::UpdateMenus()
{
    if (!ToolbarButtons)
        return;
    // 'free' means no item window is open; document-wide commands stay disabled while an editor
    // holds an item outside the collection.
    const bool free = App().OpenItemWindows == 0;
    const QString folder = m_folders.SelectedKey();
    // Import and export are also disabled for the favorites and agenda folders.
    const bool exchange = free && folder != kFolderMyFavorites && folder != kFolderMyAgenda;
    mnuFileOpenBackup->setEnabled(free);
    mnuFileSaveBackup->setEnabled(free);
    if (QMenu* sharing = findChild<QMenu*>(QStringLiteral("mnuFileSharing")))
        sharing->menuAction()->setEnabled(free);
    if (QMenu* import = findChild<QMenu*>(QStringLiteral("mnuFileImportMenu")))
        import->menuAction()->setEnabled(exchange);
    if (QMenu* exportMenu = findChild<QMenu*>(QStringLiteral("mnuFileExportMenu")))
        exportMenu->menuAction()->setEnabled(exchange);
    mnuFileExchangeSync->setEnabled(free);
    mnuFileExchangeSettings->setEnabled(free);
    mnuOptionsStyles->setEnabled(free);
    mnuEditUndo->setEnabled(free && CanUndo());
    mnuOptionsQuickLinks->setEnabled(free);
    // The toolbar's Save button follows the Open Backup entry's enabled state.
    ToolbarButtons->button(QStringLiteral("Save"))->setEnabled(mnuFileOpenBackup->isEnabled());
    ToolbarButtons->button(QStringLiteral("Print"))->setEnabled(free);
    mnuFilePrint->setEnabled(free);
}

void frmMain::ShowItemPopup(const QPoint& globalPos)
{
    IdleGuard idle;
    mnuPopup->exec(globalPos);
}

void frmMain::CloseItemWindows()
{
    // The unload scope is held for the whole close-and-delete loop.
    const FormRegistry::UnloadScope unloading;
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : FormRegistry::Forms()) {
        // Prepending gathers the editor and alarm windows in reverse registry order.
        if (qobject_cast<frmEdit*>(w) || w->objectName() == QLatin1String("frmAlarm"))
            windows.prepend(w);
    }
    for (const QPointer<QWidget>& w : windows) {
        // The QPointer skips windows already destroyed while an earlier one was closing.
        if (!w)
            continue;
        w->close();
        // Deleting after close makes sure each window is gone before the caller continues.
        delete w.data();
    }
}

void frmMain::mnuFileOpenBackup_Click()
{
    // Open item windows hand their items back before the document goes, so
    // that none of them lands in the backup's collection later.
    if (OpenBackup(this, [this] {
            CloseItemWindows();
            DoNewFile();
        }))
        ApplySettings();
}

void frmMain::toolbarClicked(const QString& key)
{
    // Kind keys come first; a zero code falls through to the named buttons.
    if (const int code = newItemCodeOf(key)) {
        DoNewItem(code);
    } else if (key == QLatin1String("Save")) {
        SaveBackupAs(this);
    } else if (key == QLatin1String("Print")) {
        mnuFilePrint->trigger();
    } else if (key == QLatin1String("Done")) {
        ToggleDone();
    } else if (key == QLatin1String("Delete")) {
        DeleteItem(true);
    } else if (key == QLatin1String("Duplicate")) {
        DuplicateItem();
    } else if (key == QLatin1String("Email")) {
        EmailItem();
    } else if (key == QLatin1String("Call")) {
        findChild<QAction*>(QStringLiteral("mnuItemsDial"))->trigger();
    } else if (key == QLatin1String("Share")) {
        ShareSelectedItem();
    } else if (key == QLatin1String("Find")) {
        mnuOptionsFilter->trigger();
    } else if (key == QLatin1String("Subfolders")) {
        mnuOptionsSubfolders->trigger();
    } else if (key == QLatin1String("Help")) {
        DoHelp(QString());
    }
}

void frmMain::toolbarItemDropped(const QString& key)
{
    // Dropping an item onto a kind button changes that item's kind instead of creating a new item.
    if (newItemCodeOf(key))
        SetKind(key);
    else if (key == QLatin1String("Done"))
        ToggleDone();
    else if (key == QLatin1String("Delete"))
        DeleteItem(true);
    else if (key == QLatin1String("Duplicate"))
        DuplicateItem();
    else if (key == QLatin1String("Call"))
        findChild<QAction*>(QStringLiteral("mnuItemsDial"))->trigger();
    else if (key == QLatin1String("Email"))
        EmailItem();
    else if (key == QLatin1String("Share"))
        ShareSelectedItem();
}

void frmMain::popupCommand(const QString& command)
{
    if (command == QLatin1String("Done"))
        ToggleDone();
    else if (command == QLatin1String("Delete"))
        DeleteItem(true);
    else if (command == QLatin1String("Duplicate"))
        DuplicateItem();
    else if (command == QLatin1String("Email"))
        EmailItem();
    else if (command == QLatin1String("Dial"))
        findChild<QAction*>(QStringLiteral("mnuItemsDial"))->trigger();
    else if (command == QLatin1String("Share"))
        ShareSelectedItem();
}

void frmMain::listRightPressed(int y, const QPoint& globalPos)
{
    IdleGuard idle;
    const int row = FindRowAtY(y);
    // Only a real 1-based row selects and shows the popup; a click on the header band or empty
    // space does nothing.
    if (row > 0) {
        SelectListRow(row);
        ShowItemPopup(globalPos);
    }
}

void frmMain::listDataDropped(const QMimeData* data)
{
    std::unique_ptr<clsItem> item = ItemFromDrop(data, m_folders.SelectedKey());
    // Both the subject and the rich text must pass the storable-text check before the item is
    // added.
    if (!item || !ConfirmStorableText({ item->subject, item->RichString }))
        return;
    if (App().Items)
        App().Items->Add(std::move(item));
}

void frmMain::subjectEditStarted()
{
    // EditIndex is -1 when no valid item is being edited. The key is kept so the result can find
    // the item again after the list reorders.
    EditIndex = FindFirstSelectedIndex();
    if (EditIndex <= 0)
        EditIndex = -1;
    const clsItem* item = EditIndex > 0 && App().Items ? App().Items->Item(EditIndex) : nullptr;
    m_editKey = item ? item->ItemKey : QString();
}

void frmMain::subjectEditAccepted(const QString& text)
{
    if (EditIndex <= 0)
        return;
    const int index = EditIndex;
    const QString key = m_editKey;
    // The row goes away and comes back: not while the view is still
    // committing its editor.
    QTimer::singleShot(0, this, [this, index, key, text] {
        clsItems* items = App().Items.get();
        if (!items)
            return;
        // find keeps the hint while it still holds the same key; otherwise it searches by key. For
        // example, if the item moved from 3 to 5, Item(3) has another key and FindByKey returns 5.
        auto find = [&items, &key](int hint) {
            const clsItem* item = items->Item(hint);
            return item && item->ItemKey == key ? hint : items->FindByKey(key);
        };
        int position = find(index);
        if (position < 1)
            return;
        // The check can show a box that runs events, so the collection and position are looked up
        // again in both branches.
        if (!ConfirmStorableText({ text })) {
            // Back to the edit, with the text as the user typed it.
            items = App().Items.get();
            position = items ? find(position) : -1;
            if (position > 0)
                ReopenSubjectEdit(position, text);
            return;
        }
        items = App().Items.get();
        position = items ? find(position) : -1;
        if (position > 0)
            SetSubjectAt(*items, position, text);
    });
}

void frmMain::ReopenSubjectEdit(int position, const QString& text)
{
    // rowOfIndex maps a collection index to a 0-based model row, while SelectListRow is 1-based,
    // hence row + 1.
    const int row = ListModel->rowOfIndex(position);
    if (row < 0)
        return;
    SelectListRow(row + 1);
    // The delegate is preloaded so the reopened editor shows the rejected text instead of the
    // stored subject.
    m_subjectDelegate->setNextText(text);
    ListView1->edit(ListModel->index(row, kColumnSubject));
}

void frmMain::subjectEditClosed()
{
    // The deferred apply in subjectEditAccepted has already captured the index and key, so
    // clearing them here does not affect it.
    EditIndex = -1;
    m_editKey.clear();
}
