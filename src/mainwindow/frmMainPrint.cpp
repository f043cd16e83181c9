/*
 * Prints the current view. A single high-resolution QPrinter, made on first use, is shared by page
 * setup and the print preview. PrintView opens a preview whose paintRequested signal calls
 * PrintPages, which draws either the list as a table or the calendar's month.
 */
#include "mainwindow/frmMain.h"

#include "app/ScreenFit.h"
#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modMessages.h"
#include "mainwindow/CalendarView.h"
#include "mainwindow/ItemListModel.h"
#include "mainwindow/PrintView.h"
#include "mainwindow/Twips.h"
#include "model/clsItems.h"

#include <QAction>
#include <QHeaderView>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyle>
#include <QTableView>
#include <QToolBar>

#include <algorithm>

// Kept for the window's lifetime, so page setup choices carry over to later previews and prints.
QPrinter* frmMain::Printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

void frmMain::PageSetup()
{
    IdleGuard idle;
    QPageSetupDialog dialog(Printer(), this);
    // Cancelling changes nothing and says nothing.
    dialog.exec();
}

void frmMain::PrintView()
{
    IdleGuard idle;
    // The pages are shown first; the preview's Print button asks for the
    // printer and prints them.
    QPrintPreviewDialog preview(Printer(), this);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setWindowTitle(QStringLiteral("Print"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, &frmMain::PrintPages);
    // Large enough to show a page and the whole toolbar, its Print button
    // included, on the screen it opens on.
    const QRect area = AvailableArea(this);
    if (area.isValid()) {
        int toolbar = 0;
        if (const QToolBar* bar = preview.findChild<QToolBar*>())
            toolbar = bar->sizeHint().width() + 2 * preview.style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
        // Width is the toolbar plus two layout margins, or three quarters of the free area if that
        // is wider; height is nine tenths. The result is then bounded to the area, so a 1920×1040
        // area gives 1440×936 unless the toolbar is wider.
        preview.resize(QSize(std::max(toolbar, area.width() * 3 / 4), area.height() * 9 / 10).boundedTo(area.size()));
    }
    preview.exec();
}

void frmMain::PrintPages(QPrinter* printer)
{
    const bool calendar = CurrentView() == ViewCalendar;
    PrintTable table;
    if (!calendar) {
        // The table comes from the rows the list model currently shows, headed by the selected
        // folder's key.
        table = MakePrintTable(*ListModel, m_folders.SelectedKey());
        // An empty list prints nothing.
        if (table.rows.isEmpty())
            return;
    }
    QPainter painter;
    if (!painter.begin(printer)) {
        // Printing to a file names the file in the message; otherwise a generic printer message is
        // shown.
        const QString description = printer->outputFileName().isEmpty()
            ? QStringLiteral("The printer could not start the document")
            : QStringLiteral("The document could not be written to ") + printer->outputFileName();
        ShowMessage(QStringLiteral("Error 1 - ") + description, vbOKCancel | vbCritical,
            QStringLiteral("Printer Error"));
        return;
    }
    const QFont listFont = ListView1->font();
    if (calendar) {
        if (clsItems* items = App().Items.get())
            PrintCalendarPage(painter, *printer, Calendar->Month(), *items, CurrentViewContext(), listFont);
    } else {
        // The list's row height, converted to twips, sets the printed row height.
        const int rowHeight = PixelsToTwipsY(this, ListView1->verticalHeader()->defaultSectionSize());
        PrintTablePages(painter, *printer, table, listFont, rowHeight, Clock::nowDouble());
    }
    painter.end();
}
