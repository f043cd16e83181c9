// Loading and saving a document of 100,000 items with typical notes, as a
// ratio to plain reading and writing of the same bytes in the same run.
// Both save sides write a temporary file, sync it and rename it; both load
// sides read the whole file, then the document is parsed.
// Then a field-heavy shape (every text field of every item filled with a
// short text) at 10,000, 100,000 and 1,000,000 items: the load as a ratio to
// a plain read, and its time per item relative to the smallest size. An
// argument caps the largest size (1,000,000 items take about 2.5 GB); a
// second names a folder that keeps a copy of each field-heavy document.

#include "BenchSupport.h"
#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "model/clsItem.h"
#include "model/clsItems.h"
#include "storage/AtomicFile.h"
#include "storage/DocumentFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr int kItems = 100000;
constexpr int kRuns = 7;

// Every field in use: contacts, web logins, references, a folder and the
// vocabulary fields, all short texts.
void fillFields(AppState& st, int count)
{
    ResetDocumentState(st);
    static const char* kinds[]
        = { "Critical", "Warning", "Task", "Question", "Document", "Information", "Web", "Contact" };
    static const char* repeats[] = { "No Repeat", "Daily", "Weekly", "Monthly", "Yearly" };
    static const char* warnings[] = { "No Warning", "5 Minutes", "15 Minutes", "1 Hour", "1 Day" };
    for (int i = 0; i < count; ++i) {
        auto it = std::make_unique<clsItem>();
        it->ItemKey = QStringLiteral("%1").arg(1000000000000000000LL + i, 25, 10, QLatin1Char('1'));
        it->ItemDate = 45000.5 + i / 100000.0;
        it->subject = QStringLiteral("Subject %1").arg(i);
        it->RichString = QStringLiteral("Note %1").arg(i);
        it->Project = QStringLiteral("Folder %1").arg(i % 50);
        it->priority = QLatin1String(kinds[i % 8]);
        it->HasDate = 1;
        it->DateStart = 45000 + i / 5000.0;
        it->RepeatType = QLatin1String(repeats[i % 5]);
        it->xReminder = QLatin1String(warnings[i % 5]);
        it->RichBackground = 0xFFFFFF;
        it->WebURL = QStringLiteral("http://example.org/%1").arg(i);
        it->WebUsername = QStringLiteral("user%1").arg(i);
        it->WebPassword = QStringLiteral("pw%1").arg(i);
        it->ContactName = QStringLiteral("Name %1").arg(i);
        it->ContactStreet = QStringLiteral("%1 Main Street").arg(i);
        it->ContactCity = QStringLiteral("City %1").arg(i % 300);
        it->ContactState = QStringLiteral("ST");
        it->ContactZip = QStringLiteral("%1").arg(10000 + i % 90000);
        it->ContactEmailHome = QStringLiteral("home%1@example.org").arg(i);
        it->ContactEmailWork = QStringLiteral("work%1@example.org").arg(i);
        it->ContactEmailAlt = QStringLiteral("alt%1@example.org").arg(i);
        it->ContactPhoneHome = QStringLiteral("555-01%1").arg(i % 100);
        it->ContactPhoneWork = QStringLiteral("555-02%1").arg(i % 100);
        it->ContactPhoneAlt = QStringLiteral("555-03%1").arg(i % 100);
        it->ContactPhoneCell = QStringLiteral("555-04%1").arg(i % 100);
        it->ContactPhonePager = QStringLiteral("555-05%1").arg(i % 100);
        it->ContactPhoneFax = QStringLiteral("555-06%1").arg(i % 100);
        it->colURLs->Add(QStringLiteral("Site"), QStringLiteral("http://example.org/s%1").arg(i));
        st.Items->Append(std::move(it));
    }
}

double peakMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Every whole-file buffer comes fresh from the system on both sides;
    // otherwise glibc's moving threshold lets one side reuse warm pages.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("Deskfile.nbx"));
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));

    FillTypicalDocument(App(), kItems, 50);
    if (!SaveDocument(doc))
        return 1;
    QFile f(doc);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    f.close();
    std::printf("document: %d items, %.1f MB\n", kItems, double(bytes.size()) / 1e6);

    std::vector<double> save, saveBase, load, loadBase;
    for (int r = 0; r < kRuns; ++r) {
        saveBase.push_back(TimeMs([&] {
            AtomicFile out(plain);
            out.open();
            out.write(bytes);
            out.commit();
        }));
        save.push_back(TimeMs([&] { SaveDocument(doc); }));
        loadBase.push_back(TimeMs([&] {
            QFile in(plain);
            in.open(QIODevice::ReadOnly);
            const QByteArray b = in.readAll();
            if (b.size() != bytes.size())
                std::abort();
        }));
        // Loading happens into an empty document (start-up, or after
        // DoNewFile); dropping the previous one is not part of it.
        ResetDocument();
        load.push_back(TimeMs([&] {
            if (LoadDocument(doc) != 1 || App().Items->count() != kItems)
                std::abort();
        }));
    }
    const double s = Median(save), sb = Median(saveBase), l = Median(load), lb = Median(loadBase);
    std::printf("save: median %.1f ms, plain write+fsync %.1f ms, ratio %.2f\n", s, sb, s / sb);
    // Fresh pages make the plain read swing on a shared machine: its fastest
    // run is shown beside the median.
    std::printf("load: median %.1f ms, plain read %.1f ms (fastest %.1f), ratio %.2f\n", l, lb,
        *std::min_element(loadBase.begin(), loadBase.end()), l / lb);
    std::fflush(stdout);

    const int largest = argc > 1 ? std::max(10000, atoi(argv[1])) : 1000000;
    double basePerItem = 0;
    for (int count : { 10000, 100000, 1000000 }) {
        if (count > largest)
            break;
        fillFields(App(), count);
        if (!SaveDocument(doc))
            return 1;
        if (argc > 2)
            QFile::copy(doc, QStringLiteral("%1/fields-%2.nbx").arg(QString::fromLocal8Bit(argv[2])).arg(count));
        ResetDocument();
        QFile file(doc);
        file.open(QIODevice::ReadOnly);
        const qint64 size = file.size();
        file.close();
        const int runs = count >= 1000000 ? 3 : kRuns;
        std::vector<double> fl, flb;
        for (int r = 0; r < runs; ++r) {
            flb.push_back(TimeMs([&] {
                QFile in(doc);
                in.open(QIODevice::ReadOnly);
                if (in.readAll().size() != size)
                    std::abort();
            }));
            ResetDocument();
            fl.push_back(TimeMs([&] {
                if (LoadDocument(doc) != 1 || App().Items->count() != count)
                    std::abort();
            }));
        }
        ResetDocument();
        const double m = Median(fl), mb = Median(flb);
        const double perItem = m / count;
        if (basePerItem == 0)
            basePerItem = perItem;
        std::printf("fields, %d items (%.1f MB): load median %.1f ms, plain read %.1f ms (fastest %.1f), "
                    "ratio %.2f, "
                    "time per item %.2fx that of 10,000; peak memory so far %.0f MB\n",
            count, double(size) / 1e6, m, mb, *std::min_element(flb.begin(), flb.end()), m / mb,
            perItem / basePerItem, peakMB());
        std::fflush(stdout);
    }
    return 0;
}
