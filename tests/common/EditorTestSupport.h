#pragma once

// What the editor window tests share: taking the saved item back out of the
// collection, and making a window the active one as a click on it would.

#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "editor/EditorHost.h"
#include "model/clsItem.h"
#include "model/clsItems.h"

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QTest>
#include <QWidget>

#include <memory>

// The one item the collection holds, taken out; nothing when it holds none or
// more than one.
inline std::unique_ptr<clsItem> TakeOnlyItem()
{
    if (!App().Items || App().Items->count() != 1)
        return nullptr;
    return App().Items->Remove(1);
}

inline bool ActivateWindow(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// The font the editor tests measure and compare against, whatever the desktop's.
inline void UseEditorTestFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(9);
    QApplication::setFont(f);
}

// An empty document at the given time, no item windows, no main window behind
// the editors.
inline void ResetEditorTestState(const QDateTime& now)
{
    Clock::setNow(now);
    ResetDocument();
    App().OpenItemWindows = 0;
    editorHost() = EditorHost();
}
