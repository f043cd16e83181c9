/*
 * Wraps a web engine view that is created on first use. View builds the view and its BrowserPage
 * and wires the page's signals to the frame's own. Navigate, GoSearch and Page go through View and
 * so start the engine; the other commands do nothing while there is no view. The loading, secure
 * and refused-certificate flags are updated from the page's loading and certificate signals. Print
 * holds the printer until printFinished arrives.
 */
#include "editor/BrowserFrame.h"

#include "integration/BrowserPage.h"
#include "integration/modWebPages.h"

#include <QPrinter>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

BrowserFrame::BrowserFrame(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    // StrongFocus lets the frame take focus before a view exists. Once the view is created,
    // setFocusProxy passes that focus on to it.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    // With no margins the view fills the whole frame.
    layout->setContentsMargins(0, 0, 0, 0);
}

BrowserFrame::~BrowserFrame() = default;

QWebEngineView* BrowserFrame::View()
{
    if (m_view)
        return m_view;
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WebBrowser1View"));
    auto* page = new BrowserPage(m_view);
    m_view->setPage(page);
    layout()->addWidget(m_view);
    setFocusProxy(m_view);

    connect(page, &QWebEnginePage::titleChanged, this, &BrowserFrame::titleChanged);
    connect(page, &QWebEnginePage::linkHovered, this, &BrowserFrame::statusTextChanged);
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            // Every new load clears all three flags. A certificate error during that load can set
            // the refused mark again.
            m_loading = true;
            m_secure = false;
            m_certificateRefused = false;
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            m_loading = false;
            // The refused mark keeps m_secure false, so an https page reached after a certificate
            // error is not marked secure.
            m_secure = info.url().scheme() == QLatin1String("https") && !m_certificateRefused;
            Q_EMIT navigateComplete(LocationURL());
            Q_EMIT downloadComplete();
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            m_loading = false;
            m_secure = false;
            // The load's error text is shown as status text.
            Q_EMIT statusTextChanged(info.errorString());
            // An error page stands where the address was reached.
            if (info.isErrorPage())
                Q_EMIT navigateComplete(LocationURL());
            Q_EMIT downloadComplete();
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            m_loading = false;
            Q_EMIT downloadComplete();
            break;
        }
    });
    // A refused certificate leaves an error page at an https address.
    connect(page, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError&) {
        m_certificateRefused = true;
        m_secure = false;
    });
    connect(page, &QWebEnginePage::newWindowRequested, this,
        [this](QWebEngineNewWindowRequest& request) { Q_EMIT newWindowRequested(request); });
    connect(m_view, &QWebEngineView::printFinished, this, [this](bool ok) {
        // Releasing the printer here also enables the commands again, because CommandEnabled tests
        // m_printer.
        m_printer.reset();
        Q_EMIT printFinished(ok);
    });
    // If the frame is already visible, the view is shown now; otherwise it appears together with
    // the frame.
    if (isVisible())
        m_view->show();
    return m_view;
}

QWebEnginePage* BrowserFrame::Page()
{
    return View()->page();
}

void BrowserFrame::Navigate(const QString& address)
{
    // TolerantMode accepts loosely typed addresses.
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // Only http and https loads carry the no-cache headers. Any other scheme is loaded as a
        // plain URL.
        QWebEngineHttpRequest request(url);
        request.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
        request.setHeader(QByteArrayLiteral("Pragma"), QByteArrayLiteral("no-cache"));
        View()->load(request);
    } else {
        View()->load(url);
    }
}

void BrowserFrame::GoBack()
{
    if (m_view)
        m_view->back();
}

void BrowserFrame::GoForward()
{
    if (m_view)
        m_view->forward();
}

void BrowserFrame::Stop()
{
    if (m_view)
        m_view->stop();
}

void BrowserFrame::GoSearch()
{
    Navigate(SearchPageAddress());
}

void BrowserFrame::Blank()
{
    // Blank never creates the engine, so a frame that never navigated stays without a view.
    if (m_view)
        m_view->setUrl(QUrl(QStringLiteral("about:blank")));
}

QString BrowserFrame::LocationURL() const
{
    if (!m_view)
        return QString();
    const QUrl url = m_view->url();
    // An empty URL and about:blank both count as no page, so after Blank the address is empty.
    if (url.isEmpty() || url == QUrl(QStringLiteral("about:blank")))
        return QString();
    return url.toString();
}

QString BrowserFrame::LocationName() const
{
    // The title is dropped whenever there is no real page, even if the engine reports one.
    if (!m_view || LocationURL().isEmpty())
        return QString();
    return m_view->title();
}

bool BrowserFrame::CommandEnabled() const
{
    // The commands stay off while a page is loading, while a print is still running, or while
    // there is no real page.
    return m_view && !m_loading && !m_printer && !LocationURL().isEmpty();
}

void BrowserFrame::SaveAs(const QString& filePath)
{
    // CompleteHtmlSaveFormat saves the page together with its resources.
    if (m_view)
        m_view->page()->save(filePath, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
}

void BrowserFrame::Print(std::unique_ptr<QPrinter> printer)
{
    if (!m_view)
        return;
    // The engine prints after this returns; the printer lives until it is done.
    m_printer = std::move(printer);
    m_view->print(m_printer.get());
}

void BrowserFrame::Cut()
{
    if (m_view)
        m_view->page()->triggerAction(QWebEnginePage::Cut);
}

void BrowserFrame::Copy()
{
    if (m_view)
        m_view->page()->triggerAction(QWebEnginePage::Copy);
}

void BrowserFrame::Paste()
{
    if (m_view)
        m_view->page()->triggerAction(QWebEnginePage::Paste);
}

void BrowserFrame::SelectAll()
{
    if (m_view)
        m_view->page()->triggerAction(QWebEnginePage::SelectAll);
}
