#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStyledItemDelegate>

class QMimeData;
class QTableView;

// Keys, mouse presses and drops of other programs' data on the item list,
// turned into the window's commands.
class ItemListInput : public QObject
{
    Q_OBJECT
public:
    explicit ItemListInput(QTableView* list);

Q_SIGNALS:
    void deletePressed();
    // Enter or Space.
    void openPressed();
    void doubleClicked();
    // Right button; y in the list's own coordinates (its header included).
    void rightPressed(int y, const QPoint& globalPos);
    void dataDropped(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* m_list;
};

// The editor of the subject column: starts and ends the in-place edit of an
// item's subject. The model is never written by the delegate; the window
// takes the edited text.
class SubjectDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit SubjectDelegate(QObject* parent = nullptr);

    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // Hands the text of an edit under way to the model, as leaving the
    // editor would: before a reload takes its row away.
    void commitCurrent();
    // The next editor opens holding text instead of the item's subject.
    void setNextText(const QString& text) { m_nextText = text; }

Q_SIGNALS:
    void editStarted() const;
    void editAccepted(const QString& text) const;
    // The edit ended, taken or cancelled.
    void editEnded() const;

private:
    // Only the editor of the edit under way speaks for it: a released
    // editor may still report losing its focus.
    mutable QPointer<QWidget> m_current;
    mutable QString m_nextText;
};
