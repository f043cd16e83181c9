#pragma once

#include "model/clsStyle.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

// The styles manager: apply, delete, rename and make default the document's
// named styles. Opened from an editor (with Apply) or from the main window
// (without). Every change is announced to the open editors.
class frmStyles : public QDialog
{
    Q_OBJECT
public:
    explicit frmStyles(QWidget* parent = nullptr, bool canApply = true);

    // Set by Apply: a copy of the style to apply and StyleApplied = 1.
    clsStyle ChosenStyle;
    qint16 StyleApplied = 0;

    QLineEdit* Text1;
    QListWidget* List1;
    QPushButton* Command1; // Apply
    QPushButton* Command2; // Delete
    QPushButton* Command3; // Rename
    QPushButton* Command4; // Default
    QPushButton* cmdHelp;

private:
    void RefreshStyleList();
    void EnableStyleButtons();
    void onApply();
    void onDelete();
    void onRename();
    void onDefault();
    // The selected style's 1-based position, or 0.
    int selectedPosition() const;
};
