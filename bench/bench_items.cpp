// The item collection under load: insertion cost, key lookup, row mapping,
// and the plain text of notes. Prints medians and ratios to baselines
// measured in the same run.
#include "model/clsItems.h"

#include "model/RtfText.h"

#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Takes the vector by value, so sorting leaves the caller's list alone, and returns the element at
// size/2: for 7 runs that is index 3, the true median, and for an even count the upper of the two
// middle values.
double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median wall time of fn over several runs, in nanoseconds.
double timeIt(const std::function<void()>& fn, int runs = 7)
{
    // Each run is timed on its own and only the median is kept, so one slow run caused by the
    // machine does not move the figure.
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto a = Clock::now();
        fn();
        t.push_back(std::chrono::duration<double, std::nano>(Clock::now() - a).count());
    }
    return medianOf(t);
}

// Items are random but still realistic: about one in four is done, one in five has no date, and
// DateStart falls on days 36000 to 39999 plus a time in 96ths of a day. About half are visible
// (-1) and half hidden (0). The key is two random numbers below 2^30 joined as text.
std::unique_ptr<clsItem> randomItem(QRandomGenerator& rng)
{
    static const char* const kinds[] = { "Critical", "Warning", "Task", "Question", "Document", "Information",
        "Web", "Contact" };
    auto it = std::make_unique<clsItem>();
    it->Done = static_cast<qint16>(rng.bounded(4) == 0 ? 1 : 0);
    it->HasDate = static_cast<qint16>(rng.bounded(5) == 0 ? 0 : 1);
    it->DateStart = 36000 + rng.bounded(4000) + rng.bounded(96) / 96.0;
    it->priority = QLatin1String(kinds[rng.bounded(8)]);
    it->subject = QStringLiteral("Subject %1").arg(rng.bounded(100000));
    it->ItemKey = QString::number(rng.bounded(1u << 30)) + QString::number(rng.bounded(1u << 30));
    it->Visible = static_cast<qint16>(rng.bounded(2) ? -1 : 0);
    return it;
}

// A sorted collection of n items built without quadratic work: sort first,
// then append as a version 86 load does.
std::unique_ptr<clsItems> buildSorted(int n, QRandomGenerator& rng)
{
    std::vector<std::unique_ptr<clsItem>> v;
    v.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v.push_back(randomItem(rng));
    // stable_sort with CompareItems < 0 gives the order that Add would produce, so appending in
    // this order leaves a sorted collection after O(n log n) work.
    std::stable_sort(v.begin(), v.end(),
        [](const auto& a, const auto& b) { return clsItems::CompareItems(*a, *b) < 0; });
    auto items = std::make_unique<clsItems>();
    for (auto& it : v)
        items->Append(std::move(it));
    items->isSorted(); // the one order check after loading
    return items;
}

// The insertion scan: comparisons it makes to place item in items.
int scanComparisons(const clsItems& items, const clsItem& item)
{
    // Counts from the first item, as the collection is 1-based. The position of the first item
    // that does not sort before the new one equals the number of comparisons a front-to-back scan
    // makes.
    for (int i = 1; i <= items.count(); ++i) {
        if (clsItems::CompareItems(item, *items.Item(i)) <= 0)
            return i;
    }
    return items.count() + 1; // and the item itself at the end
}

void insertion()
{
    std::printf("Add: comparisons per insert (median of 1000 inserts) and time per Add+Remove\n");
    std::printf("%8s %12s %12s %8s %14s %14s %8s\n", "items", "binary", "scan", "ratio", "Add ns", "scan ns",
        "ratio");
    for (int n : { 1000, 10000, 100000 }) {
        // Seeding with n makes each size repeat the same collection and probes on every run of the
        // program.
        QRandomGenerator rng(static_cast<quint32>(n));
        auto items = buildSorted(n, rng);
        std::vector<double> ours;
        std::vector<double> scan;
        std::vector<std::unique_ptr<clsItem>> probes;
        for (int k = 0; k < 1000; ++k)
            probes.push_back(randomItem(rng));
        for (auto& p : probes) {
            // The scan is counted before the Add, while the collection still holds exactly n
            // items.
            scan.push_back(scanComparisons(*items, *p));
            const quint64 before = items->comparisonCount();
            int pos = items->Add(std::move(p));
            // The comparison counter is cumulative, so the difference across one Add gives the
            // comparisons that Add alone made.
            ours.push_back(static_cast<double>(items->comparisonCount() - before));
            // Removing at the returned position restores the collection to n items. It also puts
            // the item back into probes so the timing below can reuse it.
            p = items->Remove(pos);
        }
        // Time: our Add+Remove against the scan alone (which does not even move anything).
        size_t next = 0;
        double addNs = timeIt([&] {
                           for (int k = 0; k < 100; ++k) {
                               auto& p = probes[next++ % probes.size()];
                               p = items->Remove(items->Add(std::move(p)));
                           }
                       })
            / 100;
        double scanNs = timeIt([&] {
                            // The volatile sink keeps the scan results in use, so the compiler
                            // cannot drop the loop.
                            volatile int sink = 0;
                            for (int k = 0; k < 100; ++k)
                                sink = sink + scanComparisons(*items, *probes[next++ % probes.size()]);
                        })
            / 100;
        double mo = medianOf(ours);
        double ms = medianOf(scan);
        // The first ratio is scan comparisons over Add comparisons. The second is scan time over
        // Add+Remove time, even though the scan moves nothing.
        std::printf("%8d %12.1f %12.1f %7.0fx %14.0f %14.0f %7.0fx\n", n, mo, ms, ms / mo, addNs, scanNs,
            scanNs / addNs);
    }
}

void lookup()
{
    const int n = 100000;
    QRandomGenerator rng(11);
    auto items = buildSorted(n, rng);
    std::vector<QString> keys;
    for (int k = 0; k < 1000; ++k)
        keys.push_back(items->Item(1 + static_cast<int>(rng.bounded(n)))->ItemKey);

    volatile int sink = 0;
    // One pass reading every item's key is the yardstick the lookups are printed against.
    double pass = timeIt([&] {
        for (int i = 1; i <= items->count(); ++i)
            sink = sink + items->Item(i)->ItemKey.size();
    });
    double ours = timeIt([&] {
                      for (const QString& k : keys)
                          sink = sink + items->FindByKey(k);
                  })
        / static_cast<double>(keys.size());
    // Only 20 keys and 3 runs are used, because each linear search costs about half a pass. The
    // total is divided by 20 for a per-lookup time.
    double scan = timeIt([&] {
                      for (size_t j = 0; j < 20; ++j) {
                          const QString& k = keys[j];
                          for (int i = 1; i <= items->count(); ++i) {
                              if (items->Item(i)->ItemKey == k) {
                                  sink = sink + i;
                                  break;
                              }
                          }
                      }
                  },
                      3)
        / 20.0;
    // The worst case of the lazy positions: every lookup follows an insert
    // near the front, so positions must be refreshed each time.
    std::vector<std::unique_ptr<clsItem>> probes;
    for (int k = 0; k < 50; ++k) {
        auto p = randomItem(rng);
        p->Done = 0;
        p->HasDate = 1;
        p->DateStart = 30000; // sorts first
        probes.push_back(std::move(p));
    }
    // Each probe goes in at the front, then one lookup and the removal follow. The ratio to
    // addOnly isolates what the lookup adds after the positions have been shifted.
    double churn = timeIt([&] {
                       for (auto& p : probes) {
                           int pos = items->Add(std::move(p));
                           sink = sink + items->FindByKey(keys[0]);
                           p = items->Remove(pos);
                       }
                   },
                       5)
        / static_cast<double>(probes.size());
    // The same Add+Remove without a lookup, so the churn ratio is not inflated by the insertion
    // itself.
    double addOnly = timeIt([&] {
                         for (auto& p : probes)
                             p = items->Remove(items->Add(std::move(p)));
                     },
                         5)
        / static_cast<double>(probes.size());
    std::printf("\nFindByKey at %d items (one pass over all items = %.0f ns)\n", n, pass);
    std::printf("  indexed lookup      %10.0f ns  (%.5f of one pass)\n", ours, ours / pass);
    std::printf("  linear scan         %10.0f ns  (%.3f of one pass, %.0fx the lookup)\n", scan, scan / pass,
        scan / ours);
    std::printf("  Add+lookup+Remove at the front %10.0f ns vs Add+Remove %10.0f ns (%.2fx)\n", churn, addOnly,
        churn / addOnly);
}

void rows()
{
    const int n = 100000;
    QRandomGenerator rng(13);
    auto items = buildSorted(n, rng);
    volatile int sink = 0;
    // Counting visible items in one pass is the yardstick for walking the visible rows.
    double pass = timeIt([&] {
        int v = 0;
        for (int i = 1; i <= items->count(); ++i)
            v += items->Item(i)->Visible != 0;
        sink = v;
    });
    auto walk = [&] {
        // The walk maps each visible row to its item index and back again, two mapping calls per
        // row.
        const int rowsCount = items->VisibleCount();
        for (int r = 1; r <= rowsCount; ++r) {
            int index = items->ListRowToIndex(r);
            sink = sink + items->IndexToListRow(index);
        }
    };
    double warm = timeIt(walk);
    // VisibilityChanged runs inside the timed lambda, so any rebuilding it forces on the next
    // mapping call is counted in the cold figure.
    double cold = timeIt([&] {
        items->VisibilityChanged();
        walk();
    });
    std::printf("\nWalking all %d visible rows of %d items (ListRowToIndex + IndexToListRow per row)\n",
        items->VisibleCount(), n);
    std::printf("  one pass over the items   %10.0f ns\n", pass);
    std::printf("  walk, mapping cached      %10.0f ns  (%.2fx one pass)\n", warm, warm / pass);
    std::printf("  walk after a list reload  %10.0f ns  (%.2fx one pass)\n", cold, cold / pass);
}

void notes()
{
    QString body;
    for (int i = 0; i < 40; ++i)
        body += QStringLiteral("\\pard\\f0\\fs20 Line %1 with caf\\'e9 and \\u8364? and {\\b bold} text\\par\n").arg(i);
    const QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                                       "{\\colortbl ;\\red255\\green0\\blue0;}")
        + body + QStringLiteral("}");
    std::vector<std::unique_ptr<clsItem>> list;
    for (int i = 0; i < 1000; ++i) {
        auto it = std::make_unique<clsItem>();
        it->RichString = rtf;
        list.push_back(std::move(it));
    }
    volatile qsizetype sink = 0;
    double copy = timeIt([&] {
        for (auto& it : list)
            sink = sink + QString(it->RichString.constData(), it->RichString.size()).size();
    });
    double parse = timeIt([&] {
        for (auto& it : list)
            sink = sink + RtfToPlainText(it->RichString).size();
    });
    // One untimed call per item fills whatever NotesPlainText keeps, so the timing below measures
    // only repeated calls.
    for (auto& it : list)
        it->NotesPlainText();
    double cached = timeIt([&] {
        for (auto& it : list)
            sink = sink + it->NotesPlainText().size();
    });
    std::printf("\nPlain text of 1000 notes of %lld characters\n", static_cast<long long>(rtf.size()));
    std::printf("  deep copy of the notes    %10.0f ns\n", copy);
    std::printf("  RtfToPlainText            %10.0f ns  (%.1fx the copy)\n", parse, parse / copy);
    std::printf("  cached NotesPlainText     %10.0f ns  (%.3fx the copy)\n", cached, cached / copy);
}
}

// Each section builds its own collection from its own seed, so the sections can run in any order
// without affecting one another.
int main()
{
    insertion();
    lookup();
    rows();
    notes();
    return 0;
}
