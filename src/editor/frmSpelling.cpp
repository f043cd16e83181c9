/*
 * Runs a modal spelling pass over a QTextEdit's text with a SpellChecker. run starts at the
 * beginning and calls nextWord, which rescans the current plain text from m_position, selects the
 * first word the checker rejects and fills the label, suggestion list and change box. Each button
 * edits the text or the checker, sets m_position and calls nextWord again. When no word is left
 * the dialog accepts, and run reports that the check is complete. m_start, m_end and m_word
 * describe the word being shown.
 */
#include "editor/frmSpelling.h"

#include "app/core/modMessages.h"
#include "platform/SpellChecker.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

frmSpelling::frmSpelling(QTextEdit* notes, SpellChecker& checker, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_notes(notes)
    , m_checker(checker)
{
    setObjectName(QStringLiteral("frmSpelling"));
    setWindowTitle(QStringLiteral("Spelling"));
    setModal(true);
    lblWord = new QLabel(this);
    lblWord->setObjectName(QStringLiteral("lblWord"));
    txtChange = new QLineEdit(this);
    txtChange->setObjectName(QStringLiteral("txtChange"));
    lstSuggestions = new QListWidget(this);
    lstSuggestions->setObjectName(QStringLiteral("lstSuggestions"));
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Auto-default is off so that Enter goes to Change, the default button, rather than to
        // whichever button has focus.
        b->setAutoDefault(false);
        return b;
    };
    cmdChange = button("cmdChange", QStringLiteral("Change"));
    cmdChange->setDefault(true);
    cmdIgnore = button("cmdIgnore", QStringLiteral("Ignore"));
    cmdIgnoreAll = button("cmdIgnoreAll", QStringLiteral("Ignore All"));
    cmdAdd = button("cmdAdd", QStringLiteral("Add"));
    cmdClose = button("cmdClose", QStringLiteral("Close"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:"), this), 0, 0);
    grid->addWidget(lblWord, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Change to:"), this), 1, 0);
    grid->addWidget(txtChange, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Suggestions:"), this), 2, 0, Qt::AlignTop);
    grid->addWidget(lstSuggestions, 2, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : { cmdChange, cmdIgnore, cmdIgnoreAll, cmdAdd, cmdClose })
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);

    // Picking a suggestion copies it into the change box, so Change applies the highlighted
    // suggestion unless the box is edited afterwards.
    connect(lstSuggestions, &QListWidget::currentTextChanged, txtChange, &QLineEdit::setText);
    connect(lstSuggestions, &QListWidget::itemDoubleClicked, this, &frmSpelling::change);
    connect(cmdChange, &QPushButton::clicked, this, &frmSpelling::change);
    connect(cmdIgnore, &QPushButton::clicked, this, &frmSpelling::skip);
    // The checker accepts the word from now on, so nextWord passes over its later occurrences;
    // then the pass moves on as with Ignore.
    connect(cmdIgnoreAll, &QPushButton::clicked, this, [this] {
        m_checker.ignore(m_word);
        skip();
    });
    // The pass moves on even when the personal list refuses the word; the failure is only
    // reported.
    connect(cmdAdd, &QPushButton::clicked, this, [this] {
        if (!m_checker.addToPersonal(m_word))
            ShowMessage(QStringLiteral("The word could not be added to the personal word list."), vbExclamation,
                QStringLiteral("Spelling"));
        skip();
    });
    // Close rejects, so run shows no completion message for an unfinished pass.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

void frmSpelling::run()
{
    // If nothing is misspelled, the dialog is never shown. Only a pass that runs out of words
    // through change or skip ends Accepted and gets the message.
    m_position = 0;
    if (!nextWord()) {
        ShowMessage(QStringLiteral("The spelling check is complete."), vbInformation, QStringLiteral("Spelling"));
        return;
    }
    if (exec() == QDialog::Accepted)
        ShowMessage(QStringLiteral("The spelling check is complete."), vbInformation, QStringLiteral("Spelling"));
}

bool frmSpelling::nextWord()
{
    // The text is read again on each call because change may have edited it. The position is
    // clamped in case the text got shorter.
    const QString text = m_notes->document()->toPlainText();
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(std::min<qsizetype>(m_position, text.size()));
    // A position inside a word moves to that word's end, so the rest of a partly passed word is
    // not checked on its own.
    if (!words.isAtBoundary())
        words.toNextBoundary();
    qsizetype start = words.position();
    while (start >= 0 && start < text.size()) {
        const qsizetype end = words.toNextBoundary();
        if (end < 0)
            break;
        QString word = text.mid(start, end - start);
        bool hasLetter = false;
        bool hasDigit = false;
        for (QChar ch : word) {
            hasLetter |= ch.isLetter();
            hasDigit |= ch.isDigit();
        }
        // Only segments with a letter and no digit go to the checker: "hello" is checked, but " ",
        // "42" and "abc1" are not.
        if (hasLetter && !hasDigit && !m_checker.isCorrect(word)) {
            m_start = static_cast<int>(start);
            m_end = static_cast<int>(end);
            m_word = word;
            QTextCursor select(m_notes->document());
            select.setPosition(m_start);
            select.setPosition(m_end, QTextCursor::KeepAnchor);
            m_notes->setTextCursor(select);
            lblWord->setText(word);
            lstSuggestions->clear();
            const QStringList suggestions = m_checker.suggestions(word);
            lstSuggestions->addItems(suggestions);
            // With no suggestions the box holds the word itself, so Change without an edit leaves
            // the text untouched.
            txtChange->setText(suggestions.isEmpty() ? word : suggestions.first());
            if (!suggestions.isEmpty())
                lstSuggestions->setCurrentRow(0);
            return true;
        }
        start = end;
    }
    return false;
}

void frmSpelling::change()
{
    const QString replacement = txtChange->text();
    if (replacement != m_word) {
        // Only this word changes, in the format it had.
        QTextCursor word(m_notes->document());
        word.setPosition(m_start);
        word.setPosition(m_end, QTextCursor::KeepAnchor);
        const QTextCharFormat format = word.charFormat();
        word.insertText(replacement, format);
    }
    // The next scan starts just after the inserted text, so the replacement is not rechecked. For
    // example, "teh" at 10 to 13 changed to "the cat" gives position 17.
    m_position = m_start + static_cast<int>(replacement.size());
    if (!nextWord())
        accept();
}

void frmSpelling::skip()
{
    // Resuming at the word's end keeps the same occurrence from being found again.
    m_position = m_end;
    if (!nextWord())
        accept();
}
