/*
 * Connects an editor window's Format, Edit and File menu entries, its notes pop-up menu, its
 * toolbar buttons and its font, size and style boxes to the notes in the window's RichTextBox. The
 * constructor builds the pop-up menu, then connects the menu entries, then the boxes, so every
 * entry and button it names must already be in the form's Menu and Buttons maps. Character and
 * paragraph commands go through format(), which finishes loading, wraps the step in one undo
 * block, returns the focus and refreshes the Format state. Commands that open a modal dialog hold
 * an IdleGuard while it is open. Print and Page Setup share one printer for the whole process.
 */
#include "editor/NotesCommands.h"

#include "app/core/AppState.h"
#include "app/core/modMessages.h"
#include "app/frmQuery.h"
#include "editor/NotesFontDialog.h"
#include "editor/NotesFormat.h"
#include "editor/NotesPrinting.h"
#include "editor/RichTextBox.h"
#include "editor/RtfReader.h"
#include "editor/RtfWriter.h"
#include "editor/frmEdit.h"
#include "editor/frmSpelling.h"
#include "platform/SpellChecker.h"
#include "storage/Cp1252.h"

#include <QAbstractUndoItem>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolBar>

namespace {
// The first filter is the rich one, so both the open and the save dialog start on RTF;
// isRichFilter relies on the caption's prefix, so a renamed caption must change both.
const QString kNotesFilter = QStringLiteral("Rich Text (*.rtf);;Text Files (*.txt)");

// Tells the two types apart by caption, so the type follows the filter the user picked, not the
// file's extension.
bool isRichFilter(const QString& filter)
{
    return filter.startsWith(QLatin1String("Rich Text"));
}

// The save dialog gives a name typed without an extension the chosen type's
// extension, before it asks whether to replace a file of that name.
class NotesSaveDialog : public QFileDialog
{
public:
    explicit NotesSaveDialog(QWidget* parent)
        : QFileDialog(parent, QStringLiteral("Save File"), QString(), kNotesFilter)
    {
        // Save mode makes the dialog itself ask before replacing an existing file; the suffix must
        // be right before that check.
        setAcceptMode(QFileDialog::AcceptSave);
        setDefaultSuffix(QStringLiteral("rtf"));
        // filterSelected fires only when the user switches filters, which is why accept() sets the
        // suffix once more for the filter in use.
        connect(this, &QFileDialog::filterSelected, this, &NotesSaveDialog::followFilter);
    }
    void accept() override
    {
        followFilter(selectedNameFilter());
        QFileDialog::accept();
    }

private:
    void followFilter(const QString& filter)
    {
        setDefaultSuffix(isRichFilter(filter) ? QStringLiteral("rtf") : QStringLiteral("txt"));
    }
};

// The formats of the notes' paragraph marks, which the text engine's own undo
// does not take back after a whole text was replaced. One of these starts
// the step and puts the marks back when it is undone (undone last); one ends
// it and puts the new marks back when it is redone (redone last).
class ParagraphMarks : public QAbstractUndoItem
{
public:
    enum When { OnUndo, OnRedo };
    ParagraphMarks(QTextDocument* doc, When when)
        : m_doc(doc)
        , m_when(when)
    {
        // Snapshots every paragraph mark's character format, in document order, at the moment the
        // item is made.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            m_formats << b.charFormat();
    }
    void undo() override
    {
        if (m_when == OnUndo)
            apply();
    }
    void redo() override
    {
        if (m_when == OnRedo)
            apply();
    }

private:
    void apply()
    {
        int i = 0;
        // Walks the current blocks against the snapshot by position and stops at whichever list is
        // shorter; only marks that differ are rewritten.
        for (QTextBlock b = m_doc->begin(); b.isValid() && i < m_formats.size(); b = b.next(), ++i) {
            if (b.charFormat() != m_formats[i])
                QTextCursor(b).setBlockCharFormat(m_formats[i]);
        }
    }
    QTextDocument* m_doc;
    When m_when;
    QList<QTextCharFormat> m_formats;
};

// One printer for every editor, so Page Setup holds for the next Print.
QPrinter& notesPrinter()
{
    // A function-local static, built on the first call and shared by every window for the rest of
    // the run.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

// The pop-up menu's entries: name, caption, and the Format menu entry whose
// command they run.
const struct
{
    // An entry with all three null is drawn as a separator; formatEntry is the key looked up in
    // the form's Menu map.
    const char* name;
    const char* caption;
    const char* formatEntry;
} kPopupEntries[] = {
    { "mnuPopupFont", "Font", "mnuStyleFont" },
    { "mnuPopupNormal", "Normal", "mnuStyleRegular" },
    { "mnuPopupBold", "Bold", "mnuStyleBold" },
    { "mnuPopupItalic", "Italic", "mnuStyleItalic" },
    { "mnuPopupUnderline", "Underline", "mnuStyleUnderline" },
    { "mnuPopupStrikeThrough", "Strike Through", "mnuStyleStrike" },
    { "mnuPopupBullet", "Bullet", "mnuStyleBullet" },
    { "mnuPopupSuperscript", "Superscript", "mnuStyleSuperscript" },
    { "mnuPopupSubscript", "Subscript", "mnuStyleSubscript" },
    { "mnuPopupColor", "Font Color", "mnuStyleColor" },
    { "mnuPopupBackground", "Background", "mnuStyleBackground" },
    { nullptr, nullptr, nullptr },
    { "mnuPopupMoreMargin", "More Margin", "mnuStyleMoreMargins" },
    { "mnuPopupLessMargin", "Less Margin", "mnuStyleLessMargins" },
    { "mnuPopupLeft", "Left Alignment", "mnuStyleLeft" },
    { "mnuPopupCenter", "Center Alignment", "mnuStyleCenter" },
    { "mnuPopupRight", "Right Alignment", "mnuStyleRight" },
    { "mnuPopupHanging", "Hanging Indent", "mnuStyleHangingIndent" },
    { nullptr, nullptr, nullptr },
    { "mnuPopupAddStyle", "Add Style", "mnuStyleAddStyle" },
    { "mnuPopupStyles", "Styles", "mnuStyleStyles" },
};
}

// One object for the whole process, so a changed() emitted from any window reaches the connection
// each window makes in connectBoxes.
StyleEvents& StyleEvents::instance()
{
    static StyleEvents events;
    return events;
}

// The menu must exist before the commands are connected, and connectCommands' toolbar loop needs
// every menu entry already in the form's maps.
NotesCommands::NotesCommands(frmEdit* form)
    : QObject(form)
    , m_form(form)
    , m_box(form->RichTextBox1)
{
    setObjectName(QStringLiteral("NotesCommands"));
    buildPopupMenu();
    connectCommands();
    connectBoxes();
}

NotesCommands::~NotesCommands() = default;

template <typename F>
void NotesCommands::format(F step)
{
    // A command that changes characters and paragraphs is one undo step,
    // on the whole notes.
    m_box->FinishLoading();
    // This cursor only brackets the edit; the step works through the box's own cursor, so its
    // changes land inside the block.
    QTextCursor edit(m_box->document());
    edit.beginEditBlock();
    step(m_box);
    edit.endEditBlock();
    m_box->setFocus();
    // The menu checks and boxes are refreshed after the step, so a toggle shows its new state at
    // once.
    m_form->UpdateFormatState();
}

void NotesCommands::buildPopupMenu()
{
    // Parented to the form, so the menu is deleted with the window.
    m_popup = new QMenu(QStringLiteral("Text"), m_form);
    m_popup->setObjectName(QStringLiteral("mnuPopupText"));
    for (const auto& e : kPopupEntries) {
        if (!e.name) {
            m_popup->addSeparator();
            continue;
        }
        QAction* a = m_popup->addAction(QLatin1String(e.caption));
        a->setObjectName(QLatin1String(e.name));
        QAction* target = m_form->Menu.value(QLatin1String(e.formatEntry));
        // The pop-up entry takes over the Format entry's checkability, and triggering it triggers
        // that entry, so both menus run one handler.
        a->setCheckable(target->isCheckable());
        connect(a, &QAction::triggered, target, &QAction::trigger);
        // The checks follow the Format menu's.
        connect(target, &QAction::toggled, a, &QAction::setChecked);
    }
    m_box->setContextMenuPolicy(Qt::CustomContextMenu);
    // The Format state is refreshed before the menu opens, so the toggled() links set the pop-up's
    // checks for the current selection; at is in the box's coordinates, hence the mapping from the
    // viewport.
    connect(m_box, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        m_form->UpdateFormatState();
        IdleGuard idle;
        m_popup->exec(m_box->viewport()->mapToGlobal(at));
    });
}

void NotesCommands::connectCommands()
{
    // Each menu entry's triggered signal is tied to this object, so the connections end when
    // NotesCommands is destroyed.
    auto on = [this](const char* name, auto slot) {
        connect(m_form->Menu.value(QLatin1String(name)), &QAction::triggered, this, slot);
    };
    on("mnuStyleFont", [this] { FontDialog(); });
    on("mnuStyleRegular", [this] { format(NotesFormat::normal); });
    on("mnuStyleStrike", [this] { format(NotesFormat::toggleStrikeThrough); });
    on("mnuStyleBullet", [this] { format(NotesFormat::toggleBullet); });
    on("mnuStyleSuperscript", [this] { format(NotesFormat::superscript); });
    on("mnuStyleSubscript", [this] { format(NotesFormat::subscript); });
    on("mnuStyleColor", [this] { FontColor(); });
    on("mnuStyleBackground", [this] { Background(); });
    on("mnuStyleMoreMargins", [this] { format(NotesFormat::moreMargin); });
    on("mnuStyleLessMargins", [this] { format(NotesFormat::lessMargin); });
    on("mnuStyleHangingIndent", [this] { format(NotesFormat::toggleHangingIndent); });
    on("mnuStyleAddStyle", [this] { AddStyle(); });
    on("mnuStyleStyles", [this] { ShowStyles(); });
    on("mnuEditFind", [this] { Find(); });
    on("mnuEditFindAgain", [this] { FindAgain(); });
    on("mnuEditSpell", [this] { CheckSpelling(); });
    on("mnuFileOpen", [this] { OpenFile(); });
    on("mnuFileSaveAs", [this] { SaveFile(); });
    on("mnuFilePrint", [this] { PrintNotes(); });
    on("mnuFilePageSetup", [this] { PageSetup(); });

    // Toolbar buttons that run a menu entry's command.
    const std::pair<const char*, const char*> viaMenu[] = { { "color", "mnuStyleColor" },
        { "MoreMargin", "mnuStyleMoreMargins" }, { "LessMargin", "mnuStyleLessMargins" },
        { "Hanging", "mnuStyleHangingIndent" }, { "Spelling", "mnuEditSpell" }, { "Print", "mnuFilePrint" } };
    // The buttons trigger the menu action itself rather than its handler, so a button and its
    // entry run the same code.
    for (const auto& [key, menu] : viaMenu)
        connect(m_form->Buttons.value(QLatin1String(key)), &QAction::triggered, m_form->Menu.value(QLatin1String(menu)),
            &QAction::trigger);
}

void NotesCommands::connectBoxes()
{
    // A value is applied only when the user picks one; leaving a box
    // changes nothing.
    connect(m_form->cmbFont, &QComboBox::activated, this, [this](int index) {
        const QString family = m_form->cmbFont->itemText(index);
        // family is captured by reference, which holds because format() runs the step before the
        // lambda returns.
        format([&family](QTextEdit* box) { NotesFormat::setFamily(box, family); });
    });
    connect(m_form->cmbSize, &QComboBox::activated, this, [this](int index) {
        bool ok = false;
        const int points = m_form->cmbSize->itemText(index).toInt(&ok);
        // Only whole numbers from 6 to 129 are applied; an item such as "10.5" fails toInt and
        // changes nothing.
        if (!ok || points < 6 || points > 129)
            return;
        format([points](QTextEdit* box) { NotesFormat::setSize(box, points); });
    });
    connect(m_form->cmbStyles, &QComboBox::activated, this, &NotesCommands::chooseStyle);
    // The style list is read anew whenever it drops down.
    m_form->cmbStyles->installEventFilter(this);
    // A style change made in any window reloads the style list of every open editor.
    connect(&StyleEvents::instance(), &StyleEvents::changed, m_form, &frmEdit::LoadStyleList);
}

// Only watches the style box and never consumes an event, so the box still opens as usual; the
// list is reloaded first.
bool NotesCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form->cmbStyles) {
        // A mouse press, F4, or Alt with Up or Down is taken as the list about to drop down.
        bool opens = event->type() == QEvent::MouseButtonPress;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            opens = key->key() == Qt::Key_F4
                || ((key->modifiers() & Qt::AltModifier) && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up));
        }
        if (opens)
            m_form->LoadStyleList();
    }
    return QObject::eventFilter(watched, event);
}

void NotesCommands::FontDialog()
{
    const QTextCursor c = m_box->textCursor();
    QFont initial;
    // Starting from an empty family and 8 points, a mixed selection leaves the family empty and
    // the size at 8.
    initial.setFamily(QString());
    initial.setPointSize(8);
    if (const auto family = NotesFormat::family(c); family && !family->isEmpty())
        initial.setFamily(*family);
    if (const auto size = NotesFormat::size(c); size && *size > 0)
        initial.setPointSizeF(*size);
    // A mixed selection opens the dialog unchecked for that effect.
    initial.setWeight(NotesFormat::bold(c).value_or(false) ? QFont::Bold : QFont::Normal);
    initial.setItalic(NotesFormat::italic(c).value_or(false));
    initial.setUnderline(NotesFormat::underline(c).value_or(false));
    initial.setStrikeOut(NotesFormat::strikeThrough(c).value_or(false));
    NotesFontDialog dialog(m_form);
    dialog.setInitial(initial, NotesFormat::colour(c).value_or(QColor(Qt::black)));
    // A font the system lacks cannot be shown; the dialog shows a stand-in,
    // which OK must not put in the text's place unless the user chose it.
    const QString shownFamily = dialog.currentFont().family();
    bool ok = false;
    {
        IdleGuard idle;
        ok = dialog.exec() == QDialog::Accepted;
    }
    if (ok) {
        const QFont chosen = dialog.selectedFont();
        QTextCharFormat f;
        const QString family = NotesFormat::FamilyName(chosen.family());
        // Example: the text is in an uninstalled family and the dialog shows a substitute; if OK
        // is pressed without picking another family, the text's own family is written back; if the
        // selection had mixed families, no family is set and each run keeps its own.
        if (!family.isEmpty() && chosen.family() != shownFamily)
            f.setFontFamilies({ family });
        else if (!initial.family().isEmpty())
            f.setFontFamilies({ initial.family() });
        // A zero or unset size leaves each run's size as it is.
        if (chosen.pointSizeF() > 0)
            f.setFontPointSize(chosen.pointSizeF());
        f.setFontWeight(chosen.bold() ? QFont::Bold : QFont::Normal);
        f.setFontItalic(chosen.italic());
        f.setFontUnderline(chosen.underline());
        f.setFontStrikeOut(chosen.strikeOut());
        // The colour box always has a current item, so the chosen colour is always written,
        // replacing mixed colours.
        f.setForeground(dialog.colour());
        m_box->FinishLoading();
        QTextCursor edit(m_box->document());
        edit.beginEditBlock();
        // Merging applies to the selection, or with none to the format of the text typed next; the
        // edit block makes it one undo step.
        m_box->mergeCurrentCharFormat(f);
        edit.endEditBlock();
    }
    m_box->setFocus();
    m_form->UpdateFormatState();
}

void NotesCommands::FontColor()
{
    // A mixed selection starts the dialog on black.
    const QColor current = NotesFormat::colour(m_box->textCursor()).value_or(QColor(Qt::black));
    QColor chosen;
    {
        IdleGuard idle;
        chosen = QColorDialog::getColor(current, m_form, QStringLiteral("Font Color"));
    }
    // A cancelled dialog returns an invalid colour, which leaves the text unchanged.
    if (chosen.isValid())
        NotesFormat::setColour(m_box, chosen);
    m_box->setFocus();
}

void NotesCommands::Background()
{
    QColor chosen;
    {
        IdleGuard idle;
        // The box keeps its background as a value that RichTextBox converts to and from a colour.
        chosen = QColorDialog::getColor(
            RichTextBox::ColourFromValue(m_box->BackColor()), m_form, QStringLiteral("Background"));
    }
    if (chosen.isValid())
        m_box->setBackColor(RichTextBox::ValueFromColour(chosen));
    m_box->setFocus();
}

// Searches the document case-insensitively and beeps when nothing matches; from is a character
// position.
bool NotesCommands::findFrom(int from, bool wrap)
{
    const QString text = App().LastFindText;
    m_box->FinishLoading();
    QTextCursor found = m_box->document()->find(text, from);
    // Wrapping repeats the search from the top only when the first search did not already start
    // there.
    if (found.isNull() && wrap && from > 0)
        found = m_box->document()->find(text, 0);
    if (found.isNull()) {
        QApplication::beep();
        return false;
    }
    // The match becomes the selection, so the next FindAgain searches on from its end.
    m_box->setTextCursor(found);
    return true;
}

void NotesCommands::Find()
{
    // Read before the dialog opens, since the modal dialog takes the focus away.
    const bool notesActive = QApplication::focusWidget() == m_box;
    frmQuery query(m_form);
    query.setWindowTitle(QStringLiteral("Find"));
    query.Label1->setText(QStringLiteral("Text to find:"));
    query.Command1->setText(QStringLiteral("Find"));
    query.Command2->setText(QStringLiteral("Cancel"));
    query.Text1->setText(App().LastFindText);
    query.Text1->selectAll();
    query.exec();
    // The answer is stored and searched only when theMode is 1 and the notes had the focus when
    // Find began.
    if (query.theMode != 1 || !notesActive)
        return;
    App().LastFindText = query.theAnswer;
    // From the selection on, then from the top.
    if (!App().LastFindText.isEmpty())
        findFrom(m_box->textCursor().selectionStart(), true);
    m_box->setFocus();
}

void NotesCommands::FindAgain()
{
    if (App().LastFindText.isEmpty())
        return;
    // The focus returns first, so it is back in the notes even when the search beeps.
    m_box->setFocus();
    // Searches on from the end of the selection and never wraps, so it beeps at the last match.
    findFrom(m_box->textCursor().selectionEnd(), false);
}

void NotesCommands::CheckSpelling()
{
    SpellChecker checker;
    if (!checker.isAvailable()) {
        ShowMessage(QStringLiteral("The spelling checker could not be found."), vbExclamation, QStringLiteral("Warning"));
        m_box->setFocus();
        return;
    }
    // The text must be fully loaded before the spelling dialog reads it.
    m_box->FinishLoading();
    {
        IdleGuard idle;
        frmSpelling dialog(m_box, checker, m_form);
        dialog.run();
    }
    m_box->setFocus();
}

void NotesCommands::OpenFile()
{
    QString path;
    QString filter;
    {
        IdleGuard idle;
        // filter receives the filter that was in force, which decides below how the bytes are
        // read.
        path = QFileDialog::getOpenFileName(m_form, QStringLiteral("Open File"), QString(), kNotesFilter, &filter);
    }
    if (path.isEmpty()) {
        m_box->setFocus();
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_box->setFocus();
        ShowMessage(QStringLiteral("The file could not be opened: ") + file.errorString(), vbExclamation,
            QStringLiteral("Error"));
        return;
    }
    const QByteArray bytes = file.readAll();
    QTextDocument read;
    if (isRichFilter(filter)) {
        // RTF is 7-bit text; bytes beyond are kept as the document keeps
        // them, and the reader decodes them by the file's code page.
        const QString rtf = Cp1252ToString(bytes.constData(), bytes.size());
        if (!LooksLikeRtf(rtf)) {
            m_box->setFocus();
            ShowMessage(QStringLiteral("The file could not be opened: it is not a rich text file."), vbExclamation,
                QStringLiteral("Error"));
            return;
        }
        RtfToDocument(rtf, &read);
    } else {
        // Plain text arrives without the formatting the notes had.
        read.setPlainText(DecodeTextFile(bytes));
    }
    // The file replaces the notes as one step that Undo takes back.
    QTextDocument* doc = m_box->document();
    // Everything from here to endEditBlock is one undo step, including the two mark snapshots
    // around the replacement.
    QTextCursor all(doc);
    all.beginEditBlock();
    doc->appendUndoItem(new ParagraphMarks(doc, ParagraphMarks::OnUndo));
    all.select(QTextCursor::Document);
    all.removeSelectedText();
    // The one empty paragraph left after removal keeps the old notes' formats; resetting them
    // stops those formats reaching the file's first paragraph.
    all.setBlockFormat(QTextBlockFormat());
    all.setBlockCharFormat(QTextCharFormat());
    all.setCharFormat(QTextCharFormat());
    all.insertFragment(QTextDocumentFragment(&read));
    doc->appendUndoItem(new ParagraphMarks(doc, ParagraphMarks::OnRedo));
    all.endEditBlock();
    // The caret goes to the start so the file is shown from its first line.
    m_box->moveCursor(QTextCursor::Start);
    m_box->setFocus();
}

void NotesCommands::SaveFile()
{
    // Only saves when the notes have the focus.
    if (QApplication::focusWidget() != m_box)
        return;
    NotesSaveDialog dialog(m_form);
    {
        IdleGuard idle;
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
    }
    const bool rich = isRichFilter(dialog.selectedNameFilter());
    QSaveFile file(dialog.selectedFiles().first());
    // Rich text is written as RTF encoded one byte per character; plain text as UTF-8 with no
    // formatting.
    const QByteArray bytes = rich ? StringToCp1252(m_box->TextRTF()) : m_box->Text().toUtf8();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        ShowMessage(QStringLiteral("The file could not be saved: ") + file.errorString(), vbExclamation,
            QStringLiteral("Error"));
        return;
    }
    m_box->setFocus();
}

QPrinter& NotesCommands::Printer()
{
    return notesPrinter();
}

void NotesCommands::PrintNotes()
{
    // The web page prints itself.
    if (m_form->SelectedTabKey() == QLatin1String("Web"))
        return;
    // Page Setup changes made to this printer carry over to this print.
    QPrinter& printer = notesPrinter();
    m_box->FinishLoading();
    const QTextCursor selection = m_box->textCursor();
    QPrintDialog dialog(&printer, m_form);
    // Page ranges are not offered; only all pages or the selection.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    // A machine without a printer can still print the notes to a PDF file.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // Selection printing is offered, and preselected, only when text is selected.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selection.hasSelection());
    dialog.setPrintRange(selection.hasSelection() ? QAbstractPrintDialog::Selection : QAbstractPrintDialog::AllPages);
    {
        IdleGuard idle;
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    // An eighth of the page's width on every side.
    const double margin = printer.pageLayout().fullRectPoints().width() / 8.0;
    printer.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
    // The pages are laid out from a copy, so printing leaves the notes' own document as it was.
    QTextDocument doc;
    doc.setDefaultFont(m_box->document()->defaultFont());
    QTextCursor into(&doc);
    // The selection is printed only if the user kept that choice and text is still selected.
    if (dialog.printRange() == QAbstractPrintDialog::Selection && selection.hasSelection())
        into.insertFragment(selection.selection());
    else
        into.insertFragment(QTextDocumentFragment(m_box->document()));
    const QString error = PrintNotesDocument(doc, printer);
    if (!error.isEmpty())
        ShowMessage(QStringLiteral("Error - ") + error, vbOKOnly, QStringLiteral("Printing error"));
}

void NotesCommands::PageSetup()
{
    IdleGuard idle;
    // Edits the shared printer, so the next PrintNotes in any window uses its paper and
    // orientation.
    QPageSetupDialog dialog(&notesPrinter(), m_form);
    dialog.exec();
}
