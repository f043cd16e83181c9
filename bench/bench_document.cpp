// Loading and saving a document of 100,000 items with typical notes, as a
// ratio to plain reading and writing of the same bytes in the same run.
// Both save sides go through QSaveFile, so each pays one fsync and a rename;
// both load sides read the whole file, then the document is parsed.

#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "model/clsItem.h"
#include "model/clsItems.h"
#include "storage/DocumentFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr int kItems = 100000;
constexpr int kRuns = 7;

void fill(AppState& st)
{
    ResetDocumentState(st);
    const QString notesHead = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 ");
    for (int i = 0; i < kItems; ++i) {
        auto it = std::make_unique<clsItem>();
        it->ItemKey = QStringLiteral("%1").arg(1000000000000000000LL + i, 25, 10, QLatin1Char('1'));
        it->ItemDate = 45000.5 + i / 1000.0;
        it->subject = QStringLiteral("Item number %1 with a subject of ordinary length").arg(i);
        it->RichString = notesHead
            + QStringLiteral("Notes for item %1: call back about the order, check the invoice "
                             "and file the papers in the \\b blue\\b0  folder.\\par "
                             "Second paragraph with a few more words.\\par }")
                  .arg(i);
        it->Project = QStringLiteral("Folder %1").arg(i % 50);
        it->priority = QStringLiteral("Task");
        it->HasDate = 1;
        it->hasTime = i % 2;
        it->DateStart = 45000 + i / 50.0; // rising: the items come in display order
        it->RepeatType = QStringLiteral("No Repeat");
        it->xReminder = QStringLiteral("15 Minutes");
        it->RichBackground = 0xFFFFFF;
        it->ItemTabSelected = 1;
        it->ContactName = QStringLiteral("Contact %1").arg(i);
        it->ContactEmailHome = QStringLiteral("someone%1@example.org").arg(i);
        st.Items->Append(std::move(it));
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeMs(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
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

    fill(App());
    if (!SaveDocument(doc))
        return 1;
    QFile f(doc);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    f.close();
    std::printf("document: %d items, %.1f MB\n", kItems, double(bytes.size()) / 1e6);

    std::vector<double> save, saveBase, load, loadBase;
    for (int r = 0; r < kRuns; ++r) {
        saveBase.push_back(timeMs([&] {
            QSaveFile out(plain);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            out.commit();
        }));
        save.push_back(timeMs([&] { SaveDocument(doc); }));
        loadBase.push_back(timeMs([&] {
            QFile in(plain);
            in.open(QIODevice::ReadOnly);
            const QByteArray b = in.readAll();
            if (b.size() != bytes.size())
                std::abort();
        }));
        // Loading happens into an empty document (start-up, or after
        // DoNewFile); dropping the previous one is not part of it.
        ResetDocument();
        load.push_back(timeMs([&] {
            if (LoadDocument(doc) != 1 || App().Items->count() != kItems)
                std::abort();
        }));
    }
    const double s = median(save), sb = median(saveBase), l = median(load), lb = median(loadBase);
    std::printf("save: median %.1f ms, plain write+fsync %.1f ms, ratio %.2f\n", s, sb, s / sb);
    std::printf("load: median %.1f ms, plain read %.1f ms, ratio %.2f\n", l, lb, l / lb);
    return 0;
}
