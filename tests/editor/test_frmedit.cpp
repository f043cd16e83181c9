/*
 * Qt Test suite for the item editor window frmEdit. Most tests build a fully filled clsItem, open
 * it with frmEdit::OpenItem (or Init), drive the widgets with simulated input, close the window,
 * then fetch the stored item with TakeOnlyItem and compare fields. init gives every test a fresh
 * temporary data home, a MessageQueue, a fixed clock and a fixed set of folders. The MessageQueue
 * answers message boxes with queued replies and records what was shown. cleanup unloads every
 * remaining form and resets the host hooks. Data-driven tests pass lambdas through the EditStep
 * and ItemStep column types.
 */
#include "EditorTestSupport.h"
#include "TestSupport.h"
#include "app/FormRegistry.h"
#include "app/core/modApplication.h"
#include "app/core/modDates.h"
#include "editor/BrowserFrame.h"
#include "editor/EditorHost.h"
#include "editor/RichTextBox.h"
#include "editor/frmEdit.h"
#include "integration/WebEngineSetup.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "model/clsStyles.h"
#include "storage/DocumentFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabBar>
#include <QTextCursor>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <functional>

using EditStep = std::function<void(frmEdit*)>;
using ItemStep = std::function<void(clsItem&)>;
// Registering both std::function types lets QTest::addColumn and QFETCH store the per-row lambdas
// in QVariant; without it the data tables would not compile.
Q_DECLARE_METATYPE(EditStep)
Q_DECLARE_METATYPE(ItemStep)

namespace {
// Builds the application's double date value from calendar parts. Time parts default to midnight,
// so at(2024, 3, 5) is the date-only value the untimed rows compare against.
double at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return DateToDouble(QDate(y, m, d), QTime(h, min, s));
}

// Sets every field that differences() compares to a value other than its default, so any field the
// editor drops or rewrites on the way through shows up. Each call gets a fresh ItemKey from
// NewItemKey, so two calls never share a key.
std::unique_ptr<clsItem> fullItem()
{
    auto item = std::make_unique<clsItem>();
    clsItem& r = *item;
    r.ItemKey = NewItemKey();
    r.ItemDate = at(2024, 1, 2, 3, 4, 5);
    r.ItemShared = 0;
    r.subject = QStringLiteral("Dentist & co");
    r.Project = QStringLiteral("Work");
    // Shows as "Task" in the kind combo (controlsShowTheItem).
    r.priority = QString(kKindTask);
    // Not as the editor would write them: unedited, they come back as they are.
    r.RichString = QStringLiteral(
        "{\\rtf1{\\fonttbl{\\f0 DejaVu Serif;}}{\\colortbl ;\\red200\\green0\\blue0;}\\f0\\fs24 Bring the "
        "{\\b\\cf1 X-rays} and \\u8364?20\\par\\qc{\\i centred}\\par}");
    // A custom background that must come back unchanged when the notes are not edited.
    r.RichBackground = RgbColour(255, 250, 240);
    r.HasDate = 1;
    r.hasTime = 1;
    r.Done = 1;
    // Together with the 45-minute length and the "15 Minutes" warning below, this gives the
    // expected alarm: 14:30:15 minus 15 minutes is 14:15:15.
    r.DateStart = at(2024, 3, 5, 14, 30, 15);
    r.xDuration = 45;
    r.RepeatType = QString(kRepeatWeekly);
    r.xReminder = QStringLiteral("15 Minutes");
    // Left at zero so savedItemGetsDateAndAlarm can see the editor compute it on save.
    r.NextAlarm = 0;
    r.WebURL = QStringLiteral("example.org/home");
    r.windowState = 0;
    // controlsShowTheItem expects this value to open the References page.
    r.ItemTabSelected = 5;
    r.WebDefault = 1;
    r.WebUsername = QStringLiteral("pat");
    r.WebPassword = QStringLiteral("s3cret!");
    // Shows as "Three" in lstWebTabs.
    r.WebTabs = 2;
    r.ContactName = QStringLiteral("Pat Example");
    r.ContactStreet = QStringLiteral("1 Main St");
    r.ContactCity = QStringLiteral("Springfield");
    r.ContactState = QStringLiteral("NY");
    r.ContactZip = QStringLiteral("10001");
    r.ContactEmailHome = QStringLiteral("pat@home.example");
    r.ContactEmailWork = QStringLiteral("pat@work.example");
    r.ContactEmailAlt = QStringLiteral("pat@alt.example");
    r.ContactPhoneHome = QStringLiteral("555-0100");
    r.ContactPhoneWork = QStringLiteral("555-0101");
    r.ContactPhoneAlt = QStringLiteral("555-0102");
    r.ContactPhoneCell = QStringLiteral("555-0103");
    r.ContactPhonePager = QStringLiteral("555-0104");
    r.ContactPhoneFax = QStringLiteral("555-0105");
    // duplicateTwice expects only the first snapshot to keep this value; later copies get 0.
    r.QuickLinkIndex = 3;
    // References are added in order; the lists are 1-based, so Item(2) and topLevelItem(1) are
    // "Insurer".
    r.colURLs->Add(QStringLiteral("Maps"), QStringLiteral("https://maps.example/x"));
    r.colURLs->Add(QStringLiteral("Insurer"), QStringLiteral("https://insure.example/"));
    return item;
}

// Snapshot used as the expected result, taken before the editor takes the record over.
std::unique_ptr<clsItem> copyOf(const clsItem& r)
{
    auto c = std::make_unique<clsItem>();
    CopyItemRecord(*c, r);
    return c;
}

// Every field that differs, apart from the two a save always sets anew.
QStringList differences(const clsItem& a, const clsItem& b)
{
    // Failure text, one entry per differing field, so a QVERIFY2 message names every mismatch at
    // once.
    QStringList out;
// Compares one field with == and prints both values through QVariant. ItemDate and NextAlarm are
// deliberately absent from the list below.
#define ND_FIELD(f)                                                                                                   \
    if (!(a.f == b.f))                                                                                                \
        out << QStringLiteral(#f ": ") + QVariant::fromValue(a.f).toString() + QStringLiteral(" vs ")                \
                + QVariant::fromValue(b.f).toString();
    ND_FIELD(ItemKey)
    ND_FIELD(ItemShared)
    ND_FIELD(subject)
    ND_FIELD(Project)
    ND_FIELD(priority)
    ND_FIELD(RichString)
    ND_FIELD(RichBackground)
    ND_FIELD(HasDate)
    ND_FIELD(hasTime)
    ND_FIELD(Done)
    ND_FIELD(DateStart)
    ND_FIELD(xDuration)
    ND_FIELD(RepeatType)
    ND_FIELD(xReminder)
    ND_FIELD(WebURL)
    ND_FIELD(windowState)
    ND_FIELD(ItemTabSelected)
    ND_FIELD(WebDefault)
    ND_FIELD(WebUsername)
    ND_FIELD(WebPassword)
    ND_FIELD(WebTabs)
    ND_FIELD(ContactName)
    ND_FIELD(ContactStreet)
    ND_FIELD(ContactCity)
    ND_FIELD(ContactState)
    ND_FIELD(ContactZip)
    ND_FIELD(ContactEmailHome)
    ND_FIELD(ContactEmailWork)
    ND_FIELD(ContactEmailAlt)
    ND_FIELD(ContactPhoneHome)
    ND_FIELD(ContactPhoneWork)
    ND_FIELD(ContactPhoneAlt)
    ND_FIELD(ContactPhoneCell)
    ND_FIELD(ContactPhonePager)
    ND_FIELD(ContactPhoneFax)
    ND_FIELD(QuickLinkIndex)
#undef ND_FIELD
    const int na = a.colURLs ? a.colURLs->count() : 0;
    // A null URL list counts as empty, so a missing list and an empty one compare equal.
    const int nb = b.colURLs ? b.colURLs->count() : 0;
    // A count mismatch is reported, then only the shared leading entries are compared name by name
    // and URL by URL.
    if (na != nb)
        out << QStringLiteral("colURLs count %1 vs %2").arg(na).arg(nb);
    // clsURLs is indexed from 1 to count().
    for (int i = 1; i <= std::min(na, nb); ++i) {
        if (a.colURLs->Item(i)->name != b.colURLs->Item(i)->name || a.colURLs->Item(i)->url != b.colURLs->Item(i)->url)
            out << QStringLiteral("reference %1").arg(i);
    }
    // Empty means the two items match in every listed field and reference.
    return out;
}

// Types text as key presses, any character included (keyClicks takes Latin-1 only).
void typeText(QWidget* w, const QString& text)
{
    // Each QChar is sent as the text of a key event with no key code, so the widget inserts it as
    // if typed, whatever code point it is.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
}

// Each private slot is a test. QtTest runs initTestCase once, then init before and cleanup after
// every test and every data row.
class TestFrmEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseEditorTestFont(); }
    // Fresh per-test state. The clock is fixed at 2024-06-10 09:15, which the tests that expect
    // "now" or "today" depend on.
    void init()
    {
        m_home = std::make_unique<TempDataHome>();
        m_messages = std::make_unique<MessageQueue>();
        ResetEditorTestState(QDateTime(QDate(2024, 6, 10), QTime(9, 15, 0)));
        // Four folders. "Projects" names "Work" as its parent, which addressBookPages checks in
        // the folder tree. "archive" is lower case so folderCombo can show ordering by character
        // code.
        App().Settings.folders = { { QStringLiteral("Work"), QString(), true },
            { QStringLiteral("Home"), QString(), false }, { QStringLiteral("Projects"), QStringLiteral("Work"), false },
            { QStringLiteral("archive"), QString(), false } };
    }
    // Undoes init in reverse dependency order.
    void cleanup()
    {
        App().Running = false;
        // Closes every form a test left open (several never close theirs), so windows and their
        // items do not carry over into the next test.
        FormRegistry::UnloadAfter(0);
        // Drops the UpdateMenus and DoHelp lambdas, which capture locals of the finished test by
        // reference and would dangle.
        editorHost() = EditorHost();
        Clock::reset();
        // Reset only after the forms are unloaded, since unloading hands items back and may still
        // use the queue and data home.
        m_messages.reset();
        m_home.reset();
    }

    void openAndSaveKeepsTheItem_data();
    void openAndSaveKeepsTheItem();
    void savedItemGetsDateAndAlarm_data();
    void savedItemGetsDateAndAlarm();
    void unstorableCharactersAskFirst();
    void notesKeepEveryCharacter();
    void minimisedWindow();
    void controlsShowTheItem();
    void endDateAndTime_data();
    void endDateAndTime();
    void dateCheckBoxes();
    void sharedItem_data();
    void sharedItem();
    void duplicateTwice();
    void deleteAsksFirst();
    void enterInSubjectCloses();
    void unloadingReturnsEveryItem();
    void emptyNotesTakeTheDefaultStyle();
    void folderCombo();
    void cascadingAndCounting();
    void caption();
    void stateInUpperCase();
    void editMenusFollowFocusAndPage();
    void addressBookPages();
    void helpTopics();
    void showForLooking();

private:
    // Temporary data directory; notesKeepEveryCharacter writes its document file here.
    std::unique_ptr<TempDataHome> m_home;
    // Queued replies for message boxes and a record of each prompt, title and style shown.
    std::unique_ptr<MessageQueue> m_messages;
};

// Each row is one change applied to the full item before it is opened. The rows cover every date
// mode, values the combos do not list, window states, a subfolder and an empty reference list, so
// each must survive unchanged.
void TestFrmEdit::openAndSaveKeepsTheItem_data()
{
    QTest::addColumn<ItemStep>("prepare"); // applied to the item before opening
    auto row = [](const char* name, ItemStep step) { QTest::newRow(name) << step; };
    row("timed item, every field set", [](clsItem&) {});
    row("dated item over three days", [](clsItem& r) {
        r.hasTime = 0;
        r.DateStart = at(2024, 3, 5);
        r.xDuration = 3;
        r.ItemTabSelected = 1;
    });
    row("undated item", [](clsItem& r) {
        r.HasDate = 0;
        r.hasTime = 0;
        r.DateStart = 0;
        r.xDuration = 0;
        r.ItemTabSelected = 2;
    });
    row("timed item past midnight", [](clsItem& r) {
        r.DateStart = at(2024, 3, 5, 23, 30, 0);
        r.xDuration = 60;
    });
    // Two days and 30 minutes, kept in minutes because the item is timed.
    row("timed item of two days", [](clsItem& r) { r.xDuration = 2 * 1440 + 30; });
    // Not among the kinds the combo offers; it must still be stored back as it was.
    row("kind the list does not offer", [](clsItem& r) { r.priority = QStringLiteral("Errand"); });
    row("web tabs the list does not offer", [](clsItem& r) { r.WebTabs = 7; });
    row("system background colour", [](clsItem& r) { r.RichBackground = static_cast<qint32>(0x80000005); });
    row("maximised window", [](clsItem& r) { r.windowState = 2; });
    row("folder in a subfolder", [](clsItem& r) { r.Project = QStringLiteral("Projects"); });
    row("no references, every page", [](clsItem& r) {
        // Replaces the two references with an empty list, while page 7 is selected.
        r.colURLs = std::make_unique<clsURLs>();
        r.ItemTabSelected = 7;
    });
}

// Opening an item and closing its window gives back the same item.
void TestFrmEdit::openAndSaveKeepsTheItem()
{
    QFETCH(ItemStep, prepare);
    // Created by hand rather than with OpenItem, so the record can be changed before Init runs.
    auto* form = new frmEdit;
    form->mRecord = fullItem();
    prepare(*form->mRecord);
    // Copied before Init, because Init moves the record out of mRecord, as the next check shows.
    const std::unique_ptr<clsItem> before = copyOf(*form->mRecord);
    form->Init();
    QVERIFY(!form->mRecord);
    // Closing is what stores the item back; the window must have been shown for a normal close.
    form->show();
    form->close();

    std::unique_ptr<clsItem> after = TakeOnlyItem();
    QVERIFY(after);
    const QStringList diff = differences(*before, *after);
    QVERIFY2(diff.isEmpty(), qPrintable(diff.join(QStringLiteral("\n"))));
    // The open-window counter must return to zero after the only window closes.
    QCOMPARE(App().OpenItemWindows, qint16(0));
}

// Closed while minimised it is saved so, and reopens normal.
void TestFrmEdit::minimisedWindow()
{
    // A minimised window is saved with state 1, and a window reopened from state 1 is neither
    // minimised nor maximised. It is then saved as 0.
    frmEdit* form = frmEdit::OpenItem(fullItem());
    form->showMinimized();
    form->close();
    std::unique_ptr<clsItem> saved = TakeOnlyItem();
    QVERIFY(saved);
    QCOMPARE(saved->windowState, qint16(1));
    form = frmEdit::OpenItem(std::move(saved));
    QVERIFY(!form->isMinimized());
    QVERIFY(!form->isMaximized());
    form->close();
    QCOMPARE(TakeOnlyItem()->windowState, qint16(0));
}

// Each row is an action taken after the clock moves; "stamped" says whether ItemDate should then
// equal the new time.
void TestFrmEdit::savedItemGetsDateAndAlarm_data()
{
    QTest::addColumn<EditStep>("step");
    QTest::addColumn<bool>("stamped");
    QTest::newRow("only looked at") << EditStep([](frmEdit*) {}) << false;
    // A different page is remembered, but it is not an edit, so no new change time.
    QTest::newRow("another page shown") << EditStep([](frmEdit* form) {
        // A real mouse click at the tab's centre, so the tab bar's own click handling runs rather
        // than a direct index change.
        QTest::mouseClick(form->TabStrip1, Qt::LeftButton, {}, form->TabStrip1->tabRect(1).center());
        QCOMPARE(form->TabStrip1->currentIndex(), 1);
    }) << false;
    QTest::newRow("subject typed") << EditStep([](frmEdit* form) {
        form->SubjectT->setFocus();
        QTest::keyClicks(form->SubjectT, QStringLiteral(" soon"));
    }) << true;
    // The subject ends up as it was, so the editor must judge change by content rather than by
    // keystrokes.
    QTest::newRow("typed and typed back") << EditStep([](frmEdit* form) {
        form->SubjectT->setFocus();
        QTest::keyClick(form->SubjectT, Qt::Key_End);
        QTest::keyClicks(form->SubjectT, QStringLiteral("x"));
        QTest::keyClick(form->SubjectT, Qt::Key_Backspace);
    }) << false;
    QTest::newRow("time box cleared") << EditStep([](frmEdit* form) {
        // Clicks near the left edge, where the check indicator sits.
        QTest::mouseClick(form->cbHasTime, Qt::LeftButton, {}, QPoint(5, form->cbHasTime->height() / 2));
        QVERIFY(!form->cbHasTime->isChecked());
    }) << true;
    QTest::newRow("notes typed") << EditStep([](frmEdit* form) {
        QTest::mouseClick(form->TabStrip1, Qt::LeftButton, {}, form->TabStrip1->tabRect(1).center());
        form->RichTextBox1->setFocus();
        QTest::keyClicks(form->RichTextBox1, QStringLiteral("more "));
    }) << true;
}

// The change time moves only when the item changed: an item merely looked at
// must not become the newest copy for sharing partners.
void TestFrmEdit::savedItemGetsDateAndAlarm()
{
    QFETCH(EditStep, step);
    QFETCH(bool, stamped);
    auto item = fullItem();
    const double stored = item->ItemDate;
    frmEdit* form = frmEdit::OpenItem(std::move(item));
    QVERIFY(ActivateWindow(form));
    // Moved five minutes after opening, so a stamped time differs from both the stored ItemDate
    // and the time the window opened.
    Clock::setNow(QDateTime(QDate(2024, 6, 10), QTime(9, 20, 0)));
    step(form);
    form->close();
    std::unique_ptr<clsItem> saved = TakeOnlyItem();
    QVERIFY(saved);
    QCOMPARE(saved->ItemDate, stamped ? Clock::nowDouble() : stored);
    // Only timed items get a computed alarm. The "time box cleared" row saves an untimed item and
    // skips this.
    if (saved->hasTime == 1)
        QCOMPARE(saved->NextAlarm, at(2024, 3, 5, 14, 15, 15));
}

// Text fields are stored in a single-byte code page: characters it lacks are
// named before the window closes, and the user may go back to change them.
void TestFrmEdit::unstorableCharactersAskFirst()
{
    // Running stays true for the whole test and is cleared at the end; cleanup clears it as well.
    App().Running = true;
    frmEdit* form = frmEdit::OpenItem(fullItem());
    QVERIFY(ActivateWindow(form));
    // The QPointer goes null once the form is deleted, so later checks can detect the close
    // without touching a dangling pointer.
    QPointer<frmEdit> guard(form);
    form->SubjectT->setFocus();
    form->SubjectT->selectAll();
    // typeText rather than keyClicks, since these characters lie outside Latin-1.
    typeText(form->SubjectT, QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8 caf\xc3\xa9 \xe2\x82\xac"));
    form->txtConCity->setFocus();
    form->txtConCity->selectAll();
    typeText(form->txtConCity, QString::fromUtf8("\xc5\x81\xc3\xb3" "d\xc5\xba"));

    // The reply is queued before Enter, because the question is asked while the close is being
    // handled.
    m_messages->answer(vbNo);
    form->SubjectT->setFocus();
    QTest::keyClick(form->SubjectT, Qt::Key_Return);
    // One prompt covers both the subject and the city.
    QCOMPARE(m_messages->shown.size(), 1);
    const QString prompt = m_messages->shown[0].prompt;
    // Each character that cannot be stored must be named in the prompt.
    for (const char* lost : { "\xd0\x9f", "\xd1\x80", "\xd0\xb8", "\xc5\x81", "\xc5\xba" })
        QVERIFY2(prompt.contains(QString::fromUtf8(lost)), qPrintable(prompt));
    // Windows-1252 has these.
    QVERIFY2(!prompt.contains(QChar(0x20AC)) && !prompt.contains(QChar(0xE9)) && !prompt.contains(QChar(0xF3)),
        qPrintable(prompt));
    // Yes/No with No as the default button, so pressing Enter in the dialog goes back to editing.
    QCOMPARE(m_messages->shown[0].style, vbYesNo | vbExclamation | vbDefaultButton2);
    // Gone back: the window stays and the item is not saved.
    QVERIFY(guard);
    // Nothing was stored after the No reply.
    QCOMPARE(App().Items->count(), 0);

    form->SubjectT->selectAll();
    // The new subject keeps only characters the code page has. The city still has some that are
    // not, so a second prompt comes.
    typeText(form->SubjectT, QString::fromUtf8("Pri caf\xc3\xa9 \xe2\x82\xac"));
    m_messages->answer(vbYes);
    QTest::keyClick(form->SubjectT, Qt::Key_Return);
    QCOMPARE(m_messages->shown.size(), 2);
    // The second prompt no longer lists the subject's removed characters but still names the
    // city's.
    QVERIFY(!m_messages->shown[1].prompt.contains(QString::fromUtf8("\xd0\x9f")));
    QVERIFY(m_messages->shown[1].prompt.contains(QString::fromUtf8("\xc5\x81")));
    // QTRY because the window is deleted later, from the event loop.
    QTRY_VERIFY(!guard);
    std::unique_ptr<clsItem> saved = TakeOnlyItem();
    QVERIFY(saved);
    // The subject now fits the code page and is stored exactly as typed.
    QCOMPARE(saved->subject, QString::fromUtf8("Pri caf\xc3\xa9 \xe2\x82\xac"));
    App().Running = false;
}

// Notes are RTF, which carries any character: no question, and the text
// survives saving and loading the document.
void TestFrmEdit::notesKeepEveryCharacter()
{
    App().Running = true;
    frmEdit* form = frmEdit::OpenItem(fullItem());
    QVERIFY(ActivateWindow(form));
    // Tab 1 holds the notes editor; the click shows it before typing.
    QTest::mouseClick(form->TabStrip1, Qt::LeftButton, {}, form->TabStrip1->tabRect(1).center());
    form->RichTextBox1->setFocus();
    form->RichTextBox1->moveCursor(QTextCursor::End);
    const QString text = QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe6\xb0\xb4 \xe2\x9c\x93");
    typeText(form->RichTextBox1, text);
    QVERIFY(form->RichTextBox1->toPlainText().contains(text));
    form->close();
    // No question at all; on failure the last prompt is printed.
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->lastPrompt()));
    QCOMPARE(App().Items->count(), 1);
    // Written as \uN: the stored notes are plain 7-bit text.
    const QString notes = App().Items->Item(1)->RichString;
    // Every stored character is below 0x80.
    QVERIFY(std::all_of(notes.cbegin(), notes.cend(), [](QChar c) { return c.unicode() < 0x80; }));

    // Save, clear and load the whole document, so the check covers the file format as well as the
    // editor.
    const QString path = m_home->path() + QStringLiteral("/notes.nbx");
    QVERIFY(SaveDocument(path));
    ResetDocument();
    QCOMPARE(LoadDocument(path), 1);
    std::unique_ptr<clsItem> loaded = TakeOnlyItem();
    QVERIFY(loaded);
    QVERIFY2(loaded->NotesPlainText().contains(text), qPrintable(loaded->NotesPlainText()));
    // The loaded notes must also display the text again in a new editor window.
    form = frmEdit::OpenItem(std::move(loaded));
    QVERIFY(form->RichTextBox1->toPlainText().contains(text));
    form->close();
    App().Running = false;
}

// Opens the full item and reads each control back, without closing the window; cleanup unloads it.
void TestFrmEdit::controlsShowTheItem()
{
    frmEdit* form = frmEdit::OpenItem(fullItem());
    QCOMPARE(form->SubjectT->text(), QStringLiteral("Dentist & co"));
    QCOMPARE(form->imcFolders->currentText(), QStringLiteral("Work"));
    QCOMPARE(form->imcPriorities->currentText(), QStringLiteral("Task"));
    QCOMPARE(form->AdvanceList->currentText(), QStringLiteral("15 Minutes"));
    QCOMPARE(form->RepeatList->currentText(), QStringLiteral("Weekly"));
    // WebTabs 2 is shown as "Three".
    QCOMPARE(form->lstWebTabs->currentText(), QStringLiteral("Three"));
    QCOMPARE(form->SelectedTabKey(), QStringLiteral("References"));
    QVERIFY(form->lstReferences->isVisibleTo(form));
    QVERIFY(!form->RichTextBox1->isVisibleTo(form));
    QCOMPARE(form->lstReferences->topLevelItemCount(), 2);
    QCOMPARE(form->lstReferences->topLevelItem(1)->text(1), QStringLiteral("https://insure.example/"));
    // WebDefault 1 checks the Favorite button.
    QVERIFY(form->Buttons.value(QStringLiteral("Favorite"))->isChecked());
    QVERIFY(form->RichTextBox1->toPlainText().contains(QStringLiteral("X-rays and \u20ac20")));
    // The home page went to the address box in full, and to the browser.
    QCOMPARE(form->webList->currentText(), QStringLiteral("http://example.org/home"));
    // The engine reports the address once the navigation has been committed.
    QTRY_COMPARE_WITH_TIMEOUT(form->WebBrowser1->LocationURL(), QStringLiteral("http://example.org/home"), 15000);
    QCOMPARE(form->txtWHome->text(), QStringLiteral("example.org/home"));
    // An unknown repeat rule and warning show the first rule and "When Due".
    auto odd = fullItem();
    odd->RepeatType = QStringLiteral("Fortnightly");
    odd->xReminder = QStringLiteral("2 Minutes");
    // A kind the combo does not list leaves it with no selection (index -1) rather than the first
    // entry, unlike the repeat and warning lists.
    odd->priority = QStringLiteral("Errand");
    frmEdit* second = frmEdit::OpenItem(std::move(odd));
    QCOMPARE(second->RepeatList->currentText(), QStringLiteral("No Repeat"));
    QCOMPARE(second->AdvanceList->currentText(), QStringLiteral("When Due"));
    QCOMPARE(second->imcPriorities->currentIndex(), -1);
}

// Start and length as stored, an edit, then the start and length expected after saving. Untimed
// items count the length in days, timed ones in minutes, so 3 means three days and 90 means an
// hour and a half.
void TestFrmEdit::endDateAndTime_data()
{
    QTest::addColumn<int>("hasDate");
    QTest::addColumn<int>("hasTime");
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("duration");
    QTest::addColumn<EditStep>("edit");
    QTest::addColumn<double>("savedStart");
    QTest::addColumn<int>("savedDuration");

    const double day = at(2024, 3, 5);
    const double timed = at(2024, 3, 5, 10, 0, 0);
    const EditStep none = [](frmEdit*) {};
    QTest::newRow("days kept") << 1 << 0 << day << 3 << none << day << 3;
    // End moved from the 8th to the 12th, so 12 − 5 = 7 days.
    QTest::newRow("end date moved later") << 1 << 0 << day << 3
                                          << EditStep([](frmEdit* f) { f->DateEnd->setDate(QDate(2024, 3, 12)); })
                                          << day << 7;
    // An end before the start pulls the start back to the end, and the length becomes 0.
    QTest::newRow("end date before start moves the start")
        << 1 << 0 << day << 3 << EditStep([](frmEdit* f) { f->DateEnd->setDate(QDate(2024, 3, 1)); })
        << at(2024, 3, 1) << 0;
    // The start moves to the 9th, past the old end on the 8th. The end follows it and the length
    // is 0.
    QTest::newRow("start date moves the end") << 1 << 0 << day << 3
                                              << EditStep([](frmEdit* f) { f->DateList->setDate(QDate(2024, 3, 9)); })
                                              << at(2024, 3, 9) << 0;
    QTest::newRow("minutes kept") << 1 << 1 << timed << 90 << none << timed << 90;
    // 12:15 − 10:00 = 135 minutes.
    QTest::newRow("end time later") << 1 << 1 << timed << 90
                                    << EditStep([](frmEdit* f) { f->TimeEnd->setTime(QTime(12, 15)); }) << timed
                                    << 135;
    // A 9:00 end before the 10:00 start moves the start to 9:00, and the length is 0.
    QTest::newRow("end time before start moves the start")
        << 1 << 1 << timed << 90 << EditStep([](frmEdit* f) { f->TimeEnd->setTime(QTime(9, 0)); })
        << at(2024, 3, 5, 9, 0, 0) << 0;
    // The old end was 11:30, so 11:00 is still before it. The end still follows the new start and
    // the length becomes 0.
    QTest::newRow("start time moves the end") << 1 << 1 << timed << 90
                                              << EditStep([](frmEdit* f) { f->TimeList->setTime(QTime(11, 0)); })
                                              << at(2024, 3, 5, 11, 0, 0) << 0;
    // The start keeps its 40 seconds, but the length counts whole minutes: 10:05 − 10:00 = 5.
    QTest::newRow("seconds of the end ignored") << 1 << 1 << at(2024, 3, 5, 10, 0, 40) << 0
                                                << EditStep([](frmEdit* f) { f->TimeEnd->setTime(QTime(10, 5, 10)); })
                                                << at(2024, 3, 5, 10, 0, 40) << 5;
    // Turning the time off drops the clock time, leaving midnight of the same day, with length 0.
    QTest::newRow("time switched off keeps the day") << 1 << 1 << timed << 90 << EditStep([](frmEdit* f) {
        f->cbHasTime->click();
    }) << day << 0;
    // Turning the date off stores 0 for both the start and the length.
    QTest::newRow("date switched off clears both") << 1 << 1 << timed << 90 << EditStep([](frmEdit* f) {
        f->cbHasDate->click();
    }) << 0.0 << 0;
    // An undated item given a date takes the fixed clock's day, 2024-06-10, at midnight.
    QTest::newRow("date switched on takes today") << 0 << 0 << 0.0 << 0 << EditStep([](frmEdit* f) {
        f->cbHasDate->click();
    }) << at(2024, 6, 10) << 0;
    // A negative stored length is shown and saved as 0, in both modes.
    QTest::newRow("negative stored length, timed") << 1 << 1 << timed << -30 << none << timed << 0;
    QTest::newRow("negative stored length, days") << 1 << 0 << day << -2 << none << day << 0;
    // The 2024-03-05 to 2200-01-01 span is far more than 32767 days, so the stored length stops at
    // 32767, the largest qint16.
    QTest::newRow("length beyond the stored range") << 1 << 0 << day << 0 << EditStep([](frmEdit* f) {
        f->DateEnd->setDate(QDate(2200, 1, 1));
    }) << day << 32767;
}

// The row's four date fields replace those of the full item, the edit runs straight on the
// widgets, and the saved start and length are compared.
void TestFrmEdit::endDateAndTime()
{
    QFETCH(int, hasDate);
    QFETCH(int, hasTime);
    QFETCH(double, start);
    QFETCH(int, duration);
    QFETCH(EditStep, edit);
    QFETCH(double, savedStart);
    QFETCH(int, savedDuration);

    auto item = fullItem();
    // The item stores these fields as qint16, so the int columns are narrowed.
    item->HasDate = static_cast<qint16>(hasDate);
    item->hasTime = static_cast<qint16>(hasTime);
    item->DateStart = start;
    item->xDuration = static_cast<qint16>(duration);
    frmEdit* form = frmEdit::OpenItem(std::move(item));
    edit(form);
    form->close();
    std::unique_ptr<clsItem> saved = TakeOnlyItem();
    QVERIFY(saved);
    QCOMPARE(saved->DateStart, savedStart);
    QCOMPARE(int(saved->xDuration), savedDuration);
}

// Follows which date and time controls are enabled as the two check boxes change.
void TestFrmEdit::dateCheckBoxes()
{
    auto item = fullItem();
    item->HasDate = 0;
    item->hasTime = 0;
    frmEdit* form = frmEdit::OpenItem(std::move(item));
    // Without a date the pickers show now, the ends equal the starts, and
    // nothing can be edited.
    QCOMPARE(form->DateList->date(), QDate(2024, 6, 10));
    QCOMPARE(form->TimeList->time(), QTime(9, 15, 0));
    QCOMPARE(form->DateEnd->date(), QDate(2024, 6, 10));
    QCOMPARE(form->TimeEnd->time(), QTime(9, 15, 0));
    // Every date-related control is off, including the time check box itself.
    for (QWidget* w : QList<QWidget*> { form->DateList, form->DateEnd, form->TimeList, form->TimeEnd,
             form->RepeatList, form->AdvanceList, form->cbHasTime })
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));

    form->cbHasDate->click();
    QVERIFY(form->DateList->isEnabled());
    QVERIFY(form->DateEnd->isEnabled());
    QVERIFY(form->cbHasTime->isEnabled());
    // The time check box is now usable, but the time pickers stay off until it is checked.
    QVERIFY(!form->TimeList->isEnabled());
    form->cbHasTime->click();
    QVERIFY(form->TimeList->isEnabled());
    QVERIFY(form->TimeEnd->isEnabled());
    QVERIFY(form->AdvanceList->isEnabled());
    // With a time, the end date picker is disabled and the end is set through TimeEnd.
    QVERIFY(!form->DateEnd->isEnabled());
    // Unchecking the date unchecks the time; checking it again leaves the time off.
    form->cbHasDate->click();
    QVERIFY(!form->cbHasTime->isChecked());
    form->cbHasDate->click();
    QVERIFY(!form->cbHasTime->isChecked());
    QVERIFY(!form->TimeList->isEnabled());
}

// Three non-zero sharing states, each expected to behave the same way.
void TestFrmEdit::sharedItem_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("marked") << 2;
    QTest::newRow("in the shared file") << 1;
    QTest::newRow("withdrawn") << -1;
}

// A shared item opens with "No Warning", cannot be copied or deleted here,
// and goes back with its sharing state.
void TestFrmEdit::sharedItem()
{
    QFETCH(int, state);
    auto item = fullItem();
    item->ItemShared = static_cast<qint16>(state);
    const QString key = item->ItemKey;
    frmEdit* form = frmEdit::OpenItem(std::move(item));
    // The warning list is on the Properties page.
    form->SelectTab(QStringLiteral("Properties"));
    // The stored "15 Minutes" is replaced by "No Warning", and the list is disabled.
    QCOMPARE(form->AdvanceList->currentText(), QStringLiteral("No Warning"));
    QVERIFY(form->cbHasTime->isChecked());
    QVERIFY(!form->AdvanceList->isEnabled());
    QVERIFY(!form->Menu.value(QStringLiteral("mnuFileDuplicate"))->isEnabled());
    QVERIFY(!form->Menu.value(QStringLiteral("mnuFileDelete"))->isEnabled());
    QVERIFY(!form->Buttons.value(QStringLiteral("Duplicate"))->isEnabled());
    QVERIFY(!form->Buttons.value(QStringLiteral("Delete"))->isEnabled());
    // Menus re-evaluated for focus and page leave them alone.
    form->UpdateEditMenus();
    QVERIFY(!form->Buttons.value(QStringLiteral("Duplicate"))->isEnabled());
    // Even a direct call adds nothing.
    form->DuplicateRecord();
    // Yes is queued so a delete question, if asked, would go ahead; the empty prompt list shows
    // none was asked.
    m_messages->answer(vbYes);
    form->DeleteRecord();
    QCOMPARE(App().Items->count(), 0);
    QVERIFY(m_messages->shown.isEmpty());

    form->close();
    std::unique_ptr<clsItem> saved = TakeOnlyItem();
    QVERIFY(saved);
    QCOMPARE(saved->xReminder, QStringLiteral("No Warning"));
    QCOMPARE(int(saved->ItemShared), state);
    QCOMPARE(saved->ItemKey, key);
    // With "No Warning" there is no lead time, so the alarm falls at the start.
    QCOMPARE(saved->NextAlarm, saved->DateStart);
}

// Duplicate, from both the menu and the toolbar, stores a snapshot of the window's current
// contents at once and leaves the window open. Closing stores a third item.
void TestFrmEdit::duplicateTwice()
{
    auto item = fullItem();
    const QString key = item->ItemKey;
    frmEdit* form = frmEdit::OpenItem(std::move(item));
    QVERIFY(form->Buttons.value(QStringLiteral("Duplicate"))->isEnabled());
    form->Menu.value(QStringLiteral("mnuFileDuplicate"))->trigger();
    QCOMPARE(App().Items->count(), 1);
    // Each snapshot gets a different subject so the three can be told apart below.
    form->SubjectT->setText(QStringLiteral("second snapshot"));
    form->Buttons.value(QStringLiteral("Duplicate"))->trigger();
    QCOMPARE(App().Items->count(), 2);
    form->SubjectT->setText(QStringLiteral("window"));
    form->close();
    QCOMPARE(App().Items->count(), 3);

    QStringList keys;
    // Subjects are distinct by construction, so a hash keyed by subject holds all three.
    QHash<QString, const clsItem*> bySubject;
    for (int i = 1; i <= 3; ++i) {
        keys << App().Items->Item(i)->ItemKey;
        bySubject.insert(App().Items->Item(i)->subject, App().Items->Item(i));
    }
    // Three distinct keys after removing duplicates means no two items share one.
    keys.removeDuplicates();
    QCOMPARE(keys.size(), 3);
    // The first snapshot keeps the item's key and quick link; the copies have neither.
    QCOMPARE(bySubject.value(QStringLiteral("Dentist & co"))->ItemKey, key);
    QCOMPARE(bySubject.value(QStringLiteral("Dentist & co"))->QuickLinkIndex, qint16(3));
    QCOMPARE(bySubject.value(QStringLiteral("second snapshot"))->QuickLinkIndex, qint16(0));
    QCOMPARE(bySubject.value(QStringLiteral("window"))->QuickLinkIndex, qint16(0));
    QCOMPARE(bySubject.value(QStringLiteral("window"))->ItemKey.size(), 25);
}

// The toolbar button and the menu item both go through the same confirmation.
void TestFrmEdit::deleteAsksFirst()
{
    frmEdit* form = frmEdit::OpenItem(fullItem());
    QPointer<frmEdit> guard(form);
    // No keeps the window and the item.
    m_messages->answer(vbNo);
    form->Buttons.value(QStringLiteral("Delete"))->trigger();
    QVERIFY(guard);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, QStringLiteral("Delete Item"));
    QCOMPARE(m_messages->shown[0].prompt, QStringLiteral("Are you sure you want to delete the item?"));
    QCOMPARE(m_messages->shown[0].style, vbYesNo | vbExclamation | vbDefaultButton2);

    // Yes deletes. Deleted() is true at once, while the window itself goes away later from the
    // event loop.
    m_messages->answer(vbYes);
    form->Menu.value(QStringLiteral("mnuFileDelete"))->trigger();
    QVERIFY(form->Deleted());
    QTRY_VERIFY(!guard);
    // A deleted item is not stored on close, and the window counter drops.
    QCOMPARE(App().Items->count(), 0);
    QCOMPARE(App().OpenItemWindows, qint16(0));
}

// Return in the subject box closes the window and saves, with no confirmation when nothing needs
// one.
void TestFrmEdit::enterInSubjectCloses()
{
    frmEdit* form = frmEdit::OpenItem(fullItem());
    QVERIFY(ActivateWindow(form));
    QPointer<frmEdit> guard(form);
    form->SubjectT->setFocus();
    // Selecting all first makes the typed text replace the subject.
    form->SubjectT->selectAll();
    QTest::keyClicks(form->SubjectT, QStringLiteral("Renamed"));
    QTest::keyClick(form->SubjectT, Qt::Key_Return);
    QTRY_VERIFY(!guard);
    std::unique_ptr<clsItem> saved = TakeOnlyItem();
    QVERIFY(saved);
    QCOMPARE(saved->subject, QStringLiteral("Renamed"));
}

// Closing the main window or exiting unloads item windows most recent first;
// each hands its item back, also when it is deleted without a close.
void TestFrmEdit::unloadingReturnsEveryItem()
{
    // Three windows, each with its own subject, so the returned items can be told apart.
    auto a = fullItem();
    a->subject = QStringLiteral("first");
    auto b = fullItem();
    b->subject = QStringLiteral("second");
    auto c = fullItem();
    c->subject = QStringLiteral("third");
    frmEdit::OpenItem(std::move(a));
    frmEdit::OpenItem(std::move(b));
    frmEdit* third = frmEdit::OpenItem(std::move(c));
    QCOMPARE(App().OpenItemWindows, qint16(3));
    // Deleted directly, without close(); its item must still be handed back.
    delete third;
    QCOMPARE(App().Items->count(), 1);
    // Unloads the two remaining windows, so all three items are back.
    FormRegistry::UnloadAfter(0);
    QCOMPARE(App().Items->count(), 3);
    QCOMPARE(App().OpenItemWindows, qint16(0));
    QStringList subjects;
    for (int i = 1; i <= 3; ++i)
        subjects << App().Items->Item(i)->subject;
    // Sorted because windows unload most recent first, so the stored order differs from the
    // opening order.
    subjects.sort();
    QCOMPARE(subjects, (QStringList { QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third") }));
}

// Shows which format empty notes start with, with and without a defined style.
void TestFrmEdit::emptyNotesTakeTheDefaultStyle()
{
    // No styles: the control's own font, in black.
    auto plain = fullItem();
    // Empty notes, and App().Styles is still empty here.
    plain->RichString.clear();
    frmEdit* form = frmEdit::OpenItem(std::move(plain));
    QTextCharFormat f = form->RichTextBox1->currentCharFormat();
    QCOMPARE(f.fontFamilies().toStringList().value(0), form->RichTextBox1->font().family());
    QCOMPARE(f.foreground().color(), QColor(Qt::black));
    form->close();
    TakeOnlyItem();

    // The first style gives font, size, colour and the background.
    auto style = std::make_unique<clsStyle>();
    style->name = QStringLiteral("Memo");
    style->Font = QStringLiteral("DejaVu Serif");
    style->fFont = -1;
    style->Size = 14;
    style->fSize = -1;
    style->Color = RgbColour(0, 0, 128);
    style->fColor = -1;
    style->Background = RgbColour(255, 255, 224);
    App().Styles->Add(std::move(style));
    auto item = fullItem();
    item->RichString.clear();
    form = frmEdit::OpenItem(std::move(item));
    // The style list holds one more entry than the styles, and "Memo" is at index 1.
    QCOMPARE(form->cmbStyles->count(), 2);
    QCOMPARE(form->cmbStyles->itemText(1), QStringLiteral("Memo"));
    // Typing makes the notes non-empty, so they are stored with the style's formatting.
    QTest::keyClicks(form->RichTextBox1, QStringLiteral("typed"));
    form->close();
    std::unique_ptr<clsItem> saved = TakeOnlyItem();
    QVERIFY(saved);
    QCOMPARE(saved->RichBackground, RgbColour(255, 255, 224));
    // A separate RichTextBox parses the stored RTF, so the check reads what was saved rather than
    // the live editor.
    RichTextBox reader;
    reader.setTextRTF(saved->RichString);
    QTextCursor cursor(reader.document());
    // Position 2 lies inside "typed", so charFormat() reports the typed run's format.
    cursor.setPosition(2);
    QCOMPARE(reader.toPlainText(), QStringLiteral("typed"));
    QCOMPARE(cursor.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));
    QCOMPARE(cursor.charFormat().fontPointSize(), 14.0);
    QCOMPARE(cursor.charFormat().foreground().color(), QColor(0, 0, 128));
}

// A folder name missing from the settings shows, and is saved, as "All Folders".
void TestFrmEdit::folderCombo()
{
    auto item = fullItem();
    item->Project = QStringLiteral("Gone");
    frmEdit* form = frmEdit::OpenItem(std::move(item));
    QStringList entries;
    for (int i = 0; i < form->imcFolders->count(); ++i)
        entries << form->imcFolders->itemText(i);
    // "All Folders" first, then the user folders by character codes.
    QCOMPARE(entries, (QStringList { QStringLiteral("All Folders"), QStringLiteral("Home"),
                          QStringLiteral("Projects"), QStringLiteral("Work"), QStringLiteral("archive") }));
    QCOMPARE(form->imcFolders->currentText(), QStringLiteral("All Folders"));
    form->close();
    QCOMPARE(TakeOnlyItem()->Project, QStringLiteral("All Folders"));
}

// Each window open and each close calls the UpdateMenus hook once: 1 after the first open, 2 after
// the second, 3 and 4 after the two closes.
void TestFrmEdit::cascadingAndCounting()
{
    int updates = 0;
    editorHost().UpdateMenus = [&updates] { ++updates; };
    frmEdit* first = frmEdit::OpenItem(fullItem());
    QCOMPARE(App().OpenItemWindows, qint16(1));
    QCOMPARE(updates, 1);
    frmEdit* second = frmEdit::OpenItem(fullItem());
    QCOMPARE(App().OpenItemWindows, qint16(2));
    // Each new window is offset on both axes by this step; at 96 dpi that is qRound(300 × 96 /
    // 1440) = 20 pixels.
    const int step = qRound(300 * second->logicalDpiX() / 1440.0);
    QCOMPARE(second->pos() - first->pos(), QPoint(step, step));
    second->close();
    QCOMPARE(App().OpenItemWindows, qint16(1));
    QCOMPARE(updates, 3);
    first->close();
    QCOMPARE(App().OpenItemWindows, qint16(0));
    QCOMPARE(updates, 4);
}

void TestFrmEdit::caption()
{
    // The second argument only appears in the title while the Web page is shown.
    frmEdit* form = frmEdit::OpenItem(fullItem(), QStringLiteral("pat@home.example"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Dentist & co"));
    form->SubjectT->setText(QStringLiteral("New subject"));
    // The title follows the subject as it is edited, with no save.
    QCOMPARE(form->windowTitle(), QStringLiteral("New subject"));
    // Index 2 is the Web page. The title gains the F9 hint, and the toolbar swaps the text buttons
    // for the browser ones.
    form->TabStrip1->setCurrentIndex(2);
    QCOMPARE(form->SelectedTabKey(), QStringLiteral("Web"));
    QCOMPARE(form->windowTitle(), QStringLiteral("New subject (F9=pat@home.example)"));
    QVERIFY(form->webList->isVisibleTo(form));
    QVERIFY(form->WebBrowser1->isVisibleTo(form));
    QVERIFY(!form->Buttons.value(QStringLiteral("Bold"))->isVisible());
    QVERIFY(form->Buttons.value(QStringLiteral("Home"))->isVisible());
}

// The state is upper-cased when the field loses focus, and on save when focus never left it.
void TestFrmEdit::stateInUpperCase()
{
    frmEdit* form = frmEdit::OpenItem(fullItem());
    QVERIFY(ActivateWindow(form));
    form->SelectTab(QStringLiteral("Properties"));
    form->txtConState->setFocus();
    form->txtConState->setText(QStringLiteral("ca"));
    form->SubjectT->setFocus();
    QCOMPARE(form->txtConState->text(), QStringLiteral("CA"));
    // Set without moving focus away, so only the save path upper-cases it.
    form->txtConState->setText(QStringLiteral("wa"));
    form->close();
    QCOMPARE(TakeOnlyItem()->ContactState, QStringLiteral("WA"));
}

// Menu and toolbar state depends on the focused control and the page, and is read after each
// explicit UpdateEditMenus.
void TestFrmEdit::editMenusFollowFocusAndPage()
{
    frmEdit* form = frmEdit::OpenItem(fullItem());
    QVERIFY(ActivateWindow(form));
    form->SelectTab(QStringLiteral("Notes"));
    // Looks a menu action up by name and reports whether it is enabled.
    auto on = [form](const char* name) { return form->Menu.value(QLatin1String(name))->isEnabled(); };

    form->RichTextBox1->setFocus();
    QTRY_VERIFY(form->RichTextBox1->hasFocus());
    form->UpdateEditMenus();
    QVERIFY(on("mnuStyleBold") && on("mnuEditFind") && on("mnuEditCut") && on("mnuFilePrint"));
    // Find Again stays off until a previous search text exists.
    QVERIFY(!on("mnuEditFindAgain"));
    QVERIFY(form->Buttons.value(QStringLiteral("Bold"))->isEnabled());
    App().LastFindText = QStringLiteral("x");
    form->UpdateEditMenus();
    QVERIFY(on("mnuEditFindAgain"));

    form->SubjectT->setFocus();
    QTRY_VERIFY(form->SubjectT->hasFocus());
    form->UpdateEditMenus();
    // The subject box gets the clipboard commands but not styles or find.
    QVERIFY(on("mnuEditCut") && on("mnuEditCopy") && on("mnuEditPaste"));
    QVERIFY(!on("mnuStyleBold") && !on("mnuEditFind"));
    QVERIFY(!form->Buttons.value(QStringLiteral("Bold"))->isEnabled());

    // The address book shows the browser buttons; Print stays visible but off.
    form->SelectTab(QStringLiteral("Addresses"));
    form->UpdateEditMenus();
    // On the address book page, Print is shown but disabled, and no browser command is enabled.
    QVERIFY(form->Buttons.value(QStringLiteral("Print"))->isVisible());
    QVERIFY(!form->Buttons.value(QStringLiteral("Print"))->isEnabled());
    QVERIFY(!form->Buttons.value(QStringLiteral("Bold"))->isVisible());
    QVERIFY(!on("mnuBrowserHome"));
    form->SelectTab(QStringLiteral("Web"));
    form->UpdateEditMenus();
    // The Web page enables Home and Print but not Remove.
    QVERIFY(on("mnuBrowserHome") && on("mnuFilePrint") && !on("mnuBrowserRemove"));

    // Bold from the menu on a half-bold selection makes it all plain first.
    form->SelectTab(QStringLiteral("Notes"));
    form->RichTextBox1->setFocus();
    QTRY_VERIFY(form->RichTextBox1->hasFocus());
    form->UpdateEditMenus();
    QTextCursor c(form->RichTextBox1->document());
    c.setPosition(9);
    c.setPosition(20, QTextCursor::KeepAnchor); // "the X-rays": partly bold
    form->RichTextBox1->setTextCursor(c);
    // The menu command on a mixed selection makes it all plain. The toolbar button then makes it
    // bold, and both the button and the menu show checked.
    form->Menu.value(QStringLiteral("mnuStyleBold"))->trigger();
    QVERIFY(!form->Buttons.value(QStringLiteral("Bold"))->isChecked());
    QVERIFY(form->RichTextBox1->textCursor().charFormat().fontWeight() <= QFont::Medium);
    form->Buttons.value(QStringLiteral("Bold"))->trigger();
    QVERIFY(form->Buttons.value(QStringLiteral("Bold"))->isChecked());
    QVERIFY(form->Menu.value(QStringLiteral("mnuStyleBold"))->isChecked());
}

void TestFrmEdit::addressBookPages()
{
    // Adds a contact directly to App().Items, with optional home and work addresses and a
    // favourite flag.
    auto add = [](const QString& subject, const QString& project, const QString& home, const QString& work,
                   qint16 favourite) {
        auto item = std::make_unique<clsItem>();
        item->subject = subject;
        item->Project = project;
        item->ContactEmailHome = home;
        item->ContactEmailWork = work;
        item->WebDefault = favourite;
        item->priority = QString(kKindContact);
        App().Items->Add(std::move(item));
    };
    add(QStringLiteral("Zed"), QStringLiteral("Work"), QStringLiteral("zed@home"), QString(), 0);
    add(QStringLiteral("Amy"), QStringLiteral("Projects"), QStringLiteral("amy@home"), QStringLiteral("amy@work"), 1);
    // The full item is in the "Work" folder; it is held by the window, not in App().Items, so it
    // is not listed.
    frmEdit* form = frmEdit::OpenItem(fullItem());
    form->SelectTab(QStringLiteral("Addresses"));
    QCOMPARE(form->ListView1->headerItem()->text(1), QStringLiteral("Email"));
    // The item's own folder ("Work") is chosen: only its direct items.
    QCOMPARE(form->tvFolders->currentItem()->text(0), QStringLiteral("Work"));
    // Only Zed, who is directly in "Work"; Amy is in the "Projects" subfolder.
    QCOMPARE(form->ListView1->topLevelItemCount(), 1);
    QCOMPARE(form->ListView1->topLevelItem(0)->text(0), QStringLiteral("Zed (home)"));

    const QList<QTreeWidgetItem*> top = form->tvFolders->findItems(QStringLiteral("My Folders"), Qt::MatchExactly);
    QCOMPARE(top.size(), 1);
    // Choosing the top folder lists every contact; the list is reloaded explicitly after the
    // selection changes.
    form->tvFolders->setCurrentItem(top.first());
    form->LoadItemLists();
    QStringList rows;
    for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i)
        rows << form->ListView1->topLevelItem(i)->text(0) + QLatin1Char('=') + form->ListView1->topLevelItem(i)->text(1);
    // One row per e-mail address, labelled home or work and sorted by name.
    QCOMPARE(rows, (QStringList { QStringLiteral("Amy (home)=amy@home"), QStringLiteral("Amy (work)=amy@work"),
                       QStringLiteral("Zed (home)=zed@home") }));
    // Amy is the favourite, so her first row is bold.
    QVERIFY(form->ListView1->topLevelItem(0)->font(0).bold());
    // "Projects" hangs under "Work" in the copied tree.
    const QList<QTreeWidgetItem*> projects
        = form->tvFolders->findItems(QStringLiteral("Projects"), Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(projects.size(), 1);
    QCOMPARE(projects.first()->parent()->text(0), QStringLiteral("Work"));
}

void TestFrmEdit::helpTopics()
{
    QString topic;
    // Records the topic each help request asks for.
    editorHost().DoHelp = [&topic](const QString& t) { topic = t; };
    frmEdit* form = frmEdit::OpenItem(fullItem());
    QVERIFY(ActivateWindow(form));
    form->SelectTab(QStringLiteral("Properties"));
    form->TimeList->setFocus();
    // The time editor may give focus to an inner child widget, so either counts.
    QTRY_VERIFY(form->TimeList->hasFocus() || form->TimeList->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(form, Qt::Key_F1);
    // F1 asks for the topic of the focused control.
    QCOMPARE(topic, QStringLiteral("properties-time.htm"));
    form->SubjectT->setFocus();
    QTRY_VERIFY(form->SubjectT->hasFocus());
    form->Buttons.value(QStringLiteral("Help"))->trigger();
    // The Help button with focus on the subject asks for the page's topic.
    QCOMPARE(topic, QStringLiteral("properties.htm"));
    form->SelectTab(QStringLiteral("Contacts"));
    form->Buttons.value(QStringLiteral("Help"))->trigger();
    // The Contacts page has its own topic.
    QCOMPARE(topic, QStringLiteral("view-contacts.htm"));
}

// Not a check: with ND_EDITOR_LOOK set to a page key the window stays on
// screen for ND_EDITOR_LOOK_SECONDS, to be looked at on a real display.
void TestFrmEdit::showForLooking()
{
    // Skipped unless the variable names a page.
    const QString page = qEnvironmentVariable("ND_EDITOR_LOOK");
    if (page.isEmpty())
        QSKIP("set ND_EDITOR_LOOK to a page key to look at the editor");
    auto item = fullItem();
    item->priority = QString(kKindContact);
    item->subject = QStringLiteral("Example Plumbing Ltd.");
    item->RichString = QStringLiteral(
        "{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 DejaVu Serif;}}{\\colortbl ;\\red192\\green0\\blue0;"
        "\\red0\\green96\\blue0;\\red255\\green255\\blue0;}"
        "\\pard\\qc\\f1\\fs32\\b Service visit\\par"
        "\\pard\\plain\\f0\\fs20 Call {\\b Pat} before {\\i Friday}; bring the {\\ul invoice} and the "
        "{\\strike old} {\\cf1 new} quote ({\\highlight3 \\u8364?120}).\\par"
        "\\pard{\\*\\pn\\pnlvlblt}\\li360\\fi-360 washers\\par pipes, 15 m{\\up6 2}\\par"
        "\\pard\\li720\\ri720{\\cf2 Indented green note on both sides of the page, long enough to wrap "
        "around once or twice in the window.}\\par"
        "\\pard\\qr\\fs16 H{\\dn4 2}O \\u8212? right aligned\\par}");
    // The "Notes" key opens with ItemTabSelected 2; any other key opens with 1.
    item->ItemTabSelected = page == QLatin1String("Notes") ? 2 : 1;
    frmEdit* form = frmEdit::OpenItem(std::move(item));
    form->move(40, 30);
    QVERIFY(ActivateWindow(form));
    form->SubjectT->setFocus();
    // An unset or non-numeric seconds value reads as 0, so the wait returns at once.
    QTest::qWait(qEnvironmentVariableIntValue("ND_EDITOR_LOOK_SECONDS") * 1000);
}

int main(int argc, char* argv[])
{
    // Runs before the QApplication is constructed.
    PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    TestFrmEdit test;
    // Runs every private slot of the test object, with the command-line options QtTest accepts.
    return QTest::qExec(&test, argc, argv);
}
#include "test_frmedit.moc"
