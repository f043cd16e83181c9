// Dialing phone numbers through the modem.

#include "app/core/AppState.h"
#include "app/core/modMessages.h"
#include "integration/DialString.h"
#include "integration/frmDialer.h"
#include "integration/frmDialing.h"
#include "mainwindow/frmMain.h"
#include "model/clsItems.h"
#include "platform/SerialModem.h"

#include <QAction>
#include <QTimer>

namespace {
DialSettings currentDialSettings()
{
    const AppState& app = App();
    // Built in DialSettings order: area code, always-dial flag, prefix and long-distance string.
    // Only a stored 1 turns the always-dial flag on.
    return { app.DialAreaCode, app.DialAlwaysAreaCode == 1, app.DialPrefix, app.DialLongDistance };
}

bool hasPhoneNumber(const clsItem& item)
{
    // Any one of the six phone fields being non-empty is enough to open the dial dialog.
    return !item.ContactPhoneHome.isEmpty() || !item.ContactPhoneWork.isEmpty() || !item.ContactPhoneAlt.isEmpty()
        || !item.ContactPhoneFax.isEmpty() || !item.ContactPhoneCell.isEmpty() || !item.ContactPhonePager.isEmpty();
}

// Said before the user picks up the phone, instead of dialling nothing.
void reportNoDigits(const QString& text)
{
    ShowMessage(QStringLiteral("The phone number \"%1\" holds no digits to dial.").arg(text), vbExclamation,
        QStringLiteral("Dialer"));
}
} // namespace

void frmMain::buildDialing()
{
    // The modem, and a single-shot timer that closes its port after the dial delay. ModemPortOpen
    // lets other code ask whether the port is open, and is false while no modem exists.
    Modem = new SerialModem(this);
    tmrModem = new QTimer(this);
    tmrModem->setObjectName(QStringLiteral("tmrModem"));
    tmrModem->setSingleShot(true);
    connect(tmrModem, &QTimer::timeout, this, &frmMain::tmrModem_Timer);
    ModemPortOpen = [this] { return Modem && Modem->IsOpen(); };
    connect(findChild<QAction*>(QStringLiteral("mnuItemsDial")), &QAction::triggered, this, &frmMain::DialSelectedItem);
    mnuOptionsDialing->setEnabled(true);
    connect(mnuOptionsDialing, &QAction::triggered, this, [this] {
        auto* dialog = new frmDialer(this, [this](const QString& topic) { DoHelp(topic); });
        dialog->setWindowModality(Qt::NonModal);
        dialog->show();
        // The dialog is non-modal, and it is moved only after show so that it lands centred on the
        // main window.
        dialog->move(geometry().center() - dialog->rect().center());
    });
}

bool frmMain::SendDialCommand(const QString& dialNumber)
{
    // The modem command for the number, ended by a carriage return and sent as Latin-1 bytes.
    const QByteArray bytes = (ModemDialCommand(dialNumber) + QLatin1Char('\r')).toLatin1();
    int error = 0;
    QString description;
    // On failure, the error code and description are shown as "[code] text", and the close timer
    // never starts.
    if (!Modem->OpenAndWrite(App().DialPort, bytes, &error, &description)) {
        ShowMessage(QStringLiteral("[%1] %2").arg(error).arg(description), vbExclamation,
            QStringLiteral("Communications Error"));
        return false;
    }
    // The port stays open for DialDelay seconds, and at least one: a delay of 0 or less gives 1000
    // ms. The caption handler then runs at once rather than waiting for its tick.
    tmrModem->start(std::max(1, int(App().DialDelay)) * 1000);
    tmrCaptions_Timer();
    return true;
}

void frmMain::tmrModem_Timer()
{
    tmrModem->stop();
    Modem->Close();
}

void frmMain::Dialer(const QString& theNumber)
{
    // An empty number is ignored silently; one that builds to no digits is reported.
    if (theNumber.isEmpty())
        return;
    const QString number = BuildDialNumber(theNumber, currentDialSettings());
    if (number.isEmpty()) {
        reportNoDigits(theNumber);
        return;
    }
    // Dials only on OK; Cancel sends nothing.
    if (ShowMessage(QStringLiteral("Pick up your phone, then click OK to dial ") + number, vbOKCancel | vbInformation,
            QStringLiteral("Dialer"))
        == vbOK)
        SendDialCommand(number);
}

void frmMain::DialSelectedItem()
{
    clsItems* items = App().Items.get();
    const int index = FindFirstSelectedIndex();
    // A missing item list, no selection (an index of 0 or less) or a missing item ends the command
    // without a message.
    const clsItem* item = items && index > 0 ? items->Item(index) : nullptr;
    if (!item)
        return;
    IdleGuard idle;
    if (!hasPhoneNumber(*item)) {
        ShowMessage(QStringLiteral("There are no phone numbers in the selected item!"), vbExclamation,
            QStringLiteral("Error"));
        return;
    }
    // The dial callback repeats Dialer's digit check but skips its pick-up confirmation; the help
    // callback passes the topic to DoHelp. exec runs the dialog modally.
    frmDialing dialog(
        this,
        [this](const QString& text) {
            const QString number = BuildDialNumber(text, currentDialSettings());
            if (number.isEmpty())
                reportNoDigits(text);
            else
                SendDialCommand(number);
        },
        [this](const QString& topic) { DoHelp(topic); });
    dialog.Init(index);
    dialog.exec();
}
