#pragma once

#include <QWebEnginePage>

class QWebEngineNewWindowRequest;
class QWidget;

// The page used by every browser control of the program. Pages from the web
// may not lead to local files: a file: address is followed only when the user
// typed it (or reloads or goes back to it), or when the page asking is itself
// a local file the user opened.
class BrowserPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit BrowserPage(QObject* parent = nullptr);

    static bool MayNavigate(const QUrl& from, const QUrl& to, NavigationType type);

    // The address of the page that opened this one in a new window: until the
    // first page is in, navigations count as coming from there.
    void SetOpenerUrl(const QUrl& url) { m_opener = url; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    QUrl m_opener;
};

// The new-window handler shared by all browser controls: opens a
// frmBrowserPopup owned by owner and lets the page load there. A request for
// a local file from a web page is refused; if no popup can be made the
// system beep sounds and the request stays without a target.
void OpenPopupForRequest(QWebEnginePage* asking, QWebEngineNewWindowRequest& request, QWidget* owner);
