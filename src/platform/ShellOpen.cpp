/*
 * Opens addresses with the desktop's handler. An opener set with SetShellOpener takes over
 * completely. Otherwise, when xdg-open is on the path, it runs as a self-deleting QProcess whose
 * exit status becomes a message for failedLater. Without xdg-open, QDesktopServices decides on the
 * spot.
 */
#include "platform/ShellOpen.h"

#include "app/core/modMessages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace {
ShellOpener& opener()
{
    // A function-local static, created on first use and empty until SetShellOpener fills it.
    static ShellOpener o;
    return o;
}

QString schemeText(const QUrl& url)
{
    // "mailto:x" gives "mailto:"; an address without a scheme is shown whole.
    return url.scheme().isEmpty() ? url.toString() : url.scheme() + QLatin1Char(':');
}

QString noProgram(const QUrl& url)
{
    return QStringLiteral("No program is set up to open ") + schemeText(url) + QStringLiteral(" addresses.");
}

// xdg-open's exit codes: 3 no tool found, 4 the action failed.
QString describeExit(const QUrl& url, int code)
{
    if (code == 3 || code == 4)
        return noProgram(url);
    return QStringLiteral("The desktop could not open the ") + schemeText(url)
        + QStringLiteral(" address (xdg-open ended with code ") + QString::number(code) + QStringLiteral(").");
}
} // namespace

void ReportShellFailure(const QString& error)
{
    ShowMessage(error, vbCritical, QStringLiteral("Error"));
}

void SetShellOpener(ShellOpener o)
{
    opener() = std::move(o);
}

bool ShellOpen(const QUrl& url, QString* error, std::function<void(const QString&)> failedLater)
{
    // A set opener replaces the desktop completely; the failure message is the same noProgram
    // text.
    if (opener()) {
        const bool ok = opener()(url);
        if (!ok && error)
            *error = noProgram(url);
        return ok;
    }
    // The toolkit starts xdg-open and counts that as success; its answer
    // tells whether a program took the address.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        const bool ok = QDesktopServices::openUrl(url);
        if (!ok && error)
            *error = noProgram(url);
        return ok;
    }
    // The process outlives this call, so it is parented to the application and deletes itself when
    // it ends.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(xdgOpen);
    // FullyEncoded percent-escapes spaces and other characters, so the address reaches xdg-open as
    // one plain argument.
    process->setArguments({ url.toString(QUrl::FullyEncoded) });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
        [process, url, failedLater](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            // A nonzero exit or a crash counts as failure; a crash is reported as no program,
            // since it has no exit code to describe.
            if ((status != QProcess::NormalExit || code != 0) && failedLater)
                failedLater(status == QProcess::NormalExit ? describeExit(url, code) : noProgram(url));
        });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, url, failedLater](QProcess::ProcessError e) {
        // Other errors are followed by finished, which reports them and deletes the process; a
        // process that failed to start never emits finished, so it is handled here.
        if (e != QProcess::FailedToStart)
            return;
        process->deleteLater();
        if (failedLater)
            failedLater(noProgram(url));
    });
    process->start();
    // true means only that xdg-open was started; its verdict arrives later through failedLater.
    return true;
}
