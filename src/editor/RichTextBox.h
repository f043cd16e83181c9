#pragma once

#include <QTextEdit>
#include <QtGlobal>

// The notes control: a QTextEdit that reads and writes RTF and has one
// background colour for the whole text. The clipboard carries the notes as
// RTF and plain text; pasted rich text is taken from RTF only, so what
// arrives can always be stored.
class RichTextBox : public QTextEdit
{
    Q_OBJECT
public:
    explicit RichTextBox(QWidget* parent = nullptr);

    // The notes as RTF: exactly the text given to setTextRTF while nothing
    // was edited (what this reader leaves out, such as pictures, tables and
    // link targets, is kept), else the notes written anew.
    QString TextRTF() const;
    // Notes of kBusyNotesLength characters or more load under a wait cursor.
    void setTextRTF(const QString& rtf);
    // What the notes show now counts as unedited: for formatting that the
    // window gives notes it opens with.
    void MarkUnedited();
    bool IsEdited() const;
    static constexpr int kBusyNotesLength = 256 * 1024;
    QString Text() const;

    // Colours as stored: red in the low byte. A value outside 0..&HFFFFFF
    // (a system colour of old documents) shows white but is kept as it is.
    qint32 BackColor() const { return m_backColor; }
    void setBackColor(qint32 colour);

    static QColor ColourFromValue(qint32 value);
    static qint32 ValueFromColour(const QColor& colour);

Q_SIGNALS:
    void focusGained();
    void focusLost();

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    qint32 m_backColor = 0xFFFFFF;
    QString m_loadedRtf;
    bool m_replaced = false; // changed other than by undoable edits
};
