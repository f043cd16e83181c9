// The notes' formatting commands, find, files, spelling and text styles,
// driven through the editor's menus, boxes and dialogs.
#include "EditorTestSupport.h"
#include "NotesTestSupport.h"
#include "TestSupport.h"
#include "app/FormRegistry.h"
#include "app/core/modDates.h"
#include "app/frmQuery.h"
#include "editor/EditorHost.h"
#include "editor/NotesFormat.h"
#include "editor/RichTextBox.h"
#include "editor/frmEdit.h"
#include "editor/frmSpelling.h"
#include "editor/frmStyles.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "model/clsStyles.h"
#include "platform/SpellChecker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>

#include <functional>

// Qt Test case that opens notes in frmEdit windows and drives their menus, size and style boxes,
// dialogs, file commands and spelling check, then reads the result back with the NotesFormat
// readers, often a second time from the RTF stored in the item after the window closes.
class TestNotesFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test function, so every test and data row uses the font that
    // UseEditorTestFont sets.
    void initTestCase() { UseEditorTestFont(); }
    // Runs before every test function and every data row: each gets a fresh temporary data home, a
    // fresh message queue, editor state reset to a fixed clock time, and an empty list of
    // dictionary directories.
    void init()
    {
        m_home = std::make_unique<TempDataHome>();
        m_messages = std::make_unique<MessageQueue>();
        ResetEditorTestState(QDateTime(QDate(2024, 6, 10), QTime(9, 15, 0)));
        SpellChecker::setDefaultDictionaryDirs({});
    }
    // Undoes init in roughly reverse order: open forms are unloaded first, then the host and clock
    // are reset, and only then are the message queue and data home destroyed.
    void cleanup()
    {
        FormRegistry::UnloadAfter(0);
        // Assigning a default-constructed EditorHost drops whatever a test set on the shared host,
        // so it cannot leak into the next test.
        editorHost() = EditorHost();
        Clock::reset();
        m_messages.reset();
        m_home.reset();
        // Cleared again because spellingWithoutADictionary points the checker at a temporary
        // directory that is deleted when that test ends.
        SpellChecker::setDefaultDictionaryDirs({});
    }

    // Returns nullptr if the window cannot be activated or the notes box never gets focus, so
    // callers stop at QVERIFY(form). Focus matters because keys such as Ctrl+F and Ctrl+G are sent
    // to RichTextBox1, and the edit commands act on the focused control.
    frmEdit* open(const QString& rtf)
    {
        frmEdit* form = frmEdit::OpenItem(notesItem(rtf));
        if (!ActivateWindow(form))
            return nullptr;
        form->RichTextBox1->setFocus();
        // Focus arrives through the event loop after activation, so it is polled with events
        // processed until it holds or the default timeout runs out.
        if (!QTest::qWaitFor([form] { return form->RichTextBox1->hasFocus(); }))
            return nullptr;
        return form;
    }

    // A toggle on a half-set selection switches it off for the whole
    // selection; the second use switches it on.
    void togglesOnAMixedSelection_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("rtf");
        QTest::addColumn<int>("which");
        // Builds notes where only "ab" is inside the styled group, e.g. the bold row gives "{\b
        // ab}cd efgh", so a selection over "abcd" is half set.
        auto row = [](const char* name, const char* entry, const char* word, int which) {
            QTest::newRow(name) << QString(QLatin1String(entry))
                                << QStringLiteral("{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 {\\%1 ab}cd efgh\\par}")
                                       .arg(QLatin1String(word))
                                << which;
        };
        // The last number indexes the readers array in togglesOnAMixedSelection, so row order and
        // array order must match.
        row("bold", "mnuStyleBold", "b", 0);
        row("italic", "mnuStyleItalic", "i", 1);
        row("underline", "mnuStyleUnderline", "ul", 2);
        row("strike through", "mnuStyleStrike", "strike", 3);
    }
    void togglesOnAMixedSelection()
    {
        QFETCH(QString, entry);
        QFETCH(QString, rtf);
        QFETCH(int, which);
        using Reader = std::optional<bool> (*)(const QTextCursor&);
        const Reader readers[] = { NotesFormat::bold, NotesFormat::italic, NotesFormat::underline,
            NotesFormat::strikeThrough };
        const Reader read = readers[which];
        frmEdit* form = open(rtf);
        QVERIFY(form);
        // Positions 0 to 4 cover "abcd": "ab" styled and "cd" plain, so the reader must report no
        // value before the first command.
        select(form, 0, 4);
        QVERIFY(!read(selectionOf(form)).has_value());
        // After the first use the whole selection reads false and the menu entry is unchecked; the
        // second use makes it all true and checks the entry.
        QVERIFY(format(form, entry.toLatin1().constData()));
        QCOMPARE(read(selectionOf(form)), std::optional<bool>(false));
        QVERIFY(!form->Menu.value(entry)->isChecked());
        QVERIFY(format(form, entry.toLatin1().constData()));
        QCOMPARE(read(selectionOf(form)), std::optional<bool>(true));
        QVERIFY(form->Menu.value(entry)->isChecked());
        // The text after the selection kept its own formatting.
        select(form, 5, 9);
        QCOMPARE(read(selectionOf(form)), std::optional<bool>(false));
    }

    // Offsets in twips for 12-point text: a quarter of the height is 60.
    void superscriptAndSubscript_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("offset");
        QTest::newRow("super") << QString() << QStringList { QStringLiteral("mnuStyleSuperscript") } << 60;
        QTest::newRow("sub") << QString() << QStringList { QStringLiteral("mnuStyleSubscript") } << -60;
        QTest::newRow("super twice") << QString()
                                     << QStringList { QStringLiteral("mnuStyleSuperscript"),
                                            QStringLiteral("mnuStyleSuperscript") }
                                     << 0;
        QTest::newRow("sub twice") << QString()
                                   << QStringList { QStringLiteral("mnuStyleSubscript"), QStringLiteral("mnuStyleSubscript") }
                                   << 0;
        QTest::newRow("super after sub") << QString()
                                         << QStringList { QStringLiteral("mnuStyleSubscript"),
                                                QStringLiteral("mnuStyleSuperscript") }
                                         << 60;
        // The start column is inserted as an RTF control word just before "abc", so the selected
        // text begins raised.
        QTest::newRow("sub on raised text") << QStringLiteral("\\up6 ")
                                            << QStringList { QStringLiteral("mnuStyleSubscript") } << -60;
        QTest::newRow("normal clears the offset") << QStringLiteral("\\up6 ")
                                                  << QStringList { QStringLiteral("mnuStyleRegular") } << 0;
    }
    void superscriptAndSubscript()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, entries);
        QFETCH(int, offset);
        // The leading "x" stays outside the selection; the check on the reloaded text confirms its
        // offset stays 0.
        frmEdit* form = open(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 x%1abc\\par}").arg(start));
        QVERIFY(form);
        // Positions 1 to 4 select exactly "abc".
        select(form, 1, 4);
        for (const QString& e : entries)
            QVERIFY(format(form, e.toLatin1().constData()));
        QCOMPARE(NotesFormat::offset(selectionOf(form)), std::optional<int>(offset));
        // The menu checks follow the sign of the stored offset, so at most one of the two is
        // checked, and neither is at 0.
        QCOMPARE(form->Menu.value(QStringLiteral("mnuStyleSuperscript"))->isChecked(), offset > 0);
        QCOMPARE(form->Menu.value(QStringLiteral("mnuStyleSubscript"))->isChecked(), offset < 0);
        // What is shown is what is stored.
        form->close();
        // A separate RichTextBox loads the item's stored RichString, so the assertions test what
        // was saved, not the live editor.
        RichTextBox reader;
        reader.setTextRTF(TakeOnlyItem()->RichString);
        QTextCursor c(reader.document());
        c.setPosition(1);
        c.setPosition(4, QTextCursor::KeepAnchor);
        QCOMPARE(NotesFormat::offset(c), std::optional<int>(offset));
        c.setPosition(0);
        c.setPosition(1, QTextCursor::KeepAnchor);
        QCOMPARE(NotesFormat::offset(c), std::optional<int>(0));
    }

    // Left and right indents of both paragraphs after the commands.
    void margins_data()
    {
        QTest::addColumn<QString>("paragraphs");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("hanging");
        // flat has no indents, mixed indents only the first paragraph by 720, and indented gives
        // both 360; each More or Less step in the rows is 360 twips.
        const QString flat = QStringLiteral("\\pard one\\par\\pard two\\par");
        const QString mixed = QStringLiteral("\\pard\\li720 one\\par\\pard two\\par");
        const QString indented = QStringLiteral("\\pard\\li360 one\\par\\pard\\li360 two\\par");
        const QString more = QStringLiteral("mnuStyleMoreMargins");
        const QString less = QStringLiteral("mnuStyleLessMargins");
        const QString hang = QStringLiteral("mnuStyleHangingIndent");
        QTest::newRow("more from none") << flat << QStringList { more } << 360 << 0;
        QTest::newRow("more twice") << flat << QStringList { more, more } << 720 << 0;
        // A mixed start (720 and 0) goes to one step, 360, for both paragraphs, and Less from the
        // same start goes to 0 for both.
        QTest::newRow("more from mixed") << mixed << QStringList { more } << 360 << 0;
        QTest::newRow("less at none stays") << flat << QStringList { less } << 0 << 0;
        QTest::newRow("less from mixed") << mixed << QStringList { less } << 0 << 0;
        QTest::newRow("less from one step") << indented << QStringList { less } << 0 << 0;
        // Less on 360 twice stays at 0; the indent does not go negative.
        QTest::newRow("less never below 0") << indented << QStringList { less, less } << 0 << 0;
        QTest::newRow("hanging") << indented << QStringList { hang } << 360 << 360;
        // A second Hanging removes the hang again, and More after Hanging keeps the hanging indent
        // while raising the left one.
        QTest::newRow("hanging twice") << indented << QStringList { hang, hang } << 360 << 0;
        QTest::newRow("more keeps the hang") << flat << QStringList { hang, more } << 360 << 360;
    }
    void margins()
    {
        QFETCH(QString, paragraphs);
        QFETCH(QStringList, entries);
        QFETCH(int, left);
        QFETCH(int, hanging);
        frmEdit* form = open(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 %1}").arg(paragraphs));
        QVERIFY(form);
        // In "one" and "two" the block separator sits at position 3, so positions 1 to 6 reach
        // into both paragraphs and the readers only give a value if both agree.
        select(form, 1, 6);
        for (const QString& e : entries)
            QVERIFY(format(form, e.toLatin1().constData()));
        // Used for both the live selection and the reloaded document. A failing QCOMPARE inside it
        // returns from the lambda only, but the failure is still recorded for the test.
        auto check = [&](const QTextCursor& c) {
            QCOMPARE(NotesFormat::leftIndent(c), std::optional<int>(left));
            // The right indent follows the left one after More or Less.
            if (entries.last() != QLatin1String("mnuStyleHangingIndent"))
                QCOMPARE(NotesFormat::rightIndent(c), std::optional<int>(left));
            QCOMPARE(NotesFormat::hangingIndent(c), std::optional<int>(hanging));
        };
        check(selectionOf(form));
        QCOMPARE(form->Menu.value(QStringLiteral("mnuStyleHangingIndent"))->isChecked(), hanging > 0);
        // The hanging state is mirrored both by the menu entry and by the toolbar button named
        // Hanging.
        QCOMPARE(form->Buttons.value(QStringLiteral("Hanging"))->isChecked(), hanging > 0);
        form->close();
        RichTextBox reader;
        reader.setTextRTF(TakeOnlyItem()->RichString);
        QTextCursor all(reader.document());
        // Selecting the whole stored document makes the check cover both paragraphs as they were
        // saved.
        all.select(QTextCursor::Document);
        check(all);
    }

    void bulletAndAlignmentFromThePopupMenu()
    {
        frmEdit* form = open(QStringLiteral("{\\rtf1\\pard one\\par\\pard two\\par}"));
        QVERIFY(form);
        select(form, 1, 6);
        QPointer<QMenu> popup = form->findChild<QMenu*>(QStringLiteral("mnuPopupText"));
        QVERIFY(popup);
        bool opened = false;
        // Sending the context-menu event blocks while the popup runs its own event loop, so the
        // click on the Bullet entry is scheduled beforehand and fires inside that loop. If the
        // menu is not visible at that moment, no click is made and opened stays false, so the test
        // fails instead of waiting on the menu.
        QTimer::singleShot(100, this, [&] {
            opened = popup->isVisible();
            if (opened)
                QTest::mouseClick(popup, Qt::LeftButton, {},
                    popup->actionGeometry(popup->findChild<QAction*>(QStringLiteral("mnuPopupBullet"))).center());
        });
        QWidget* viewport = form->RichTextBox1->viewport();
        // The event is placed at (5, 5) in viewport coordinates, and mapToGlobal gives the
        // matching screen position that the menu is shown at.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &menuEvent);
        QVERIFY(opened);
        QCOMPARE(NotesFormat::bullet(selectionOf(form)), std::optional<bool>(true));
        QVERIFY(form->Menu.value(QStringLiteral("mnuStyleBullet"))->isChecked());
        QVERIFY(format(form, "mnuStyleCenter"));
        // A centred selection reads back as 2 from NotesFormat::alignment, and the Center toolbar
        // button is checked with it.
        QCOMPARE(NotesFormat::alignment(selectionOf(form)), std::optional<int>(2));
        QVERIFY(form->Buttons.value(QStringLiteral("Center"))->isChecked());
        form->close();
        RichTextBox reader;
        reader.setTextRTF(TakeOnlyItem()->RichString);
        QTextCursor all(reader.document());
        all.select(QTextCursor::Document);
        QCOMPARE(NotesFormat::bullet(all), std::optional<bool>(true));
        QCOMPARE(NotesFormat::alignment(all), std::optional<int>(2));
    }

    void sizeBoxFollowsAndApplies()
    {
        // \fs counts half-points, so \fs12 makes "six" 6 points and \fs28 makes "fourteen" 14
        // points.
        frmEdit* form = open(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs12 six{\\fs28 fourteen}\\par}"));
        QVERIFY(form);
        QStringList sizes;
        for (int i = 0; i < form->cmbSize->count(); ++i)
            sizes << form->cmbSize->itemText(i);
        // The list starts 6, 8, 9, 10, ends at 128, and holds 63 entries in all.
        QCOMPARE(sizes.mid(0, 4), (QStringList { QStringLiteral("6"), QStringLiteral("8"), QStringLiteral("9"),
                                      QStringLiteral("10") }));
        QCOMPARE(sizes.last(), QStringLiteral("128"));
        QCOMPARE(sizes.size(), 3 + 60);
        select(form, 0, 3);
        // "six" is all 6 points, which is the first entry, so the box follows the selection to
        // index 0.
        QCOMPARE(form->cmbSize->currentIndex(), 0);

        // Mixed: leaving the size box changes nothing.
        select(form, 1, 6);
        form->cmbSize->setFocus();
        QTRY_VERIFY(form->cmbSize->hasFocus());
        form->RichTextBox1->setFocus();
        QTRY_VERIFY(form->RichTextBox1->hasFocus());
        QVERIFY(!NotesFormat::size(selectionOf(form)).has_value());

        // Picking an entry applies it to the selection.
        form->cmbSize->setFocus();
        form->cmbSize->showPopup();
        QAbstractItemView* list = form->cmbSize->view();
        QTRY_VERIFY(list->isVisible());
        // The "20" entry is found by its text and committed with Return on the open list, as a
        // user would; the size is applied and focus goes back to the notes.
        list->setCurrentIndex(list->model()->index(form->cmbSize->findText(QStringLiteral("20")), 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(NotesFormat::size(selectionOf(form)), std::optional<double>(20));
        QVERIFY(form->RichTextBox1->hasFocus());
    }

    void fontAndColourDialogs()
    {
        frmEdit* form = open(kHalfBold);
        QVERIFY(form);
        select(form, 0, 4);
        QFont seen;
        // The callback is set up before the menu command, since the command opens the dialog and
        // waits for it; seen records the font the dialog was preset with.
        whenShown<QFontDialog>([&seen](QFontDialog* d) {
            seen = d->currentFont();
            QFont f(QStringLiteral("DejaVu Serif"));
            f.setPointSize(16);
            f.setItalic(true);
            d->setCurrentFont(f);
            d->accept();
        });
        QVERIFY(format(form, "mnuStyleFont"));
        QVERIFY(backToNotes(form));
        // The dialog opens at 12 points, the size the whole selection shares.
        QCOMPARE(seen.pointSize(), 12);
        QVERIFY(!seen.bold()); // mixed
        QCOMPARE(NotesFormat::family(selectionOf(form)), std::optional<QString>(QStringLiteral("DejaVu Serif")));
        QCOMPARE(NotesFormat::size(selectionOf(form)), std::optional<double>(16));
        QCOMPARE(NotesFormat::italic(selectionOf(form)), std::optional<bool>(true));
        // The chosen font is not bold, so applying it clears bold on the whole selection,
        // including the part that was bold before.
        QCOMPARE(NotesFormat::bold(selectionOf(form)), std::optional<bool>(false));

        whenShown<QColorDialog>([](QColorDialog* d) {
            d->setCurrentColor(QColor(200, 0, 0));
            d->accept();
        });
        QVERIFY(format(form, "mnuStyleColor"));
        QVERIFY(backToNotes(form));
        QCOMPARE(NotesFormat::colour(selectionOf(form)), std::optional<QColor>(QColor(200, 0, 0)));
        // Cancel changes nothing.
        whenShown<QColorDialog>([](QColorDialog* d) {
            d->setCurrentColor(QColor(0, 0, 200));
            d->reject();
        });
        QVERIFY(format(form, "mnuStyleColor"));
        QVERIFY(backToNotes(form));
        QCOMPARE(NotesFormat::colour(selectionOf(form)), std::optional<QColor>(QColor(200, 0, 0)));
        whenShown<QColorDialog>([](QColorDialog* d) {
            d->setCurrentColor(QColor(255, 255, 200));
            d->accept();
        });
        // The background is stored on the item as RichBackground, not inside the RTF, so it is
        // checked on the item itself.
        QVERIFY(format(form, "mnuStyleBackground"));
        form->close();
        std::unique_ptr<clsItem> saved = TakeOnlyItem();
        QCOMPARE(saved->RichBackground, RgbColour(255, 255, 200));
        RichTextBox reader;
        reader.setTextRTF(saved->RichString);
        QTextCursor c(reader.document());
        c.setPosition(0);
        c.setPosition(4, QTextCursor::KeepAnchor);
        // Family and colour survive the save, read from the first four characters of the stored
        // text.
        QCOMPARE(NotesFormat::family(c), std::optional<QString>(QStringLiteral("DejaVu Serif")));
        QCOMPARE(NotesFormat::colour(c), std::optional<QColor>(QColor(200, 0, 0)));
    }

    void findAndFindAgain()
    {
        // In "Cat and dog, cat and CAT." the matches start at 0, 13 and 21.
        frmEdit* form = open(QStringLiteral("{\\rtf1 Cat and dog, cat and CAT.\\par}"));
        QVERIFY(form);
        // The caret at 4 sits past "Cat ", so Find skips the match at 0 and stops at 13; Find
        // Again then moves on to 21.
        select(form, 4, 4);
        // The answer is prepared before Ctrl+F, because Find asks for its text in a query box.
        answerQuery(QStringLiteral("cat"));
        QTest::keyClick(form->RichTextBox1, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(backToNotes(form));
        QCOMPARE(App().LastFindText, QStringLiteral("cat"));
        // From the selection on, in any letter case.
        QCOMPARE(selectionOf(form).selectionStart(), 13);
        QCOMPARE(selectionOf(form).selectedText(), QStringLiteral("cat"));
        QTest::keyClick(form->RichTextBox1, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(selectionOf(form).selectionStart(), 21);
        QCOMPARE(selectionOf(form).selectedText(), QStringLiteral("CAT"));
        // No further match: the selection stays.
        QTest::keyClick(form->RichTextBox1, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(selectionOf(form).selectionStart(), 21);
        // Find from past the last match wraps to the top.
        select(form, 22, 22);
        answerQuery(QStringLiteral("cat"));
        QTest::keyClick(form->RichTextBox1, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(backToNotes(form));
        QCOMPARE(selectionOf(form).selectionStart(), 0);
        // An empty answer is kept, and Find Again then does nothing.
        answerQuery(QString());
        QTest::keyClick(form->RichTextBox1, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(backToNotes(form));
        QVERIFY(App().LastFindText.isEmpty());
        select(form, 2, 2);
        QTest::keyClick(form->RichTextBox1, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(selectionOf(form).selectionStart(), 2);
        QVERIFY(!selectionOf(form).hasSelection());
        // Cancel keeps the text searched for.
        App().LastFindText = QStringLiteral("dog");
        // The second argument false answers the query by cancelling it.
        answerQuery(QStringLiteral("and"), false);
        QTest::keyClick(form->RichTextBox1, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(App().LastFindText, QStringLiteral("dog"));
    }

    void clipboardCarriesRichAndPlainText()
    {
        frmEdit* form = open(kHalfBold);
        QVERIFY(form);
        select(form, 0, 4);
        // Refreshes the Edit menu for the current focus and selection before an entry is chosen;
        // the test does this before every edit or file command.
        form->UpdateEditMenus();
        QVERIFY(choose(form->mnuEdit, QStringLiteral("mnuEditCopy")));
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->text(), QStringLiteral("abcd"));
        // The clipboard carries both plain text and RTF, and the RTF holds the bold control word.
        QVERIFY(QString::fromLatin1(data->data(QStringLiteral("text/rtf"))).contains(QStringLiteral("\\b")));
        // Pasted at the end, the bold part stays bold.
        QTextCursor end = selectionOf(form);
        end.movePosition(QTextCursor::End);
        form->RichTextBox1->setTextCursor(end);
        form->UpdateEditMenus();
        QVERIFY(choose(form->mnuEdit, QStringLiteral("mnuEditPaste")));
        QTextCursor pasted(form->RichTextBox1->document());
        const int at = form->RichTextBox1->toPlainText().lastIndexOf(QStringLiteral("abcd"));
        // lastIndexOf must find the pasted copy, which lies past the original text at 0, not the
        // original itself.
        QVERIFY(at > 4);
        pasted.setPosition(at);
        pasted.setPosition(at + 2, QTextCursor::KeepAnchor);
        QCOMPARE(NotesFormat::bold(pasted), std::optional<bool>(true));

        // The subject box gives only its own selected text, as plain text.
        form->SubjectT->setFocus();
        QTRY_VERIFY(form->SubjectT->hasFocus());
        // setSelection(1, 3) selects three characters from index 1 of the subject; the copy then
        // acts on the focused subject box, not on the notes.
        form->SubjectT->setSelection(1, 3);
        form->UpdateEditMenus();
        QVERIFY(choose(form->mnuEdit, QStringLiteral("mnuEditCopy")));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ote"));
        QVERIFY(!QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/rtf")));
    }

    void saveAndOpenNotesFiles_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("rich");
        // The rich row names the file without an extension and expects notes.rtf to be written;
        // the plain row gives notes.txt in full.
        QTest::newRow("rich text") << QStringLiteral("Rich Text (*.rtf)") << QStringLiteral("notes") << true;
        QTest::newRow("plain text") << QStringLiteral("Text Files (*.txt)") << QStringLiteral("notes.txt") << false;
    }
    void saveAndOpenNotesFiles()
    {
        QFETCH(QString, filter);
        QFETCH(QString, name);
        QFETCH(bool, rich);
        QTemporaryDir dir;
        frmEdit* form = open(kHalfBold);
        QVERIFY(form);
        whenShown<QFileDialog>([&](QFileDialog* d) {
            d->setDirectory(dir.path());
            d->selectNameFilter(filter);
            d->selectFile(dir.filePath(name));
            static_cast<QDialog*>(d)->accept();
        });
        QVERIFY(choose(form->mnuFile, QStringLiteral("mnuFileSaveAs")));
        // The expected path adds .rtf for the rich row, since the saved name must take the
        // extension of the chosen filter.
        const QString path = dir.filePath(rich ? QStringLiteral("notes.rtf") : name);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.startsWith("{\\rtf"), rich);
        // The plain save holds exactly the notes' text, with no formatting and no trailing line
        // break.
        if (!rich)
            QCOMPARE(QString::fromUtf8(bytes), QStringLiteral("abcd efgh"));

        // Opened again into other notes, it replaces them.
        QVERIFY(backToNotes(form));
        // Replacing the text first shows that Open replaces the notes rather than adding to them.
        form->RichTextBox1->setPlainText(QStringLiteral("something else"));
        whenShown<QFileDialog>([&](QFileDialog* d) {
            // Typed as a user types it: selectFile only takes a file the
            // folder view has already listed, which it does in the background.
            d->setDirectory(dir.path());
            d->selectNameFilter(filter);
            if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(QFileInfo(path).fileName());
            static_cast<QDialog*>(d)->accept();
        });
        form->UpdateEditMenus();
        QVERIFY(choose(form->mnuFile, QStringLiteral("mnuFileOpen")));
        QCOMPARE(form->RichTextBox1->toPlainText(), QStringLiteral("abcd efgh"));
        select(form, 0, 2);
        // Bold comes back only from the RTF file; the text file drops it.
        QCOMPARE(NotesFormat::bold(selectionOf(form)), std::optional<bool>(rich));
    }

    // A text file is read as UTF-8 when it is that, else as Windows-1252.
    void openTextFileInEitherEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // Each row pairs the raw bytes written to notes.txt with the text the notes must show
        // after Open.
        QTest::newRow("UTF-8") << QByteArray("\xd0\x9f\xd1\x80\xd0\xb8 caf\xc3\xa9")
                               << QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8 caf\xc3\xa9");
        // The byte-order mark must not appear in the text that is loaded.
        QTest::newRow("UTF-8 with a byte-order mark")
            << QByteArray("\xef\xbb\xbfna\xc3\xafve") << QString::fromUtf8("na\xc3\xafve");
        QTest::newRow("Windows-1252")
            << QByteArray("caf\xe9 \x80 5 \x93q\x94")
            << QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac 5 \xe2\x80\x9cq\xe2\x80\x9d");
        QTest::newRow("ASCII") << QByteArray("plain") << QStringLiteral("plain");
    }
    void openTextFileInEitherEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // write returns the number of bytes written; anything short of the full size means the
        // file is incomplete.
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        frmEdit* form = open(kHalfBold);
        QVERIFY(form);
        whenShown<QFileDialog>([&](QFileDialog* d) {
            d->setDirectory(dir.path());
            d->selectNameFilter(QStringLiteral("Text Files (*.txt)"));
            if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(QStringLiteral("notes.txt"));
            static_cast<QDialog*>(d)->accept();
        });
        form->UpdateEditMenus();
        QVERIFY(choose(form->mnuFile, QStringLiteral("mnuFileOpen")));
        QCOMPARE(form->RichTextBox1->toPlainText(), text);
    }

    void failedSaveIsReported()
    {
        QTemporaryDir dir;
        frmEdit* form = open(kHalfBold);
        QVERIFY(form);
        // The folder "missing" is never created, so the save cannot open the file.
        const QString path = dir.filePath(QStringLiteral("missing/notes.rtf"));
        whenShown<QFileDialog>([&](QFileDialog* d) {
            d->selectFile(path);
            static_cast<QDialog*>(d)->accept();
        });
        QVERIFY(choose(form->mnuFile, QStringLiteral("mnuFileSaveAs")));
        QVERIFY(!QFile::exists(path));
        // Exactly one message is shown, and it reports the failed save.
        QCOMPARE(m_messages->shown.size(), 1);
        QVERIFY(m_messages->lastPrompt().startsWith(QStringLiteral("The file could not be saved")));
    }

    void plainTextNotesLoadAsText()
    {
        // Notes that are not RTF load as literal text: the braces, the newline and "\par" all stay
        // as characters.
        frmEdit* form = open(QStringLiteral("line {one}\n\\par two"));
        QVERIFY(form);
        QCOMPARE(form->RichTextBox1->toPlainText(), QStringLiteral("line {one}\n\\par two"));
    }

    void spellingWithoutADictionary()
    {
        QTemporaryDir empty;
        // The only dictionary directory is an empty temporary one, so the checker finds no
        // dictionary.
        SpellChecker::setDefaultDictionaryDirs({ empty.path() });
        frmEdit* form = open(kHalfBold);
        QVERIFY(form);
        // The RTF before and after is compared, so the failed check must leave the notes byte for
        // byte the same.
        const QString before = form->RichTextBox1->TextRTF();
        form->UpdateEditMenus();
        QVERIFY(choose(form->mnuEdit, QStringLiteral("mnuEditSpell")));
        QCOMPARE(m_messages->shown.size(), 1);
        QCOMPARE(m_messages->shown[0].prompt, QStringLiteral("The spelling checker could not be found."));
        QCOMPARE(m_messages->shown[0].title, QStringLiteral("Warning"));
        // The warning uses the vbExclamation style and the title Warning.
        QCOMPARE(m_messages->shown[0].style, int(vbExclamation));
        QCOMPARE(form->RichTextBox1->TextRTF(), before);
    }

    // Only the words the user changes change, in their own formatting.
    void spellingChangesOnlyChosenWords()
    {
        // Skipped when no dictionary can be found, because the suggestions and the replacement
        // depend on one.
        if (!SpellChecker().isAvailable())
            QSKIP("no Hunspell dictionary installed");
        frmEdit* form = open(QStringLiteral(
            "{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 The {\\b quikc} brown fox {\\i jumpd} over Zorblax.\\par}"));
        QVERIFY(form);
        QStringList offered;
        // Inside the dialog, "quikc" gets the typed replacement, "jumpd" is ignored, and "Zorblax"
        // is added; offered records the word shown before each click, in order.
        whenShown<frmSpelling>([&offered](frmSpelling* d) {
            offered << d->lblWord->text();
            // A QVERIFY in this callback returns only from the callback, so the clicks below it
            // are skipped if no suggestions are offered.
            QVERIFY(d->lstSuggestions->count() > 0);
            d->txtChange->setText(QStringLiteral("quick"));
            QTest::mouseClick(d->cmdChange, Qt::LeftButton);
            offered << d->lblWord->text();
            QTest::mouseClick(d->cmdIgnore, Qt::LeftButton);
            offered << d->lblWord->text();
            QTest::mouseClick(d->cmdAdd, Qt::LeftButton);
        });
        form->UpdateEditMenus();
        QVERIFY(choose(form->mnuEdit, QStringLiteral("mnuEditSpell")));
        QCOMPARE(offered,
            (QStringList { QStringLiteral("quikc"), QStringLiteral("jumpd"), QStringLiteral("Zorblax") }));
        QCOMPARE(form->RichTextBox1->toPlainText(), QStringLiteral("The quick brown fox jumpd over Zorblax."));
        // "quick" now fills positions 4 to 9, and bold still covers it, so the change kept its
        // group's formatting.
        select(form, 4, 9);
        QCOMPARE(NotesFormat::bold(selectionOf(form)), std::optional<bool>(true));
        // Positions 20 to 25 are the ignored "jumpd", still italic.
        select(form, 20, 25);
        QCOMPARE(NotesFormat::italic(selectionOf(form)), std::optional<bool>(true));
        QCOMPARE(m_messages->lastPrompt(), QStringLiteral("The spelling check is complete."));
        // The added word is known from now on.
        QVERIFY(SpellChecker().isCorrect(QStringLiteral("Zorblax")));
    }

    // Add Style records what the selection has uniformly; flags of lengths
    // only where they are not 0.
    void addStyleCapturesTheSelection_data()
    {
        QTest::addColumn<QString>("rtf");
        QTest::addColumn<bool>("fFont");
        QTest::addColumn<int>("leftIndent");
        QTest::addColumn<bool>("fLeftIndent");
        QTest::addColumn<bool>("fBold");
        // Columns say whether font, left indent and bold were recorded, and the left indent value;
        // a recorded flag is nonzero and an absent one is 0.
        QTest::newRow("one font, no indent")
            << QStringLiteral("{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\f0\\fs24 abcd\\par}") << true << 0 << false
            << true;
        QTest::newRow("indented")
            << QStringLiteral("{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\li360\\f0\\fs24 abcd\\par}") << true << 360
            << true << true;
        // Two fonts and half bold text leave both the font and bold flags at 0.
        QTest::newRow("two fonts, half bold")
            << QStringLiteral("{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 DejaVu Serif;}}\\pard\\f0\\fs24 {\\b ab}\\f1 cd\\par}")
            << false << 0 << false << false;
    }
    void addStyleCapturesTheSelection()
    {
        QFETCH(QString, rtf);
        QFETCH(bool, fFont);
        QFETCH(int, leftIndent);
        QFETCH(bool, fLeftIndent);
        QFETCH(bool, fBold);
        // One style already exists, so the proposed name is Style2 and the new style becomes the
        // second item.
        App().Styles->Add(std::make_unique<clsStyle>());
        frmEdit* form = open(rtf);
        QVERIFY(form);
        // The box's background is set to a known colour, which Add Style records as the style's
        // background.
        form->RichTextBox1->setBackColor(RgbColour(1, 2, 3));
        select(form, 0, 4);
        QString proposed;
        whenShown<frmQuery>([&proposed](frmQuery* q) {
            proposed = q->Text1->text();
            // The proposed name is selected, so anything typed replaces it; Command1 then accepts
            // the query.
            QVERIFY(q->Text1->hasSelectedText());
            QCOMPARE(q->windowTitle(), QStringLiteral("Add Style"));
            QTest::mouseClick(q->Command1, Qt::LeftButton);
        });
        QVERIFY(format(form, "mnuStyleAddStyle"));
        // Item is 1-based here: after one earlier style, Item(2) is the new one.
        QCOMPARE(proposed, QStringLiteral("Style2"));
        QCOMPARE(App().Styles->count(), 2);
        const clsStyle& s = *App().Styles->Item(2);
        QCOMPARE(s.name, QStringLiteral("Style2"));
        QCOMPARE(s.fFont != 0, fFont);
        if (fFont)
            QCOMPARE(s.Font, QStringLiteral("DejaVu Sans"));
        QCOMPARE(s.Size, qint16(12));
        // The size and justification flags read -1 in every row, since the selection always has
        // one size and one alignment.
        QCOMPARE(s.fSize, qint16(-1));
        QCOMPARE(s.LeftIndent, leftIndent);
        QCOMPARE(s.fLeftIndent != 0, fLeftIndent);
        QCOMPARE(s.fBold != 0, fBold);
        QCOMPARE(s.fJustification, qint16(-1));
        QCOMPARE(s.Background, RgbColour(1, 2, 3));
        // The style box holds one leading entry plus the two styles, so Style2 is at index 2.
        QCOMPARE(form->cmbStyles->count(), 3);
        QCOMPARE(form->cmbStyles->itemText(2), QStringLiteral("Style2"));
    }

    // Applying sets font, size and colour where the style holds them, and
    // always the background; bold and indents are not applied.
    void choosingAStyleApplies()
    {
        auto memo = std::make_unique<clsStyle>();
        memo->name = QStringLiteral("Memo");
        memo->Font = QStringLiteral("DejaVu Serif");
        memo->fFont = -1;
        memo->Size = 18;
        memo->fSize = -1;
        memo->Color = RgbColour(0, 0, 128);
        memo->fColor = -1;
        memo->Bold = -1;
        memo->fBold = -1;
        memo->LeftIndent = 720;
        memo->fLeftIndent = -1;
        memo->Background = RgbColour(255, 255, 224);
        // bare has only a name and a background, with every flag left at its default.
        auto bare = std::make_unique<clsStyle>();
        bare->name = QStringLiteral("Only background");
        bare->Background = RgbColour(10, 20, 30);
        App().Styles->Add(std::move(memo));
        App().Styles->Add(std::move(bare));
        frmEdit* form = open(kHalfBold);
        QVERIFY(form);
        // Positions 2 to 9 start after the bold "ab", so bold reads false here no matter what the
        // style holds.
        select(form, 2, 9);
        form->cmbStyles->setFocus();
        form->cmbStyles->showPopup();
        QAbstractItemView* list = form->cmbStyles->view();
        QTRY_VERIFY(list->isVisible());
        // Index 1 is the first style, Memo, because the box keeps a leading entry at index 0.
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Return);
        const QTextCursor c = selectionOf(form);
        QCOMPARE(NotesFormat::family(c), std::optional<QString>(QStringLiteral("DejaVu Serif")));
        QCOMPARE(NotesFormat::size(c), std::optional<double>(18));
        QCOMPARE(NotesFormat::colour(c), std::optional<QColor>(QColor(0, 0, 128)));
        QCOMPARE(NotesFormat::bold(c), std::optional<bool>(false));
        QCOMPARE(NotesFormat::leftIndent(c), std::optional<int>(0));
        QCOMPARE(form->RichTextBox1->BackColor(), RgbColour(255, 255, 224));
        // After applying, the box goes back to index 0 and focus goes back to the notes, so the
        // same style can be picked again.
        QCOMPARE(form->cmbStyles->currentIndex(), 0);
        QVERIFY(form->RichTextBox1->hasFocus());

        form->cmbStyles->setFocus();
        form->cmbStyles->showPopup();
        QTRY_VERIFY(list->isVisible());
        // Index 2 is "Only background"; only the background changes, and the family set by Memo
        // stays.
        list->setCurrentIndex(list->model()->index(2, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(form->RichTextBox1->BackColor(), RgbColour(10, 20, 30));
        QCOMPARE(NotesFormat::family(selectionOf(form)), std::optional<QString>(QStringLiteral("DejaVu Serif")));
    }

    // A style deleted in one window's manager leaves every other window's
    // box; a box that is behind never applies a style past the end.
    void styleBoxesFollowTheCollection()
    {
        for (const char* name : { "First", "Second" }) {
            auto s = std::make_unique<clsStyle>();
            s->name = QLatin1String(name);
            s->Background = RgbColour(9, 9, 9);
            App().Styles->Add(std::move(s));
        }
        frmEdit* other = open(kHalfBold);
        QVERIFY(other);
        frmEdit* form = open(kHalfBold);
        QVERIFY(form);
        // Both windows list the leading entry plus the two styles.
        QCOMPARE(other->cmbStyles->count(), 3);
        whenShown<frmStyles>([](frmStyles* d) {
            // Row 1 in the manager's list is Second; Command2 deletes the selected style.
            d->List1->setCurrentRow(1);
            QTest::mouseClick(d->Command2, Qt::LeftButton);
            // Nothing is selected after a delete.
            QVERIFY(!d->Command2->isEnabled());
            QVERIFY(!d->Command1->isEnabled());
            // The manager is closed without applying a style, so the notes keep the default white
            // background.
            d->close();
        });
        QVERIFY(format(form, "mnuStyleStyles"));
        QCOMPARE(App().Styles->count(), 1);
        // The window that did not open the manager also drops the style, leaving First at index 1.
        QCOMPARE(other->cmbStyles->count(), 2);
        QCOMPARE(other->cmbStyles->itemText(1), QStringLiteral("First"));
        QCOMPARE(form->RichTextBox1->BackColor(), RgbColour(255, 255, 255));
    }

    void stylesManager()
    {
        for (const char* name : { "Alpha", "Beta", "Gamma" }) {
            auto s = std::make_unique<clsStyle>();
            s->name = QLatin1String(name);
            s->Color = RgbColour(200, 0, 0);
            s->fColor = -1;
            s->Background = RgbColour(250, 250, 250);
            App().Styles->Add(std::move(s));
        }
        frmEdit* form = open(kHalfBold);
        QVERIFY(form);
        select(form, 0, 4);
        QStringList afterDefault;
        QStringList afterRename;
        whenShown<frmStyles>([&](frmStyles* d) {
            QVERIFY(d->Command1->isVisible());
            // Command4 stays disabled until a row is selected.
            QVERIFY(!d->Command4->isEnabled());
            d->List1->setCurrentRow(2);
            QCOMPARE(d->Text1->text(), QStringLiteral("Gamma"));
            // Command4 moves the selected style to the top, so Gamma becomes first and the others
            // keep their order.
            QTest::mouseClick(d->Command4, Qt::LeftButton);
            for (int i = 0; i < d->List1->count(); ++i)
                afterDefault << d->List1->item(i)->text();
            d->List1->setCurrentRow(1);
            d->Text1->setText(QStringLiteral("Alpha 2"));
            // Command3 renames the selected style to the text in Text1; row 1 is Alpha after the
            // move.
            QTest::mouseClick(d->Command3, Qt::LeftButton);
            for (int i = 0; i < d->List1->count(); ++i)
                afterRename << d->List1->item(i)->text();
            d->List1->setCurrentRow(0);
            // Command1 applies the selected style, which also closes the manager, so the callback
            // ends here.
            QTest::mouseClick(d->Command1, Qt::LeftButton);
        });
        QVERIFY(format(form, "mnuStyleStyles"));
        QCOMPARE(afterDefault, (QStringList { QStringLiteral("Gamma"), QStringLiteral("Alpha"), QStringLiteral("Beta") }));
        QCOMPARE(afterRename, (QStringList { QStringLiteral("Gamma"), QStringLiteral("Alpha 2"), QStringLiteral("Beta") }));
        // The collection itself is reordered, not just the manager's list.
        QCOMPARE(App().Styles->Item(1)->name, QStringLiteral("Gamma"));
        QCOMPARE(NotesFormat::colour(selectionOf(form)), std::optional<QColor>(QColor(200, 0, 0)));
        QCOMPARE(form->RichTextBox1->BackColor(), RgbColour(250, 250, 250));
        QCOMPARE(form->cmbStyles->itemText(1), QStringLiteral("Gamma"));
        QCOMPARE(form->cmbStyles->itemText(2), QStringLiteral("Alpha 2"));

        // Empty notes of a new window now take the new first style.
        form->close();
        TakeOnlyItem();
        // An empty item opens in a new window and takes the first style's background and colour.
        frmEdit* fresh = open(QString());
        QVERIFY(fresh);
        QCOMPARE(fresh->RichTextBox1->BackColor(), RgbColour(250, 250, 250));
        QCOMPARE(NotesFormat::colour(fresh->RichTextBox1->textCursor()), std::optional<QColor>(QColor(200, 0, 0)));
    }

    void stylesManagerWithoutApply()
    {
        auto s = std::make_unique<clsStyle>();
        s->name = QStringLiteral("Only");
        App().Styles->Add(std::move(s));
        // Built directly with false, so Command1 is hidden and the manager can manage styles but
        // not apply them.
        frmStyles d(nullptr, false);
        d.show();
        QVERIFY(!d.Command1->isVisible());
        d.List1->setCurrentRow(0);
        QVERIFY(d.Command2->isEnabled());
        // With only one style, moving it to the top leaves one style, and nothing is applied, so
        // StyleApplied stays 0.
        QTest::mouseClick(d.Command4, Qt::LeftButton);
        d.close();
        QCOMPARE(d.StyleApplied, qint16(0));
        QCOMPARE(App().Styles->count(), 1);
    }

private:
    // Each test's temporary data home; init creates it and cleanup destroys it.
    std::unique_ptr<TempDataHome> m_home;
    // Collects the message boxes shown during a test, each with prompt, title and style, so tests
    // can count and read them.
    std::unique_ptr<MessageQueue> m_messages;
};

// QTEST_MAIN supplies main() for this test class, and the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestNotesFormat)
#include "test_notes_format.moc"
