#pragma once

#include "TestSupport.h"
#include "mainwindow/frmMain.h"

#include <memory>

// A running program's state around a fresh main window on an empty document,
// as start-up leaves it: running, idle, no item windows.
inline std::unique_ptr<frmMain> OpenTestMainWindow(const QDateTime& now, bool show = true)
{
    Clock::setNow(now);
    ResetDocument();
    App().Settings = DocumentSettings();
    App().OpenItemWindows = 0;
    App().Starting = false;
    auto main = std::make_unique<frmMain>();
    App().Running = true;
    App().Idle = true;
    main->LoadList();
    if (show) {
        main->show();
        if (!QTest::qWaitForWindowExposed(main.get()))
            qWarning("main window was not exposed");
    }
    return main;
}
