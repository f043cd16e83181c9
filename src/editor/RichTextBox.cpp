#include "editor/RichTextBox.h"

#include <QApplication>

#include "editor/RtfReader.h"
#include "editor/RtfWriter.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace {
const QString kRtfMime = QStringLiteral("text/rtf");
const QString kRtfMimeAlt = QStringLiteral("application/rtf");
}

RichTextBox::RichTextBox(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(true);
    setTabChangesFocus(false);
    setBackColor(0xFFFFFF);
}

QString RichTextBox::TextRTF() const
{
    return DocumentToRtf(*document());
}

void RichTextBox::setTextRTF(const QString& rtf)
{
    // Long notes take a while to read: the user sees that the window works.
    const bool busy = rtf.size() >= kBusyNotesLength;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    RtfToDocument(rtf, document());
    moveCursor(QTextCursor::Start);
    if (busy)
        QApplication::restoreOverrideCursor();
}

QString RichTextBox::Text() const
{
    return toPlainText();
}

QColor RichTextBox::ColourFromValue(qint32 value)
{
    if (value < 0 || value > 0xFFFFFF)
        return QColor(Qt::white);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

qint32 RichTextBox::ValueFromColour(const QColor& colour)
{
    return colour.red() + 256 * colour.green() + 65536 * colour.blue();
}

void RichTextBox::setBackColor(qint32 colour)
{
    m_backColor = colour;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ColourFromValue(colour));
    setPalette(pal);
}

bool RichTextBox::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasFormat(kRtfMime) || source->hasFormat(kRtfMimeAlt) || source->hasText();
}

void RichTextBox::insertFromMimeData(const QMimeData* source)
{
    QTextCursor cursor = textCursor();
    const QString format = source->hasFormat(kRtfMime) ? kRtfMime : kRtfMimeAlt;
    if (source->hasFormat(format)) {
        const QByteArray data = source->data(format);
        // RTF is 7-bit text; anything beyond is read as Latin-1 bytes.
        const QString rtf = QString::fromLatin1(data);
        if (LooksLikeRtf(rtf)) {
            cursor.insertFragment(RtfToFragment(rtf));
            setTextCursor(cursor);
            return;
        }
    }
    if (source->hasText()) {
        cursor.insertText(source->text());
        setTextCursor(cursor);
    }
}

QMimeData* RichTextBox::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    const QTextCursor cursor = textCursor();
    data->setText(cursor.selection().toPlainText());
    data->setData(kRtfMime, FragmentToRtf(cursor.selection()).toLatin1());
    return data;
}

void RichTextBox::focusInEvent(QFocusEvent* e)
{
    QTextEdit::focusInEvent(e);
    Q_EMIT focusGained();
}

void RichTextBox::focusOutEvent(QFocusEvent* e)
{
    QTextEdit::focusOutEvent(e);
    Q_EMIT focusLost();
}
