#pragma once

#include <QDialog>

#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;

// "Phone Dialer": one of the selected item's six numbers to dial.
class frmDialing : public QDialog
{
    Q_OBJECT
public:
    // dial sends one number (the main window's dial routine); help opens a topic.
    frmDialing(QWidget* owner, std::function<void(const QString& number)> dial,
        std::function<void(const QString& topic)> help);

    // Fills the options from the item at that collection position.
    void Init(int index);

    std::array<QRadioButton*, 6> Option {}; // Option1..Option6: Home, Work, Alternate, Fax, Cell, Pager
    std::array<QLabel*, 6> Label {}; // Label1..Label6
    QPushButton* Command3; // Help
    QPushButton* Command2; // Cancel
    QPushButton* Command1; // Dial

private:
    void Command1_Click();

    int m_index = -1;
    std::function<void(const QString&)> m_dial;
    std::function<void(const QString&)> m_help;
};
