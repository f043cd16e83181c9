#pragma once

#include "model/clsItem.h"
#include "platform/KeystrokeSender.h"

#include <QHash>
#include <QMainWindow>
#include <QTime>
#include <QtGlobal>

#include <memory>

class BrowserFrame;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QTabBar;
class QTimeEdit;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class RichTextBox;

// The item editor: one window per item, seven pages on one tab strip that
// share one set of controls. While the window is open it is the item's only
// holder; closing it builds a new item from the controls and adds it to the
// document's collection (unless the item was deleted).
//
// The opener creates the window (which counts it as an open item window),
// fills or replaces mRecord, calls Init and shows it.
class frmEdit : public QMainWindow
{
    Q_OBJECT
    // The quick-link button of the item held here; the main window clears it
    // when another item takes the button.
    Q_PROPERTY(int quickLinkIndex READ QuickLinkIndex WRITE SetQuickLinkIndex)
public:
    explicit frmEdit(QWidget* parent = nullptr);
    ~frmEdit() override;

    // Opens a window on item, as EditRecord and DoNewItem do.
    static frmEdit* OpenItem(std::unique_ptr<clsItem> item, const QString& emailAddress = QString());

    std::unique_ptr<clsItem> mRecord;
    QString EmailAddress;

    void Init();
    void ShowPage();
    // Builds a new item from the controls and adds it to the collection; with
    // keepAsCopy the window then stands for a copy under a new key.
    void SaveRecord(bool keepAsCopy);
    // The item the controls stand for, stamped with the current time.
    std::unique_ptr<clsItem> BuildRecord() const;
    // Every text of the window that the document stores.
    QStringList StoredTexts() const;
    void UpdateCaption();
    void EnableDateTime();
    void LoadFolderTree();
    void DuplicateRecord();
    void DeleteRecord();
    void ShowKindIcon();

    // Folder combo.
    void AddFolderSorted(const QString& name);
    void SelectFolder(const QString& project);
    void MarkSelectedFolder();

    // Toolbar, menus, styles, notes and lists: first versions of the routines
    // the window calls.
    void BuildToolbar();
    void ShowTextButtons();
    void ShowBrowserButtons();
    void UpdateEditMenus();
    void LoadStyleList();
    void UpdateFormatState();
    void NavigateToAddress();
    void LoadItemLists();
    QString HelpTopic() const;

    // The Web page, references and library.
    void GoHome();
    void SearchWeb();
    void SetHomePage();
    void AddReference();
    void RemoveReference();
    // Opens an address that comes from the item or the document (home page,
    // reference, library entry) when it is a web or mail address; others are
    // refused with a message. Returns whether the Web page should show it.
    bool OpenStoredAddress(const QString& address, bool fromUser = true);
    // File menu on the web page: save-as and print.
    void SaveWebPage();
    void PrintWebPage();
    // Whether the File menu's Save File acts on the web page (shown or focused).
    bool WebPageIsTarget() const;
    // The keystroke commands (F2, F3, F4, F9).
    void PasteUsernamePassword();
    void PasteUsername();
    void PastePassword();
    void PasteEmail();
    // Rows added to an unsorted list go to its end; its headers stay
    // clickable for sorting once by a column.
    static void SetUnsorted(QTreeWidget* list);
    // The e-mail links of the Properties page.
    void WriteMail(const QString& address);

    QString SelectedTabKey() const;
    void SelectTab(const QString& key);
    bool Deleted() const { return mDeleted == 1; }
    int QuickLinkIndex() const { return mQuickLinkIndex; }
    void SetQuickLinkIndex(int n) { mQuickLinkIndex = static_cast<qint16>(n); }

    // Controls, named as the rest of the program knows them.
    QToolBar* Toolbar1 = nullptr;
    QTabBar* TabStrip1 = nullptr;
    QLabel* lblSubject = nullptr;
    QLineEdit* SubjectT = nullptr;
    QComboBox* imcFolders = nullptr;
    QComboBox* imcPriorities = nullptr;
    RichTextBox* RichTextBox1 = nullptr;
    QGroupBox* EventFrame = nullptr;
    QGroupBox* AlarmFrame = nullptr;
    QGroupBox* WebFrame = nullptr;
    QGroupBox* ContactFrame = nullptr;
    QCheckBox* cbHasDate = nullptr;
    QCheckBox* cbHasTime = nullptr;
    QDateEdit* DateList = nullptr;
    QDateEdit* DateEnd = nullptr;
    QTimeEdit* TimeList = nullptr;
    QTimeEdit* TimeEnd = nullptr;
    QComboBox* RepeatList = nullptr;
    QComboBox* AdvanceList = nullptr;
    QLabel* lblDateStart = nullptr;
    QLabel* lblDateEnd = nullptr;
    QLabel* lblRepeat = nullptr;
    QLabel* lblTimeStart = nullptr;
    QLabel* lblTimeEnd = nullptr;
    QLabel* lblWarning = nullptr;
    QLabel* lblWebHome = nullptr;
    QLineEdit* txtWHome = nullptr;
    QLineEdit* txtWUsername = nullptr;
    QLineEdit* txtWPassword = nullptr;
    QComboBox* lstWebTabs = nullptr;
    QLineEdit* txtContact = nullptr;
    QLineEdit* txtConStreet = nullptr;
    QLineEdit* txtConCity = nullptr;
    QLineEdit* txtConState = nullptr;
    QLineEdit* txtConZip = nullptr;
    QLineEdit* txtPhone = nullptr;
    QLineEdit* txtConPhoneWork = nullptr;
    QLineEdit* txtConPhoneAlt = nullptr;
    QLineEdit* txtFax = nullptr;
    QLineEdit* txtConPhoneCell = nullptr;
    QLineEdit* txtConPhonePager = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLineEdit* txtConEmailWork = nullptr;
    QLineEdit* txtConEmailAlt = nullptr;
    QLabel* lblURL = nullptr;
    QComboBox* webList = nullptr;
    BrowserFrame* WebBrowser1 = nullptr;
    QTreeWidget* lstReferences = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QTreeWidget* tvFolders = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* sbBrowserStatus = nullptr;
    QLabel* sbPadlock = nullptr;
    QLabel* sbDate = nullptr;
    QLabel* sbTime = nullptr;
    QTimer* tmrMenus = nullptr;
    QComboBox* cmbFont = nullptr;
    QComboBox* cmbSize = nullptr;
    QComboBox* cmbStyles = nullptr;

    // Toolbar buttons by key ("Bold", "Favorite", ...).
    QHash<QString, QAction*> Buttons;
    QMenu* mnuNewButton = nullptr;

    // Menus and their entries by name ("mnuFileDuplicate", "mnuStyleBold", ...).
    QHash<QString, QAction*> Menu;
    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* mnuStyle = nullptr;
    QMenu* mnuBrowser = nullptr;
    QMenu* mnuHelp = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildPropertyFrames(QWidget* area);
    void buildMenus();
    void setTabOrders();
    void connectControls();
    void DoLayout();
    // Unload: saves unless deleted, stops the window and uncounts it; runs
    // once, from closing or from destruction.
    void Unload();

    void onDateListChanged();
    void onTimeListChanged();
    void onDateEndChanged();
    void onTimeEndChanged();
    void onTabClicked();
    void onHasDateClicked();
    void onPriorityClicked();
    void onNotesFocus(bool gained);
    void connectWebCommands();
    void onNavigateComplete(const QString& address);
    void openListRow(QTreeWidgetItem* row);
    void openReferenceRow(QTreeWidgetItem* row);
    void dialField(const QString& number, const QString& emptyText);
    // Types keys into the web page's focused field once the page shows the
    // item's home site; otherwise says why not.
    void typeCredentials(const QString& command, const std::vector<Keystroke>& keys);

    qint16 mDone = 0;
    qint16 mShared = 0;
    QString mItemKey;
    qint16 mQuickLinkIndex = 0;
    qint16 mDeleted = 0;
    QString mLastTab;
    // Stored values the controls cannot show; written back unless changed.
    QString mPriority;
    qint16 mWebTabs = 0;
    qint16 mDuration = 0;

    // The item as the controls gave it back right after loading, with its
    // stored change time; none for a copy made by Duplicate.
    std::unique_ptr<clsItem> m_loaded;
    // The end time before its latest change.
    QTime m_lastTimeEnd;
    bool m_loading = false;
    bool m_initialised = false;
    bool m_fresh = false; // a new item, never in the collection
    std::unique_ptr<clsItem> m_asOpened; // for Undo after a Delete here
    bool m_unloaded = false;
    bool m_fillingTree = false;
    QWidget* m_area = nullptr;
};
