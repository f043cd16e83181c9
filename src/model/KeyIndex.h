#pragma once

#include <QHashFunctions>
#include <QString>

#include <vector>

class clsItem;

// Items by key, several per key allowed: a flat table with linear probing.
// A look-up reads one or two adjacent slots and then the candidate items,
// where a node-based hash would chase a node and a value chain first. Each
// slot keeps the key's hash, so items are only read when the hash matches.
// The seed is the process's random one: keys come from shared files that
// others write.
class KeyIndex
{
public:
    void clear();
    void reserve(size_t count);
    void insert(const QString& key, clsItem* item);
    // Removes the entry of this item under this key, if there is one.
    void remove(const QString& key, clsItem* item);

    // Calls f(item) for every item inserted under a key with key's hash;
    // the caller compares the keys.
    template<typename F>
    void forEachCandidate(const QString& key, F&& f) const
    {
        if (m_slots.empty())
            return;
        const size_t h = hashOf(key);
        for (size_t i = h & m_mask;; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (!s.item)
                return;
            if (s.hash == h && s.item != removed())
                f(s.item);
        }
    }

private:
    struct Slot
    {
        size_t hash = 0;
        clsItem* item = nullptr; // nullptr: never used; removed(): free again
    };
    static clsItem* removed();
    static size_t hashOf(const QString& key) { return qHash(key, QHashSeed::globalSeed()); }
    void rehash(size_t capacity);
    void place(size_t hash, clsItem* item);

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_used = 0; // live entries and removed marks: both lengthen probes
    size_t m_live = 0;
};
