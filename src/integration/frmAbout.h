#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QPushButton;

// The about box: program picture, version and OK.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner = nullptr);

    QLabel* lblVersion;
    QPushButton* cmdOK;
};

// Shows the about box without blocking, owned by owner. While it is open the
// menu entry is disabled, so there is only ever one. Returns the box shown.
frmAbout* DoAbout(QWidget* owner, QAction* menuEntry);
