#include "editor/frmEdit.h"

#include "app/FormRegistry.h"
#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modAddress.h"
#include "app/core/modApplication.h"
#include "app/core/modDates.h"
#include "app/core/modMessages.h"
#include "editor/AddressChoice.h"
#include "editor/BrowserFrame.h"
#include "editor/EditorHost.h"
#include "editor/EditorIcons.h"
#include "editor/NotesCommands.h"
#include "editor/NotesFormat.h"
#include "editor/RichTextBox.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "model/clsStyles.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTextCursor>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

namespace {
int px(const QWidget* w, int twips)
{
    return qRound(twips * w->logicalDpiX() / 1440.0);
}

// Kind entries in list order with their pictures: Information and Document
// keep each other's pictures.
const std::pair<QLatin1String, int> kKindEntries[] = { { kKindCritical, 1 }, { kKindWarning, 2 }, { kKindTask, 3 },
    { kKindQuestion, 4 }, { kKindDocument, 6 }, { kKindInformation, 5 }, { kKindWeb, 7 }, { kKindContact, 8 } };

int minutesOf(const QTime& t)
{
    return t.hour() * 60 + t.minute();
}
}

frmEdit::frmEdit(QWidget* parent)
    : QMainWindow(parent)
    , mRecord(std::make_unique<clsItem>())
{
    setObjectName(QStringLiteral("frmEdit"));
    setAttribute(Qt::WA_DeleteOnClose);
    FormRegistry::Register(this);

    buildControls();
    buildMenus();
    connectControls();

    // Load.
    mDeleted = 0;
    ++App().OpenItemWindows;
    if (editorHost().UpdateMenus)
        editorHost().UpdateMenus();

    BuildToolbar();
    // 10850 by 7000 twips, or as much as the toolbar and the property page
    // with a few lines of notes need in this style and font.
    const int pageHeight = menuBar()->sizeHint().height() + Toolbar1->sizeHint().height()
        + TabStrip1->sizeHint().height() + SubjectT->sizeHint().height() + EventFrame->sizeHint().height()
        + ContactFrame->sizeHint().height() + StatusBar1->sizeHint().height() + 200;
    const QSize size(std::max(px(this, 10850), Toolbar1->sizeHint().width() + 24), std::max(px(this, 7000), pageHeight));
    setMinimumSize(px(this, 10850), px(this, 7000));
    resize(size);
    // Centred over the main window, each further window a step lower right.
    QWidget* main = editorHost().mainWindow ? editorHost().mainWindow() : nullptr;
    QRect over = main ? main->frameGeometry() : QRect();
    if (over.isEmpty() && screen())
        over = screen()->availableGeometry();
    const int step = px(this, 300) * App().OpenItemWindows;
    move(over.center() - QPoint(width() / 2, height() / 2) + QPoint(step, step));

    cmbFont->clear();
    cmbFont->addItems(NotesFormat::ScreenFamilies());
    cmbFont->setCurrentIndex(std::max(0, cmbFont->findText(QFontInfo(QApplication::font()).family())));
    cmbSize->clear();
    cmbSize->addItems({ QStringLiteral("6"), QStringLiteral("8"), QStringLiteral("9") });
    for (int size = 10; size <= 128; size += 2)
        cmbSize->addItem(QString::number(size));
    cmbSize->setCurrentIndex(cmbSize->findText(QString::number(QFontInfo(QApplication::font()).pointSize())));
    LoadStyleList();
    new NotesCommands(this);

    tmrMenus = new QTimer(this);
    tmrMenus->setObjectName(QStringLiteral("tmrMenus"));
    tmrMenus->setInterval(250);
    connect(tmrMenus, &QTimer::timeout, this, [this] {
        UpdateEditMenus();
        const double now = Clock::nowDouble();
        sbDate->setText(FormatShortDate(now));
        sbTime->setText(FormatMediumTime(now));
    });
    tmrMenus->start();
    setTabOrders();
}

frmEdit::~frmEdit()
{
    // Deleted without being closed (the program is going away): the item
    // still goes back to the collection.
    Unload();
}

frmEdit* frmEdit::OpenItem(std::unique_ptr<clsItem> item, const QString& emailAddress)
{
    auto* form = new frmEdit;
    const bool fresh = item && item->subject.isEmpty();
    form->mRecord = std::move(item);
    form->m_fresh = fresh;
    form->Init();
    form->EmailAddress = emailAddress;
    form->UpdateCaption();
    form->show();
    // A new item is named first.
    if (fresh && form->SubjectT->isVisibleTo(form))
        form->SubjectT->setFocus();
    return form;
}

void frmEdit::connectControls()
{
    connect(TabStrip1, &QTabBar::tabBarClicked, this, [this](int index) {
        // Clicking the tab already shown still lays the page out again.
        if (index == TabStrip1->currentIndex())
            onTabClicked();
    });
    connect(TabStrip1, &QTabBar::currentChanged, this, [this] {
        if (!m_loading)
            onTabClicked();
    });
    connect(SubjectT, &QLineEdit::textChanged, this, &frmEdit::UpdateCaption);
    SubjectT->installEventFilter(this);
    txtConState->installEventFilter(this);
    imcPriorities->installEventFilter(this);
    connect(cbHasDate, &QCheckBox::clicked, this, &frmEdit::onHasDateClicked);
    connect(cbHasTime, &QCheckBox::clicked, this, &frmEdit::EnableDateTime);
    connect(DateList, &QDateEdit::dateChanged, this, &frmEdit::onDateListChanged);
    connect(TimeList, &QTimeEdit::timeChanged, this, &frmEdit::onTimeListChanged);
    connect(DateEnd, &QDateEdit::dateChanged, this, &frmEdit::onDateEndChanged);
    connect(TimeEnd, &QTimeEdit::timeChanged, this, &frmEdit::onTimeEndChanged);
    connect(imcPriorities, &QComboBox::activated, this, &frmEdit::onPriorityClicked);
    connect(imcFolders, &QComboBox::activated, this, &frmEdit::MarkSelectedFolder);
    // The lists follow the folder that is current, chosen by click or key;
    // the tree being filled anew is no choice.
    connect(tvFolders, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now) {
        if (now && !m_fillingTree)
            LoadItemLists();
    });
    connect(RichTextBox1, &RichTextBox::focusGained, this, [this] { onNotesFocus(true); });
    connect(RichTextBox1, &RichTextBox::focusLost, this, [this] { onNotesFocus(false); });
    connect(RichTextBox1, &QTextEdit::cursorPositionChanged, this, &frmEdit::UpdateFormatState);
    connect(RichTextBox1, &QTextEdit::selectionChanged, this, &frmEdit::UpdateFormatState);
    connect(AddressChoice::attach(webList), &AddressChoice::chosen, this, &frmEdit::NavigateToAddress);
}

void frmEdit::Init()
{
    m_loading = true;
    clsItem& r = *mRecord;

    // 1. The fields the window keeps unchanged.
    EmailAddress.clear();
    mQuickLinkIndex = r.QuickLinkIndex;
    mDone = r.Done;
    mShared = r.ItemShared;
    mItemKey = r.ItemKey;
    mPriority = r.priority;
    mWebTabs = r.WebTabs;
    mDuration = r.xDuration;
    // 2.
    RichTextBox1->setBackColor(r.RichBackground);
    // 3. A shared item is the sharing file's; it is neither copied nor deleted here.
    const bool isPrivate = mShared == 0;
    Menu.value(QStringLiteral("mnuFileDuplicate"))->setEnabled(isPrivate);
    Menu.value(QStringLiteral("mnuFileDelete"))->setEnabled(isPrivate);
    Buttons.value(QStringLiteral("Duplicate"))->setEnabled(isPrivate);
    Buttons.value(QStringLiteral("Delete"))->setEnabled(isPrivate);
    // 4.
    if (r.windowState == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
    // 5.
    TabStrip1->setCurrentIndex(0);
    ShowPage();
    // 6. Folders.
    imcFolders->clear();
    const std::vector<EditorFolder> folders = EditorFolders();
    for (size_t i = 3; i < folders.size(); ++i)
        AddFolderSorted(folders[i].key);
    imcFolders->insertItem(0, EditorIcons::folder(false), QString(kProjectAllFolders));
    SelectFolder(r.Project);
    MarkSelectedFolder();
    // 7. Fixed lists.
    imcPriorities->clear();
    for (const auto& [kind, picture] : kKindEntries)
        imcPriorities->addItem(EditorIcons::kind(picture), QString(kind));
    lstWebTabs->clear();
    lstWebTabs->addItems({ QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four") });
    AdvanceList->clear();
    AdvanceList->addItems(WarningTexts());
    AdvanceList->setCurrentIndex(1);
    RepeatList->clear();
    RepeatList->addItems(RepeatRuleTexts());
    RepeatList->setCurrentIndex(0);
    lstWebTabs->setCurrentIndex(r.WebTabs >= 0 && r.WebTabs < 4 ? r.WebTabs : -1);
    // 8.
    SubjectT->setText(r.subject);
    RichTextBox1->setTextRTF(r.RichString);
    // 9. Empty notes start in the default style (asked without waiting for
    // long notes to be read).
    if (RichTextBox1->document()->isEmpty()) {
        QTextCharFormat f;
        const clsStyles* styles = App().Styles.get();
        if (!styles || styles->count() == 0) {
            // The desktop's font, by the family it resolves to, so that the
            // font box can show it.
            const QFont desktop = QApplication::font();
            f.setFontFamilies({ QFontInfo(desktop).family() });
            f.setFontPointSize(desktop.pointSizeF() > 0 ? desktop.pointSizeF() : QFontInfo(desktop).pointSizeF());
            f.setForeground(QColor(Qt::black));
        } else {
            const clsStyle& first = *styles->Item(1);
            if (!first.Font.isEmpty())
                f.setFontFamilies({ first.Font });
            if (first.Size > 0)
                f.setFontPointSize(first.Size);
            f.setForeground(RichTextBox::ColourFromValue(first.Color));
            RichTextBox1->setBackColor(first.Background);
        }
        QTextCursor cursor(RichTextBox1->document());
        cursor.select(QTextCursor::Document);
        cursor.mergeCharFormat(f);
        cursor.mergeBlockCharFormat(f);
        RichTextBox1->setCurrentCharFormat(f);
        RichTextBox1->MarkUnedited();
        UpdateFormatState();
    }
    // 10. Only the eight kinds are offered; another text leaves none selected.
    imcPriorities->setCurrentIndex(-1);
    for (int i = 0; i < imcPriorities->count(); ++i) {
        if (imcPriorities->itemText(i) == r.priority)
            imcPriorities->setCurrentIndex(i);
    }
    // 11. References.
    SetUnsorted(lstReferences);
    lstReferences->clear();
    for (int i = 1; r.colURLs && i <= r.colURLs->count(); ++i) {
        const clsURL* url = r.colURLs->Item(i);
        auto* row = new QTreeWidgetItem(lstReferences, { url->name, url->url });
        row->setIcon(0, EditorIcons::row(1));
        row->setForeground(1, QColor(0, 0, 255));
    }
    // 12.
    ShowKindIcon();
    // 13-16. Dates seed the pickers even when the item has none.
    if (r.HasDate != 1)
        r.DateStart = Clock::nowDouble();
    QDateTime start(DoubleToDate(r.DateStart), DoubleToTime(r.DateStart));
    // The seed from the clock is a time the user may keep: whole minutes.
    if (r.HasDate != 1)
        start.setTime(QTime(start.time().hour(), start.time().minute()));
    DateList->setDate(start.date());
    TimeList->setTime(start.time());
    if (r.HasDate == 1 && r.hasTime != 1)
        DateEnd->setDate(start.date().addDays(r.xDuration));
    else
        DateEnd->setDate(DateList->date());
    if (r.HasDate == 1 && r.hasTime == 1) {
        const int seconds = start.time().hour() * 3600 + (start.time().minute() + r.xDuration) * 60
            + start.time().second();
        TimeEnd->setTime(QTime(0, 0).addSecs(((seconds % 86400) + 86400) % 86400));
    } else {
        TimeEnd->setTime(TimeList->time());
    }
    m_lastTimeEnd = TimeEnd->time();
    // 17-18.
    RepeatList->setCurrentIndex(std::max(0, RepeatList->findText(r.RepeatType)));
    const int warning = AdvanceList->findText(r.xReminder);
    AdvanceList->setCurrentIndex(warning >= 0 ? warning : 1);
    if (mShared != 0)
        AdvanceList->setCurrentIndex(0);
    // 19.
    txtWHome->setText(r.WebURL);
    txtWUsername->setText(r.WebUsername);
    txtWPassword->setText(r.WebPassword);
    txtContact->setText(r.ContactName);
    txtConStreet->setText(r.ContactStreet);
    txtConCity->setText(r.ContactCity);
    txtConState->setText(r.ContactState);
    txtConZip->setText(r.ContactZip);
    txtPhone->setText(r.ContactPhoneHome);
    txtConPhoneWork->setText(r.ContactPhoneWork);
    txtConPhoneAlt->setText(r.ContactPhoneAlt);
    txtFax->setText(r.ContactPhoneFax);
    txtConPhoneCell->setText(r.ContactPhoneCell);
    txtConPhonePager->setText(r.ContactPhonePager);
    txtEmail->setText(r.ContactEmailHome);
    txtConEmailWork->setText(r.ContactEmailWork);
    txtConEmailAlt->setText(r.ContactEmailAlt);
    // 20-22.
    if (r.ItemTabSelected >= 1 && r.ItemTabSelected <= TabStrip1->count())
        TabStrip1->setCurrentIndex(r.ItemTabSelected - 1);
    WebBrowser1->setOffline(false);
    ShowPage();
    // 24-25.
    Buttons.value(QStringLiteral("Favorite"))->setChecked(r.WebDefault == 1);
    cbHasDate->setChecked(r.HasDate == 1);
    cbHasTime->setChecked(r.hasTime == 1);
    EnableDateTime();
    // 26-27.
    UpdateEditMenus();
    OpenStoredAddress(txtWHome->text(), false);
    UpdateCaption();
    m_loading = false;
    // What the untouched controls give back, to tell a real change at save.
    m_loaded = BuildRecord();
    m_loaded->ItemDate = r.ItemDate;
    // 28. From here on the controls are the only copy of the item; the record
    // as it came is kept only for an Undo of a Delete here.
    m_asOpened = std::move(mRecord);
    m_initialised = true;
}

std::unique_ptr<clsItem> frmEdit::BuildRecord() const
{
    auto item = std::make_unique<clsItem>();
    clsItem& r = *item;
    r.ItemDate = Clock::nowDouble();
    r.ItemShared = mShared;
    r.ItemKey = mItemKey;
    r.QuickLinkIndex = mQuickLinkIndex;
    r.RichBackground = RichTextBox1->BackColor();
    r.HasDate = cbHasDate->isChecked() ? 1 : 0;
    r.hasTime = cbHasTime->isChecked() ? 1 : 0;
    for (int i = 0; i < lstReferences->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lstReferences->topLevelItem(i);
        r.colURLs->Add(row->text(0), row->text(1));
    }
    r.subject = SubjectT->text();
    r.RichString = RichTextBox1->TextRTF();
    r.Project = imcFolders->currentText();
    // A kind the list does not offer is kept as it was.
    r.priority = imcPriorities->currentIndex() >= 0 ? imcPriorities->currentText() : mPriority;
    r.xReminder = AdvanceList->currentText();
    r.RepeatType = RepeatList->currentText();
    if (r.HasDate == 1)
        r.DateStart = DateToDouble(DateList->date());
    if (r.hasTime == 1)
        r.DateStart = DateToDouble(DateList->date(), TimeList->time());
    r.SetNextAlarm();
    r.windowState = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
    r.ItemTabSelected = static_cast<qint16>(TabStrip1->currentIndex() + 1);
    r.WebUsername = txtWUsername->text();
    r.WebPassword = txtWPassword->text();
    r.WebURL = txtWHome->text();
    r.WebTabs = lstWebTabs->currentIndex() >= 0 ? static_cast<qint16>(lstWebTabs->currentIndex()) : mWebTabs;
    r.ContactName = txtContact->text();
    r.ContactStreet = txtConStreet->text();
    r.ContactCity = txtConCity->text();
    r.ContactState = txtConState->text().toUpper();
    r.ContactZip = txtConZip->text();
    r.ContactPhoneHome = txtPhone->text();
    r.ContactPhoneWork = txtConPhoneWork->text();
    r.ContactPhoneAlt = txtConPhoneAlt->text();
    r.ContactPhoneFax = txtFax->text();
    r.ContactPhoneCell = txtConPhoneCell->text();
    r.ContactPhonePager = txtConPhonePager->text();
    r.ContactEmailHome = txtEmail->text();
    r.ContactEmailWork = txtConEmailWork->text();
    r.ContactEmailAlt = txtConEmailAlt->text();
    r.WebDefault = Buttons.value(QStringLiteral("Favorite"))->isChecked() ? 1 : 0;
    r.Done = mDone;
    if (r.HasDate == 1) {
        qint64 duration = 0;
        if (r.hasTime == 1) {
            duration = minutesOf(TimeEnd->time()) - minutesOf(TimeList->time());
            // An end before the start of a stored length runs past midnight;
            // a length of a day or more, which the clock cannot show, stays
            // as it was while the times show it.
            if (duration < 0)
                duration = mDuration > 0 ? duration + 1440 : 0;
            if (mDuration >= 1440 && (mDuration - duration) % 1440 == 0)
                duration = mDuration;
        } else {
            duration = DateList->date().daysTo(DateEnd->date());
        }
        r.xDuration = static_cast<qint16>(std::clamp<qint64>(duration, 0, 32767));
    }
    return item;
}

void frmEdit::SaveRecord(bool keepAsCopy)
{
    std::unique_ptr<clsItem> item = BuildRecord();
    // An item only looked at keeps its change time: stamping it would make
    // this unchanged copy win over a partner's real edit at the next merge.
    if (m_loaded && SameItemContent(*item, *m_loaded))
        item->ItemDate = m_loaded->ItemDate;
    if (!App().Items)
        App().Items = std::make_unique<clsItems>();
    App().Items->Add(std::move(item));
    if (keepAsCopy) {
        mItemKey = NewItemKey();
        mQuickLinkIndex = 0;
        // The copy is new content under a new key.
        m_loaded.reset();
        m_asOpened.reset();
    }
}

QStringList frmEdit::StoredTexts() const
{
    QStringList texts;
    for (const QLineEdit* box : findChildren<QLineEdit*>()) {
        if (box != webList->lineEdit() && box->parent() != cmbFont && box->parent() != cmbSize
            && box->parent() != cmbStyles)
            texts << box->text();
    }
    for (int i = 0; i < lstReferences->topLevelItemCount(); ++i)
        texts << lstReferences->topLevelItem(i)->text(0) << lstReferences->topLevelItem(i)->text(1);
    texts << imcFolders->currentText();
    return texts;
}

void frmEdit::DuplicateRecord()
{
    if (mShared != 0)
        return;
    SaveRecord(true);
}

void frmEdit::DeleteRecord()
{
    if (mShared != 0)
        return;
    const int answer = ShowMessage(QStringLiteral("Are you sure you want to delete the item?"),
        vbYesNo | vbExclamation | vbDefaultButton2, QStringLiteral("Delete Item"));
    if (answer != vbYes)
        return;
    mDeleted = 1;
    close();
}

void frmEdit::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (m_initialised && mDeleted != 1)
        SaveRecord(false);
    // A deleted item that was in the collection can come back by Undo; a new
    // one or a copy made here never was there.
    if (m_initialised && mDeleted == 1 && !m_fresh && m_asOpened && editorHost().ItemDeleted)
        editorHost().ItemDeleted(std::move(m_asOpened));
    tmrMenus->stop();
    // No focus report may reach the window while it is taken apart.
    disconnect(qApp, nullptr, this, nullptr);
    WebBrowser1->Stop();
    WebBrowser1->Blank();
    RichTextBox1->clear();
    --App().OpenItemWindows;
    if (editorHost().UpdateMenus)
        editorHost().UpdateMenus();
}

void frmEdit::closeEvent(QCloseEvent* event)
{
    // The user closing the window may go back to change characters the
    // document cannot store; the program closing it saves what there is.
    if (m_initialised && !m_unloaded && mDeleted != 1 && App().Running && !FormRegistry::Unloading()
        && !ConfirmStorableText(StoredTexts())) {
        event->ignore();
        return;
    }
    Unload();
    event->accept();
}

void frmEdit::keyPressEvent(QKeyEvent* event)
{
    // Esc closes the window as its close box does, once no control wanted
    // it: a drop-down, a completer, a menu or the web page's own pop-up
    // closes first and keeps the key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void frmEdit::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    DoLayout();
}

bool frmEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SubjectT && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            close();
            return true;
        }
    } else if (watched == txtConState && event->type() == QEvent::FocusOut) {
        txtConState->setText(txtConState->text().toUpper());
    } else if (watched == imcPriorities && event->type() == QEvent::FocusOut) {
        ShowKindIcon();
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmEdit::onTabClicked()
{
    UpdateCaption();
    const QString key = SelectedTabKey();
    if (key != QLatin1String("Contacts"))
        mLastTab = key;
    ShowPage();
}

void frmEdit::onHasDateClicked()
{
    EnableDateTime();
}

void frmEdit::onPriorityClicked()
{
    ShowPage();
}

void frmEdit::onNotesFocus(bool gained)
{
    UpdateEditMenus();
    if (gained)
        UpdateFormatState();
}

void frmEdit::EnableDateTime()
{
    const QList<QWidget*> dateLabels = { lblDateStart, lblDateEnd, lblRepeat };
    const QList<QWidget*> timeLabels = { lblTimeStart, lblTimeEnd, lblWarning };
    auto enable = [](const QList<QWidget*>& widgets, bool on) {
        for (QWidget* w : widgets)
            w->setEnabled(on);
    };
    if (cbHasDate->isChecked()) {
        enable({ DateList, RepeatList, AlarmFrame, cbHasTime }, true);
        enable(dateLabels, true);
        if (cbHasTime->isChecked()) {
            TimeList->setEnabled(true);
            AdvanceList->setEnabled(mShared == 0);
            enable(timeLabels, true);
            TimeEnd->setEnabled(true);
            DateEnd->setEnabled(false);
        } else {
            enable({ TimeList, AdvanceList }, false);
            enable(timeLabels, false);
            TimeEnd->setEnabled(false);
            DateEnd->setEnabled(true);
        }
    } else {
        enable({ DateList, RepeatList, DateEnd, TimeEnd }, false);
        enable(dateLabels, false);
        cbHasTime->setChecked(false);
        enable({ AlarmFrame, cbHasTime, TimeList, AdvanceList }, false);
        enable(timeLabels, false);
    }
}

void frmEdit::onDateListChanged()
{
    if (m_loading)
        return;
    DateEnd->setDate(DateList->date());
}

void frmEdit::onTimeListChanged()
{
    if (m_loading)
        return;
    // A time the user sets is whole minutes.
    const QTime t = TimeList->time();
    if (t.second() != 0 || t.msec() != 0) {
        TimeList->setTime(QTime(t.hour(), t.minute()));
        return;
    }
    TimeEnd->setTime(TimeList->time());
}

void frmEdit::onDateEndChanged()
{
    if (m_loading)
        return;
    if (DateEnd->date() < DateList->date())
        DateList->setDate(DateEnd->date());
}

void frmEdit::onTimeEndChanged()
{
    // An end that already lay before the start ran past midnight, as the
    // save reads it; moved on that side it still does, and the start stays.
    const bool pastMidnight = m_lastTimeEnd < TimeList->time();
    m_lastTimeEnd = TimeEnd->time();
    if (m_loading)
        return;
    if (TimeEnd->time() < TimeList->time() && !pastMidnight)
        TimeList->setTime(TimeEnd->time());
}

void frmEdit::UpdateCaption()
{
    const QString page = SelectedTabKey();
    QString caption;
    if (page != QLatin1String("Web") && page != QLatin1String("Library")) {
        caption = SubjectT->text();
    } else {
        caption = WebBrowser1->LocationName().isEmpty() ? SubjectT->text() : WebBrowser1->LocationName();
        if (!EmailAddress.isEmpty())
            caption += QStringLiteral(" (F9=") + EmailAddress + QLatin1Char(')');
    }
    setWindowTitle(caption);
}

void frmEdit::ShowKindIcon()
{
    const QIcon icon = EditorIcons::kindOf(imcPriorities->currentText());
    if (!icon.isNull())
        setWindowIcon(icon);
}

void frmEdit::AddFolderSorted(const QString& name)
{
    int at = imcFolders->count();
    for (int i = 0; i < imcFolders->count(); ++i) {
        // Character codes decide, as the folder tree does.
        if (QString::compare(imcFolders->itemText(i), name, Qt::CaseSensitive) > 0) {
            at = i;
            break;
        }
    }
    imcFolders->insertItem(at, EditorIcons::folder(false), name);
}

void frmEdit::SelectFolder(const QString& project)
{
    imcFolders->setCurrentIndex(0);
    const int index = imcFolders->findText(project, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        imcFolders->setCurrentIndex(index);
}

void frmEdit::MarkSelectedFolder()
{
    for (int i = 1; i < imcFolders->count(); ++i) {
        const bool open = i == imcFolders->currentIndex();
        if (imcFolders->itemData(i, Qt::UserRole + 1).toBool() != open) {
            imcFolders->setItemIcon(i, EditorIcons::folder(open));
            imcFolders->setItemData(i, open, Qt::UserRole + 1);
        }
    }
}
