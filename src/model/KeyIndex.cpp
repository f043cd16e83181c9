/*
 * Implements the header's look-up table with open addressing: a power-of-two slot array probed
 * linearly from hash & mask. A removed entry is left as a mark until the next rehash. insert grows
 * the table before it gets more than half full, marks counted, so every probe meets an empty slot
 * and ends.
 */
#include "model/KeyIndex.h"

#include <algorithm>
#include <bit>

namespace {
// At most half the slots in use: probes stay short.
size_t capacityFor(size_t count)
{
    // Example: 20 entries give bit_ceil(40), which is 64 slots; 8 entries or fewer give the
    // minimum of 16.
    return std::bit_ceil(std::max<size_t>(16, count * 2));
}
} // namespace

clsItem* KeyIndex::removed()
{
    // Only its address is used; it never points at an item.
    alignas(64) static char mark;
    return reinterpret_cast<clsItem*>(&mark);
}

void KeyIndex::clear()
{
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_mask = 0;
    m_used = 0;
    m_live = 0;
}

void KeyIndex::reserve(size_t count)
{
    const size_t capacity = capacityFor(count);
    if (capacity > m_slots.size())
        rehash(capacity);
}

void KeyIndex::insert(const QString& key, clsItem* item)
{
    // m_used counts marks too, so the empty table (size 0) rehashes to 16 slots on the first
    // insert. Sizing the new table from m_live lets a rehash drop the marks instead of growing.
    if ((m_used + 1) * 2 > m_slots.size())
        rehash(capacityFor(m_live + 1));
    place(hashOf(key), item);
    ++m_used;
    ++m_live;
}

void KeyIndex::remove(const QString& key, clsItem* item)
{
    if (m_slots.empty())
        return;
    const size_t h = hashOf(key);
    for (size_t i = h & m_mask;; i = (i + 1) & m_mask) {
        Slot& s = m_slots[i];
        if (!s.item)
            return;
        if (s.item == item && s.hash == h) {
            // The slot gets a mark rather than being emptied, because an empty slot would end the
            // probes of entries placed beyond it.
            s.item = removed();
            --m_live;
            return;
        }
    }
}

void KeyIndex::place(size_t hash, clsItem* item)
{
    for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
        Slot& s = m_slots[i];
        if (!s.item) {
            s.hash = hash;
            s.item = item;
            return;
        }
    }
}

void KeyIndex::rehash(size_t capacity)
{
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.resize(capacity);
    m_mask = capacity - 1;
    m_used = 0;
    for (const Slot& s : old) {
        if (s.item && s.item != removed()) {
            place(s.hash, s.item);
            ++m_used;
        }
    }
    m_live = m_used;
}
