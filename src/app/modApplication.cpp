#include "app/modApplication.h"

#include "app/ModalBox.h"
#include "app/SessionEnd.h"
#include "app/SingleInstance.h"
#include "app/core/AppState.h"
#include "app/core/DocumentLock.h"
#include "app/core/DesktopSettings.h"
#include "app/core/modApplication.h"
#include "app/core/modDates.h"
#include "app/core/modMessages.h"
#include "app/frmSplash.h"
#include "storage/AtomicFile.h"
#include "storage/DocumentFile.h"
#include "storage/modBackups.h"
#include "integration/frmTray.h"
#include "mainwindow/frmMain.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>

void BindDocumentFiles()
{
    DocumentIO& io = frmMain::documentIO();
    io.load = [](const QString& path) { return LoadDocument(path); };
    io.save = [](const QString& path) { return SaveDocument(path); };
    io.saveBackup = [] { return SaveDailyBackup(); };

    // The splash shows while an older document is converted.
    static QPointer<frmSplash> splash;
    LoadProgress progress;
    progress.begin = [](int maximum, bool converting) {
        if (!converting)
            return;
        splash = new frmSplash;
        splash->setWindowTitle(QStringLiteral("Converting from previous version..."));
        splash->ProgressBar1->setMaximum(maximum);
        splash->show();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    progress.step = [] {
        if (splash)
            splash->ProgressBar1->setValue(splash->ProgressBar1->value() + 1);
    };
    progress.end = [] { delete splash.data(); };
    SetLoadProgressHandler(progress);
}

namespace {
// Any weekday backup on the disk, readable or not; "" when there is none.
QString NewestDailyBackupPath()
{
    const QDate monday(2003, 3, 3);
    for (int d = 0; d < 7; ++d) {
        if (QFileInfo::exists(DailyBackupPath(monday.addDays(d))))
            return DailyBackupPath(monday.addDays(d));
    }
    return {};
}

// After a failed load: the user's way back is the newest weekday backup that
// reads, offered before anything else happens to the empty document.
void OfferNewestBackup(frmMain* main)
{
    AppState backup;
    const QString path = NewestReadableDailyBackup(backup);
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    const double saved = DateToDouble(info.lastModified().date(), info.lastModified().time());
    const QString question
        = QStringLiteral("Nimbledesk goes on with an empty document. Do you want to open the newest backup "
                         "that can be read instead, \"%1\", saved %2 %3?")
              .arg(info.fileName(), FormatShortDate(saved), FormatMediumTime(saved));
    if (ShowMessage(question, vbYesNo | vbQuestion, QStringLiteral("Open backup file?")) != vbYes)
        return;
    AdoptDocument(App(), backup);
    App().LoadFailed = false;
    // As after Open Backup: sharing is switched on again by the user.
    App().Settings.mnuFileSynchronize = false;
    main->ApplySettings();
}
}

namespace {
void RemoveStaleSaveTemporaries(const QString& documentPath)
{
    // Only while this process holds the document: every save before the lock
    // was taken has ended, and what it left is no one's.
    const QFileInfo lock(DocumentLockPath(documentPath));
    if (!lock.isFile())
        return;
    const QDateTime taken = lock.lastModified();
    RemoveStaleTemporaries(documentPath, taken);
    const QDate monday(2003, 3, 3);
    for (int d = 0; d < 7; ++d)
        RemoveStaleTemporaries(DailyBackupPath(monday.addDays(d)), taken);
}
}

frmMain* StartApplication()
{
    AppState& app = App();
    app.Running = false;
    app.Idle = false;
    app.OpenItemWindows = 0;
    app.Starting = true;

    CreateDataFolder();
    CreateBackupFolder();
    app.DocumentPath = DefaultDocumentPath();

    auto* instance = new SingleInstance(app.DocumentPath, QCoreApplication::instance());
    // Only a live holder means another copy; a lock that cannot be made at
    // all (a folder that cannot be written) lets start-up go on, and the load
    // and the saves report what is wrong.
    const SingleInstance::Claim claim = instance->Acquire();
    if (claim == SingleInstance::Claim::Blocked) {
        ShowMessageDirect(instance->blockedMessage(), vbExclamation, QStringLiteral("Nimbledesk"));
        delete instance;
        return nullptr;
    }
    if (claim == SingleInstance::Claim::HeldElsewhere) {
        if (!instance->NotifyRunning())
            ShowMessageDirect(QStringLiteral("Nimbledesk is already running."), vbInformation,
                QStringLiteral("Nimbledesk"));
        delete instance;
        return nullptr;
    }

    RemoveStaleSaveTemporaries(app.DocumentPath);

    auto* main = new frmMain;
    // The document stays locked exactly as long as its window lives.
    instance->setParent(main);
    QObject::connect(instance, &SingleInstance::showRequested, main, [main] {
        // Minimised by its close box where the desktop has no notification area.
        main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
        if (frmTray* tray = main->Tray()) {
            tray->RestoreFromTray();
        } else {
            main->show();
            main->raise();
            main->activateWindow();
        }
    });
    SetBeforeSaveHook([main] { main->StoreSettings(); });
    // A save after the window has gone (a backup tool, a later start in the
    // same process) must not reach into it.
    QObject::connect(main, &QObject::destroyed, QCoreApplication::instance(), [] { SetBeforeSaveHook({}); });
    auto* session = new SessionEnd(main);
    QObject::connect(session, &SessionEnd::ending, main, &frmMain::EndSession);

    main->DoNewFile();
    // Until the load succeeds the empty document must not be saved over
    // anything, even by an exit while the load's message is up.
    const bool firstStart = !QFileInfo::exists(app.DocumentPath) && NewestDailyBackupPath().isEmpty();
    app.LoadFailed = true;
    if (main->LoadDocumentFile() == 1) {
        app.LoadFailed = false;
    } else {
        main->DoNewFile();
        app.LoadFailed = !firstStart;
        if (app.LoadFailed && !app.SessionEnding)
            OfferNewestBackup(main);
    }
    if (app.SessionEnding) {
        app.Starting = false;
        main->DoExit();
        return main;
    }

    const QString rescued = TakeRescueNotice();
    if (!rescued.isEmpty()) {
        ShowMessage(QStringLiteral("When your session last ended, Nimbledesk could not save your document. The "
                                   "items it held were kept in \"%1\". To get them back, choose Open Backup... "
                                   "in the File menu and open that file.")
                        .arg(QDir::toNativeSeparators(rescued)),
            vbExclamation, QStringLiteral("Nimbledesk"));
    }

    if (main->mnuOptionsMinimized->isChecked() && frmMain::TrayAvailable())
        main->Tray()->AddTrayIcon();
    else
        main->show();

    app.Starting = false;
    app.Idle = true;
    app.Running = true;
    return main;
}

int Main(const QStringList& args)
{
    if (args.size() > 1) {
        ShowMessageDirect(QString::fromLatin1(kLaunchMessage), vbInformation, QStringLiteral("Nimbledesk"));
        return 0;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    BindDocumentFiles();
    frmMain* main = StartApplication();
    if (!main)
        return 0;
    if (main->Exiting()) {
        delete main;
        return ExitStatus();
    }
    AskStartAtLoginOnce(QCoreApplication::applicationFilePath());
    const int code = QApplication::exec();
    delete main;
    return code != 0 ? code : ExitStatus();
}
