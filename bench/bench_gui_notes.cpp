// Large notes in the editor, as medians of a few runs:
// - an item with 5 MB of notes opened in an editor window: the time until
//   the window is shown, painted and takes keys, and the time until the whole
//   notes are in the editor;
// - 5 MB of plain text pasted into the notes with Ctrl+V;
// - the RTF reader building a document from 2.5 to 20 MB of notes, as
//   milliseconds per megabyte at each size and the ratio to the smallest
//   size (1.0 everywhere means linear). Two shapes: formatted paragraphs
//   only, and the same with every tenth paragraph an item of one numbered
//   list (Qt marks every item of a list for layout again each time an item
//   joins it, which makes a list of n items cost n*n/2 unless the reader
//   avoids it).
// The window is shown on the offscreen platform unless another is set.

#include "BenchSupport.h"
#include "app/core/AppState.h"
#include "editor/RichTextBox.h"
#include "editor/RtfReader.h"
#include "editor/RtfWriter.h"
#include "editor/frmEdit.h"
#include "model/clsItem.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
// Notes as the editor writes them: paragraphs with bold and coloured runs,
// and every tenth paragraph a numbered list item.
QString makeNotes(qsizetype bytes, bool withList)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red;
    red.setForeground(QColor(200, 0, 0));
    QTextListFormat lf;
    lf.setStyle(QTextListFormat::ListDecimal);
    // Lists of at most 500 items here, so that making the notes stays quick;
    // the reader joins them since they all name one list.
    QTextList* list = nullptr;
    auto add = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            c.insertBlock(QTextBlockFormat());
            if (withList && i % 10 == 0) {
                if (!list || list->count() >= 500)
                    list = c.insertList(lf);
                else
                    list->add(c.block());
            }
            c.insertText(QStringLiteral("Paragraph %1 of the notes, with ").arg(i), plain);
            c.insertText(QStringLiteral("bold words"), bold);
            c.insertText(QStringLiteral(" and "), plain);
            c.insertText(QStringLiteral("red words \u20ac"), red);
            c.insertText(QStringLiteral(" in it."), plain);
        }
    };
    constexpr int sample = 2000;
    add(0, sample);
    const qsizetype perParagraph = DocumentToRtf(doc).size() / sample + 1;
    add(sample, static_cast<int>(bytes / perParagraph) + sample);
    QString rtf = DocumentToRtf(doc);
    // One list for the reader: every list the writer made becomes the first.
    if (withList)
        rtf.replace(QRegularExpression(QStringLiteral("\\\\ls\\d+\\{")), QStringLiteral("\\ls1{"));
    return rtf;
}

// The notes cut at a paragraph end near size, closed, so that they are
// whole notes.
QString cutNotes(const QString& notes, qsizetype size)
{
    const qsizetype cut = notes.lastIndexOf(QLatin1String("\\par}\r\n"), size);
    return notes.left(cut + 7) + QLatin1Char('}');
}

double medianMs(const std::function<double()>& run, int runs)
{
    std::vector<double> t;
    for (int r = 0; r < runs; ++r)
        t.push_back(run());
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

double sinceMs(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void sendKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &release);
}

// Into the kind of document the editor reads whole notes into.
void readNotes(const QString& rtf)
{
    RtfToNewDocument(rtf);
}

bool notesLoading(const RichTextBox* box)
{
    // Older builds read the notes at once and have no such property.
    return box->property("notesLoading").toBool();
}

void waitForNotes(const RichTextBox* box)
{
    while (notesLoading(box))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Opens an editor on notes; returns the time until the window has been
// painted and a key typed into the notes arrived, and in whole the time
// until every paragraph is in the editor; stall is the longest time the
// window took no events from then until the notes were laid out.
double openEditor(const QString& notes, double* whole, double* stall)
{
    auto item = std::make_unique<clsItem>();
    item->Init(QStringLiteral("My Folders"));
    item->subject = QStringLiteral("Large notes");
    item->RichString = notes;
    QElapsedTimer t;
    t.start();
    frmEdit* form = frmEdit::OpenItem(std::move(item));
    QCoreApplication::processEvents();
    form->repaint();
    sendKey(form->RichTextBox1, Qt::Key_Right);
    const double usable = sinceMs(t);
    QElapsedTimer tick;
    tick.start();
    double longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        longest = std::max(longest, sinceMs(tick));
        tick.restart();
    });
    ticker.start(5);
    waitForNotes(form->RichTextBox1);
    *whole = sinceMs(t);
    // The layout goes on in steps after the notes arrived.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    *stall = longest;
    form->close();
    delete form;
    ResetDocument();
    return usable;
}

double pasteText(const QString& text)
{
    auto item = std::make_unique<clsItem>();
    item->Init(QStringLiteral("My Folders"));
    item->subject = QStringLiteral("Pasted notes");
    frmEdit* form = frmEdit::OpenItem(std::move(item));
    QCoreApplication::processEvents();
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
    form->RichTextBox1->setFocus();
    QElapsedTimer t;
    t.start();
    sendKey(form->RichTextBox1, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    form->repaint();
    const double ms = sinceMs(t);
    if (form->RichTextBox1->document()->characterCount() < text.size())
        std::printf("paste failed: %d characters in the notes\n", form->RichTextBox1->document()->characterCount());
    form->close();
    delete form;
    ResetDocument();
    return ms;
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    ResetDocument();
    App().Running = true;
    App().Idle = true;
    // "read" as the argument: only the reader's figures.
    const bool windows = !(argc > 1 && qstrcmp(argv[1], "read") == 0);

    if (windows) {
        const QString notes = cutNotes(makeNotes(qsizetype(6) << 20, true), qsizetype(5) << 20);
        double whole = 0;
        double stall = 0;
        std::vector<double> wholes;
        std::vector<double> stalls;
        const double usable = medianMs(
            [&] {
                const double u = openEditor(notes, &whole, &stall);
                wholes.push_back(whole);
                stalls.push_back(stall);
                return u;
            },
            3);
        std::printf("open 5 MB notes (%.1f MB): usable editor %.0f ms, all notes in the editor %.0f ms, "
                    "longest pause of the window meanwhile %.0f ms\n",
            double(notes.size()) / (1 << 20), usable, Median(wholes), Median(stalls));
        std::fflush(stdout);
    }
    if (windows) {
        QString text;
        const QString line = QStringLiteral("A pasted line of plain text, about sixty characters long.\n");
        while (text.size() < (5 << 20))
            text += line;
        const double ms = medianMs([&] { return pasteText(text); }, 3);
        std::printf("paste 5 MB of text: %.0f ms\n", ms);
        std::fflush(stdout);
    }
    for (const bool withList : { false, true }) {
        const QString largest = makeNotes(qsizetype(20) << 20, withList);
        double base = 0;
        for (int step = 0; step < 4; ++step) {
            const qsizetype size = (qsizetype(5) << 19) << step; // 2.5, 5, 10, 20 MB
            const QString rtf = cutNotes(largest, size);
            const double ms = medianMs(
                [&] {
                    QElapsedTimer timer;
                    timer.start();
                    readNotes(rtf);
                    return sinceMs(timer);
                },
                step < 3 ? 3 : 1);
            const double perMb = ms / (double(rtf.size()) / (1 << 20));
            if (step == 0)
                base = perMb;
            std::printf("read %s, notes %.1f MB: %.0f ms, %.1f ms per MB, ratio to 2.5 MB %.2f\n",
                withList ? "with a numbered list" : "paragraphs", double(rtf.size()) / (1 << 20), ms, perMb,
                perMb / base);
            std::fflush(stdout);
        }
    }
    App().Running = false;
    return 0;
}
