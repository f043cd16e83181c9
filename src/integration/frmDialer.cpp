/*
 * Edits the modem dialing settings held in AppState: port, per-port device path, hangup delay,
 * area code and prefixes. The constructor loads the current values, m_devices keeps one editable
 * device path per port while the user switches ports, and only Command1_Click, connected to
 * Command1, writes anything back to AppState and SerialModem.
 */
#include "integration/frmDialer.h"

#include "app/core/AppState.h"
#include "integration/DialogButtons.h"
#include "platform/SerialModem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmDialer::frmDialer(QWidget* owner, std::function<void(const QString&)> help)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_help(std::move(help))
{
    setObjectName(QStringLiteral("frmDialer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Dialing Properties"));

    cmbPort = new QComboBox(this);
    cmbPort->setObjectName(QStringLiteral("cmbPort"));
    // Combo index i stands for port i+1, and m_devices[i] holds that port's device path.
    for (int i = 1; i <= 5; ++i) {
        cmbPort->addItem(QString::number(i));
        m_devices.append(SerialModem::DevicePath(i));
    }
    cmbDevice = new QComboBox(this);
    cmbDevice->setObjectName(QStringLiteral("cmbDevice"));
    cmbDevice->setEditable(true);
    // The list only offers the devices found; the edit text is the port's own path, set by
    // showDevice.
    cmbDevice->addItems(SerialModem::AvailableDevices());
    cmbDelay = new QComboBox(this);
    cmbDelay->setObjectName(QStringLiteral("cmbDelay"));
    for (int i = 4; i <= 30; ++i)
        cmbDelay->addItem(QString::number(i));
    txtArea = new QLineEdit(this);
    txtArea->setObjectName(QStringLiteral("txtArea"));
    cbDialCode = new QCheckBox(QStringLiteral("Always include area code when dialing"), this);
    cbDialCode->setObjectName(QStringLiteral("cbDialCode"));
    txtPrefix = new QLineEdit(this);
    txtPrefix->setObjectName(QStringLiteral("txtPrefix"));
    lblPrefixHint = new QLabel(QStringLiteral("(*70 to disable Call Waiting, 9 for an outside line, etc.)"), this);
    txtLongDistance = new QLineEdit(this);
    txtLongDistance->setObjectName(QStringLiteral("txtLongDistance"));

    const AppState& app = App();
    // The stored port is clamped to 1..5 before becoming an index: 0 selects port 1, 9 selects
    // port 5.
    cmbPort->setCurrentIndex(std::clamp(int(app.DialPort), 1, 5) - 1);
    // findText returns -1 for a delay outside the listed 4..30.
    const int delay = cmbDelay->findText(QString::number(app.DialDelay));
    if (delay >= 0)
        cmbDelay->setCurrentIndex(delay);
    else
        cmbDelay->setEditText(QString::number(app.DialDelay));
    txtArea->setText(app.DialAreaCode);
    cbDialCode->setChecked(app.DialAlwaysAreaCode == 1);
    txtPrefix->setText(app.DialPrefix);
    txtLongDistance->setText(app.DialLongDistance);
    // Shows the device for the initial port before the port signal is connected.
    showDevice();
    connect(cmbPort, &QComboBox::currentIndexChanged, this, &frmDialer::showDevice);
    // Typing stores the text in the current port's slot, so switching to another port and back
    // keeps the edit.
    connect(cmbDevice, &QComboBox::editTextChanged, this, [this](const QString& text) {
        const int i = cmbPort->currentIndex();
        if (i >= 0 && i < m_devices.size())
            m_devices[i] = text;
    });

    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(cmbDelay);
    delayRow->addWidget(new QLabel(QStringLiteral("seconds after dialing"), this));
    delayRow->addStretch();
    auto* prefixRow = new QHBoxLayout;
    prefixRow->addWidget(txtPrefix);
    prefixRow->addWidget(lblPrefixHint);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Modem Port Number"), cmbPort);
    form->addRow(QStringLiteral("Port Device"), cmbDevice);
    form->addRow(QStringLiteral("Modem Hangup Delay"), delayRow);
    form->addRow(QStringLiteral("My Area Code"), txtArea);
    form->addRow(QString(), cbDialCode);
    form->addRow(QStringLiteral("Dialing Prefix"), prefixRow);
    form->addRow(QStringLiteral("Long-Distance Prefix"), txtLongDistance);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(MakeDialogButtons(
        this, QStringLiteral("Save"), m_help, QStringLiteral("calls-setup.htm"), Command1, Command2, Command3));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(Command1, &QPushButton::clicked, this, &frmDialer::Command1_Click);
}

void frmDialer::showDevice()
{
    const int i = cmbPort->currentIndex();
    if (i >= 0 && i < m_devices.size()) {
        // Blocks editTextChanged so this programmatic change does not run the edit handler; only
        // typing updates m_devices.
        const QSignalBlocker block(cmbDevice);
        cmbDevice->setEditText(m_devices[i]);
    }
}

void frmDialer::Command1_Click()
{
    AppState& app = App();
    // The port text is index+1, so the first entry saves 1.
    app.DialPort = static_cast<qint16>(cmbPort->currentText().toInt());
    app.DialAreaCode = txtArea->text();
    app.DialAlwaysAreaCode = cbDialCode->isChecked() ? 1 : 0;
    app.DialPrefix = txtPrefix->text();
    app.DialLongDistance = txtLongDistance->text();
    // The delay is read back from the shown text, for example "12" gives 12.
    app.DialDelay = static_cast<qint16>(cmbDelay->currentText().toInt());
    // Only paths that differ from what SerialModem::DevicePath already gives for port i+1 are
    // written, so untouched ports are left alone.
    for (int i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i] != SerialModem::DevicePath(i + 1))
            SerialModem::SetDevicePath(i + 1, m_devices[i]);
    }
    accept();
}
