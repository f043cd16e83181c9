// The editor's Web page, references and library, the address book lists'
// double-clicks, the link labels and the keystroke commands.
#include "editor/frmEdit.h"

#include "app/core/AppState.h"
#include "app/core/modAddress.h"
#include "app/core/modMessages.h"
#include "app/frmQuery.h"
#include "editor/BrowserFrame.h"
#include "editor/EditorHost.h"
#include "editor/EditorIcons.h"
#include "editor/WebAddressRules.h"
#include "integration/BrowserPage.h"
#include "mainwindow/ClickLabel.h"
#include "platform/ShellOpen.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTreeWidget>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {
// Wires the editor's Web page, reference list, the Library, Addresses and Contacts lists, the
// clickable phone and e-mail labels, and the credential-typing commands to their handlers;
// connectWebCommands sets up every connection in one pass. Stored addresses pass through
// TypedAddress and UseOfStoredAddress, and then OpenStoredAddress either browses, hands mail
// addresses to the desktop, or refuses them. The webList combo box is both the address entry and a
// newest-first visit history of at most kHistoryLimit entries. txtWHome holds the item's home
// page, which navigation, history adoption and the credential commands all read.
constexpr int kHistoryLimit = 20;

// Colour of the address column in reference rows added by AddReference.
const QColor kLinkBlue(0, 0, 255);

// Reads, in a world of its own that the page's scripts cannot change, which
// site the page is from and whether the focus is in a field that takes text.
const char* const kFocusProbe = R"JS(
(function () {
    var e = document.activeElement;
    var field = false;
    if (e) {
        var tag = e.tagName;
        if (tag === 'TEXTAREA') field = true;
        else if (tag === 'INPUT') {
            var t = (e.getAttribute('type') || 'text').toLowerCase();
            field = ['text', 'password', 'email', 'search', 'tel', 'url', 'number'].indexOf(t) >= 0;
        } else if (e.isContentEditable) field = true;
    }
    return [location.href, field ? 'field' : ''];
})()
)JS";

// Falls back to the current item when the double-click signal gives no row, and yields an empty
// string unless that row is selected, so a stale current item opens nothing; column 1 holds the
// address.
QString selectedUrl(QTreeWidget* list, QTreeWidgetItem* row)
{
    if (!row)
        row = list->currentItem();
    if (!row || !row->isSelected())
        return QString();
    return row->text(1);
}
} // namespace

void frmEdit::connectWebCommands()
{
    // Menu entries and toolbar buttons are connected to the same slots, so either one runs
    // identical code.
    auto onMenu = [this](const char* name, auto slot) {
        connect(Menu.value(QLatin1String(name)), &QAction::triggered, this, slot);
    };
    auto onButton = [this](const char* key, auto slot) {
        connect(Buttons.value(QLatin1String(key)), &QAction::triggered, this, slot);
    };
    onMenu("mnuBrowserHome", &frmEdit::GoHome);
    onMenu("mnuBrowserSearch", &frmEdit::SearchWeb);
    onMenu("mnuBrowserBack", [this] { WebBrowser1->GoBack(); });
    onMenu("mnuBrowserForward", [this] { WebBrowser1->GoForward(); });
    onMenu("mnuBrowserStop", [this] { WebBrowser1->Stop(); });
    onMenu("mnuBrowserURL", &frmEdit::SetHomePage);
    onMenu("mnuBrowserURLItem", &frmEdit::AddReference);
    onMenu("mnuBrowserRemove", &frmEdit::RemoveReference);
    onButton("Home", &frmEdit::GoHome);
    onButton("Search", &frmEdit::SearchWeb);
    onButton("Back", [this] { WebBrowser1->GoBack(); });
    onButton("Forward", [this] { WebBrowser1->GoForward(); });
    onButton("Stop", [this] { WebBrowser1->Stop(); });
    onButton("SaveURL", &frmEdit::SetHomePage);
    onButton("SaveURLItem", &frmEdit::AddReference);
    onButton("RemoveURL", &frmEdit::RemoveReference);
    onMenu("mnuEditUsernamePassword", &frmEdit::PasteUsernamePassword);
    onMenu("mnuEditUsername", &frmEdit::PasteUsername);
    onMenu("mnuEditPassword", &frmEdit::PastePassword);
    onMenu("mnuEditPasteEmail", &frmEdit::PasteEmail);
    // The notes' save and print join these where the web page is not the target.
    onMenu("mnuFileSaveAs", [this] {
        if (WebPageIsTarget())
            SaveWebPage();
    });
    // Print looks only at the selected tab, while Save As above also accepts focus inside the
    // browser when another tab is showing.
    onMenu("mnuFilePrint", [this] {
        if (SelectedTabKey() == QLatin1String("Web"))
            PrintWebPage();
    });

    connect(WebBrowser1, &BrowserFrame::navigateComplete, this, &frmEdit::onNavigateComplete);
    connect(WebBrowser1, &BrowserFrame::titleChanged, this, &frmEdit::UpdateCaption);
    connect(WebBrowser1, &BrowserFrame::downloadComplete, this, &frmEdit::UpdateCaption);
    connect(WebBrowser1, &BrowserFrame::statusTextChanged, sbBrowserStatus, &QLabel::setText);
    connect(
        WebBrowser1, &BrowserFrame::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
            // The popup is built from the browser's own page, with this window as its parent.
            OpenPopupForRequest(WebBrowser1->Page(), request, this);
        });
    connect(WebBrowser1, &BrowserFrame::printFinished, this, [](bool ok) {
        if (!ok)
            ShowMessage(
                QStringLiteral("The page could not be printed."), vbExclamation, QStringLiteral("Error"));
    });
    // The menus follow the focus at once, not only on the next tick, so that
    // a key pressed right after a focus change finds its entry enabled.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Focus moves between other windows are ignored; only a change that leaves or enters this
        // window refreshes the edit menus.
        if ((old && old->window() == this) || (now && now->window() == this))
            UpdateEditMenus();
    });

    connect(lstReferences, &QTreeWidget::itemDoubleClicked, this, &frmEdit::openReferenceRow);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &frmEdit::openListRow);
    for (QTreeWidget* list : { lstReferences, ListView1 }) {
        // Sorted once by the clicked column; rows added later go to the end.
        connect(list->header(), &QHeaderView::sectionClicked, list, [list](int column) {
            SetUnsorted(list);
            list->sortItems(column, Qt::AscendingOrder);
        });
    }

    auto onLabel = [this](const char* name, auto slot) {
        // Labels are looked up by object name; a name with no matching ClickLabel is skipped
        // without a connection.
        if (auto* label = findChild<ClickLabel*>(QLatin1String(name)))
            connect(label, &ClickLabel::clicked, this, slot);
    };
    onLabel("lblWebHome", [this] {
        SelectTab(QStringLiteral("Web"));
        GoHome();
    });
    // Each entry pairs a label with the field it dials and the message shown when that field is
    // empty.
    const struct
    {
        const char* label;
        QLineEdit* box;
        const char* empty;
    } phones[] = {
        { "lblPhone", txtPhone, "The selected item does not contain a home phone number." },
        { "lblPhoneWork", txtConPhoneWork, "The selected item does not contain a work phone number." },
        { "lblPhoneAlt", txtConPhoneAlt, "The selected item does not contain an alternate phone number." },
        { "lblFax", txtFax, "The selected item does not contain a fax number." },
        { "lblPhoneCell", txtConPhoneCell, "The selected item does not contain a cell phone number." },
        { "lblPhonePager", txtConPhonePager, "The selected item does not contain a pager number." },
    };
    for (const auto& phone : phones) {
        QLineEdit* box = phone.box;
        const QString empty = QLatin1String(phone.empty);
        // The box pointer and message are captured by value, so each label reads its own field's
        // text at click time, not at connect time.
        onLabel(phone.label, [this, box, empty] { dialField(box->text(), empty); });
    }
    onLabel("lblEmail", [this] { WriteMail(txtEmail->text()); });
    onLabel("lblEmailWork", [this] { WriteMail(txtConEmailWork->text()); });
    onLabel("lblEmailAlt", [this] { WriteMail(txtConEmailAlt->text()); });
}

// With sorting off, the tree no longer re-sorts on insertion, so new rows append at the end; the
// headers stay clickable so sectionClicked still fires for the one-time sort.
void frmEdit::SetUnsorted(QTreeWidget* list)
{
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(true);
}

void frmEdit::NavigateToAddress()
{
    // An empty address box does nothing.
    if (webList->currentText().isEmpty())
        return;
    const QString address = TypedAddress(webList->currentText());
    // The normalised address is written back, so the box shows what is actually opened.
    webList->setEditText(address);
    // A telephone, chat or download address goes to the desktop's program.
    if (!BrowserShowsAddress(address)) {
        QString error;
        // ReportShellFailure is passed both as a callback and called on a false return with the
        // error text.
        if (!ShellOpen(QUrl(address, QUrl::TolerantMode), &error, &ReportShellFailure))
            ReportShellFailure(error);
        return;
    }
    WebBrowser1->Navigate(address);
}

// Returns true only when the address is shown in the browser; a mail address returns false even
// when it is opened, and a refused address shows a message and returns false.
bool frmEdit::OpenStoredAddress(const QString& stored, bool fromUser)
{
    if (stored.isEmpty())
        return false;
    const QString address = TypedAddress(stored);
    switch (UseOfStoredAddress(address)) {
    case StoredAddressUse::Browse:
        webList->setEditText(address);
        WebBrowser1->Navigate(address);
        return true;
    case StoredAddressUse::Mail:
        // Opening the item must not start the mail program by itself.
        if (fromUser) {
            QString error;
            if (!ShellOpen(QUrl(address, QUrl::TolerantMode), &error, &ReportShellFailure))
                ReportShellFailure(error);
        }
        return false;
    case StoredAddressUse::Refused:
        // Refused leaves the switch and falls through to the message below.
        break;
    }
    ShowMessage(QStringLiteral("The address \"") + stored
            + QStringLiteral("\" was not opened: only web addresses (http, https, ftp) and e-mail addresses "
                             "are opened from items."),
        vbExclamation, QStringLiteral("Address Not Opened"));
    return false;
}

void frmEdit::GoHome()
{
    // With no home page the address box is cleared and the current page stays as it is.
    if (txtWHome->text().isEmpty()) {
        webList->setEditText(QString());
        return;
    }
    OpenStoredAddress(txtWHome->text());
}

void frmEdit::SearchWeb()
{
    // The tab is switched first so the search appears on a visible page.
    if (SelectedTabKey() != QLatin1String("Web"))
        SelectTab(QStringLiteral("Web"));
    WebBrowser1->GoSearch();
}

void frmEdit::onNavigateComplete(const QString& address)
{
    // The empty page the window leaves for on closing is no visit.
    if (address.isEmpty())
        return;
    webList->setEditText(address);
    // Newest visits go to index 0 and the oldest are trimmed from the end: with 20 entries, a new
    // visit makes 21 and the last one is removed. A repeated address is added again, not moved to
    // the top.
    webList->insertItem(0, address);
    while (webList->count() > kHistoryLimit)
        webList->removeItem(webList->count() - 1);
    // Inserting into an empty list makes the new entry current; say it again.
    webList->setEditText(address);
    // A visited page becomes the home page only when the item has none and AdoptsAsHomePage
    // accepts it; an existing home page is never replaced here.
    if (txtWHome->text().isEmpty() && AdoptsAsHomePage(address))
        txtWHome->setText(address);
    // Only a page that came over a valid https connection shows the padlock.
    sbPadlock->setVisible(WebBrowser1->SecurePage());
}

void frmEdit::SetHomePage()
{
    // The page the browser shows, not an address typed and never visited.
    const QString current = WebBrowser1->LocationURL();
    if (current.isEmpty())
        return;
    IdleGuard idle;
    frmQuery query(this);
    query.setWindowTitle(QStringLiteral("Set Home Site"));
    query.Label1->setText(QStringLiteral("Site Name:"));
    query.Command1->setText(QStringLiteral("Save"));
    // The subject is offered as the site name, or the page title when the subject is empty.
    query.Text1->setText(SubjectT->text().isEmpty() ? WebBrowser1->LocationName() : SubjectT->text());
    query.Text1->selectAll();
    query.exec();
    // Any theMode other than 1 leaves both the home page and the subject unchanged; unlike
    // AddReference, an empty answer is accepted and clears the subject.
    if (query.theMode != 1)
        return;
    txtWHome->setText(current);
    SubjectT->setText(query.theAnswer);
}

void frmEdit::AddReference()
{
    const QString current = WebBrowser1->LocationURL();
    if (current.isEmpty())
        return;
    // Duplicates are found by an exact string match on the stored address, so addresses differing
    // only in a trailing slash count as different references.
    for (int i = 0; i < lstReferences->topLevelItemCount(); ++i) {
        if (lstReferences->topLevelItem(i)->text(1) == current) {
            ShowMessage(QStringLiteral("The reference already exists!"), vbExclamation,
                QStringLiteral("Existing Reference"));
            return;
        }
    }
    IdleGuard idle;
    frmQuery query(this);
    query.setWindowTitle(QStringLiteral("Add Reference"));
    query.Label1->setText(QStringLiteral("Site Name:"));
    query.Command1->setText(QStringLiteral("Add"));
    query.Text1->setText(WebBrowser1->LocationName());
    query.Text1->selectAll();
    query.exec();
    // Cancelling or leaving the name empty adds no row.
    if (query.theMode != 1 || query.theAnswer.isEmpty())
        return;
    // Sorting is switched off before insertion so the new row lands at the end instead of being
    // placed by an earlier header sort.
    SetUnsorted(lstReferences);
    auto* row = new QTreeWidgetItem(lstReferences, { query.theAnswer, current });
    row->setIcon(0, EditorIcons::row(1));
    row->setForeground(1, kLinkBlue);
}

void frmEdit::RemoveReference()
{
    QTreeWidgetItem* row = lstReferences->currentItem();
    // Only a selected current row is removed; deleting a QTreeWidgetItem also takes it out of its
    // tree.
    if (!row || !row->isSelected())
        return;
    delete row;
}

void frmEdit::openReferenceRow(QTreeWidgetItem* row)
{
    const QString url = selectedUrl(lstReferences, row);
    if (url.isEmpty())
        return;
    // The Web tab is selected only for addresses that will be browsed, so a mail or refused
    // address leaves the user on the current tab.
    if (UseOfStoredAddress(TypedAddress(url)) == StoredAddressUse::Browse)
        SelectTab(QStringLiteral("Web"));
    OpenStoredAddress(url);
    ShowPage();
}

void frmEdit::openListRow(QTreeWidgetItem* row)
{
    if (!row)
        row = ListView1->currentItem();
    if (!row || !row->isSelected())
        return;
    // What a double-click does depends on the tab showing the list: Library opens the address,
    // Addresses keeps the value for PasteEmail and goes to the Web page, and Contacts dials it.
    const QString page = SelectedTabKey();
    const QString value = row->text(1);
    if (page == QLatin1String("Library")) {
        if (UseOfStoredAddress(TypedAddress(value)) == StoredAddressUse::Browse)
            SelectTab(QStringLiteral("Web"));
        OpenStoredAddress(value);
    } else if (page == QLatin1String("Addresses")) {
        // PasteEmail later types this value into the focused field.
        EmailAddress = value;
        SelectTab(QStringLiteral("Web"));
    } else if (page == QLatin1String("Contacts")) {
        dialField(value, QStringLiteral("The selected item does not contain a home phone number."));
        // Back to the page the user came from.
        if (!mLastTab.isEmpty())
            SelectTab(mLastTab);
    }
    ShowPage();
}

void frmEdit::dialField(const QString& number, const QString& emptyText)
{
    if (number.isEmpty()) {
        ShowMessage(emptyText, vbExclamation, QStringLiteral("Dialer Error"));
        return;
    }
    // The dialer is optional; without one, a non-empty number does nothing and shows no message.
    if (editorHost().Dialer)
        editorHost().Dialer(number);
}

void frmEdit::WriteMail(const QString& address)
{
    QString error;
    // The mail link carries the item's subject along with the address.
    if (!ShellOpen(MailtoUrl(address, SubjectT->text()), &error, &ReportShellFailure))
        ReportShellFailure(error);
}

bool frmEdit::WebPageIsTarget() const
{
    const QWidget* focus = QApplication::focusWidget();
    // Focus anywhere inside the browser widget counts, even when another tab is selected.
    const bool focused = focus && (focus == WebBrowser1 || WebBrowser1->isAncestorOf(focus));
    return focused || SelectedTabKey() == QLatin1String("Web");
}

void frmEdit::SaveWebPage()
{
    // Saving and printing both refuse while the browser reports its commands disabled.
    if (!WebBrowser1->CommandEnabled()) {
        ShowMessage(QStringLiteral("The Save command is currently disabled."), vbExclamation,
            QStringLiteral("Error"));
        return;
    }
    QString path;
    {
        IdleGuard idle;
        // The suggested file name is the page title plus .html; cancelling yields an empty path
        // and nothing is saved.
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Save File"),
            WebBrowser1->LocationName() + QStringLiteral(".html"),
            QStringLiteral("Web Page, complete (*.html *.htm)"));
    }
    if (!path.isEmpty())
        WebBrowser1->SaveAs(path);
}

void frmEdit::PrintWebPage()
{
    if (!WebBrowser1->CommandEnabled()) {
        ShowMessage(QStringLiteral("The Print command is currently disabled."), vbExclamation,
            QStringLiteral("Error"));
        return;
    }
    // The printer is owned here until the dialog is accepted; on cancel the early return frees it,
    // and otherwise ownership moves to the browser's Print.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    {
        IdleGuard idle;
        QPrintDialog dialog(printer.get(), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    WebBrowser1->Print(std::move(printer));
}

void frmEdit::PasteUsernamePassword()
{
    std::vector<Keystroke> keys { { Keystroke::Text, txtWUsername->text() } };
    // "One" gives one Tab ... "Four" four; with no entry chosen, none.
    for (int i = 0; i <= lstWebTabs->currentIndex(); ++i)
        keys.push_back({ Keystroke::Tab, QString() });
    keys.push_back({ Keystroke::Text, txtWPassword->text() });
    keys.push_back({ Keystroke::Enter, QString() });
    typeCredentials(QStringLiteral("Paste Username and Password"), keys);
}

void frmEdit::PasteUsername()
{
    // The Tab after the user name moves to the next field without submitting; the password's Enter
    // submits the form.
    typeCredentials(QStringLiteral("Paste Username"),
        { { Keystroke::Text, txtWUsername->text() }, { Keystroke::Tab, QString() } });
}

void frmEdit::PastePassword()
{
    typeCredentials(QStringLiteral("Paste Password"),
        { { Keystroke::Text, txtWPassword->text() }, { Keystroke::Enter, QString() } });
}

void frmEdit::PasteEmail()
{
    QWidget* focus = QApplication::focusWidget();
    // Unlike the credential commands, the address is typed into any focused widget of this window,
    // with no site or field check.
    if (!focus || focus->window() != this)
        return;
    SendKeystrokes(focus, { { Keystroke::Text, EmailAddress } });
}

void frmEdit::typeCredentials(const QString& command, const std::vector<Keystroke>& keys)
{
    QWidget* focus = QApplication::focusWidget();
    // Focus must be inside a browser that has a view and is visible, not merely on the Web tab.
    const bool inPage = focus && WebBrowser1->HasView() && WebBrowser1->isVisible()
        && (focus == WebBrowser1 || WebBrowser1->isAncestorOf(focus));
    const QString host = HomeSiteHost(txtWHome->text());
    // An item without a home page gets its own message, because no site can be named in the text.
    if (!inPage || host.isEmpty()) {
        ShowMessage(host.isEmpty()
                ? QStringLiteral(
                    "The item has no home page. The user name and password are typed only into a "
                    "form of the item's home page site on the Web page.")
                : QStringLiteral(
                      "The user name and password are typed only into a form of the item's home page "
                      "site (")
                    + host + QStringLiteral(") on the Web page. Click into the form first."),
            vbExclamation, command);
        return;
    }
    // The script answers asynchronously; the guarded pointers turn null if the window or the
    // focused widget is destroyed before the answer arrives.
    const QPointer<QWidget> target(focus);
    const QPointer<frmEdit> self(this);
    WebBrowser1->Page()->runJavaScript(QLatin1String(kFocusProbe), QWebEngineScript::ApplicationWorld,
        [self, target, keys, command](const QVariant& result) {
            if (!self || !target)
                return;
            // A missing or malformed answer yields empty strings, which fail the site check or the
            // field check below.
            const QStringList probe = result.toStringList();
            const QString page = probe.value(0);
            const QString home = self->txtWHome->text();
            // The site is checked against the address the page reports about itself, not against
            // the address box, which the user may have edited.
            if (!IsHomeSite(page, home)) {
                ShowMessage(QStringLiteral("This page is not on the item's home page site (")
                        + HomeSiteHost(home)
                        + QStringLiteral("). The user name and password were not typed."),
                    vbExclamation, command);
                return;
            }
            // Keys go only into text-taking fields, so a focused button or link is never sent the
            // password.
            if (probe.value(1) != QLatin1String("field")) {
                ShowMessage(QStringLiteral("The keyboard focus is not in a field of the page. Click into the "
                                           "form's first field, then try again."),
                    vbExclamation, command);
                return;
            }
            // The focus may have left the page while the page was asked.
            QWidget* now = QApplication::focusWidget();
            if (now != target.data())
                return;
            // The keys go to the widget that had focus when the command started, after confirming
            // that it still has focus.
            SendKeystrokes(target, keys);
        });
}
