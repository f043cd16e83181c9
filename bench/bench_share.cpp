// Merging a shared file of 10,000 items into a document of 100,000, as a
// ratio to loading the same shared file alone (read and parse), measured in
// the same run. Medians of several runs; the machine is shared and noisy.
// An argument 1, 2 or 3 runs that case alone (for a profiler).

#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "model/clsItem.h"
#include "model/clsItems.h"
#include "storage/SharedFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int kDocumentItems = 100000;
constexpr int kSharedItems = 10000;

std::unique_ptr<clsItem> makeItem(int n, qint16 shared)
{
    static const char* kinds[]
        = { "Critical", "Warning", "Task", "Question", "Document", "Information", "Web", "Contact" };
    auto it = std::make_unique<clsItem>();
    it->Init(QStringLiteral("Folder %1").arg(n % 40));
    it->ItemKey = QStringLiteral("%1").arg(1000000000000000000LL + n * 7919LL, 25, 10, QLatin1Char('0'));
    it->subject = QStringLiteral("Item %1 subject text").arg(n);
    it->priority = QLatin1String(kinds[n % 8]);
    it->HasDate = n % 3 ? 1 : 0;
    // Spread over two years, but the same for the same n: the document and the
    // shared file must hold identical copies where nothing changed.
    it->DateStart = DateToDouble(QDate(2024, 1, 1)) + (quint32(n) * 2654435761u) % 700u;
    it->RichString = QStringLiteral("{\\rtf1\\ansi Notes of item %1\\par}").arg(n);
    it->ItemDate = DateToDouble(QDate(2024, 2, 1)) + n / 86400.0;
    it->ItemShared = shared;
    it->Done = n % 11 == 0 ? 1 : 0;
    return it;
}

// Sorted once, appended in order: building by Add would dominate the run.
std::unique_ptr<clsItems> makeCollection(std::vector<std::unique_ptr<clsItem>> all)
{
    std::stable_sort(all.begin(), all.end(),
        [](const auto& a, const auto& b) { return clsItems::CompareItems(*a, *b) < 0; });
    auto items = std::make_unique<clsItems>();
    for (auto& it : all)
        items->Append(std::move(it));
    return items;
}

// Document items 0..N-1; the first sharedCount of them are in the shared file.
std::unique_ptr<clsItems> makeDocument(int sharedCount, int offset = 0)
{
    std::vector<std::unique_ptr<clsItem>> all;
    all.reserve(kDocumentItems);
    for (int n = 0; n < kDocumentItems; ++n)
        all.push_back(makeItem(n + offset, n < sharedCount ? SharedInFile : SharedPrivate));
    return makeCollection(std::move(all));
}

// The shared file: items 0..9999, the first `newer` of them edited a day later.
QByteArray makeSharedFile(int newer, int offset = 0)
{
    std::vector<std::unique_ptr<clsItem>> all;
    for (int n = 0; n < kSharedItems; ++n) {
        auto it = makeItem(n + offset, SharedInFile);
        if (n < newer) {
            it->ItemDate += 1.0;
            it->subject += QStringLiteral(" edited");
        }
        all.push_back(std::move(it));
    }
    auto items = makeCollection(std::move(all));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteSharedItems(buffer, *items);
    return bytes;
}

// What the first merge after loading does once: check the order of the
// appended items and build their key index.
void prepareLoaded(const clsItems& items)
{
    items.isSorted();
    items.FindByKey(QStringLiteral("no such key"));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs prepare (untimed) then work (timed) `runs` times; median in ms.
double measure(int runs, const std::function<void()>& prepare, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        prepare();
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(times);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Clock::setNow(QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0)));
    QTemporaryDir dir;
    const QString shared = QDir(dir.path()).filePath(QStringLiteral("Bench.nbs"));
    const int runs = 7;

    struct Case
    {
        const char* name;
        int sharedInDocument; // document items already in the file
        int newer; // file items newer than the document's copies
        int offset; // file item numbers start here (new items when past the document)
    };
    const Case cases[] = {
        { "nothing changed (10,000 known, equal)", kSharedItems, 0, 0 },
        { "1,000 of 10,000 edited elsewhere", kSharedItems, 1000, 0 },
        { "first merge (10,000 new items)", 0, 0, kDocumentItems },
    };

    const QByteArray plain = makeSharedFile(0);
    if (!writeFile(shared, plain))
        return 1;
    const double load = measure(
        runs * 2, [] {},
        [&] {
            QFile f(shared);
            f.open(QIODevice::ReadOnly);
            const SharedFileContents c = ReadSharedFile(f.readAll());
            if (c.items.size() != size_t(kSharedItems))
                std::abort();
        });
    std::printf("shared file: %d items, %lld bytes; document: %d items\n", kSharedItems,
        static_cast<long long>(plain.size()), kDocumentItems);
    std::printf("%-44s median %9.1f ms  (baseline)\n", "load the shared file alone", load);

    std::unique_ptr<clsItems> unchecked;
    const double orderCheck = measure(
        runs, [&] { unchecked = makeDocument(kSharedItems); }, [&] { prepareLoaded(*unchecked); });
    unchecked.reset();
    std::printf("%-44s median %9.1f ms  ratio %6.2f  (once after loading, not per merge)\n",
        "order check and key index of the document", orderCheck, orderCheck / load);

    const int only = argc > 1 ? QByteArray(argv[1]).toInt() : 0;
    for (const Case& c : cases) {
        if (only > 0 && &c != &cases[only - 1])
            continue;
        const QByteArray bytes = makeSharedFile(c.newer, c.offset);
        AppState state;
        quint64 comparisons = 0;
        MergeResult last;
        const double merge = measure(
            runs,
            [&] {
                writeFile(shared, bytes);
                state.Items = makeDocument(c.sharedInDocument);
                // A loaded document's order is checked and its key index
                // built once, at the first merge or look-up after loading;
                // measured on their own above.
                prepareLoaded(*state.Items);
                state.SharedFilePath = shared;
                state.Idle = true;
                state.Running = true;
                comparisons = state.Items->comparisonCount();
            },
            [&] { last = MergeSharedFile(state); });
        if (last.status != MergeResult::Merged) {
            std::printf("merge failed: %d %s\n", last.status, qPrintable(last.error));
            return 1;
        }
        std::printf("%-44s median %9.1f ms  ratio %6.2f  (%d added, %llu comparisons)\n", c.name, merge,
            merge / load, last.added,
            static_cast<unsigned long long>(state.Items->comparisonCount() - comparisons));
    }
    return 0;
}
