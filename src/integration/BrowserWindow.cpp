/*
 * Builds a browser window around a QWebEngineView whose page is a BrowserPage. It has a toolbar
 * made from buttonOrder, an editable address box holding the visited addresses, and a status bar
 * with the hovered link, a secure mark, the date and the time. DoResize places the address box and
 * view by hand, in twips turned into pixels, whenever the central widget is resized. Load signals
 * keep m_loading and m_certificateRefused, and each finished page passes through NavigateComplete
 * into the history and the navigated signal. A half-second timer refreshes the clock and closes
 * the window once the view is hidden.
 */
#include "integration/BrowserWindow.h"

#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modAddress.h"
#include "app/core/modMessages.h"
#include "app/FormRegistry.h"
#include "editor/AddressChoice.h"
#include "integration/BrowserPage.h"
#include "integration/modWebPages.h"
#include "platform/ShellOpen.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QWebEngineCertificateError>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

namespace {

// Theme icons come first, each with a style icon behind it. Any key not listed, Print included,
// gets the print icon.
QIcon toolbarIcon(const QStyle* style, const QString& key)
{
    if (key == QLatin1String("Home"))
        return QIcon::fromTheme(QStringLiteral("go-home"), style->standardIcon(QStyle::SP_DirHomeIcon));
    if (key == QLatin1String("Search"))
        return QIcon::fromTheme(QStringLiteral("edit-find"), style->standardIcon(QStyle::SP_FileDialogContentsView));
    if (key == QLatin1String("Back"))
        return QIcon::fromTheme(QStringLiteral("go-previous"), style->standardIcon(QStyle::SP_ArrowBack));
    if (key == QLatin1String("Forward"))
        return QIcon::fromTheme(QStringLiteral("go-next"), style->standardIcon(QStyle::SP_ArrowForward));
    if (key == QLatin1String("Stop"))
        return QIcon::fromTheme(QStringLiteral("process-stop"), style->standardIcon(QStyle::SP_BrowserStop));
    if (key == QLatin1String("Load"))
        return QIcon::fromTheme(QStringLiteral("view-refresh"), style->standardIcon(QStyle::SP_BrowserReload));
    // The style has no printer; many desktop themes lack this name too.
    return QIcon::fromTheme(QStringLiteral("document-print"), QIcon(QStringLiteral(":/icons/toolbar/print.svg")));
}

} // namespace

BrowserWindow::BrowserWindow(bool popup, const QStringList& buttonOrder, QWidget* parent)
    : QMainWindow(parent, Qt::Window)
    , m_popup(popup)
{
    // The window deletes itself on close, so the close() in Timer1_Timer ends its life.
    setAttribute(Qt::WA_DeleteOnClose);
    FormRegistry::Register(this);

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    // The toolbar cannot be moved, floated or hidden from the context menu.
    Toolbar1->toggleViewAction()->setEnabled(false);
    // Each key becomes one action, in buttonOrder's order, and a click passes the key to
    // ToolbarClick.
    for (const QString& key : buttonOrder) {
        QAction* button = Toolbar1->addAction(toolbarIcon(style(), key), key);
        button->setObjectName(QStringLiteral("Toolbar1_") + key);
        button->setData(key);
        button->setToolTip(key == QLatin1String("Load") ? QStringLiteral("Refresh") : key);
        connect(button, &QAction::triggered, this, [this, key] { ToolbarClick(key); });
    }
    addToolBar(Qt::TopToolBarArea, Toolbar1);

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    // Resize events of the central widget reach eventFilter, which reruns DoResize; no layout
    // places the address box and the view.
    m_client->installEventFilter(this);
    setCentralWidget(m_client);

    webList = new QComboBox(m_client);
    webList->setObjectName(QStringLiteral("webList"));
    webList->setEditable(true);
    // Typing adds nothing to the list, since entries come only from NavigateComplete. Duplicates
    // are kept so that each visit is listed.
    webList->setInsertPolicy(QComboBox::NoInsert);
    webList->setDuplicatesEnabled(true);
    webList->setEditText(QStringLiteral("http://"));
    connect(AddressChoice::attach(webList), &AddressChoice::chosen, this, [this] { DoNavigate(); });

    WebBrowser1 = new QWebEngineView(m_client);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    auto* page = new BrowserPage(WebBrowser1);
    WebBrowser1->setPage(page);
    connect(page, &QWebEnginePage::titleChanged, this, &QWidget::setWindowTitle);
    connect(page, &QWebEnginePage::linkHovered, this, [this](const QString& text) { StatusText->setText(text); });
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        switch (info.status()) {
        // Each new load clears the certificate flag, so a refusal marks only the load it happened
        // in.
        case QWebEngineLoadingInfo::LoadStartedStatus:
            m_loading = true;
            m_certificateRefused = false;
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            m_loading = false;
            NavigateComplete(WebBrowser1->url(), !m_certificateRefused);
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            m_loading = false;
            // An error page stands where the address was reached; it came
            // over no valid connection.
            if (info.isErrorPage())
                NavigateComplete(WebBrowser1->url(), false);
            break;
        // A stopped load adds no history entry.
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            m_loading = false;
            break;
        }
    });
    // A refused certificate leaves an error page at an https address.
    connect(page, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError&) {
        m_certificateRefused = true;
    });
    connect(page, &QWebEnginePage::newWindowRequested, this, [this, page](QWebEngineNewWindowRequest& request) {
        OpenPopupForRequest(page, request, this);
    });
    // A page closing its window hides the control; Timer1 then closes us.
    connect(page, &QWebEnginePage::windowCloseRequested, WebBrowser1, &QWidget::hide);
    connect(page, &QWebEnginePage::printRequested, this, &BrowserWindow::PrintPage);
    connect(WebBrowser1, &QWebEngineView::printFinished, this, [this](bool ok) {
        // Releasing the printer here lets the next Print command pass printCommandEnabled.
        m_printer.reset();
        if (!ok)
            ShowMessage(QStringLiteral("Print command Error: The page could not be printed."), vbExclamation,
                QStringLiteral("Error"));
    });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusText = new QLabel(StatusBar1);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    SecureMark = new QLabel(StatusBar1);
    SecureMark->setObjectName(QStringLiteral("SecureMark"));
    SecureMark->setToolTip(QStringLiteral("Secure page"));
    const QIcon lock
        = QIcon::fromTheme(QStringLiteral("security-high"), QIcon(QStringLiteral(":/icons/editor/padlock.svg")));
    SecureMark->setPixmap(lock.pixmap(16, 16));
    SecureMark->setVisible(false);
    DatePanel = new QLabel(StatusBar1);
    DatePanel->setObjectName(QStringLiteral("DatePanel"));
    TimePanel = new QLabel(StatusBar1);
    TimePanel->setObjectName(QStringLiteral("TimePanel"));
    StatusBar1->addWidget(StatusText, 1);
    StatusBar1->addPermanentWidget(SecureMark);
    StatusBar1->addPermanentWidget(DatePanel);
    StatusBar1->addPermanentWidget(TimePanel);
    setStatusBar(StatusBar1);
    // The panels are filled now rather than at the first timer tick.
    updateClockPanels();

    // m_focusMarker names whichever of the two widgets holds the focus, counting their child
    // widgets, or is empty.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && (now == webList || webList->isAncestorOf(now)))
            m_focusMarker = QStringLiteral("webList");
        else if (now && (now == WebBrowser1 || WebBrowser1->isAncestorOf(now)))
            m_focusMarker = QStringLiteral("WebBrowser1");
        else
            m_focusMarker.clear();
    });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &BrowserWindow::Timer1_Timer);
    Timer1->start();

    // Sizes are in twips, 1440 to the inch. At 96 dpi the minimum becomes 267 by 167 pixels and
    // the starting size 640 by 480.
    setMinimumSize(TwipsX(4000), TwipsY(2500));
    resize(TwipsX(9600), TwipsY(7200));
}

BrowserWindow::~BrowserWindow() = default;

int BrowserWindow::TwipsX(int twips) const
{
    // Multiplying before dividing rounds once: 20 twips at 96 dpi is 1.33, which gives 1 pixel.
    return qRound(twips * logicalDpiX() / 1440.0);
}

int BrowserWindow::TwipsY(int twips) const
{
    return qRound(twips * logicalDpiY() / 1440.0);
}

QStringList BrowserWindow::History() const
{
    // Entries come out newest first, because NavigateComplete inserts at the top.
    QStringList list;
    for (int i = 0; i < webList->count(); ++i)
        list.append(webList->itemText(i));
    return list;
}

void BrowserWindow::DoNavigate()
{
    QString address = webList->currentText();
    // An empty box is ignored. Otherwise the normalized address replaces what was typed.
    if (address.isEmpty())
        return;
    NormalizeAddress(address);
    webList->setEditText(address);
    const QUrl url(address, QUrl::TolerantMode);
    // A telephone, chat or download address goes to the desktop's program.
    if (!BrowserShowsAddress(address)) {
        QString error;
        // ShellOpen also gets ReportShellFailure for failures it reports itself. A false return is
        // reported here with the error it filled in.
        if (!ShellOpen(url, &error, &ReportShellFailure))
            ReportShellFailure(error);
        return;
    }
    // http and https loads carry no-cache headers, so Refresh fetches the page again; other
    // schemes load as they are.
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        QWebEngineHttpRequest request(url);
        request.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
        request.setHeader(QByteArrayLiteral("Pragma"), QByteArrayLiteral("no-cache"));
        WebBrowser1->load(request);
    } else {
        WebBrowser1->load(url);
    }
}

void BrowserWindow::ToolbarClick(const QString& key)
{
    // Load navigates to the address in the box, which may differ from the page shown. Unknown keys
    // do nothing.
    if (key == QLatin1String("Home"))
        WebBrowser1->load(QUrl(HomePageAddress()));
    else if (key == QLatin1String("Search"))
        WebBrowser1->load(QUrl(SearchPageAddress()));
    else if (key == QLatin1String("Load"))
        DoNavigate();
    else if (key == QLatin1String("Back"))
        WebBrowser1->back();
    else if (key == QLatin1String("Forward"))
        WebBrowser1->forward();
    else if (key == QLatin1String("Stop"))
        WebBrowser1->stop();
    else if (key == QLatin1String("Print"))
        PrintPage();
}

bool BrowserWindow::printCommandEnabled() const
{
    const QUrl url = WebBrowser1->url();
    // Printing is refused while a print job is running, while a page loads, and when there is no
    // page or only about:blank.
    return !m_printer && !m_loading && url.isValid() && !url.isEmpty()
        && url != QUrl(QStringLiteral("about:blank"));
}

void BrowserWindow::PrintPage()
{
    if (!printCommandEnabled()) {
        ShowMessage(QStringLiteral("The Print command is currently disabled."), vbExclamation, QStringLiteral("Error"));
        return;
    }
    // The printer is a member because printing finishes later. It is released here on cancel or in
    // the printFinished handler.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    bool accepted = false;
    {
        IdleGuard idle;
        QPrintDialog dialog(m_printer.get(), this);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted) {
        m_printer.reset();
        return;
    }
    WebBrowser1->print(m_printer.get());
}

void BrowserWindow::NavigateComplete(const QUrl& url, bool validConnection)
{
    // A popup refits its window to the page after each load unless it is minimized or maximized.
    if (m_popup && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        FitToBrowser();
    const QString address = url.toString();
    webList->setEditText(address);
    // Only a page that came over a valid https connection is marked secure.
    SecureMark->setVisible(validConnection && address.left(5) == QLatin1String("https"));
    // The newest address goes on top, and entries past kHistoryLimit are dropped from the bottom.
    webList->insertItem(0, address);
    while (webList->count() > kHistoryLimit)
        webList->removeItem(webList->count() - 1);
    // Inserting into an empty list makes the new entry current; say it again.
    webList->setEditText(address);
    Q_EMIT navigated(url);
}

void BrowserWindow::ToolBarRequested(bool visible)
{
    // Only popups obey a page's toolbar request, and the address box hides and shows with the
    // toolbar.
    if (!m_popup)
        return;
    Toolbar1->setVisible(visible);
    webList->setVisible(visible);
    DoResize();
}

void BrowserWindow::StatusBarRequested(bool visible)
{
    // Main windows ignore status bar requests.
    if (!m_popup)
        return;
    StatusBar1->setVisible(visible);
    DoResize();
}

void BrowserWindow::DoResize()
{
    // No layout is done while minimized.
    if (windowState() & Qt::WindowMinimized)
        return;
    const int width = m_client->width();
    const int height = m_client->height();
    // At 96 dpi the box has a 1-pixel left margin and a right margin of 10 pixels, or 12 in a
    // popup. A 640-pixel main client gives a 629-pixel box.
    const int listWidth = width - TwipsX(20) - TwipsX(m_popup ? 175 : 150);
    webList->setGeometry(TwipsX(20), TwipsY(25), qMax(0, listWidth), webList->sizeHint().height());
    // A popup whose toolbar is hidden starts the view at the top margin, since its address box is
    // hidden too.
    const bool belowList = !m_popup || Toolbar1->isVisibleTo(this);
    const int top = belowList ? webList->geometry().y() + webList->geometry().height() + TwipsY(25) : TwipsY(25);
    // The client area ends at the status bar, or at the window's edge while
    // the status bar is hidden.
    WebBrowser1->setGeometry(TwipsX(20), top, qMax(0, width - TwipsX(20) - TwipsX(125)),
        qMax(0, height - top - TwipsY(25)));
}

void BrowserWindow::FitToBrowser(QSize pageSize)
{
    // Lay out first, then size the window around the control so that the
    // next layout gives the control exactly this size.
    if (layout())
        layout()->activate();
    DoResize();
    // Without a size, the view keeps its current size and only the window is fitted around it.
    if (!pageSize.isValid())
        pageSize = WebBrowser1->size();
    // The view's offset covers the toolbar and address box. The window then adds the 125-twip
    // right margin, the 25-twip bottom margin and, when shown, the status bar.
    const QPoint at = WebBrowser1->mapTo(this, QPoint(0, 0));
    int wanted = at.y() + pageSize.height() + TwipsY(25);
    if (StatusBar1->isVisibleTo(this))
        wanted += StatusBar1->sizeHint().height();
    resize(at.x() + pageSize.width() + TwipsX(125), wanted);
}

bool BrowserWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (!WebBrowser1)
        return QMainWindow::eventFilter(watched, event); // still being built
    // Every resize of the client re-places the address box and the view.
    if (watched == m_client && event->type() == QEvent::Resize) {
        DoResize();
    }
    return QMainWindow::eventFilter(watched, event);
}

void BrowserWindow::Timer1_Timer()
{
    updateClockPanels();
    // Checked on every tick, so the window closes within half a second of the view being hidden.
    if (!WebBrowser1->isVisibleTo(this))
        close();
}

void BrowserWindow::updateClockPanels()
{
    const QDateTime now = Clock::now();
    const QLocale locale;
    DatePanel->setText(locale.toString(now.date(), QLocale::ShortFormat));
    // The time uses the 12-hour clock with AM or PM, so 14:05 shows as 02:05 PM.
    TimePanel->setText(now.time().toString(QStringLiteral("hh:mm AP")));
}
