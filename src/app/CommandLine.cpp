/*
 * Handles what happens around startup besides the main window: it answers --help and --version on
 * the terminal, sets the application's names and icon, and guards the time before the display
 * opens. BeginDisplayGuard and EndDisplayGuard work as a pair. Between them every Qt message is
 * kept in a heap list, and a fatal one ends the process at once. EndDisplayGuard then passes the
 * kept messages, in order, to the handler that was installed before.
 */
#include "app/CommandLine.h"

#include "app/core/modApplication.h"

#include <QGuiApplication>
#include <QIcon>
#include <QList>

#include <cstdio>
#include <unistd.h>

bool TerminalOption(const QStringList& args, QString* text)
{
    // Only a lone argument after the program name is answered, so "nimbledesk --help extra"
    // returns false.
    if (args.size() != 2)
        return false;
    const QString& option = args.at(1);
    if (option == QLatin1String("--version")) {
        *text = QStringLiteral("nimbledesk %1.%2.%3\n").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
        return true;
    }
    if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
        *text = QStringLiteral(
            "Usage: nimbledesk [--help | --version]\n"
            "Desktop organizer for tasks, notes, contacts and web sites.\n"
            "\n"
            "Started without arguments it waits in the notification area (or opens its\n"
            "window where the desktop has none) and raises alarms while it runs; starting\n"
            "it again shows the running copy's window.\n"
            "\n"
            "  --help     print this summary and exit\n"
            "  --version  print the version and exit\n"
            "\n"
            "Document: $XDG_DATA_HOME/Nimbledesk/Deskfile.nbx (normally ~/.local/share).\n"
            "See nimbledesk(1) and nimbledesk-doc(1).\n");
        return true;
    }
    return false;
}

void SetApplicationIdentity()
{
    QGuiApplication::setApplicationName(QStringLiteral("Nimbledesk"));
    QGuiApplication::setOrganizationName(QStringLiteral("Nimbledesk"));
    QGuiApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntryId));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/nimbledesk.svg")));
}

namespace {
// A message caught while the guard is on. The category bytes are copied so that the replay does
// not depend on the context the handler was given.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<HeldMessage>* g_held = nullptr;
QtMessageHandler g_previous = nullptr;

void displayGuardHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // A fatal message before the display is open is treated as the platform failing to start. Both
    // display variables are printed, and _exit ends the process with status 1 without running
    // atexit handlers or static destructors.
    if (type == QtFatalMsg) {
        const QByteArray x11 = qgetenv("DISPLAY");
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        std::fprintf(stderr,
            "nimbledesk: no display could be opened (DISPLAY=\"%s\", WAYLAND_DISPLAY=\"%s\"); "
            "start it from a desktop session\n",
            x11.constData(), wayland.constData());
        std::fflush(stderr);
        ::_exit(1);
    }
    // A null category is stored as an empty byte array. Non-fatal messages are only held here,
    // never printed.
    g_held->append({ type, QByteArray(context.category ? context.category : ""), text });
}
}

void BeginDisplayGuard()
{
    g_held = new QList<HeldMessage>;
    g_previous = qInstallMessageHandler(displayGuardHandler);
}

void EndDisplayGuard()
{
    // The earlier handler is restored first, so the replay below cannot land back in the held
    // list.
    qInstallMessageHandler(g_previous);
    for (const HeldMessage& m : *g_held) {
        // The replayed context keeps only the category; file, line and function are lost. With no
        // earlier handler, Qt's default output prints it.
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        if (g_previous)
            g_previous(m.type, context, m.text);
        else
            qt_message_output(m.type, context, m.text);
    }
    delete g_held;
    g_held = nullptr;
}
