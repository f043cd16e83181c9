#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Dialing Properties": the dialing settings of the document, and the
// device of each modem port number on this machine.
class frmDialer : public QDialog
{
    Q_OBJECT
public:
    frmDialer(QWidget* owner, std::function<void(const QString& topic)> help);

    QComboBox* cmbPort;
    QComboBox* cmbDevice; // the device of the port number shown in cmbPort
    QComboBox* cmbDelay;
    QLineEdit* txtArea;
    QCheckBox* cbDialCode;
    QLineEdit* txtPrefix;
    QLabel* lblPrefixHint;
    QLineEdit* txtLongDistance;
    QPushButton* Command1; // Save
    QPushButton* Command2; // Cancel
    QPushButton* Command3; // Help

private:
    void Command1_Click();
    void showDevice();

    std::function<void(const QString&)> m_help;
    // Device paths edited for each port number before Save.
    QStringList m_devices;
};
