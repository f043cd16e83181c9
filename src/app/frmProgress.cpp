/*
 * Builds a small tool window with a label and a text-less progress bar; callers center it over a
 * window and advance it one step at a time.
 */
#include "app/frmProgress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

frmProgress::frmProgress(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("Working..."));
    Label1 = new QLabel(QStringLiteral("Searching..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    setFixedWidth(360);
}

void frmProgress::ShowOver(QWidget* owner)
{
    // Sizing comes first so that rect() is final before centering.
    adjustSize();
    if (owner)
        move(owner->geometry().center() - rect().center());
    show();
    // Lets the window paint before the caller's work continues, without delivering clicks or keys
    // meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void frmProgress::Step()
{
    ProgressBar1->setValue(ProgressBar1->value() + 1);
}
