/*
 * Prints the main window's list and calendar views on a QPrinter, working in twips and drawing
 * through TwipPainter, which converts to device pixels. MakePrintTable first turns the list model
 * into a PrintTable of title, columns and rows. PrintTablePages then sizes the columns from that
 * data, places them right to left from the right margin, and pages the rows with a head repeated
 * on each page. PrintCalendarPage draws one month as a grid of day cells holding the items the
 * calendar lays out for it. All three share helpers that derive the scale and page size from the
 * printer and fit text into a width.
 */
#include "mainwindow/PrintView.h"

#include "app/core/modDates.h"
#include "mainwindow/CalendarView.h"
#include "mainwindow/ItemIcons.h"
#include "mainwindow/ItemListModel.h"
#include "mainwindow/TwipPainter.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {
const QColor kCyan(0, 255, 255);
const QColor kHeaderGrey(232, 232, 232);
const QColor kLightBlue(225, 225, 255);

double devicePerTwip(const QPrinter& printer)
{
    // A twip is 1/1440 inch, so at 600 dpi one twip is about 0.417 device pixels.
    return printer.resolution() / 1440.0;
}

// The printable area's size in twips; the painter's origin is its top left.
QSizeF pageTwips(const QPrinter& printer)
{
    const QRectF r = printer.pageRect(QPrinter::DevicePixel);
    const double s = devicePerTwip(printer);
    // For example, a printable width of 4800 pixels at 600 dpi gives 11520 twips.
    return QSizeF(r.width() / s, r.height() / s);
}

QString cellText(const ItemListModel& model, int row, int column)
{
    return model.data(model.index(row, column), Qt::DisplayRole).toString().trimmed();
}

QString fitPrintText(TwipPainter& tp, const QString& text, double width)
{
    // FitText compares in device pixels: the allowed width and each trial string's width are both
    // converted with tp.px.
    return FitText(text, tp.px(width), [&tp](const QString& s) { return tp.px(tp.textWidth(s)); });
}

void setListFont(TwipPainter& tp, const QFont& listFont, bool bold, const QColor& colour)
{
    // A font sized in pixels reports a point size that is not positive, so 9 points is used
    // instead.
    tp.setFont(listFont.pointSizeF() > 0 ? listFont.pointSizeF() : 9, bold, colour);
}
} // namespace

PrintTable MakePrintTable(const ItemListModel& model, const QString& folderName)
{
    PrintTable table;
    table.layout = model.layout();
    // These are cap samples: a sample's printed width, times the column's capFactor, is the most a
    // column may take.
    const QString veryLong = QStringLiteral("very long folder");
    const QString phone = QStringLiteral("555-555-5555 x5555");
    switch (table.layout) {
    case ListLayout::Normal:
        table.title = folderName;
        // Date and Time have no cap sample, so they take the width of their widest text.
        table.columns = { { QStringLiteral("Date"), QString() }, { QStringLiteral("Time"), QString() },
            { QStringLiteral("Folder"), veryLong } };
        break;
    case ListLayout::Webs:
        table.title = folderName == QLatin1String("Bookmarks") ? folderName : folderName + QStringLiteral(" Webs");
        // The Address column may grow to six times the width of the word "Address" and no further.
        table.columns = { { QStringLiteral("Address"), QStringLiteral("Address"), 6 },
            { QStringLiteral("Username"), QStringLiteral("long password") },
            { QStringLiteral("Password"), QStringLiteral("long password") }, { QStringLiteral("Folder"), veryLong } };
        break;
    case ListLayout::Contacts:
        table.title = folderName == QLatin1String("Everyone") ? QStringLiteral("All Contacts")
                                                               : folderName + QStringLiteral(" Contacts");
        table.columns = { { QStringLiteral("Name"), QStringLiteral("Someone Someonenamelong") },
            { QStringLiteral("Home"), phone }, { QStringLiteral("Work"), phone },
            { QStringLiteral("Cellular"), phone }, { QStringLiteral("Fax"), phone },
            { QStringLiteral("Pager"), QStringLiteral("555-555-5555 x55555") }, { QStringLiteral("Folder"), veryLong } };
        // The Name column may shrink on narrow paper, but not below the width of this shorter
        // sample.
        table.columns.first().readableSample = QStringLiteral("Someone Someone");
        break;
    }
    for (int r = 0; r < model.rowCount(); ++r) {
        // Rows the model has no item for are left out, so the table may have fewer rows than the
        // model.
        const clsItem* item = model.itemAtRow(r);
        if (!item)
            continue;
        PrintRow row;
        row.subject = cellText(model, r, kColumnSubject);
        row.checked = item->Done == 1;
        row.kind = item->priority;
        const qint32 c = ItemKindColour(item->priority);
        // ItemKindColour packs red in the low byte, then green, then blue: 0x0000FF gives pure red
        // and 0xFF0000 pure blue.
        row.colour = QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        // Bold follows the font the model gives the Subject cell.
        row.bold = model.data(model.index(r, kColumnSubject), Qt::FontRole).value<QFont>().bold();
        if (table.layout == ListLayout::Normal) {
            // The ordinary layout takes Date, Time and Folder from the item itself, blank when the
            // item has no date or no time. Other layouts copy the model's cells from
            // kColumnFirstText on, one per column.
            row.texts = { item->HasDate == 1 ? item->GetDates() : QString(),
                item->hasTime == 1 ? item->GetTimes() : QString(), item->Project };
        } else {
            for (int k = 0; k < table.columns.size(); ++k)
                row.texts << cellText(model, r, kColumnFirstText + k);
        }
        table.rows << row;
    }
    return table;
}

int PrintTablePages(QPainter& painter, QPrinter& printer, const PrintTable& table, const QFont& listFont,
    int rowHeight, double now)
{
    if (table.rows.isEmpty())
        return 0;
    TwipPainter tp(painter, devicePerTwip(printer), listFont);
    const QSizeF page = pageTwips(printer);
    const double pw = page.width();
    const double ph = page.height();
    // h is the row height. b is the bottom of the head row and the top of the first data row, six
    // rows down. A new page starts once a row's top would pass c, so the last row ends at most 2h
    // above the bottom, clear of the page number at ph - h.
    const double h = rowHeight;
    const double b = 6 * h;
    const double c = ph - 3 * h;
    const bool normal = table.layout == ListLayout::Normal;
    const int n = static_cast<int>(table.columns.size());

    // Widths: the widest of the bold header and the column's texts, capped.
    QList<double> widths(n, 0);
    for (int k = 0; k < n; ++k) {
        const PrintColumn& col = table.columns[k];
        setListFont(tp, listFont, true, Qt::black);
        double w = tp.textWidth(col.header);
        setListFont(tp, listFont, false, Qt::black);
        // value(k) yields an empty string when a row has fewer texts than there are columns.
        for (const PrintRow& row : table.rows)
            w = std::max(w, tp.textWidth(row.texts.value(k)));
        // Example: Address with capFactor 6 stops at six widths of "Address", however long the
        // addresses are.
        if (!col.capSample.isEmpty())
            w = std::min(w, tp.textWidth(col.capSample) * col.capFactor);
        widths[k] = w;
    }
    // On narrow paper the columns give up width down to their headers (the
    // Name column down to a readable name) so that the Subject keeps a
    // readable width too and no heading runs into the next.
    setListFont(tp, listFont, false, Qt::black);
    double subjectNeed = 0;
    for (const PrintRow& row : table.rows)
        subjectNeed = std::max(subjectNeed, tp.textWidth(row.subject));
    // When working out how much room the other columns may keep, the Subject claims at most the
    // width of "Someone Someone".
    subjectNeed = std::min(subjectNeed, tp.textWidth(QStringLiteral("Someone Someone")));
    // room is the page width less the right margin 300, the 3h + 225 that subjectWidth below also
    // subtracts, the Subject's need and a 150 gap per column.
    const double room = pw - 300 - 3 * h - 225 - subjectNeed - 150.0 * n;
    double total = 0;
    for (double w : widths)
        total += w;
    if (total > room && n > 0) {
        QList<double> floors(n, 0);
        double slack = 0;
        for (int k = 0; k < n; ++k) {
            setListFont(tp, listFont, true, Qt::black);
            floors[k] = tp.textWidth(table.columns[k].header);
            setListFont(tp, listFont, false, Qt::black);
            if (!table.columns[k].readableSample.isEmpty())
                floors[k] = std::max(floors[k], tp.textWidth(table.columns[k].readableSample));
            floors[k] = std::min(floors[k], widths[k]);
            slack += widths[k] - floors[k];
        }
        // Each column gives up width in proportion to its slack and never goes below its floor.
        // Example: widths 1000 and 800, floors 600 and 500, room 1450: slack is 700 and cut 350,
        // so the widths become 800 and 650, which total 1450.
        const double cut = std::min(total - room, slack);
        // A slack of 0 means every column is already at its floor; the loop is then skipped, so
        // there is no division by zero.
        for (int k = 0; k < n && slack > 0; ++k)
            widths[k] -= (widths[k] - floors[k]) * cut / slack;
    }

    // Starts, right to left from the Folder column.
    QList<double> starts(n, 0);
    double right = pw - 300;
    for (int k = n - 1; k >= 0; --k) {
        // Each column is followed by a 150-twip gap, so starts[k] + widths[k] is 150 left of the
        // next start, and the last column ends 150 left of pw - 300.
        starts[k] = right - widths[k] - 150;
        right = starts[k];
    }
    const double subjectHeader = 300 + h + 75;
    const double subjectText = 300 + 2 * h + 75;
    // The Subject takes what the columns leave; with no columns it reaches the right margin.
    const double subjectWidth = (n > 0 ? starts[0] : pw - 300) - 3 * h - 225;

    auto columnRules = [&](double top, double bottom) {
        // Column rules sit 75 twips left of each column's start, halfway into the gap before it.
        for (int k = 0; k < n; ++k)
            tp.line(starts[k] - 75, top, starts[k] - 75, bottom, kCyan);
    };

    int pageNumber = 0;
    double t = 0;
    for (int r = 0; r < table.rows.size(); ++r) {
        // A page is begun before the first row and whenever the previous row ended past c. newPage
        // is skipped for the first page, which the printer already has.
        if (r == 0 || t > c) {
            if (pageNumber > 0)
                printer.newPage();
            ++pageNumber;
            // Fills first, then lines and text over them.
            tp.fill(300, b - h, pw - 605, h, kHeaderGrey);
            // The head band spans x 300 to pw - 305, the same right edge as each row's right rule.
            tp.outline(300, b - h, pw - 605, h, Qt::black);
            setListFont(tp, listFont, true, Qt::black);
            // Each header may use 75 twips beyond its column's width, reaching halfway into the
            // gap after it.
            for (int k = 0; k < n; ++k)
                tp.text(starts[k], b - h + 25, fitPrintText(tp, table.columns[k].header, widths[k] + 75));
            tp.text(subjectHeader, b - h + 25, QStringLiteral("Subject"));
            tp.line(300, b, pw - 300, b, kCyan);
            columnRules(b - h, b);
            tp.setFont(18, true, Qt::black);
            // The title is centred in 18-point bold on the third row; floor keeps positions on
            // whole twips.
            tp.text(std::floor(pw / 2) - std::floor(tp.textWidth(table.title) / 2), 3 * h, table.title);
            setListFont(tp, listFont, false, Qt::black);
            const QString date = FormatLongDate(now);
            // Date and time are right-aligned to the right margin on the first and second rows.
            tp.text(pw - 300 - tp.textWidth(date), h, date);
            const QString time = FormatMediumTime(now);
            tp.text(pw - 300 - tp.textWidth(time), 2 * h, time);
            const QString number = QStringLiteral("- %1 -").arg(pageNumber);
            tp.text(std::floor(pw / 2) - std::floor(tp.textWidth(number) / 2), ph - h, number);
            // The first data row on each page starts right under the head row.
            t = b;
        }
        const PrintRow& row = table.rows[r];
        // This rule closes the check cell between x 300 and 300 + h; a done item gets an X across
        // that cell.
        tp.line(300 + h, t, 300 + h, t + h, Qt::black);
        if (row.checked) {
            tp.line(300, t, 300 + h, t + h, Qt::black);
            tp.line(300 + h, t, 300, t + h, Qt::black);
        }
        const QIcon icon = ItemIcons::KindIcon(row.kind);
        if (!icon.isNull()) {
            const QRect target = tp.rect(300 + h, t, h, h);
            // The icon is rendered at 64 by 64 pixels and scaled into the h-by-h cell after the
            // check cell.
            painter.drawPixmap(target, icon.pixmap(64, 64));
        }
        setListFont(tp, listFont, row.bold, row.colour);
        tp.text(subjectText, t + 25, fitPrintText(tp, row.subject, subjectWidth));
        for (int k = 0; k < n; ++k) {
            const QString text = row.texts.value(k);
            if (normal) {
                if (k == n - 1) {
                    // In the ordinary layout the last column, Folder, prints unfitted and
                    // left-aligned.
                    tp.text(starts[k], t + 25, text);
                } else {
                    // Date and time end 150 left of the next column's start.
                    const QString fitted = fitPrintText(tp, text, widths[k]);
                    // That point is where this column's width ends, so the fitted text is
                    // right-aligned within its column.
                    tp.text(starts[k + 1] - 150 - tp.textWidth(fitted), t + 25, fitted);
                }
            } else {
                // In Webs and Contacts the last column may run on to the right margin rather than
                // stop at its own width.
                const double width = k == n - 1 ? pw - 300 - starts[k] : widths[k];
                tp.text(starts[k], t + 25, fitPrintText(tp, text, width));
            }
        }
        // Cyan rules run under the row and at both sides; the right one, at pw - 305, meets the
        // head band's edge.
        tp.line(300, t + h, pw - 300, t + h, kCyan);
        tp.line(300, t, 300, t + h, kCyan);
        tp.line(pw - 305, t, pw - 305, t + h, kCyan);
        columnRules(t, t + h);
        t += h;
    }
    // The count of pages printed, including the first.
    return pageNumber;
}

void PrintCalendarPage(QPainter& painter, QPrinter& printer, const CalendarMonth& month, clsItems& items,
    const ViewContext& ctx, const QFont& listFont)
{
    TwipPainter tp(painter, devicePerTwip(printer), listFont);
    const QSizeF page = pageTwips(printer);
    const double x0 = 500;
    const double y0 = 1300;
    const double w = page.width() - 500 - x0;
    const double h = page.height() - 500 - y0;
    // The grid has seven columns and six rows, with cell sizes rounded to whole twips: a grid
    // 10000 twips wide gives columns of 1429.
    const double cw = std::lround(w / 7);
    const double ch = std::lround(h / 6);
    const double band = CalendarView::kBand;
    const double lineHeight = CalendarView::kLine;
    static const char* const weekdays[]
        = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };

    // An 875-twip band above the grid holds the month title and the weekday names.
    tp.fill(x0, y0 - 875, w, 875, kLightBlue);
    tp.outline(x0, y0 - 875, w, 875, Qt::black);
    tp.setFont(24, true, Qt::black);
    const QString title = month.Title();
    tp.text(x0 + std::floor(w / 2) - std::floor(tp.textWidth(title) / 2), y0 - 825, title);
    tp.setFont(10, false, Qt::black);
    for (int k = 1; k <= 7; ++k) {
        const QString name = QLatin1String(weekdays[k - 1]);
        // x0 + cw*k - cw/2 is the centre of column k - 1, and the name is centred on it.
        tp.text(x0 + cw * k - std::floor(cw / 2) - std::floor(tp.textWidth(name) / 2), y0 - 250, name);
    }

    for (int n = 1; n <= CalendarMonth::kCells; ++n) {
        const double x = x0 + CalendarMonth::Column(n) * cw;
        const double y = y0 + CalendarMonth::Row(n) * ch;
        const QDate d = month.CellDay(n);
        const bool inMonth = month.InMonth(d);
        // Days outside the month are shaded like the band; every cell then gets a light blue
        // strip, band high, across its top.
        tp.fill(x, y, cw, ch, inMonth ? QColor(Qt::white) : kLightBlue);
        tp.fill(x, y, cw, band, kLightBlue);
    }
    // Outlines after every fill: neighbours share their edges.
    for (int n = 1; n <= CalendarMonth::kCells; ++n) {
        const double x = x0 + CalendarMonth::Column(n) * cw;
        const double y = y0 + CalendarMonth::Row(n) * ch;
        const QDate d = month.CellDay(n);
        const bool inMonth = month.InMonth(d);
        tp.outline(x, y, cw, ch, Qt::black);
        const qint16 phase = MoonPhase(DateToDouble(d));
        // Only phases 3 and 1 get a disc, white for 3 and grey for 1, centred in the cell's band.
        if (phase == 3 || phase == 1)
            tp.disc(x + std::floor(band / 2), y + band / 2 - 5, std::floor(band / 2) - 50,
                phase == 3 ? QColor(Qt::white) : QColor(128, 128, 128), QColor(66, 66, 66));
        // Days of the month are bold black; days of the neighbouring months are plain blue.
        tp.setFont(12, inMonth, inMonth ? QColor(Qt::black) : QColor(Qt::blue));
        const QString number = QString::number(d.day());
        // The day number sits 25 twips in from the cell's right edge.
        tp.text(x + cw - tp.textWidth(number) - 25, y - 20, number);
    }

    for (const CalendarLine& l : CalendarLines(items, month, ctx)) {
        if (ch <= band + (l.line + 1) * lineHeight)
            continue;
        const clsItem& item = *items.Item(l.index);
        const double x = x0 + CalendarMonth::Column(l.cell) * cw;
        const double top = y0 + CalendarMonth::Row(l.cell) * ch + band + l.line * lineHeight;
        // A selected item gets a blue fill behind its line, inset 20 twips on each side.
        if (item.calSelected != 0)
            tp.fill(x + 20, top, cw - 40, lineHeight, QColor(128, 128, 255));
        // A selected item keeps its kind colour on paper.
        tp.setFont(9, CalendarKindBold(item.priority), CalendarKindColour(item.priority));
        // The text is fitted into the cell's width less its 40-twip left inset.
        tp.text(x + 40, top, fitPrintText(tp, CalendarLineText(item, l.startDay), cw - 40));
    }

    // A heavier outline, width 4, frames the band and grid together; it is drawn last, over the
    // cell edges.
    tp.outline(x0, y0 - 875, w, h + 875, Qt::black, 4);
}
