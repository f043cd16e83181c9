#include "editor/NotesPrinting.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>

#include <memory>

namespace {
// Lays doc out on the device's pages and draws them.
QString paintPages(const QTextDocument& doc, QPagedPaintDevice& device, const QString& startError)
{
    QPainter painter;
    if (!painter.begin(&device))
        return startError;
    const std::unique_ptr<QTextDocument> copy(doc.clone());
    // Laid out for the device, lengths and fonts come out at its resolution.
    copy->documentLayout()->setPaintDevice(&device);
    const QSizeF page = device.pageLayout().paintRectPixels(device.logicalDpiX()).size();
    copy->setPageSize(page);
    const int pages = copy->pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !device.newPage()) {
            painter.end();
            return QStringLiteral("Page %1 could not be started.").arg(i + 1);
        }
        painter.save();
        const QRectF clip(0, i * page.height(), page.width(), page.height());
        painter.translate(0, -clip.top());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        copy->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    if (!painter.end())
        return QStringLiteral("The document could not be finished.");
    return QString();
}

// A file is written whole or reports why not; a device such as a printer
// port is written in place, never replaced by a file.
QString writeOut(const QString& path, const QByteArray& bytes)
{
    const QString failed = QStringLiteral("The file ") + path + QStringLiteral(" could not be written: ");
    const QFileInfo info(path);
    if (!info.exists() || info.isFile()) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return failed + file.errorString();
        return QString();
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return failed + file.errorString();
    file.close();
    if (file.error() != QFileDevice::NoError)
        return failed + file.errorString();
    return QString();
}
} // namespace

QString PrintNotesDocument(const QTextDocument& doc, QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // The PDF writer does not notice a failed write: the pages are made
        // in memory and the file is written and checked afterwards.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(printer.resolution());
            writer.setPageLayout(printer.pageLayout());
            writer.setTitle(printer.docName());
            writer.setCreator(printer.creator());
            const QString error = paintPages(doc, writer, QStringLiteral("The document could not be started."));
            if (!error.isEmpty())
                return error;
        }
        return writeOut(printer.outputFileName(), buffer.data());
    }
    const QString error = paintPages(doc, printer, QStringLiteral("The printer could not start the document."));
    if (!error.isEmpty())
        return error;
    if (printer.printerState() == QPrinter::Error)
        return QStringLiteral("The printer reported an error.");
    return QString();
}
