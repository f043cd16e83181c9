/*
 * Builds the main window's Find box, item table and filter timer, and drives how the item list is
 * shown in each view. The current view, folders, subfolder and Find options and today's date are
 * combined by CurrentViewContext, which LoadList hands to ItemListModel for a full reload. Column
 * widths live in App().ColumnWidths in twips; only widths the user dragged are written back, and
 * the subject column is stretched to fill the spare width. KeepSelectionWhile and the model's row
 * signals decide which row stays selected as items change. buildViewControls must run before the
 * other methods, since they all use the widgets and model it creates.
 */
#include "mainwindow/frmMain.h"

#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/frmProgress.h"
#include "integration/frmTray.h"
#include "mainwindow/CalendarView.h"
#include "mainwindow/ClickLabel.h"
#include "mainwindow/FolderTree.h"
#include "mainwindow/ItemListModel.h"
#include "mainwindow/MainSurface.h"
#include "mainwindow/Twips.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <functional>
#include <cmath>

namespace {
// Runs a function whenever the watched widget changes size.
class ResizeWatcher : public QObject
{
public:
    // Parented to the watched widget, so it is deleted along with it.
    ResizeWatcher(QWidget* watched, std::function<void()> onResize)
        : QObject(watched)
        , m_onResize(std::move(onResize))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_onResize();
        // Returning false lets the widget still handle its own resize.
        return false;
    }

private:
    std::function<void()> m_onResize;
};
}

void frmMain::buildViewControls()
{
    frmFilters = new QGroupBox(QStringLiteral("Find"), Surface);
    frmFilters->setObjectName(QStringLiteral("frmFilters"));
    lblFilter = new QLabel(QStringLiteral("Text to search for:"), frmFilters);
    lblFilter->setObjectName(QStringLiteral("lblFilter"));
    TextFilter = new QLineEdit(frmFilters);
    TextFilter->setObjectName(QStringLiteral("TextFilter"));
    frmFilters->hide();
    // Typing only marks the filter as pending; tmrFilter_Timer does the reload.
    connect(TextFilter, &QLineEdit::textChanged, this, [this] { FilterPending = true; });

    ListModel = new ItemListModel(this);
    // The model asks for the context when it needs it, so it always sees the current view, folders
    // and Find text.
    ListModel->setContextProvider([this] { return CurrentViewContext(); });
    ListView1 = new QTableView(Surface);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(ListModel);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSortingEnabled(false);
    ListView1->setShowGrid(false);
    ListView1->setWordWrap(false);
    ListView1->setIconSize(QSize(16, 16));
    ListView1->setDragEnabled(true);
    ListView1->setDragDropMode(QAbstractItemView::DragOnly);
    ListView1->setDefaultDropAction(Qt::CopyAction);
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font's height plus 6 pixels.
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 6);
    ListView1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ListView1->horizontalHeader()->setStretchLastSection(false);
    ListView1->horizontalHeader()->setHighlightSections(false);
    // A column dragged to nothing would leave no handle to bring it back.
    ListView1->horizontalHeader()->setMinimumSectionSize(16);
    // Drags by the user are recorded here; resizes made by this code are ignored while
    // m_sizingColumns is set.
    connect(ListView1->horizontalHeader(), &QHeaderView::sectionResized, this, &frmMain::columnResized);
    // Any change in the viewport's size refits the subject column to the new width.
    new ResizeWatcher(ListView1->viewport(), [this] { fitSubjectColumn(); });
    ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ListView1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    connect(ListModel, &ItemListModel::rowAdded, this, &frmMain::listRowAdded);
    connect(ListModel, &ItemListModel::rowRemoved, this, &frmMain::listRowRemoved);
    connect(ListModel, &ItemListModel::checkClicked, this, &frmMain::listCheckClicked);
    connect(ListModel, &ItemListModel::calendarChanged, Surface, qOverload<>(&QWidget::update));
    connect(ListModel, &ItemListModel::countsChanged, this, &frmMain::UpdateItemCount);

    tmrFilter = new QTimer(this);
    tmrFilter->setObjectName(QStringLiteral("tmrFilter"));
    // The timer runs all the time, so a change in the Find text is acted on up to two seconds
    // later.
    tmrFilter->setInterval(2000);
    connect(tmrFilter, &QTimer::timeout, this, &frmMain::tmrFilter_Timer);
    tmrFilter->start();

    // Only triggered, which comes from a user action, reloads the list; toggled also fires for
    // checks made in code.
    connect(mnuOptionsFilter, &QAction::triggered, this, &frmMain::filterToggled);
    // Every path that checks or clears the filter (a load, a new document)
    // moves the toolbar button with it.
    connect(mnuOptionsFilter, &QAction::toggled, this,
        [this](bool on) { setToolbarButtonPressed(QStringLiteral("Find"), on); });
}

QString frmMain::FindView() const
{
    return ViewName(CurrentView());
}

int frmMain::CurrentView() const
{
    // Any value outside the view range, such as the 0 set by ClearViews, is read as ViewFolder.
    return m_view >= ViewFolder && m_view <= ViewCalendar ? m_view : int(ViewFolder);
}

void frmMain::ClearViews()
{
    m_view = 0;
}

void frmMain::RefreshView()
{
    DoResize();
    update();
    LoadList();
}

void frmMain::lblView_Click(int view)
{
    // Widths are saved while the old view's columns are still in the model, before the reload
    // replaces them.
    SaveColumns();
    ClearViews();
    m_view = view;
    RefreshView();
}

ViewContext frmMain::CurrentViewContext() const
{
    // Today's date is read on each call, so date-based views compare against the day of the call.
    return MakeViewContext(CurrentView(), m_folders, mnuOptionsSubfolders->isChecked(),
        mnuOptionsFilter->isChecked(), TextFilter->text(), Clock::todayDouble());
}

void frmMain::SetIsVisible(int position)
{
    clsItems* items = App().Items.get();
    // Does nothing when there is no collection or no item at that position.
    if (clsItem* item = items ? items->Item(position) : nullptr)
        ::SetIsVisible(*item, CurrentViewContext());
}

bool frmMain::IsFilterMatch(int position) const
{
    clsItems* items = App().Items.get();
    const clsItem* item = items ? items->Item(position) : nullptr;
    return item && ::IsFilterMatch(*item, CurrentViewContext());
}

void frmMain::LoadList()
{
    // A reload rebuilds the columns from the stored widths: keep the user's.
    SaveColumns();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The calendar view hides the table and shows the previous and next month buttons in its
    // place.
    const bool calendar = CurrentView() == ViewCalendar;
    ListView1->setVisible(!calendar);
    cmdPrevious->setVisible(calendar);
    cmdNext->setVisible(calendar);

    // A reset document brings a new collection.
    ListModel->attach(App().Items.get());
    const int total = App().Items ? App().Items->count() : 0;
    // Progress is never shown for the calendar, a quiet filter reload, an empty collection or a
    // load during startup.
    const bool mayShowProgress = !calendar && !QuietLoad && total > 0 && !App().Starting;
    // The progress window opens only once a load has run for a while: a
    // quick load would merely flash it.
    QElapsedTimer running;
    running.start();
    // Called with the number of items done so far; the window is created on the first call after
    // ProgressDelayMs has passed.
    auto progress = [this, total, &running](int done) {
        if (!m_progress) {
            if (running.elapsed() < ProgressDelayMs)
                return;
            m_progress = new frmProgress(this);
            m_progress->setWindowTitle(QStringLiteral("Search"));
            m_progress->Label1->setText(QStringLiteral("Finding items..."));
            m_progress->ProgressBar1->setMaximum(total);
            m_progress->ShowOver(this);
        }
        m_progress->ProgressBar1->setValue(done);
        // repaint paints the bar at once, because the reload runs here without returning to the
        // event loop.
        m_progress->ProgressBar1->repaint();
    };
    const ViewContext ctx = CurrentViewContext();
    if (mayShowProgress)
        ListModel->reload(ctx, mnuFileSynchronize->isChecked(), progress);
    else
        ListModel->reload(ctx, mnuFileSynchronize->isChecked());
    // Deleting a null pointer does nothing, so this also covers a load that never opened the
    // window.
    delete m_progress.data();
    // Widths are applied after the reload, because the reload sets which columns the model has.
    SetColumns();

    if (calendar)
        Calendar->DrawCalendar();
    else if (ListModel->rowCount() > 0)
        SelectListRow(1);
    UpdateHeading();
    // QuietLoad only affects a single load.
    QuietLoad = false;
    QApplication::restoreOverrideCursor();
}

static_assert(ColumnWidthCount == 17, "frmMain keeps one drag mark per width setting");

void frmMain::applyColumnWidths()
{
    // Keeps columnResized from counting the resizes below as user drags.
    m_sizingColumns = true;
    QHeaderView* header = ListView1->horizontalHeader();
    const QList<ListColumn>& columns = ListModel->columns();
    for (int c = 0; c < columns.size(); ++c) {
        const int setting = columns[c].widthSetting;
        // A column whose widthSetting is outside 0..16 has no stored slot; if its width comes out
        // at 0 or less, it is hidden.
        const bool stored = setting >= 0 && setting < ColumnWidthCount;
        int twips = ColumnWidthTwips(columns[c], App().ColumnWidths);
        // A stored 0 would hide the column with no handle left to bring it back.
        if (twips <= 0 && stored)
            twips = DefaultColumnWidths()[static_cast<size_t>(setting)];
        int px = TwipsToPixelsX(this, twips);
        if (stored)
            px = std::max(px, header->minimumSectionSize());
        if (px <= 0) {
            ListView1->setColumnHidden(c, true);
        } else {
            ListView1->setColumnHidden(c, false);
            header->resizeSection(c, px);
        }
    }
    // The widths now match the stored ones, so no column counts as dragged and the subject's
    // dragged width is forgotten.
    m_draggedWidths.fill(false);
    m_subjectUserPx = -1;
    m_sizingColumns = false;
    fitSubjectColumn();
}

// The subject column gets the largest of its stored width, the viewport width left after the other
// visible columns, and the minimum. For example, with a viewport of 800, others of 500 and a
// stored width of 200, it becomes 300; if the others take 700, the stored 200 wins and the table
// scrolls sideways.
void frmMain::fitSubjectColumn()
{
    const QList<ListColumn>& columns = ListModel->columns();
    // The calendar has no subject column, and neither does a column list too short to reach
    // kColumnSubject.
    if (ListModel->calendar() || columns.size() <= kColumnSubject)
        return;
    QHeaderView* header = ListView1->horizontalHeader();
    int others = 0;
    for (int c = 0; c < columns.size() && c < header->count(); ++c) {
        if (c != kColumnSubject && !ListView1->isColumnHidden(c))
            others += header->sectionSize(c);
    }
    const int setting = columns[kColumnSubject].widthSetting;
    int stored = m_subjectUserPx > 0
        ? m_subjectUserPx
        : TwipsToPixelsX(this, ColumnWidthTwips(columns[kColumnSubject], App().ColumnWidths));
    if (stored <= 0 && setting >= 0 && setting < ColumnWidthCount)
        stored = TwipsToPixelsX(this, DefaultColumnWidths()[static_cast<size_t>(setting)]);
    const int wanted = std::max({ stored, ListView1->viewport()->width() - others, header->minimumSectionSize() });
    if (header->sectionSize(kColumnSubject) == wanted)
        return;
    // The caller's flag is restored afterwards; while it is set, the sectionResized this resize
    // emits is not counted as a drag.
    const bool sizing = m_sizingColumns;
    m_sizingColumns = true;
    header->resizeSection(kColumnSubject, wanted);
    m_sizingColumns = sizing;
}

void frmMain::columnResized(int column, int, int newSize)
{
    // Resizes made by applyColumnWidths or fitSubjectColumn are skipped.
    if (m_sizingColumns)
        return;
    const QList<ListColumn>& columns = ListModel->columns();
    if (column < 0 || column >= columns.size())
        return;
    const int setting = columns[column].widthSetting;
    if (setting >= 0 && setting < ColumnWidthCount)
        m_draggedWidths[static_cast<size_t>(setting)] = true;
    if (column == kColumnSubject)
        m_subjectUserPx = newSize;
    else
        fitSubjectColumn();
}

void frmMain::SetColumns()
{
    applyColumnWidths();
    DoResize();
    ListView1->viewport()->update();
    UpdateMenus();
}

void frmMain::SaveColumns()
{
    if (ListModel->calendar())
        return;
    QHeaderView* header = ListView1->horizontalHeader();
    const QList<ListColumn>& columns = ListModel->columns();
    // Columns before kColumnSubject are never written back.
    for (int c = kColumnSubject; c < columns.size() && c < header->count(); ++c) {
        const int setting = columns[c].widthSetting;
        if (setting < 0 || setting >= ColumnWidthCount)
            continue;
        // Only a width the user dragged is converted back: twips to pixels
        // and back would drift a little on every load and save.
        if (!m_draggedWidths[static_cast<size_t>(setting)])
            continue;
        // A hidden column is saved as 0, which applyColumnWidths later reads as the default width.
        int px = ListView1->isColumnHidden(c) ? 0 : header->sectionSize(c);
        // The subject's saved width is the one the user dragged to, not the wider fitted width.
        if (c == kColumnSubject && m_subjectUserPx > 0)
            px = m_subjectUserPx;
        // Clamped to fit a qint16; for example, 40000 twips is stored as 32767.
        const int twips = std::clamp(PixelsToTwipsX(this, px), 0, 32767);
        App().ColumnWidths[static_cast<size_t>(setting)] = static_cast<qint16>(twips);
    }
}

void frmMain::UpdateHeading()
{
    lblHeading->setText(HeadingText(CurrentViewContext()));
    // Uses the raw m_view: view labels 1..9 map to lblView[0..8], and the label of the current
    // view is drawn black, the rest blue.
    const int current = m_view;
    for (int v = 1; v <= 9; ++v) {
        ClickLabel* l = lblView[static_cast<size_t>(v - 1)];
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, v == current ? QColor(0, 0, 0) : QColor(0, 0, 255));
        l->setPalette(pal);
    }
}

void frmMain::setToolbarButtonPressed(const QString& key, bool pressed)
{
    for (QAction* a : Toolbar1->actions()) {
        if (a->objectName() == key && a->isCheckable()) {
            // The blocker stops setChecked from sending signals back into the toggle handlers.
            const QSignalBlocker block(a);
            a->setChecked(pressed);
        }
    }
}

void frmMain::mnuOptionsFilter_Click()
{
    // trigger flips the checked state and emits triggered, which runs filterToggled.
    mnuOptionsFilter->trigger();
}

void frmMain::filterToggled(bool on)
{
    setToolbarButtonPressed(QStringLiteral("Find"), on);
    DoResize();
    if (on) {
        TextFilter->setFocus();
        TextFilter->selectAll();
        if (App().Items) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Search text is prepared before the reload that filters on it.
            App().Items->PrepareSearchText();
            QApplication::restoreOverrideCursor();
        }
    }
    LoadList();
}

void frmMain::mnuOptionsSubfolders_Click()
{
    mnuOptionsSubfolders->trigger();
}

void frmMain::subfoldersToggled(bool on)
{
    setToolbarButtonPressed(QStringLiteral("Subfolders"), on);
    LoadList();
}

void frmMain::tmrFilter_Timer()
{
    // Typing never reloads directly; the first tick after a change does,
    // once no modal step is open.
    if (!FilterPending || !App().Running || !App().Idle)
        return;
    FilterPending = false;
    // The reload caused by typing shows no progress window.
    QuietLoad = true;
    LoadList();
}

void frmMain::RefreshListTimes()
{
    ListModel->refreshTimes();
}

int frmMain::FindFirstSelectedRow() const
{
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& i : rows) {
        // Returns the lowest selected row, counted from 1, or -1 when nothing is selected; with
        // rows 4 and 2 selected (0-based), it returns 3.
        if (first < 0 || i.row() + 1 < first)
            first = i.row() + 1;
    }
    return first;
}

int frmMain::FindFirstSelectedIndex() const
{
    clsItems* items = App().Items.get();
    if (!items)
        return -1;
    // Only an item the calendar shows: a mark left from before a folder
    // change, a filter or a Done is not acted on.
    if (CurrentView() == ViewCalendar)
        return Calendar->SelectedIndex();
    const int row = FindFirstSelectedRow();
    // The 1-based row is turned back into the model's 0-based row.
    return row > 0 ? ListModel->indexOfRow(row - 1) : -1;
}

void frmMain::SelectListRow(int row)
{
    if (row < 1 || row > ListModel->rowCount())
        return;
    // Rows are 1-based; the whole row is selected through its subject cell and scrolled into view.
    const QModelIndex i = ListModel->index(row - 1, kColumnSubject);
    ListView1->selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ListView1->scrollTo(i);
}

void frmMain::KeepSelectionWhile(const std::function<void()>& change)
{
    const QString chosen = SelectedItemKey();
    const bool inList = CurrentView() != ViewCalendar;
    // When calls are nested, only the outermost one restores the selection.
    const bool outer = !m_keepSelection;
    m_keepSelection = true;
    change();
    if (outer)
        m_keepSelection = false;
    // Returns when nested, in the calendar, without a collection, or when the selection still
    // holds the same item.
    if (!outer || !inList || !App().Items || SelectedItemKey() == chosen)
        return;
    const int index = chosen.isEmpty() ? -1 : App().Items->FindByKey(chosen);
    // Collection positions start at 1; an empty key gives -1 and so clears the selection.
    const int row = index > 0 ? ListModel->rowOfIndex(index) : -1;
    if (row >= 0) {
        // Where the user scrolled the list stays as it is.
        ListView1->selectionModel()->setCurrentIndex(ListModel->index(row, kColumnSubject),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        // The chosen item itself left: a neighbour would be the wrong item
        // for the next Done or Delete.
        ListView1->selectionModel()->clearSelection();
    }
}

void frmMain::listRowAdded(int row)
{
    // Inside KeepSelectionWhile the selection is left to that method.
    if (!m_keepSelection)
        SelectListRow(row);
}

void frmMain::listRowRemoved(int row, int rows)
{
    if (rows > 0 && !m_keepSelection)
        SelectListRow(std::min(row, rows));
}

void frmMain::listCheckClicked(int row)
{
    SelectListRow(row);
    // Toggling re-sorts the item, taking its row away: not from inside the
    // view's own click handling.
    QTimer::singleShot(0, this, &frmMain::ToggleDone);
}

void frmMain::ToggleDone()
{
    clsItems* items = App().Items.get();
    const int index = FindFirstSelectedIndex();
    // Nothing is done without a collection or when no item is selected (index -1).
    if (!items || index < 1)
        return;
    // The item is taken out and added back with Add, so the collection places it afresh.
    std::unique_ptr<clsItem> item = items->Remove(index);
    // A done item is made undone and its reminder reset to kWarningNone; any other item goes
    // through RepeatRecord.
    if (item->Done == 1) {
        item->Done = 0;
        item->xReminder = QString(kWarningNone);
    } else {
        item->RepeatRecord();
    }
    item->ItemDate = Clock::nowDouble();
    items->Add(std::move(item));
}

void frmMain::storeViewSettings()
{
    DocumentSettings& s = App().Settings;
    // Moves dragged widths into App().ColumnWidths before the rest of the settings are stored.
    SaveColumns();
    s.TextFilter = TextFilter->text();
    s.view = static_cast<qint16>(CurrentView());
    s.listLeft = m_listLeft;
    QStringList captions;
    for (ClickLabel* l : lblLink)
        captions << l->text();
    s.quickLinkCaptions = captions;
    m_folders.StoreTo(s);
}

void frmMain::applyViewSettings()
{
    const DocumentSettings& s = App().Settings;
    // A stored view outside the valid range falls back to ViewFolder.
    m_view = s.view >= ViewFolder && s.view <= ViewCalendar ? s.view : int(ViewFolder);
    // A stored left edge of 0 or less keeps the current one.
    if (s.listLeft > 0)
        m_listLeft = s.listLeft;
    {
        // The blocker keeps this text from setting FilterPending.
        const QSignalBlocker block(TextFilter);
        TextFilter->setText(s.TextFilter);
    }
    for (int n = 0; n < 10; ++n)
        lblLink[static_cast<size_t>(n)]->setText(s.quickLinkCaptions.value(n));
    changeFolders([this, &s] { m_folders.LoadFrom(s); });
    setToolbarButtonPressed(QStringLiteral("Find"), mnuOptionsFilter->isChecked());
    setToolbarButtonPressed(QStringLiteral("Subfolders"), mnuOptionsSubfolders->isChecked());
    DoResize();
    // Reloads only once the view, filter, links and folders have all been applied.
    LoadList();
}
