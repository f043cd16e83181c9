#pragma once

#include "TestSupport.h"
#include "mainwindow/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QMenu>

#include <functional>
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

// The program's visible top-level windows of one kind (editors, alarms).
template <typename T> QList<T*> VisibleWindows()
{
    QList<T*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            out << t;
    }
    return out;
}

// Closes every visible window of one kind, as its close box does, and lets
// the windows go.
template <typename T> void CloseWindows()
{
    for (T* t : VisibleWindows<T>())
        t->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A menu entry chosen as a user does: the menu opened, the entry reached, Return.
inline void chooseMenuEntry(QMenu* menu, const char* entryName)
{
    auto* entry = menu->findChild<QAction*>(QLatin1String(entryName));
    QVERIFY(entry);
    menu->popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(entry);
    QTest::keyClick(menu, Qt::Key_Return);
}

// Acts once on the first modal dialog of type T to open, as a user would
// (polled, since the dialog runs its own event loop). Record what to check:
// a failed check inside would leave the dialog open.
template <typename T> void whenModalOpens(QObject* context, std::function<void(T*)> act)
{
    auto* timer = new QTimer(context);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, context, [timer, act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}
