/*
 * Builds the Phone Dialer dialog, a grid of six radio buttons, each paired with a label, one pair
 * for each of an item's phone fields. Init copies one item's numbers into the labels, disables the
 * empty rows and checks a default. Command1_Click reads back the checked, enabled row and passes
 * its number to the dial callback before closing. Until Init runs, every label is empty, so Dial
 * closes without dialling.
 */
#include "integration/frmDialing.h"

#include "app/core/AppState.h"
#include "integration/DialogButtons.h"
#include "model/clsItems.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const char* const kCaptions[6] = { "Home", "Work", "Alternate", "Fax", "Cell", "Pager" };
// Pointers to members in the same order as kCaptions, so index i reads the field captioned
// kCaptions[i] from any clsItem.
QString clsItem::*const kFields[6] = { &clsItem::ContactPhoneHome, &clsItem::ContactPhoneWork,
    &clsItem::ContactPhoneAlt, &clsItem::ContactPhoneFax, &clsItem::ContactPhoneCell, &clsItem::ContactPhonePager };
} // namespace

frmDialing::frmDialing(QWidget* owner, std::function<void(const QString&)> dial,
    std::function<void(const QString&)> help)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_dial(std::move(dial))
    , m_help(std::move(help))
{
    setObjectName(QStringLiteral("frmDialing"));
    setWindowTitle(QStringLiteral("Phone Dialer"));
    auto* grid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        Option[i] = new QRadioButton(QLatin1String(kCaptions[i]), this);
        Option[i]->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        Label[i] = new QLabel(this);
        Label[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        Label[i]->setMinimumWidth(180);
        grid->addWidget(Option[i], i, 0);
        grid->addWidget(Label[i], i, 1);
    }
    auto* hint = new QLabel(QStringLiteral("Pick up your phone, then click Dial"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(hint);
    layout->addLayout(MakeDialogButtons(
        this, QStringLiteral("Dial"), m_help, QStringLiteral("calls-placing.htm"), Command1, Command2, Command3));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(Command1, &QPushButton::clicked, this, &frmDialing::Command1_Click);
}

void frmDialing::Init(int index)
{
    m_index = index;
    // With no collection loaded, item is null and every row is blanked and disabled.
    const clsItem* item = App().Items ? App().Items->Item(index) : nullptr;
    // Pager first and Home last: the last filled one stays selected, so the
    // first filled one in the order Home..Pager is chosen.
    for (int i = 5; i >= 0; --i) {
        const QString number = item ? item->*kFields[i] : QString();
        Label[i]->setText(number);
        Option[i]->setEnabled(!number.isEmpty());
        Label[i]->setEnabled(!number.isEmpty());
        if (!number.isEmpty())
            Option[i]->setChecked(true);
    }
}

// The radio buttons share one parent and so are auto-exclusive, leaving at most one checked. The
// enabled test drops a stale check: after an item with a Home number, an item without one leaves
// Home checked but disabled, and that row is skipped.
void frmDialing::Command1_Click()
{
    QString number;
    for (int i = 0; i < 6; ++i) {
        if (Option[i]->isChecked() && Option[i]->isEnabled())
            number = Label[i]->text();
    }
    // Dial still closes the window when no number can be dialled.
    if (!number.isEmpty() && m_dial)
        m_dial(number);
    accept();
}
