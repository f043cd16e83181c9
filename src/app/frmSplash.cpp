/*
 * Builds a fixed 360 by 240 tool window holding the program picture, its name, a progress bar with
 * no text and the version line. The window is centred on the primary screen. The constructor sets
 * the wait cursor and the destructor restores it, so every splash that is created must also be
 * destroyed to undo its cursor override.
 */
#include "app/frmSplash.h"

#include "app/core/modApplication.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("Loading..."));
    auto* picture = new QLabel(this);
    picture->setPixmap(QIcon(QStringLiteral(":/icons/nimbledesk.svg")).pixmap(96, 96));
    picture->setAlignment(Qt::AlignCenter);
    auto* product = new QLabel(QStringLiteral("<b>Nimbledesk</b>"), this);
    product->setAlignment(Qt::AlignCenter);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    lblUsername = new QLabel(this);
    lblUsername->setObjectName(QStringLiteral("lblUsername"));
    lblUsername->setAlignment(Qt::AlignCenter);
    lblUsername->setText(VersionText());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(product);
    layout->addWidget(ProgressBar1);
    layout->addWidget(lblUsername);
    // The fixed size is set before centring, because the centring uses rect().
    setFixedSize(360, 240);
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Override cursors stack, and the destructor's restore removes exactly the cursor pushed here.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

frmSplash::~frmSplash()
{
    QApplication::restoreOverrideCursor();
}
