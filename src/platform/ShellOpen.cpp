#include "platform/ShellOpen.h"

#include <QDesktopServices>

namespace {
ShellOpener& opener()
{
    static ShellOpener o;
    return o;
}
} // namespace

void SetShellOpener(ShellOpener o)
{
    opener() = std::move(o);
}

bool ShellOpen(const QUrl& url, QString* error)
{
    const bool ok = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    if (!ok && error) {
        const QString scheme = url.scheme().isEmpty() ? url.toString() : url.scheme() + QLatin1Char(':');
        *error = QStringLiteral("No program is set up to open ") + scheme + QStringLiteral(" addresses.");
    }
    return ok;
}
