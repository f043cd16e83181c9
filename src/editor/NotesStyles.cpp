// Text styles in the editor: capturing the notes' formatting as a style,
// choosing one in the style box and applying it.
#include "editor/NotesCommands.h"

#include "app/core/AppState.h"
#include "app/core/modMessages.h"
#include "app/frmQuery.h"
#include "editor/NotesFormat.h"
#include "editor/RichTextBox.h"
#include "editor/frmEdit.h"
#include "editor/frmStyles.h"
#include "model/clsStyles.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>

#include <cmath>

#include <optional>

namespace {
// Stored flags use -1 for on and 0 for off; flag() turns a bool into that pair.
constexpr qint16 kTrue = -1;

qint16 flag(bool on)
{
    return on ? kTrue : 0;
}
}

// Asks for a name, offered as "Style" plus one more than the count (three styles give "Style4"),
// and on Add (theMode 1) records each attribute that is uniform over the cursor; a mixed attribute
// leaves both its value and its flag untouched. The style list is reloaded even after Cancel.
void NotesCommands::AddStyle()
{
    IdleGuard idle;
    // With no collection yet an empty one is made, so count() and Add have something to work on.
    clsStyles* styles = App().Styles.get();
    if (!styles) {
        App().Styles = std::make_unique<clsStyles>();
        styles = App().Styles.get();
    }
    frmQuery query(m_form);
    query.setWindowTitle(QStringLiteral("Add Style"));
    query.Label1->setText(QStringLiteral("Style Name:"));
    query.Command1->setText(QStringLiteral("Add"));
    query.Command2->setText(QStringLiteral("Cancel"));
    query.Text1->setText(QStringLiteral("Style") + QString::number(styles->count() + 1));
    query.Text1->selectAll();
    query.exec();
    if (query.theMode == 1) {
        const QTextCursor c = m_box->textCursor();
        auto style = std::make_unique<clsStyle>();
        style->name = query.theAnswer;
        if (const auto family = NotesFormat::family(c)) {
            style->Font = *family;
            style->fFont = kTrue;
        }
        if (const auto size = NotesFormat::size(c)) {
            // Points are rounded to the nearest whole number, halves away from zero: 10.5 is
            // stored as 11.
            style->Size = static_cast<qint16>(std::lround(*size));
            style->fSize = kTrue;
        }
        if (const auto colour = NotesFormat::colour(c)) {
            style->Color = RichTextBox::ValueFromColour(*colour);
            style->fColor = kTrue;
        }
        // Lengths are kept whenever uniform but only count when not 0.
        if (const auto v = NotesFormat::leftIndent(c)) {
            style->LeftIndent = *v;
            style->fLeftIndent = flag(*v != 0);
        }
        if (const auto v = NotesFormat::rightIndent(c)) {
            style->RightIndent = *v;
            style->fRightIndent = flag(*v != 0);
        }
        if (const auto v = NotesFormat::hangingIndent(c)) {
            style->HangingIndent = *v;
            style->fHangingIndent = flag(*v != 0);
        }
        if (const auto v = NotesFormat::offset(c)) {
            style->Offset = *v;
            style->fOffset = flag(*v != 0);
        }
        if (const auto v = NotesFormat::alignment(c)) {
            style->Justification = static_cast<qint16>(*v);
            style->fJustification = kTrue;
        }
        // Each boolean reader is paired with its value and flag fields, so that one loop fills all
        // five. The value becomes -1 or 0, and the flag is set only when the reader gives a
        // uniform answer.
        const std::pair<std::optional<bool> (*)(const QTextCursor&), std::pair<qint16*, qint16*>> flags[] = {
            { NotesFormat::bold, { &style->Bold, &style->fBold } },
            { NotesFormat::italic, { &style->Italic, &style->fItalic } },
            { NotesFormat::underline, { &style->Underline, &style->fUnderline } },
            { NotesFormat::strikeThrough, { &style->StrikeThrough, &style->fStrikeThrough } },
            { NotesFormat::bullet, { &style->Bullet, &style->fBullet } },
        };
        for (const auto& [read, fields] : flags) {
            if (const auto v = read(c)) {
                *fields.first = flag(*v);
                *fields.second = kTrue;
            }
        }
        // The background comes from the whole box, not the selection, and is stored without a
        // flag.
        style->Background = m_box->BackColor();
        styles->Add(std::move(style));
        Q_EMIT StyleEvents::instance().changed();
    }
    m_form->LoadStyleList();
}

// Combo entry i is matched against collection item i, so the entries after the first line up with
// the collection's numbering.
void NotesCommands::chooseStyle(int index)
{
    QComboBox* box = m_form->cmbStyles;
    // The first entry, or a box holding only that one, applies nothing.
    if (box->count() < 2 || index <= 0)
        return;
    // The box may be older than the collection: take the entry only when
    // it still names the style at its place.
    const clsStyles* styles = App().Styles.get();
    if (!styles || index > styles->count() || styles->Item(index)->name != box->itemText(index)) {
        m_form->LoadStyleList();
        return;
    }
    ApplyStyle(*styles->Item(index));
}

// Sets family, size and colour only where their flags are set; the background is set every time.
// The box then goes back to its first entry and the format display is refreshed.
void NotesCommands::ApplyStyle(const clsStyle& style)
{
    if (style.fFont != 0)
        NotesFormat::setFamily(m_box, style.Font);
    if (style.fSize != 0)
        NotesFormat::setSize(m_box, style.Size);
    if (style.fColor != 0)
        NotesFormat::setColour(m_box, RichTextBox::ColourFromValue(style.Color));
    m_box->setBackColor(style.Background);
    m_form->cmbStyles->setCurrentIndex(0);
    m_box->setFocus();
    m_form->UpdateFormatState();
}

// The chosen style is copied out of the dialog. The dialog and the idle guard end before the style
// is applied.
void NotesCommands::ShowStyles()
{
    std::optional<clsStyle> chosen;
    {
        IdleGuard idle;
        frmStyles dialog(m_form, true);
        dialog.exec();
        // StyleApplied of 1 is the dialog's sign that a style was picked.
        if (dialog.StyleApplied == 1)
            chosen = dialog.ChosenStyle;
    }
    if (chosen)
        ApplyStyle(*chosen);
    // Reloaded whether or not a style was applied.
    m_form->LoadStyleList();
}
