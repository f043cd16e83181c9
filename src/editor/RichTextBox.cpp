#include "editor/RichTextBox.h"

#include <QApplication>

#include "editor/RtfReader.h"
#include "editor/RtfWriter.h"
#include "storage/Cp1252.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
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
    // setPlainText, setHtml and clear change the text with undo switched off
    // and then mark it unmodified: what they leave is edited all the same.
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int, int) {
        if (!document()->isUndoRedoEnabled())
            m_replaced = true;
    });
}

QString RichTextBox::TextRTF() const
{
    if (!IsEdited())
        return m_loadedRtf;
    return DocumentToRtf(*document());
}

bool RichTextBox::IsEdited() const
{
    // Qt clears the flag again when every edit is undone.
    return m_replaced || document()->isModified();
}

void RichTextBox::MarkUnedited()
{
    document()->clearUndoRedoStacks();
    document()->setModified(false);
    m_replaced = false;
}

void RichTextBox::setTextRTF(const QString& rtf)
{
    // Long notes take a while to read: the user sees that the window works.
    const bool busy = rtf.size() >= kBusyNotesLength;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    RtfToDocument(rtf, document());
    m_loadedRtf = rtf;
    document()->setModified(false);
    m_replaced = false;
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
        // RTF is 7-bit text; the reader decodes any byte beyond by the
        // code page the RTF names.
        const QString rtf = Cp1252ToString(data.constData(), data.size());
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
