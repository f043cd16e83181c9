/*
 * Builds the calendar view, its Previous and Next buttons and the quick-link bar on the main
 * window's surface, and turns their signals into item actions. buildCalendarControls creates and
 * wires the widgets once. placeCalendar then positions them in twips on each layout pass, working
 * from the list's top and the window's width. Opening an item from the calendar or a quick link
 * removes it from App().Items and hands it to an editor window through EditRecord. Quick-link
 * captions live in the bar and are copied into App().Settings whenever they change.
 */
#include "mainwindow/frmMain.h"

#include "app/FormRegistry.h"
#include "app/core/AppState.h"
#include "app/core/modDates.h"
#include "app/core/modMessages.h"
#include "editor/frmEdit.h"
#include "mainwindow/CalendarView.h"
#include "mainwindow/ItemListModel.h"
#include "mainwindow/MainSurface.h"
#include "mainwindow/QuickLinkBar.h"
#include "mainwindow/Twips.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"

#include <QAction>
#include <QPushButton>
#include <QTableView>

#include <cmath>

void frmMain::buildCalendarControls()
{
    Calendar = new CalendarView(Surface);
    // The calendar asks the window for the current view context through this callback on each
    // request, so it never keeps a copy that goes stale.
    Calendar->setContextProvider([this] { return CurrentViewContext(); });
    connect(Calendar, &CalendarView::openRequested, this, &frmMain::calendarOpen);
    connect(Calendar, &CalendarView::newItemRequested, this, &frmMain::calendarNewItem);
    connect(Calendar, &CalendarView::popupRequested, this, &frmMain::ShowItemPopup);
    // Any calendarChanged from the list model schedules a repaint; qOverload selects QWidget's
    // no-argument update() overload.
    connect(ListModel, &ItemListModel::calendarChanged, Calendar, qOverload<>(&QWidget::update));

    // Created after the calendar so that they stay above it.
    cmdPrevious = new QPushButton(QStringLiteral("< Previous"), Surface);
    cmdPrevious->setObjectName(QStringLiteral("cmdPrevious"));
    cmdPrevious->hide();
    cmdNext = new QPushButton(QStringLiteral("Next >"), Surface);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdNext->hide();
    connect(cmdPrevious, &QPushButton::clicked, this, &frmMain::cmdPrevious_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmMain::cmdNext_Click);

    QuickLinks = new QuickLinkBar(Surface, this);
    // Quick-link buttons are numbered from 1 to kButtons, while the lblLink array is 0-based,
    // hence n - 1.
    for (int n = 1; n <= QuickLinkBar::kButtons; ++n)
        lblLink[static_cast<size_t>(n - 1)] = QuickLinks->Label(n);
    connect(QuickLinks, &QuickLinkBar::linkClicked, this, &frmMain::OpenQuickLink);
    connect(QuickLinks, &QuickLinkBar::itemDropped, this, &frmMain::quickLinkDropped);
    connect(mnuOptionsQuickLinks, &QAction::triggered, this, &frmMain::EditQuickLinks);
    connect(mnuFilePrint, &QAction::triggered, this, &frmMain::PrintView);
    connect(mnuFilePageSetup, &QAction::triggered, this, &frmMain::PageSetup);
    mnuFilePageSetup->setEnabled(true);

    // The window's captions are the document's until a document replaces them.
    App().Settings.quickLinkCaptions = QuickLinkBar::DefaultCaptions();
}

void frmMain::placeCalendar(double listTop, double windowWidth, double bottom)
{
    const bool calendar = CurrentView() == ViewCalendar;
    // The calendar area starts 25 twips right of the list's left edge and 700 twips below the
    // list's top, leaving a band above it for the buttons.
    const double x0 = m_listLeft + 25;
    const double y0 = listTop + 700;
    // The right edge stays 200 twips in from the window's width; Next is right-aligned to this
    // edge.
    const double x1 = windowWidth - 200;
    Calendar->SetArea(static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
        static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(bottom)));
    Calendar->setVisible(calendar);
    // The buttons' bottom sits 325 twips above the calendar's top. For example, with y0 = 1700 the
    // value 1375 twips is converted to pixels, and the button height is then subtracted to get the
    // top.
    const int buttonTop = TwipsToPixelsY(this, y0 - 25 - 300) - cmdPrevious->sizeHint().height();
    cmdPrevious->resize(cmdPrevious->sizeHint());
    cmdNext->resize(cmdNext->sizeHint());
    cmdPrevious->move(TwipsToPixelsX(this, x0), buttonTop);
    cmdNext->move(TwipsToPixelsX(this, x1) - cmdNext->width(), buttonTop);
    cmdPrevious->setVisible(calendar);
    cmdNext->setVisible(calendar);
    // Raising keeps both buttons stacked above the calendar widget that shares the surface.
    cmdPrevious->raise();
    cmdNext->raise();
}

void frmMain::DrawCalendar()
{
    // The calendar is redrawn only when it is the current view; other views skip the call.
    if (CurrentView() == ViewCalendar)
        Calendar->DrawCalendar();
}

void frmMain::cmdPrevious_Click()
{
    Calendar->Previous();
}

void frmMain::cmdNext_Click()
{
    Calendar->Next();
}

void frmMain::calendarOpen(int index)
{
    clsItems* items = App().Items.get();
    // Indexes are 1-based; an index with no item is ignored instead of opening an empty editor.
    if (!items || !items->Item(index))
        return;
    // Remove takes the item out of the collection, and the editor window owns it from then on.
    EditRecord(items->Remove(index), QString());
}

void frmMain::calendarNewItem(const QDate& day)
{
    // A new item for the clicked day goes into the selected folder with the information kind, an
    // empty subject and the first tab selected.
    auto item = std::make_unique<clsItem>();
    item->Init(m_folders.SelectedKey());
    item->ItemTabSelected = 1;
    item->priority = QString(kKindInformation);
    item->subject.clear();
    item->DateStart = DateToDouble(day);
    // HasDate = 1 marks DateStart as holding a real date.
    item->HasDate = 1;
    EditRecord(std::move(item), QString());
}

void frmMain::OpenQuickLink(int n)
{
    clsItems* items = App().Items.get();
    // A found quick-link item has an index of 1 or more; -1 stands for no collection at all.
    const int index = items ? QuickLinkBar::FindQuickLinkItem(*items, n) : -1;
    if (index >= 1) {
        EditRecord(items->Remove(index), QString());
        return;
    }
    // The item may be out of the collection in an open window: show that one.
    for (QWidget* w : FormRegistry::Forms()) {
        // An open editor window holding the quick-linked item carries its button number in this
        // property.
        const QVariant held = w->property("quickLinkIndex");
        if (held.isValid() && held.toInt() == n) {
            w->showNormal();
            w->raise();
            w->activateWindow();
            return;
        }
    }
    ShowMessage(QStringLiteral("There are no items associated with this button. To associate an item with a "
                               "button, drag-and-drop an item onto the appropriate button. To manage your "
                               "buttons, choose Quick Links from the Options menu."),
        vbInformation, QStringLiteral("Unassigned button"));
}

void frmMain::quickLinkDropped(int n)
{
    clsItems* items = App().Items.get();
    // The item dropped on button n is the list's first selected item; nothing is assigned if no
    // item is selected.
    const int index = FindFirstSelectedIndex();
    if (items && index >= 1)
        QuickLinkBar::AssignQuickLink(*items, index, n);
}

void frmMain::EditQuickLinks()
{
    // IdleGuard stays alive for the whole modal dialog.
    IdleGuard idle;
    frmLinks dialog(QuickLinks->Captions(), this);
    connect(&dialog, &frmLinks::helpRequested, this, [this] { DoHelp(QStringLiteral("quicklinks.htm")); });
    if (dialog.exec() != QDialog::Accepted)
        return;
    QuickLinks->SetCaptions(dialog.Captions());
    // Settings take the bar's captions after they are applied, and the window is laid out again.
    App().Settings.quickLinkCaptions = QuickLinks->Captions();
    DoResize();
}
