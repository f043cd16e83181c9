#include "EditorTestSupport.h"
#include "TestSupport.h"

#include "app/FormRegistry.h"
#include "editor/EditorHost.h"
#include "editor/RichTextBox.h"
#include "editor/RtfReader.h"
#include "editor/RtfWriter.h"
#include "editor/frmEdit.h"
#include "model/RtfText.h"
#include "model/clsItems.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QClipboard>
#include <QScrollBar>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QtTest>

#include <functional>
#include <memory>

// Long notes: read in the background while the editor already shows their
// first paragraphs, never cut short by an edit or a save meanwhile, long
// numbered lists numbered without a gap, and large pastes.

namespace {
const QString kHead = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                                     "{\\colortbl ;\\red200\\green0\\blue0;}"
                                     "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0}\\listid1}"
                                     "{\\list\\listtemplateid2{\\listlevel\\levelnfc4}\\listid2}}"
                                     "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}"
                                     "\\f0\\fs20 ");

QString paragraph(int i)
{
    return QStringLiteral("Paragraph %1 with {\\b bold} and {\\cf1 red} words.").arg(i);
}

// Notes of count paragraphs; every tenth an item of list 1 and, with two
// lists, every tenth but five an item of list 2.
QString notes(int count, bool twoLists = false)
{
    QString rtf = kHead;
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 0)
            rtf += QStringLiteral("\\pard\\ls1 ");
        else if (twoLists && i % 10 == 5)
            rtf += QStringLiteral("\\pard\\ls2 ");
        else
            rtf += QStringLiteral("\\pard ");
        rtf += paragraph(i) + QStringLiteral("\\par\r\n");
    }
    return rtf + QLatin1Char('}');
}

QString plain(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("Paragraph %1 with bold and red words.").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// Notes long enough to be read in the background.
constexpr int kLong = 8000;

// The numbers the items of each list show, in the order of the text.
QList<QStringList> listNumbers(const QTextDocument& doc)
{
    QList<const QTextList*> lists;
    QList<QStringList> numbers;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextList* list = b.textList();
        if (!list)
            continue;
        qsizetype i = lists.indexOf(list);
        if (i < 0) {
            lists << list;
            numbers << QStringList();
            i = lists.size() - 1;
        }
        numbers[i] << list->itemText(b);
    }
    return numbers;
}

QStringList counting(int count, const std::function<QString(int)>& number)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << number(i) + QLatin1Char('.');
    return out;
}
} // namespace

class TestNotesLarge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { UseEditorTestFont(); }
    void init()
    {
        m_home = std::make_unique<TempDataHome>();
        m_messages = std::make_unique<MessageQueue>();
        ResetEditorTestState(QDateTime(QDate(2024, 6, 10), QTime(9, 15, 0)));
    }
    void cleanup()
    {
        App().Running = false;
        FormRegistry::UnloadAfter(0);
        editorHost() = EditorHost();
        Clock::reset();
        m_messages.reset();
        m_home.reset();
    }

    void longListsNumberWithoutGaps_data();
    void longListsNumberWithoutGaps();
    void listsReadWholeStillFollowEdits();
    void firstParagraphsAreTheWholeReadsStart();
    void editorShowsNotesAtOnceAndTheRestAfter();
    void editsWhileReadingKeepTheWholeNotes_data();
    void editsWhileReadingKeepTheWholeNotes();
    void otherNotesWhileReading();
    void largePasteIsOneUndoStep();
    void showForLooking();

private:
    frmEdit* open(const QString& rtf);
    std::unique_ptr<clsItem> closeAndTake(frmEdit* form);

    std::unique_ptr<TempDataHome> m_home;
    std::unique_ptr<MessageQueue> m_messages;
};

frmEdit* TestNotesLarge::open(const QString& rtf)
{
    App().Running = true;
    auto item = std::make_unique<clsItem>();
    item->Init(QStringLiteral("My Folders"));
    item->subject = QStringLiteral("Long notes");
    item->RichString = rtf;
    frmEdit* form = frmEdit::OpenItem(std::move(item));
    if (!ActivateWindow(form))
        return nullptr;
    return form;
}

// Enter in the subject closes the window and saves the item.
std::unique_ptr<clsItem> TestNotesLarge::closeAndTake(frmEdit* form)
{
    QPointer<frmEdit> guard(form);
    QTest::mouseClick(form->SubjectT, Qt::LeftButton);
    QTest::keyClick(form->SubjectT, Qt::Key_Return);
    if (!QTest::qWaitFor([&] { return guard.isNull(); }))
        return nullptr;
    return TakeOnlyItem();
}

void TestNotesLarge::longListsNumberWithoutGaps_data()
{
    QTest::addColumn<bool>("twoLists");
    QTest::addColumn<bool>("whole");
    QTest::newRow("one list, editor's document") << false << true;
    QTest::newRow("two lists in turn, editor's document") << true << true;
    QTest::newRow("two lists in turn, any document") << true << false;
}

// A list broken by other paragraphs is one list, numbered on from item to
// item to the end, however it was read; and it is written back as one.
void TestNotesLarge::longListsNumberWithoutGaps()
{
    QFETCH(bool, twoLists);
    QFETCH(bool, whole);
    const int paragraphs = 6000;
    const QString rtf = notes(paragraphs, twoLists);
    std::unique_ptr<QTextDocument> doc;
    if (whole) {
        doc = RtfToNewDocument(rtf);
    } else {
        doc = std::make_unique<QTextDocument>();
        RtfToDocument(rtf, doc.get());
    }
    QCOMPARE(doc->blockCount(), paragraphs);
    QCOMPARE(doc->toPlainText(), plain(paragraphs));
    const QList<QStringList> numbers = listNumbers(*doc);
    QCOMPARE(numbers.size(), twoLists ? 2 : 1);
    QCOMPARE(numbers[0], counting(paragraphs / 10, [](int i) { return QString::number(i); }));
    if (twoLists) {
        // levelnfc4: lower-case letters.
        QCOMPARE(numbers[1].size(), paragraphs / 10);
        QCOMPARE(numbers[1].first(), QStringLiteral("a."));
        QCOMPARE(numbers[1][26], QStringLiteral("aa."));
    }

    std::unique_ptr<QTextDocument> again = RtfToNewDocument(DocumentToRtf(*doc));
    QCOMPARE(again->toPlainText(), doc->toPlainText());
    QCOMPARE(listNumbers(*again), numbers);
}

// Once read, a list is an ordinary list again: an item added or removed in
// the middle renumbers those after it.
void TestNotesLarge::listsReadWholeStillFollowEdits()
{
    std::unique_ptr<QTextDocument> doc = RtfToNewDocument(notes(2000));
    QTextList* list = doc->begin().textList();
    QVERIFY(list);
    QCOMPARE(list->count(), 200);

    // A new item after the 100th: Enter at its end.
    QTextCursor c(list->item(99));
    c.movePosition(QTextCursor::EndOfBlock);
    c.insertBlock();
    c.insertText(QStringLiteral("new item"));
    QCOMPARE(c.block().textList(), list);
    QCOMPARE(list->count(), 201);
    QCOMPARE(list->itemText(c.block()), QStringLiteral("101."));
    QCOMPARE(list->itemText(list->item(200)), QStringLiteral("201."));

    // The 10th item leaves the list.
    const QTextBlock tenth = list->item(9);
    list->remove(tenth);
    QCOMPARE(list->count(), 200);
    QVERIFY(!tenth.textList());
    QCOMPARE(list->itemText(list->item(9)), QStringLiteral("10."));
    QCOMPARE(list->item(9).text(), QStringLiteral("Paragraph 100 with bold and red words."));
    QCOMPARE(listNumbers(*doc).first(), counting(200, [](int i) { return QString::number(i); }));
}

// What the editor shows before the rest is read is the start of the whole:
// the same paragraphs with the same formats, so that nothing moves when the
// rest arrives.
void TestNotesLarge::firstParagraphsAreTheWholeReadsStart()
{
    const QString rtf = notes(500, true);
    QTextDocument head;
    RtfReadOptions options;
    options.maxParagraphs = 120;
    RtfToDocument(rtf, &head, options);
    std::unique_ptr<QTextDocument> whole = RtfToNewDocument(rtf);
    QCOMPARE(head.blockCount(), 120);
    QTextBlock a = head.begin();
    QTextBlock b = whole->begin();
    for (int i = 0; i < 120; ++i, a = a.next(), b = b.next()) {
        QCOMPARE(a.text(), b.text());
        QCOMPARE(a.position(), b.position());
        QCOMPARE(a.blockFormat().indent(), b.blockFormat().indent());
        QCOMPARE(a.textList() != nullptr, b.textList() != nullptr);
        if (a.textList())
            QCOMPARE(a.textList()->itemText(a), b.textList()->itemText(b));
        QCOMPARE(a.begin().fragment().charFormat().fontWeight(), b.begin().fragment().charFormat().fontWeight());
    }
    // Plain text notes likewise.
    QTextDocument plainHead;
    RtfToDocument(plain(500), &plainHead, options);
    QCOMPARE(plainHead.toPlainText(), plain(120));
}

// Long notes: the window opens with their first paragraphs and a progress
// bar; the rest arrives without a key pressed, the bar goes, and the notes
// are saved as they came.
void TestNotesLarge::editorShowsNotesAtOnceAndTheRestAfter()
{
    const QString rtf = notes(kLong);
    QVERIFY(rtf.size() >= RichTextBox::kBusyNotesLength);
    frmEdit* form = open(rtf);
    QVERIFY(form);
    RichTextBox* box = form->RichTextBox1;
    auto* progress = box->findChild<QProgressBar*>(QStringLiteral("notesProgress"));
    QVERIFY(progress);
    QVERIFY(box->IsLoading());
    QVERIFY(progress->isVisible());
    // Below the text, not over it.
    QVERIFY(!progress->geometry().intersects(box->viewport()->geometry()));
    const int shownHeight = box->viewport()->height();
    QCOMPARE(box->document()->blockCount(), RichTextBox::kHeadParagraphs);
    QVERIFY(plain(kLong).startsWith(box->toPlainText()));

    // A key that only moves the cursor does not wait.
    QTest::keyClick(box, Qt::Key_Down);
    QVERIFY(box->IsLoading());
    QCOMPARE(box->textCursor().blockNumber(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(!box->IsLoading(), 30000);
    QVERIFY(!progress->isVisible());
    QVERIFY(box->viewport()->height() > shownHeight);
    QCOMPARE(box->toPlainText(), plain(kLong));
    QCOMPARE(box->textCursor().blockNumber(), 1);
    QCOMPARE(listNumbers(*box->document()).first().size(), kLong / 10);
    QVERIFY(!box->IsEdited());
    // Nothing undoes the arrival of the rest.
    QVERIFY(!box->document()->isUndoAvailable());

    std::unique_ptr<clsItem> saved = closeAndTake(form);
    QVERIFY(saved);
    QCOMPARE(saved->RichString, rtf);
}

void TestNotesLarge::editsWhileReadingKeepTheWholeNotes_data()
{
    QTest::addColumn<std::function<void(frmEdit*)>>("edit");
    QTest::addColumn<QString>("start"); // what the plain text starts with after it
    QTest::addColumn<bool>("settle"); // let the rest arrive before saving

    // A key typed: the rest is read first, then the key goes in.
    QTest::newRow("a key, saved at once") << std::function<void(frmEdit*)>([](frmEdit* form) {
        QTest::keyClick(form->RichTextBox1, Qt::Key_X);
    }) << QStringLiteral("xParagraph 0") << false;
    // Bold from the menu on the first word.
    QTest::newRow("bold from the menu") << std::function<void(frmEdit*)>([](frmEdit* form) {
        QTest::keyClick(form->RichTextBox1, Qt::Key_Right, Qt::ShiftModifier);
        form->Menu.value(QStringLiteral("mnuStyleBold"))->trigger();
    }) << QStringLiteral("Paragraph 0") << false;
    // The first paragraphs changed behind the box's back (as a command that
    // edits the text directly would), saved before the rest arrived.
    QTest::newRow("changed directly, saved at once") << std::function<void(frmEdit*)>([](frmEdit* form) {
        QTextCursor(form->RichTextBox1->document()).insertText(QStringLiteral("Hi "));
    }) << QStringLiteral("Hi Paragraph 0") << false;
    QTest::newRow("changed directly, rest arrived") << std::function<void(frmEdit*)>([](frmEdit* form) {
        QTextCursor(form->RichTextBox1->document()).insertText(QStringLiteral("Hi "));
    }) << QStringLiteral("Hi Paragraph 0") << true;
}

// Whatever is edited while the rest is read, and whenever the window is
// then closed, the saved notes hold every paragraph and the edit.
void TestNotesLarge::editsWhileReadingKeepTheWholeNotes()
{
    QFETCH(std::function<void(frmEdit*)>, edit);
    QFETCH(QString, start);
    QFETCH(bool, settle);
    frmEdit* form = open(notes(kLong));
    QVERIFY(form);
    RichTextBox* box = form->RichTextBox1;
    QVERIFY(box->IsLoading());
    box->setFocus();
    edit(form);
    if (settle)
        QTRY_VERIFY_WITH_TIMEOUT(!box->IsLoading(), 30000);
    QVERIFY(box->IsEdited());

    std::unique_ptr<clsItem> saved = closeAndTake(form);
    QVERIFY(saved);
    QTextDocument doc;
    RtfToDocument(saved->RichString, &doc);
    const QString expected = plain(kLong).mid(QStringLiteral("Paragraph 0").size()).prepend(start);
    QCOMPARE(doc.toPlainText().size(), expected.size());
    QCOMPARE(doc.toPlainText(), expected);
    // The list still counts every item.
    QCOMPARE(listNumbers(doc).first().size(), kLong / 10);
}

// Other notes given while the first are still read replace them; the first
// never arrive.
void TestNotesLarge::otherNotesWhileReading()
{
    RichTextBox box;
    box.show();
    box.setTextRTF(notes(kLong));
    QVERIFY(box.IsLoading());
    const QString other = notes(kLong + 10);
    box.setTextRTF(other);
    QVERIFY(box.IsLoading());
    QTRY_VERIFY_WITH_TIMEOUT(!box.IsLoading(), 30000);
    QCOMPARE(box.toPlainText(), plain(kLong + 10));
    QCOMPARE(box.TextRTF(), other);
    // Short notes stop a read at once.
    box.setTextRTF(notes(kLong));
    box.setTextRTF(notes(3));
    QVERIFY(!box.IsLoading());
    QTest::qWait(50);
    QCOMPARE(box.toPlainText(), plain(3));
}

// Pasting much text puts all of it in, shows where it ends, and one Undo
// takes it all away again.
void TestNotesLarge::largePasteIsOneUndoStep()
{
    frmEdit* form = open(notes(3));
    QVERIFY(form);
    RichTextBox* box = form->RichTextBox1;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End);
    const QString before = box->toPlainText();
    const QString text = plain(20000);
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);

    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box->toPlainText().size(), before.size() + text.size());
    QVERIFY(box->toPlainText().startsWith(QStringLiteral("Paragraph 0 with bold and red words.Paragraph 0")));
    QCOMPARE(box->textCursor().position(), QStringLiteral("Paragraph 0 with bold and red words.").size() + text.size());
    // Laid out again for the window's width.
    QVERIFY(box->document()->pageSize().width() > 0);
    QVERIFY(box->document()->size().height() > box->viewport()->height());
    // The view follows the cursor to the end of what came in.
    QTRY_VERIFY(box->verticalScrollBar()->value() > 0);
    QVERIFY(box->viewport()->rect().intersects(box->cursorRect()));

    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), before);
}

void TestNotesLarge::showForLooking()
{
    const int paragraphs = qEnvironmentVariableIntValue("ND_NOTES_LOOK");
    if (paragraphs <= 0)
        QSKIP("set ND_NOTES_LOOK to a number of paragraphs to look at the editor reading them");
    auto item = std::make_unique<clsItem>();
    item->Init(QStringLiteral("My Folders"));
    item->subject = QStringLiteral("Long notes");
    item->RichString = notes(paragraphs);
    item->ItemTabSelected = 2;
    frmEdit* form = frmEdit::OpenItem(std::move(item));
    form->move(40, 30);
    QVERIFY(ActivateWindow(form));
    QTest::qWait(qEnvironmentVariableIntValue("ND_NOTES_LOOK_SECONDS") * 1000);
}

QTEST_MAIN(TestNotesLarge)
#include "test_notes_large.moc"
