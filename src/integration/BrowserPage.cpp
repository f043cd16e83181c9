#include "integration/BrowserPage.h"

#include "integration/frmBrowserPopup.h"

#include <QApplication>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {
const char* const kGestures = "nd_gestures";
const char* const kGestureUsed = "nd_gestureUsed";

// Counts on each browser view the user's presses of a mouse button or a key
// in its page. Such an event reaches the view's page widget once, whatever
// the widgets it passes afterwards.
class GestureWatch : public QObject
{
public:
    static void install()
    {
        static GestureWatch* watch = nullptr;
        if (!watch) {
            watch = new GestureWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::TouchBegin:
            if (auto* view = qobject_cast<QWebEngineView*>(watched->parent());
                view && watched->isWidgetType() && view->focusProxy() == watched)
                view->setProperty(kGestures, view->property(kGestures).toULongLong() + 1);
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;
};

// Whether the page's view had a gesture of the user's that has not opened a
// window yet; if so it is used up.
bool takeGesture(QWebEnginePage* page)
{
    QWebEngineView* view = page ? QWebEngineView::forPage(page) : nullptr;
    if (!view)
        return false;
    const quint64 latest = view->property(kGestures).toULongLong();
    if (latest == 0 || latest == view->property(kGestureUsed).toULongLong())
        return false;
    view->setProperty(kGestureUsed, latest);
    return true;
}
} // namespace

BrowserPage::BrowserPage(QObject* parent)
    : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent)
{
    GestureWatch::install();
    // The engine itself blocks windows a script opens without a click.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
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
    // Pages come with items from shared files and imports: a page opens a
    // window only for a click or key of the user's, and one per gesture.
    if (!request.isUserInitiated() || !takeGesture(asking))
        return;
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
