#include "model/SearchText.h"

#include "model/RtfText.h"

#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Generations are unique across all SearchText objects, so an item moved
// from one collection to another never reads the wrong buffer.
quint32 nextGeneration()
{
    static std::atomic<quint32> counter { 0 };
    quint32 g = ++counter;
    if (g == 0) // 0 marks "no slice"; reached only after four billion compactions
        g = ++counter;
    return g;
}

void appendFolded(std::vector<char16_t>& out, QStringView text)
{
    if (text.isEmpty())
        return;
    const char16_t* p = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
        out.push_back(SearchText::fold(p[i]));
    out.push_back(SearchText::kSeparator);
}

// Parsed here rather than through the item's cache: the cache is for list
// rows on screen, and filling it for every item would keep a second copy.
QString notesText(const clsItem& item)
{
    return item.RichString.isEmpty() ? QString() : RtfToPlainText(item.RichString);
}
} // namespace

std::array<const QString*, 18> SearchedFields(const clsItem& it)
{
    return { &it.subject, &it.ContactName, &it.ContactStreet, &it.ContactCity, &it.ContactState,
        &it.ContactZip, &it.ContactPhoneHome, &it.ContactPhoneWork, &it.ContactPhoneAlt, &it.ContactPhoneFax,
        &it.ContactPhoneCell, &it.ContactPhonePager, &it.ContactEmailHome, &it.ContactEmailWork,
        &it.ContactEmailAlt, &it.WebURL, &it.WebUsername, &it.WebPassword };
}

SearchText::SearchText()
    : m_generation(nextGeneration())
{
}

QString SearchText::folded(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const char16_t* p = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
        o[i] = fold(p[i]);
    return out;
}

QStringView SearchText::of(const clsItem& item)
{
    if (!owns(item)) {
        const size_t start = m_text.size();
        for (const QString* f : SearchedFields(item))
            appendFolded(m_text, *f);
        appendFolded(m_text, notesText(item));
        item.m_searchGeneration = m_generation;
        item.m_searchMark = 0;
        item.m_searchSlice = static_cast<qsizetype>(m_slices.size());
        m_slices.push_back({ static_cast<qsizetype>(start), &item });
        ++m_live;
    }
    const size_t s = static_cast<size_t>(item.m_searchSlice);
    const qsizetype end = s + 1 < m_slices.size() ? m_slices[s + 1].offset : size();
    return QStringView(m_text.data() + m_slices[s].offset, end - m_slices[s].offset);
}

void SearchText::prepare(const std::vector<std::unique_ptr<clsItem>>& items)
{
    if (m_live == static_cast<qsizetype>(items.size()))
        return; // each live slice belongs to one of the items
    // One allocation for all: growing a buffer this size step by step costs
    // more in fresh pages than the folding itself. Notes count at their RTF
    // size, which their plain text never exceeds.
    size_t needed = m_text.size();
    for (const auto& item : items) {
        if (owns(*item))
            continue;
        for (const QString* f : SearchedFields(*item))
            needed += f->isEmpty() ? 0 : size_t(f->size()) + 1;
        needed += item->RichString.isEmpty() ? 0 : size_t(item->RichString.size()) + 1;
    }
    m_text.reserve(needed);
    m_slices.reserve(items.size());
    for (const auto& item : items)
        of(*item);
}

void SearchText::release(const clsItem& item)
{
    if (!owns(item))
        return;
    const size_t s = static_cast<size_t>(item.m_searchSlice);
    const qsizetype end = s + 1 < m_slices.size() ? m_slices[s + 1].offset : size();
    m_wasted += end - m_slices[s].offset;
    m_slices[s].item = nullptr;
    --m_live;
    item.m_searchGeneration = 0;
}

void SearchText::compactIfWasteful(const std::vector<std::unique_ptr<clsItem>>& items)
{
    // Small buffers are not worth a copy.
    if (m_wasted < 65536 || m_wasted * 2 < size())
        return;
    std::vector<char16_t> text;
    text.reserve(static_cast<size_t>(size() - m_wasted));
    std::vector<Slice> slices;
    slices.reserve(static_cast<size_t>(m_live));
    const quint32 generation = nextGeneration();
    for (const auto& item : items) {
        if (!owns(*item))
            continue;
        const QStringView old = of(*item);
        item->m_searchGeneration = generation;
        item->m_searchSlice = static_cast<qsizetype>(slices.size());
        slices.push_back({ static_cast<qsizetype>(text.size()), item.get() });
        text.insert(text.end(), old.utf16(), old.utf16() + old.size());
    }
    m_text.swap(text);
    m_slices.swap(slices);
    m_generation = generation;
    m_wasted = 0;
}

quint32 SearchText::markMatches(QStringView pattern)
{
    if (++m_mark == 0)
        ++m_mark;
    const QStringView all(m_text.data(), size());
    size_t s = 0;
    qsizetype from = 0;
    while (!m_slices.empty()) {
        const qsizetype at = IndexOfFolded(pattern, all, from);
        if (at < 0)
            break;
        while (s + 1 < m_slices.size() && m_slices[s + 1].offset <= at)
            ++s;
        if (const clsItem* item = m_slices[s].item)
            item->m_searchMark = m_mark;
        // One match per item is enough: go on after its slice.
        if (s + 1 >= m_slices.size())
            break;
        from = m_slices[s + 1].offset;
    }
    return m_mark;
}

bool SearchText::matches(const clsItem& item, quint32 mark, QStringView pattern)
{
    if (owns(item))
        return item.m_searchMark == mark;
    return FindFolded(pattern, of(item));
}

qsizetype IndexOfFolded(QStringView pattern, QStringView haystack, qsizetype from)
{
    const qsizetype m = pattern.size();
    const qsizetype n = haystack.size();
    if (from < 0)
        from = 0;
    if (m == 0)
        return from <= n ? from : -1;
    if (n - from < m)
        return -1;
    const char16_t* p = pattern.utf16();
    const char16_t* h = haystack.utf16();
    const size_t restBytes = m > 2 ? size_t(m - 2) * sizeof(char16_t) : 0;
    qsizetype i = from;
#if defined(__SSE2__)
    // Eight candidate positions at a time: the first and the last unit of the
    // pattern must both agree before the middle is compared.
    const __m128i first = _mm_set1_epi16(static_cast<short>(p[0]));
    const __m128i last = _mm_set1_epi16(static_cast<short>(p[m - 1]));
    for (; i + m - 1 + 8 <= n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + m - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, last))));
        while (mask != 0) {
            const int lane = __builtin_ctz(mask) / 2;
            if (restBytes == 0 || std::memcmp(h + i + lane + 1, p + 1, restBytes) == 0)
                return i + lane;
            mask &= ~(3u << (lane * 2));
        }
    }
#endif
    for (; i + m <= n; ++i) {
        if (h[i] == p[0] && h[i + m - 1] == p[m - 1]
            && (restBytes == 0 || std::memcmp(h + i + 1, p + 1, restBytes) == 0))
            return i;
    }
    return -1;
}
