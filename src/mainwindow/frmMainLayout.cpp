/*
 * Lays out the main window in twips. buildMainWindow creates the toolbar, heading, nine view
 * labels, status panels and caption timer, and calls the folder, view and calendar builders. It
 * then loads folders and the list and sizes and centres the window. DoResize recomputes every
 * control's geometry from the surface size and m_listLeft, the splitter position that the surface
 * mouse handlers drag. tmrCaptions_Timer refreshes status panels, share-related actions and folder
 * label colours every two seconds.
 */
#include "mainwindow/frmMain.h"

#include "app/ScreenFit.h"
#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "integration/frmTray.h"
#include "mainwindow/CalendarView.h"
#include "mainwindow/ClickLabel.h"
#include "mainwindow/FolderTree.h"
#include "mainwindow/ItemIcons.h"
#include "mainwindow/ItemListModel.h"
#include "mainwindow/MainSurface.h"
#include "mainwindow/Twips.h"
#include "model/clsItems.h"

#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace {
// Heights of the window's controls, in twips.
constexpr int kHeadingHeight = 390;
constexpr int kViewLabelHeight = 255;
constexpr int kLinkHeight = 330;
constexpr int kFilterFrameHeight = 690;
constexpr int kFilterTextLeft = 1800;
// The layout counts the window's outer width; a sizable frame is 4 pixels a side.
constexpr int kFrameTwips = 120;
// Minimum client size in twips; buildMainWindow takes the frame off the width and adds the menu
// bar to the height.
constexpr int kMinWidth = 11200;
constexpr int kMinHeight = 8350;

// setAutoFillBackground is needed for the Window colour to be painted behind a label.
void setColours(QWidget* w, const QColor& back, const QColor& text)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::WindowText, text);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void styleLabel(ClickLabel* l, const QString& hint)
{
    l->setToolTip(hint);
    l->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Sans Serif"));
    f.setPointSizeF(8.25);
    f.setBold(true);
    l->setFont(f);
    l->setCursor(Qt::PointingHandCursor);
}

ClickLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QString& hint)
{
    auto* l = new ClickLabel(text, parent);
    l->setObjectName(name);
    styleLabel(l, hint);
    return l;
}
}

void frmMain::buildMainWindow()
{
    Toolbar1 = new QToolBar(QStringLiteral("Toolbar"), this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize(QSize(16, 16));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Toolbar1->setMinimumHeight(28);
    addToolBar(Qt::TopToolBarArea, Toolbar1);

    Surface = new MainSurface(this);
    setCentralWidget(Surface);

    lblHeading = new QLabel(Surface);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    lblHeading->setAlignment(Qt::AlignCenter);
    QFont headingFont(QStringLiteral("Arial"));
    headingFont.setPointSizeF(14.25);
    lblHeading->setFont(headingFont);
    setColours(lblHeading, QColor(0, 0, 192), Qt::white);

    // Views are numbered 1 to 9 and stored at index v-1; each click passes the view's number.
    for (int v = 1; v <= 9; ++v) {
        ClickLabel* l = makeLabel(Surface, QStringLiteral("lblView%1").arg(v), ViewName(v), ViewHint(v));
        setColours(l, QColor(0, 0, 255), Qt::white);
        connect(l, &ClickLabel::clicked, this, [this, v] { lblView_Click(v); });
        lblView[static_cast<size_t>(v - 1)] = l;
    }

    buildFolderControls();
    buildViewControls();

    // The calendar, its Previous and Next buttons and the quick links.
    buildCalendarControls();
    // This must follow buildCalendarControls, which creates the quick-link labels styled here.
    for (ClickLabel* l : lblLink) {
        styleLabel(l, QString());
        setColours(l, QColor(0, 0, 255), Qt::white);
    }

    sbPanelCount = new QLabel(this);
    sbPanelCount->setObjectName(QStringLiteral("sbPanelCount"));
    sbPanelCount->setToolTip(QStringLiteral("Number of items in entire document"));
    sbPanelShare = new QLabel(this);
    sbPanelShare->setObjectName(QStringLiteral("sbPanelShare"));
    sbPanelShare->setPixmap(ItemIcons::ShareIcon().pixmap(16, 16));
    sbPanelShare->hide();
    sbPanelDate = new QLabel(this);
    sbPanelDate->setObjectName(QStringLiteral("sbPanelDate"));
    sbPanelTime = new QLabel(this);
    sbPanelTime->setObjectName(QStringLiteral("sbPanelTime"));
    // Added as permanent widgets, so temporary status messages do not cover them.
    for (QLabel* panel : { sbPanelCount, sbPanelShare, sbPanelDate, sbPanelTime }) {
        panel->setContentsMargins(6, 0, 6, 0);
        sbStatusBar->addPermanentWidget(panel);
    }

    tmrCaptions = new QTimer(this);
    tmrCaptions->setObjectName(QStringLiteral("tmrCaptions"));
    tmrCaptions->setInterval(2000);
    connect(tmrCaptions, &QTimer::timeout, this, &frmMain::tmrCaptions_Timer);
    tmrCaptions->start();

    connect(Surface, &MainSurface::mousePressed, this, &frmMain::surfacePressed);
    connect(Surface, &MainSurface::mouseMoved, this, &frmMain::surfaceMoved);
    connect(Surface, &MainSurface::mouseReleased, this, [this] { surfaceReleased(); });
    connect(Surface, &MainSurface::resized, this, &frmMain::DoResize);

    const int minHeight = TwipsToPixelsY(this, kMinHeight) + menuBar()->sizeHint().height();
    setMinimumSize(TwipsToPixelsX(this, kMinWidth - kFrameTwips), minHeight);
    // Starts at least 12600 by 9600 twips, or larger if the window is already larger.
    resize(std::max(width(), TwipsToPixelsX(this, 12600)), std::max(height(), TwipsToPixelsY(this, 9600)));

    // Folders, list model, columns and heading are set up before the first DoResize. The caption
    // tick runs once at once so the panels are filled without waiting two seconds.
    changeFolders([this] { m_folders.InitFolders(); });
    ListModel->attach(App().Items.get());
    SetColumns();
    UpdateHeading();
    DoResize();
    tmrCaptions_Timer();
    centreOnScreen();
}

void frmMain::centreOnScreen()
{
    if (isMinimized() || isMaximized())
        return;
    // Within the screen's free area, so that the menu bar can be reached at
    // any scale.
    FitToScreen(this);
    const QRect area = AvailableArea(this);
    if (!area.isValid())
        return;
    // The max(0, ...) keeps the top-left corner inside the free area when the window is larger
    // than the area.
    move(area.left() + std::max(0, (area.width() - width()) / 2), area.top() + std::max(0, (area.height() - height()) / 2));
}

void frmMain::SetListLeft(int twips)
{
    m_listLeft = twips;
    DoResize();
}

// m_inResize blocks reentry: resize() and setGeometry below can resize Surface, whose resized
// signal calls DoResize again.
void frmMain::DoResize()
{
    if (isMinimized() || m_inResize || !Surface)
        return;
    m_inResize = true;
    if (!isMaximized() && (width() < minimumWidth() || height() < minimumHeight()))
        resize(std::max(width(), minimumWidth()), std::max(height(), minimumHeight()));

    auto place = [this](QWidget* w, double left, double top, double width, double height) {
        w->setGeometry(TwipsToPixelsX(this, left), TwipsToPixelsY(this, top),
            std::max(0, TwipsToPixelsX(this, width)), std::max(0, TwipsToPixelsY(this, height)));
    };
    const bool calendar = CurrentView() == ViewCalendar;
    ListView1->setVisible(!calendar);

    // The frame width is added back because the layout constants measure the window's outer width.
    const double windowWidth = PixelsToTwipsX(this, Surface->width()) + kFrameTwips;
    const double inner = PixelsToTwipsY(this, Surface->height());

    const double headingTop = 15;
    const double headingLeft = 25;
    const double headingWidth = windowWidth - 25 - 150;
    place(lblHeading, headingLeft, headingTop, headingWidth, kHeadingHeight);

    const double linkTop = inner - kLinkHeight - 25;
    const double viewTop = headingTop + kHeadingHeight + 15;

    const double treeLeft = 25;
    // The splitter lets m_listLeft go down to 1500, but the floor of 2000 here makes the effective
    // range 2000 to 4000.
    if (m_listLeft < 2000)
        m_listLeft = 2000;
    const double treeWidth = m_listLeft - treeLeft - 75;

    int visibleLinks = 0;
    for (ClickLabel* l : lblLink) {
        l->setVisible(!l->text().isEmpty());
        if (!l->text().isEmpty())
            ++visibleLinks;
    }

    // Three labels with two 25-twip gaps share the tree's width. For example, m_listLeft 2000
    // gives treeWidth 1900 and labels (1900-50)/3, about 617 twips each.
    const double folderWidth = (treeWidth - 50) / 3;
    place(lblFolderAdd, treeLeft, viewTop, folderWidth, kViewLabelHeight);
    place(lblFolderRename, treeLeft + folderWidth + 25, viewTop, folderWidth, kViewLabelHeight);
    place(lblFolderDelete, treeLeft + 2 * (folderWidth + 25), viewTop, folderWidth, kViewLabelHeight);

    const double treeTop = viewTop + kViewLabelHeight + 25;
    // With no visible links, the tree extends down to where the link row would end.
    const double treeHeight = visibleLinks == 0 ? linkTop - treeTop + kLinkHeight : linkTop - treeTop - 25;
    place(tvFolders, treeLeft, treeTop, treeWidth, treeHeight);

    double listTop;
    if (mnuOptionsFilter->isChecked()) {
        const double frameLeft = m_listLeft + 50;
        const double frameWidth = windowWidth - frameLeft - 190;
        const double frameTop = viewTop + kViewLabelHeight + 30;
        place(frmFilters, frameLeft, frameTop, frameWidth, kFilterFrameHeight);
        // lblFilter and TextFilter are placed in frmFilters' own coordinates, not the surface's.
        place(lblFilter, 150, 300, kFilterTextLeft - 200, 300);
        place(TextFilter, kFilterTextLeft, 255, frameWidth - kFilterTextLeft - 150, 330);
        frmFilters->show();
        listTop = frameTop + kFilterFrameHeight + 10;
    } else {
        frmFilters->hide();
        listTop = viewTop + kViewLabelHeight + 20;
    }
    const double listHeight
        = visibleLinks == 0 ? linkTop - listTop + kLinkHeight + 15 : linkTop - listTop - 10;
    const double listWidth = windowWidth - m_listLeft - 150;
    place(ListView1, m_listLeft, listTop, listWidth, listHeight);

    // Nine labels plus eight gaps of 25 add up to exactly listWidth: 9 × (listWidth-200)/9 + 200.
    // Rounding x at each step keeps every left edge on a whole twip.
    const double viewWidth = (listWidth - 200) / 9;
    double x = m_listLeft;
    for (ClickLabel* l : lblView) {
        place(l, std::round(x), viewTop, viewWidth, kViewLabelHeight);
        x = std::round(x) + viewWidth + 25;
    }

    if (visibleLinks > 0) {
        // Links share the heading's width minus the gaps between them; three links leave
        // (headingWidth-50)/3 each.
        const double linkWidth = (headingWidth - (25.0 * visibleLinks - 25)) / visibleLinks;
        double lx = headingLeft;
        for (ClickLabel* l : lblLink) {
            if (l->text().isEmpty())
                continue;
            place(l, std::round(lx), linkTop, linkWidth, kLinkHeight);
            lx = std::round(lx) + linkWidth + 25;
        }
    }

    // The calendar's bottom sits 25 twips above the surface edge, or 100 twips above the link row
    // when links are shown.
    placeCalendar(listTop, windowWidth, visibleLinks == 0 ? inner - 25 : linkTop - 100);
    m_inResize = false;
}

void frmMain::surfacePressed(const QPoint& pos, Qt::MouseButton button)
{
    if (CurrentView() == ViewCalendar || button != Qt::LeftButton)
        return;
    const int x = PixelsToTwipsX(this, pos.x());
    // The 75-twip band just left of the list is the gap between the tree and the list, and acts as
    // the splitter handle.
    if (x > m_listLeft - 75 && x < m_listLeft)
        SplitterDragging = true;
}

void frmMain::surfaceMoved(const QPoint& pos, Qt::MouseButtons)
{
    if (CurrentView() == ViewCalendar)
        return;
    const int x = PixelsToTwipsX(this, pos.x());
    if (x > m_listLeft - 75 && x < m_listLeft)
        Surface->setCursor(Qt::SizeHorCursor);
    else if (!SplitterDragging)
        Surface->unsetCursor();
    if (SplitterDragging) {
        // Dragging clamps to 1500 to 4000 twips; DoResize then raises anything below 2000.
        m_listLeft = std::clamp(x, 1500, 4000);
        DoResize();
    }
}

void frmMain::surfaceReleased()
{
    SplitterDragging = false;
}

void frmMain::UpdateItemCount()
{
    QString count;
    // The calendar view shows no count; the panel is cleared there.
    if (CurrentView() != ViewCalendar) {
        const int total = App().Items ? App().Items->count() : 0;
        count = QString::number(ListModel->rowCount()) + QStringLiteral(" of ") + QString::number(total)
            + QStringLiteral(" items shown");
    }
    if (sbPanelCount->text() != count)
        sbPanelCount->setText(count);
}

void frmMain::tmrCaptions_Timer()
{
    // ModemPortOpen is tested before the call because it may be unset. The status text is cleared
    // only if it still shows the dialing message, so other messages are left alone.
    const bool modemOpen = ModemPortOpen && ModemPortOpen();
    if (modemOpen)
        sbPanelStatus->setText(QStringLiteral("Dialing phone..."));
    else if (sbPanelStatus->text() == QLatin1String("Dialing phone..."))
        sbPanelStatus->clear();

    UpdateItemCount();

    const bool share = mnuFileSynchronize->isChecked();
    sbPanelShare->setVisible(share);
    for (QAction* a : Toolbar1->actions()) {
        if (a->objectName() == QLatin1String("Share"))
            a->setVisible(share);
    }
    if (QAction* a = findChild<QAction*>(QStringLiteral("mnuItemsShare")))
        a->setVisible(share);

    // Grey text while any item window is open matches the label handlers, which ignore clicks
    // then.
    const QColor text = App().OpenItemWindows > 0 ? QColor(128, 128, 128) : QColor(Qt::white);
    for (ClickLabel* l : { lblFolderAdd, lblFolderRename, lblFolderDelete }) {
        if (l->palette().color(QPalette::WindowText) != text)
            setColours(l, QColor(0, 0, 128), text);
    }

    const double now = Clock::nowDouble();
    const QString date = FormatShortDate(now);
    if (sbPanelDate->text() != date)
        sbPanelDate->setText(date);
    const QString time = FormatMediumTime(now);
    if (sbPanelTime->text() != time)
        sbPanelTime->setText(time);
    Calendar->RefreshToday();
}
