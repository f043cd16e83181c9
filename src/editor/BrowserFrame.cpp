#include "editor/BrowserFrame.h"

#include <QLabel>
#include <QVBoxLayout>

BrowserFrame::BrowserFrame(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
}

void BrowserFrame::Navigate(const QString& address)
{
    m_location = address;
    m_label->setText(address);
    Q_EMIT navigateComplete(address);
}

void BrowserFrame::Stop()
{
}
