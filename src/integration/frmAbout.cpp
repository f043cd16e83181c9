/*
 * Builds the modeless about dialog (icon, enlarged bold program name, a version group and OK) and
 * shows it through DoAbout, which keeps at most one box open. DoAbout tracks the box with a
 * QPointer and disables the menu entry until the box is destroyed, and the box deletes itself on
 * close, which is what clears that pointer and re-enables the entry.
 */
#include "integration/frmAbout.h"

#include "app/FormRegistry.h"
#include "app/core/modApplication.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

frmAbout::frmAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Nimbledesk"));
    // Deletion fires destroyed, which DoAbout relies on to reset its pointer and re-enable the
    // menu entry.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(QIcon(QStringLiteral(":/icons/nimbledesk.svg")).pixmap(96, 96));

    auto* name = new QLabel(QStringLiteral("Nimbledesk"), this);
    name->setObjectName(QStringLiteral("lblName"));
    name->setAlignment(Qt::AlignCenter);
    QFont big = name->font();
    // A 9 pt label font becomes 14.4 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);

    auto* frame = new QGroupBox(QStringLiteral("Version"), this);
    frame->setMinimumWidth(240);
    frame->setObjectName(QStringLiteral("Frame1"));
    lblVersion = new QLabel(frame);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);
    lblVersion->setText(VersionText());
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(lblVersion);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(name);
    layout->addWidget(frame);
    layout->addWidget(cmdOK, 0, Qt::AlignHCenter);
    // The dialog takes its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

frmAbout* DoAbout(QWidget* owner, QAction* menuEntry)
{
    // Guards against a second box even if the entry is triggered from code.
    static QPointer<frmAbout> open;
    // The QPointer turns null once the box is destroyed, so the next call builds a fresh one.
    if (open) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* box = new frmAbout(owner);
    open = box;
    FormRegistry::Register(box);
    if (menuEntry) {
        menuEntry->setEnabled(false);
        // The connection uses menuEntry as its context, and the lambda checks again through a
        // QPointer before re-enabling.
        QPointer<QAction> entry = menuEntry;
        QObject::connect(box, &QObject::destroyed, menuEntry, [entry] {
            if (entry)
                entry->setEnabled(true);
        });
    }
    // Sizing first gives rect() its final size before centring.
    box->adjustSize();
    // Centres on the owner's screen, or the primary screen without an owner: with a 1920x1040
    // area, center() is (959,519), and a 300x200 box (rect center (149,99)) moves to (810,420).
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        box->move(area.center() - box->rect().center());
    }
    box->show();
    return box;
}
