/*
 * Holds the fixed page addresses and opens them. Each call makes a new window, shows it, puts the
 * address in its address box and then navigates there.
 */
#include "integration/modWebPages.h"

#include "integration/frmBrowser.h"

#include <QComboBox>

QString HomePageAddress()
{
    return QStringLiteral("qrc:/web/home.html");
}

QString FeedbackPageAddress()
{
    return QStringLiteral("qrc:/web/questions.html");
}

QString SearchPageAddress()
{
    return QStringLiteral("https://duckduckgo.com/");
}

frmBrowser* OpenBrowserWindow(const QString& address)
{
    auto* browser = new frmBrowser();
    browser->show();
    browser->webList->setEditText(address);
    browser->DoNavigate();
    return browser;
}

void DoHome()
{
    OpenBrowserWindow(HomePageAddress());
}

void DoFeedback()
{
    OpenBrowserWindow(FeedbackPageAddress());
}
