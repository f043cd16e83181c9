#pragma once

#include <QStringList>

class frmMain;

// The program's entry point. args are the full command line, program name
// first; any further text is refused.
int Main(const QStringList& args);

// Binds the main window's document routines to the real file format and the
// splash window.
void BindDocumentFiles();

// Start-up after the argument check: folders, the document lock, the main
// window and the document. Returns the main window, or nullptr when another
// copy of the program already runs (it has been asked to show itself).
frmMain* StartApplication();

inline const char* const kLaunchMessage
    = "To launch Nimbledesk, select it from the Programs area of the Start menu";
