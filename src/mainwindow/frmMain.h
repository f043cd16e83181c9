#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class frmTray;

// The document's file routines as the main window calls them. Main binds the
// real ones; tests bind recording fakes.
struct DocumentIO
{
    std::function<int(const QString& path)> load;
    std::function<void(const QString& path)> save;
    std::function<void()> saveBackup;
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
    // The orderly exit: E&xit, the tray's Exit and the end of the session.
    void DoExit();
    bool Exiting() const { return m_exiting; }

    // Pushes the window's document settings into App().Settings before a save
    // and pulls them back after a load.
    void StoreSettings();
    void ApplySettings();

    frmTray* Tray() const { return m_tray.data(); }
    static bool TrayAvailable();
    // Tests decide whether the desktop has a notification area.
    static void OverrideTrayAvailable(int available); // -1 ask the desktop, 0 no, 1 yes

    QTimer* TimerSave;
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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    QAction* addEntry(QMenu* menu, const QString& objectName, const QString& caption, bool enabled = false);

    QPointer<frmTray> m_tray;
    bool m_exiting = false;
};
