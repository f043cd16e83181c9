// Opening notes in the editor: the RTF reader building a document from 2.5
// to 20 MB of notes, as milliseconds per megabyte at each size and the ratio
// to the smallest size (1.0 everywhere means linear). Two shapes: formatted
// paragraphs only, and the same with every tenth paragraph an item of one
// numbered list. Qt marks every item of a list for layout again each time an
// item joins it, so a list of n items costs about n*n/2 block lookups: that
// shape is expected to grow faster than linear.

#include "editor/RtfReader.h"
#include "editor/RtfWriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <cstdio>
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
    QTextList* list = nullptr;
    auto add = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            c.insertBlock(QTextBlockFormat());
            if (withList && i % 10 == 0) {
                if (!list)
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
    return DocumentToRtf(doc);
}

double medianMs(const QString& rtf, int runs)
{
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) {
        QTextDocument doc;
        QElapsedTimer timer;
        timer.start();
        RtfToDocument(rtf, &doc);
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    for (const bool withList : { false, true }) {
        const QString largest = makeNotes(qsizetype(20) << 20, withList);
        double base = 0;
        for (int step = 0; step < 4; ++step) {
            const qsizetype size = (qsizetype(5) << 19) << step; // 2.5, 5, 10, 20 MB
            // Cut at a paragraph end and closed, so each size is whole notes.
            qsizetype cut = largest.lastIndexOf(QLatin1String("\\par}\r\n"), size);
            const QString rtf = largest.left(cut + 7) + QLatin1Char('}');
            const double ms = medianMs(rtf, step < 3 ? 3 : 1);
            const double perMb = ms / (double(rtf.size()) / (1 << 20));
            if (step == 0)
                base = perMb;
            std::printf("%s, notes %.1f MB: read %.0f ms, %.1f ms per MB, ratio to 2.5 MB %.2f\n",
                withList ? "with a numbered list" : "paragraphs", double(rtf.size()) / (1 << 20), ms, perMb,
                perMb / base);
            std::fflush(stdout);
        }
    }
    return 0;
}
