#pragma once

#include <QString>

class QPrinter;
class QTextDocument;

// Prints doc on the printer page by page. Returns what went wrong, or an
// empty text once every page reached the printer or the file: a printer
// that cannot start, a page that cannot begin, a file that cannot be written
// (a full disk, a missing folder) are all reported, none passes for success.
QString PrintNotesDocument(const QTextDocument& doc, QPrinter& printer);
