#pragma once

#include "model/FolderNodes.h"
#include "model/ViewRules.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDate;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableView;
class QMimeData;
class QTime;
class QTimer;
class QToolBar;
class clsItem;
class frmEdit;
class ItemListInput;
class SubjectDelegate;
class ItemPopupMenu;
class MainToolbar;
class ClickLabel;
class FolderTree;
class ItemListModel;
class MainSurface;
class frmProgress;
class frmTray;
class SerialModem;
class CalendarView;
class QuickLinkBar;
class QPrinter;

// The document's file routines as the main window calls them. Main binds the
// real ones; tests bind recording fakes.
struct DocumentIO
{
    std::function<int(const QString& path)> load;
    std::function<bool(const QString& path)> save;
    std::function<bool()> saveBackup;
};

// The program's one long-lived window. Routines that the rest of the program
// calls live here as thin entry points; the work sits in the core and in the
// window's own widgets.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    static DocumentIO& documentIO();

    void DoNewFile();
    // Reads the document at DocumentPath; 1 on success.
    int LoadDocumentFile();
    void InitFolders();
    void LoadList();
    void DoResize();
    void DoHelp(const QString& topic);

    // The automatic save, one tick of TimerSave.
    void TimerSave_Timer();
    // Refreshes the list's time texts and opens an alarm window for each due item.
    void tmrAlarms_Timer();
    // Opens an alarm window on the item at position and takes it out of the collection.
    void ShowAlarm(int position);
    // The orderly exit: E&xit, the tray's Exit and the end of the session.
    // The menus queue it, so that it runs after the menu that asked for it
    // has returned. When the document cannot be saved the program stays
    // unless the user chooses to end without saving.
    void DoExit();
    // The desktop session ends (logout, SIGTERM): open boxes and dialogs are
    // closed unanswered and the orderly exit runs without questions, once
    // start-up has finished its step and no modal step is left on the stack.
    void EndSession();
    bool Exiting() const { return m_exiting; }

    // Pushes the window's document settings into App().Settings before a save
    // and pulls them back after a load.
    void StoreSettings();
    void ApplySettings();

    frmTray* Tray() const;
    static bool TrayAvailable();
    // Tests decide whether the desktop has a notification area.
    static void OverrideTrayAvailable(int available); // -1 ask the desktop, 0 no, 1 yes

    QTimer* TimerSave;
    QTimer* tmrAlarms;
    QStatusBar* sbStatusBar;
    QLabel* sbPanelStatus;

    QMenu* mnuFile;
    QMenu* mnuEdit;
    QMenu* mnuItems;
    QMenu* mnuFunctions;
    QMenu* mnuOptions;
    QMenu* mnuHelp;
    QAction* mnuFileOpenBackup;
    QAction* mnuFileSaveBackup;
    QAction* mnuFileCreateShared;
    QAction* mnuFileChooseShared;
    QAction* mnuFileImport;
    QAction* mnuFileExport;
    QAction* mnuFileExchangeSync;
    QAction* mnuFileExchangeSettings;
    QAction* mnuFilePageSetup;
    QAction* mnuFilePrint;
    QAction* mnuFileExit;
    QAction* mnuOptionsFilter;
    QAction* mnuOptionsSubfolders;
    QAction* mnuOptionsQuickLinks;
    QAction* mnuOptionsDialing;
    QAction* mnuOptionsStyles;
    QAction* mnuOptionsMinimized;
    QAction* mnuFileSynchronize;
    QAction* mnuHelpHelp;
    QAction* mnuHelpQuestions;
    QAction* mnuHelpHome;
    QAction* mnuHelpAbout;

    // Layout, folder tree, views and the item list.
    FolderNodes& Folders() { return m_folders; }
    const FolderNodes& Folders() const { return m_folders; }
    int FindFolderNode(const QString& key) const { return m_folders.FindFolderNode(key); }
    int FindNextNode(int position) const { return m_folders.FindNextNode(position); }
    int ParentFolderIndex(int position) const { return m_folders.ParentFolderIndex(position); }
    QString ParentFolderKey(int position) const { return m_folders.ParentFolderKey(position); }
    // Node under a point in tvFolders' coordinates; -1 if none.
    int FindNodeAt(int x, int y) const;
    void EnsureFolder(const QString& key);
    void SelectFolder(int position);
    void NewFolder();
    void RenameFolder();
    void DeleteFolder();
    void DoRemoveAll(const QString& folderKey);
    void DeleteItemAt(int position);
    void SetIsFolderVisible(int position);
    void MarkFolders();
    void UpdateFoldersPopup();
    void lblFolderAdd_Click();
    void lblFolderRename_Click();
    void lblFolderDelete_Click();
    void tvFolders_DeleteKey();
    void tvFolders_Drop(const QString& marker, int target);

    QString FindView() const;
    int CurrentView() const;
    void ClearViews();
    void RefreshView();
    void lblView_Click(int view);
    void SetIsVisible(int position);
    bool IsFilterMatch(int position) const;
    ViewContext CurrentViewContext() const;
    void SetColumns();
    void SaveColumns();
    void LoadColumns() { }
    void UpdateHeading();
    void mnuOptionsFilter_Click();
    void mnuOptionsSubfolders_Click();
    void tmrFilter_Timer();
    void tmrUrgents_Timer();
    void tmrCaptions_Timer();
    // Status-bar panel 2: rows shown of the document's items.
    void UpdateItemCount();
    // Repaints the list's date and time texts (the minute countdown).
    void RefreshListTimes();
    int FindFirstSelectedRow() const;
    int FindFirstSelectedIndex() const;
    void SelectListRow(int row);
    // Runs change (an alarm taking an item out or giving it back) with the
    // list's selection kept on the item the user chose; none is selected
    // when that item itself left.
    void KeepSelectionWhile(const std::function<void()>& change);
    void ToggleDone();

    // Item commands. Each works on the selected item and does nothing
    // without one (Email then starts an empty message).
    int FindRowAtY(int y) const;
    // Opens an editor on an item that is out of the collection; the editor
    // adds it back when it closes.
    frmEdit* EditRecord(std::unique_ptr<clsItem> item, const QString& text);
    // Takes the selected item out and opens it; false when none is selected.
    bool OpenSelectedItem(bool reportFailure);
    void DoNewItem(int code);
    void DeleteItem(bool ask);
    void DeleteSelectedItem();
    void DuplicateItem();
    void CutItem();
    void DoCopy();
    void DoPaste();
    void SetKind(const QString& kind);
    void ChooseDate();
    void SetTime(const QTime& time);
    void EmailItem();
    void ShareSelectedItem();
    // File > Import and File > Export: the mail and calendar client's folders.
    void ImportFromOutlook();
    void ExportToOutlook();
    // The collection positions of the list's rows, in list order.
    QList<int> exportIndexes() const;
    void exportListedItems();
    // Phone dialing: one number after a confirmation (the editor calls this),
    // the Dial command for the selected item, and the hang-up timer.
    void Dialer(const QString& theNumber);
    void DialSelectedItem();
    void tmrModem_Timer();
    QTimer* tmrModem = nullptr;
    SerialModem* Modem = nullptr;
    void UpdateMenus();
    void ShowItemPopup(const QPoint& globalPos);
    // Closes every editor and alarm window, most recent first; each hands its
    // item back to the collection.
    void CloseItemWindows();
    void mnuFileOpenBackup_Click();

    // Calendar view.
    void DrawCalendar();
    void cmdPrevious_Click();
    void cmdNext_Click();
    // Quick links.
    void OpenQuickLink(int n);
    void EditQuickLinks();
    // Printing: the current view through a preview; the page setup dialog.
    void PrintView();
    void PageSetup();
    QPrinter* Printer();
    // Draws the current view's pages on printer (the preview's and the real
    // one); an error ends the document and is reported as "Printer Error".
    void PrintPages(QPrinter* printer);
    // Puts back what the last Delete, Cut or folder deletion removed.
    void UndoDelete();
    // An item deleted elsewhere (its editor), for Undo to put back.
    void RememberDeleted(std::unique_ptr<clsItem> item);
    bool CanUndo() const { return !m_undoItems.empty() || !m_undoFolder.isEmpty(); }
    // Forgets what Undo would put back (a merge shared the removal).
    void ClearUndo();
    // Key of the selected item, "" when none.
    QString SelectedItemKey() const;
    // After a merge: the selection stays on the item the user chose.
    void SharedItemsMerged(const QString& selectedKey, bool merged);
    QAction* mnuEditUndo = nullptr;
    // Collection position of the item whose subject is edited in the list.
    int EditIndex = -1;
    MainToolbar* ToolbarButtons = nullptr;
    ItemPopupMenu* mnuPopup = nullptr;
    ItemListInput* ListInput = nullptr;
    int ListLeft() const { return m_listLeft; }
    void SetListLeft(int twips);
    // True while the modem's serial port is open; bound by the dialer.
    std::function<bool()> ModemPortOpen;

    bool FilterPending = false;
    bool QuietLoad = false;
    // How long a list load runs before its progress window opens.
    int ProgressDelayMs = 300;
    bool SplitterDragging = false;

    QToolBar* Toolbar1;
    MainSurface* Surface;
    QLabel* lblHeading;
    std::array<ClickLabel*, 9> lblView {};
    ClickLabel* lblFolderAdd;
    ClickLabel* lblFolderRename;
    ClickLabel* lblFolderDelete;
    FolderTree* tvFolders;
    QGroupBox* frmFilters;
    QLabel* lblFilter;
    QLineEdit* TextFilter;
    QTableView* ListView1;
    ItemListModel* ListModel;
    QPushButton* cmdPrevious;
    QPushButton* cmdNext;
    CalendarView* Calendar = nullptr;
    QuickLinkBar* QuickLinks = nullptr;
    std::array<ClickLabel*, 10> lblLink {};
    QLabel* sbPanelCount = nullptr;
    QLabel* sbPanelShare;
    QLabel* sbPanelDate;
    QLabel* sbPanelTime;
    QMenu* mnuFoldersPopup;
    QAction* mnuFoldersNewSubfolder;
    QAction* mnuFoldersRename;
    QAction* mnuFoldersDelete;
    QTimer* tmrCaptions;
    QTimer* tmrFilter;
    QTimer* tmrUrgents;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMainWindow();
    void buildDialing();
    // Opens the modem port and sends the dial command for a built number;
    // reports a failure as "Communications Error".
    bool SendDialCommand(const QString& dialNumber);
    void buildItemCommands();
    void bindEditorHost();
    void toolbarClicked(const QString& key);
    void toolbarItemDropped(const QString& key);
    void popupCommand(const QString& command);
    void listRightPressed(int y, const QPoint& globalPos);
    void listDataDropped(const QMimeData* data);
    void subjectEditStarted();
    void subjectEditAccepted(const QString& text);
    void subjectEditClosed();
    // Opens the in-place edit of the item at position again, holding text.
    void ReopenSubjectEdit(int position, const QString& text);
    void buildFolderControls();
    void buildCalendarControls();
    void placeCalendar(double listTop, double windowWidth, double bottom);
    void calendarOpen(int index);
    void calendarNewItem(const QDate& day);
    void quickLinkDropped(int n);
    void buildViewControls();
    void storeViewSettings();
    void applyViewSettings();
    void surfacePressed(const QPoint& pos, Qt::MouseButton button);
    void surfaceMoved(const QPoint& pos, Qt::MouseButtons buttons);
    void surfaceReleased();
    void folderExpanded(int position, bool expanded);
    void folderPressed(int position);
    void folderSelected(int position);
    void folderPopup(int position, const QPoint& globalPos);
    // Runs a change of the folder nodes' structure inside a model reset.
    void changeFolders(const std::function<void()>& change);
    void listRowAdded(int row);
    void listRowRemoved(int row, int rows);
    void listCheckClicked(int row);
    void applyColumnWidths();
    // The Subject column takes the list's free width, never less than its
    // stored width.
    void fitSubjectColumn();
    void columnResized(int column, int oldSize, int newSize);
    void setToolbarButtonPressed(const QString& key, bool pressed);
    void filterToggled(bool on);
    void subfoldersToggled(bool on);
    void centreOnScreen();
    // One pass of the alarm scan; a pass opens a few windows at most and
    // leaves the rest to a pass queued behind the waiting input.
    void scanAlarms();
    bool m_alarmPassQueued = false;
    bool m_keepSelection = false;

    FolderNodes m_folders;
    int m_view = ViewFolder;
    int m_listLeft = 3000;
    QPointer<frmProgress> m_progress;
    bool m_inResize = false;
    void buildMenus();
    QAction* addEntry(QMenu* menu, const QString& objectName, const QString& caption, bool enabled = false);

    QPointer<frmTray> m_tray;
    // The key of the item under in-place edit: a position alone could name
    // another item by the time the edit ends.
    QString m_editKey;
    SubjectDelegate* m_subjectDelegate = nullptr;
    // Copies of the items the last removal took, as they were, and the folder
    // it deleted (with its parent and state).
    void startUndo(const QString& folderKey);
    std::vector<std::unique_ptr<clsItem>> m_undoItems;
    QString m_undoFolder;
    QString m_undoFolderParent;
    bool m_undoFolderExpanded = false;
    // Set while the program sizes the list's columns: only the user's drags
    // are stored back.
    bool m_sizingColumns = false;
    // Width settings the user dragged since the widths were last applied.
    std::array<bool, 17> m_draggedWidths {};
    // The Subject width the user dragged, -1 for none: the fill is the
    // window's and is not stored.
    int m_subjectUserPx = -1;
    bool m_exiting = false;
    void finishSessionEnd();
    // False when the user chose to keep running after the exit's save failed.
    bool confirmEndAfterFailedSave();
    std::unique_ptr<QPrinter> m_printer;
};
