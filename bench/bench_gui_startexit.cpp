// Start and exit of the program on a generated document of 100,000 items
// with typical notes, on the offscreen platform, as ratios measured in the
// same run:
//   start: start-up to the tray icon, against the start on an empty document
//          plus 1.5 times loading the document alone;
//   exit:  the orderly exit (item windows, document and weekday backup
//          saved, windows unloaded, the document dropped), against twice
//          the two saves it makes.
// Medians of several runs; the figures are milliseconds.

#include "BenchSupport.h"
#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modApplication.h"
#include "app/modApplication.h"
#include "mainwindow/frmMain.h"
#include "model/clsItem.h"
#include "model/clsItems.h"
#include "storage/DocumentFile.h"
#include "storage/modBackups.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <unistd.h>

namespace {
int g_items = 100000;
constexpr int kRuns = 5;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Synced, as every save of the program leaves the document: otherwise the
// start-up's first sync (the lock file's) would pay for writing these bytes.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    f.flush();
    ::fsync(f.handle());
}

// Start-up to the icon in the tray, with the events it leaves queued.
double timeStart(frmMain*& main)
{
    return TimeMs([&main] {
        main = StartApplication();
        if (!main)
            std::abort();
        QCoreApplication::processEvents();
    });
}

// The exit as Main ends it: the orderly exit, the window deleted, the
// document dropped.
double timeExit(frmMain* main)
{
    return TimeMs([main] {
        main->DoExit();
        delete main;
        ResetDocument();
    });
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1)
        g_items = std::max(1, atoi(argv[1]));
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    BindDocumentFiles();
    frmMain::OverrideTrayAvailable(1);
    CreateDataFolder();
    CreateBackupFolder();
    const QString doc = DefaultDocumentPath();

    ResetDocument();
    SaveDocument(doc);
    const QByteArray emptyBytes = readAll(doc);
    FillTypicalDocument(App(), g_items, 0);
    SaveDocument(doc);
    const QByteArray fullBytes = readAll(doc);
    ResetDocument();
    std::printf("document: %d items, %.1f MB\n", g_items, double(fullBytes.size()) / 1e6);

    std::vector<double> startEmpty, startFull, load, exitFull, saves;
    for (int r = 0; r < kRuns; ++r) {
        writeAll(doc, emptyBytes);
        frmMain* main = nullptr;
        startEmpty.push_back(timeStart(main));
        timeExit(main);

        ResetDocument();
        writeAll(doc, fullBytes);
        load.push_back(TimeMs([] {
            if (LoadDocument(DefaultDocumentPath()) != 1 || App().Items->count() != g_items)
                std::abort();
        }));
        saves.push_back(TimeMs([&doc] {
            SaveDocument(doc);
            SaveDailyBackup();
        }));
        ResetDocument();

        writeAll(doc, fullBytes);
        startFull.push_back(timeStart(main));
        if (App().Items->count() != g_items)
            std::abort();
        exitFull.push_back(timeExit(main));
    }
    const double se = Median(startEmpty), sf = Median(startFull), l = Median(load);
    const double ex = Median(exitFull), sv = Median(saves);
    std::printf("start: %.1f ms to the tray; empty document %.1f ms, load alone %.1f ms; "
                "ratio to empty + 1.5 x load %.2f (goal <= 1)\n",
        sf, se, l, sf / (se + 1.5 * l));
    std::printf("exit: %.1f ms; document and weekday backup saves %.1f ms; ratio to 2 x saves %.2f (goal <= 1)\n",
        ex, sv, ex / (2 * sv));
    return 0;
}
