/*
 * Presents the visible items of a clsItems collection as table rows and keeps the view in step
 * through observer callbacks. Model rows are 0-based and the collection's list rows are 1-based,
 * so indexOfRow and rowOfIndex shift by one. Each change arrives as a pair of calls, an about-to
 * call and a done call. The first decides whether the list is touched and records that in a
 * pending flag, so the second closes exactly the begin call that was opened. In the calendar view
 * the model keeps no rows and reports changes through calendarChanged.
 */
#include "mainwindow/ItemListModel.h"

#include "app/core/Clock.h"
#include "mainwindow/FolderTree.h"
#include "mainwindow/ItemIcons.h"
#include "model/ItemVocabulary.h"

#include <QColor>
#include <QFont>
#include <QMimeData>

namespace {
constexpr int kWebPasswordColumn = 6;

// The low byte is red, the next green and the next blue: 0x0000FF gives pure red and 0xFF0000 pure
// blue.
QColor fromColourValue(qint32 c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QString maskedPassword()
{
    // Eight bullets, whatever the password's length.
    return QString(8, QChar(0x2022));
}
}

ItemListModel::ItemListModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_columns(LayoutColumns(ListLayout::Normal, false))
{
}

ItemListModel::~ItemListModel()
{
    if (m_items)
        m_items->removeObserver(this);
}

void ItemListModel::attach(clsItems* items)
{
    // The same collection causes no reset and no second observer registration.
    if (items == m_items)
        return;
    beginResetModel();
    if (m_items)
        m_items->removeObserver(this);
    m_items = items;
    if (m_items)
        m_items->addObserver(this);
    // Only reload counts rows, so a newly attached collection shows nothing until the next reload.
    m_rows = 0;
    endResetModel();
    Q_EMIT countsChanged();
}

void ItemListModel::reload(const ViewContext& ctx, bool shareOn, const std::function<void(int done)>& progress)
{
    beginResetModel();
    // Columns and row count are replaced inside one reset, so the view never pairs the old columns
    // with the new rows.
    m_calendar = ctx.view == ViewCalendar;
    m_layout = LayoutForView(ctx.view);
    m_shareOn = shareOn;
    m_columns = LayoutColumns(m_layout, shareOn);
    // Records the day so that refreshTimes can tell when the due marks need redrawing.
    m_shownDay = Clock::todayDouble();
    m_rows = 0;
    if (m_items && !m_calendar)
        m_rows = ApplyView(*m_items, ctx, progress);
    endResetModel();
    Q_EMIT countsChanged();
}

int ItemListModel::rowOfIndex(int index) const
{
    if (!m_items || m_calendar)
        return -1;
    const int row = m_items->IndexToListRow(index);
    // With 5 rows, collection list row 3 gives model row 2. A list row of 0 (not shown) or one
    // past the count gives -1.
    return row > 0 && row <= m_rows ? row - 1 : -1;
}

int ItemListModel::indexOfRow(int row) const
{
    if (!m_items || row < 0 || row >= m_rows)
        return -1;
    return m_items->ListRowToIndex(row + 1);
}

clsItem* ItemListModel::itemAtRow(int row) const
{
    const int index = indexOfRow(row);
    // A position of 0 or below, including -1 for an out-of-range row, gives no item.
    return index > 0 ? m_items->Item(index) : nullptr;
}

void ItemListModel::refreshTimes()
{
    if (m_rows == 0 || m_layout != ListLayout::Normal)
        return;
    // Covers the two text columns starting at kColumnFirstText, over every row, for both text and
    // bold.
    Q_EMIT dataChanged(index(0, kColumnFirstText), index(m_rows - 1, kColumnFirstText + 1),
        { Qt::DisplayRole, Qt::FontRole });
    const double today = Clock::todayDouble();
    if (today != m_shownDay) {
        m_shownDay = today;
        Q_EMIT dataChanged(index(0, kColumnSubject), index(m_rows - 1, kColumnSubject), { Qt::FontRole });
    }
}

void ItemListModel::refreshAll()
{
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
}

void ItemListModel::SetIsVisible(clsItem& item)
{
    // Without a provider the rules have no window state to read, so the flag is set to -1 instead.
    if (!m_context) {
        item.Visible = -1;
        return;
    }
    ViewContext ctx = m_context();
    ::SetIsVisible(item, ctx);
}

void ItemListModel::itemAboutToBeInserted(int, int row, bool)
{
    // Row is 1-based and may be one past the last row, which is an append. With 3 rows, row 4
    // opens an insertion at model row 3; row 0 is an item that is not shown and opens nothing.
    m_pendingInsert = !m_calendar && row > 0 && row <= m_rows + 1;
    if (m_pendingInsert)
        beginInsertRows(QModelIndex(), row - 1, row - 1);
}

void ItemListModel::itemInserted(int, int row, bool fromFile)
{
    if (m_pendingInsert) {
        m_pendingInsert = false;
        ++m_rows;
        endInsertRows();
        // Items loaded from a file do not take the selection.
        if (!fromFile)
            Q_EMIT rowAdded(row);
    } else if (m_calendar && !fromFile) {
        Q_EMIT calendarChanged();
    }
    Q_EMIT countsChanged();
}

void ItemListModel::itemsAboutToBeAdded(int visibleCount)
{
    // Many rows at once: one rebuild instead of a row insertion each.
    m_pendingReset = !m_calendar && visibleCount > 0;
    if (m_pendingReset)
        beginResetModel();
}

void ItemListModel::itemsAdded(int lastVisibleRow)
{
    if (m_pendingReset) {
        m_pendingReset = false;
        // The count is read back from the collection because the reset replaced all rows at once.
        m_rows = m_items ? m_items->VisibleCount() : 0;
        endResetModel();
        // Where one Add after another would have left the selection.
        if (lastVisibleRow > 0)
            Q_EMIT rowAdded(lastVisibleRow);
    } else if (m_calendar) {
        Q_EMIT calendarChanged();
    }
    Q_EMIT countsChanged();
}

void ItemListModel::itemAboutToBeRemoved(int, int row)
{
    // Unlike an insertion, only existing rows 1 to m_rows can be removed.
    m_pendingRemove = !m_calendar && row > 0 && row <= m_rows;
    if (m_pendingRemove)
        beginRemoveRows(QModelIndex(), row - 1, row - 1);
}

void ItemListModel::itemRemoved(int, int row)
{
    if (m_pendingRemove) {
        m_pendingRemove = false;
        --m_rows;
        endRemoveRows();
        Q_EMIT rowRemoved(row, m_rows);
    } else if (m_calendar) {
        Q_EMIT calendarChanged();
    }
    Q_EMIT countsChanged();
}

void ItemListModel::collectionDestroyed()
{
    beginResetModel();
    m_items = nullptr;
    m_rows = 0;
    endResetModel();
    Q_EMIT countsChanged();
}

int ItemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int ItemListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Every role reads the item at paint time; a row with no item yields nothing.
    const clsItem* item = itemAtRow(index.row());
    if (!item)
        return QVariant();
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // A stored password shows as bullets in the cell and in full only in the tooltip.
        if (m_layout == ListLayout::Webs && col == kWebPasswordColumn && !item->WebPassword.isEmpty())
            return maskedPassword();
        return ListCellText(*item, m_layout, col);
    case Qt::ToolTipRole:
        if (m_layout == ListLayout::Webs && col == kWebPasswordColumn && !item->WebPassword.isEmpty())
            return item->WebPassword;
        if (col >= kColumnSubject)
            return ListCellText(*item, m_layout, col).trimmed();
        return QVariant();
    case Qt::ForegroundRole:
        return fromColourValue(ItemKindColour(item->priority));
    case Qt::FontRole: {
        // The subject is bold for a due or critical item. In the normal layout the two time
        // columns are bold only for a due item.
        const bool due = IsItemDue(*item, Clock::todayDouble());
        bool bold = false;
        if (col == kColumnSubject)
            bold = due || item->priority == kKindCritical;
        else if (m_layout == ListLayout::Normal && (col == kColumnFirstText || col == kColumnFirstText + 1))
            bold = due;
        if (!bold)
            return QVariant();
        QFont f;
        f.setBold(true);
        return f;
    }
    case Qt::DecorationRole:
        if (col == kColumnShare && item->ItemShared != 0)
            return ItemIcons::ShareIcon();
        if (col == kColumnNotes && !item->RichString.isEmpty() && !item->NotesPlainText().isEmpty())
            return ItemIcons::NotesIcon();
        if (col == kColumnSubject)
            return ItemIcons::KindIcon(item->priority);
        return QVariant();
    case Qt::CheckStateRole:
        if (col == kColumnCheck)
            return item->Done == 1 ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default:
        return QVariant();
    }
}

bool ItemListModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    // The value is ignored and only the click is reported, with a 1-based row.
    if (!index.isValid() || index.column() != kColumnCheck || role != Qt::CheckStateRole)
        return false;
    // The window toggles the item, which re-sorts it: the row goes away and
    // comes back through the collection.
    Q_EMIT checkClicked(index.row() + 1);
    return true;
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    return QVariant();
}

Qt::ItemFlags ItemListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == kColumnCheck)
        f |= Qt::ItemIsUserCheckable;
    // The subject is edited in place; the window writes it back.
    if (index.column() == kColumnSubject)
        f |= Qt::ItemIsEditable;
    return f;
}

QStringList ItemListModel::mimeTypes() const
{
    return { QStringLiteral("text/plain") };
}

QMimeData* ItemListModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    // The drag carries only the marker text, never the items, so ItemListInput refuses it when it
    // is dropped back on the list.
    auto* mime = new QMimeData;
    mime->setText(QString(kItemDragMarker));
    return mime;
}

Qt::DropActions ItemListModel::supportedDragActions() const
{
    return Qt::CopyAction;
}
