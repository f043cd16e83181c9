#pragma once

#include <QString>

class QWidget;

// The real message box behind ShowMessage. Installed once by Main; tests
// install an answer queue instead.
void InstallWidgetMessageHandler();
// That box itself, for a handler that wraps it.
int WidgetMessage(const QString& prompt, int style, const QString& title);

// Closes every open dialog, message box and pop-up menu as if cancelled, so
// that their loops unwind (the session is ending and nobody will answer).
void CloseModalSteps();

// A message box shown without touching the idle flag (the launch refusal and
// the dialing messages); it goes through the same replaceable handler.
int ShowMessageDirect(const QString& prompt, int style, const QString& title);
