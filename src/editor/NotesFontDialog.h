#pragma once

#include <QColor>
#include <QFontDialog>

class QComboBox;

// The notes' font dialog: the toolkit's font dialog, opened on the style the
// selection really has, with the text colour among its effects.
class NotesFontDialog : public QFontDialog
{
    Q_OBJECT
public:
    explicit NotesFontDialog(QWidget* parent = nullptr);

    // Opens on family, size, weight, italic, underline, strike-through and
    // colour; an empty family leaves the dialog's own.
    void setInitial(const QFont& font, const QColor& colour);
    QColor colour() const;

    QComboBox* cmbColor = nullptr;

    // The family's style that shows weight and italic (its regular face is
    // "Book" in some families, "Regular" or "Roman" in others); empty when
    // the family is not installed.
    static QString StyleFor(const QString& family, int weight, bool italic);

private:
    void showColour();
};
