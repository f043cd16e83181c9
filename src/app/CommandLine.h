#pragma once

#include "app/core/modApplication.h"

#include <QString>
#include <QStringList>


// --help and --version, the only arguments answered on the terminal: true
// with the text to print. Every other command line goes on to the refusal.
bool TerminalOption(const QStringList& args, QString* text);

// Names, icon and desktop entry of the application; after QApplication exists.
void SetApplicationIdentity();

// Until the display is open: a platform that cannot start ends the program
// with one line on the terminal instead of Qt's abort. Other messages of that
// time are passed on once the display is open (EndDisplayGuard).
void BeginDisplayGuard();
void EndDisplayGuard();
