/*
 * Turns input on the item list into window-level signals and runs the in-place editing of item
 * subjects. ItemListInput filters the events of both the table and its viewport. Keys and right
 * presses become commands, and drags that carry outside text are accepted and passed on, while the
 * program's own marker drags are refused. SubjectDelegate creates a plain line edit for a subject
 * cell and reports the start, the accepted text and the end of an edit by signals. It tracks the
 * open editor in m_current so that only that editor's events count.
 */
#include "mainwindow/ItemListInput.h"

#include "mainwindow/FolderTree.h"
#include "mainwindow/ItemListModel.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableView>

namespace {
// Other programs' text; the program's own drag markers are not items.
bool isOutsideText(const QMimeData* mime)
{
    // Missing mime data, or mime data without text, is never taken as a drop.
    if (!mime || !mime->hasText())
        return false;
    const QString text = mime->text();
    return text != kItemDragMarker && text != kFolderDragMarker;
}
} // namespace

ItemListInput::ItemListInput(QTableView* list)
    : QObject(list)
    , m_list(list)
{
    setObjectName(QStringLiteral("ItemListInput"));
    // Keys arrive at the table itself while mouse and drag events go to its viewport, so both
    // objects are filtered.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    m_list->viewport()->setAcceptDrops(true);
    m_list->setAcceptDrops(true);
    // The view keeps dragging its rows; drops are ours.
    m_list->setDragDropMode(QAbstractItemView::DragDrop);
    m_list->setDropIndicatorShown(false);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &ItemListInput::doubleClicked);
}

bool ItemListInput::eventFilter(QObject* watched, QEvent* event)
{
    // Keys an open subject editor let through reach the list too.
    if (watched == m_list && event->type() == QEvent::KeyPress && m_list->hasFocus()) {
        auto* e = static_cast<QKeyEvent*>(event);
        // Delete, Enter, Return and Space are consumed so the view does not act on them as well;
        // any other key returns false and keeps the view's own navigation.
        switch (e->key()) {
        case Qt::Key_Delete:
            Q_EMIT deletePressed();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            Q_EMIT openPressed();
            return true;
        default:
            return false;
        }
    }
    if (watched != m_list->viewport())
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Other buttons pass through to the view for selection, while a right press is consumed
        // and leaves the selection as it is.
        if (e->button() != Qt::RightButton)
            return false;
        // Mapped from viewport to table coordinates, so y includes the header's height.
        const QPoint inList = m_list->viewport()->mapTo(m_list, e->position().toPoint());
        Q_EMIT rightPressed(inList.y(), e->globalPosition().toPoint());
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Returning true in both branches keeps the view's own drag handling out, so a row dragged
        // within the list is refused rather than moved.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (isOutsideText(e->mimeData())) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (!isOutsideText(e->mimeData())) {
            e->ignore();
            return true;
        }
        e->setDropAction(Qt::CopyAction);
        e->accept();
        // The pointer is the drop event's own data and is only valid while the drop is being
        // handled.
        Q_EMIT dataDropped(e->mimeData());
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

SubjectDelegate::SubjectDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor) {
        // An editor other than the current one, such as one already replaced, can close without
        // ending the edit in progress.
        if (editor && editor == m_current) {
            m_current = nullptr;
            Q_EMIT editEnded();
        }
    });
}

void SubjectDelegate::commitCurrent()
{
    // commitData makes the view call setModelData, which is where editAccepted is emitted; nothing
    // happens when no editor is open.
    if (m_current)
        Q_EMIT commitData(m_current);
}

QWidget* SubjectDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(option);
    Q_UNUSED(index);
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    m_current = editor;
    Q_EMIT editStarted();
    return editor;
}

void SubjectDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    // The view refills open editors whenever their cell changes; what the
    // user has typed wins over the stored subject.
    if (line && line->isModified())
        return;
    const auto* model = qobject_cast<const ItemListModel*>(index.model());
    const clsItem* item = model ? model->itemAtRow(index.row()) : nullptr;
    // A text set through setNextText is used once and then cleared. Otherwise the editor shows the
    // item's subject, and the base class fills editors of any other model.
    if (line && !m_nextText.isNull()) {
        line->setText(m_nextText);
        m_nextText = QString();
    } else if (line && item)
        line->setText(item->subject);
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void SubjectDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    // Only the current editor's text is reported, so a late commit from an editor already released
    // is dropped.
    if (line && editor == m_current)
        Q_EMIT editAccepted(line->text());
}
