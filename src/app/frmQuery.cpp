/*
 * Builds a one-line input dialog and records how it was closed. OK copies the line edit's text
 * into theAnswer and sets theMode to 1. Cancel and the Escape key both go through onCancel, which
 * sets theMode to 2. exec sizes the dialog, centres it on its screen and then runs it modally.
 */
#include "app/frmQuery.h"

#include "app/core/AppState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

frmQuery::frmQuery(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmQuery"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // As the default button, OK is pressed by Enter in the line edit.
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("Cancel"), this);
    Command2->setObjectName(QStringLiteral("Command2"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command2);
    buttons->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Text1);
    layout->addLayout(buttons);
    // A fixed size constraint holds the dialog at its layout's size hint, so the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Text1->setMinimumWidth(320);

    connect(Command1, &QPushButton::clicked, this, &frmQuery::onOk);
    connect(Command2, &QPushButton::clicked, this, &frmQuery::onCancel);
}

int frmQuery::exec()
{
    IdleGuard idle;
    // The dialog is sized first so that rect() already has its final size when the centring uses
    // it.
    adjustSize();
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    return QDialog::exec();
}

void frmQuery::reject()
{
    // Escape counts as Cancel.
    onCancel();
}

void frmQuery::onOk()
{
    theMode = 1;
    theAnswer = Text1->text();
    QDialog::accept();
}

void frmQuery::onCancel()
{
    theMode = 2;
    // The text is cleared so that a cancelled dialog never hands earlier text back to the caller.
    theAnswer.clear();
    QDialog::reject();
}
