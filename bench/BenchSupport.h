#pragma once

// What the benchmarks share: timing, the median of runs, and the typical
// document of items with short RTF notes.

#include "app/core/AppState.h"
#include "model/clsItem.h"
#include "model/clsItems.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double TimeMs(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// count items with a subject, two paragraphs of notes, a date (every other
// one timed), a warning and a contact, in display order. With folders above
// 0 they are spread over "Folder 0".."Folder n-1", else all in "My Folders".
inline void FillTypicalDocument(AppState& st, int count, int folders)
{
    ResetDocumentState(st);
    const QString notesHead = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 ");
    for (int i = 0; i < count; ++i) {
        auto it = std::make_unique<clsItem>();
        it->ItemKey = QStringLiteral("%1").arg(1000000000000000000LL + i, 25, 10, QLatin1Char('1'));
        it->ItemDate = 45000.5 + i / 1000.0;
        it->subject = QStringLiteral("Item number %1 with a subject of ordinary length").arg(i);
        it->RichString = notesHead
            + QStringLiteral("Notes for item %1: call back about the order, check the invoice "
                             "and file the papers in the \\b blue\\b0  folder.\\par "
                             "Second paragraph with a few more words.\\par }")
                  .arg(i);
        it->Project = folders > 0 ? QStringLiteral("Folder %1").arg(i % folders) : QStringLiteral("My Folders");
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
