/*
 * Uses a socket pair as a self-pipe. The signal handler writes one byte to one end, and a
 * QSocketNotifier reads it in the event loop. This way ending is emitted from ordinary code, never
 * inside the handler. The session manager's commitDataRequest emits the same signal.
 */
#include "app/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_fds[2] = { -1, -1 };
int g_exitStatus = 0;

void onSignal(int)
{
    char c = 1;
    // Only write is called here, since it may be used inside a signal handler; its result is
    // ignored.
    [[maybe_unused]] ssize_t n = ::write(g_fds[0], &c, 1);
}
}

SessionEnd::SessionEnd(QObject* parent)
    : QObject(parent)
{
    // The pair is made once per process. If it fails, both ends stay -1 and no signal handlers are
    // installed.
    if (g_fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fds) != 0)
        g_fds[0] = g_fds[1] = -1;
    if (g_fds[1] >= 0) {
        m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            char c;
            [[maybe_unused]] ssize_t n = ::read(g_fds[1], &c, 1);
            Q_EMIT ending();
        });
        struct sigaction sa = {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        // SA_RESTART lets system calls interrupted by the signal resume.
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGHUP, &sa, nullptr);
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { Q_EMIT ending(); });
    }
}

SessionEnd::~SessionEnd()
{
    // With the default actions back, a later SIGTERM or SIGHUP ends the process directly.
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
}

void SetExitStatus(int status)
{
    g_exitStatus = status;
}

int ExitStatus()
{
    return g_exitStatus;
}
