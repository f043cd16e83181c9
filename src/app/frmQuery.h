#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// One-line input dialog. The caller sets caption, prompt and initial text,
// runs it modally and then reads theMode (1 OK, 2 Cancel) and theAnswer.
class frmQuery : public QDialog
{
    Q_OBJECT
public:
    explicit frmQuery(QWidget* parent = nullptr);

    qint16 theMode = 0;
    QString theAnswer;

    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command1; // "OK"
    QPushButton* Command2; // "Cancel"

    int exec() override;

protected:
    void reject() override;

private:
    void onOk();
    void onCancel();
};
