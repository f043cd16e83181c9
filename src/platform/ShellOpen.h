#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens an address with the desktop's default handler (a mail program for
// "mailto:"). Returns false with a description of the failure in error.
bool ShellOpen(const QUrl& url, QString* error = nullptr);

// Tests capture the addresses instead of starting programs. An empty opener
// restores the desktop's.
using ShellOpener = std::function<bool(const QUrl& url)>;
void SetShellOpener(ShellOpener opener);
