#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens an address with the desktop's default handler (a mail program for
// "mailto:"). Returns false with a description of the failure in error when
// it fails at once. The desktop's opener (xdg-open) answers only once it has
// tried: when it then reports a failure, failedLater gets its description.
bool ShellOpen(const QUrl& url, QString* error = nullptr,
    std::function<void(const QString& error)> failedLater = {});

// Shows a failure of ShellOpen as the program's error box.
void ReportShellFailure(const QString& error);

// Tests capture the addresses instead of starting programs. An empty opener
// restores the desktop's.
using ShellOpener = std::function<bool(const QUrl& url)>;
void SetShellOpener(ShellOpener opener);
