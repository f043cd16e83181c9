#include "app/modApplication.h"

#include "app/ModalBox.h"
#include "app/SessionEnd.h"
#include "app/SingleInstance.h"
#include "app/core/AppState.h"
#include "app/core/modApplication.h"
#include "app/core/modMessages.h"
#include "app/frmSplash.h"
#include "storage/DocumentFile.h"
#include "storage/modBackups.h"
#include "integration/frmTray.h"
#include "mainwindow/frmMain.h"

#include <QApplication>
#include <QPointer>
#include <QProgressBar>

void BindDocumentFiles()
{
    DocumentIO& io = frmMain::documentIO();
    io.load = [](const QString& path) { return LoadDocument(path); };
    io.save = [](const QString& path) { SaveDocument(path); };
    io.saveBackup = [] { SaveDailyBackup(); };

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
    if (!instance->Acquire()) {
        if (!instance->NotifyRunning())
            ShowMessageDirect(QStringLiteral("Nimbledesk is already running."), vbInformation,
                QStringLiteral("Nimbledesk"));
        delete instance;
        return nullptr;
    }

    auto* main = new frmMain;
    // The document stays locked exactly as long as its window lives.
    instance->setParent(main);
    QObject::connect(instance, &SingleInstance::showRequested, main, [main] {
        if (frmTray* tray = main->Tray())
            tray->RestoreFromTray();
        else
            main->show();
    });
    SetBeforeSaveHook([main] { main->StoreSettings(); });
    auto* session = new SessionEnd(main);
    QObject::connect(session, &SessionEnd::ending, main, &frmMain::DoExit);

    main->DoNewFile();
    if (main->LoadDocumentFile() != 1)
        main->DoNewFile();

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
    const int code = QApplication::exec();
    delete main;
    return code;
}
