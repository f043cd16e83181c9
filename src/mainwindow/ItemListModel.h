#pragma once

#include "model/ViewRules.h"
#include "model/clsItems.h"

#include <QAbstractTableModel>

#include <functional>

// The rows of ListView1: row r is the r-th visible item of the collection, in
// collection order. Texts are made when a row is painted, so a load touches
// each item once and a refresh of the date texts costs nothing per row.
class ItemListModel : public QAbstractTableModel, public clsItemsObserver
{
    Q_OBJECT
public:
    explicit ItemListModel(QObject* parent = nullptr);
    ~ItemListModel() override;

    // Watches items (nullptr: none). The collection tells the model of every
    // change; a reset document's collection detaches itself.
    void attach(clsItems* items);
    clsItems* items() const { return m_items; }

    // The window state the rules read when an item is added.
    void setContextProvider(std::function<ViewContext()> provider) { m_context = std::move(provider); }

    // Recomputes every Visible flag with ctx and shows the result in layout.
    // In the calendar view the list has no rows and no flags are touched.
    void reload(const ViewContext& ctx, bool shareOn, const std::function<void(int done)>& progress = {});
    ListLayout layout() const { return m_layout; }
    bool calendar() const { return m_calendar; }
    const QList<ListColumn>& columns() const { return m_columns; }

    // Collection position of a 0-based row; -1 if none.
    int indexOfRow(int row) const;
    clsItem* itemAtRow(int row) const;
    // 0-based row of the item at a collection position; -1 when not shown.
    int rowOfIndex(int index) const;
    // The date and time texts count down; repaint them. The subject cell is
    // touched only when the day turned (its bold marks a due item), so an
    // in-place edit is left alone.
    void refreshTimes();
    // Every cell (after fields changed in place, such as a folder rename).
    void refreshAll();

    // clsItemsObserver
    void SetIsVisible(clsItem& item) override;
    void itemAboutToBeInserted(int index, int row, bool fromFile) override;
    void itemInserted(int index, int row, bool fromFile) override;
    void itemAboutToBeRemoved(int index, int row) override;
    void itemRemoved(int index, int row) override;
    void itemsAboutToBeAdded(int visibleCount) override;
    void itemsAdded(int lastVisibleRow) override;
    void collectionDestroyed() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

Q_SIGNALS:
    // A single item's row appeared (1-based) through Add: it gets selected.
    void rowAdded(int row);
    // A row went away through Remove; rows is the number left.
    void rowRemoved(int row, int rows);
    // The check box of a row (1-based) was clicked.
    void checkClicked(int row);
    // In the calendar view an item came or went.
    void calendarChanged();
    // The number of rows or of items in the collection may have changed.
    void countsChanged();

private:
    clsItems* m_items = nullptr;
    std::function<ViewContext()> m_context;
    ListLayout m_layout = ListLayout::Normal;
    // The day the due marks were last drawn for.
    double m_shownDay = 0;
    QList<ListColumn> m_columns;
    bool m_calendar = false;
    bool m_shareOn = false;
    int m_rows = 0;
    bool m_pendingInsert = false;
    bool m_pendingReset = false;
    bool m_pendingRemove = false;
};
