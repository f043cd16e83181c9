#pragma once

#include "model/CalendarMonth.h"
#include "model/ViewRules.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class ItemListModel;
class QPainter;
class QPrinter;
class clsItems;

// One printed row: the Subject text and the right-hand columns' texts
// (left to right), as the list shows them.
struct PrintRow
{
    QString subject;
    QStringList texts;
    bool checked = false;
    bool bold = false;
    QColor colour = Qt::black;
    QString kind;
};

// A right-hand column: header and the sample text whose width caps it
// (times a factor); no sample, no cap. On paper too narrow for every column
// a column shrinks down to its header, or to its readable sample if wider.
struct PrintColumn
{
    QString header;
    QString capSample;
    int capFactor = 1;
    QString readableSample {};
};

// The ruled table of a list view: the ordinary item table, Webs or Contacts.
struct PrintTable
{
    QString title;
    ListLayout layout = ListLayout::Normal;
    QList<PrintColumn> columns; // left to right
    QList<PrintRow> rows;
};

// The rows of the list as the model shows them (masked passwords included).
PrintTable MakePrintTable(const ItemListModel& model, const QString& folderName);

// Prints the table on the printer's pages through painter (begun on the
// printer), each page with its head, title, date, time and "- n -".
// rowHeight is the list's row height in twips. Returns the pages printed;
// an empty table prints nothing.
int PrintTablePages(QPainter& painter, QPrinter& printer, const PrintTable& table, const QFont& listFont,
    int rowHeight, double now);

// One page: the month of `month` with the items the calendar shows.
void PrintCalendarPage(QPainter& painter, QPrinter& printer, const CalendarMonth& month, clsItems& items,
    const ViewContext& ctx, const QFont& listFont);
