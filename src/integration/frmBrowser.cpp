/*
 * Help-menu browser: a BrowserWindow given false and the Search, Home, Back, Forward, Stop, Load,
 * Print buttons in that order.
 */
#include "integration/frmBrowser.h"

frmBrowser::frmBrowser(QWidget* parent)
    : BrowserWindow(false,
        { QStringLiteral("Search"), QStringLiteral("Home"), QStringLiteral("Back"), QStringLiteral("Forward"),
            QStringLiteral("Stop"), QStringLiteral("Load"), QStringLiteral("Print") },
        parent)
{
    setObjectName(QStringLiteral("frmBrowser"));
    setWindowTitle(QStringLiteral("Browser"));
}
