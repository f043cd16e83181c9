#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// A small progress window, shown without blocking over its owner while a
// long step runs.
class frmProgress : public QWidget
{
    Q_OBJECT
public:
    explicit frmProgress(QWidget* owner = nullptr);

    QLabel* Label1;
    QProgressBar* ProgressBar1;

    // Shows the window centred on its owner and paints it at once.
    void ShowOver(QWidget* owner);
    void Step();
};
