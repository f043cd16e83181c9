#pragma once

#include <QStringList>

// "import", "export" and "sync" with their options (args without the command).
// Exit 0 done, 1 a folder, file or document error, 2 bad arguments.
int RunImportCommand(const QStringList& args);
int RunExportCommand(const QStringList& args);
int RunSyncCommand(const QStringList& args);
