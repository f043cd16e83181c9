#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// Shown while an older document is converted.
class frmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);
    ~frmSplash() override;

    QLabel* lblUsername;
    QProgressBar* ProgressBar1;
};
