/*
 * Shows the program's message boxes with QMessageBox, mapping the bits of the message style onto
 * icons, buttons and answers, and installs that box as the ShowMessage handler. Also holds a
 * wrapper that preserves the idle flag, and a sweep that cancels open dialogs and menus.
 */
#include "app/ModalBox.h"

#include "app/core/AppState.h"
#include "app/core/modMessages.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>

int WidgetMessage(const QString& prompt, int style, const QString& title)
{
    // The box is parented to the active window, or has no parent when no window is active.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    // Stored messages break lines with a bare carriage return.
    QString text = prompt;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Messages carry subjects and file names: markup in them is text.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // Bits 0x70 choose the icon; any other value leaves the box without one.
    switch (style & 0x70) {
    case vbCritical:
        box.setIcon(QMessageBox::Critical);
        break;
    case vbQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case vbExclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case vbInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    // The low three bits choose the buttons. vbDefaultButton2 makes No the default, and Escape
    // answers No.
    if ((style & 0x7) == vbYesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton((style & vbDefaultButton2) ? QMessageBox::No : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? vbYes : vbNo;
    }
    // Same as above for OK/Cancel, with Escape counted as Cancel.
    if ((style & 0x7) == vbOKCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton((style & vbDefaultButton2) ? QMessageBox::Cancel : QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok ? vbOK : vbCancel;
    }
    // Any other button set is shown as a lone OK, and the answer is always vbOK.
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return vbOK;
}

void InstallWidgetMessageHandler()
{
    SetMessageHandler(WidgetMessage);
}

int ShowMessageDirect(const QString& prompt, int style, const QString& title)
{
    // ShowMessage clears the idle flag; here the caller's flag must stay as is.
    const bool idle = App().Idle;
    int answer = ShowMessage(prompt, style, title);
    App().Idle = idle;
    return answer;
}

void CloseModalSteps()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Only visible top-level windows are touched. Rejecting a dialog makes its exec loop
        // return Rejected.
        if (!w->isVisible())
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else if (qobject_cast<QMenu*>(w))
            w->close();
    }
}
