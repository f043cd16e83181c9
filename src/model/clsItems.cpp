/*
 * Holds the document's items as owned pointers in display order and tells registered observers
 * before and after every insertion and removal. Insertion places an item with a binary search
 * while the cached count of out-of-order adjacent pairs is zero, and with a linear scan otherwise.
 * Three caches are rebuilt lazily or patched in place: that pair count, the visible-row mapping
 * (m_prefix, m_rows) and the key index with the positions stored in the items. ReplaceBatch sorts
 * a batch once and merges it into the sequence in a single pass, and observers see one
 * itemsAboutToBeAdded/itemsAdded pair.
 */
#include "model/clsItems.h"

#include "app/core/modDates.h"
#include "model/ItemVocabulary.h"

#include <algorithm>
#include <cmath>
#include <numeric>

// Every handler is empty, so an observer overrides only the calls it needs.
clsItemsObserver::~clsItemsObserver() = default;
void clsItemsObserver::SetIsVisible(clsItem&) { }
void clsItemsObserver::itemAboutToBeInserted(int, int, bool) { }
void clsItemsObserver::itemInserted(int, int, bool) { }
void clsItemsObserver::itemAboutToBeRemoved(int, int) { }
void clsItemsObserver::itemRemoved(int, int) { }
void clsItemsObserver::itemsAboutToBeAdded(int) { }
void clsItemsObserver::itemsAdded(int) { }
void clsItemsObserver::collectionDestroyed() { }

namespace {
bool isVisible(const clsItem& item)
{
    return item.Visible != 0;
}

int compareDates(double a, double b)
{
    // Calendar day first (year, month, day), then the full value. Values
    // that are not numbers count as 0, as their calendar day does, so the
    // order stays total.
    qint64 da = DoubleDayNumber(a);
    qint64 db = DoubleDayNumber(b);
    if (da != db)
        return da < db ? -1 : 1;
    double va = std::isfinite(a) ? a : 0.0;
    double vb = std::isfinite(b) ? b : 0.0;
    if (va != vb)
        return va < vb ? -1 : 1;
    return 0;
}
// QString::compare(a, b, Qt::CaseInsensitive), as -1/0/1. Subjects are
// mostly plain ASCII: that part is folded here, and Qt's folding takes over
// from the first other character on (a split at an ASCII character leaves
// no surrogate pair cut in two).
int compareFolded(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    qsizetype i = 0;
    for (; i < n; ++i) {
        char16_t ca = pa[i].unicode();
        char16_t cb = pb[i].unicode();
        // A non-ASCII character on either side ends the fast loop; the remaining suffixes go to
        // Qt, so both halves use the same case-insensitive order.
        if (ca >= 0x80 || cb >= 0x80)
            break;
        // Folds ASCII upper case to lower: 'A' (0x41) plus 32 is 'a' (0x61).
        if (ca >= u'A' && ca <= u'Z')
            ca += 32;
        if (cb >= u'A' && cb <= u'Z')
            cb += 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // One string is a prefix of the other after folding: the shorter comes first, so "Ab" against
    // "abc" gives -1.
    if (i == n)
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    const int s = QStringView(a).sliced(i).compare(QStringView(b).sliced(i), Qt::CaseInsensitive);
    return s < 0 ? -1 : (s > 0 ? 1 : 0);
}
} // namespace

clsItems::clsItems() = default;

clsItems::~clsItems()
{
    // Iterates over a copy, so an observer that detaches itself during the call does not disturb
    // the loop.
    const auto observers = m_observers;
    for (clsItemsObserver* o : observers)
        o->collectionDestroyed();
}

int clsItems::KindRank(const QString& kind)
{
    return ItemKindRank(kind);
}

int clsItems::CompareItems(const clsItem& a, const clsItem& b)
{
    // Order of keys: undone before done, dated before undated, then date, kind rank, and folded
    // subject.
    const bool aDone = a.Done == 1;
    const bool bDone = b.Done == 1;
    if (aDone != bDone)
        return aDone ? 1 : -1;
    const bool aDated = a.HasDate == 1;
    const bool bDated = b.HasDate == 1;
    if (aDated != bDated)
        return aDated ? -1 : 1;
    if (aDated) {
        int c = compareDates(a.DateStart, b.DateStart);
        // Recently completed items lead the done items.
        if (aDone)
            c = -c;
        if (c != 0)
            return c;
    }
    // Kinds read from a file share one text each: the same text, the same rank.
    if (a.priority.constData() != b.priority.constData()) {
        const int ra = KindRank(a.priority);
        const int rb = KindRank(b.priority);
        if (ra != rb)
            return ra < rb ? -1 : 1;
    }
    return compareFolded(a.subject, b.subject);
}

int clsItems::compareAt(int i, int j) const
{
    // Each comparison is counted for comparisonCount, including those made by const queries.
    ++m_comparisons;
    return CompareItems(*mItems[static_cast<size_t>(i)], *mItems[static_cast<size_t>(j)]);
}

int clsItems::compareWith(const clsItem& a, int j) const
{
    ++m_comparisons;
    return CompareItems(a, *mItems[static_cast<size_t>(j)]);
}

int clsItems::CompareRecords(int x1, int x2) const
{
    // A position outside 1..count compares as equal rather than failing.
    if (x1 < 1 || x1 > count() || x2 < 1 || x2 > count())
        return 0;
    return compareAt(x1 - 1, x2 - 1);
}

clsItem* clsItems::Item(int index) const
{
    if (index < 1 || index > count())
        return nullptr;
    return mItems[static_cast<size_t>(index - 1)].get();
}

void clsItems::ensureDescents() const
{
    // -1 means unknown. Otherwise the count is already current, so only Append, which sets it to
    // -1, triggers this full pass. Ranks 1,3,2,4 give one descent.
    if (m_descents >= 0)
        return;
    qint64 d = 0;
    for (int i = 0; i + 1 < count(); ++i) {
        if (compareAt(i, i + 1) > 0)
            ++d;
    }
    m_descents = d;
}

bool clsItems::isSorted() const
{
    ensureDescents();
    return m_descents == 0;
}

int clsItems::findPlace(const clsItem& item, Placement placement) const
{
    const int n = count();
    // The linear scan's answer: the first position where the item compares
    // at most equal (before equal items) or below (after them). On a sorted
    // sequence that predicate is monotone and a binary search finds the same
    // position; on a broken order only the scan does.
    auto goesBefore = [&](int j) {
        int c = compareWith(item, j);
        return placement == Placement::BeforeEqual ? c <= 0 : c < 0;
    };
    ensureDescents();
    // With no descents the predicate is false then true along the sequence, so the binary search
    // finds the lowest position where it holds, or n.
    if (m_descents == 0) {
        int lo = 0;
        int hi = n;
        while (lo < hi) {
            int mid = lo + (hi - lo) / 2;
            if (goesBefore(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }
    // With a broken order the first position that satisfies the predicate is taken, as the scan
    // always did.
    for (int j = 0; j < n; ++j) {
        if (goesBefore(j))
            return j;
    }
    return n;
}

int clsItems::rowBefore(int pos0) const
{
    if (pos0 <= 0)
        return 0;
    ensureRows();
    // m_prefix[pos0 - 1] counts the visible items at positions 0..pos0-1.
    return m_prefix[static_cast<size_t>(pos0 - 1)];
}

void clsItems::ensureRows() const
{
    if (m_rowsValid)
        return;
    const size_t n = mItems.size();
    // Visibility 1,0,1 gives m_prefix 1,1,2 and m_rows 0,2.
    m_prefix.resize(n);
    m_rows.clear();
    int visible = 0;
    for (size_t i = 0; i < n; ++i) {
        if (isVisible(*mItems[i])) {
            ++visible;
            m_rows.push_back(static_cast<int>(i));
        }
        m_prefix[i] = visible;
    }
    m_rowsValid = true;
}

void clsItems::VisibilityChanged()
{
    m_rowsValid = false;
}

int clsItems::VisibleCount() const
{
    ensureRows();
    return static_cast<int>(m_rows.size());
}

int clsItems::ListRowToIndex(int row) const
{
    ensureRows();
    // Checks only the item the cached row points at; if its flag was cleared without
    // VisibilityChanged, the mapping is rebuilt before answering.
    if (row >= 1 && row <= static_cast<int>(m_rows.size())
        && !isVisible(*mItems[static_cast<size_t>(m_rows[static_cast<size_t>(row - 1)])])) {
        // A flag changed behind our back: rebuild rather than answer wrongly.
        m_rowsValid = false;
        ensureRows();
    }
    if (row < 1 || row > static_cast<int>(m_rows.size()))
        return -1;
    return m_rows[static_cast<size_t>(row - 1)] + 1;
}

int clsItems::IndexToListRow(int index) const
{
    if (index < 1 || index > count())
        return 0;
    ensureRows();
    const size_t i = static_cast<size_t>(index - 1);
    // The cache says the item is visible when the prefix count rises by exactly one at i.
    const bool cached = m_prefix[i] - (i > 0 ? m_prefix[i - 1] : 0) == 1;
    const bool now = isVisible(*mItems[i]);
    if (cached != now) {
        m_rowsValid = false;
        ensureRows();
    }
    return now ? m_prefix[i] : 0;
}

void clsItems::indexKey(clsItem* item)
{
    // While the index is invalid nothing is added; ensureKeys indexes every item when it rebuilds.
    if (!m_keysValid)
        return; // ensureKeys indexes every item
    // The key used for the index is stored, so unindexKey removes the right entry even if ItemKey
    // has changed since.
    item->m_indexedKey = item->ItemKey;
    if (!item->m_indexedKey.isEmpty())
        m_keys.insert(item->m_indexedKey, item);
}

void clsItems::unindexKey(clsItem* item)
{
    if (m_keysValid && !item->m_indexedKey.isEmpty())
        m_keys.remove(item->m_indexedKey, item);
    item->m_indexedKey.clear();
}

void clsItems::ensureKeys() const
{
    if (m_keysValid)
        return;
    m_keys.clear();
    m_keys.reserve(static_cast<size_t>(count()));
    for (const auto& item : mItems) {
        item->m_indexedKey = item->ItemKey;
        if (!item->m_indexedKey.isEmpty())
            m_keys.insert(item->m_indexedKey, item.get());
    }
    m_keysValid = true;
}

void clsItems::refreshPositions() const
{
    // Only positions from m_posValidBelow up are rewritten; the ones below are still exact.
    for (int i = m_posValidBelow; i < count(); ++i)
        mItems[static_cast<size_t>(i)]->m_position = i + 1;
    m_posValidBelow = count();
}

int clsItems::positionOf(const clsItem* item) const
{
    refreshPositions();
    return item->m_position;
}

int clsItems::FindByKey(const QString& theKey) const
{
    if (theKey.isEmpty())
        return -1;
    ensureKeys();
    int best = -1;
    // Several items may share a key; the smallest position among the true matches is returned.
    m_keys.forEachCandidate(theKey, [&](clsItem* c) {
        if (c->ItemKey != theKey)
            return; // another key with the same hash, or a key changed in place
        int p = c->m_position;
        // Positions below m_posValidBelow are exact; a stale one is never
        // below it, since only refreshPositions raises it.
        if (p < 1
            || (p > m_posValidBelow && (p > count() || mItems[static_cast<size_t>(p - 1)].get() != c))) {
            refreshPositions();
            p = c->m_position;
        }
        if (best < 0 || p < best)
            best = p;
    });
    return best;
}

int clsItems::insertAt(int pos0, std::unique_ptr<clsItem> anItem, bool fromFile, OrderUpdate order)
{
    clsItem* item = anItem.get();
    // The row is found before the insertion, from the visible items in front of pos0; a hidden
    // item reports row 0.
    const int row = isVisible(*item) ? rowBefore(pos0) + 1 : 0;
    const int index = pos0 + 1;
    const auto observers = m_observers;
    for (clsItemsObserver* o : observers)
        o->itemAboutToBeInserted(index, row, fromFile);

    const int n = count();
    if (order == OrderUpdate::Unknown) {
        m_descents = -1;
    } else if (order == OrderUpdate::Update && m_descents >= 0 && pos0 > 0 && pos0 < n) {
        if (compareAt(pos0 - 1, pos0) > 0)
            --m_descents;
    }
    mItems.insert(mItems.begin() + pos0, std::move(anItem));
    if (order == OrderUpdate::Update && m_descents >= 0) {
        if (pos0 > 0 && compareAt(pos0 - 1, pos0) > 0)
            ++m_descents;
        if (pos0 + 1 < count() && compareAt(pos0, pos0 + 1) > 0)
            ++m_descents;
    }

    indexKey(item);
    // Every position from pos0 on has shifted; only the new item's own position is set at once.
    m_posValidBelow = std::min(m_posValidBelow, pos0);
    item->m_position = index;

    // The row cache is patched rather than rebuilt. With m_prefix 1,1,2 and m_rows 0,2, a visible
    // item at pos0 1 gives m_prefix 1,2,2,3 and m_rows 0,1,3.
    if (m_rowsValid) {
        const int before = pos0 > 0 ? m_prefix[static_cast<size_t>(pos0 - 1)] : 0;
        const int v = row > 0 ? 1 : 0;
        m_prefix.insert(m_prefix.begin() + pos0, before + v);
        if (v) {
            for (size_t j = static_cast<size_t>(pos0) + 1; j < m_prefix.size(); ++j)
                ++m_prefix[j];
        }
        for (size_t r = static_cast<size_t>(before); r < m_rows.size(); ++r)
            ++m_rows[r];
        if (v)
            m_rows.insert(m_rows.begin() + before, pos0);
    }

    for (clsItemsObserver* o : observers)
        o->itemInserted(index, row, fromFile);
    return index;
}

int clsItems::Add(std::unique_ptr<clsItem> anItem)
{
    if (!anItem)
        return -1;
    const auto observers = m_observers;
    for (clsItemsObserver* o : observers)
        o->SetIsVisible(*anItem);
    const int pos0 = findPlace(*anItem, Placement::BeforeEqual);
    // A place found by binary search in a sorted sequence keeps it sorted, so no pair is compared;
    // otherwise the descent count is adjusted.
    const OrderUpdate order = m_descents == 0 ? OrderUpdate::StaysSorted : OrderUpdate::Update;
    return insertAt(pos0, std::move(anItem), false, order);
}

int clsItems::AddBatch(std::vector<std::unique_ptr<clsItem>> batch)
{
    return ReplaceBatch({}, std::move(batch));
}

int clsItems::ReplaceBatch(std::vector<int> removePositions, std::vector<std::unique_ptr<clsItem>> batch)
{
    // Null items, duplicate positions and out-of-range positions are dropped before anything
    // changes.
    std::erase(batch, nullptr);
    std::sort(removePositions.begin(), removePositions.end());
    removePositions.erase(std::unique(removePositions.begin(), removePositions.end()), removePositions.end());
    std::erase_if(removePositions, [this](int p) { return p < 1 || p > count(); });
    // A few items, or an order a file broke, take the usual way.
    constexpr size_t kWorthABatch = 16;
    // Removing from the last position back keeps the earlier positions valid while Remove shifts
    // the items.
    if (batch.size() + removePositions.size() < kWorthABatch || !isSorted()) {
        for (auto p = removePositions.rbegin(); p != removePositions.rend(); ++p)
            Remove(*p);
        int last = -1;
        for (auto& item : batch)
            last = Add(std::move(item));
        return last;
    }

    const auto observers = m_observers;
    // The removed items leave first, in one pass; the view is rebuilt once
    // for removals and additions together.
    int visibleRemoved = 0;
    std::vector<std::unique_ptr<clsItem>> removed;
    removed.reserve(removePositions.size());
    // Each removed slot is left null and erased later in one pass; observers hear of nothing until
    // then.
    for (int p : removePositions) {
        std::unique_ptr<clsItem>& slot = mItems[static_cast<size_t>(p - 1)];
        if (isVisible(*slot))
            ++visibleRemoved;
        unindexKey(slot.get());
        m_search.release(*slot);
        slot->m_position = 0;
        removed.push_back(std::move(slot));
    }
    // With removals only, observers get the number of visible items removed and itemsAdded(0).
    if (batch.empty()) {
        for (clsItemsObserver* o : observers)
            o->itemsAboutToBeAdded(visibleRemoved);
        std::erase(mItems, nullptr);
        // Positions from the first removed position on are stale.
        m_posValidBelow = removePositions.empty() ? m_posValidBelow : std::min(m_posValidBelow, removePositions.front() - 1);
        m_rowsValid = false;
        for (clsItemsObserver* o : observers)
            o->itemsAdded(0);
        return -1;
    }

    int visible = 0;
    const clsItem* lastVisible = nullptr;
    for (auto& item : batch) {
        for (clsItemsObserver* o : observers)
            o->SetIsVisible(*item);
        if (isVisible(*item)) {
            ++visible;
            lastVisible = item.get();
        }
    }
    const clsItem* lastItem = batch.back().get();

    // The order one Add after another gives: each goes before the equal
    // items already there, so among equal new items the later comes first.
    std::vector<size_t> order(batch.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [this, &batch](size_t a, size_t b) {
        ++m_comparisons;
        const int c = CompareItems(*batch[a], *batch[b]);
        // Ties put the later batch index first, which matches repeated Add, since each Add places
        // its item before equal items.
        return c != 0 ? c < 0 : a > b;
    });

    for (clsItemsObserver* o : observers)
        o->itemsAboutToBeAdded(visible + visibleRemoved);
    if (!removed.empty())
        std::erase(mItems, nullptr);
    std::vector<std::unique_ptr<clsItem>> merged;
    merged.reserve(mItems.size() + batch.size());
    size_t i = 0;
    int firstNew = removePositions.empty() ? -1 : removePositions.front() - 1;
    const int n = static_cast<int>(mItems.size());
    // The batch is in sorted order, so each new item's place is at or after i, and the merge only
    // moves forward.
    for (size_t b : order) {
        // The first item from i on that the new one goes before: galloping,
        // then halving, so that a few new items among many do not compare
        // with every item in between.
        const clsItem& item = *batch[b];
        int lo = static_cast<int>(i);
        int hi = n;
        // An item not greater than the one at i goes right there, before any equal items, with one
        // comparison.
        if (lo < n && compareWith(item, lo) > 0) {
            int step = 1;
            int known = lo; // the item goes after this one
            while (true) {
                // Probes lo+1, lo+2, lo+4 and so on until one is not less than the item or the end
                // is passed; known keeps the last probe that was.
                const int probe = known + step;
                if (probe >= n)
                    break;
                if (compareWith(item, probe) <= 0) {
                    hi = probe;
                    break;
                }
                known = probe;
                step *= 2;
            }
            lo = known + 1;
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (compareWith(item, mid) > 0)
                    lo = mid + 1;
                else
                    hi = mid;
            }
        }
        for (; i < static_cast<size_t>(lo); ++i)
            merged.push_back(std::move(mItems[i]));
        // firstNew is the lowest merged position that changed, whether by a removal or by a new
        // item.
        if (firstNew < 0 || static_cast<int>(merged.size()) < firstNew)
            firstNew = static_cast<int>(merged.size());
        indexKey(batch[b].get());
        // Its position is set at the next refresh; one from an earlier home
        // must not pass for valid.
        batch[b]->m_position = 0;
        merged.push_back(std::move(batch[b]));
    }
    for (; i < mItems.size(); ++i)
        merged.push_back(std::move(mItems[i]));
    mItems.swap(merged);
    m_posValidBelow = std::min(m_posValidBelow, firstNew);
    m_rowsValid = false;

    // IndexToListRow rebuilds the row mapping here, after m_rowsValid was cleared, so the row
    // reflects removals and additions together.
    const int lastVisibleRow = lastVisible ? IndexToListRow(positionOf(lastVisible)) : 0;
    for (clsItemsObserver* o : observers)
        o->itemsAdded(lastVisibleRow);
    return positionOf(lastItem);
}

int clsItems::AddFromFile(std::unique_ptr<clsItem> anItem)
{
    if (!anItem)
        return -1;
    // Going after equal items keeps equal items in the order they are read.
    const int pos0 = findPlace(*anItem, Placement::AfterEqual);
    const OrderUpdate order = m_descents == 0 ? OrderUpdate::StaysSorted : OrderUpdate::Update;
    return insertAt(pos0, std::move(anItem), true, order);
}

int clsItems::Append(std::unique_ptr<clsItem> anItem)
{
    if (!anItem)
        return -1;
    // No comparison here: loading stays linear; the order is checked once,
    // at the next sorted insertion. Nor a key index entry: that is built in
    // one go, sized once, at the first look-up.
    if (m_keysValid) {
        // The index is dropped here rather than kept up to date; ensureKeys rebuilds it at the
        // next FindByKey.
        m_keys.clear();
        m_keysValid = false;
    }
    return insertAt(
        count(), std::move(anItem), true, count() == 0 ? OrderUpdate::StaysSorted : OrderUpdate::Unknown);
}

std::unique_ptr<clsItem> clsItems::Remove(int index)
{
    if (index < 1 || index > count())
        return nullptr;
    const int pos0 = index - 1;
    clsItem* item = mItems[static_cast<size_t>(pos0)].get();
    const int row = isVisible(*item) ? rowBefore(pos0) + 1 : 0;
    const auto observers = m_observers;
    for (clsItemsObserver* o : observers)
        o->itemAboutToBeRemoved(index, row);

    const int n = count();
    // A count of 0 stays 0 and -1 stays unknown. Otherwise the item's two adjacent pairs go, and
    // the pair its neighbours now form is counted.
    if (m_descents > 0) {
        // Only a broken order needs tracking; removal keeps a sorted one sorted.
        if (pos0 > 0 && compareAt(pos0 - 1, pos0) > 0)
            --m_descents;
        if (pos0 + 1 < n && compareAt(pos0, pos0 + 1) > 0)
            --m_descents;
        if (pos0 > 0 && pos0 + 1 < n && compareAt(pos0 - 1, pos0 + 1) > 0)
            ++m_descents;
    }
    // Ownership moves out before the erase, so the item survives and is returned.
    std::unique_ptr<clsItem> taken = std::move(mItems[static_cast<size_t>(pos0)]);
    mItems.erase(mItems.begin() + pos0);
    unindexKey(item);
    m_search.release(*item);
    item->m_position = 0;
    m_posValidBelow = std::min(m_posValidBelow, pos0);

    // Patched like insertAt: a visible item's row leaves m_rows, and later counts and positions
    // drop by one.
    if (m_rowsValid) {
        const int before = pos0 > 0 ? m_prefix[static_cast<size_t>(pos0 - 1)] : 0;
        m_prefix.erase(m_prefix.begin() + pos0);
        if (row > 0) {
            for (size_t j = static_cast<size_t>(pos0); j < m_prefix.size(); ++j)
                --m_prefix[j];
            m_rows.erase(m_rows.begin() + before);
        }
        for (size_t r = static_cast<size_t>(before); r < m_rows.size(); ++r)
            --m_rows[r];
    }

    for (clsItemsObserver* o : observers)
        o->itemRemoved(index, row);
    return taken;
}

SearchText& clsItems::searchText()
{
    m_search.compactIfWasteful(mItems);
    return m_search;
}

void clsItems::PrepareSearchText()
{
    m_search.compactIfWasteful(mItems);
    m_search.prepare(mItems);
}

void clsItems::addObserver(clsItemsObserver* observer)
{
    // A null observer or one already registered is ignored, so no observer is called twice.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void clsItems::removeObserver(clsItemsObserver* observer)
{
    // Removing an observer that is not registered does nothing.
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}
