#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// The program's open forms in the order they were opened. The main window is
// first and its tray window second; closing the main window unloads the
// later ones from the most recent down.
class FormRegistry
{
public:
    static void Register(QWidget* form);
    static QList<QWidget*> Forms();
    // Closes and deletes every form after the first `keep`, most recent first.
    static void UnloadAfter(int keep);
    // True while the program closes forms itself (exit, close box, a reset
    // document): a form must not ask the user to stay open then.
    static bool Unloading();

    class UnloadScope
    {
    public:
        UnloadScope();
        ~UnloadScope();
        UnloadScope(const UnloadScope&) = delete;
        UnloadScope& operator=(const UnloadScope&) = delete;

    private:
        bool m_previous;
    };
};
