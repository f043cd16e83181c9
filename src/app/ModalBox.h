#pragma once

#include <QString>

class QWidget;

// The real message box behind ShowMessage. Installed once by Main; tests
// install an answer queue instead.
void InstallWidgetMessageHandler();

// A message box shown without touching the idle flag (the launch refusal and
// the dialing messages); it goes through the same replaceable handler.
int ShowMessageDirect(const QString& prompt, int style, const QString& title);
