// The main window with a large document: LoadList for each view, one filter
// keystroke's reload, MarkFolders and the timer's row refresh, each as a
// median and as a ratio to one plain pass over the items measured in the
// same run. The window is shown on the offscreen platform unless another is set.

#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "integration/frmTray.h"
#include "mainwindow/ItemListModel.h"
#include "mainwindow/frmMain.h"
#include "model/ItemVocabulary.h"
#include "model/RtfText.h"
#include "model/clsItems.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
// One hundred thousand items spread over 500 folders; fillDocument builds exactly kFolders folder
// entries, which the random folder pick relies on.
constexpr int kItems = 100000;
constexpr int kFolders = 500;
// Fifteen runs per figure, so medianMs returns the eighth-fastest time.
constexpr int kRuns = 15;

// Runs work the given number of times, sorts the times and returns the middle one; with an even
// count the upper middle is taken, and runs must be above zero or the index reads an empty vector.
double medianMs(const std::function<void()>& work, int runs = kRuns)
{
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void fillDocument(frmMain& w)
{
    // A fixed seed gives the same subjects, folders, dates and notes on every run, so figures from
    // different runs compare.
    QRandomGenerator rng(4711);
    // 50 top folders of 9 subfolders each, 500 in all.
    DocumentSettings s = App().Settings;
    s.folders.clear();
    // 50 top folders, each pushed with its 9 subfolders, gives 10 entries per top and 500 in all,
    // indexed 0 to 499; the third value is true only for tops 0, 3, 6 and so on.
    for (int top = 0; top < kFolders / 10; ++top) {
        const QString topKey = QStringLiteral("Folder %1").arg(top);
        s.folders.push_back({ topKey, QString(kFolderMyFolders), top % 3 == 0 });
        for (int sub = 1; sub < 10; ++sub)
            s.folders.push_back({ QStringLiteral("Folder %1.%2").arg(top).arg(sub), topKey, false });
    }
    s.selected = 1;
    App().Settings = s;

    const double today = Clock::todayDouble();
    static const char* const words[] = { "report", "meeting", "invoice", "call", "lunch", "review", "plan",
        "draft", "order", "ticket", "budget", "visit" };
    std::vector<std::unique_ptr<clsItem>> made;
    for (int i = 0; i < kItems; ++i) {
        auto it = std::make_unique<clsItem>();
        it->Init(QString(kFolderMyFolders));
        // The key is i padded with zeros to 25 digits, so 42 becomes 23 zeros then 42, and every
        // item's key differs.
        it->ItemKey = QStringLiteral("%1").arg(i, 25, 10, QLatin1Char('0'));
        // Kinds cycle through the eight entries by i % 8; the contact and web blocks below also
        // key on i % 8 being 7 or 6.
        it->priority = QString(kItemKinds[static_cast<size_t>(i % 8)].text);
        it->subject = QStringLiteral("%1 %2 %3")
                          .arg(QLatin1String(words[rng.bounded(12)]), QLatin1String(words[rng.bounded(12)]))
                          .arg(i);
        const int folder = rng.bounded(kFolders);
        it->Project = s.folders[static_cast<size_t>(folder)].key;
        // About one item in five is done and six in ten have a date.
        it->Done = static_cast<qint16>(rng.bounded(5) == 0 ? 1 : 0);
        it->HasDate = static_cast<qint16>(rng.bounded(10) < 6 ? 1 : 0);
        // Start dates run from 300 days before today to 499 days after, each with an hour fraction
        // in steps of 1/24.
        it->DateStart = today + rng.bounded(800) - 300 + rng.bounded(24) / 24.0;
        // Three items in ten get short RTF notes, which the filter has to parse.
        if (rng.bounded(10) < 3)
            it->RichString
                = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Notes about the %1 with "
                                 "\\b several\\b0  words of text and a number %2.\\par}")
                      .arg(QLatin1String(words[rng.bounded(12)]))
                      .arg(i);
        // Every eighth item and one in twenty others carry a contact.
        if (i % 8 == 7 || rng.bounded(20) == 0) {
            it->ContactName = QStringLiteral("Person %1").arg(i);
            it->ContactPhoneWork = QStringLiteral("555-%1").arg(i % 10000, 4, 10, QLatin1Char('0'));
            it->ContactEmailWork = QStringLiteral("person%1@example.org").arg(i);
        }
        if (i % 8 == 6 || rng.bounded(20) == 0) {
            it->WebURL = QStringLiteral("www.example%1.org").arg(i % 1000);
            it->WebUsername = QStringLiteral("user%1").arg(i);
            it->WebPassword = QStringLiteral("pw%1").arg(i);
        }
        made.push_back(std::move(it));
    }
    // In display order, as a saved document holds them.
    std::stable_sort(made.begin(), made.end(),
        [](const auto& a, const auto& b) { return clsItems::CompareItems(*a, *b) < 0; });
    // The items were stable-sorted with CompareItems just above, so appending them one by one
    // keeps display order.
    for (auto& it : made)
        App().Items->Append(std::move(it));
    // The settings with the new folder list were stored before this call, so the window picks up
    // both folders and items.
    w.ApplySettings();
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    // A fixed clock keeps today, and with it the dated rows of each view, the same on every run.
    Clock::setNow(QDateTime(QDate(2024, 5, 15), QTime(10, 0)));

    ResetDocument();
    App().Starting = false;
    frmMain w;
    w.resize(1100, 760);
    w.show();
    QApplication::processEvents();
    fillDocument(w);
    App().Running = true;
    App().Idle = true;
    QApplication::processEvents();

    clsItems& items = *App().Items;
    // Volatile, and read in the return value, so the baseline loop's sum cannot be dropped as
    // unused work.
    volatile qint64 sink = 0;
    const double base = medianMs([&] {
        qint64 sum = 0;
        // Items are numbered from 1 to count.
        for (int i = 1; i <= items.count(); ++i) {
            const clsItem* it = items.Item(i);
            sum += it->subject.size() + it->Done + it->Project.size();
        }
        sink = sink + sum;
    });
    std::printf("%d items in %d folders; baseline (one plain pass over the items): %.3f ms\n", items.count(),
        w.Folders().count() - 3, base);
    std::printf("%-34s %10s %10s\n", "operation", "median ms", "x base");
    auto report
        = [base](const char* what, double ms) { std::printf("%-34s %10.3f %10.1f\n", what, ms, ms / base); };

    // Steps through every view from ViewFolder to ViewCalendar, which assumes their values are
    // consecutive; each is selected first, then only LoadList is timed.
    for (int v = ViewFolder; v <= ViewCalendar; ++v) {
        w.lblView_Click(v);
        const double ms = medianMs([&] { w.LoadList(); });
        // The label is kept as a QByteArray so its bytes live until report prints them.
        const QByteArray name = QStringLiteral("LoadList %1 (%2 rows)")
                                    .arg(ViewName(v))
                                    .arg(w.ListModel->rowCount())
                                    .toLatin1();
        report(name.constData(), ms);
    }
    w.lblView_Click(ViewFolder);
    // A delay of zero makes LoadList take its progress-window path; five runs only, and the old
    // delay is restored afterwards.
    const int delay = w.ProgressDelayMs;
    w.ProgressDelayMs = 0;
    report("LoadList Folder, progress window", medianMs([&] { w.LoadList(); }, 5));
    w.ProgressDelayMs = delay;

    // Switching the filter on makes the folded copies of every item's texts,
    // notes included; keystrokes then only search them.
    int letter = 0;
    const QString typed = QStringLiteral("meeting");
    // Each call types a longer prefix of "meeting": "m", "me", up to all seven letters, then back
    // to "m", so consecutive reloads search different texts.
    auto keystroke = [&] {
        w.TextFilter->setText(typed.left(1 + letter % typed.size()));
        ++letter;
        // Calls the filter timer's handler directly instead of waiting for the timer to fire.
        w.tmrFilter_Timer();
    };
    {
        QElapsedTimer t;
        t.start();
        // Timed apart from the menu action, so the cost of making the copies shows on its own
        // line.
        items.PrepareSearchText();
        report("making the search copies", t.nsecsElapsed() / 1e6);
        t.start();
        qint64 chars = 0;
        // Converts every item's notes once more; the character total goes into sink so the work is
        // kept.
        for (int i = 1; i <= items.count(); ++i)
            chars += RtfToPlainText(items.Item(i)->RichString).size();
        report("  of which parsing the notes", t.nsecsElapsed() / 1e6);
        t.start();
        w.mnuOptionsFilter->trigger();
        report("filter on", t.nsecsElapsed() / 1e6);
        sink = sink + chars;
    }
    {
        QElapsedTimer t;
        t.start();
        // The first keystroke is timed alone and kept out of the median that follows.
        keystroke();
        report("filter keystroke, first", t.nsecsElapsed() / 1e6);
    }
    report("filter keystroke reload", medianMs(keystroke));
    std::printf("  (filter shows %d rows)\n", w.ListModel->rowCount());
    // Edited items get fresh copies during the next search.
    {
        std::vector<double> ms;
        for (int r = 0; r < kRuns; ++r) {
            for (int k = 0; k < 100; ++k) {
                // Spreads the 100 edits over the list: for r = 0 and k = 1 the index is 1 + 997 =
                // 998. Each item is removed, changed and added back.
                std::unique_ptr<clsItem> it = items.Remove(1 + (r * 100 + k) * 997 % items.count());
                it->ContactCity = QStringLiteral("Edited %1").arg(k);
                items.Add(std::move(it));
            }
            QElapsedTimer t;
            t.start();
            keystroke();
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        report("filter keystroke after 100 edits", ms[ms.size() / 2]);
    }
    w.mnuOptionsFilter->trigger();

    // The view rules alone, without the list: what a load costs beyond them.
    const ViewContext plain
        = MakeViewContext(ViewFolder, w.Folders(), false, false, QString(), Clock::todayDouble());
    // The same folder view with the filter on and the text "meeting", for comparison with the
    // unfiltered rules.
    const ViewContext filtered = MakeViewContext(
        ViewFolder, w.Folders(), false, true, QStringLiteral("meeting"), Clock::todayDouble());
    report("rules only, Folder view", medianMs([&] { ApplyView(items, plain); }));
    report("rules only, Folder view filtered", medianMs([&] { ApplyView(items, filtered); }));
    w.LoadList();

    report("MarkFolders", medianMs([&] { w.MarkFolders(); }));

    w.lblView_Click(ViewFolder);
    // repaint paints the viewport at once, so the paint cost falls inside the timing rather than
    // in a later event.
    report("row refresh (times + repaint)", medianMs([&] {
        w.RefreshListTimes();
        w.ListView1->viewport()->repaint();
    }));
    report("tmrCaptions tick", medianMs([&] { w.tmrCaptions_Timer(); }));
    std::printf("one 60 Hz frame is 16.7 ms\n");
    // Returns 1 only if sink happens to be 42, which keeps sink in use.
    return sink == 42 ? 1 : 0;
}
