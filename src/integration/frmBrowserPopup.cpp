#include "integration/frmBrowserPopup.h"

#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

frmBrowserPopup::frmBrowserPopup(QWidget* owner)
    : BrowserWindow(true,
        { QStringLiteral("Home"), QStringLiteral("Search"), QStringLiteral("Back"), QStringLiteral("Forward"),
            QStringLiteral("Stop"), QStringLiteral("Load"), QStringLiteral("Print") },
        owner)
{
    setObjectName(QStringLiteral("frmBrowserPopup"));
    setWindowTitle(QStringLiteral("Web"));
    // window.resizeTo and friends size the page, and the window around it.
    connect(WebBrowser1->page(), &QWebEnginePage::geometryChangeRequested, this, [this](const QRect& wanted) {
        if (wanted.width() > 0 && wanted.height() > 0 && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
            SetPageSize(wanted.size());
    });
}

frmBrowserPopup* frmBrowserPopup::CreateFor(const QWebEngineNewWindowRequest& request, QWidget* owner)
{
    auto* popup = new frmBrowserPopup(owner);
    // A window opened as a dialog (window.open with features) comes without
    // tool bar and status bar; a plain new window keeps both.
    const bool bars = request.destination() != QWebEngineNewWindowRequest::InNewDialog;
    popup->ToolBarRequested(bars);
    popup->StatusBarRequested(bars);
    const QRect wanted = request.requestedGeometry();
    if (wanted.width() > 0 && wanted.height() > 0)
        popup->SetPageSize(wanted.size());
    popup->show();
    return popup;
}

void frmBrowserPopup::SetPageSize(const QSize& size)
{
    FitToBrowser(size);
}
