// The notes' commands as the mouse and keyboard reach them: each toolbar
// button runs its command once, the font dialog and the font box show the
// text's real font, one command is one undo step, files and printing report
// every failure, and the styles manager works with the mouse.
#include "EditorTestSupport.h"
#include "NotesTestSupport.h"
#include "TestSupport.h"
#include "app/FormRegistry.h"
#include "editor/NotesCommands.h"
#include "editor/NotesFontDialog.h"
#include "editor/NotesFormat.h"
#include "editor/NotesPrinting.h"
#include "editor/RtfWriter.h"
#include "editor/frmStyles.h"
#include "model/clsStyles.h"
#include "platform/SpellChecker.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {
// Returns the first button of the dialog's first QDialogButtonBox whose role is AcceptRole.
// Returns null when the dialog has no button box or the box has no accept button, which is the
// case clickOk falls back on.
QAbstractButton* okButton(QDialog* dialog)
{
    auto* box = dialog->findChild<QDialogButtonBox*>();
    if (!box)
        return nullptr;
    for (QAbstractButton* b : box->buttons()) {
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
            return b;
    }
    return nullptr;
}

// Closes a dialog with a click on its OK button, or accepts it when it has none.
void clickOk(QDialog* dialog)
{
    if (QAbstractButton* ok = okButton(dialog))
        QTest::mouseClick(ok, Qt::LeftButton);
    else
        dialog->accept();
}

// Runs the pdftotext tool with "-" as its output, so the PDF's text arrives on standard output. It
// waits up to 30000 ms. If the tool is absent, times out or exits non-zero, it returns a marker
// string instead, which makes the caller's contains() check fail.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Picks an entry of a combo box from its drop-down list.
void pick(QComboBox* box, int index)
{
    // The list is only driven once the popup's view is visible. A QVERIFY failure here returns
    // from this helper and records the failure in the running test. Return on the current index
    // commits the choice the way a user's keypress does.
    box->showPopup();
    QAbstractItemView* list = box->view();
    QVERIFY(QTest::qWaitFor([list] { return list->isVisible(); }));
    list->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
}
} // namespace

// Each test slot runs between init and cleanup, and each _data slot feeds its rows to the slot of
// the same name. So every row gets a fresh data home, message queue and clock.
class TestNotesCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first test.
    void initTestCase() { UseEditorTestFont(); }
    void init()
    {
        m_home = std::make_unique<TempDataHome>();
        m_messages = std::make_unique<MessageQueue>();
        // Every row starts from the same fixed date and time, so nothing depends on when the test
        // runs.
        ResetEditorTestState(QDateTime(QDate(2024, 6, 10), QTime(9, 15, 0)));
        // Cleared here and again in cleanup, so no test inherits dictionary directories set by
        // another.
        SpellChecker::setDefaultDictionaryDirs({});
    }
    void cleanup()
    {
        // Runs after every row, failed ones included. Open forms are unloaded before the host,
        // clock, message queue and data home are reset or released.
        FormRegistry::UnloadAfter(0);
        editorHost() = EditorHost();
        Clock::reset();
        m_messages.reset();
        m_home.reset();
        SpellChecker::setDefaultDictionaryDirs({});
        // NotesCommands::Printer() is one shared object that printNotesToAFile points at a file in
        // a QTemporaryDir. That directory is deleted when the row ends, so the file name and PDF
        // format are undone here for later tests.
        NotesCommands::Printer().setOutputFileName(QString());
        NotesCommands::Printer().setOutputFormat(QPrinter::NativeFormat);
    }

    // Returns null when the form cannot be made the active window, or when the text box does not
    // take focus within qWaitFor's timeout. Callers QVERIFY the result. Key clicks and shortcuts
    // later in the tests are sent to the focused text box.
    frmEdit* open(const QString& rtf)
    {
        frmEdit* form = frmEdit::OpenItem(notesItem(rtf));
        if (!ActivateWindow(form))
            return nullptr;
        form->RichTextBox1->setFocus();
        if (!QTest::qWaitFor([form] { return form->RichTextBox1->hasFocus(); }))
            return nullptr;
        return form;
    }

    // One click on a toolbar button opens its dialog once.
    void toolbarButtonsRunOnce_data()
    {
        // Print is tried from two pages of the form, so the button must run once wherever the user
        // stands.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("page");
        QTest::newRow("print on the notes page") << "Print"
                                                 << "Notes";
        QTest::newRow("print on the properties page") << "Print"
                                                      << "Properties";
        QTest::newRow("colour") << "color"
                                << "Notes";
    }
    void toolbarButtonsRunOnce()
    {
        QFETCH(QString, button);
        QFETCH(QString, page);
        frmEdit* form = open(kHalfBold);
        QVERIFY(form);
        // Switching page can move focus, so the text box is focused again and the test waits until
        // it has focus.
        form->SelectTab(page);
        form->RichTextBox1->setFocus();
        QTRY_VERIFY(form->RichTextBox1->hasFocus());
        // Both counters are installed for every row and both reject. A command that ran twice, or
        // opened both dialogs, would make the sum 2 rather than 1.
        ModalCounter<QPrintDialog> prints([](QPrintDialog* d) { d->reject(); });
        ModalCounter<QColorDialog> colours([](QColorDialog* d) { d->reject(); });
        QVERIFY(clickToolbarButton(form, qPrintable(button)));
        // Gives a second, queued run of the command time to open its dialog before counting.
        QTest::qWait(100);
        QCOMPARE(prints.count + colours.count, 1);
        QVERIFY(m_messages->shown.isEmpty());
    }

    // The dialog opens on the style the text has, so OK keeps it.
    void fontDialogOpensOnTheTextsStyle_data()
    {
        // The codes go into the group around "abcd" only, so "efgh" keeps the plain style and the
        // selection is not mixed.
        QTest::addColumn<QString>("codes");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::newRow("regular") << "" << false << false;
        QTest::newRow("bold") << "\\b" << true << false;
        QTest::newRow("italic") << "\\i" << false << true;
        QTest::newRow("bold italic") << "\\b\\i" << true << true;
    }
    void fontDialogOpensOnTheTextsStyle()
    {
        QFETCH(QString, codes);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        frmEdit* form = open(
            QStringLiteral("{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 {%1 abcd} efgh\\par}").arg(codes));
        QVERIFY(form);
        select(form, 0, 4);
        QFont seen;
        // The handler records the font the dialog opened with and accepts it unchanged. The later
        // checks then show that OK kept the text's style.
        ModalCounter<QFontDialog> dialogs([&seen](QFontDialog* d) {
            seen = d->currentFont();
            clickOk(d);
        });
        QVERIFY(format(form, "mnuStyleFont"));
        QVERIFY(backToNotes(form));
        QCOMPARE(dialogs.count, 1);
        QCOMPARE(seen.family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(seen.bold(), bold);
        QCOMPARE(seen.italic(), italic);
        QCOMPARE(seen.pointSize(), 12);
        select(form, 0, 4);
        QCOMPARE(NotesFormat::bold(selectionOf(form)), std::optional<bool>(bold));
        QCOMPARE(NotesFormat::italic(selectionOf(form)), std::optional<bool>(italic));
        QCOMPARE(NotesFormat::family(selectionOf(form)), std::optional<QString>(QStringLiteral("DejaVu Sans")));
    }

    // The text's colour is one of the dialog's effects.
    void fontDialogSetsTheColour()
    {
        // The colour table's first entry is empty, so \cf1 names the second entry, red 255, 0, 0.
        // That is the colour the dialog must show.
        frmEdit* form = open(QStringLiteral(
            "{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs24 \\cf1 abcd\\par}"));
        QVERIFY(form);
        select(form, 0, 4);
        QColor shown;
        ModalCounter<NotesFontDialog> dialogs([&shown](NotesFontDialog* d) {
            shown = d->colour();
            // The entry is found by its text and chosen through the popup, as a mouse user would.
            const int blue = d->cmbColor->findText(QStringLiteral("Blue"));
            pick(d->cmbColor, blue);
            clickOk(d);
        });
        QVERIFY(format(form, "mnuStyleFont"));
        QVERIFY(backToNotes(form));
        QCOMPARE(dialogs.count, 1);
        QCOMPARE(shown, QColor(255, 0, 0));
        select(form, 0, 4);
        QCOMPARE(NotesFormat::colour(selectionOf(form)), std::optional<QColor>(QColor(0, 0, 255)));
        // Changing only the colour leaves the size at 12.
        QCOMPARE(NotesFormat::size(selectionOf(form)), std::optional<double>(12));
    }

    // A font the system lacks is kept when the user changes only the size;
    // a family the user picks replaces it.
    void fontDialogKeepsAFontTheSystemLacks_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("family");
        // An empty "picked" keeps the dialog's current font and changes only its size to 16.
        QTest::newRow("only the size changed") << QString() << "Nimbledesk Missing Sans";
        QTest::newRow("another family picked") << "DejaVu Serif"
                                               << "DejaVu Serif";
    }
    void fontDialogKeepsAFontTheSystemLacks()
    {
        QFETCH(QString, picked);
        QFETCH(QString, family);
        // The family in the font table is one the system does not have, so Qt substitutes another
        // for display.
        frmEdit* form = open(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Nimbledesk Missing Sans;}}\\f0\\fs24 abcd\\par}"));
        QVERIFY(form);
        select(form, 0, 4);
        ModalCounter<QFontDialog> dialogs([&picked](QFontDialog* d) {
            QFont f = d->currentFont();
            // A picked family replaces the whole font. Either way the size becomes 16 before OK.
            if (!picked.isEmpty())
                f = QFont(picked);
            f.setPointSize(16);
            d->setCurrentFont(f);
            clickOk(d);
        });
        QVERIFY(format(form, "mnuStyleFont"));
        QVERIFY(backToNotes(form));
        QCOMPARE(dialogs.count, 1);
        select(form, 0, 4);
        QCOMPARE(NotesFormat::family(selectionOf(form)), std::optional<QString>(family));
        QCOMPARE(NotesFormat::size(selectionOf(form)), std::optional<double>(16));
    }

    // A font that is not installed is named in the font box, not the font
    // standing in for it; families are listed and stored without a foundry.
    void fontBoxNamesTheTextsFont()
    {
        frmEdit* form = open(QStringLiteral(
            "{\\rtf1{\\fonttbl{\\f0 Nimbledesk Missing Sans;}{\\f1 DejaVu Serif;}}\\f0\\fs24 gone {\\f1 here}\\par}"));
        QVERIFY(form);
        // "gone" covers offsets 0 to 3 and "here" covers 5 to 8. So 1 to 3 lies in the missing
        // font and 6 to 8 lies in DejaVu Serif.
        select(form, 1, 3);
        QCOMPARE(form->cmbFont->currentText(), QStringLiteral("Nimbledesk Missing Sans"));
        select(form, 6, 8);
        QCOMPARE(form->cmbFont->currentText(), QStringLiteral("DejaVu Serif"));
        // No listed family may carry a bracketed foundry suffix.
        for (int i = 0; i < form->cmbFont->count(); ++i)
            QVERIFY2(!form->cmbFont->itemText(i).contains(QLatin1Char('[')), qPrintable(form->cmbFont->itemText(i)));
        // A family named with its foundry, as the font list of the system
        // names families that several foundries make, is stored without it.
        NotesFormat::setFamily(form->RichTextBox1, QStringLiteral("DejaVu Serif [PfEd]"));
        QCOMPARE(NotesFormat::family(selectionOf(form)), std::optional<QString>(QStringLiteral("DejaVu Serif")));
        // Closing the form saves the notes as the item taken next. The saved RTF must keep the
        // missing family and drop the foundry.
        form->close();
        const std::unique_ptr<clsItem> saved = TakeOnlyItem();
        QVERIFY(saved);
        QVERIFY(!saved->RichString.contains(QLatin1String("[PfEd]")));
        QVERIFY(saved->RichString.contains(QLatin1String("Nimbledesk Missing Sans")));
    }

    // Only a trailing bracketed part, blanks inside it included, is stripped. A bracket in the
    // middle of a name is part of the family.
    void familyNames_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("family");
        QTest::newRow("plain") << "DejaVu Sans"
                               << "DejaVu Sans";
        QTest::newRow("foundry") << "Noto Sans [GOOG]"
                                 << "Noto Sans";
        QTest::newRow("foundry with a blank") << "Courier [Adobe Systems]"
                                              << "Courier";
        QTest::newRow("bracket inside the name kept") << "Odd [x] Sans"
                                                      << "Odd [x] Sans";
    }
    void familyNames()
    {
        QFETCH(QString, listed);
        QFETCH(QString, family);
        QCOMPARE(NotesFormat::FamilyName(listed), family);
    }

    // Each command is undone by one Undo, and Undo brings the notes back
    // exactly as they were.
    void oneCommandOneUndo_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("rtf");
        // \li720 and \ri720 are twips, half an inch on each side, so both margin commands have
        // room to change.
        const QString indented = QStringLiteral("{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\li720\\ri720\\f0\\fs24 "
                                                "one\\par two\\par}");
        QTest::newRow("more margin") << "mnuStyleMoreMargins" << indented;
        QTest::newRow("less margin") << "mnuStyleLessMargins" << indented;
        QTest::newRow("normal") << "mnuStyleRegular" << kHalfBold;
        // In the file rows, "command" is the extension of the file that is opened.
        QTest::newRow("open a rich text file") << "rtf" << indented;
        QTest::newRow("open a text file") << "txt" << kHalfBold;
    }
    void oneCommandOneUndo()
    {
        QFETCH(QString, command);
        QFETCH(QString, rtf);
        // The directory and the file written into it are removed when the row ends.
        QTemporaryDir dir;
        frmEdit* form = open(rtf);
        QVERIFY(form);
        // Something typed first stays when the command is undone.
        QTest::keyClicks(form->RichTextBox1, QStringLiteral("typed "));
        // The whole text is selected, so a formatting command applies to all of it. "before" is
        // taken after the selection.
        form->RichTextBox1->selectAll();
        const QString before = form->RichTextBox1->TextRTF();
        if (command.startsWith(QLatin1String("mnu"))) {
            QVERIFY(format(form, qPrintable(command)));
        } else {
            QFile file(dir.filePath(QStringLiteral("loaded.") + command));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The RTF differs from the notes in font, size, alignment, italics and indent, so
            // loading it visibly changes the document.
            const QByteArray bytes = command == QLatin1String("rtf")
                ? QByteArray("{\\rtf1{\\fonttbl{\\f0 DejaVu Serif;}}\\pard\\qc\\f0\\fs28 {\\i loaded} words\\par"
                             "\\pard\\li720 second\\par}")
                : QByteArray("loaded words");
            file.write(bytes);
            file.close();
            // The filter matches the extension, so the dialog lists and accepts the written file.
            const QString filter
                = command == QLatin1String("rtf") ? QStringLiteral("Rich Text (*.rtf)") : QStringLiteral("Text Files (*.txt)");
            whenShown<QFileDialog>([&](QFileDialog* d) {
                d->setDirectory(dir.path());
                d->selectNameFilter(filter);
                // The name is typed only when the dialog has a line edit with that object name.
                if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    edit->setText(QFileInfo(file).fileName());
                static_cast<QDialog*>(d)->accept();
            });
            // The menu states are refreshed before choosing the menu entry, so the open command is
            // reached in its current state.
            form->UpdateEditMenus();
            QVERIFY(choose(form->mnuFile, QStringLiteral("mnuFileOpen")));
            // The notes hold what the file holds, as if they had been read from it.
            RichTextBox reader;
            reader.setTextRTF(QString::fromLatin1(bytes));
            QCOMPARE(form->RichTextBox1->toPlainText(), reader.toPlainText());
            QCOMPARE(DocumentToRtf(*form->RichTextBox1->document()), DocumentToRtf(*reader.document()));
        }
        QVERIFY(backToNotes(form));
        // The command has to change the notes, or the undo check below would pass with nothing
        // undone.
        QVERIFY(form->RichTextBox1->TextRTF() != before);
        const QString done = form->RichTextBox1->TextRTF();
        // A single Ctrl+Z must go back to "before" and no further, so the typed words stay.
        QTest::keyClick(form->RichTextBox1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->RichTextBox1->TextRTF(), before);
        QVERIFY(form->RichTextBox1->toPlainText().startsWith(QLatin1String("typed ")));
        // Redo brings the command's result back as it was.
        QTest::keyClick(form->RichTextBox1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(form->RichTextBox1->TextRTF(), done);
    }

    // The name typed without an extension takes the chosen type's.
    void savedFileTakesTheTypesExtension_data()
    {
        // Each row names a filter and the one file that must result from typing "notes".
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("rich");
        QTest::newRow("rich text") << "Rich Text (*.rtf)"
                                   << "notes.rtf" << true;
        QTest::newRow("plain text") << "Text Files (*.txt)"
                                    << "notes.txt" << false;
    }
    void savedFileTakesTheTypesExtension()
    {
        QFETCH(QString, filter);
        QFETCH(QString, written);
        QFETCH(bool, rich);
        QTemporaryDir dir;
        frmEdit* form = open(kHalfBold);
        QVERIFY(form);
        whenShown<QFileDialog>([&](QFileDialog* d) {
            d->setDirectory(dir.path());
            d->selectNameFilter(filter);
            if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(QStringLiteral("notes"));
            static_cast<QDialog*>(d)->accept();
        });
        QVERIFY(choose(form->mnuFile, QStringLiteral("mnuFileSaveAs")));
        // Exactly one file appears, with the filter's extension, and no extensionless "notes".
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { written });
        QFile file(dir.filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Only the rich text row writes a file starting with the RTF header.
        QCOMPARE(file.readAll().startsWith("{\\rtf"), rich);
    }

    // Notes print to a PDF file chosen in the print dialog; a file that
    // cannot be written says so.
    void printNotesToAFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("fails");
        QTest::newRow("a new PDF file") << "new" << false;
        QTest::newRow("a full disk") << "/dev/full" << true;
    }
    void printNotesToAFile()
    {
        QFETCH(QString, target);
        QFETCH(bool, fails);
        // Rows that target a device skip when the system lacks it.
        if (fails && !QFileInfo::exists(target))
            QSKIP("no /dev/full on this system");
        QTemporaryDir dir;
        // The "new" row prints into the temporary directory. The other row prints to the device
        // path itself.
        const QString path = target == QLatin1String("new") ? dir.filePath(QStringLiteral("notes.pdf")) : target;
        // The shared printer is set up before the form opens, so the print dialog starts on this
        // file and OK keeps it.
        QPrinter& printer = NotesCommands::Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        frmEdit* form = open(kHalfBold);
        QVERIFY(form);
        // Any question box offering Yes is answered Yes, so a prompt about the target does not
        // stop the print. Other boxes are rejected.
        ModalCounter<QMessageBox> replace([](QMessageBox* box) {
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                QTest::mouseClick(yes, Qt::LeftButton);
            else
                box->reject();
        });
        ModalCounter<QPrintDialog> dialogs([](QPrintDialog* d) { clickOk(d); });
        QVERIFY(clickToolbarButton(form, "Print"));
        QCOMPARE(dialogs.count, 1);
        if (fails) {
            // A failure is one message box: its title, an OK-only style, a prompt starting with
            // "Error - ", and the path in the prompt.
            QCOMPARE(m_messages->shown.size(), 1);
            QCOMPARE(m_messages->shown[0].title, QStringLiteral("Printing error"));
            QCOMPARE(m_messages->shown[0].style, int(vbOKOnly));
            QVERIFY2(m_messages->shown[0].prompt.startsWith(QLatin1String("Error - ")), qPrintable(m_messages->lastPrompt()));
            QVERIFY2(m_messages->shown[0].prompt.contains(path), qPrintable(m_messages->lastPrompt()));
        } else {
            QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->lastPrompt()));
            // On success the PDF's text has the notes' words.
            QVERIFY(pdfText(path).contains(QLatin1String("abcd efgh")));
        }
    }

    // Every way a print can fail is reported, none passes for success.
    void printFailuresAreReported_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("said");
        // An empty output leaves the printer on its native device. "said" is a piece the error
        // must contain, and empty means no error.
        QTest::newRow("no printer at all") << "" << "could not start";
        QTest::newRow("a folder that does not exist") << "missing/out.pdf" << "could not be written";
        QTest::newRow("a full disk") << "/dev/full" << "could not be written";
        QTest::newRow("a writable file") << "out.pdf" << "";
    }
    void printFailuresAreReported()
    {
        QFETCH(QString, output);
        QFETCH(QString, said);
        // An absolute path is a device. Its rows skip when it is absent.
        if (output.startsWith(QLatin1Char('/')) && !QFileInfo::exists(output))
            QSKIP("no such device on this system");
        QTemporaryDir dir;
        // A printer of the test's own is used, not the shared one, so PrintNotesDocument is tested
        // without any dialog.
        QPrinter printer(QPrinter::HighResolution);
        if (output.isEmpty()) {
            // What the print dialog leaves when the machine has no printer.
            if (!printer.printerName().isEmpty())
                QSKIP("this machine has a printer");
        } else {
            printer.setOutputFormat(QPrinter::PdfFormat);
            // Relative names go inside the temporary directory, where "missing" is never created.
            printer.setOutputFileName(output.startsWith(QLatin1Char('/')) ? output : dir.filePath(output));
        }
        QTextDocument doc;
        // Several pages: the failure may come on any of them.
        doc.setPlainText(QStringLiteral("A line of notes.\n").repeated(400));
        // The result is the error text, and it is empty when the print succeeded.
        const QString error = PrintNotesDocument(doc, printer);
        if (said.isEmpty()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY(pdfText(printer.outputFileName()).contains(QLatin1String("A line of notes.")));
        } else {
            QVERIFY2(error.contains(said), qPrintable(error));
        }
    }

    // Clicking a style fills the name and enables the buttons; each button
    // then does its work, also when the document has a single style.
    void stylesManagerByMouse_data()
    {
        QTest::addColumn<QStringList>("styles");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("applied");
        // Command1 applies, Command2 deletes, Command3 renames and Command4 makes a style the
        // default. "after" is the style order afterwards: the default moves to the front and the
        // rename appends " 2".
        QTest::newRow("one style, apply") << strings({ "Only" }) << 0 << "Command1" << strings({ "Only" }) << true;
        QTest::newRow("one style, delete") << strings({ "Only" }) << 0 << "Command2" << QStringList() << false;
        QTest::newRow("default") << strings({ "Alpha", "Beta", "Gamma" }) << 2 << "Command4"
                                 << strings({ "Gamma", "Alpha", "Beta" }) << false;
        QTest::newRow("rename") << strings({ "Alpha", "Beta", "Gamma" }) << 1 << "Command3"
                                << strings({ "Alpha", "Beta 2", "Gamma" }) << false;
    }
    void stylesManagerByMouse()
    {
        QFETCH(QStringList, styles);
        QFETCH(int, row);
        QFETCH(QString, button);
        QFETCH(QStringList, after);
        QFETCH(bool, applied);
        for (const QString& name : styles) {
            auto s = std::make_unique<clsStyle>();
            s->name = name;
            // Every style gets the same background, so applying a style shows in the text box's
            // back colour.
            s->Background = RgbColour(240, 240, 200);
            App().Styles->Add(std::move(s));
        }
        frmEdit* form = open(kHalfBold);
        QVERIFY(form);
        QString named;
        QStringList enabled;
        bool clicked = false;
        ModalCounter<frmStyles> dialogs([&](frmStyles* d) {
            QListWidgetItem* item = d->List1->item(row);
            if (item)
                QTest::mouseClick(d->List1->viewport(), Qt::LeftButton, {}, d->List1->visualItemRect(item).center());
            named = d->Text1->text();
            // After the click, all four buttons must be enabled, in this order.
            for (QPushButton* b : { d->Command1, d->Command2, d->Command3, d->Command4 }) {
                if (b->isEnabled())
                    enabled << b->objectName();
            }
            auto* target = d->findChild<QPushButton*>(button);
            if (button == QLatin1String("Command3"))
                QTest::keyClicks(d->Text1, QStringLiteral(" 2"));
            if (target && target->isEnabled()) {
                QTest::mouseClick(target, Qt::LeftButton);
                clicked = true;
            }
            // A button may already have closed the dialog. It is rejected only if it is still
            // open.
            if (d->isVisible())
                d->reject();
        });
        QVERIFY(format(form, "mnuStyleStyles"));
        QCOMPARE(dialogs.count, 1);
        // value() gives an empty string for a row outside the list.
        QCOMPARE(named, styles.value(row));
        QCOMPARE(enabled, strings({ "Command1", "Command2", "Command3", "Command4" }));
        QVERIFY(clicked);
        QStringList names;
        // The style collection is indexed from 1 to count().
        for (int i = 1; i <= App().Styles->count(); ++i)
            names << App().Styles->Item(i)->name;
        QCOMPARE(names, after);
        // Only applying a style changes the background. Otherwise it stays white, 255, 255, 255.
        QCOMPARE(form->RichTextBox1->BackColor(), applied ? RgbColour(240, 240, 200) : RgbColour(255, 255, 255));
    }

private:
    // Created in init and released in cleanup, so each row has its own.
    std::unique_ptr<TempDataHome> m_home;
    std::unique_ptr<MessageQueue> m_messages;
};

// The class is declared in this source file with Q_OBJECT, so the generated moc file is included
// here.
QTEST_MAIN(TestNotesCommands)
#include "test_notes_commands.moc"
