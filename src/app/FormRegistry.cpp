#include "app/FormRegistry.h"

namespace {
QList<QPointer<QWidget>>& forms()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

void prune()
{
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

void FormRegistry::UnloadAfter(int keep)
{
    prune();
    while (forms().size() > keep) {
        QPointer<QWidget> form = forms().takeLast();
        if (!form)
            continue;
        // Item windows hand their items back in their close handling.
        form->close();
        delete form.data();
    }
}
