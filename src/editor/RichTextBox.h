#pragma once

#include <QTextEdit>
#include <QtGlobal>

#include <QPointer>
#include <QTextList>

#include <memory>
#include <utility>
#include <vector>

class QProgressBar;
class QTimer;
struct NotesLoad;

// The notes control: a QTextEdit that reads and writes RTF and has one
// background colour for the whole text. The clipboard carries the notes as
// RTF and plain text; pasted rich text is taken from RTF only, so what
// arrives can always be stored.
//
// Long notes load in two steps: the first paragraphs at once, so that the
// window opens with the notes shown, the whole notes in a worker thread,
// with a progress bar at the foot of the box meanwhile. The first edit, or
// anything that needs the whole text, waits for the rest.
class RichTextBox : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(bool notesLoading READ IsLoading)
public:
    explicit RichTextBox(QWidget* parent = nullptr);
    ~RichTextBox() override;

    // The notes as RTF: exactly the text given to setTextRTF while nothing
    // was edited (what this reader leaves out, such as pictures, tables and
    // link targets, is kept), else the notes written anew.
    QString TextRTF() const;
    // Notes of kBusyNotesLength characters or more load in the background.
    void setTextRTF(const QString& rtf);
    // True while the rest of long notes is being read.
    bool IsLoading() const { return m_load != nullptr; }
    // Waits for the rest of the notes and puts it in place.
    void FinishLoading();
    static constexpr int kHeadParagraphs = 200;
    // What the notes show now counts as unedited: for formatting that the
    // window gives notes it opens with.
    void MarkUnedited();
    bool IsEdited() const;
    static constexpr int kBusyNotesLength = 256 * 1024;
    // The whole notes as plain text (waits for long notes to be read).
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
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void watchDocument();
    void cancelLoad();
    void takeLoaded();
    void showProgress(bool on);
    void placeProgress();

    qint32 m_backColor = 0xFFFFFF;
    QString m_loadedRtf;
    bool m_replaced = false; // changed other than by undoable edits
    std::unique_ptr<NotesLoad> m_load;
    int m_headLength = 0; // characters of the first paragraphs, as read
    int m_headBlocks = 0;
    // The lists of the first paragraphs and the paragraph each begins at.
    std::vector<std::pair<QPointer<QTextList>, int>> m_headLists;
    bool m_headEdited = false;
    QProgressBar* m_progress = nullptr;
    QTimer* m_progressTimer = nullptr;
};
