#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;
class SpellChecker;

// The spelling dialog: walks the misspelled words of the notes from the
// start, each selected in the notes, with suggestions. Change replaces only
// that word (keeping its formatting); Ignore skips it, Ignore All skips it
// everywhere, Add puts it in the personal word list.
class frmSpelling : public QDialog
{
    Q_OBJECT
public:
    frmSpelling(QTextEdit* notes, SpellChecker& checker, QWidget* parent = nullptr);

    // Shows the dialog while misspelled words remain; says when the check is done.
    void run();

    QLabel* lblWord;
    QLineEdit* txtChange;
    QListWidget* lstSuggestions;
    QPushButton* cmdChange;
    QPushButton* cmdIgnore;
    QPushButton* cmdIgnoreAll;
    QPushButton* cmdAdd;
    QPushButton* cmdClose;

private:
    // Selects the next misspelled word from m_position; false when none is left.
    bool nextWord();
    void change();
    void skip();

    QTextEdit* m_notes;
    SpellChecker& m_checker;
    int m_position = 0;
    int m_start = 0;
    int m_end = 0;
    QString m_word;
};
