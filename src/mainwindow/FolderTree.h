#pragma once

#include "model/FolderNodes.h"

#include <QAbstractItemModel>
#include <QTreeView>

// Drag markers between the program's own controls.
inline constexpr QLatin1String kItemDragMarker("_ItemDrag");
inline constexpr QLatin1String kFolderDragMarker("_FolderDrag");

// The folder nodes as a Qt model. Node positions are the internal ids;
// changes of structure reset the model, marks only change data.
class FolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit FolderTreeModel(FolderNodes* nodes, QObject* parent = nullptr);

    QModelIndex indexOf(int position) const;
    static int positionOf(const QModelIndex& index);

    // Call around any change of structure, keys or order of the nodes.
    void beginChange();
    void endChange();
    void nodesChanged(const QList<int>& positions);
    void setDropTarget(int position);
    int dropTarget() const { return m_dropTarget; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    FolderNodes* m_nodes;
    int m_dropTarget = -1;
};

// Whether a drag of marker may be dropped on the folder target, dragging the
// folder at dragged (for folder drags). Drops on the dragged folder itself are
// allowed and do nothing; drops into its own subtree would make a loop.
bool FolderDropAllowed(const FolderNodes& nodes, const QString& marker, int target, int dragged);

// tvFolders: presses, drags and keys, reported to the main window.
class FolderTree : public QTreeView
{
    Q_OBJECT
public:
    FolderTree(FolderNodes* nodes, QWidget* parent = nullptr);

    FolderTreeModel* folderModel() const { return m_model; }
    // Position of the node under a point in viewport coordinates; -1 if none.
    int FindNodeAt(const QPoint& pos) const;
    // Expansion and current node from the nodes, without reporting them.
    void SyncFromNodes();

    // The bottom and top margins that scroll the tree while dragging, in pixels.
    int scrollMarginBottom() const;
    int scrollMarginTop() const;

Q_SIGNALS:
    // A press on a node, before it becomes selected.
    void nodePressed(int position);
    // A right-button press, after the node became selected.
    void popupRequested(int position, const QPoint& globalPos);
    void nodeSelected(int position);
    void nodeExpanded(int position, bool expanded);
    void deleteKeyPressed();
    void markerDropped(const QString& marker, int target);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    QString markerOf(const QMimeData* mime) const;
    void startFolderDrag();

    FolderNodes* m_nodes;
    FolderTreeModel* m_model;
    bool m_syncing = false;
    QPoint m_pressPos;
    bool m_leftDown = false;
};
