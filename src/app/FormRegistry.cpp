/*
 * Keeps a process-wide list of guarded pointers to forms, in the order they were opened. Forms
 * destroyed elsewhere drop out at the next call. UnloadAfter closes the tail while a flag that
 * forms can read is set.
 */
#include "app/FormRegistry.h"

namespace {
QList<QPointer<QWidget>>& forms()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

bool g_unloading = false;

void prune()
{
    // Removes entries whose widget is already destroyed, so Forms returns no null pointers.
    forms().removeIf([](const QPointer<QWidget>& p) { return p.isNull(); });
}
}

void FormRegistry::Register(QWidget* form)
{
    prune();
    forms().append(form);
}

QList<QWidget*> FormRegistry::Forms()
{
    prune();
    QList<QWidget*> out;
    for (const auto& p : forms())
        out.append(p.data());
    return out;
}

bool FormRegistry::Unloading()
{
    return g_unloading;
}

FormRegistry::UnloadScope::UnloadScope()
    : m_previous(g_unloading)
{
    g_unloading = true;
}

FormRegistry::UnloadScope::~UnloadScope()
{
    g_unloading = m_previous;
}

void FormRegistry::UnloadAfter(int keep)
{
    const UnloadScope unloading;
    prune();
    while (forms().size() > keep) {
        QPointer<QWidget> form = forms().takeLast();
        // A form destroyed during an earlier close in this loop is skipped.
        if (!form)
            continue;
        // Item windows hand their items back in their close handling.
        form->close();
        delete form.data();
    }
}
