#include "app/ModalBox.h"
#include "app/modApplication.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>

#include <unistd.h>

int main(int argc, char* argv[])
{
    // Every argument is refused, Qt's own included: the application sees only
    // the program name.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    // Chromium refuses to run as root with its sandbox; only then is it off.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    int qtArgc = 1;
    char* qtArgv[] = { argv[0], nullptr };
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Nimbledesk"));
    QApplication::setOrganizationName(QStringLiteral("Nimbledesk"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/nimbledesk.svg")));
    InstallWidgetMessageHandler();
    return Main(args);
}
