/*
 * Provides the ten quick-link labels of the main window, the binding of list items to them and the
 * dialog that edits their captions. Each QuickLinkLabel accepts only drags that carry the list's
 * item marker and signals a drop. QuickLinkBar creates the ten labels, numbers them 1 to 10 and
 * re-emits their clicks and drops with that number. An item is bound to button n through its
 * QuickLinkIndex; AssignQuickLink clears n from every other item and from open item windows before
 * setting it on the chosen item. frmLinks shows one text box per caption and returns the edited
 * texts through Captions.
 */
#include "mainwindow/QuickLinkBar.h"

#include "app/FormRegistry.h"
#include "mainwindow/FolderTree.h"
#include "model/clsItems.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
bool isItemDrag(const QMimeData* mime)
{
    // Same test as the toolbar's: a drag is an item drag only when its text is the list's marker.
    return mime && mime->hasText() && mime->text() == kItemDragMarker;
}

// Open item windows say which button their item is on through this property.
const char* const kQuickLinkProperty = "quickLinkIndex";
} // namespace

QuickLinkLabel::QuickLinkLabel(const QString& text, QWidget* parent)
    : ClickLabel(parent)
{
    // A caption is what the user typed, markup and all.
    setTextFormat(Qt::PlainText);
    setText(text);
    // Drops are enabled so that the drag handlers below are called.
    setAcceptDrops(true);
}

void QuickLinkLabel::dragEnterEvent(QDragEnterEvent* event)
{
    if (isItemDrag(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void QuickLinkLabel::dragMoveEvent(QDragMoveEvent* event)
{
    if (isItemDrag(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        // A non-item drag gets IgnoreAction, so the cursor shows that no drop is possible over the
        // label.
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

void QuickLinkLabel::dropEvent(QDropEvent* event)
{
    if (!isItemDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The label does not know its own number; QuickLinkBar adds it when re-emitting.
    Q_EMIT itemDropped();
}

QStringList QuickLinkBar::DefaultCaptions()
{
    // There is one caption per button; the last four buttons start without captions.
    return { QStringLiteral("Home"), QStringLiteral("Email"), QStringLiteral("Weather"), QStringLiteral("News"),
        QStringLiteral("Shopping"), QStringLiteral("Search"), QString(), QString(), QString(), QString() };
}

QuickLinkBar::QuickLinkBar(QWidget* labelParent, QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("QuickLinkBar"));
    const QStringList captions = DefaultCaptions();
    for (int n = 1; n <= kButtons; ++n) {
        // Labels are parented to labelParent, which owns them; the window's layout places them.
        auto* l = new QuickLinkLabel(captions[n - 1], labelParent);
        l->setObjectName(QStringLiteral("lblLink%1").arg(n));
        // n is captured by value, so each label reports its own 1-based number.
        connect(l, &ClickLabel::clicked, this, [this, n] { Q_EMIT linkClicked(n); });
        connect(l, &QuickLinkLabel::itemDropped, this, [this, n] { Q_EMIT itemDropped(n); });
        // Button n is stored at n - 1, the same slot that Label(n) reads.
        m_labels[static_cast<size_t>(n - 1)] = l;
    }
}

QStringList QuickLinkBar::Captions() const
{
    QStringList out;
    for (QuickLinkLabel* l : m_labels)
        out << l->text();
    return out;
}

void QuickLinkBar::SetCaptions(const QStringList& captions)
{
    // value() gives an empty string for a missing entry, so a shorter list clears the remaining
    // captions; entries past ten are ignored.
    for (int n = 0; n < kButtons; ++n)
        m_labels[static_cast<size_t>(n)]->setText(captions.value(n));
}

int QuickLinkBar::FindQuickLinkItem(const clsItems& items, int n)
{
    // Items are numbered from 1, and the first item holding n is returned.
    for (int i = 1; i <= items.count(); ++i) {
        if (items.Item(i)->QuickLinkIndex == n)
            return i;
    }
    return -1;
}

void QuickLinkBar::AssignQuickLink(clsItems& items, int index, int n)
{
    clsItem* chosen = items.Item(index);
    // A null item, or a number outside 1 to 10, leaves every binding as it was.
    if (!chosen || n < 1 || n > kButtons)
        return;
    // The button is no sort key: the items keep their places.
    for (int i = 1; i <= items.count(); ++i) {
        // Clearing before setting means the chosen item ends up on n even if it was already there.
        if (items.Item(i)->QuickLinkIndex == n)
            items.Item(i)->QuickLinkIndex = 0;
    }
    for (QWidget* w : FormRegistry::Forms()) {
        const QVariant held = w->property(kQuickLinkProperty);
        // Only windows that carry the property take part; any window holding button n is set to 0.
        if (held.isValid() && held.toInt() == n)
            w->setProperty(kQuickLinkProperty, 0);
    }
    // Narrowing to qint16 loses nothing, since n is at most 10 here.
    chosen->QuickLinkIndex = static_cast<qint16>(n);
}

// CustomizeWindowHint with only WindowTitleHint gives a title bar without the usual system
// buttons, so the dialog is left through Save or Cancel.
frmLinks::frmLinks(const QStringList& captions, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmLinks"));
    setWindowTitle(QStringLiteral("Quick Links"));
    auto* grid = new QGridLayout;
    for (int n = 1; n <= QuickLinkBar::kButtons; ++n) {
        auto* label = new QLabel(QStringLiteral("Button %1").arg(n), this);
        label->setObjectName(QStringLiteral("Label%1").arg(n));
        auto* text = new QLineEdit(captions.value(n - 1), this);
        text->setObjectName(QStringLiteral("Text%1").arg(n));
        label->setBuddy(text);
        grid->addWidget(label, n - 1, 0);
        grid->addWidget(text, n - 1, 1);
        Text[static_cast<size_t>(n - 1)] = text;
    }
    Command1 = new QPushButton(QStringLiteral("Save"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // As the default button, Save is triggered by Enter in a text box.
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("Cancel"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(QStringLiteral("Help"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, &frmLinks::helpRequested);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The dialog is fixed at its layout's natural size, and at least 320 wide.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

QStringList frmLinks::Captions() const
{
    QStringList out;
    // Captions come back in button order, one per text box, whether edited or not.
    for (QLineEdit* t : Text)
        out << t->text();
    return out;
}
