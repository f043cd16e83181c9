/*
 * Drives the item editor's Web, References and address book pages end to end through QtTest, using
 * a local HTTP server that serves fixed pages. Each test opens a frmEdit on an item built by
 * webItem, then acts like a user with simulated mouse and keyboard input: it clicks tabs, toolbar
 * buttons, menu entries and elements inside the page. The address rules (completing typed
 * addresses, the use of stored addresses, home-site matching) are checked separately as data
 * tables that need no window. init and cleanup rebuild the shared App() state, the EditorHost
 * hooks and the shell opener around every test, so tests share only the two servers filled in
 * initTestCase. Waits on the web engine are bounded by kWait, so a page that never loads fails the
 * test instead of hanging it.
 */
#include "LocalWebServer.h"
#include "EditorTestSupport.h"
#include "TestSupport.h"
#include "app/FormRegistry.h"
#include "app/core/modApplication.h"
#include "app/frmQuery.h"
#include "editor/BrowserFrame.h"
#include "editor/EditorHost.h"
#include "editor/RichTextBox.h"
#include "editor/WebAddressRules.h"
#include "editor/frmEdit.h"
#include "integration/WebEngineSetup.h"
#include "integration/frmBrowserPopup.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "platform/ShellOpen.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

namespace {
// Upper bound in milliseconds for waits on the web engine, passed to qWaitFor and to the
// _WITH_TIMEOUT macros; plain QTRY_ macros keep QtTest's own default instead.
constexpr int kWait = 15000;

// Minimal HTML document. Its title is what the editor later reports as LocationName and shows as
// the window title; for example, /p4 is served as page("Page 4") with an empty body.
QString page(const QString& title, const QString& body = QString())
{
    // The two-argument arg fills %1 and %2 in one pass, so a '%' inside the title is not itself
    // replaced by the body.
    return QStringLiteral("<html><head><title>%1</title></head><body>%2</body></html>").arg(title, body);
}

// A log-in form: user name, then two stops (a check box and a link), then
// the password. Submitting records what the fields held.
const char* const kLoginBody
    = R"(<form id="f" onsubmit="window.got = document.getElementById('u').value + '|' +
 document.getElementById('p').value; return false;"><input id="u" type="text"><input id="r" type="checkbox">
<a id="help" href="#help">help</a><input id="p" type="password"><input type="submit" value="Go"></form>)";

// New web-kind item filed under Work, with subject Bank. An empty home leaves WebURL empty, so the
// editor may adopt the first page visited as its home. The subject turns up again as the mail
// subject "subject=Bank" in mailProgramFailureIsShown.
std::unique_ptr<clsItem> webItem(const QString& home = QString())
{
    auto item = std::make_unique<clsItem>();
    item->ItemKey = NewItemKey();
    item->subject = QStringLiteral("Bank");
    item->Project = QStringLiteral("Work");
    // The item's kind is kept in the priority field as a string; addressBookRows stores
    // kKindContact the same way.
    item->priority = QString(kKindWeb);
    item->WebURL = home;
    return item;
}

// The script's result, waited for.
QVariant js(frmEdit* form, const QString& script)
{
    QVariant out;
    bool done = false;
    // runJavaScript answers through a callback on the event loop. The loop is therefore spun with
    // qWaitFor until the callback has set done.
    form->WebBrowser1->Page()->runJavaScript(script, [&](const QVariant& v) {
        out = v;
        done = true;
    });
    // On a timeout the helper only warns and returns an empty QVariant, so the caller's following
    // comparison is what fails.
    if (!QTest::qWaitFor([&] { return done; }, kWait))
        qWarning("script did not answer: %s", qPrintable(script));
    return out;
}

// Matches tabs by their data key, not by their label, and clicks the tab's centre, so the tab bar
// handles the change as it would for a user.
void clickTab(frmEdit* form, const QString& key)
{
    for (int i = 0; i < form->TabStrip1->count(); ++i) {
        if (form->TabStrip1->tabData(i).toString() == key)
            QTest::mouseClick(form->TabStrip1, Qt::LeftButton, {}, form->TabStrip1->tabRect(i).center());
    }
    // Fails when no tab carried the key, or when the editor did not switch to it after the click.
    QCOMPARE(form->SelectedTabKey(), key);
}

void clickButton(frmEdit* form, const char* key)
{
    // The action is looked up by key in form->Buttons. A key missing from Buttons gives a null
    // action and no widget, which fails the check below.
    QWidget* button = form->Toolbar1->widgetForAction(form->Buttons.value(QLatin1String(key)));
    QVERIFY(button && button->isVisible());
    // tmrMenus enables the page's buttons within a tick.
    QTRY_VERIFY(button->isEnabled());
    // The click goes to the toolbar widget, not to QAction::trigger, so the button's own enabled
    // state decides whether anything happens.
    QTest::mouseClick(button, Qt::LeftButton);
}

// Opens a menu of the menu bar with the mouse and clicks one of its entries.
void chooseMenu(frmEdit* form, QMenu* menu, const char* entry)
{
    QAction* action = form->Menu.value(QLatin1String(entry));
    QVERIFY(action);
    // The entry must be enabled before the menu is opened; a click on a disabled entry does
    // nothing and would leave the test waiting on an effect that never comes.
    QTRY_VERIFY(action->isEnabled());
    QMenuBar* bar = form->menuBar();
    // The menu is opened by clicking its title on the menu bar, so it pops up and closes as it
    // would for a user, and the entry is triggered by the click.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// Types into the address box and presses Enter.
void typeAddress(frmEdit* form, const QString& text)
{
    // Cleared first, so the typed text replaces the current address instead of being added to it.
    form->webList->lineEdit()->clear();
    QTest::keyClicks(form->webList->lineEdit(), text);
    // Return is what makes the editor go to the address. Tests that call setText only put text in
    // the box without loading it.
    QTest::keyClick(form->webList->lineEdit(), Qt::Key_Return);
}

// Answers the next frmQuery with the given title: Save/Add with text, or Cancel.
void answerQuery(const QString& title, bool ok, const QString& text, QString* shownText = nullptr)
{
    // The zero-delay timer queues the answer before the caller triggers the question. The dialog's
    // modal loop then runs the lambda while the frmQuery is the active modal widget. A failed
    // check inside the lambda leaves only the lambda, not the calling test.
    QTimer::singleShot(0, qApp, [=] {
        auto* q = qobject_cast<frmQuery*>(QApplication::activeModalWidget());
        QVERIFY(q);
        QCOMPARE(q->windowTitle(), title);
        QCOMPARE(q->Label1->text(), QStringLiteral("Site Name:"));
        // The offered name must arrive fully selected, so typing replaces it.
        QCOMPARE(q->Text1->selectedText(), q->Text1->text());
        // App().Idle is false while the question is open; setHomeTakesTheVisitedPage checks that
        // it returns to true afterwards.
        QVERIFY(!App().Idle);
        // Records what the editor offered before it is overwritten, so the test can check which
        // name was proposed.
        if (shownText)
            *shownText = q->Text1->text();
        q->Text1->setText(text);
        QTest::mouseClick(ok ? q->Command1 : q->Command2, Qt::LeftButton);
    });
}

QStringList rows(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0) + QLatin1Char('=') + list->topLevelItem(i)->text(1);
    return out;
}

void doubleClickRow(QTreeWidget* list, const QString& text)
{
    const QList<QTreeWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    // Exactly one row may carry the text in column 0; an ambiguous name fails here instead of
    // opening the wrong row.
    QCOMPARE(found.size(), 1);
    const QPoint at = list->visualItemRect(found.first()).center();
    // A single click first makes the row current, as a user's first click would, and then the
    // double-click follows on the same point.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

void clickFolder(frmEdit* form, const QString& key)
{
    // MatchRecursive also finds sub-folders, such as Projects below Work.
    const QList<QTreeWidgetItem*> found
        = form->tvFolders->findItems(key, Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(found.size(), 1);
    // Scrolled into view first, so the item's rectangle lies inside the viewport when it is
    // clicked.
    form->tvFolders->scrollToItem(found.first());
    QTest::mouseClick(form->tvFolders->viewport(), Qt::LeftButton, {},
        form->tvFolders->visualItemRect(found.first()).center());
    QCOMPARE(form->tvFolders->currentItem(), found.first());
}

// True when keyboard focus sits in WebBrowser1 or in a widget inside it. The rendered page takes
// focus in a child widget of the frame, so a focus check on the frame alone would miss it.
bool inPage(frmEdit* form)
{
    QWidget* f = QApplication::focusWidget();
    return f && form->WebBrowser1->isAncestorOf(f);
}
} // namespace

// QtTest fixture. qExec runs its private slots in the order they are declared: initTestCase once,
// and init and cleanup around each test. Each slot ending in _data supplies the rows for the test
// with the same name.
class TestEditorWeb : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Both servers keep their pages for the whole run, so tests only look up URLs and count
        // requests.
        m_server.add(QStringLiteral("/login"), page(QStringLiteral("Sign in"), QLatin1String(kLoginBody)));
        // Twenty-one pages, one more than the address history keeps, so
        // historyKeepsTheTwentyNewest can push the oldest entry out.
        for (int i = 1; i <= 21; ++i)
            m_server.add(QStringLiteral("/p%1").arg(i), page(QStringLiteral("Page %1").arg(i)));
        m_server.add(QStringLiteral("/opener"),
            page(QStringLiteral("Opener"),
                QStringLiteral("<a id=\"n\" href=\"/p2\" target=\"_blank\">new</a>")));
        // This page calls window.open three times while it loads, with no click from the user.
        m_server.add(QStringLiteral("/autopopups"),
            page(QStringLiteral("Pushy"),
                QStringLiteral("<script>for (var i = 0; i < 3; ++i) window.open('/p12', '_blank');</script>")));
        // This page asks for three windows from one button click; the button is made large so
        // clickInPage reliably lands on it.
        m_server.add(QStringLiteral("/clickpopups"),
            page(QStringLiteral("Three at once"),
                QStringLiteral("<button id=\"b\" style=\"width:200px;height:60px\" "
                               "onclick=\"for (var i = 0; i < 3; ++i) window.open('/p13', '_blank');\">open</button>")));
        // Same login page on a second server: the same host on a different port, used by the
        // "other port" credentials row.
        m_otherPort.add(QStringLiteral("/login"), page(QStringLiteral("Sign in"), QLatin1String(kLoginBody)));
    }
    void init()
    {
        // A new data home and message queue for every test, so saved items and recorded messages
        // never carry over from the previous test.
        m_home = std::make_unique<TempDataHome>();
        m_messages = std::make_unique<MessageQueue>();
        ResetDocument();
        // Folder tree used by the Library and address book tests: Work and Home, with Projects
        // below Work.
        App().Settings.folders
            = { { QStringLiteral("Work"), QString(), true }, { QStringLiteral("Home"), QString(), false },
                  { QStringLiteral("Projects"), QStringLiteral("Work"), false } };
        App().OpenItemWindows = 0;
        App().Idle = true;
        // Clears the Dialer and DoNewItem hooks that some tests set.
        editorHost() = EditorHost();
    }
    void cleanup()
    {
        // Editors are unloaded first. Popups that are top-level windows are then deleted here,
        // since they do not close with the editor.
        FormRegistry::UnloadAfter(0);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmBrowserPopup*>(w))
                delete w;
        }
        editorHost() = EditorHost();
        // The shell opener is reset because test lambdas capture locals by reference, and those
        // locals are gone once the test returns.
        SetShellOpener({});
        m_messages.reset();
        m_home.reset();
    }

    void addressRules_data();
    void addressRules();
    void storedAddressUse_data();
    void storedAddressUse();
    void homeSite_data();
    void homeSite();
    void historyKeepsTheTwentyNewest();
    void homePageAdoption_data();
    void homePageAdoption();
    void storedAddressesRefused_data();
    void storedAddressesRefused();
    void setHomeTakesTheVisitedPage();
    void duplicateReferenceRefused();
    void referencesSortOnceAndAppend();
    void browserMenuMovesThroughHistory();
    void disabledCommandsSaySo();
    void clipboardOnThePage();
    void newWindowOpensInPopup();
    void newWindowsOnlyForAClick();
    void printOnTheWebPageRunsOnce();
    void padlockOnlyForAValidConnection_data();
    void padlockOnlyForAValidConnection();
    void otherSchemesGoToTheDesktop_data();
    void otherSchemesGoToTheDesktop();
    void mailProgramFailureIsShown_data();
    void mailProgramFailureIsShown();
    void folderTreeFollowsTheKeys();
    void usernameTabsPasswordEnter();
    void credentialsOnlyIntoTheHomeSite_data();
    void credentialsOnlyIntoTheHomeSite();
    void emailAddressPastedWithF9();
    void addressBookRows_data();
    void addressBookRows();
    void contactsDialAndReturn();
    void phoneLabels_data();
    void phoneLabels();
    void emailLabels();
    void menusFollowFocus_data();
    void menusFollowFocus();
    void newItemFromTheToolbar();
    void showForLooking();

private:
    // Opens an editor on item with the Web page shown and the window active.
    frmEdit* openOnWeb(std::unique_ptr<clsItem> item)
    {
        frmEdit* form = frmEdit::OpenItem(std::move(item));
        // A fixed position, so every run lays the window out at the same place.
        form->move(20, 20);
        if (!ActivateWindow(form))
            QTest::qFail("the editor did not become active", __FILE__, __LINE__);
        // The Web page is chosen with a real tab click, as every web test expects.
        clickTab(form, QStringLiteral("Web"));
        return form;
    }
    // True once the browser both reports url as its location and has stopped loading; the location
    // alone could match while the page is still loading. The comparison is between strings, so
    // url.toString() must be written the way the browser reports it.
    bool waitFor(frmEdit* form, const QUrl& url)
    {
        return QTest::qWaitFor(
            [&] {
                return form->WebBrowser1->LocationURL() == url.toString() && !form->WebBrowser1->Loading();
            },
            kWait);
    }

    // Clicks the page's element with the given id with the mouse.
    void clickInPage(frmEdit* form, const QString& id)
    {
        // The page reports the centre of the element's bounding box in CSS pixels, as a
        // two-element list. An unknown id makes the script throw, the list comes back empty, and
        // the size check fails.
        const QVariantList box = js(form,
            QStringLiteral("(function(){var r = document.getElementById('%1').getBoundingClientRect();"
                           "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                .arg(id))
                                     .toList();
        QCOMPARE(box.size(), 2);
        // The mouse event goes to the view's focusProxy, the widget that receives input for the
        // rendered page. The page point is used unchanged, so page and widget pixels are taken as
        // equal.
        QWidget* target = form->WebBrowser1->View()->focusProxy();
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
    }
    // Counts only the frmBrowserPopup objects that are children of the form.
    int popups(frmEdit* form) const { return int(form->findChildren<frmBrowserPopup*>().size()); }

    // Plain HTTP server with the fixed pages; request counts on it show whether a page was fetched
    // again.
    LocalWebServer m_server;
    LocalWebServer m_otherPort;
    // Created in init and dropped in cleanup, so each test gets its own.
    std::unique_ptr<TempDataHome> m_home;
    std::unique_ptr<MessageQueue> m_messages;
};

void TestEditorWeb::addressRules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address");
    QTest::newRow("bare host") << "example.org/a"
                               << "http://example.org/a";
    QTest::newRow("host and port") << "localhost:8080"
                                   << "http://localhost:8080";
    QTest::newRow("host, port and path") << "127.0.0.1:8080/x?y=1"
                                         << "http://127.0.0.1:8080/x?y=1";
    QTest::newRow("scheme kept") << "https://example.org:8443/"
                                 << "https://example.org:8443/";
    QTest::newRow("mail kept") << "mailto:pat@example.org"
                               << "mailto:pat@example.org";
    QTest::newRow("other scheme kept") << "javascript:alert(1)"
                                       << "javascript:alert(1)";
}

void TestEditorWeb::addressRules()
{
    QFETCH(QString, typed);
    QFETCH(QString, address);
    QCOMPARE(TypedAddress(typed), address);
}

void TestEditorWeb::storedAddressUse_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("use");
    QTest::addColumn<bool>("adopted");
    QTest::newRow("http") << "http://example.org/" << int(StoredAddressUse::Browse) << true;
    QTest::newRow("https, any case") << "HTTPS://example.org/" << int(StoredAddressUse::Browse) << true;
    QTest::newRow("ftp") << "ftp://files.example.org/" << int(StoredAddressUse::Browse) << true;
    QTest::newRow("empty http") << "http:///" << int(StoredAddressUse::Browse) << false;
    QTest::newRow("mail") << "mailto:pat@example.org" << int(StoredAddressUse::Mail) << false;
    QTest::newRow("script") << "javascript:alert(1)" << int(StoredAddressUse::Refused) << false;
    QTest::newRow("local file") << "file:///etc/passwd" << int(StoredAddressUse::Refused) << false;
    QTest::newRow("scheme lookalike") << "httpx://example.org/" << int(StoredAddressUse::Refused) << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << int(StoredAddressUse::Refused) << false;
}

void TestEditorWeb::storedAddressUse()
{
    QFETCH(QString, address);
    QFETCH(int, use);
    QFETCH(bool, adopted);
    // The enum is compared as an int because the data column is an int, which spares registering
    // StoredAddressUse as a test data type.
    QCOMPARE(int(UseOfStoredAddress(address)), use);
    QCOMPARE(AdoptsAsHomePage(address), adopted);
}

void TestEditorWeb::homeSite_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("same");
    QTest::newRow("same host") << "https://bank.example/login"
                               << "bank.example" << true;
    QTest::newRow("letter case") << "https://Bank.Example/login"
                                 << "http://BANK.example/x" << true;
    QTest::newRow("host and port typed") << "http://127.0.0.1:8080/login"
                                         << "127.0.0.1:8080/login" << true;
    QTest::newRow("other host") << "https://evil.example/bank.example"
                                << "bank.example" << false;
    QTest::newRow("suffix is no match") << "https://bank.example.evil.test/"
                                        << "bank.example" << false;
    QTest::newRow("sub-domain") << "https://login.bank.example/"
                                << "bank.example" << false;
    QTest::newRow("no home page") << "https://bank.example/"
                                  << "" << false;
    QTest::newRow("local file") << "file:///bank.example/x"
                                << "bank.example" << false;
    // Same address on different ports: 8083 against 8081, so no match.
    QTest::newRow("other port") << "http://127.0.0.1:8083/login"
                                << "http://127.0.0.1:8081/" << false;
    // The page has no port, so it uses port 80, which differs from the home's 8081.
    QTest::newRow("port left out on the page") << "http://127.0.0.1/login"
                                               << "127.0.0.1:8081" << false;
    QTest::newRow("usual port written") << "http://bank.example:80/login"
                                        << "http://bank.example/" << true;
    QTest::newRow("usual https port written") << "https://bank.example/login"
                                              << "https://bank.example:443/" << true;
    QTest::newRow("https home, plain page") << "http://bank.example/login"
                                            << "https://bank.example/" << false;
    QTest::newRow("http home, https on other ports") << "https://bank.example:8443/login"
                                                     << "http://bank.example:8080/" << false;
}

void TestEditorWeb::homeSite()
{
    QFETCH(QString, page);
    QFETCH(QString, home);
    QFETCH(bool, same);
    QCOMPARE(IsHomeSite(page, home), same);
}

// Each page is typed, completed, loaded and put at the top of the address list. The list grows to
// 20 entries and stays there, with the newest at index 0.
void TestEditorWeb::historyKeepsTheTwentyNewest()
{
    frmEdit* form = openOnWeb(webItem());
    for (int i = 1; i <= 21; ++i) {
        const QUrl url = m_server.url(QStringLiteral("/p%1").arg(i));
        // Typed without the scheme: the box shows the address with it.
        typeAddress(form, url.toString().mid(7));
        QCOMPARE(form->webList->currentText(), url.toString());
        QVERIFY(waitFor(form, url));
        // std::min(i, 20): after the 21st page the count is still 20, because /p1 has dropped off
        // the end.
        QTRY_COMPARE(form->webList->count(), std::min(i, 20));
    }
    QCOMPARE(form->webList->itemText(0), m_server.url(QStringLiteral("/p21")).toString());
    // Index 19 is the oldest entry kept: /p2, since /p1 was pushed out.
    QCOMPARE(form->webList->itemText(19), m_server.url(QStringLiteral("/p2")).toString());
    QCOMPARE(form->webList->findText(m_server.url(QStringLiteral("/p1")).toString()), -1);
    // The window title follows the loaded page's title.
    QTRY_COMPARE(form->windowTitle(), QStringLiteral("Page 21"));
    // Plain HTTP, so the padlock stays hidden.
    QVERIFY(!form->sbPadlock->isVisible());
}

// A visited web page becomes the home page only when the item has none. A local file never does,
// and an existing home is kept.
void TestEditorWeb::homePageAdoption_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("localFile");
    QTest::addColumn<bool>("adopted");
    QTest::newRow("web page becomes the home page") << QString() << false << true;
    QTest::newRow("local file does not") << QString() << true << false;
    QTest::newRow("existing home page kept") << QStringLiteral("http://keep.invalid/") << false << false;
}

void TestEditorWeb::homePageAdoption()
{
    QFETCH(QString, home);
    QFETCH(bool, localFile);
    QFETCH(bool, adopted);
    // The local page lives in a temporary directory that is removed when the test ends.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("local.html")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(page(QStringLiteral("Local")).toUtf8());
    file.close();
    const QUrl url = localFile ? QUrl::fromLocalFile(file.fileName()) : m_server.url(QStringLiteral("/p3"));

    frmEdit* form = openOnWeb(webItem(home));
    // An item with a home starts loading it when it opens. Waiting for that load to finish keeps
    // it from landing after the typed address.
    if (!home.isEmpty())
        QVERIFY(QTest::qWaitFor([&] { return !form->WebBrowser1->Loading(); }, kWait));
    typeAddress(form, url.toString());
    QVERIFY(waitFor(form, url));
    // The home box shows either the adopted page or the unchanged original home.
    QCOMPARE(form->txtWHome->text(), adopted ? url.toString() : home);
    form->close();
    // Closing the editor saves the item; TakeOnlyItem hands back the single stored item, so the
    // check covers what was saved, not only what was shown.
    const auto item = TakeOnlyItem();
    QVERIFY(item);
    QCOMPARE(item->WebURL, adopted ? url.toString() : home);
}

void TestEditorWeb::storedAddressesRefused_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("mailed");
    QTest::newRow("script") << "javascript:document.title='owned'" << true << false;
    QTest::newRow("local file") << "file:///etc/hostname" << true << false;
    QTest::newRow("mail address") << "mailto:pat@example.org" << false << true;
}

// Addresses from items (shared files, imports) open only as web or mail
// addresses: at opening, from the references and from the library.
void TestEditorWeb::storedAddressesRefused()
{
    QFETCH(QString, address);
    QFETCH(bool, refused);
    QFETCH(bool, mailed);
    QList<QUrl> opened;
    // The opener records each URL instead of launching a program, and reports success.
    SetShellOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    // A second item with the same address, so the Library page offers a route to it as well.
    auto other = webItem(address);
    other->subject = QStringLiteral("Other");
    App().Items->Add(std::move(other));

    auto item = webItem(address);
    // The same address also stored as a reference, the third route in.
    item->colURLs->Add(QStringLiteral("Stored"), address);
    frmEdit* form = frmEdit::OpenItem(std::move(item));
    QVERIFY(ActivateWindow(form));
    // Opening the item neither runs nor mails it; a refused address says so.
    QCOMPARE(m_messages->shown.size(), refused ? 1 : 0);
    QVERIFY(opened.isEmpty());
    // Nothing was loaded at opening, so the address box stays empty.
    QVERIFY(form->webList->currentText().isEmpty());

    clickTab(form, QStringLiteral("References"));
    doubleClickRow(form->lstReferences, QStringLiteral("Stored"));
    clickTab(form, QStringLiteral("Library"));
    clickFolder(form, QStringLiteral("My Folders"));
    doubleClickRow(form->ListView1, QStringLiteral("Other"));
    if (refused) {
        // Three messages: one at opening, and one for each double-click on the reference and on
        // the Library row.
        QCOMPARE(m_messages->shown.size(), 3);
        QVERIFY(m_messages->lastPrompt().contains(address));
        // A refused address leaves the editor on Library instead of switching to Web.
        QCOMPARE(form->SelectedTabKey(), QStringLiteral("Library"));
    } else {
        QCOMPARE(m_messages->shown.size(), 0);
    }
    // A mail address goes to the opener once for each double-click, but not when the item opens.
    QCOMPARE(opened.size(), mailed ? 2 : 0);
    if (mailed)
        QCOMPARE(opened.first().toString(), address);
    // Gives any load that might have started time to show up in LocationURL.
    QTest::qWait(300);
    QVERIFY(form->WebBrowser1->LocationURL().isEmpty());
}

void TestEditorWeb::setHomeTakesTheVisitedPage()
{
    auto item = webItem();
    // With no subject, the question offers the page title instead.
    item->subject.clear();
    frmEdit* form = openOnWeb(std::move(item));
    const QUrl visited = m_server.url(QStringLiteral("/p4"));
    typeAddress(form, visited.toString());
    QVERIFY(waitFor(form, visited));
    // The offered name comes from the page title, so the test waits for it as well as for the
    // address.
    QTRY_COMPARE(form->WebBrowser1->LocationName(), QStringLiteral("Page 4"));
    // Typed and never visited: not what Set Home takes.
    form->webList->lineEdit()->setText(QStringLiteral("http://typed.invalid/"));

    QString offered;
    // Queued before the menu entry, which opens the question as a modal dialog.
    answerQuery(QStringLiteral("Set Home Site"), true, QStringLiteral("My Site"), &offered);
    // The entry keyed mnuBrowserURL is the one that asks "Set Home Site".
    chooseMenu(form, form->mnuBrowser, "mnuBrowserURL");
    QTRY_COMPARE(form->SubjectT->text(), QStringLiteral("My Site"));
    QCOMPARE(offered, QStringLiteral("Page 4"));
    // The home is the page actually visited, not typed.invalid, which only sits in the box.
    QCOMPARE(form->txtWHome->text(), visited.toString());
    QVERIFY(App().Idle);

    // Cancel changes nothing; the subject is offered once there is one.
    answerQuery(QStringLiteral("Set Home Site"), false, QStringLiteral("Ignored"), &offered);
    clickButton(form, "SaveURL");
    // This time the existing subject is offered instead of the page title.
    QTRY_COMPARE(offered, QStringLiteral("My Site"));
    QCOMPARE(form->SubjectT->text(), QStringLiteral("My Site"));

    form->close();
    const auto saved = TakeOnlyItem();
    QVERIFY(saved);
    QCOMPARE(saved->subject, QStringLiteral("My Site"));
    QCOMPARE(saved->WebURL, visited.toString());
}

// Add Reference takes the visited page, not the text in the address box, and offers the page title
// as the name, here "Page 5".
void TestEditorWeb::duplicateReferenceRefused()
{
    frmEdit* form = openOnWeb(webItem());
    const QUrl visited = m_server.url(QStringLiteral("/p5"));
    typeAddress(form, visited.toString());
    QVERIFY(waitFor(form, visited));
    form->webList->lineEdit()->setText(QStringLiteral("http://typed.invalid/"));

    QString offered;
    answerQuery(QStringLiteral("Add Reference"), true, QStringLiteral("First"), &offered);
    clickButton(form, "SaveURLItem");
    QTRY_COMPARE(form->lstReferences->topLevelItemCount(), 1);
    QCOMPARE(offered, QStringLiteral("Page 5"));
    // The same page again, whatever it was called: refused, no question asked.
    clickButton(form, "SaveURLItem");
    // No answer is queued for this click, and the check expects the refusal message alone: the
    // duplicate is caught before any question is asked.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown.first().prompt, QStringLiteral("The reference already exists!"));
    QCOMPARE(m_messages->shown.first().title, QStringLiteral("Existing Reference"));
    QCOMPARE(m_messages->shown.first().style, int(vbExclamation));
    QCOMPARE(form->lstReferences->topLevelItemCount(), 1);
    // An empty name adds nothing.
    const QUrl other = m_server.url(QStringLiteral("/p6"));
    typeAddress(form, other.toString());
    QVERIFY(waitFor(form, other));
    // The question is answered with Add and an empty name.
    answerQuery(QStringLiteral("Add Reference"), true, QString());
    chooseMenu(form, form->mnuBrowser, "mnuBrowserURLItem");
    QCOMPARE(form->lstReferences->topLevelItemCount(), 1);

    form->close();
    const auto saved = TakeOnlyItem();
    QVERIFY(saved);
    // References are numbered from 1, as the loops that read them show.
    QCOMPARE(saved->colURLs->count(), 1);
    QCOMPARE(saved->colURLs->Item(1)->name, QStringLiteral("First"));
    QCOMPARE(saved->colURLs->Item(1)->url, visited.toString());
}

void TestEditorWeb::referencesSortOnceAndAppend()
{
    // Names and addresses run in opposite orders, so sorting by the address column visibly
    // reorders the rows.
    auto item = webItem();
    item->colURLs->Add(QStringLiteral("Alpha"), QStringLiteral("http://zulu.invalid/"));
    item->colURLs->Add(QStringLiteral("Bravo"), QStringLiteral("http://alpha.invalid/"));
    item->colURLs->Add(QStringLiteral("Charlie"), QStringLiteral("http://mike.invalid/"));
    frmEdit* form = frmEdit::OpenItem(std::move(item));
    QVERIFY(ActivateWindow(form));
    clickTab(form, QStringLiteral("References"));
    QHeaderView* header = form->lstReferences->header();
    // A click 10 pixels inside header section 1 sorts by the address column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    QCOMPARE(rows(form->lstReferences),
        (strings({ "Bravo=http://alpha.invalid/", "Charlie=http://mike.invalid/",
            "Alpha=http://zulu.invalid/" })));

    clickTab(form, QStringLiteral("Web"));
    const QUrl visited = m_server.url(QStringLiteral("/p7"));
    typeAddress(form, visited.toString());
    QVERIFY(waitFor(form, visited));
    answerQuery(QStringLiteral("Add Reference"), true, QStringLiteral("Aardvark"));
    clickButton(form, "SaveURLItem");
    // The new reference is appended as row 3. Sorted by name or by address, it would not come
    // last.
    QTRY_COMPARE(form->lstReferences->topLevelItemCount(), 4);
    QCOMPARE(form->lstReferences->topLevelItem(3)->text(0), QStringLiteral("Aardvark"));

    // Remove Reference takes the selected row, without a question.
    clickTab(form, QStringLiteral("References"));
    form->lstReferences->setFocus();
    // After sorting, row 1 holds Charlie, the one removed next.
    QTest::mouseClick(form->lstReferences->viewport(), Qt::LeftButton, {},
        form->lstReferences->visualItemRect(form->lstReferences->topLevelItem(1)).center());
    clickButton(form, "RemoveURL");
    QCOMPARE(rows(form->lstReferences).size(), 3);
    QVERIFY(!rows(form->lstReferences).contains(QStringLiteral("Charlie=http://mike.invalid/")));
    // Removal asks nothing, so the message queue stays empty.
    QVERIFY(m_messages->shown.isEmpty());

    // Double-clicking a reference opens it on the Web page.
    doubleClickRow(form->lstReferences, QStringLiteral("Aardvark"));
    QCOMPARE(form->SelectedTabKey(), QStringLiteral("Web"));
    QVERIFY(waitFor(form, visited));

    form->close();
    const auto saved = TakeOnlyItem();
    QVERIFY(saved);
    QStringList names;
    for (int i = 1; i <= saved->colURLs->count(); ++i)
        names << saved->colURLs->Item(i)->name;
    // The saved order is the sorted order with Charlie gone and Aardvark added at the end, so the
    // one-time sort changed the stored order.
    QCOMPARE(names, (strings({ "Bravo", "Alpha", "Aardvark" })));
}

// Back and Forward are reached both from the Browser menu and from the toolbar, and each step must
// land on the expected page with its load finished.
void TestEditorWeb::browserMenuMovesThroughHistory()
{
    frmEdit* form = openOnWeb(webItem());
    const QUrl a = m_server.url(QStringLiteral("/p8"));
    const QUrl b = m_server.url(QStringLiteral("/p9"));
    typeAddress(form, a.toString());
    QVERIFY(waitFor(form, a));
    typeAddress(form, b.toString());
    QVERIFY(waitFor(form, b));
    chooseMenu(form, form->mnuBrowser, "mnuBrowserBack");
    QVERIFY(waitFor(form, a));
    // Going back also sets the address box to the earlier page.
    QCOMPARE(form->webList->currentText(), a.toString());
    chooseMenu(form, form->mnuBrowser, "mnuBrowserForward");
    QVERIFY(waitFor(form, b));
    clickButton(form, "Back");
    QVERIFY(waitFor(form, a));
    clickButton(form, "Forward");
    QVERIFY(waitFor(form, b));
    // Refresh loads the address box's page again.
    const int before = m_server.requests(QStringLiteral("/p9"));
    chooseMenu(form, form->mnuBrowser, "mnuBrowserLoad");
    QTRY_COMPARE(m_server.requests(QStringLiteral("/p9")), before + 1);
}

// Nothing is loaded here. The entries can still be chosen, and each one answers with an Error
// message instead of printing or saving.
void TestEditorWeb::disabledCommandsSaySo()
{
    frmEdit* form = openOnWeb(webItem());
    form->WebBrowser1->setFocus();
    // Focus may land on the frame itself or on the page widget inside it.
    QTRY_VERIFY(form->WebBrowser1->hasFocus() || inPage(form));
    chooseMenu(form, form->mnuFile, "mnuFilePrint");
    QCOMPARE(m_messages->lastPrompt(), QStringLiteral("The Print command is currently disabled."));
    QCOMPARE(m_messages->shown.last().title, QStringLiteral("Error"));
    chooseMenu(form, form->mnuFile, "mnuFileSaveAs");
    QCOMPARE(m_messages->lastPrompt(), QStringLiteral("The Save command is currently disabled."));
    QCOMPARE(m_messages->shown.size(), 2);
}

void TestEditorWeb::clipboardOnThePage()
{
    const QUrl login = m_server.url(QStringLiteral("/login"));
    frmEdit* form = openOnWeb(webItem(login.toString()));
    QVERIFY(waitFor(form, login));
    // Adds a paragraph to the page and selects its text, so Copy has a known selection to copy.
    js(form,
        QStringLiteral("document.title = 'x'; var h = document.createElement('p'); h.id = 'words'; "
                       "h.textContent = 'copied words'; document.body.appendChild(h); "
                       "window.getSelection().selectAllChildren(h)"));
    form->WebBrowser1->setFocus();
    QTRY_VERIFY(inPage(form));
    // Cleared first, so an old clipboard text cannot satisfy the comparison.
    QApplication::clipboard()->clear();
    chooseMenu(form, form->mnuEdit, "mnuEditCopy");
    QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("copied words"));

    QApplication::clipboard()->setText(QStringLiteral("pasted words"));
    // The offscreen platform leaves the window inactive after a popup menu.
    QVERIFY(ActivateWindow(form));
    form->WebBrowser1->setFocus();
    QTRY_VERIFY(inPage(form));
    // Puts the caret in the page's user-name field, so Paste has a field to fill.
    js(form, QStringLiteral("document.getElementById('u').focus()"));
    chooseMenu(form, form->mnuEdit, "mnuEditPaste");
    // The pasted text must arrive in the page's field, which is read back through JavaScript.
    QTRY_COMPARE(js(form, QStringLiteral("document.getElementById('u').value")).toString(),
        QStringLiteral("pasted words"));
    // Nothing reached the notes or the address box.
    QVERIFY(form->RichTextBox1->toPlainText().isEmpty());
    QCOMPARE(form->webList->currentText(), login.toString());
}

// A link with target _blank opens a frmBrowserPopup under the editor, and the popup loads /p2.
void TestEditorWeb::newWindowOpensInPopup()
{
    frmEdit* form = openOnWeb(webItem());
    const QUrl opener = m_server.url(QStringLiteral("/opener"));
    typeAddress(form, opener.toString());
    QVERIFY(waitFor(form, opener));
    clickInPage(form, QStringLiteral("n"));
    frmBrowserPopup* popup = nullptr;
    // The assignment inside the condition keeps the popup that was found, for the checks that
    // follow.
    QTRY_VERIFY_WITH_TIMEOUT((popup = form->findChild<frmBrowserPopup*>()) != nullptr, kWait);
    QVERIFY(popup->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(popup->WebBrowser1->url(), m_server.url(QStringLiteral("/p2")), kWait);
    // The editor's own page stays where it was.
    QCOMPARE(form->WebBrowser1->LocationURL(), opener.toString());
}

// Items come from shared files and imports: their pages open windows only
// for the user's click, and one window per click.
void TestEditorWeb::newWindowsOnlyForAClick()
{
    const QUrl pushy = m_server.url(QStringLiteral("/autopopups"));
    frmEdit* form = openOnWeb(webItem(pushy.toString()));
    QVERIFY(waitFor(form, pushy));
    // Scripts that ran on loading asked for three windows.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requests(QStringLiteral("/autopopups")), 1, kWait);
    // A one-second grace period for windows opened after loading; none may appear.
    QTest::qWait(1000);
    QCOMPARE(popups(form), 0);

    const QUrl clicky = m_server.url(QStringLiteral("/clickpopups"));
    typeAddress(form, clicky.toString());
    QVERIFY(waitFor(form, clicky));
    clickInPage(form, QStringLiteral("b"));
    // The click runs three window.open calls, yet only one popup may result, including after
    // another second has passed.
    QTRY_COMPARE_WITH_TIMEOUT(popups(form), 1, kWait);
    QTest::qWait(1000);
    QCOMPARE(popups(form), 1);
}

// The Print button prints the page once: one dialog, no second run that
// finds the first still printing.
void TestEditorWeb::printOnTheWebPageRunsOnce()
{
    const QUrl url = m_server.url(QStringLiteral("/p14"));
    frmEdit* form = openOnWeb(webItem(url.toString()));
    QVERIFY(waitFor(form, url));
    int dialogs = 0;
    // Polls every 10 ms for an active QPrintDialog, counts each new one, and rejects it so
    // printing stops there.
    QTimer watch;
    // QPointer keeps the same dialog from being counted twice and becomes null once the dialog is
    // deleted.
    QPointer<QPrintDialog> last;
    connect(&watch, &QTimer::timeout, this, [&] {
        auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!d || d == last)
            return;
        last = d;
        ++dialogs;
        d->reject();
    });
    watch.start(10);
    clickButton(form, "Print");
    // 300 ms is the time allowed for a second dialog to appear.
    QTest::qWait(300);
    QCOMPARE(dialogs, 1);
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->lastPrompt()));
}

void TestEditorWeb::padlockOnlyForAValidConnection_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain http") << false;
    QTest::newRow("https with a refused certificate") << true;
}

// The padlock stands for a page that came over a valid https connection,
// not for an https address whose certificate was refused.
void TestEditorWeb::padlockOnlyForAValidConnection()
{
    QFETCH(bool, tls);
    // Passing true makes the server use TLS; per the row name, the certificate it presents is
    // refused by the browser.
    LocalWebServer secure(true);
    secure.add(QStringLiteral("/s"), page(QStringLiteral("Secure?")));
    const QUrl url = tls ? secure.url(QStringLiteral("/s")) : m_server.url(QStringLiteral("/p15"));
    frmEdit* form = openOnWeb(webItem());
    typeAddress(form, url.toString());
    // The test waits for the address to reach the top of the history instead of calling waitFor,
    // which requires the browser's location to equal url; a refused https load is not relied on to
    // give that.
    QTRY_COMPARE_WITH_TIMEOUT(form->webList->itemText(0), url.toString(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!form->WebBrowser1->Loading(), kWait);
    // isVisibleTo(form) reads the padlock's own visibility inside the form, whether or not the
    // window is on screen.
    QVERIFY(form->sbPadlock->isVisibleTo(form) == false);
}

void TestEditorWeb::otherSchemesGoToTheDesktop_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("handled");
    QTest::newRow("telephone") << "tel:+15550100" << true;
    QTest::newRow("short telephone number") << "tel:911" << true;
    QTest::newRow("internet call") << "sip:pat@example.org" << true;
    QTest::newRow("download link") << "magnet:?xt=urn:btih:0123456789abcdef" << true;
    // Same address as the internet-call row, but the opener reports failure.
    QTest::newRow("no program for it") << "sip:pat@example.org" << false;
}

// Addresses of other programs are neither turned into web addresses nor
// loaded: they go to the desktop's program, or the user hears why not.
void TestEditorWeb::otherSchemesGoToTheDesktop()
{
    QFETCH(QString, typed);
    QFETCH(bool, handled);
    QList<QUrl> opened;
    // The opener reports the row's result, so both success and failure can be tested.
    SetShellOpener([&](const QUrl& url) {
        opened << url;
        return handled;
    });
    frmEdit* form = openOnWeb(webItem());
    typeAddress(form, typed);
    QCOMPARE(form->webList->currentText(), typed);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().toString(), typed);
    QCOMPARE(m_messages->shown.size(), handled ? 0 : 1);
    if (!handled)
        QCOMPARE(m_messages->shown.first().title, QStringLiteral("Error"));
    QTest::qWait(300);
    QVERIFY(form->WebBrowser1->LocationURL().isEmpty());
}

void TestEditorWeb::mailProgramFailureIsShown_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::newRow("a mail program took it") << 0;
    QTest::newRow("no mail program") << 3;
    QTest::newRow("the mail program failed") << 4;
}

// The desktop's opener answers after it tried; a failure then is shown.
void TestEditorWeb::mailProgramFailureIsShown()
{
    QFETCH(int, exitCode);
    QTemporaryDir bin;
    const QString got = bin.filePath(QStringLiteral("got"));
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n").arg(got).arg(exitCode).toUtf8());
    script.close();
    // Owner-only permissions, including execute, so the shell can run the script.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
    frmEdit* form = frmEdit::OpenItem(webItem());
    QVERIFY(ActivateWindow(form));
    form->SelectTab(QStringLiteral("Properties"));
    form->txtEmail->setText(QStringLiteral("pat@example.org"));
    // Clicking the e-mail label starts a message to the address typed above.
    QTest::mouseClick(form->findChild<QLabel*>(QStringLiteral("lblEmail")), Qt::LeftButton);
    // The file appears once the script has run. The further 300 ms let the editor receive the exit
    // code.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(got), kWait);
    QTest::qWait(300);
    // PATH is restored only after the script has run.
    qputenv("PATH", path);
    QFile seen(got);
    QVERIFY(seen.open(QIODevice::ReadOnly));
    // The subject Bank comes from webItem.
    QCOMPARE(seen.readAll(), QByteArray("mailto:pat@example.org?subject=Bank"));
    if (exitCode == 0) {
        QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->lastPrompt()));
    } else {
        // The failure message arrives after the process ends, hence the retrying check.
        QTRY_COMPARE(m_messages->shown.size(), 1);
        QCOMPARE(m_messages->shown.first().title, QStringLiteral("Error"));
        QCOMPARE(m_messages->shown.first().style, int(vbCritical));
        QVERIFY2(m_messages->lastPrompt().contains(QLatin1String("mailto")), qPrintable(m_messages->lastPrompt()));
    }
}

// Moving through the folder tree with the arrow keys shows each folder's
// rows, as a click on the folder does.
void TestEditorWeb::folderTreeFollowsTheKeys()
{
    // One contact per folder, each with a home e-mail address, so the Addresses page shows
    // different rows for Work and for Home.
    for (const char* project : { "Work", "Home" }) {
        auto item = webItem();
        item->subject = QLatin1String(project) + QStringLiteral(" person");
        item->Project = QLatin1String(project);
        item->ContactEmailHome = QString::fromLatin1(project).toLower() + QStringLiteral("@example.org");
        App().Items->Add(std::move(item));
    }
    frmEdit* form = frmEdit::OpenItem(webItem());
    QVERIFY(ActivateWindow(form));
    clickTab(form, QStringLiteral("Addresses"));
    clickFolder(form, QStringLiteral("Home"));
    QCOMPARE(rows(form->ListView1), strings({ "Home person (home)=home@example.org" }));
    const QStringList before = rows(form->ListView1);
    bool changed = false;
    // From Home, Up and then Down twice; each key must move the current folder.
    for (int key : { int(Qt::Key_Up), int(Qt::Key_Down), int(Qt::Key_Down) }) {
        QTreeWidgetItem* was = form->tvFolders->currentItem();
        QTest::keyClick(form->tvFolders, Qt::Key(key));
        QTreeWidgetItem* now = form->tvFolders->currentItem();
        QVERIFY(now && now != was);
        const QStringList byKey = rows(form->ListView1);
        // At least one folder reached by key must show rows different from Home's.
        changed = changed || byKey != before;
        clickFolder(form, now->text(0));
        // Clicking the folder reached by key must give the same rows the key gave.
        QCOMPARE(byKey, rows(form->ListView1));
    }
    QVERIFY(changed);
}

void TestEditorWeb::usernameTabsPasswordEnter()
{
    const QUrl login = m_server.url(QStringLiteral("/login"));
    // Stored without the scheme, as users type it.
    auto item = webItem(login.toString().mid(7));
    // Characters a keystroke sender could read as key names are typed as they stand.
    item->WebUsername = QStringLiteral("a+b^c%d~e{TAB}(x)");
    item->WebPassword = QString::fromUtf8("p\xE2\x82\xAC ss{ENTER}!");
    item->WebTabs = 2; // "Three"
    frmEdit* form = openOnWeb(std::move(item));
    QCOMPARE(form->lstWebTabs->currentText(), QStringLiteral("Three"));
    QVERIFY(waitFor(form, login));

    form->WebBrowser1->setFocus();
    // Puts the caret in the user-name field before the key press.
    js(form, QStringLiteral("document.getElementById('u').focus()"));
    QTRY_VERIFY(inPage(form));
    // F2 types the user name, then the item's number of Tabs, then the password and Enter.
    // Starting from u, three Tabs pass r and help and reach p, and Enter submits the form, which
    // stores "user|password" in window.got.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QTRY_COMPARE_WITH_TIMEOUT(js(form, QStringLiteral("window.got || ''")).toString(),
        QString::fromUtf8("a+b^c%d~e{TAB}(x)|p\xE2\x82\xAC ss{ENTER}!"), kWait);
    QVERIFY(m_messages->shown.isEmpty());

    // F3 types the user name and a Tab, F4 the password and Enter.
    js(form,
        QStringLiteral("window.got = ''; document.getElementById('f').reset(); "
                       "document.getElementById('u').focus()"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    // After F3's single Tab, focus sits on the check box r, the stop right after u.
    QTRY_COMPARE(js(form, QStringLiteral("document.activeElement.id")).toString(), QStringLiteral("r"));
    QCOMPARE(js(form, QStringLiteral("document.getElementById('u').value")).toString(),
        QStringLiteral("a+b^c%d~e{TAB}(x)"));
    js(form, QStringLiteral("document.getElementById('p').focus()"));
    // F4 types the password and Enter, which submits the form.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QTRY_COMPARE_WITH_TIMEOUT(js(form, QStringLiteral("window.got || ''")).toString(),
        QString::fromUtf8("a+b^c%d~e{TAB}(x)|p\xE2\x82\xAC ss{ENTER}!"), kWait);
}

// F2, F3 and F4 type nothing unless focus is in a form field on a page from the item's home site,
// and each refusal gives the message in said.
void TestEditorWeb::credentialsOnlyIntoTheHomeSite_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("said");
    QTest::newRow("notes") << "notes" << int(Qt::Key_F2) << "typed only into a form";
    QTest::newRow("address box") << "address" << int(Qt::Key_F4) << "typed only into a form";
    QTest::newRow("another site's form")
        << "other site" << int(Qt::Key_F2) << "not on the item's home page site";
    QTest::newRow("the same host on another port")
        << "other port" << int(Qt::Key_F2) << "not on the item's home page site";
    QTest::newRow("no home page") << "no home" << int(Qt::Key_F3) << "has no home page";
    QTest::newRow("not a field") << "link" << int(Qt::Key_F4) << "not in a field";
}

void TestEditorWeb::credentialsOnlyIntoTheHomeSite()
{
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(QString, said);
    const QUrl login = m_server.url(QStringLiteral("/login"));
    // Only the "no home" row starts without a home page.
    auto item = webItem(where == QLatin1String("no home") ? QString() : login.toString());
    item->WebUsername = QStringLiteral("pat");
    item->WebPassword = QStringLiteral("secret");
    item->WebTabs = 2;
    frmEdit* form = openOnWeb(std::move(item));
    if (where == QLatin1String("no home")) {
        typeAddress(form, login.toString());
        QVERIFY(waitFor(form, login));
        form->txtWHome->clear(); // adopted on the way; the item had none
    } else {
        QVERIFY(waitFor(form, login));
    }
    // The same server reached under the host name localhost, which does not match the home's host.
    const QUrl foreign = m_server.url(QStringLiteral("/login"), QStringLiteral("localhost"));
    if (where == QLatin1String("other site")) {
        typeAddress(form, foreign.toString());
        QVERIFY(waitFor(form, foreign));
    }
    const QUrl otherPort = m_otherPort.url(QStringLiteral("/login"));
    if (where == QLatin1String("other port")) {
        typeAddress(form, otherPort.toString());
        QVERIFY(waitFor(form, otherPort));
    }
    // Taken here so that any reload or submission of the login page would show up as an extra
    // request.
    const int requests = m_server.requests(QStringLiteral("/login"));

    QWidget* target = nullptr;
    if (where == QLatin1String("notes")) {
        clickTab(form, QStringLiteral("Notes"));
        target = form->RichTextBox1;
    } else if (where == QLatin1String("address")) {
        target = form->webList;
    }
    if (target) {
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
    } else {
        form->WebBrowser1->setFocus();
        js(form,
            where == QLatin1String("link") ? QStringLiteral("document.getElementById('help').focus()")
                                           : QStringLiteral("document.getElementById('u').focus()"));
        // For the "link" row, focus is on the help link, which is not a field.
        QTRY_VERIFY(inPage(form));
    }
    const QString addressBefore = form->webList->currentText();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_COMPARE_WITH_TIMEOUT(m_messages->shown.size(), 1, kWait);
    QVERIFY2(m_messages->lastPrompt().contains(said), qPrintable(m_messages->lastPrompt()));
    QTest::qWait(300);
    QVERIFY(form->RichTextBox1->toPlainText().isEmpty());
    QCOMPARE(form->webList->currentText(), addressBefore);
    // No request was made, so nothing was submitted or reloaded.
    QCOMPARE(m_server.requests(QStringLiteral("/login")), requests);
    // All three are still empty: both fields and window.got, giving "||".
    QCOMPARE(js(form,
                 QStringLiteral("document.getElementById('u').value + '|' + "
                                "document.getElementById('p').value + '|' + (window.got || '')"))
                 .toString(),
        QStringLiteral("||"));
}

// Double-clicking an address-book e-mail row switches to Web and keeps that address for F9,
// showing it in the window title.
void TestEditorWeb::emailAddressPastedWithF9()
{
    auto contact = webItem();
    contact->subject = QStringLiteral("Amy");
    contact->ContactEmailWork = QStringLiteral("amy+news@work.example");
    App().Items->Add(std::move(contact));
    frmEdit* form = frmEdit::OpenItem(webItem());
    QVERIFY(ActivateWindow(form));
    clickTab(form, QStringLiteral("Addresses"));
    doubleClickRow(form->ListView1, QStringLiteral("Amy (work)"));
    QCOMPARE(form->SelectedTabKey(), QStringLiteral("Web"));
    QVERIFY(form->windowTitle().endsWith(QStringLiteral(" (F9=amy+news@work.example)")));

    clickTab(form, QStringLiteral("Properties"));
    form->txtContact->setFocus();
    QTRY_VERIFY(form->txtContact->hasFocus());
    // F9 inserts the kept address after the text typed before it.
    QTest::keyClicks(form->txtContact, QStringLiteral("To: "));
    QTest::keyClick(form->txtContact, Qt::Key_F9);
    QCOMPARE(form->txtContact->text(), QStringLiteral("To: amy+news@work.example"));
    form->close();
    bool found = false;
    // Items are numbered from 1. Closing the editor stores txtContact as the item's ContactName.
    for (int i = 1; i <= App().Items->count(); ++i)
        found = found || App().Items->Item(i)->ContactName == QLatin1String("To: amy+news@work.example");
    QVERIFY(found);
}

// Library rows show web addresses, Addresses rows show e-mail addresses, and Contacts rows show
// phone numbers, each named "subject (kind)". My Folders includes the All Folders item. A plain
// folder leaves out its sub-folders. Favourites come from WebDefault. The agenda lists dated items
// that are not done, so Finished is left out. Contacts appear sorted by their text, so cell comes
// before home.
void TestEditorWeb::addressBookRows_data()
{
    QTest::addColumn<QString>("pageKey");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("library of a folder") << "Library"
                                         << "Work" << strings({ "Acme=acme.example" });
    QTest::newRow("addresses of every folder")
        << "Addresses"
        << "My Folders"
        << strings({ "Acme (home)=acme@home.example", "Dated (alternate)=dated@alt.example",
               "Everywhere (home)=all@home.example", "Sub (work)=sub@work.example" });
    QTest::newRow("addresses of a folder without its subfolders")
        << "Addresses"
        << "Work" << strings({ "Acme (home)=acme@home.example" });
    QTest::newRow("favourites") << "Addresses"
                                << "My Favorites" << strings({ "Acme (home)=acme@home.example" });
    QTest::newRow("agenda: dated and not done") << "Contacts"
                                                << "My Agenda" << strings({ "Dated (fax)=555-0300" });
    QTest::newRow("contacts in field order, sorted")
        << "Contacts"
        << "Work" << strings({ "Acme (cell)=555-0101", "Acme (home)=555-0100" });
    QTest::newRow("sub-folder") << "Library"
                                << "Projects" << strings({ "Sub=sub.example" });
}

void TestEditorWeb::addressBookRows()
{
    QFETCH(QString, pageKey);
    QFETCH(QString, folder);
    QFETCH(QStringList, expected);
    // Every row item is a contact filed under the given project; fill sets only the fields that
    // the row needs.
    auto add = [](const char* subject, const char* project, std::function<void(clsItem&)> fill) {
        auto item = std::make_unique<clsItem>();
        item->ItemKey = NewItemKey();
        item->subject = QLatin1String(subject);
        item->Project = QLatin1String(project);
        item->priority = QString(kKindContact);
        fill(*item);
        App().Items->Add(std::move(item));
    };
    add("Acme", "Work", [](clsItem& r) {
        r.WebURL = QStringLiteral("acme.example");
        r.ContactEmailHome = QStringLiteral("acme@home.example");
        r.ContactPhoneHome = QStringLiteral("555-0100");
        r.ContactPhoneCell = QStringLiteral("555-0101");
        // WebDefault marks Acme as the favourite, which is what My Favorites lists and what makes
        // Acme's row bold below.
        r.WebDefault = 1;
    });
    add("Sub", "Projects", [](clsItem& r) {
        r.WebURL = QStringLiteral("sub.example");
        r.ContactEmailWork = QStringLiteral("sub@work.example");
    });
    add("Dated", "Home", [](clsItem& r) {
        r.HasDate = 1;
        r.ContactEmailAlt = QStringLiteral("dated@alt.example");
        r.ContactPhoneFax = QStringLiteral("555-0300");
    });
    add("Finished", "Home", [](clsItem& r) {
        r.HasDate = 1;
        r.Done = 1;
        r.ContactPhonePager = QStringLiteral("555-0400");
    });
    add("Everywhere", "All Folders",
        [](clsItem& r) { r.ContactEmailHome = QStringLiteral("all@home.example"); });

    frmEdit* form = frmEdit::OpenItem(webItem());
    QVERIFY(ActivateWindow(form));
    clickTab(form, pageKey);
    clickFolder(form, folder);
    QCOMPARE(rows(form->ListView1), expected);
    // The value column is drawn in blue, and only the favourite's row is bold.
    QCOMPARE(form->ListView1->topLevelItem(0)->foreground(1).color(), QColor(0, 0, 255));
    QCOMPARE(form->ListView1->topLevelItem(0)->font(0).bold(),
        form->ListView1->topLevelItem(0)->text(0).startsWith(QLatin1String("Acme")));
}

void TestEditorWeb::contactsDialAndReturn()
{
    QStringList dialled;
    // The Dialer hook records numbers instead of dialling.
    editorHost().Dialer = [&dialled](const QString& number) { dialled << number; };
    auto contact = webItem();
    contact->subject = QStringLiteral("Amy");
    contact->ContactPhoneCell = QStringLiteral("555-0101");
    App().Items->Add(std::move(contact));
    frmEdit* form = frmEdit::OpenItem(webItem());
    QVERIFY(ActivateWindow(form));
    // References is visited first, so the test can check the editor returns to it after dialling
    // from Contacts.
    clickTab(form, QStringLiteral("References"));
    clickTab(form, QStringLiteral("Contacts"));
    doubleClickRow(form->ListView1, QStringLiteral("Amy (cell)"));
    QCOMPARE(dialled, strings({ "555-0101" }));
    // After the call the editor goes back to the page shown before Contacts.
    QCOMPARE(form->SelectedTabKey(), QStringLiteral("References"));
    QVERIFY(form->lstReferences->isVisible());
}

void TestEditorWeb::phoneLabels_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("empty");
    QTest::newRow("home") << "lblPhone"
                          << "txtPhone"
                          << "The selected item does not contain a home phone number.";
    QTest::newRow("work") << "lblPhoneWork"
                          << "txtConPhoneWork"
                          << "The selected item does not contain a work phone number.";
    QTest::newRow("alternate") << "lblPhoneAlt"
                               << "txtConPhoneAlt"
                               << "The selected item does not contain an alternate phone number.";
    QTest::newRow("fax") << "lblFax"
                         << "txtFax"
                         << "The selected item does not contain a fax number.";
    QTest::newRow("cell") << "lblPhoneCell"
                          << "txtConPhoneCell"
                          << "The selected item does not contain a cell phone number.";
    QTest::newRow("pager") << "lblPhonePager"
                           << "txtConPhonePager"
                           << "The selected item does not contain a pager number.";
}

void TestEditorWeb::phoneLabels()
{
    QFETCH(QString, label);
    QFETCH(QString, box);
    QFETCH(QString, empty);
    QStringList dialled;
    editorHost().Dialer = [&dialled](const QString& number) { dialled << number; };
    frmEdit* form = frmEdit::OpenItem(webItem());
    QVERIFY(ActivateWindow(form));
    auto* link = form->findChild<QLabel*>(label);
    auto* edit = form->findChild<QLineEdit*>(box);
    QVERIFY(link && edit);
    // Each phone label acts as a link, with a pointing-hand cursor.
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(link, Qt::LeftButton);
    // An empty number gives a single Dialer Error message and dials nothing.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->lastPrompt(), empty);
    QCOMPARE(m_messages->shown.last().title, QStringLiteral("Dialer Error"));
    QVERIFY(dialled.isEmpty());
    QTest::keyClicks(edit, QStringLiteral("(312) 555-0123"));
    QTest::mouseClick(link, Qt::LeftButton);
    // A typed number is dialled exactly as typed, spaces and brackets included, and adds no
    // further message.
    QCOMPARE(dialled, strings({ "(312) 555-0123" }));
    QCOMPARE(m_messages->shown.size(), 1);
}

void TestEditorWeb::emailLabels()
{
    QList<QUrl> opened;
    bool succeed = true;
    SetShellOpener([&](const QUrl& url) {
        opened << url;
        return succeed;
    });
    frmEdit* form = frmEdit::OpenItem(webItem());
    QVERIFY(ActivateWindow(form));
    // Both the subject and the address contain characters that have a meaning inside a mailto
    // address.
    form->SubjectT->setText(QStringLiteral("Q&A ?cc=boss@example.org"));
    form->txtConEmailWork->setText(QStringLiteral("pat&co@work.example"));
    QTest::mouseClick(form->findChild<QLabel*>(QStringLiteral("lblEmailWork")), Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    // Everything is percent-encoded: & becomes %26 in the address, and the subject's space, ?, =
    // and @ become %20, %3F, %3D and %40. "?cc=" therefore stays part of the subject and adds no
    // header.
    QCOMPARE(opened.last().toEncoded(),
        QByteArray("mailto:pat%26co@work.example?subject=Q%26A%20%3Fcc%3Dboss%40example.org"));
    // An empty address still starts a message, with the subject filled in.
    QTest::mouseClick(form->findChild<QLabel*>(QStringLiteral("lblEmail")), Qt::LeftButton);
    QCOMPARE(opened.last().toEncoded(), QByteArray("mailto:?subject=Q%26A%20%3Fcc%3Dboss%40example.org"));
    QVERIFY(m_messages->shown.isEmpty());
    // From here the opener reports failure, which must produce a critical Error message.
    succeed = false;
    QTest::mouseClick(form->findChild<QLabel*>(QStringLiteral("lblEmailAlt")), Qt::LeftButton);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown.last().title, QStringLiteral("Error"));
    QCOMPARE(m_messages->shown.last().style, int(vbCritical));
    QVERIFY(!m_messages->lastPrompt().isEmpty());
}

// For each page and focused widget, lists menu entries that must become enabled and others that
// must become disabled. The Library tree row lists no entries that must be enabled.
void TestEditorWeb::menusFollowFocus_data()
{
    QTest::addColumn<QString>("pageKey");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");
    QTest::newRow("web page focused")
        << "Web"
        << "page"
        << strings({ "mnuFileSaveAs", "mnuEditCopy", "mnuEditPaste", "mnuEditUsernamePassword",
               "mnuEditPasteEmail", "mnuBrowserHome", "mnuBrowserURLItem", "mnuFilePrint" })
        << strings({ "mnuEditCut", "mnuEditFind", "mnuStyleBold", "mnuBrowserRemove", "mnuFileOpen" });
    QTest::newRow("address box") << "Web"
                                 << "webList"
                                 << strings({ "mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditSelectAll",
                                        "mnuEditUsername", "mnuBrowserLoad" })
                                 << strings({ "mnuFileSaveAs", "mnuEditFind", "mnuBrowserRemove" });
    QTest::newRow("references, subject box")
        << "References"
        << "SubjectT" << strings({ "mnuBrowserRemove", "mnuEditCut" })
        << strings({ "mnuBrowserHome", "mnuBrowserURL", "mnuFilePrint", "mnuFilePageSetup" });
    QTest::newRow("library tree") << "Library"
                                  << "tvFolders" << QStringList {}
                                  << strings({ "mnuEditCut", "mnuEditUsername", "mnuBrowserLoad",
                                         "mnuFilePrint" });
}

void TestEditorWeb::menusFollowFocus()
{
    QFETCH(QString, pageKey);
    QFETCH(QString, focus);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);
    const QUrl url = m_server.url(QStringLiteral("/p10"));
    // Starts with a loaded page, so commands that need a page have one.
    frmEdit* form = openOnWeb(webItem(url.toString()));
    QVERIFY(waitFor(form, url));
    clickTab(form, pageKey);
    if (focus == QLatin1String("page")) {
        form->WebBrowser1->setFocus();
        QTRY_VERIFY(inPage(form));
    } else {
        QWidget* w = form->findChild<QWidget*>(focus);
        w->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w);
    }
    // tmrMenus brings the entries and the buttons in step within a tick.
    for (const QString& name : enabled)
        QTRY_VERIFY2(form->Menu.value(name)->isEnabled(), qPrintable(name));
    for (const QString& name : disabled)
        QTRY_VERIFY2(!form->Menu.value(name)->isEnabled(), qPrintable(name));
    // The toolbar buttons must match their menu entries' enabled state.
    QCOMPARE(form->Buttons.value(QStringLiteral("Print"))->isEnabled(),
        form->Menu.value(QStringLiteral("mnuFilePrint"))->isEnabled());
    QCOMPARE(form->Buttons.value(QStringLiteral("RemoveURL"))->isEnabled(),
        form->Menu.value(QStringLiteral("mnuBrowserRemove"))->isEnabled());
}

void TestEditorWeb::newItemFromTheToolbar()
{
    QList<int> codes;
    // The hook records the code of each new item instead of creating one.
    editorHost().DoNewItem = [&codes](int code) { codes << code; };
    frmEdit* form = frmEdit::OpenItem(webItem());
    QVERIFY(ActivateWindow(form));
    auto* button = qobject_cast<QToolButton*>(
        form->Toolbar1->widgetForAction(form->Buttons.value(QStringLiteral("New"))));
    QVERIFY(button);
    // The drop-down's "Web" entry, chosen with the keyboard.
    QTimer::singleShot(0, qApp, [form] {
        QTRY_VERIFY(form->mnuNewButton->isVisible());
        for (int i = 0; i < 7; ++i)
            QTest::keyClick(form->mnuNewButton, Qt::Key_Down);
        QTest::keyClick(form->mnuNewButton, Qt::Key_Return);
    });
    // A press on the button's arrow opens the drop-down.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 3, button->height() / 2));
    // The drop-down entry gives code 9.
    QCOMPARE(codes, QList<int> { 9 });
    // The File menu's New submenu gives the same codes.
    QMenu* newMenu = form->findChild<QMenu*>(QStringLiteral("mnuFileNew"));
    QVERIFY(newMenu);
    QMenuBar* bar = form->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(form->mnuFile->menuAction()).center());
    QTRY_VERIFY(form->mnuFile->isVisible());
    QTest::mouseClick(
        form->mnuFile, Qt::LeftButton, {}, form->mnuFile->actionGeometry(newMenu->menuAction()).center());
    QTRY_VERIFY(newMenu->isVisible());
    QAction* critical = form->Menu.value(QStringLiteral("mnuFileCritical"));
    QTest::mouseClick(newMenu, Qt::LeftButton, {}, newMenu->actionGeometry(critical).center());
    // The File menu's New submenu entry keyed mnuFileCritical gives code 4.
    QCOMPARE(codes, (QList<int> { 9, 4 }));
}

// Not a check: with ND_EDITOR_WEB_LOOK set to a page key the window stays on
// screen for ND_EDITOR_LOOK_SECONDS, to be looked at on a real display.
void TestEditorWeb::showForLooking()
{
    const QString pageKey = qEnvironmentVariable("ND_EDITOR_WEB_LOOK");
    if (pageKey.isEmpty())
        QSKIP("set ND_EDITOR_WEB_LOOK to a page key to look at the editor's web and address book pages");
    m_server.add(QStringLiteral("/look"),
        page(QStringLiteral("Example Bank - Sign in"),
            QStringLiteral("<h2>Example Bank</h2><p>Sign in to your accounts.</p>")
                + QLatin1String(kLoginBody)
                + QStringLiteral(
                    "<p><a href=\"/p1\">Opening hours</a> &middot; <a href=\"/p2\">Branches</a></p>")));
    // Sample contacts for the look test. Only the favourite gets a second, work e-mail address.
    const struct
    {
        const char* subject;
        const char* project;
        const char* web;
        const char* mail;
        const char* phone;
        qint16 favourite;
    } people[] = {
        { "Example Plumbing Ltd.", "Work", "plumbing.example", "office@plumbing.example", "555-0100", 1 },
        { "Pat Example", "Work", "", "pat@home.example", "555-0111", 0 },
        { "City Library", "Work", "library.example/opening", "desk@library.example", "", 0 },
        { "Dr. Rivera", "Work", "clinic.example", "", "555-0122", 0 },
    };
    for (const auto& p : people) {
        auto item = webItem(QLatin1String(p.web));
        item->subject = QLatin1String(p.subject);
        item->Project = QLatin1String(p.project);
        item->ContactEmailHome = QLatin1String(p.mail);
        item->ContactEmailWork = p.favourite ? QStringLiteral("billing@plumbing.example") : QString();
        item->ContactPhoneHome = QLatin1String(p.phone);
        item->WebDefault = p.favourite;
        App().Items->Add(std::move(item));
    }
    auto item = webItem(m_server.url(QStringLiteral("/look")).toString());
    item->subject = QStringLiteral("Example Bank");
    item->colURLs->Add(QStringLiteral("Branches"), m_server.url(QStringLiteral("/p2")).toString());
    frmEdit* form = frmEdit::OpenItem(std::move(item));
    form->move(40, 30);
    QVERIFY(ActivateWindow(form));
    clickTab(form, pageKey);
    if (pageKey == QLatin1String("Web")) {
        QVERIFY(waitFor(form, m_server.url(QStringLiteral("/look"))));
        form->WebBrowser1->setFocus();
        js(form, QStringLiteral("document.getElementById('u').focus()"));
    } else if (pageKey != QLatin1String("References")) {
        // Both the Library and the address book pages get the Work folder selected; References
        // needs no folder.
        clickFolder(form, QStringLiteral("Work"));
    }
    // An unset ND_EDITOR_LOOK_SECONDS reads as 0, so the test then ends at once.
    QTest::qWait(qEnvironmentVariableIntValue("ND_EDITOR_LOOK_SECONDS") * 1000);
}

int main(int argc, char* argv[])
{
    // Called before QApplication is constructed, since it prepares the environment the web engine
    // reads at start-up.
    PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    TestEditorWeb test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_editorweb.moc"
