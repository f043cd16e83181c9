#pragma once

#include "model/clsItem.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <memory>
#include <vector>

// Case-folded copies of the texts the filter searches, one slice per item in
// one buffer, so that a filter keystroke is a single scan of memory in order
// that folds nothing. A slice is made the first time it is needed; the owning
// collection releases it when it gives the item up, and every change to an
// item's texts goes through giving it up and adding it again.
class SearchText
{
public:
    // Ends each field in a slice, so that no match runs across two fields;
    // a pattern holding it cannot use the slices.
    static constexpr char16_t kSeparator = u'\0';

    SearchText();

    // The item's folded texts, each followed by kSeparator. The view is valid
    // until the next call that changes this object.
    QStringView of(const clsItem& item);
    // Makes the slices items lack, in their order.
    void prepare(const std::vector<std::unique_ptr<clsItem>>& items);
    // Drops the item's slice if it has one here.
    void release(const clsItem& item);
    // When more than half of the buffer is released slices, copies the live
    // slices of items, in their order, into a fresh buffer.
    void compactIfWasteful(const std::vector<std::unique_ptr<clsItem>>& items);

    // Scans the whole buffer once for pattern (folded, without kSeparator)
    // and marks each item whose slice holds it; returns the mark for matches.
    quint32 markMatches(QStringView pattern);
    // Whether the item holds pattern: its mark when it has a slice, else a
    // search of the slice made for it now.
    bool matches(const clsItem& item, quint32 mark, QStringView pattern);

    qsizetype size() const { return static_cast<qsizetype>(m_text.size()); }
    qsizetype wasted() const { return m_wasted; }
    // Items holding a slice here.
    qsizetype liveSlices() const { return m_live; }

    // Folding of one UTF-16 unit, quick for ASCII.
    static char16_t fold(char16_t c)
    {
        if (c < 128)
            return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        return QChar::toCaseFolded(c);
    }
    static QString folded(QStringView text);

private:
    struct Slice
    {
        qsizetype offset;
        const clsItem* item; // null once released
    };

    bool owns(const clsItem& item) const { return item.m_searchGeneration == m_generation; }

    quint32 m_generation;
    quint32 m_mark = 0;
    std::vector<char16_t> m_text;
    std::vector<Slice> m_slices; // in buffer order
    qsizetype m_wasted = 0;
    qsizetype m_live = 0;
};

// The item's texts the filter searches, besides the notes' plain text.
std::array<const QString*, 18> SearchedFields(const clsItem& item);

// Position of the first occurrence of pattern in haystack at or after from,
// or -1; both are compared unit by unit (fold them first).
qsizetype IndexOfFolded(QStringView pattern, QStringView haystack, qsizetype from = 0);
inline bool FindFolded(QStringView pattern, QStringView haystack)
{
    return IndexOfFolded(pattern, haystack) >= 0;
}
