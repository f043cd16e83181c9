#include "app/CommandLine.h"
#include "app/ModalBox.h"
#include "app/ScreenFit.h"
#include "app/modApplication.h"
#include "integration/WebEngineSetup.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Every argument is refused, Qt's own included: the application sees only
    // the program name. --help and --version answer on the terminal.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    QString text;
    if (TerminalOption(args, &text)) {
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }

    PrepareWebEngineEnvironment();

    int qtArgc = 1;
    char* qtArgv[] = { argv[0], nullptr };
    BeginDisplayGuard();
    QApplication app(qtArgc, qtArgv);
    EndDisplayGuard();
    SetApplicationIdentity();
    InstallWidgetMessageHandler();
    InstallScreenFit(&app);
    return Main(args);
}
