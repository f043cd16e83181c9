// The editor's controls: building them, placing them per page and the
// folder tree and lists of the address book pages.
#include "editor/frmEdit.h"

#include "app/core/AppState.h"
#include "editor/BrowserFrame.h"
#include "editor/EditorHost.h"
#include "editor/EditorIcons.h"
#include "editor/EditorLists.h"
#include "editor/RichTextBox.h"
#include "mainwindow/ClickLabel.h"
#include "model/clsItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QScopedValueRollback>
#include <QTreeWidget>

#include <algorithm>

namespace {
// Window lengths are given in twips, 1/1440 inch.
int px(const QWidget* w, int twips)
{
    // Converts twips to pixels at the window's horizontal logical DPI, rounding to the nearest
    // pixel; at 96 DPI, 1440 twips give 96 pixels and 25 twips give 1.67, rounded to 2.
    return qRound(twips * w->logicalDpiX() / 1440.0);
}
// The inverse of px, used to read widget sizes back into twips; because both directions round, a
// round trip can differ by a twip or a pixel.
int tw(const QWidget* w, int pixels)
{
    return qRound(pixels * 1440.0 / w->logicalDpiX());
}

// Every edit box gets its object name and tooltip here; the parent widget owns it, so callers
// never delete it.
QLineEdit* lineEdit(QWidget* parent, const char* name, const char* tip)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(QLatin1String(tip));
    return e;
}

// Plain label with an object name, owned by its parent.
QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// A label that acts as a link (the phone and e-mail labels, "Home Page").
QLabel* linkLabel(QWidget* parent, const char* name, const QString& text)
{
    // Shown blue, underlined and with a hand cursor so it reads as a link; plain-text format keeps
    // the caption from being taken as rich text.
    auto* l = new ClickLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    l->setPalette(palette);
    QFont font = l->font();
    font.setUnderline(true);
    l->setFont(font);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// Two-column flat list: no root decoration, uniform row heights, whole-row focus and clickable
// headers, so a column can be sorted by a click.
QTreeWidget* listView(QWidget* parent, const char* name)
{
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setColumnCount(2);
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(true);
    l->setAllColumnsShowFocus(true);
    l->header()->setSectionsClickable(true);
    return l;
}

// Each row is a page key and its tooltip; the key is both the caption and the tab data, and
// SelectedTabKey, SelectTab, ShowPage and DoLayout all match pages against these exact strings.
const char* const kTabs[7][2] = {
    { "Properties", "Item properties" },
    { "Notes", "Full-window Notes field for composing text" },
    { "Web", "Web Browser for navigating the World Wide Web" },
    { "Library", "Items Home Pages List - double-click an entry to open it in browser" },
    { "References", "Web References for this item - double-click a reference to open it in browser" },
    { "Addresses", "Address Book - select an addess, then press F9 to paste wherever desired" },
    { "Contacts", "Contacts - double-click an item to dial" },
};
}

void frmEdit::buildControls()
{
    // The central area has no layout; DoLayout places every child with absolute geometry, so a new
    // control here must also be placed there.
    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("editArea"));
    setCentralWidget(m_area);

    TabStrip1 = new QTabBar(m_area);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    TabStrip1->setExpanding(false);
    TabStrip1->setDrawBase(true);
    for (int i = 0; i < 7; ++i) {
        // Icon numbers start at 1, so the first page, Properties, gets icon 1.
        const int index = TabStrip1->addTab(EditorIcons::tab(i + 1), QLatin1String(kTabs[i][0]));
        // The key goes into the tab data as well as the caption, so lookups keep working on the
        // data even if the caption text is changed.
        TabStrip1->setTabData(index, QLatin1String(kTabs[i][0]));
        TabStrip1->setTabToolTip(index, QLatin1String(kTabs[i][1]));
    }

    lblSubject = label(m_area, "lblSubject", QStringLiteral("Subject:"));
    SubjectT = lineEdit(m_area, "SubjectT", "Item topic, company name, heading, etc.");
    imcFolders = new QComboBox(m_area);
    imcFolders->setObjectName(QStringLiteral("imcFolders"));
    imcFolders->setMinimumContentsLength(14);
    imcFolders->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    imcPriorities = new QComboBox(m_area);
    imcPriorities->setObjectName(QStringLiteral("imcPriorities"));
    imcPriorities->setMinimumContentsLength(11);
    imcPriorities->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    lblURL = label(m_area, "lblURL", QStringLiteral("Address:"));
    webList = new QComboBox(m_area);
    webList->setObjectName(QStringLiteral("webList"));
    // Editable so an address can be typed; NoInsert keeps Enter from adding the typed text to the
    // list as a new entry.
    webList->setEditable(true);
    webList->setInsertPolicy(QComboBox::NoInsert);
    webList->setToolTip(QStringLiteral("Web Address"));
    WebBrowser1 = new BrowserFrame(m_area);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));

    RichTextBox1 = new RichTextBox(m_area);
    RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));

    buildPropertyFrames(m_area);

    lstReferences = listView(m_area, "lstReferences");
    lstReferences->setHeaderLabels({ QStringLiteral("Reference"), QStringLiteral("URL") });
    ListView1 = listView(m_area, "ListView1");
    tvFolders = new QTreeWidget(m_area);
    tvFolders->setObjectName(QStringLiteral("tvFolders"));
    tvFolders->setHeaderHidden(true);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // The browser status label takes the stretchable left part of the bar, while the padlock, date
    // and time sit at its right as permanent widgets.
    sbBrowserStatus = label(StatusBar1, "sbBrowserStatus", QString());
    sbPadlock = label(StatusBar1, "sbPadlock", QString());
    sbPadlock->setPixmap(EditorIcons::padlock().pixmap(16, 16));
    // The padlock starts hidden and is only shown when some other code makes it visible.
    sbPadlock->setVisible(false);
    sbDate = label(StatusBar1, "sbDate", QString());
    sbTime = label(StatusBar1, "sbTime", QString());
    StatusBar1->addWidget(sbBrowserStatus, 1);
    StatusBar1->addPermanentWidget(sbPadlock);
    StatusBar1->addPermanentWidget(sbDate);
    StatusBar1->addPermanentWidget(sbTime);
    setStatusBar(StatusBar1);
}

void frmEdit::buildPropertyFrames(QWidget* area)
{
    // Date frame: its check box is its heading.
    EventFrame = new QGroupBox(area);
    EventFrame->setObjectName(QStringLiteral("EventFrame"));
    cbHasDate = new QCheckBox(QStringLiteral("Date"), EventFrame);
    cbHasDate->setObjectName(QStringLiteral("cbHasDate"));
    DateList = new QDateEdit(EventFrame);
    DateList->setObjectName(QStringLiteral("DateList"));
    DateList->setToolTip(QStringLiteral("Starting Date"));
    DateEnd = new QDateEdit(EventFrame);
    DateEnd->setObjectName(QStringLiteral("DateEnd"));
    DateEnd->setToolTip(QStringLiteral("Ending Date"));
    // The system's short date, always with four-digit years.
    QString dateFormat = QLocale().dateFormat(QLocale::ShortFormat);
    // Forces four-digit years into the locale's short format; for example "M/d/yy" becomes
    // "M/d/yyyy", while a format already holding "yyyy" is left as it is so it never turns into
    // "yyyyyyyy".
    if (!dateFormat.contains(QLatin1String("yyyy")))
        dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    for (QDateEdit* d : { DateList, DateEnd }) {
        d->setCalendarPopup(true);
        // Both date boxes accept only dates from 1 January 1753 to 31 December 9999.
        d->setDateRange(QDate(1753, 1, 1), QDate(9999, 12, 31));
        d->setDisplayFormat(dateFormat);
    }
    RepeatList = new QComboBox(EventFrame);
    RepeatList->setObjectName(QStringLiteral("RepeatList"));
    RepeatList->setToolTip(QStringLiteral("Time to increment due date by when marked as done"));
    lblDateStart = label(EventFrame, "lblDateStart", QStringLiteral("Start"));
    lblDateEnd = label(EventFrame, "lblDateEnd", QStringLiteral("End"));
    lblRepeat = label(EventFrame, "lblRepeat", QStringLiteral("Repeat"));
    // Check box across the top, then Start, End and Repeat rows; the stretch on row 4 keeps the
    // rows packed at the top when the frame is taller.
    auto* eventGrid = new QGridLayout(EventFrame);
    eventGrid->addWidget(cbHasDate, 0, 0, 1, 2);
    eventGrid->addWidget(lblDateStart, 1, 0);
    eventGrid->addWidget(DateList, 1, 1);
    eventGrid->addWidget(lblDateEnd, 2, 0);
    eventGrid->addWidget(DateEnd, 2, 1);
    eventGrid->addWidget(lblRepeat, 3, 0);
    eventGrid->addWidget(RepeatList, 3, 1);
    eventGrid->setRowStretch(4, 1);

    // Time frame.
    AlarmFrame = new QGroupBox(area);
    AlarmFrame->setObjectName(QStringLiteral("AlarmFrame"));
    cbHasTime = new QCheckBox(QStringLiteral("Time"), AlarmFrame);
    cbHasTime->setObjectName(QStringLiteral("cbHasTime"));
    TimeList = new QTimeEdit(AlarmFrame);
    TimeList->setObjectName(QStringLiteral("TimeList"));
    TimeList->setToolTip(QStringLiteral("Starting Time"));
    TimeEnd = new QTimeEdit(AlarmFrame);
    TimeEnd->setObjectName(QStringLiteral("TimeEnd"));
    TimeEnd->setToolTip(QStringLiteral("Ending Time"));
    for (QTimeEdit* t : { TimeList, TimeEnd })
        t->setDisplayFormat(QStringLiteral("hh:mm AP"));
    AdvanceList = new QComboBox(AlarmFrame);
    AdvanceList->setObjectName(QStringLiteral("AdvanceList"));
    AdvanceList->setToolTip(QStringLiteral("Time in advance of actual due time to display warning"));
    AdvanceList->setMinimumContentsLength(10);
    RepeatList->setMinimumContentsLength(11);
    lblTimeStart = label(AlarmFrame, "lblTimeStart", QStringLiteral("Start"));
    lblTimeEnd = label(AlarmFrame, "lblTimeEnd", QStringLiteral("End"));
    lblWarning = label(AlarmFrame, "lblWarning", QStringLiteral("Warning"));
    auto* alarmGrid = new QGridLayout(AlarmFrame);
    alarmGrid->addWidget(cbHasTime, 0, 0, 1, 2);
    alarmGrid->addWidget(lblTimeStart, 1, 0);
    alarmGrid->addWidget(TimeList, 1, 1);
    alarmGrid->addWidget(lblTimeEnd, 2, 0);
    alarmGrid->addWidget(TimeEnd, 2, 1);
    alarmGrid->addWidget(lblWarning, 3, 0);
    alarmGrid->addWidget(AdvanceList, 3, 1);
    alarmGrid->setRowStretch(4, 1);

    // Web frame.
    WebFrame = new QGroupBox(QStringLiteral("Web"), area);
    WebFrame->setObjectName(QStringLiteral("WebFrame"));
    lblWebHome = linkLabel(WebFrame, "lblWebHome", QStringLiteral("Home Page"));
    txtWHome = lineEdit(WebFrame, "txtWHome", "Item Home Page web address");
    txtWUsername = lineEdit(WebFrame, "txtWUsername", "Username - press F3 to paste this value wherever desired");
    txtWPassword = lineEdit(WebFrame, "txtWPassword", "Password - press F4 to paste this value wherever desired");
    lstWebTabs = new QComboBox(WebFrame);
    lstWebTabs->setObjectName(QStringLiteral("lstWebTabs"));
    lstWebTabs->setToolTip(QStringLiteral("Tabs separating Username and Password when F2 is pressed"));
    auto* webGrid = new QGridLayout(WebFrame);
    webGrid->addWidget(lblWebHome, 0, 0);
    webGrid->addWidget(txtWHome, 0, 1, 1, 2);
    webGrid->addWidget(label(WebFrame, "lblUsername", QStringLiteral("Username")), 1, 0);
    webGrid->addWidget(txtWUsername, 1, 1, 1, 2);
    webGrid->addWidget(label(WebFrame, "lblPassword", QStringLiteral("Password")), 2, 0);
    // Masked as the list masks it; the eye button shows it while checked.
    txtWPassword->setEchoMode(QLineEdit::Password);
    auto* showPassword = new QToolButton(WebFrame);
    showPassword->setObjectName(QStringLiteral("cmdShowPassword"));
    showPassword->setCheckable(true);
    showPassword->setText(QStringLiteral("Show"));
    showPassword->setToolTip(QStringLiteral("Show the password"));
    // The button never takes focus, so the keyboard tab chain set in setTabOrders is not
    // interrupted by it.
    showPassword->setFocusPolicy(Qt::NoFocus);
    // The lambda's context object is the password box, so the connection is dropped together with
    // that box.
    connect(showPassword, &QToolButton::toggled, txtWPassword, [this](bool on) {
        txtWPassword->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    webGrid->addWidget(txtWPassword, 2, 1);
    webGrid->addWidget(showPassword, 2, 2);
    webGrid->addWidget(label(WebFrame, "lblTabs", QStringLiteral("Tabs")), 3, 0);
    auto* tabsRow = new QHBoxLayout;
    tabsRow->addWidget(lstWebTabs);
    tabsRow->addWidget(label(WebFrame, "lblTabsAfter", QStringLiteral("between username and password")));
    tabsRow->addStretch();
    // The Tabs row spans the edit column and the button column, so the combo and its trailing
    // caption line up with the boxes above.
    webGrid->addLayout(tabsRow, 3, 1, 1, 2);
    webGrid->setColumnStretch(1, 1);
    webGrid->setRowStretch(4, 1);

    // Contact frame: name and address on the left, phones in the middle,
    // e-mail addresses on the right.
    ContactFrame = new QGroupBox(QStringLiteral("Contact"), area);
    ContactFrame->setObjectName(QStringLiteral("ContactFrame"));
    txtContact = lineEdit(ContactFrame, "txtContact", "Contact Name - usally a personal name");
    txtConStreet = lineEdit(ContactFrame, "txtConStreet", "Street Address");
    txtConCity = lineEdit(ContactFrame, "txtConCity", "City");
    txtConState = lineEdit(ContactFrame, "txtConState", "State");
    txtConZip = lineEdit(ContactFrame, "txtConZip", "Zip Code");
    txtPhone = lineEdit(ContactFrame, "txtPhone", "Home Phone Number");
    txtConPhoneWork = lineEdit(ContactFrame, "txtConPhoneWork", "Work Phone Number");
    txtConPhoneAlt = lineEdit(ContactFrame, "txtConPhoneAlt", "Alternate Phone Number");
    txtFax = lineEdit(ContactFrame, "txtFax", "Fax Number");
    txtConPhoneCell = lineEdit(ContactFrame, "txtConPhoneCell", "Cellular Number");
    txtConPhonePager = lineEdit(ContactFrame, "txtConPhonePager", "Pager Number");
    txtEmail = lineEdit(ContactFrame, "txtEmail", "Home Email Address");
    txtConEmailWork = lineEdit(ContactFrame, "txtConEmailWork", "Work Email Address");
    txtConEmailAlt = lineEdit(ContactFrame, "txtConEmailAlt", "Alternate Email Address");

    // Name and address on the left, the six phones in two columns beside
    // them, the three e-mail addresses along the bottom.
    auto* grid = new QGridLayout(ContactFrame);
    grid->addWidget(label(ContactFrame, "lblName", QStringLiteral("Name")), 0, 0);
    grid->addWidget(txtContact, 0, 1);
    grid->addWidget(label(ContactFrame, "lblStreet", QStringLiteral("Street")), 1, 0);
    grid->addWidget(txtConStreet, 1, 1);
    grid->addWidget(label(ContactFrame, "lblCSZ", QStringLiteral("CSZ")), 2, 0);
    auto* csz = new QHBoxLayout;
    // City, state and zip share the row in the ratio 3:1:2.
    csz->addWidget(txtConCity, 3);
    csz->addWidget(txtConState, 1);
    csz->addWidget(txtConZip, 2);
    grid->addLayout(csz, 2, 1);
    const struct
    {
        const char* name;
        const char* text;
        QLineEdit* box;
    } links[] = {
        { "lblPhone", "Phone (h)", txtPhone },
        { "lblPhoneWork", "Phone (w)", txtConPhoneWork },
        { "lblPhoneAlt", "Phone (a)", txtConPhoneAlt },
        { "lblFax", "Fax", txtFax },
        { "lblPhoneCell", "Cell", txtConPhoneCell },
        { "lblPhonePager", "Pager", txtConPhonePager },
        { "lblEmail", "Email (h)", txtEmail },
        { "lblEmailWork", "Email (w)", txtConEmailWork },
        { "lblEmailAlt", "Email (a)", txtConEmailAlt },
    };
    for (int i = 0; i < 9; ++i) {
        // Phones (i 0 to 5) fill rows 0 to 2 in two column pairs, and e-mails (i 6 to 8) fill row
        // 3 from the left; for example i=4 (Cell) lands at row 1, label column 4, and i=7 (Email
        // w) at row 3, label column 2.
        const int row = i < 6 ? i % 3 : 3;
        const int col = i < 6 ? 2 + (i / 3) * 2 : (i - 6) * 2;
        grid->addWidget(linkLabel(ContactFrame, links[i].name, QLatin1String(links[i].text)), row, col);
        grid->addWidget(links[i].box, row, col + 1);
    }
    // Only the edit-box columns 1, 3 and 5 stretch, in the ratio 3:2:2, so the link labels keep
    // their natural width.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);
    grid->setColumnStretch(5, 2);
}

void frmEdit::setTabOrders()
{
    // The keyboard focus order, from the subject through the contact, web and date fields to the
    // combos, browser and tab strip.
    const QList<QWidget*> order = { SubjectT, webList, RichTextBox1, txtContact, txtConStreet, txtConCity,
        txtConState, txtConZip, txtPhone, txtConPhoneWork, txtConPhoneAlt, txtFax, txtConPhoneCell,
        txtConPhonePager, txtEmail, txtConEmailWork, txtConEmailAlt, txtWHome, txtWUsername, txtWPassword, DateList,
        RepeatList, TimeList, AdvanceList, imcFolders, imcPriorities, WebBrowser1, TabStrip1 };
    // Chains each widget to the next; with n widgets this makes n-1 links.
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

QString frmEdit::SelectedTabKey() const
{
    // Returns an empty key when the strip has no current tab (index -1); ShowPage then only lays
    // out, and DoLayout places no page-specific controls.
    return TabStrip1->currentIndex() >= 0 ? TabStrip1->tabData(TabStrip1->currentIndex()).toString() : QString();
}

void frmEdit::SelectTab(const QString& key)
{
    // An unknown key leaves the current tab unchanged.
    for (int i = 0; i < TabStrip1->count(); ++i) {
        if (TabStrip1->tabData(i).toString() == key) {
            TabStrip1->setCurrentIndex(i);
            return;
        }
    }
}

void frmEdit::ShowPage()
{
    // Lays out once before the visibility changes and again after them, as the controls each page
    // shows depend on the selected key.
    DoLayout();
    const QString key = SelectedTabKey();
    const QList<QWidget*> frames = { EventFrame, AlarmFrame, WebFrame, ContactFrame };
    auto showFrames = [&](bool on) {
        for (QWidget* f : frames)
            f->setVisible(on);
    };
    if (key == QLatin1String("Properties") || key == QLatin1String("Notes")) {
        ShowTextButtons();
        // Properties and Notes share the notes box; only Properties shows the four property
        // frames.
        showFrames(key == QLatin1String("Properties"));
        ListView1->hide();
        lstReferences->hide();
        tvFolders->hide();
        lblSubject->show();
        SubjectT->show();
        RichTextBox1->show();
        lblURL->hide();
        WebBrowser1->hide();
        webList->hide();
        if (key == QLatin1String("Properties"))
            EnableDateTime();
    } else if (key == QLatin1String("Web")) {
        ShowBrowserButtons();
        showFrames(false);
        ListView1->hide();
        lstReferences->hide();
        tvFolders->hide();
        lblSubject->show();
        SubjectT->show();
        RichTextBox1->hide();
        lblURL->show();
        WebBrowser1->show();
        webList->show();
    } else if (key == QLatin1String("References")) {
        ShowBrowserButtons();
        // Resets the header captions on each visit to the References page.
        lstReferences->setHeaderLabels({ QStringLiteral("Reference"), QStringLiteral("URL") });
        showFrames(false);
        tvFolders->hide();
        ListView1->hide();
        lstReferences->show();
        lblSubject->show();
        SubjectT->show();
        RichTextBox1->hide();
        lblURL->hide();
        webList->hide();
        WebBrowser1->hide();
    } else if (key == QLatin1String("Library") || key == QLatin1String("Addresses")
        || key == QLatin1String("Contacts")) {
        ShowBrowserButtons();
        if (key == QLatin1String("Library"))
            ListView1->setHeaderLabels({ QStringLiteral("Site"), QStringLiteral("URL") });
        else if (key == QLatin1String("Addresses"))
            ListView1->setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Email") });
        else
            ListView1->setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Phone") });
        showFrames(false);
        tvFolders->show();
        ListView1->show();
        lstReferences->hide();
        // The folder tree must be filled first: LoadItemLists reads the tree's current item to
        // choose the rows.
        LoadFolderTree();
        LoadItemLists();
        lblSubject->show();
        SubjectT->show();
        RichTextBox1->hide();
        lblURL->hide();
        webList->hide();
        WebBrowser1->hide();
    } else {
        // For an unknown or empty key nothing is shown or hidden; only the layout is refreshed.
        DoLayout();
        return;
    }
    DoLayout();
}

void frmEdit::DoLayout()
{
    // A minimized window has no useful area size, and before buildControls there is no area to
    // place controls in.
    if (isMinimized() || !m_area)
        return;
    // The window's lengths in twips; "width" is the outer width, about the
    // area's width plus the frame.
    const int width = tw(this, m_area->width()) + 125;
    const int innerHeight = tw(this, m_area->height());
    auto place = [this](QWidget* w, int left, int top, int wdt, int hgt) {
        w->setGeometry(px(this, left), px(this, top), std::max(0, px(this, wdt)), std::max(0, px(this, hgt)));
    };
    auto height = [this](QWidget* w) { return tw(this, w->sizeHint().height()); };
    auto widthOf = [this](QWidget* w) { return tw(this, w->sizeHint().width()); };

    const int tabTop = 0;
    const int tabHeight = height(TabStrip1);
    place(TabStrip1, 25, tabTop, width - 150 - 25, tabHeight);

    // The subject row sits at least 425 twips down, or 60 below the tab strip if the strip is
    // taller; a 30-pixel strip at 96 DPI (450 twips) puts it at 510.
    const int subjectTop = tabTop + std::max(425, tabHeight + 60);
    const int subjectHeight = height(SubjectT);
    const int labelWidth = widthOf(lblSubject);
    place(lblSubject, 5 + 25, subjectTop + 50, labelWidth, height(lblSubject));
    const int subjectLeft = 5 + 25 + labelWidth + 75;

    // The two combos sit 19 twips above the subject box.
    const int comboTop = subjectTop - 19;
    const int prioritiesWidth = widthOf(imcPriorities);
    const int foldersWidth = widthOf(imcFolders);
    // Priorities is right-aligned 150 twips from the right edge and folders sits 75 twips to its
    // left; with width 12125 and combos of 1500 and 1800 twips, priorities starts at 10475 and
    // folders at 8600.
    const int prioritiesLeft = width - 150 - prioritiesWidth;
    const int foldersLeft = prioritiesLeft - 75 - foldersWidth;
    place(imcPriorities, prioritiesLeft, comboTop, prioritiesWidth, height(imcPriorities));
    place(imcFolders, foldersLeft, comboTop, foldersWidth, height(imcFolders));
    // The subject box fills the space from its label to 75 twips before the folder combo.
    place(SubjectT, subjectLeft, subjectTop, foldersLeft - 75 - subjectLeft, subjectHeight);

    const int webListTop = subjectTop + subjectHeight + 35;
    const int webListHeight = height(webList);
    place(webList, subjectLeft, webListTop, width - subjectLeft - 150, webListHeight);
    const int urlWidth = widthOf(lblURL);
    // The address label is right-aligned to end 75 twips before the address box, which starts
    // where the subject box starts.
    place(lblURL, subjectLeft - 75 - urlWidth, webListTop + 50, urlWidth, height(lblURL));

    const int browserTop = webListTop + webListHeight + 55;
    // The status bar lies outside the area, so the bottom edge is only 25 twips above the area's
    // own height.
    const int bottom = innerHeight - 25; // the status bar sits below the area
    // The browser is always given a place, whichever page is shown; ShowPage decides whether it is
    // visible.
    place(WebBrowser1, 25, browserTop, width - 25 - 150, bottom - browserTop);

    const QString key = SelectedTabKey();
    const int belowSubject = subjectTop + subjectHeight + 75;
    if (key == QLatin1String("References")) {
        // References list spans from 15 twips to 155 twips short of the outer width.
        const int listWidth = width - 150 - 15 + 10;
        place(lstReferences, 15, belowSubject, listWidth, bottom - belowSubject);
        // First column takes half the list width; the second takes the rest less 350 twips,
        // clamped at zero.
        const int first = listWidth / 2;
        lstReferences->setColumnWidth(0, px(this, first));
        lstReferences->setColumnWidth(1, px(this, std::max(0, listWidth - first - 350)));
    } else if (key == QLatin1String("Properties")) {
        const int framesTop = subjectTop + subjectHeight + 50;
        const int eventWidth = widthOf(EventFrame);
        const int alarmWidth = widthOf(AlarmFrame);
        // The three frames in the top row share the tallest one's height; Date and Time keep their
        // preferred widths and Web takes whatever remains.
        const int framesHeight = std::max({ height(EventFrame), height(AlarmFrame), height(WebFrame) });
        const int alarmLeft = 25 + eventWidth + 75;
        const int webLeft = alarmLeft + alarmWidth + 75;
        const int webWidth = width - 150 - webLeft;
        place(EventFrame, 25, framesTop, eventWidth, framesHeight);
        place(AlarmFrame, alarmLeft, framesTop, alarmWidth, framesHeight);
        place(WebFrame, webLeft, framesTop, webWidth, framesHeight);
        const int contactTop = framesTop + framesHeight + 25;
        const int contactHeight = height(ContactFrame);
        // The contact frame spans from the left edge to the Web frame's right edge, which is width
        // - 175.
        place(ContactFrame, 25, contactTop, webLeft + webWidth - 25, contactHeight);
        const int notesTop = contactTop + contactHeight + 25;
        // Notes fill the rest of the Properties page below the contact frame.
        place(RichTextBox1, 15, notesTop, width - 15 - 125 - 15, bottom - notesTop);
    } else if (key == QLatin1String("Notes")) {
        place(RichTextBox1, 15, belowSubject, width - 15 - 125 - 15, bottom - belowSubject);
    } else if (key == QLatin1String("Library") || key == QLatin1String("Addresses")
        || key == QLatin1String("Contacts")) {
        const int treeWidth
            = editorHost().folderTreeWidth ? tw(this, editorHost().folderTreeWidth()) : 2500;
        const int listHeight = bottom - belowSubject;
        place(tvFolders, 15, belowSubject, treeWidth, listHeight);
        // The list starts 75 twips to the right of the folder tree.
        const int listLeft = 15 + treeWidth + 5 * 15;
        const int listWidth = width - 150 - listLeft + 10;
        place(ListView1, listLeft, belowSubject, listWidth, listHeight);
        const int first = listWidth / 2;
        ListView1->setColumnWidth(0, px(this, first));
        ListView1->setColumnWidth(1, px(this, std::max(0, listWidth - first - 350)));
    }
}

void frmEdit::LoadFolderTree()
{
    // m_fillingTree is true while the tree is rebuilt and goes back to its earlier value when the
    // function returns.
    const QScopedValueRollback filling(m_fillingTree, true);
    // Clearing deletes the previous items, so any pointers to them become invalid.
    tvFolders->clear();
    const std::vector<EditorFolder> nodes = EditorFolders();
    std::vector<QTreeWidgetItem*> items;
    items.reserve(nodes.size());
    for (const EditorFolder& node : nodes) {
        auto* item = new QTreeWidgetItem({ node.key });
        item->setData(0, Qt::UserRole, node.key);
        item->setIcon(0, EditorIcons::folder(false));
        items.push_back(item);
    }
    // parent is a 1-based index into nodes; 0, an index out of range, or a node naming itself
    // leaves the node top-level. For example, nodes[2].parent == 1 makes it a child of items[0].
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int parent = nodes[i].parent;
        if (parent > 0 && parent <= static_cast<int>(items.size()) && static_cast<size_t>(parent - 1) != i)
            items[static_cast<size_t>(parent - 1)]->addChild(items[i]);
    }
    for (QTreeWidgetItem* item : items) {
        // Only nodes without a parent are added at top level; top-level items keep the order
        // EditorFolders returned, while children are sorted by name.
        if (!item->parent()) {
            tvFolders->addTopLevelItem(item);
            item->sortChildren(0, Qt::AscendingOrder);
        }
    }
    for (QTreeWidgetItem* item : items)
        item->sortChildren(0, Qt::AscendingOrder);
    // Expansion is applied after every item is in the tree, as QTreeWidgetItem::setExpanded has
    // effect only on items inside a view.
    for (size_t i = 0; i < nodes.size(); ++i)
        items[i]->setExpanded(nodes[i].expanded);

    // The first node is selected by default; with no nodes nothing is selected, and LoadItemLists
    // then leaves the list empty.
    QTreeWidgetItem* selected = items.empty() ? nullptr : items.front();
    const QString folder = imcFolders->currentText();
    // A folder combo showing a folder name selects the node whose key equals it; "All Folders", or
    // a name with no match, keeps the default.
    if (folder != QLatin1String("All Folders")) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].key == folder) {
                selected = items[i];
                break;
            }
        }
    }
    if (selected)
        tvFolders->setCurrentItem(selected);
}

void frmEdit::LoadItemLists()
{
    ListView1->clear();
    // The list is made unsorted while filling so each row is appended in order; it is sorted once
    // after the loop.
    SetUnsorted(ListView1);
    const QString key = SelectedTabKey();
    ItemListPage page = ItemListPage::Library;
    // The row icon number follows the page: 1 for Library, 4 for Addresses, 6 for Contacts; any
    // other key is treated as Library.
    int picture = 1;
    if (key == QLatin1String("Addresses")) {
        page = ItemListPage::Addresses;
        picture = 4;
    } else if (key == QLatin1String("Contacts")) {
        page = ItemListPage::Contacts;
        picture = 6;
    }
    QTreeWidgetItem* node = tvFolders->currentItem();
    // With no current folder, the list stays empty.
    if (!node)
        return;
    const QString nodeKey = node->data(0, Qt::UserRole).toString();
    for (const ItemListRow& row : BuildItemListRows(App().Items.get(), page, nodeKey)) {
        auto* item = new QTreeWidgetItem(ListView1, { row.text, row.detail });
        item->setIcon(0, EditorIcons::row(picture));
        // The detail column (URL, e-mail or phone) is shown in blue.
        item->setForeground(1, QColor(0, 0, 255));
        // Favourite rows are bold in both columns.
        if (row.favourite) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
            item->setFont(1, f);
        }
    }
    // One sort by the first column after all rows are in; SetUnsorted leaves the header clickable
    // for later sorting by another column.
    ListView1->sortItems(0, Qt::AscendingOrder);
}
