/*
 * Presents FolderNodes as a Qt tree model and as a tree view that turns presses, keys and drags
 * into signals for the main window. Each index carries a node position as its internal id, so
 * positionOf maps any index back to a node, and the invalid root index to 0, whose children are
 * the top-level rows. Structural changes reset the whole model through beginChange and endChange,
 * while the drop highlight only refreshes the old and new target. The view stays silent about
 * expansion and current-node changes while SyncFromNodes pushes the nodes' state into it. Drags
 * carry only a text marker, which FolderDropAllowed checks on each move.
 */
#include "mainwindow/FolderTree.h"

#include "mainwindow/ItemIcons.h"
#include "mainwindow/Twips.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFont>
#include <QMimeData>
#include <QScrollBar>

namespace {
// Red sits in the low byte, then green, then blue. For example, 0x0000FF gives red 255 and
// 0xFF0000 gives blue 255.
QColor fromColourValue(qint32 c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
}

FolderTreeModel::FolderTreeModel(FolderNodes* nodes, QObject* parent)
    : QAbstractItemModel(parent)
    , m_nodes(nodes)
{
}

QModelIndex FolderTreeModel::indexOf(int position) const
{
    if (!m_nodes->isValid(position))
        return QModelIndex();
    // The row is the node's place among its parent's children, and the column is always 0.
    return createIndex(m_nodes->RowInParent(position), 0, quintptr(position));
}

int FolderTreeModel::positionOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<int>(index.internalId()) : 0;
}

void FolderTreeModel::beginChange()
{
    beginResetModel();
}

void FolderTreeModel::endChange()
{
    // Every reset clears the drop highlight along with the structure.
    m_dropTarget = -1;
    endResetModel();
}

// Positions that isValid rejects, such as -1 meaning no target, give invalid indexes and are
// skipped.
void FolderTreeModel::nodesChanged(const QList<int>& positions)
{
    for (int p : positions) {
        const QModelIndex i = indexOf(p);
        if (i.isValid())
            Q_EMIT dataChanged(i, i);
    }
}

// Both the old and the new target are refreshed. Moving from 4 to 7 refreshes 4 and 7, and
// clearing from 7 to -1 refreshes only 7.
void FolderTreeModel::setDropTarget(int position)
{
    if (position == m_dropTarget)
        return;
    const int old = m_dropTarget;
    m_dropTarget = position;
    nodesChanged({ old, position });
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    const int parentPos = positionOf(parent);
    const QList<int>& kids = m_nodes->Children(parentPos);
    // A row past the parent's last child yields an invalid index.
    if (row >= kids.size())
        return QModelIndex();
    return createIndex(row, 0, quintptr(kids[row]));
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    const int p = positionOf(child);
    if (!m_nodes->isValid(p))
        return QModelIndex();
    // indexOf returns the invalid root index for any parent position that isValid rejects.
    return indexOf(m_nodes->node(p).parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(m_nodes->Children(positionOf(parent)).size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    const int p = positionOf(index);
    if (!m_nodes->isValid(p))
        return QVariant();
    const FolderNodes::Node& n = m_nodes->node(p);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return n.key;
    case Qt::DecorationRole: {
        // The selected node shows its selected picture only when it has a non-zero one; otherwise
        // it shows its normal picture.
        const bool selected = p == m_nodes->Selected() && n.selectedPicture != 0;
        return ItemIcons::FolderIcon(selected ? n.selectedPicture : n.picture);
    }
    case Qt::FontRole:
        if (n.bold) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return QVariant();
    case Qt::ForegroundRole:
        return fromColourValue(n.colour);
    case Qt::BackgroundRole:
        if (p == m_dropTarget)
            return QColor(180, 205, 255);
        return QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No drag or edit flags are set, because folder drags are started by hand in mouseMoveEvent.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Item drags may land on any valid folder except My Folders and My Agenda. Folder drags may not
// land on My Favorites or My Agenda, may not move the folder at position 1, and may not go into
// the dragged folder's subtree. An unknown marker is always refused.
bool FolderDropAllowed(const FolderNodes& nodes, const QString& marker, int target, int dragged)
{
    if (!nodes.isValid(target))
        return false;
    const QString& text = nodes.Key(target);
    if (marker == kItemDragMarker)
        return text != kFolderMyFolders && text != kFolderMyAgenda;
    if (marker == kFolderDragMarker) {
        if (text == kFolderMyFavorites || text == kFolderMyAgenda)
            return false;
        if (!nodes.isValid(dragged) || dragged == 1)
            return false;
        return !nodes.IsAncestor(dragged, target);
    }
    return false;
}

FolderTree::FolderTree(FolderNodes* nodes, QWidget* parent)
    : QTreeView(parent)
    , m_nodes(nodes)
    , m_model(new FolderTreeModel(nodes, this))
{
    setObjectName(QStringLiteral("tvFolders"));
    setModel(m_model);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setAutoScroll(false);
    setIconSize(QSize(16, 16));
    // These lambdas report only expansion and collapse that the user makes, not changes made by
    // SyncFromNodes.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        if (!m_syncing)
            Q_EMIT nodeExpanded(FolderTreeModel::positionOf(i), true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (!m_syncing)
            Q_EMIT nodeExpanded(FolderTreeModel::positionOf(i), false);
    });
}

int FolderTree::FindNodeAt(const QPoint& pos) const
{
    const QModelIndex i = indexAt(pos);
    const int p = FolderTreeModel::positionOf(i);
    return m_nodes->isValid(p) ? p : -1;
}

void FolderTree::SyncFromNodes()
{
    // The flag stops setExpanded and setCurrentIndex from echoing back as nodeExpanded or
    // nodeSelected.
    m_syncing = true;
    for (int p = 1; p <= m_nodes->count(); ++p) {
        const QModelIndex i = m_model->indexOf(p);
        // Only nodes with children have an expanded state applied.
        if (m_nodes->HasChildren(p))
            setExpanded(i, m_nodes->node(p).expanded);
    }
    const QModelIndex cur = m_model->indexOf(m_nodes->Selected());
    if (cur.isValid()) {
        setCurrentIndex(cur);
        scrollTo(cur);
    } else {
        clearSelection();
    }
    m_syncing = false;
}

// The bottom band is 200 twips and the top band 100 twips, both converted for this widget's
// vertical resolution.
int FolderTree::scrollMarginBottom() const
{
    return TwipsToPixelsY(this, 200);
}

int FolderTree::scrollMarginTop() const
{
    return TwipsToPixelsY(this, 100);
}

void FolderTree::mousePressEvent(QMouseEvent* event)
{
    const int p = FindNodeAt(event->position().toPoint());
    // m_leftDown marks a left press that may still turn into a drag.
    m_leftDown = event->button() == Qt::LeftButton;
    m_pressPos = event->position().toPoint();
    // nodePressed fires before the base class moves the selection, and popupRequested fires after
    // it, so the menu sees the pressed node selected.
    if (p > 0)
        Q_EMIT nodePressed(p);
    QTreeView::mousePressEvent(event);
    if (p > 0 && event->button() == Qt::RightButton)
        Q_EMIT popupRequested(p, event->globalPosition().toPoint());
}

void FolderTree::mouseMoveEvent(QMouseEvent* event)
{
    viewport()->unsetCursor();
    if (!(event->buttons() & Qt::LeftButton) || !m_leftDown) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    // Moving with the button down drags the selected folder; it never
    // changes the selection.
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // The flag is cleared so that one press starts at most one drag.
    m_leftDown = false;
    // Only a selected node past position 1 is dragged, which matches FolderDropAllowed's refusal
    // to move position 1.
    if (m_nodes->Selected() > 1)
        startFolderDrag();
}

void FolderTree::startFolderDrag()
{
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setText(QString(kFolderDragMarker));
    drag->setMimeData(mime);
    drag->setPixmap(ItemIcons::FolderIcon(PictureFolder).pixmap(16, 16));
    // exec blocks until the drop or the cancel, after which any leftover highlight is cleared.
    drag->exec(Qt::CopyAction);
    m_model->setDropTarget(-1);
}

void FolderTree::keyPressEvent(QKeyEvent* event)
{
    // Delete goes to the main window and never reaches the base view.
    if (event->key() == Qt::Key_Delete) {
        Q_EMIT deleteKeyPressed();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

QString FolderTree::markerOf(const QMimeData* mime) const
{
    if (!mime || !mime->hasText())
        return QString();
    const QString text = mime->text();
    if (text == kItemDragMarker || text == kFolderDragMarker)
        return text;
    // Any other text yields an empty marker, which the drag handlers treat as foreign data.
    return QString();
}

void FolderTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (markerOf(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // Accept the enter so that moves keep coming; each move decides.
    event->acceptProposedAction();
}

void FolderTree::dragMoveEvent(QDragMoveEvent* event)
{
    const QString marker = markerOf(event->mimeData());
    if (marker.isEmpty()) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    // With auto-scroll off, each move inside a margin band scrolls the view by one step.
    if (pos.y() > viewport()->height() - scrollMarginBottom())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    else if (pos.y() < scrollMarginTop())
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);

    const int target = FindNodeAt(pos);
    // The dragged folder is taken to be the selected one, since that is what startFolderDrag
    // drags.
    if (FolderDropAllowed(*m_nodes, marker, target, m_nodes->Selected())) {
        m_model->setDropTarget(target);
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        m_model->setDropTarget(-1);
        event->ignore();
    }
}

void FolderTree::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_model->setDropTarget(-1);
    QTreeView::dragLeaveEvent(event);
}

void FolderTree::dropEvent(QDropEvent* event)
{
    m_model->setDropTarget(-1);
    const QString marker = markerOf(event->mimeData());
    const int target = FindNodeAt(event->position().toPoint());
    if (marker.isEmpty() || target < 0) {
        event->ignore();
        return;
    }
    // The drop is accepted as a copy, and acting on it is left to whoever receives markerDropped.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    Q_EMIT markerDropped(marker, target);
}

void FolderTree::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // While SyncFromNodes runs, the base class still updates the view but nothing is reported.
    if (m_syncing)
        return;
    const int p = FolderTreeModel::positionOf(current);
    if (m_nodes->isValid(p))
        Q_EMIT nodeSelected(p);
}
