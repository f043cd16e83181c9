/*
 * Builds the main window's toolbar from a fixed table of buttons and separators, reports clicks by
 * button key, and lets items dragged from the list be dropped onto the buttons. The constructor
 * fills the bar and installs an event filter on it. While a drag moves, the filter asks
 * ItemDropAllowed whether to offer a copy; on a drop it asks ButtonKeyAt which button lies under
 * the cursor. Buttons are found again by their action's object name, which is the table's key.
 * Pictures come from a small set of toolbar SVGs, and any other number falls back to the list's
 * picture set.
 */
#include "mainwindow/MainToolbar.h"

#include "mainwindow/FolderTree.h"
#include "mainwindow/ItemIcons.h"

#include <QAction>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHash>
#include <QMimeData>
#include <QToolBar>

namespace {
// One toolbar entry: key names the action and the clicked signal, picture is the number passed to
// Picture, hint becomes the tooltip and check makes the action checkable.
struct ButtonSpec
{
    const char* key; // nullptr for a separator
    int picture;
    const char* hint;
    bool check;
};

// The order here is the order on the bar; an entry with a null key becomes a separator.
constexpr ButtonSpec kButtons[] = {
    { "Save", 1, "Save backup", false },
    { "Print", 2, "Print List", false },
    { nullptr, 0, nullptr, false },
    { "Contact", 10, "Contact (people and organizations)", false },
    { "Web", 11, "Web (web sites)", false },
    { "Information", 12, "Information (notes)", false },
    { "Document", 16, "Document (letters, memos, etc.)", false },
    { "Question", 4, "Question (decisions to be made)", false },
    { "Task", 17, "Task (things to do)", false },
    { "Warning", 5, "Warning (items requiring attention)", false },
    { "Critical", 6, "Critical (items requiring immediate attention)", false },
    { nullptr, 0, nullptr, false },
    { "Done", 7, "Mark item as done", false },
    { "Delete", 3, "Delete item", false },
    { "Duplicate", 8, "Duplicate item", false },
    { "Email", 9, "Email item", false },
    { "Call", 14, "Dial", false },
    { "Share", 13, "Share", false },
    { nullptr, 0, nullptr, false },
    { "Find", 20, "Find", true },
    { "Subfolders", 19, "Show items in subfolders", true },
    { nullptr, 0, nullptr, false },
    { "Help", 15, "Help", false },
};

// The toolbar's own pictures; the others come from the list's set.
const QHash<int, QString>& svgPictures()
{
    // Maps picture numbers to resource file stems. A number missing here, such as 10 for Contact,
    // yields an empty QString from value() and so falls through to the list's set.
    static const QHash<int, QString> files {
        { 1, QStringLiteral("save") },
        { 2, QStringLiteral("print") },
        { 3, QStringLiteral("delete") },
        { 7, QStringLiteral("done") },
        { 8, QStringLiteral("duplicate") },
        { 9, QStringLiteral("email") },
        { 14, QStringLiteral("call") },
        { 15, QStringLiteral("help") },
        { 19, QStringLiteral("subfolders") },
        { 20, QStringLiteral("find") },
    };
    return files;
}

bool isItemDrag(const QMimeData* mime)
{
    // A drag counts as an item drag only when its text equals the marker the list puts on its
    // drags; null mime data is not an item drag.
    return mime && mime->hasText() && mime->text() == kItemDragMarker;
}
} // namespace

MainToolbar::MainToolbar(QToolBar* bar)
    : QObject(bar)
    , m_bar(bar)
{
    setObjectName(QStringLiteral("MainToolbar"));
    // The bar is cleared first so that it holds exactly the table's entries, in table order.
    m_bar->clear();
    for (const ButtonSpec& b : kButtons) {
        if (!b.key) {
            m_bar->addSeparator();
            continue;
        }
        const QString key = QLatin1String(b.key);
        QAction* a = m_bar->addAction(Picture(b.picture), QString());
        a->setObjectName(key);
        a->setToolTip(QLatin1String(b.hint));
        a->setCheckable(b.check);
        // key is captured by value, so each button reports its own key for as long as the
        // connection lives.
        connect(a, &QAction::triggered, this, [this, key] { Q_EMIT buttonClicked(key); });
    }
    m_bar->setAcceptDrops(true);
    // Filtering the bar itself lets drops be handled by position without subclassing QToolBar.
    m_bar->installEventFilter(this);
}

QAction* MainToolbar::button(const QString& key) const
{
    // Linear search by object name; the first action with that name wins.
    for (QAction* a : m_bar->actions()) {
        if (a->objectName() == key)
            return a;
    }
    return nullptr;
}

QIcon MainToolbar::Picture(int number)
{
    const QString file = svgPictures().value(number);
    if (!file.isEmpty())
        return QIcon(QStringLiteral(":/icons/toolbar/") + file + QStringLiteral(".svg"));
    return ItemIcons::Picture(number);
}

bool MainToolbar::extent(const QString& key, int* left, int* right) const
{
    QAction* a = button(key);
    // A hidden action, or one without a widget, gives no extent.
    QWidget* w = a && a->isVisible() ? m_bar->widgetForAction(a) : nullptr;
    if (!w)
        return false;
    *left = w->geometry().left();
    *right = w->geometry().left() + w->geometry().width();
    // right is exclusive: a button at left 40 with width 24 covers x 40 to 63 and gives right 64.
    return true;
}

bool MainToolbar::ItemDropAllowed(int x) const
{
    int left = 0;
    int right = 0;
    int unused = 0;
    if (!extent(QStringLiteral("Contact"), &left, &unused))
        return false;
    // The right end falls back to Call's edge when Share has no visible widget; with neither end
    // found, no drop is allowed. For Contact starting at 100 and Share ending at 324, x 323 is
    // inside and 324 is not.
    if (!extent(QStringLiteral("Share"), &unused, &right) && !extent(QStringLiteral("Call"), &unused, &right))
        return false;
    return x >= left && x < right;
}

QString MainToolbar::ButtonKeyAt(int x) const
{
    for (QAction* a : m_bar->actions()) {
        QWidget* w = a->isVisible() ? m_bar->widgetForAction(a) : nullptr;
        // A separator's widget still takes up space, so an x over it yields an empty key rather
        // than a neighbouring button's.
        if (w && x >= w->geometry().left() && x < w->geometry().left() + w->geometry().width())
            return a->isSeparator() ? QString() : a->objectName();
    }
    return QString();
}

bool MainToolbar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_bar)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // DragEnter and DragMove are both handled as QDragMoveEvent, from which QDragEnterEvent
        // derives.
        auto* e = static_cast<QDragMoveEvent*>(event);
        // Only the list's items can be dropped here; nothing else would do
        // anything, so nothing else is offered a drop.
        if (isItemDrag(e->mimeData()) && ItemDropAllowed(e->position().toPoint().x())) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else if (event->type() == QEvent::DragEnter && isItemDrag(e->mimeData())) {
            // Entering elsewhere on the bar: keep the moves coming, refuse here.
            e->accept();
            e->setDropAction(Qt::IgnoreAction);
        } else {
            e->ignore();
        }
        // Returning true for every drag event on the bar keeps QToolBar's own drag handling from
        // running.
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (!isItemDrag(e->mimeData())) {
            e->ignore();
            return true;
        }
        // The drop is placed by ButtonKeyAt alone, not by ItemDropAllowed. An item drop is
        // accepted even where no button lies, and then no signal is sent.
        const QString key = ButtonKeyAt(e->position().toPoint().x());
        e->setDropAction(Qt::CopyAction);
        e->accept();
        if (!key.isEmpty())
            Q_EMIT itemDropped(key);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
