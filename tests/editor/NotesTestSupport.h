#pragma once

// What the notes tests share: an item with notes, selecting in the notes,
// choosing menu entries with the mouse and answering the dialogs that open.
#include "EditorTestSupport.h"
#include "app/frmQuery.h"
#include "editor/RichTextBox.h"
#include "editor/frmEdit.h"
#include "model/ItemVocabulary.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>

#include <functional>

// Notes in one 12-point font: "abcd efgh" as two runs, the first bold.
inline const QString kHalfBold = QStringLiteral("{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 {\\b ab}cd efgh\\par}");

inline std::unique_ptr<clsItem> notesItem(const QString& rtf)
{
    auto item = std::make_unique<clsItem>();
    item->Init(QString());
    item->priority = QString(kKindTask);
    item->subject = QStringLiteral("Notes");
    item->RichString = rtf;
    item->ItemTabSelected = 2;
    return item;
}

inline void select(frmEdit* form, int start, int end)
{
    QTextCursor c(form->RichTextBox1->document());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    form->RichTextBox1->setTextCursor(c);
}

inline QTextCursor selectionOf(frmEdit* form)
{
    return form->RichTextBox1->textCursor();
}

// Chooses an entry of a menu as the user does: the menu opens, the mouse
// clicks the entry.
inline bool choose(QMenu* menu, const QString& entry)
{
    QAction* action = menu->findChild<QAction*>(entry);
    if (!action)
        for (QAction* a : menu->actions())
            if (a->objectName() == entry)
                action = a;
    if (!action || !action->isEnabled())
        return false;
    menu->popup(QPoint(10, 10));
    if (!QTest::qWaitForWindowExposed(menu))
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    return !menu->isVisible();
}

// A modal dialog that closed leaves the window inactive under the test
// platform; a desktop gives the activation back by itself.
inline bool backToNotes(frmEdit* form)
{
    if (!ActivateWindow(form))
        return false;
    return QTest::qWaitFor([form] { return form->RichTextBox1->hasFocus(); });
}

inline bool format(frmEdit* form, const char* entry)
{
    form->UpdateEditMenus();
    return choose(form->mnuStyle, QLatin1String(entry));
}

// Runs action on the first modal dialog of type T that shows.
template <typename T>
void whenShown(std::function<void(T*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

inline void answerQuery(const QString& answer, bool ok = true)
{
    whenShown<frmQuery>([answer, ok](frmQuery* q) {
        q->Text1->setText(answer);
        QTest::mouseClick(ok ? q->Command1 : q->Command2, Qt::LeftButton);
    });
}

// Counts the modal dialogs of type T that show while it lives, closing each
// with close.
template <typename T>
class ModalCounter
{
public:
    explicit ModalCounter(std::function<void(T*)> close)
        : m_close(std::move(close))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dialog || dialog == m_last)
                return;
            m_last = dialog;
            ++count;
            m_close(dialog);
        });
        m_timer.start();
    }
    int count = 0;

private:
    QTimer m_timer;
    QPointer<T> m_last;
    std::function<void(T*)> m_close;
};

// Clicks a toolbar button of the editor with the mouse, once the menus'
// timer has enabled it.
inline bool clickToolbarButton(frmEdit* form, const char* key)
{
    QWidget* button = form->Toolbar1->widgetForAction(form->Buttons.value(QLatin1String(key)));
    if (!button || !button->isVisible())
        return false;
    if (!QTest::qWaitFor([button] { return button->isEnabled(); }))
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}
