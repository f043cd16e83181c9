/*
 * Builds and drives the main window's folder pane: the New, Rename and Delete labels, the folder
 * tree, its popup menu and a five-second timer that re-marks folders. Every structural change to
 * the folder nodes goes through changeFolders, which brackets the change in the tree model's begin
 * and end calls and then resyncs the tree from m_folders. Selection changes update m_folders
 * first, then tell the model which two positions changed, then reload the item list. Label clicks
 * and the Delete key turn some requests away with a message before calling NewFolder, RenameFolder
 * or DeleteFolder, which repeat their own guards. DeleteFolder copies the folder's items for undo
 * before removing them.
 */
#include "mainwindow/frmMain.h"

#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modMessages.h"
#include "app/frmQuery.h"
#include "integration/frmTray.h"
#include "mainwindow/ClickLabel.h"
#include "mainwindow/FolderTree.h"
#include "mainwindow/ItemListModel.h"
#include "mainwindow/MainSurface.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <algorithm>

namespace {
QString refusedNameMessage(const QString& name)
{
    // Quotes the name as typed, so a blank or whitespace-only refusal shows empty quotes.
    return QStringLiteral("You cannot rename the folder to '") + name + QLatin1Char('\'');
}
}

void frmMain::buildFolderControls()
{
    // Each label gets a navy Window colour and white text; setAutoFillBackground is what makes Qt
    // paint the Window colour behind the caption.
    auto label = [this](const char* name, const char* caption, const char* hint) {
        auto* l = new ClickLabel(QString(QLatin1String(caption)), Surface);
        l->setObjectName(QLatin1String(name));
        l->setToolTip(QLatin1String(hint));
        l->setAlignment(Qt::AlignCenter);
        l->setCursor(Qt::PointingHandCursor);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, QColor(0, 0, 128));
        pal.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(pal);
        l->setAutoFillBackground(true);
        return l;
    };
    lblFolderAdd = label("lblFolderAdd", "New", "Create a new subfolder");
    lblFolderRename = label("lblFolderRename", "Rename", "Rename the selected folder");
    lblFolderDelete = label("lblFolderDelete", "Delete", "Delete the selected folder");
    connect(lblFolderAdd, &ClickLabel::clicked, this, &frmMain::lblFolderAdd_Click);
    connect(lblFolderRename, &ClickLabel::clicked, this, &frmMain::lblFolderRename_Click);
    connect(lblFolderDelete, &ClickLabel::clicked, this, &frmMain::lblFolderDelete_Click);

    // The tree gets m_folders by pointer, so the tree and this form share one node store; edits
    // made directly to m_folders show only after SyncFromNodes or nodesChanged.
    tvFolders = new FolderTree(&m_folders, Surface);
    connect(tvFolders, &FolderTree::nodePressed, this, &frmMain::folderPressed);
    connect(tvFolders, &FolderTree::nodeSelected, this, &frmMain::folderSelected);
    connect(tvFolders, &FolderTree::popupRequested, this, &frmMain::folderPopup);
    connect(tvFolders, &FolderTree::nodeExpanded, this, &frmMain::folderExpanded);
    connect(tvFolders, &FolderTree::deleteKeyPressed, this, &frmMain::tvFolders_DeleteKey);
    connect(tvFolders, &FolderTree::markerDropped, this, &frmMain::tvFolders_Drop);

    mnuFoldersPopup = new QMenu(QStringLiteral("Folders"), this);
    mnuFoldersPopup->setObjectName(QStringLiteral("mnuFoldersPopup"));
    mnuFoldersNewSubfolder = mnuFoldersPopup->addAction(QStringLiteral("New Folder"));
    mnuFoldersNewSubfolder->setObjectName(QStringLiteral("mnuFoldersNewSubfolder"));
    mnuFoldersRename = mnuFoldersPopup->addAction(QStringLiteral("Rename Folder"));
    mnuFoldersRename->setObjectName(QStringLiteral("mnuFoldersRename"));
    mnuFoldersDelete = mnuFoldersPopup->addAction(QStringLiteral("Delete Folder"));
    mnuFoldersDelete->setObjectName(QStringLiteral("mnuFoldersDelete"));
    connect(mnuFoldersNewSubfolder, &QAction::triggered, this, &frmMain::NewFolder);
    connect(mnuFoldersRename, &QAction::triggered, this, &frmMain::RenameFolder);
    connect(mnuFoldersDelete, &QAction::triggered, this, &frmMain::DeleteFolder);

    connect(mnuOptionsSubfolders, &QAction::triggered, this, &frmMain::subfoldersToggled);

    // Fires every 5000 ms. tmrUrgents_Timer does nothing until the application is running and
    // idle.
    tmrUrgents = new QTimer(this);
    tmrUrgents->setObjectName(QStringLiteral("tmrUrgents"));
    tmrUrgents->setInterval(5000);
    connect(tmrUrgents, &QTimer::timeout, this, &frmMain::tmrUrgents_Timer);
    tmrUrgents->start();
}

// The change must edit only m_folders. beginChange and endChange bracket it so the model never
// exposes half-edited nodes. SyncFromNodes then brings the tree widget in line with the result.
void frmMain::changeFolders(const std::function<void()>& change)
{
    FolderTreeModel* model = tvFolders->folderModel();
    model->beginChange();
    change();
    model->endChange();
    tvFolders->SyncFromNodes();
}

void frmMain::InitFolders()
{
    // Rebuilds the default nodes. The saved folder list is then cleared and the saved selection
    // reset to position 1, the first position the other handlers accept as a selection.
    changeFolders([this] { m_folders.InitFolders(); });
    App().Settings.folders.clear();
    App().Settings.selected = 1;
}

int frmMain::FindNodeAt(int x, int y) const
{
    return tvFolders->FindNodeAt(QPoint(x, y));
}

void frmMain::EnsureFolder(const QString& key)
{
    // An empty key, the all-folders pseudo key or an existing folder needs no node, so these
    // return without a model change.
    if (key.isEmpty() || key == kProjectAllFolders || m_folders.FindFolderNode(key) >= 0)
        return;
    changeFolders([this, &key] { m_folders.EnsureFolder(key); });
}

// Invalid positions are ignored. Both the old and the new position are reported so that both rows
// repaint their selected state.
void frmMain::SelectFolder(int position)
{
    if (!m_folders.isValid(position))
        return;
    const int old = m_folders.Selected();
    m_folders.SetSelected(position);
    tvFolders->SyncFromNodes();
    tvFolders->folderModel()->nodesChanged({ old, position });
    LoadList();
}

// Saves the column layout on every press; the pressed position is not used.
void frmMain::folderPressed(int)
{
    SaveColumns();
}

void frmMain::folderSelected(int position)
{
    // Reselecting the current folder returns early so the list is not reloaded. Unlike
    // SelectFolder, there is no SyncFromNodes here, because the tree made this selection itself.
    if (position == m_folders.Selected())
        return;
    const int old = m_folders.Selected();
    m_folders.SetSelected(position);
    tvFolders->folderModel()->nodesChanged({ old, position });
    LoadList();
}

void frmMain::folderPopup(int, const QPoint& globalPos)
{
    UpdateFoldersPopup();
    IdleGuard idle;
    mnuFoldersPopup->exec(globalPos);
}

// Three cases. If item windows are open or nothing is selected (position below 1), all three
// actions are off. For an ordinary folder, New and Rename are on, and Delete is on only when the
// folder has no subfolders. For a fixed folder, only New is on, and only for My Folders.
void frmMain::UpdateFoldersPopup()
{
    const int selected = m_folders.Selected();
    const QString key = m_folders.Key(selected);
    if (App().OpenItemWindows > 0 || selected < 1) {
        mnuFoldersNewSubfolder->setEnabled(false);
        mnuFoldersRename->setEnabled(false);
        mnuFoldersDelete->setEnabled(false);
    } else if (!FolderNodes::IsFixedFolder(key)) {
        mnuFoldersNewSubfolder->setEnabled(true);
        mnuFoldersRename->setEnabled(true);
        mnuFoldersDelete->setEnabled(!m_folders.HasChildren(selected));
    } else {
        mnuFoldersNewSubfolder->setEnabled(key == kFolderMyFolders);
        mnuFoldersRename->setEnabled(false);
        mnuFoldersDelete->setEnabled(false);
    }
}

// The expanded state is recorded even before the application is running; only then are folders
// marked, and only then does a collapse reload the list and save columns.
void frmMain::folderExpanded(int position, bool expanded)
{
    m_folders.SetExpanded(position, expanded);
    if (!expanded && m_folders.IsAncestor(position, m_folders.Selected())) {
        // The selected folder went out of sight: its collapsed parent takes over.
        const int old = m_folders.Selected();
        m_folders.SetSelected(position);
        tvFolders->SyncFromNodes();
        tvFolders->folderModel()->nodesChanged({ old, position });
    }
    if (!App().Running)
        return;
    MarkFolders();
    if (!expanded) {
        LoadList();
        SaveColumns();
    }
}

void frmMain::lblFolderAdd_Click()
{
    // While any item window is open, the label clicks are ignored silently; tmrCaptions_Timer
    // greys the labels to match.
    if (App().OpenItemWindows > 0)
        return;
    const QString key = m_folders.SelectedKey();
    // Only these two fixed folders are refused here. Other fixed folders pass to NewFolder, whose
    // one guard is a selection of at least 1.
    if (key == kFolderMyFavorites || key == kFolderMyAgenda) {
        ShowMessage(QStringLiteral("You cannot create a subfolder for the '") + key + QStringLiteral("' folder."),
            vbExclamation, QStringLiteral("Error"));
        return;
    }
    NewFolder();
}

void frmMain::lblFolderRename_Click()
{
    if (App().OpenItemWindows > 0)
        return;
    const QString key = m_folders.SelectedKey();
    if (FolderNodes::IsFixedFolder(key)) {
        ShowMessage(QStringLiteral("The '") + key + QStringLiteral("' folder cannot be renamed."), vbExclamation,
            QStringLiteral("Error"));
        return;
    }
    RenameFolder();
}

void frmMain::lblFolderDelete_Click()
{
    if (App().OpenItemWindows > 0)
        return;
    const int selected = m_folders.Selected();
    const QString key = m_folders.Key(selected);
    // The subfolder check comes first, so a fixed folder that has subfolders gets the subfolder
    // message rather than the fixed-folder one.
    if (m_folders.HasChildren(selected)) {
        ShowMessage(QStringLiteral("You cannot delete a folder containing subfolders."), vbCritical,
            QStringLiteral("Error"));
        return;
    }
    if (FolderNodes::IsFixedFolder(key)) {
        ShowMessage(QStringLiteral("The '") + key + QStringLiteral("' folder cannot be deleted."), vbCritical,
            QStringLiteral("Error"));
        return;
    }
    DeleteFolder();
}

void frmMain::tvFolders_DeleteKey()
{
    const int selected = m_folders.Selected();
    // No selection, a fixed folder or an open item window ends the key press silently; only a
    // folder with subfolders gets a message.
    if (selected < 1 || FolderNodes::IsFixedFolder(m_folders.Key(selected)) || App().OpenItemWindows > 0)
        return;
    if (m_folders.HasChildren(selected)) {
        ShowMessage(QStringLiteral("You cannot delete a folder containing subfolders."), vbCritical,
            QStringLiteral("Error"));
        return;
    }
    DeleteFolder();
}

void frmMain::NewFolder()
{
    const int parent = m_folders.Selected();
    if (parent < 1)
        return;
    const QString name = m_folders.UniqueFolderName(QStringLiteral("New Folder"));
    // The new node goes under the selected folder. The parent is expanded so the node is visible,
    // and its children are re-sorted. The selection stays on the parent.
    changeFolders([this, parent, &name] {
        m_folders.AddNode(name, parent, PictureFolder, PictureOpenFolder);
        m_folders.SetExpanded(parent, true);
        m_folders.SetSorted(parent);
    });
}

void frmMain::RenameFolder()
{
    const int selected = m_folders.Selected();
    const QString old = m_folders.Key(selected);
    // The fixed folders name the pseudo-folders of every item; the callers refuse them.
    if (selected < 1 || FolderNodes::IsFixedFolder(old))
        return;
    IdleGuard idle;
    frmQuery query(this);
    query.setWindowTitle(QStringLiteral("Rename Folder"));
    query.Label1->setText(QStringLiteral("New folder name:"));
    query.Text1->setText(old);
    query.Text1->selectAll();
    query.exec();
    // Any mode other than 1 leaves folders and items unchanged.
    if (query.theMode != 1)
        return;

    const QString name = query.theAnswer;
    // The name is the folder's key and every item's link to it: an empty or
    // blank name could not be told from "no folder".
    const bool accepted = name != old && m_folders.FindFolderNode(name) == -1 && name != kProjectAllFolders
        && name != kFolderMyFolders && name != kFolderMyFavorites && !name.trimmed().isEmpty();
    if (!accepted) {
        ShowMessage(refusedNameMessage(name), vbCritical, QStringLiteral("Error"));
        return;
    }
    // Items are relinked before the node is renamed. Each moved item is stamped with the current
    // time, so every affected item counts as changed now.
    if (clsItems* items = App().Items.get()) {
        const double now = Clock::nowDouble();
        for (int i = 1; i <= items->count(); ++i) {
            clsItem* item = items->Item(i);
            if (item->Project == old) {
                item->Project = name;
                item->ItemDate = now;
            }
        }
    }
    // After renaming, the node's position among its siblings may be wrong, so the parent's
    // children are re-sorted; a parent index of 0 or less is skipped.
    changeFolders([this, selected, &name] {
        m_folders.Rename(selected, name);
        const int parent = m_folders.ParentFolderIndex(selected);
        if (parent > 0)
            m_folders.SetSorted(parent);
    });
    // Items' Project values changed above, so every row is refreshed, not just the folder's.
    ListModel->refreshAll();
    UpdateHeading();
}

void frmMain::DeleteFolder()
{
    const int selected = m_folders.Selected();
    const QString key = m_folders.Key(selected);
    // The guards repeat those of the callers, so the popup menu and the labels cannot delete fixed
    // folders or folders that have subfolders.
    if (selected < 1 || FolderNodes::IsFixedFolder(key) || m_folders.HasChildren(selected))
        return;
    // vbDefaultButton2 makes No the default, so pressing Enter does not delete.
    const int answer = ShowMessage(QStringLiteral("Are you sure you want to delete the '") + key
            + QStringLiteral("' folder and all the items in it?"),
        vbYesNo | vbCritical | vbDefaultButton2, QStringLiteral("Delete Folder"));
    if (answer != vbYes)
        return;
    // Only items still in the folder are copied for undo. ItemShared -1 marks a withdrawal record
    // left by DeleteItemAt, and such records are skipped here.
    startUndo(key);
    if (const clsItems* items = App().Items.get()) {
        for (int i = 1; i <= items->count(); ++i) {
            const clsItem* item = items->Item(i);
            if (item->Project != key || item->ItemShared == -1)
                continue;
            auto copy = std::make_unique<clsItem>();
            CopyItemRecord(*copy, *item);
            m_undoItems.push_back(std::move(copy));
        }
    }
    DoRemoveAll(key);
    // The next sibling takes the selection, found again by key once the
    // positions after the removed node have closed up.
    const int next = m_folders.FindNextNode(selected);
    const QString nextKey = m_folders.Key(next);
    changeFolders([this, selected, &nextKey] {
        m_folders.RemoveNode(selected);
        // With no next sibling, the key is empty and p is -1. The selection then falls back to
        // position 1, as it does when the key is no longer found.
        const int p = nextKey.isEmpty() ? -1 : m_folders.FindFolderNode(nextKey);
        m_folders.SetSelected(p > 0 ? p : 1);
    });
    LoadList();
}

// Scans from the last item back to 1; the bound check skips positions beyond a count that shrank
// during the scan. Each match is handed to DeleteItemAt. A shared item first has its Project
// changed to the all-folders key, so the withdrawal record it becomes no longer matches folderKey.
// For example, with three plain matches the first pass removes all three, the second pass finds
// none, and the loop stops.
void frmMain::DoRemoveAll(const QString& folderKey)
{
    clsItems* items = App().Items.get();
    if (!items)
        return;
    // A withdrawn item re-sorts and may move behind the scan: scan again
    // until a scan removes nothing.
    bool removed = true;
    while (removed) {
        removed = false;
        for (int i = items->count(); i >= 1; --i) {
            if (i > items->count())
                continue;
            clsItem* item = items->Item(i);
            if (item->Project != folderKey || item->ItemShared == -1)
                continue;
            if (item->ItemShared != 0)
                item->Project = QString(kProjectAllFolders);
            DeleteItemAt(i);
            removed = true;
        }
    }
}

// Positions run from 1 to count; anything outside that range, or a missing collection, does
// nothing.
void frmMain::DeleteItemAt(int position)
{
    clsItems* items = App().Items.get();
    if (position < 1 || !items || position > items->count())
        return;
    clsItem* item = items->Item(position);
    // A shared item is taken out, stamped with the current time, marked ItemShared -1 and Done 1,
    // and then added back, so the collection keeps it as a withdrawal record. Unshared items, or
    // any item while synchronising is off, are simply removed.
    if (item->ItemShared != 0 && mnuFileSynchronize->isChecked()) {
        // Withdrawn, not deleted: the shared file must learn of it. Out of the
        // collection before its sort keys change.
        std::unique_ptr<clsItem> taken = items->Remove(position);
        taken->ItemDate = Clock::nowDouble();
        taken->ItemShared = -1;
        taken->Done = 1;
        items->Add(std::move(taken));
    } else {
        items->Remove(position);
    }
}

// Applies the current view's folder visibility to the item at this position; without a collection
// or an item it does nothing.
void frmMain::SetIsFolderVisible(int position)
{
    clsItems* items = App().Items.get();
    if (clsItem* item = items ? items->Item(position) : nullptr)
        ::SetIsFolderVisible(*item, CurrentViewContext());
}

void frmMain::MarkFolders()
{
    if (!App().Items)
        return;
    // Marking uses today's date and the synchronise setting. Only the positions it reports as
    // changed are repainted.
    const QList<int> changed
        = m_folders.MarkFolders(*App().Items, Clock::todayDouble(), mnuFileSynchronize->isChecked());
    tvFolders->folderModel()->nodesChanged(changed);
}

void frmMain::tmrUrgents_Timer()
{
    if (!App().Running || !App().Idle)
        return;
    MarkFolders();
}

// An item drag passes -1 to FolderDropAllowed; a folder drag passes the selected position, the
// folder being moved. An item drop onto My Favorites sets WebDefault and keeps the item's folder.
// A drop onto another folder moves the item. Either way, the item is stamped even when nothing
// else changes.
void frmMain::tvFolders_Drop(const QString& marker, int target)
{
    if (!m_folders.isValid(target))
        return;
    const int selected = m_folders.Selected();
    if (!FolderDropAllowed(m_folders, marker, target, marker == kFolderDragMarker ? selected : -1))
        return;
    const QString text = m_folders.Key(target);
    if (marker == kItemDragMarker) {
        const int index = FindFirstSelectedIndex();
        clsItem* item = index > 0 && App().Items ? App().Items->Item(index) : nullptr;
        if (!item)
            return;
        item->ItemDate = Clock::nowDouble();
        if (text == kFolderMyFavorites) {
            item->WebDefault = 1;
            LoadList();
        } else if (text != item->Project) {
            item->Project = text;
            LoadList();
        }
        return;
    }
    // Dropping a folder onto itself does nothing. If MoveNode refuses the move, the nodes stay as
    // they were, but the list is still reloaded.
    if (text == m_folders.Key(selected))
        return;
    changeFolders([this, selected, target] {
        if (m_folders.MoveNode(selected, target)) {
            m_folders.SetSorted(target);
            // Keep the moved, still selected folder in sight.
            m_folders.SetExpanded(target, true);
        }
    });
    LoadList();
}
