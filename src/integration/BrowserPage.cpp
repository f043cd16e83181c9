#include "integration/BrowserPage.h"

#include "integration/frmBrowserPopup.h"

#include <QApplication>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

BrowserPage::BrowserPage(QObject* parent)
    : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent)
{
}

bool BrowserPage::MayNavigate(const QUrl& from, const QUrl& to, NavigationType type)
{
    if (!to.isLocalFile())
        return true;
    switch (type) {
    case NavigationTypeTyped:
    case NavigationTypeReload:
    case NavigationTypeBackForward:
        return true;
    default:
        return from.isLocalFile();
    }
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    const QUrl from = this->url().isEmpty() ? m_opener : this->url();
    if (!MayNavigate(from, url, type))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void OpenPopupForRequest(QWebEnginePage* asking, QWebEngineNewWindowRequest& request, QWidget* owner)
{
    const QUrl from = asking ? asking->url() : QUrl();
    if (!BrowserPage::MayNavigate(from, request.requestedUrl(), QWebEnginePage::NavigationTypeLinkClicked))
        return;
    frmBrowserPopup* popup = frmBrowserPopup::CreateFor(request, owner);
    if (!popup) {
        QApplication::beep();
        return;
    }
    if (auto* target = qobject_cast<BrowserPage*>(popup->WebBrowser1->page()))
        target->SetOpenerUrl(from);
    request.openIn(popup->WebBrowser1->page());
}
