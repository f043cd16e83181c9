// Opening many alarm windows at once (a document with hundreds of overdue
// timed items after the machine was off): the time per alarm window and the
// longest stretch the event loop is kept from the user's input, each as a
// ratio to creating and showing one plain QWidget in the same run. The
// windows are shown on the offscreen platform unless another is set.

#include "alarms/AlarmSound.h"
#include "alarms/frmAlarm.h"
#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "mainwindow/frmMain.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int kWindows = 200;
constexpr int kRuns = 5;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void addOverdue(int n, const QDateTime& now)
{
    for (int i = 0; i < n; ++i) {
        auto it = std::make_unique<clsItem>();
        it->Init(QString(kFolderMyFolders));
        it->subject = QStringLiteral("Overdue item %1").arg(i);
        it->priority = QString(kKindTask);
        it->HasDate = 1;
        it->hasTime = 1;
        it->DateStart = DateToDouble(now.addDays(-3).addSecs(60 * i));
        it->xReminder = QStringLiteral("When Due");
        it->SetNextAlarm();
        App().Items->Add(std::move(it));
    }
}

void closeAlarms()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<frmAlarm*>(w))
            w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    AlarmSound::SetRingHandler([] { });
    const QDateTime now(QDate(2024, 5, 15), QTime(9, 0, 0));
    Clock::setNow(now);
    ResetDocument();
    frmMain w;
    w.tmrAlarms->stop();
    w.LoadList();
    App().Running = true;
    App().Idle = true;

    std::vector<double> plain;
    for (int r = 0; r < kRuns; ++r) {
        std::vector<QWidget*> widgets;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kWindows; ++i) {
            auto* p = new QWidget;
            p->resize(300, 120);
            p->show();
            widgets.push_back(p);
        }
        QCoreApplication::processEvents();
        plain.push_back(t.nsecsElapsed() / 1e6 / kWindows);
        for (QWidget* p : widgets)
            delete p;
    }

    std::vector<double> perWindow;
    std::vector<double> longestPass;
    for (int r = 0; r < kRuns; ++r) {
        addOverdue(kWindows, now);
        // A zero timer queued behind each pass measures how long input waits.
        double longest = 0;
        QElapsedTimer sincePass;
        bool done = false;
        std::function<void()> probe = [&] {
            longest = std::max(longest, sincePass.nsecsElapsed() / 1e6);
            sincePass.start();
            if (!done)
                QTimer::singleShot(0, &w, probe);
        };
        QElapsedTimer t;
        t.start();
        sincePass.start();
        QTimer::singleShot(0, &w, probe);
        w.tmrAlarms_Timer();
        while (frmAlarm::OpenCount() < kWindows)
            QCoreApplication::processEvents();
        done = true;
        perWindow.push_back(t.nsecsElapsed() / 1e6 / kWindows);
        longestPass.push_back(longest);
        QCoreApplication::processEvents();
        closeAlarms();
        while (App().Items->count() > 0)
            App().Items->Remove(1);
    }

    const double base = median(plain);
    std::printf("plain QWidget created and shown: %.3f ms (median of %d runs of %d)\n", base, kRuns, kWindows);
    std::printf("alarm window opened by the scan: %.3f ms per window, ratio %.1f\n", median(perWindow),
        median(perWindow) / base);
    std::printf("longest wait of queued input while %d alarms open: %.1f ms, ratio %.1f to one plain widget\n",
        kWindows, median(longestPass), median(longestPass) / base);
    return 0;
}
