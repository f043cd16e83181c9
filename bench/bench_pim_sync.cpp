// Synchronising a document folder of 10,000 items with contact, calendar and
// task folders: the first sync writes every file (each replaced atomically,
// flushed together), the next finds nothing to do and writes nothing. The
// baseline writes the same bytes to plain files without any flush.

#include "BenchSupport.h"
#include "app/core/modDates.h"
#include "integration/exchange/ExchangeSync.h"
#include "model/ItemVocabulary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// i % 3 splits the items into 3334 contacts, 3333 tasks and 3333 timed events.
constexpr int kItems = 10000;

void fill(clsItems& items)
{
    for (int i = 0; i < kItems; ++i) {
        auto it = std::make_unique<clsItem>();
        it->Init(QStringLiteral("Phone"));
        // 1e18+i has 19 digits and is left-padded to 25 characters with '1'. For i=5 this gives
        // six 1s followed by 1000000000000000005, a distinct key for each item.
        it->ItemKey = QStringLiteral("%1").arg(1000000000000000000LL + i, 25, 10, QLatin1Char('1'));
        it->ItemDate = 46000.5;
        it->subject = QStringLiteral("Item number %1 with a subject of ordinary length").arg(i);
        switch (i % 3) {
        case 0:
            it->priority = kKindContact;
            it->ContactPhoneWork = QStringLiteral("+49 30 %1").arg(i);
            it->ContactEmailHome = QStringLiteral("person%1@example.org").arg(i);
            break;
        case 1:
            it->priority = kKindTask;
            it->HasDate = 1;
            // i % 400 spreads tasks and events over 400 days. Events also start at 0.4 of the day
            // and last 30.
            it->DateStart = 46000 + i % 400;
            break;
        default:
            it->priority = kKindInformation;
            it->HasDate = 1;
            it->hasTime = 1;
            it->DateStart = 46000 + i % 400 + 0.4;
            it->xDuration = 30;
            break;
        }
        // Items go in through Add, so the collection is kept sorted as it is built.
        items.Add(std::move(it));
    }
}

pim::Locations foldersIn(const QString& root)
{
    pim::Locations l;
    l.contacts = root + QStringLiteral("/contacts");
    l.calendar = root + QStringLiteral("/calendar");
    l.tasks = root + QStringLiteral("/tasks");
    for (const QString& d : { l.contacts, l.calendar, l.tasks })
        QDir().mkpath(d);
    return l;
}

QHash<QString, qint64> stamps(const pim::Locations& l)
{
    QHash<QString, qint64> s;
    for (const QString& d : { l.contacts, l.calendar, l.tasks }) {
        for (const QFileInfo& f : QDir(d).entryInfoList(QDir::Files))
            s.insert(f.filePath(), f.lastModified().toMSecsSinceEpoch() * 1000000 + f.size());
    }
    return s;
}

} // namespace

int main()
{
    std::vector<double> first, again, plain;
    int written = 0;
    int rewritten = 0;
    for (int run = 0; run < 3; ++run) {
        // Each run gets a fresh temporary folder, a fresh collection and a fresh map, so every
        // first sync writes all files from scratch.
        QTemporaryDir dir;
        clsItems items;
        fill(items);
        const pim::Locations l = foldersIn(dir.path() + QStringLiteral("/sync"));
        ExchangeMap map;
        SyncResult r;
        first.push_back(TimeMs([&] { r = SynchronizeFolder(items, QStringLiteral("Phone"), l, map); }));
        written = r.sent;
        if (!r.problems.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(r.problems.first()));
        const QHash<QString, qint64> before = stamps(l);
        // The second sync reuses the map filled by the first, which lets it recognise everything
        // already written.
        again.push_back(TimeMs([&] { r = SynchronizeFolder(items, QStringLiteral("Phone"), l, map); }));
        const QHash<QString, qint64> after = stamps(l);
        // The count adds what the sync reports, files whose stamp changed, and the net change in
        // file count. A file that vanished reads as stamp 0 and so counts as changed.
        rewritten = r.received + r.sent + r.deleted;
        for (auto it = before.begin(); it != before.end(); ++it)
            rewritten += after.value(it.key()) != it.value() ? 1 : 0;
        rewritten += static_cast<int>(after.size() - before.size());

        // The same bytes, written plainly.
        std::vector<std::pair<QString, QByteArray>> files;
        // The bytes are read before the timing starts, so the plain writes do no reading and write
        // the same contents under the same file names.
        for (auto it = before.begin(); it != before.end(); ++it) {
            QFile f(it.key());
            if (f.open(QIODevice::ReadOnly))
                files.emplace_back(dir.path() + QStringLiteral("/plain/") + QFileInfo(it.key()).fileName(), f.readAll());
        }
        QDir().mkpath(dir.path() + QStringLiteral("/plain"));
        plain.push_back(TimeMs([&files] {
            for (const auto& [path, data] : files) {
                QFile f(path);
                if (f.open(QIODevice::WriteOnly))
                    f.write(data);
            }
        }));
    }
    const double base = Median(plain);
    std::printf("%d items, medians of 3 runs\n", kItems);
    std::printf("the same files written plainly, no flush (baseline): %7.0f ms\n", base);
    // written and rewritten come from the last run, while the times are medians over the three
    // runs.
    std::printf("first sync, %d new files written atomically:       %7.0f ms (%.1fx the baseline)\n", written,
        Median(first), Median(first) / base);
    std::printf("second sync, nothing changed on either side:        %7.0f ms (%.2fx the baseline), %d files written\n",
        Median(again), Median(again) / base, rewritten);
    return 0;
}
