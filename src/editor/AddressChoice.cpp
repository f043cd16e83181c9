#include "editor/AddressChoice.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

AddressChoice* AddressChoice::attach(QComboBox* box)
{
    return new AddressChoice(box);
}

AddressChoice::AddressChoice(QComboBox* box)
    : QObject(box)
    , m_box(box)
{
    box->installEventFilter(this);
    if (box->lineEdit())
        box->lineEdit()->installEventFilter(this);
    box->view()->installEventFilter(this);
    box->view()->viewport()->installEventFilter(this);
    connect(box, &QComboBox::activated, this, &AddressChoice::onActivated);
}

bool AddressChoice::eventFilter(QObject* watched, QEvent* event)
{
    const bool inBox = watched == m_box || watched == m_box->lineEdit();
    const bool inList = watched == m_box->view() || watched == m_box->view()->viewport();
    bool enter = false;
    // The open list takes Enter as a shortcut override, before any key press.
    if (event->type() == QEvent::KeyPress || (inList && event->type() == QEvent::ShortcutOverride)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    if (inBox && enter) {
        // Swallowed, so the box does not also activate its matching entry.
        Q_EMIT chosen();
        return true;
    }
    if (inList && (enter || event->type() == QEvent::MouseButtonRelease)) {
        // The list's own handling follows and activates the entry, if any;
        // a release that picks nothing must not leave the mark behind.
        m_fromList = true;
        QTimer::singleShot(0, this, [this] { m_fromList = false; });
    }
    return QObject::eventFilter(watched, event);
}

void AddressChoice::onActivated()
{
    if (!m_fromList)
        return;
    m_fromList = false;
    Q_EMIT chosen();
}
