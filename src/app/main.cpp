#include "app/ModalBox.h"
#include "app/ScreenFit.h"
#include "app/modApplication.h"
#include "integration/WebEngineSetup.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>

int main(int argc, char* argv[])
{
    // Every argument is refused, Qt's own included: the application sees only
    // the program name.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    PrepareWebEngineEnvironment();

    int qtArgc = 1;
    char* qtArgv[] = { argv[0], nullptr };
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Nimbledesk"));
    QApplication::setOrganizationName(QStringLiteral("Nimbledesk"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/nimbledesk.svg")));
    InstallWidgetMessageHandler();
    InstallScreenFit(&app);
    return Main(args);
}
