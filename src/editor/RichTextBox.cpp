#include "editor/RichTextBox.h"

#include <QApplication>

#include "editor/RtfReader.h"
#include "editor/RtfWriter.h"
#include "storage/Cp1252.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {
const QString kRtfMime = QStringLiteral("text/rtf");
const QString kRtfMimeAlt = QStringLiteral("application/rtf");

// Keys that only move or look: they need not wait for long notes.
bool onlyLooks(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Copy))
        return true;
    switch (e->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}
// Qt lays out what an edit changed there and then, line by line, which for
// megabytes of text takes far longer than the edit. With no page size it lays
// out nothing; giving the size back lays the whole notes out afresh, in
// steps as far as the window needs them.
class LayoutPause
{
public:
    LayoutPause(QTextDocument* doc, qsizetype changed)
        : m_doc(changed >= kLargeEdit ? doc : nullptr)
        , m_size(doc->pageSize())
    {
        if (m_doc)
            m_doc->setPageSize(QSizeF(0, 0));
    }
    ~LayoutPause()
    {
        if (m_doc)
            m_doc->setPageSize(m_size);
    }
    LayoutPause(const LayoutPause&) = delete;
    LayoutPause& operator=(const LayoutPause&) = delete;

private:
    static constexpr qsizetype kLargeEdit = 64 * 1024;
    QTextDocument* m_doc;
    QSizeF m_size;
};
} // namespace

// The whole notes read in a worker thread into a document of its own, which
// the worker hands to the user interface's thread when done.
struct NotesLoad
{
    QString rtf;
    std::atomic<bool> cancel { false };
    std::atomic<int> permille { 0 };
    std::unique_ptr<QTextDocument> doc;
    QThread* thread = nullptr;
    int generation = 0;

    ~NotesLoad()
    {
        cancel = true;
        if (thread) {
            thread->wait();
            delete thread;
        }
    }
};

RichTextBox::RichTextBox(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(true);
    setTabChangesFocus(false);
    setBackColor(0xFFFFFF);
    // Its lists stay quick however long they grow.
    QTextDocument* own = NewNotesDocument(this);
    own->setDefaultFont(document()->defaultFont());
    setDocument(own);
    watchDocument();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("notesProgress"));
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_load)
            m_progress->setValue(m_load->permille.load(std::memory_order_relaxed));
    });
}

RichTextBox::~RichTextBox()
{
    cancelLoad();
}

void RichTextBox::watchDocument()
{
    // setPlainText, setHtml and clear change the text with undo switched off
    // and then mark it unmodified: what they leave is edited all the same.
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int, int) {
        if (!document()->isUndoRedoEnabled())
            m_replaced = true;
        if (m_load)
            m_headEdited = true;
    });
}

void RichTextBox::cancelLoad()
{
    if (!m_load)
        return;
    m_load.reset();
    showProgress(false);
}

void RichTextBox::FinishLoading()
{
    if (!m_load)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_load->thread->wait();
    takeLoaded();
    QApplication::restoreOverrideCursor();
}

void RichTextBox::takeLoaded()
{
    std::unique_ptr<NotesLoad> load = std::move(m_load);
    showProgress(false);
    load->thread->wait();
    std::unique_ptr<QTextDocument> full = std::move(load->doc);
    if (!full)
        return;
    QTextDocument* head = document();
    if (!m_headEdited) {
        // The first paragraphs are the same in both: the cursor, the
        // selection and the scrolled place stay where they are.
        const int anchor = textCursor().anchor();
        const int position = textCursor().position();
        const bool ours = head->parent() == this; // else the control deletes it
        const int v = verticalScrollBar()->value();
        const int h = horizontalScrollBar()->value();
        full->setDefaultFont(head->defaultFont());
        full->setDefaultTextOption(head->defaultTextOption());
        full->setDocumentMargin(head->documentMargin());
        full->setUseDesignMetrics(head->useDesignMetrics());
        full->setModified(false);
        full->setParent(this);
        setDocument(full.release());
        watchDocument();
        if (ours)
            delete head;
        QTextCursor c(document());
        c.setPosition(std::min(anchor, document()->characterCount() - 1));
        c.setPosition(std::min(position, document()->characterCount() - 1), QTextCursor::KeepAnchor);
        setTextCursor(c);
        verticalScrollBar()->setValue(v);
        horizontalScrollBar()->setValue(h);
        m_replaced = false;
        return;
    }
    // The first paragraphs were changed meanwhile: the rest goes after
    // them, starting with the paragraph break that ended them when read.
    QTextCursor rest(full.get());
    rest.setPosition(std::max(0, m_headLength - 1));
    rest.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    const QTextDocumentFragment tail = rest.selection();
    const int firstTail = head->blockCount();
    QTextCursor end(head);
    end.movePosition(QTextCursor::End);
    const bool undo = head->isUndoRedoEnabled();
    head->setUndoRedoEnabled(false);
    {
        LayoutPause pause(head, full->characterCount());
        end.insertFragment(tail);
        // A list that goes on past the first paragraphs goes on numbering:
        // its items in the rest join the list they began in.
        QHash<const QTextList*, QTextList*> joins;
        for (const auto& [list, block] : m_headLists) {
            if (list)
                joins.insert(full->findBlockByNumber(block).textList(), list.data());
        }
        QTextBlock from = full->findBlockByNumber(m_headBlocks);
        for (QTextBlock to = head->findBlockByNumber(firstTail); from.isValid() && to.isValid();
             from = from.next(), to = to.next()) {
            if (QTextList* list = joins.value(from.textList()))
                list->add(to);
        }
    }
    head->setUndoRedoEnabled(undo);
    m_headEdited = false;
}

void RichTextBox::showProgress(bool on)
{
    // The bar gets a strip of its own below the text, so it hides none.
    const int height = std::max(6, fontMetrics().height() / 2);
    setViewportMargins(0, 0, 0, on ? height + 4 : 0);
    m_progress->setVisible(on);
    if (on) {
        m_progress->setValue(0);
        placeProgress();
        m_progress->raise();
        m_progressTimer->start();
    } else {
        m_progressTimer->stop();
    }
}

void RichTextBox::placeProgress()
{
    const QRect area = viewport()->geometry();
    const int height = std::max(6, fontMetrics().height() / 2);
    m_progress->setGeometry(area.left() + 2, area.bottom() + 3, std::max(40, area.width() / 3), height);
}

void RichTextBox::resizeEvent(QResizeEvent* e)
{
    QTextEdit::resizeEvent(e);
    placeProgress();
}

void RichTextBox::keyPressEvent(QKeyEvent* e)
{
    if (m_load && !onlyLooks(e))
        FinishLoading();
    QTextEdit::keyPressEvent(e);
}

QString RichTextBox::TextRTF() const
{
    if (!IsEdited())
        return m_loadedRtf;
    // Edited while the rest was read: the notes are written whole.
    const_cast<RichTextBox*>(this)->FinishLoading();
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
    cancelLoad();
    m_headEdited = false;
    const bool busy = rtf.size() >= kBusyNotesLength;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    RtfReadOptions head;
    if (busy)
        head.maxParagraphs = kHeadParagraphs;
    RtfToDocument(rtf, document(), head);
    m_loadedRtf = rtf;
    document()->setModified(false);
    m_replaced = false;
    m_headLength = document()->characterCount();
    m_headBlocks = document()->blockCount();
    m_headLists.clear();
    if (busy) {
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
            QTextList* list = b.textList();
            if (list && list->item(0) == b)
                m_headLists.emplace_back(list, b.blockNumber());
        }
    }
    moveCursor(QTextCursor::Start);
    if (busy) {
        QApplication::restoreOverrideCursor();
        // The rest in a document of its own in a worker thread, handed to
        // this thread when read.
        auto load = std::make_unique<NotesLoad>();
        NotesLoad* job = load.get();
        job->rtf = rtf;
        static int generations = 0;
        job->generation = ++generations;
        QThread* gui = thread();
        job->thread = QThread::create([job, gui] {
            RtfReadOptions all;
            all.cancel = &job->cancel;
            all.permille = &job->permille;
            std::unique_ptr<QTextDocument> doc = RtfToNewDocument(job->rtf, all);
            if (job->cancel)
                return;
            doc->moveToThread(gui);
            job->doc = std::move(doc);
        });
        connect(job->thread, &QThread::finished, this, [this, generation = job->generation] {
            if (m_load && m_load->generation == generation)
                takeLoaded();
        });
        m_load = std::move(load);
        showProgress(true);
        job->thread->start(QThread::LowPriority);
    }
}

QString RichTextBox::Text() const
{
    const_cast<RichTextBox*>(this)->FinishLoading();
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
    FinishLoading();
    QTextCursor cursor = textCursor();
    const QString format = source->hasFormat(kRtfMime) ? kRtfMime : kRtfMimeAlt;
    if (source->hasFormat(format)) {
        const QByteArray data = source->data(format);
        // RTF is 7-bit text; the reader decodes any byte beyond by the
        // code page the RTF names.
        const QString rtf = Cp1252ToString(data.constData(), data.size());
        if (LooksLikeRtf(rtf)) {
            const QTextDocumentFragment fragment = RtfToFragment(rtf);
            {
                LayoutPause pause(document(), rtf.size());
                cursor.insertFragment(fragment);
            }
            setTextCursor(cursor);
            return;
        }
    }
    if (source->hasText()) {
        const QString text = source->text();
        {
            LayoutPause pause(document(), text.size());
            cursor.insertText(text);
        }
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
