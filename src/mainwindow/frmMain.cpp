/*
 * Builds the program's main window and runs its life cycle: menus, status bar, timers, the tray
 * and the helper command objects, the settings exchange with App().Settings, the automatic save,
 * the close box and the exit. The constructor builds everything in a fixed order and starts
 * TimerSave and tmrAlarms; the sharing, mail-sync and desktop-option objects attach themselves as
 * children. Document reads and writes go only through the static DocumentIO, whose unbound
 * functions count as no load and as a successful save. The close box only hides or minimises the
 * window. The real end is DoExit, reached from the menu or through EndSession → finishSessionEnd,
 * which waits until no modal box or popup is open.
 */
#include "mainwindow/frmMain.h"

#include "alarms/frmAlarm.h"
#include "model/clsItem.h"
#include "app/FormRegistry.h"
#include "app/ModalBox.h"
#include "app/SessionEnd.h"
#include "app/core/DesktopSettings.h"
#include "app/core/modMessages.h"
#include "mainwindow/BackupCommands.h"
#include "mainwindow/DesktopOptions.h"
#include "mainwindow/ItemListInput.h"
#include "app/core/AppState.h"
#include "integration/frmAbout.h"
#include "integration/frmTray.h"
#include "integration/modHelp.h"
#include "integration/modWebPages.h"
#include "mainwindow/ExchangeSyncCommands.h"
#include "mainwindow/SharingCommands.h"
#include "storage/modBackups.h"

#include <QApplication>

#include <cstdio>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

frmMain::frmMain(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Nimbledesk"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/nimbledesk.svg")));
    // The title bar offers no minimise button; the close box (closeEvent) takes the window to the
    // notification area instead.
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    resize(900, 600);
    FormRegistry::Register(this);

    buildMenus();

    // sbPanelStatus gets stretch factor 1, so it takes the bar's free width; TimerSave_Timer
    // writes its progress texts there.
    sbStatusBar = new QStatusBar(this);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    sbPanelStatus = new QLabel(this);
    sbPanelStatus->setObjectName(QStringLiteral("sbPanelStatus"));
    sbPanelStatus->setToolTip(QStringLiteral("Status"));
    sbStatusBar->addWidget(sbPanelStatus, 1);
    setStatusBar(sbStatusBar);
    buildMainWindow();
    buildItemCommands();

    m_tray = new frmTray(this);
    FormRegistry::Register(m_tray);

    TimerSave = new QTimer(this);
    TimerSave->setObjectName(QStringLiteral("TimerSave"));
    // One tick a minute; TimerSave_Timer acts only on every fifth tick, so a save is tried at most
    // once in five minutes.
    TimerSave->setInterval(60000);
    connect(TimerSave, &QTimer::timeout, this, &frmMain::TimerSave_Timer);
    TimerSave->start();

    tmrAlarms = new QTimer(this);
    tmrAlarms->setObjectName(QStringLiteral("tmrAlarms"));
    // Every 5 seconds tmrAlarms_Timer refreshes the list's times and looks for due alarms.
    tmrAlarms->setInterval(5000);
    connect(tmrAlarms, &QTimer::timeout, this, &frmMain::tmrAlarms_Timer);
    tmrAlarms->start();

    // The sharing menus and tmrShare; a child, found by findChild<SharingCommands*>().
    new SharingCommands(this);
    // File > Synchronize with Mail and Calendar and its timer.
    new ExchangeSyncCommands(this);
    // Like the two above, this object is owned by the window as its QObject child and is deleted
    // with it; no pointer to it is kept here.
    new DesktopOptions(this);
}

frmMain::~frmMain()
{
    // The tray goes before the window's other children. The QPointer reads null if the tray was
    // already deleted, and deleting null does nothing.
    delete m_tray.data();
    // An in-place edit still open ends while the list is deleted, after this
    // window's members are gone: it must not reach back into them.
    if (m_subjectDelegate)
        m_subjectDelegate->disconnect(this);
}

frmTray* frmMain::Tray() const
{
    return m_tray.data();
}

DocumentIO& frmMain::documentIO()
{
    // A function-local static: one set of file routines shared by every caller, with or without a
    // window. Its functions stay empty until they are bound.
    static DocumentIO io;
    return io;
}

namespace {
// -1 leaves the question to the desktop; OverrideTrayAvailable sets it.
int g_trayOverride = -1;
}

bool frmMain::TrayAvailable()
{
    // Any override of 0 or more wins over the desktop. Only 1 means available, so 0, or any other
    // non-negative value, means none.
    if (g_trayOverride >= 0)
        return g_trayOverride == 1;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void frmMain::OverrideTrayAvailable(int available)
{
    g_trayOverride = available;
}

QAction* frmMain::addEntry(QMenu* menu, const QString& objectName, const QString& caption, bool enabled)
{
    // Entries start disabled unless enabled is passed. The object name is what later findChild
    // lookups and other classes use to reach the action.
    QAction* a = menu->addAction(caption);
    a->setObjectName(objectName);
    a->setEnabled(enabled);
    return a;
}

void frmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFileOpenBackup = addEntry(mnuFile, QStringLiteral("mnuFileOpenBackup"), QStringLiteral("Open Backup..."));
    mnuFileSaveBackup = addEntry(mnuFile, QStringLiteral("mnuFileSaveBackup"), QStringLiteral("Save Backup..."));
    mnuFile->addSeparator();
    QMenu* sharing = mnuFile->addMenu(QStringLiteral("Sharing"));
    sharing->setObjectName(QStringLiteral("mnuFileSharing"));
    mnuFileCreateShared
        = addEntry(sharing, QStringLiteral("mnuFileCreateShared"), QStringLiteral("Create Shared File..."));
    mnuFileChooseShared
        = addEntry(sharing, QStringLiteral("mnuFileChooseShared"), QStringLiteral("Choose Shared File..."));
    mnuFile->addSeparator();
    QMenu* import = mnuFile->addMenu(QStringLiteral("Import"));
    import->setObjectName(QStringLiteral("mnuFileImportMenu"));
    mnuFileImport = addEntry(import, QStringLiteral("mnuFileImport"), QStringLiteral("Import From Mail and Calendar..."));
    QMenu* exportMenu = mnuFile->addMenu(QStringLiteral("Export"));
    exportMenu->setObjectName(QStringLiteral("mnuFileExportMenu"));
    mnuFileExport = addEntry(exportMenu, QStringLiteral("mnuFileExport"), QStringLiteral("Export To Mail and Calendar..."));
    // Their submenus carry the enabled state (UpdateMenus).
    mnuFileImport->setEnabled(true);
    mnuFileExport->setEnabled(true);
    connect(mnuFileImport, &QAction::triggered, this, &frmMain::ImportFromOutlook);
    connect(mnuFileExport, &QAction::triggered, this, &frmMain::ExportToOutlook);
    // Connected by ExchangeSyncCommands.
    mnuFileExchangeSync = addEntry(
        mnuFile, QStringLiteral("mnuFileExchangeSync"), QStringLiteral("Synchronize with Mail and Calendar"), true);
    mnuFileExchangeSettings = addEntry(
        mnuFile, QStringLiteral("mnuFileExchangeSettings"), QStringLiteral("Mail and Calendar Settings..."), true);
    mnuFile->addSeparator();
    mnuFilePageSetup = addEntry(mnuFile, QStringLiteral("mnuFilePageSetup"), QStringLiteral("Page Set&up..."));
    mnuFilePrint = addEntry(mnuFile, QStringLiteral("mnuFilePrint"), QStringLiteral("&Print..."));
    mnuFilePrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuFile->addSeparator();
    mnuFileExit = addEntry(mnuFile, QStringLiteral("mnuFileExit"), QStringLiteral("E&xit"), true);
    connect(mnuFileExit, &QAction::triggered, this, &frmMain::DoExit, Qt::QueuedConnection);

    mnuEdit = bar->addMenu(QStringLiteral("&Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuEditUndo = addEntry(mnuEdit, QStringLiteral("mnuEditUndo"), QStringLiteral("&Undo"));
    mnuEditUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuEdit->addSeparator();
    addEntry(mnuEdit, QStringLiteral("mnuEditCut"), QStringLiteral("Cut"), true)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    addEntry(mnuEdit, QStringLiteral("mnuEditCopy"), QStringLiteral("&Copy"), true)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    addEntry(mnuEdit, QStringLiteral("mnuEditPaste"), QStringLiteral("&Paste"), true)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));

    mnuItems = bar->addMenu(QStringLiteral("&Items"));
    mnuItems->setObjectName(QStringLiteral("mnuItems"));
    // Captions and object names pair up by index, so both lists must keep the same length and
    // order. For example, "Question" becomes mnuNewProposed and "Information" becomes mnuNewNote.
    const QStringList kinds = { QStringLiteral("Critical"), QStringLiteral("Warning"), QStringLiteral("Task"),
        QStringLiteral("Question"), QStringLiteral("Document"), QStringLiteral("Information"),
        QStringLiteral("Web"), QStringLiteral("Contact") };
    const QStringList kindNames = { QStringLiteral("mnuNewCritical"), QStringLiteral("mnuNewWarning"),
        QStringLiteral("mnuNewTask"), QStringLiteral("mnuNewProposed"), QStringLiteral("mnuNewDocument"),
        QStringLiteral("mnuNewNote"), QStringLiteral("mnuNewWeb"), QStringLiteral("mnuNewContact") };
    for (int i = 0; i < kinds.size(); ++i)
        addEntry(mnuItems, kindNames[i], kinds[i], true);
    // The name must match an entry created above: findChild returns null for an unknown name.
    findChild<QAction*>(QStringLiteral("mnuNewNote"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));

    mnuFunctions = bar->addMenu(QStringLiteral("Functions"));
    mnuFunctions->setObjectName(QStringLiteral("mnuFunctions"));
    const std::pair<const char*, const char*> functions[] = { { "mnuItemsDone", "Done" },
        { "mnuItemsRemove", "Delete" }, { "mnuItemsDuplicate", "Duplicate" }, { "mnuItemsNewMail", "Email" },
        { "mnuItemsDial", "Dial" }, { "mnuItemsShare", "Share" } };
    // QLatin1String wraps the char pointers of the table directly, one action per pair, in table
    // order.
    for (const auto& [name, caption] : functions)
        addEntry(mnuFunctions, QLatin1String(name), QLatin1String(caption), true);
    findChild<QAction*>(QStringLiteral("mnuItemsNewMail"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    findChild<QAction*>(QStringLiteral("mnuItemsDial"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    findChild<QAction*>(QStringLiteral("mnuItemsShare"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));

    mnuOptions = bar->addMenu(QStringLiteral("&Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    mnuOptionsFilter = addEntry(mnuOptions, QStringLiteral("mnuOptionsFilter"), QStringLiteral("Find"), true);
    mnuOptionsFilter->setCheckable(true);
    mnuOptionsFilter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuOptionsSubfolders = addEntry(mnuOptions, QStringLiteral("mnuOptionsSubfolders"),
        QStringLiteral("Show Subfolder Items"), true);
    mnuOptionsSubfolders->setCheckable(true);
    mnuOptions->addSeparator();
    mnuOptionsQuickLinks = addEntry(mnuOptions, QStringLiteral("mnuOptionsQuickLinks"), QStringLiteral("Quick Links..."));
    mnuOptionsDialing
        = addEntry(mnuOptions, QStringLiteral("mnuOptionsDialing"), QStringLiteral("Dialing Properties..."));
    mnuOptionsStyles = addEntry(mnuOptions, QStringLiteral("mnuOptionsStyles"), QStringLiteral("Styles..."));
    // The separators are named so that other code can find them by object name; mnuOptionsSep3
    // starts hidden together with the entry above it.
    mnuOptions->addSeparator()->setObjectName(QStringLiteral("mnuOptionsSep2"));
    mnuOptionsMinimized = addEntry(mnuOptions, QStringLiteral("mnuOptionsMinimized"),
        QStringLiteral("Startup In System Tray"), true);
    mnuOptionsMinimized->setCheckable(true);
    // Kept checked and hidden: ApplySettings forces it on after every load in any case.
    mnuOptionsMinimized->setChecked(true);
    mnuOptionsMinimized->setVisible(false);
    QAction* hiddenSep = mnuOptions->addSeparator();
    hiddenSep->setObjectName(QStringLiteral("mnuOptionsSep3"));
    hiddenSep->setVisible(false);
    // "Share My Items" sits in the Options menu despite its mnuFile name. Its check state is
    // stored as Settings.mnuFileSynchronize.
    mnuFileSynchronize = addEntry(mnuOptions, QStringLiteral("mnuFileSynchronize"), QStringLiteral("Share My Items"));
    mnuFileSynchronize->setCheckable(true);

    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpHelp = addEntry(mnuHelp, QStringLiteral("mnuHelpHelp"), QStringLiteral("&Help"), true);
    mnuHelpHelp->setShortcut(QKeySequence(Qt::Key_F1));
    mnuHelpQuestions = addEntry(mnuHelp, QStringLiteral("mnuHelpQuestions"), QStringLiteral("Questions"), true);
    mnuHelpHome = addEntry(mnuHelp, QStringLiteral("mnuHelpHome"), QStringLiteral("Home Page"), true);
    mnuHelp->addSeparator();
    mnuHelpAbout = addEntry(mnuHelp, QStringLiteral("mnuHelpAbout"), QStringLiteral("&About Nimbledesk"), true);
    connect(mnuHelpHelp, &QAction::triggered, this, [this] { DoHelp(QString()); });
    connect(mnuHelpQuestions, &QAction::triggered, this, [] { DoFeedback(); });
    connect(mnuHelpHome, &QAction::triggered, this, [] { DoHome(); });
    connect(mnuHelpAbout, &QAction::triggered, this, [this] { DoAbout(this, mnuHelpAbout); });
    // Dialing is built last, once the menus it may join exist.
    buildDialing();
}

void frmMain::DoNewFile()
{
    IdleGuard idle;
    // Undo is forgotten first, because what it holds belongs to the document being replaced.
    ClearUndo();
    ResetDocument();
    InitFolders();
    App().OpenItemWindows = 0;
    // Filter and sharing are switched off both on the menus and in App().Settings, so that a later
    // StoreSettings does not write the old states back.
    mnuOptionsFilter->setChecked(false);
    App().Settings.mnuOptionsFilter = false;
    App().Settings.TextFilter.clear();
    TextFilter->clear();
    mnuFileSynchronize->setChecked(false);
    App().Settings.mnuFileSynchronize = false;
    // The list is loaded and laid out only after the folders and the filter are reset.
    LoadList();
    DoResize();
}

int frmMain::LoadDocumentFile()
{
    // With no loader bound the result is 0, which is not success (1). Settings are applied in
    // either case, so the menus show App().Settings even after a failed load.
    int result = documentIO().load ? documentIO().load(App().DocumentPath) : 0;
    ApplySettings();
    return result;
}

void frmMain::DoHelp(const QString& topic)
{
    ShowHelpTopic(ChooseHelpTopic(topic, this), this);
}

void frmMain::StoreSettings()
{
    DocumentSettings& s = App().Settings;
    s.mnuOptionsMinimized = mnuOptionsMinimized->isChecked();
    s.mnuOptionsFilter = mnuOptionsFilter->isChecked();
    s.mnuOptionsSubfolders = mnuOptionsSubfolders->isChecked();
    s.mnuFileSynchronize = mnuFileSynchronize->isChecked();
    // 2 means maximised, 1 minimised and 0 normal; ApplySettings restores only 2.
    s.mainWindowState = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
    storeViewSettings();
}

void frmMain::ApplySettings()
{
    const DocumentSettings& s = App().Settings;
    // The program always starts in the notification area.
    mnuOptionsMinimized->setChecked(true);
    App().Settings.mnuOptionsMinimized = true;
    mnuOptionsFilter->setChecked(s.mnuOptionsFilter);
    mnuOptionsSubfolders->setChecked(s.mnuOptionsSubfolders);
    mnuFileSynchronize->setChecked(s.mnuFileSynchronize);
    // A stored minimised or normal state leaves the window's state as it is.
    if (s.mainWindowState == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
    applyViewSettings();
}

void frmMain::TimerSave_Timer()
{
    AppState& app = App();
    // SaveTicks counts minutes: ticks 1 to 4 return here, and the fifth resets it to 0. A save
    // skipped below therefore waits another five ticks.
    if (++app.SaveTicks < 5)
        return;
    app.SaveTicks = 0;
    // Alarm windows do not stop the save: the document writes the items they
    // hold. Editors do, since their items are being changed.
    if (!isVisible() || app.OpenItemWindows > frmAlarm::OpenCount() || !app.Idle || !MaySaveDocument(app))
        return;

    // The save's and the backup's results are not checked here. The cursor is restored and the
    // panel cleared in both cases.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    sbPanelStatus->setText(QStringLiteral("Saving file..."));
    StoreSettings();
    if (documentIO().save)
        documentIO().save(app.DocumentPath);
    sbPanelStatus->setText(QStringLiteral("Saving backup file..."));
    if (documentIO().saveBackup)
        documentIO().saveBackup();
    sbPanelStatus->clear();
    QApplication::restoreOverrideCursor();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // DoExit sets m_exiting before its close(), so that close is the only one let through.
    if (m_exiting) {
        event->accept();
        return;
    }
    // The close box: item windows hand their items back, the window goes to
    // the notification area, nothing is saved.
    FormRegistry::UnloadAfter(2);
    if (TrayAvailable()) {
        m_tray->AddTrayIcon();
        hide();
    } else {
        // Without a notification area a hidden window could not be reached:
        // it is minimised, and a second start brings it back.
        showMinimized();
        if (!ExplainedKeepsRunning()) {
            SetExplainedKeepsRunning();
            // A zero-delay timer opens the box after closeEvent has returned, not inside the
            // close.
            QTimer::singleShot(0, this, [] {
                ShowMessage(QStringLiteral("Nimbledesk keeps running so that your alarms can come up: its window "
                                           "is minimised. To end it, choose Exit in the File menu."),
                    vbInformation, QStringLiteral("Nimbledesk"));
            });
        }
    }
    // Ignoring the event keeps the window and the program alive.
    event->ignore();
}

bool frmMain::confirmEndAfterFailedSave()
{
    if (ShowMessage(QStringLiteral("Your document could not be saved, so Nimbledesk keeps running and your "
                                   "items stay as they are.\r\rDo you want to save them elsewhere now "
                                   "(Save Backup...)?"),
            vbYesNo | vbExclamation, QStringLiteral("Exit"))
        == vbYes) {
        // When the backup is written the exit goes ahead. When the user says no, or the backup
        // fails, the second question decides.
        if (SaveBackupAs(this))
            return true;
    }
    // vbDefaultButton2 makes No the default, so Enter keeps the program running.
    return ShowMessage(QStringLiteral("End Nimbledesk without saving? Every change since your document was "
                                      "last saved will be lost."),
               vbYesNo | vbCritical | vbDefaultButton2, QStringLiteral("Exit"))
        == vbYes;
}

void frmMain::DoExit()
{
    // A second queued request, from the menu, the tray or the session end, does nothing while an
    // exit is under way.
    if (m_exiting)
        return;
    m_exiting = true;
    AppState& app = App();
    app.Running = false;
    // Item windows hand their items back first. The tray stays until the
    // document is safe: a failed save keeps the program running.
    FormRegistry::UnloadAfter(2);
    StoreSettings();
    if (MaySaveDocument(app)) {
        // An unbound save routine counts as saved.
        const bool saved = !documentIO().save || documentIO().save(app.DocumentPath);
        if (!saved && app.SessionEnding) {
            // Nobody can be asked any more: the items go where the next
            // start finds them, and the exit status tells the session.
            SetExitStatus(1);
            // An empty path means the rescue copy failed too. The message goes to stderr because
            // no box can be shown any more.
            const QString copy = SaveRescueCopy(app);
            std::fprintf(stderr, "Nimbledesk: the document could not be saved; %s\n",
                copy.isEmpty() ? "no rescue copy could be written either"
                               : qPrintable(QStringLiteral("its items were kept in \"%1\"").arg(copy)));
        }
        // The backup is written after a successful save, and at session end even after a failed
        // one.
        if (saved || app.SessionEnding) {
            if (documentIO().saveBackup)
                documentIO().saveBackup();
        } else if (!confirmEndAfterFailedSave()) {
            // Both flags are undone so that a later exit can run in full; the window comes back
            // from the tray, or is shown when there is no tray.
            m_exiting = false;
            app.Running = true;
            if (m_tray)
                m_tray->RestoreFromTray();
            else
                show();
            return;
        }
    }
    // Reached only once the document is saved, or the user has chosen to end anyway, or the
    // session is ending.
    FormRegistry::UnloadAfter(1);
    close();
    // exit() outside a running loop would stop every later one at once.
    if (ExitStatus() != 0 && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(ExitStatus());
    else
        QApplication::quit();
}

void frmMain::EndSession()
{
    // Set before the boxes close: DoExit reads it to skip its questions and to write a rescue
    // copy.
    App().SessionEnding = true;
    CloseModalSteps();
    // During start-up the load's step finishes first; start-up then exits.
    if (App().Starting)
        return;
    // Queued, so that the loops of the boxes just closed unwind before the exit runs.
    QMetaObject::invokeMethod(this, &frmMain::finishSessionEnd, Qt::QueuedConnection);
}

void frmMain::finishSessionEnd()
{
    // A box or dialog closed under its caller returns only when its loop
    // unwinds; the exit must not delete windows whose code is still running.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        CloseModalSteps();
        // Each retry closes the modal steps again, then checks again 10 ms later, until no modal
        // widget or popup is left.
        QTimer::singleShot(10, this, &frmMain::finishSessionEnd);
        return;
    }
    DoExit();
}
