#pragma once

#include "model/KeyIndex.h"
#include "model/SearchText.h"
#include "model/clsItem.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

// Told about every change of a clsItems, so that views (the item list's
// model, the calendar) stay in step. Positions and rows are 1-based; row is
// the item's list row when its Visible flag is set and 0 when it is hidden.
// The "about to" calls come before the sequence changes, the others after.
class clsItemsObserver
{
public:
    virtual ~clsItemsObserver();

    // Add calls this for the new item before placing it: decide and set its
    // Visible flag for the current view, folder and filter.
    virtual void SetIsVisible(clsItem& item);

    // fromFile is true for AddFromFile and Append (document loading): those
    // touch no list selection and no calendar drawing.
    virtual void itemAboutToBeInserted(int index, int row, bool fromFile);
    virtual void itemInserted(int index, int row, bool fromFile);
    virtual void itemAboutToBeRemoved(int index, int row);
    virtual void itemRemoved(int index, int row);

    // AddBatch places many items at once. Between these two calls every
    // position and row after the first new one may change; afterwards
    // lastVisibleRow is the row of the last visible item of the batch (in
    // batch order), 0 when none of them is visible.
    virtual void itemsAboutToBeAdded(int visibleCount);
    virtual void itemsAdded(int lastVisibleRow);

    // The collection is being destroyed (the document was reset): drop any
    // pointer to it. Observers are detached afterwards.
    virtual void collectionDestroyed();
};

// The document's items, always kept in display order (CompareRecords). Every
// change to an item's sort keys, key or searched texts is made by taking it
// out (Remove) and adding it again (Add). An item belongs to exactly one owner: Remove hands
// ownership to the caller.
class clsItems
{
public:
    clsItems();
    ~clsItems();
    clsItems(const clsItems&) = delete;
    clsItems& operator=(const clsItems&) = delete;

    // Inserts the item at its sorted place, before any items equal to it, and
    // returns its position. Observers decide its visibility first.
    int Add(std::unique_ptr<clsItem> anItem);
    // The same as Add for each item in order, in one pass over the
    // collection instead of one per item. Returns the last item's position.
    int AddBatch(std::vector<std::unique_ptr<clsItem>> batch);
    // Removes the items at removePositions (positions before any change),
    // then adds batch as AddBatch does: the same result as Remove from the
    // last position back and Add one by one, in one pass over the collection.
    // The removed items are destroyed. Returns the last added item's position.
    int ReplaceBatch(std::vector<int> removePositions, std::vector<std::unique_ptr<clsItem>> batch);
    // Sorted insertion for older documents: after any items equal to it, so
    // that equal items keep their file order. Returns the position.
    int AddFromFile(std::unique_ptr<clsItem> anItem);
    // Appends without sorting (version 86 documents are stored in display
    // order). A file written elsewhere may break the order; later insertions
    // detect that and still find the position the linear scan would.
    int Append(std::unique_ptr<clsItem> anItem);
    // Takes the item at index out of the collection; nullptr when index is
    // outside 1..count.
    std::unique_ptr<clsItem> Remove(int index);

    // The item at index, or nullptr outside 1..count.
    clsItem* Item(int index) const;
    int count() const { return static_cast<int>(mItems.size()); }

    // Position of the first item whose ItemKey equals theKey (case-sensitive);
    // -1 for "" or no such item.
    int FindByKey(const QString& theKey) const;

    // -1 when the item at x1 comes first, 1 when the item at x2 does, 0 when
    // they are equal in display order.
    int CompareRecords(int x1, int x2) const;
    static int CompareItems(const clsItem& a, const clsItem& b);
    // 1 to 8 for the kinds, 0 for any other text.
    static int KindRank(const QString& kind);

    // Position of the row-th visible item, -1 when there are fewer.
    int ListRowToIndex(int row) const;
    // Number of visible items among positions 1..index when the item at index
    // is visible, 0 when it is hidden (or index is out of range).
    int IndexToListRow(int index) const;
    int VisibleCount() const;
    // Call after setting Visible flags of items in the collection directly
    // (loading the list): the row mapping is cached.
    void VisibilityChanged();

    // Folded copies of the items' searched texts, for the filter.
    SearchText& searchText();
    // Makes the copies items lack now, so that the first search is as quick
    // as the rest.
    void PrepareSearchText();

    void addObserver(clsItemsObserver* observer);
    void removeObserver(clsItemsObserver* observer);

    // Calls f(position, item) for every item in order. A pass over a large
    // collection waits on memory, one item at a time, so the items a little
    // ahead are fetched early. f must not add or remove items.
    template<typename F>
    void ForEach(F&& f) const
    {
        constexpr size_t kAhead = 8;
        const size_t n = mItems.size();
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n)
                PrefetchItem(mItems[i + kAhead].get());
            f(static_cast<int>(i) + 1, *mItems[i]);
        }
    }
    // Asks the processor to fetch the item's key, dates and flags.
    static void PrefetchItem(const clsItem* item)
    {
        __builtin_prefetch(item);
        __builtin_prefetch(&item->TempFlag);
    }

    // Comparisons made by this collection since construction (for benchmarks).
    quint64 comparisonCount() const { return m_comparisons; }
    // True while the sequence is in display order, so that insertion can use
    // a binary search.
    bool isSorted() const;

private:
    enum class Placement { BeforeEqual, AfterEqual };
    // How an insertion affects the count of out-of-order pairs.
    enum class OrderUpdate { StaysSorted, Update, Unknown };
    int compareAt(int i, int j) const; // 0-based, counts
    int compareWith(const clsItem& a, int j) const; // 0-based, counts
    int findPlace(const clsItem& item, Placement placement) const;
    int insertAt(int pos0, std::unique_ptr<clsItem> anItem, bool fromFile, OrderUpdate order);
    int rowBefore(int pos0) const; // visible items among 0..pos0-1
    void ensureRows() const;
    void ensureDescents() const;
    void refreshPositions() const;
    int positionOf(const clsItem* item) const;
    void indexKey(clsItem* item);
    void unindexKey(clsItem* item);
    void ensureKeys() const;

    std::vector<std::unique_ptr<clsItem>> mItems;
    std::vector<clsItemsObserver*> m_observers;
    SearchText m_search;

    // Key index: item pointers by key, rebuilt whole when m_keysValid is
    // false (after loading). Positions live in the items and are refreshed
    // lazily from m_posValidBelow on.
    mutable KeyIndex m_keys;
    mutable bool m_keysValid = true;
    mutable int m_posValidBelow = 0;

    // Row mapping: m_prefix[i] is the number of visible items among 0..i;
    // m_rows[r] is the 0-based position of row r + 1.
    mutable std::vector<int> m_prefix;
    mutable std::vector<int> m_rows;
    mutable bool m_rowsValid = false;

    // Adjacent pairs out of order; -1 when not known (after Append).
    mutable qint64 m_descents = 0;
    mutable quint64 m_comparisons = 0;
};
