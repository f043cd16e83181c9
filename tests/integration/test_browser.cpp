/*
 * Integration tests that drive the real browser windows, frmBrowser and frmBrowserPopup, through
 * their shared BrowserWindow interface with QtTest. They cover toolbar order and icons, how typed
 * addresses are normalized, the 20-entry history, layout in twips, popups opened by pages, the
 * closing timer, and the rule for navigating to local files. Pages writes throwaway HTML into a
 * temporary directory and hands back file URLs. Tests then type those URLs and wait on the
 * window's navigated signal through waitNavigated. cleanup deletes every BrowserWindow still open
 * after each test, including windows that DoHome and DoFeedback open on their own.
 */
#include "TestSupport.h"
#include "integration/BrowserPage.h"
#include "integration/WebEngineSetup.h"
#include "integration/frmBrowser.h"
#include "integration/frmBrowserPopup.h"
#include "integration/modWebPages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Local pages written for one test.
class Pages
{
public:
    // Writes the HTML as UTF-8 under dir and returns a file URL for it. If the file cannot be
    // opened for writing, it returns an empty QUrl instead.
    QUrl add(const QString& name, const QString& html)
    {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(html.toUtf8());
        return QUrl::fromLocalFile(f.fileName());
    }
    // QTemporaryDir removes itself and every page in it when the Pages object goes out of scope,
    // so pages only live as long as the test that made them.
    QTemporaryDir dir;
};

// For example, page("A") yields "<html><head><title>A</title></head><body></body></html>". The
// title is what later tests expect as the window caption.
QString page(const QString& title, const QString& body = QString())
{
    return QStringLiteral("<html><head><title>%1</title></head><body>%2</body></html>").arg(title, body);
}

// Types an address into the box and presses Enter, as the user would: the
// key goes to the combo box, which keeps the focus for its line edit.
void typeAddress(BrowserWindow& w, const QString& text)
{
    w.webList->setEditText(text);
    QTest::keyClick(w.webList, Qt::Key_Return);
}

// Spy counts are cumulative, so the i-th navigation of a test waits for count i. Gives up and
// returns false after 15 seconds.
bool waitNavigated(QSignalSpy& spy, int count)
{
    return QTest::qWaitFor([&] { return spy.count() >= count; }, 15000);
}

} // namespace

class TestBrowser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Windows are collected into QPointers before any is deleted, for two reasons. Deleting
    // changes the top-level list while it is being walked. Deleting one window may also delete
    // another, whose pointer then reads null, and deleting null does nothing.
    void cleanup()
    {
        QList<QPointer<BrowserWindow>> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<BrowserWindow*>(w))
                open.append(b);
        for (const QPointer<BrowserWindow>& b : open)
            delete b.data();
    }

    void toolbarsFollowTheirOrder()
    {
        frmBrowser browser;
        frmBrowserPopup popup;
        // Each toolbar action carries its key in data(), and this lists the keys in toolbar order.
        auto keys = [](const BrowserWindow& w) {
            QStringList k;
            for (QAction* a : w.Toolbar1->actions())
                k << a->data().toString();
            return k;
        };
        QCOMPARE(keys(browser),
            (QStringList { QStringLiteral("Search"), QStringLiteral("Home"), QStringLiteral("Back"),
                QStringLiteral("Forward"), QStringLiteral("Stop"), QStringLiteral("Load"), QStringLiteral("Print") }));
        // The popup has the same buttons, but Home comes before Search.
        QCOMPARE(keys(popup),
            (QStringList { QStringLiteral("Home"), QStringLiteral("Search"), QStringLiteral("Back"),
                QStringLiteral("Forward"), QStringLiteral("Stop"), QStringLiteral("Load"), QStringLiteral("Print") }));
        QCOMPARE(browser.findChild<QAction*>(QStringLiteral("Toolbar1_Load"))->toolTip(), QStringLiteral("Refresh"));
        QCOMPARE(browser.findChild<QAction*>(QStringLiteral("Toolbar1_Back"))->toolTip(), QStringLiteral("Back"));
        QCOMPARE(browser.windowTitle(), QStringLiteral("Browser"));
        QCOMPARE(popup.windowTitle(), QStringLiteral("Web"));
        QCOMPARE(browser.webList->currentText(), QStringLiteral("http://"));
    }

    // A desktop theme without the printer and padlock names (or no theme at
    // all) still gives both windows their pictures.
    void iconsWithoutADesktopTheme()
    {
        // An empty directory is the only theme path and the theme name points at nothing, so no
        // theme icon can be found. The scope guard puts the global icon settings back even when a
        // QVERIFY returns early.
        QTemporaryDir empty;
        const QStringList oldPaths = QIcon::themeSearchPaths();
        const QString oldTheme = QIcon::themeName();
        QIcon::setThemeSearchPaths({ empty.path() });
        QIcon::setThemeName(QStringLiteral("none"));
        const auto restore = qScopeGuard([&] {
            QIcon::setThemeSearchPaths(oldPaths);
            QIcon::setThemeName(oldTheme);
        });
        frmBrowser browser;
        frmBrowserPopup popup;
        for (BrowserWindow* w : { static_cast<BrowserWindow*>(&browser), static_cast<BrowserWindow*>(&popup) }) {
            for (QAction* a : w->Toolbar1->actions())
                QVERIFY2(!a->icon().pixmap(16, 16).isNull(), qPrintable(a->data().toString()));
            QVERIFY(!w->SecureMark->pixmap().isNull());
        }
    }

    void typedAddressIsNormalizedAndShown()
    {
        frmBrowser browser;
        browser.show();
        QSignalSpy started(browser.WebBrowser1, &QWebEngineView::loadStarted);
        typeAddress(browser, QStringLiteral("nimbledesk.invalid/start"));
        QCOMPARE(browser.webList->currentText(), QStringLiteral("http://nimbledesk.invalid/start"));
        QTRY_COMPARE(started.count(), 1);
        // Stops the load of the unreachable host so it cannot spill into the next step.
        browser.WebBrowser1->stop();

        // Enter sent to the line edit itself navigates once as well.
        browser.webList->setEditText(QStringLiteral("nimbledesk.invalid/other"));
        QTest::keyClick(browser.webList->lineEdit(), Qt::Key_Return);
        QCOMPARE(browser.webList->currentText(), QStringLiteral("http://nimbledesk.invalid/other"));
        // A failing host may finish before Chromium reports the start, so
        // follow the address instead; a second navigation would show as a third start.
        QTRY_COMPARE(browser.WebBrowser1->url(), QUrl(QStringLiteral("http://nimbledesk.invalid/other")));
        // A short pause gives a duplicate navigation time to appear before the start count is
        // checked.
        QTest::qWait(200);
        QVERIFY(started.count() <= 2);
        browser.WebBrowser1->stop();
    }

    void emptyAddressDoesNothing()
    {
        frmBrowser browser;
        browser.show();
        QSignalSpy started(browser.WebBrowser1, &QWebEngineView::loadStarted);
        browser.webList->setEditText(QString());
        // An empty box must be ignored by all three entry points: the Load button, Enter on the
        // combo box and Enter on its line edit. None may start a load or add a history row.
        browser.ToolbarClick(QStringLiteral("Load"));
        typeAddress(browser, QString());
        QTest::keyClick(browser.webList->lineEdit(), Qt::Key_Return);
        QTest::qWait(300);
        QCOMPARE(started.count(), 0);
        QVERIFY(browser.WebBrowser1->url().isEmpty());
        QVERIFY(browser.webList->currentText().isEmpty());
        QCOMPARE(browser.webList->count(), 0);
    }

    void historyKeepsTheTwentyNewest()
    {
        Pages pages;
        frmBrowser browser;
        browser.show();
        QSignalSpy spy(&browser, &BrowserWindow::navigated);
        QStringList visited;
        // Twenty-one pages, one more than the history holds. visited is built newest first,
        // matching the order History() returns.
        for (int i = 1; i <= 21; ++i) {
            const QUrl url = pages.add(QStringLiteral("p%1.html").arg(i), page(QStringLiteral("Page %1").arg(i)));
            typeAddress(browser, url.toString());
            QVERIFY2(waitNavigated(spy, i), qPrintable(url.toString()));
            visited.prepend(url.toString());
        }
        QCOMPARE(browser.webList->count(), 20);
        QCOMPARE(browser.History(), visited.mid(0, 20));
        // The oldest page must have dropped out of the history.
        QVERIFY(!browser.History().contains(pages.dir.filePath(QStringLiteral("p1.html"))));
        // The box shows where the browser is, and the caption its title.
        QCOMPARE(browser.webList->currentText(), visited.first());
        QTRY_COMPARE(browser.windowTitle(), QStringLiteral("Page 21"));
        // File URLs are not https, so the padlock stays hidden.
        QVERIFY(!browser.SecureMark->isVisibleTo(&browser));

        // Going back is a navigation too; the same address may stand twice.
        browser.ToolbarClick(QStringLiteral("Back"));
        QVERIFY(waitNavigated(spy, 22));
        QCOMPARE(browser.webList->currentText(), visited.at(1));
        QCOMPARE(browser.History().first(), visited.at(1));
        QCOMPARE(browser.History().count(visited.at(1)), 2);
        QCOMPARE(browser.webList->count(), 20);
    }

    void choosingFromTheHistoryNavigates()
    {
        Pages pages;
        frmBrowser browser;
        browser.show();
        QSignalSpy spy(&browser, &BrowserWindow::navigated);
        const QUrl a = pages.add(QStringLiteral("a.html"), page(QStringLiteral("A")));
        const QUrl b = pages.add(QStringLiteral("b.html"), page(QStringLiteral("B")));
        typeAddress(browser, a.toString());
        QVERIFY(waitNavigated(spy, 1));
        typeAddress(browser, b.toString());
        QVERIFY(waitNavigated(spy, 2));
        // Leaving the box, or moving through its rows, visits nothing.
        browser.webList->setFocus();
        QTRY_VERIFY(browser.webList->hasFocus());
        browser.WebBrowser1->setFocus();
        QTRY_VERIFY(!browser.webList->hasFocus());
        browser.webList->setFocus();
        QTest::keyClick(browser.webList, Qt::Key_Down);
        QTest::keyClick(browser.webList, Qt::Key_Up);
        QTest::qWait(300);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(browser.History(), (QStringList { b.toString(), a.toString() }));

        // The drop-down list's row is a choice.
        browser.webList->showPopup();
        QAbstractItemView* list = browser.webList->view();
        QTRY_VERIFY(list->isVisible());
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(waitNavigated(spy, 3));
        QCOMPARE(browser.WebBrowser1->url(), a);
        // The pause shows that choosing the row navigated once, not twice.
        QTest::qWait(300);
        QCOMPARE(spy.count(), 3);
    }

    void secureMarkOnlyForHttps()
    {
        frmBrowser browser;
        browser.show();
        // NavigateComplete is called directly, so the padlock rule is checked without loading any
        // page.
        browser.NavigateComplete(QUrl(QStringLiteral("https://example.org/")));
        QVERIFY(browser.SecureMark->isVisibleTo(&browser));
        browser.NavigateComplete(QUrl(QStringLiteral("http://example.org/")));
        QVERIFY(!browser.SecureMark->isVisibleTo(&browser));
    }

    // The rows show the rule: a non-local page may not reach a file URL by link, script, redirect
    // or form. Typed addresses, reloads of a file, and links from a local page are allowed.
    void pagesMayNotLeadToLocalFiles_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("allowed");
        const QString file = QStringLiteral("file:///etc/passwd");
        const QString web = QStringLiteral("https://example.org/");
        QTest::newRow("web page link to file") << web << file << int(QWebEnginePage::NavigationTypeLinkClicked) << false;
        QTest::newRow("web page script to file") << web << file << int(QWebEnginePage::NavigationTypeOther) << false;
        QTest::newRow("web page redirect to file") << web << file << int(QWebEnginePage::NavigationTypeRedirect) << false;
        QTest::newRow("web form to file") << web << file << int(QWebEnginePage::NavigationTypeFormSubmitted) << false;
        QTest::newRow("typed file") << web << file << int(QWebEnginePage::NavigationTypeTyped) << true;
        QTest::newRow("reload of file") << file << file << int(QWebEnginePage::NavigationTypeReload) << true;
        QTest::newRow("local page link to file") << QStringLiteral("file:///tmp/a.html") << file
                                                 << int(QWebEnginePage::NavigationTypeLinkClicked) << true;
        QTest::newRow("web link to web") << web << QStringLiteral("https://example.com/")
                                         << int(QWebEnginePage::NavigationTypeLinkClicked) << true;
    }
    void pagesMayNotLeadToLocalFiles()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, type);
        QFETCH(bool, allowed);
        // MayNavigate is static, so the rule is checked without any window.
        QCOMPARE(BrowserPage::MayNavigate(QUrl(from), QUrl(to), QWebEnginePage::NavigationType(type)), allowed);
    }

    void scriptOfAWebPageCannotOpenAFile()
    {
        Pages pages;
        const QUrl secret = pages.add(QStringLiteral("secret.html"), page(QStringLiteral("Secret")));
        frmBrowser browser;
        browser.show();
        QSignalSpy spy(&browser, &BrowserWindow::navigated);
        // A page from the program's resources stands for any non-local page.
        browser.webList->setEditText(HomePageAddress());
        browser.DoNavigate();
        QVERIFY(waitNavigated(spy, 1));
        browser.WebBrowser1->page()->runJavaScript(
            QStringLiteral("window.location.href = '%1';").arg(secret.toString()));
        // A refused navigation emits nothing to wait for, so a fixed 1.5-second pause stands in.
        // The URL and the signal count must then be unchanged.
        QTest::qWait(1500);
        QCOMPARE(browser.WebBrowser1->url(), QUrl(HomePageAddress()));
        QCOMPARE(spy.count(), 1);

        // Nor through a new window.
        browser.WebBrowser1->page()->runJavaScript(QStringLiteral("window.open('%1');").arg(secret.toString()));
        QTest::qWait(1500);
        // Any popup that did open must not be showing the local page.
        for (frmBrowserPopup* popup : browser.findChildren<frmBrowserPopup*>())
            QVERIFY(popup->WebBrowser1->url() != secret);
    }

    void popupWithoutToolbarPlacesItsPage25TwipsFromTheTop()
    {
        frmBrowserPopup popup;
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        // With the toolbar and address box hidden, the page's top edge is 25 twips below the
        // window's top and its left edge 20 twips in.
        popup.ToolBarRequested(false);
        QVERIFY(!popup.Toolbar1->isVisible());
        QVERIFY(!popup.webList->isVisible());
        QTRY_COMPARE(popup.WebBrowser1->mapTo(&popup, QPoint(0, 0)).y(), popup.TwipsY(25));
        QCOMPARE(popup.WebBrowser1->x(), popup.TwipsX(20));

        // With the bar back, the page sits below the address box again.
        popup.ToolBarRequested(true);
        // Both points are mapped into window coordinates, so the page top can be compared with the
        // address box bottom.
        QTRY_VERIFY(popup.WebBrowser1->mapTo(&popup, QPoint(0, 0)).y()
            > popup.webList->mapTo(&popup, QPoint(0, popup.webList->height())).y());
    }

    void layoutFollowsTheResizeRule_data()
    {
        QTest::addColumn<bool>("popup");
        QTest::newRow("frmBrowser") << false;
        QTest::newRow("frmBrowserPopup") << true;
    }
    // The same rule applies to both window kinds. The address box starts 20 twips in and ends 150
    // twips from the right, or 175 in the popup. The page ends 125 twips from the right. The page
    // keeps 25 twips below the box and 25 above the client area's bottom.
    void layoutFollowsTheResizeRule()
    {
        QFETCH(bool, popup);
        // Held as the base type; QWidget's virtual destructor deletes either window kind
        // correctly.
        std::unique_ptr<BrowserWindow> w;
        if (popup)
            w = std::make_unique<frmBrowserPopup>();
        else
            w = std::make_unique<frmBrowser>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->resize(700, 500);
        const QWidget* client = w->centralWidget();
        QTRY_COMPARE(client->width(), 700);
        QCOMPARE(w->webList->x(), w->TwipsX(20));
        QCOMPARE(w->webList->width(), 700 - w->TwipsX(20) - w->TwipsX(popup ? 175 : 150));
        QCOMPARE(w->WebBrowser1->width(), 700 - w->TwipsX(20) - w->TwipsX(125));
        QCOMPARE(w->WebBrowser1->y(), w->webList->y() + w->webList->height() + w->TwipsY(25));
        QCOMPARE(w->WebBrowser1->y() + w->WebBrowser1->height(), client->height() - w->TwipsY(25));

        // Never smaller than 4000 by 2500 twips.
        w->resize(50, 50);
        QTRY_COMPARE(w->width(), w->TwipsX(4000));
        QCOMPARE(w->height(), w->TwipsY(2500));
    }

    void hiddenStatusBarGivesItsHeightToThePage()
    {
        frmBrowserPopup popup;
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        const int before = popup.WebBrowser1->height();
        popup.StatusBarRequested(false);
        // The page's bottom edge stays 25 twips above the client area's bottom. That bottom is
        // taken as the window height minus the central widget's top.
        QTRY_VERIFY(popup.WebBrowser1->height() > before);
        QCOMPARE(popup.WebBrowser1->y() + popup.WebBrowser1->height(), popup.height() - popup.TwipsY(25)
                - popup.centralWidget()->y());
    }

    void pageOpeningADialogGetsAPopupWithoutBars()
    {
        Pages pages;
        const QUrl child = pages.add(QStringLiteral("child.html"), page(QStringLiteral("Child")));
        const QUrl opener = pages.add(QStringLiteral("opener.html"),
            page(QStringLiteral("Opener"),
                QStringLiteral("<button id=\"b\" style=\"width:200px;height:60px\" "
                               "onclick=\"window.open('%1', 'w', 'width=320,height=200')\">open</button>")
                    .arg(child.fileName())));
        frmBrowser browser;
        browser.show();
        typeAddress(browser, opener.toString());
        // Waits for the opener page to load before its button is measured.
        QTRY_COMPARE_WITH_TIMEOUT(browser.WebBrowser1->title(), QStringLiteral("Opener"), 15000);
        // Pages open windows for the user's click only.
        QVariantList box;
        bool answered = false;
        // Asks the page for the button's centre so the click lands on it. The click goes to the
        // view's focus proxy, which takes the view's mouse input.
        browser.WebBrowser1->page()->runJavaScript(
            QStringLiteral("(function(){var r = document.getElementById('b').getBoundingClientRect();"
                           "return [r.left + r.width / 2, r.top + r.height / 2];})()"),
            [&](const QVariant& v) {
                box = v.toList();
                answered = true;
            });
        QTRY_VERIFY(answered);
        QCOMPARE(box.size(), 2);
        QTest::mouseClick(browser.WebBrowser1->focusProxy(), Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));

        // A QPointer, because the popup is later deleted by the program. The loop polls up to 15
        // seconds for it to appear as a child.
        QPointer<frmBrowserPopup> popup;
        QVERIFY(QTest::qWaitFor([&] {
            popup = browser.findChild<frmBrowserPopup*>();
            return !popup.isNull();
        }, 15000));
        // Owned by the asking window, a window of its own.
        QCOMPARE(popup->parentWidget(), &browser);
        QVERIFY(popup->isWindow());
        QVERIFY(popup->isVisible());
        QVERIFY(!popup->Toolbar1->isVisibleTo(popup));
        QVERIFY(!popup->StatusBar1->isVisibleTo(popup));
        QTRY_COMPARE_WITH_TIMEOUT(popup->WebBrowser1->url(), child, 15000);
        // Without bars the page sits 25 twips from the top, at the 320 by 200 size asked for in
        // window.open.
        QCOMPARE(popup->WebBrowser1->mapTo(popup, QPoint(0, 0)).y(), popup->TwipsY(25));
        QTRY_COMPARE(popup->WebBrowser1->size(), QSize(320, 200));
        QTRY_COMPARE(popup->windowTitle(), QStringLiteral("Child"));

        // The page closing its window: the control hides, Timer1 closes the window.
        popup->WebBrowser1->page()->runJavaScript(QStringLiteral("window.close();"));
        // The QPointer reads null once the window has been deleted.
        QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), 5000);
    }

    void windowClosesOnceItsBrowserHides()
    {
        // Created with new and tracked by a QPointer, because the window deletes itself when it
        // closes.
        QPointer<frmBrowser> browser = new frmBrowser();
        browser->show();
        QCOMPARE(browser->Timer1->interval(), 500);
        QVERIFY(browser->Timer1->isActive());
        // Waits past one 500 ms tick while the browser control is still visible.
        QTest::qWait(600);
        QVERIFY(browser); // a visible control keeps the window open
        browser->WebBrowser1->hide();
        QTRY_VERIFY(browser.isNull());
    }

    void printWithoutAPageIsRefused()
    {
        // box records the message boxes the code shows, so their text and style can be checked.
        MessageQueue box;
        frmBrowser browser;
        browser.show();
        browser.ToolbarClick(QStringLiteral("Print"));
        QCOMPARE(box.shown.size(), 1);
        QCOMPARE(box.shown[0].prompt, QStringLiteral("The Print command is currently disabled."));
        QCOMPARE(box.shown[0].title, QStringLiteral("Error"));
        // The mask keeps only the bits compared with vbExclamation, so other style flags do not
        // matter.
        QCOMPARE(box.shown[0].style & 0x70, int(vbExclamation));
    }

    void homeAndQuestionsOpenInABrowser_data()
    {
        QTest::addColumn<bool>("home");
        QTest::addColumn<QString>("title");
        QTest::newRow("DoHome") << true << QStringLiteral("Nimbledesk");
        QTest::newRow("DoFeedback") << false << QStringLiteral("Nimbledesk - Questions");
    }
    void homeAndQuestionsOpenInABrowser()
    {
        QFETCH(bool, home);
        QFETCH(QString, title);
        QList<frmBrowser*> before;
        // DoHome and DoFeedback each open a top-level frmBrowser on their own. The loop takes the
        // last one found, and cleanup deletes it afterwards.
        if (home)
            DoHome();
        else
            DoFeedback();
        frmBrowser* browser = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<frmBrowser*>(w))
                browser = b;
        QVERIFY(browser);
        QVERIFY(browser->isVisible());
        QVERIFY(!browser->parentWidget());
        QTRY_COMPARE_WITH_TIMEOUT(browser->windowTitle(), title, 15000);
        QCOMPARE(browser->webList->currentText(), home ? HomePageAddress() : FeedbackPageAddress());
    }
};

int main(int argc, char* argv[])
{
    // Called before the QApplication is constructed.
    PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    TestBrowser test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_browser.moc"
