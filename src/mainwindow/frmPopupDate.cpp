/*
 * Shows a modal date picker with three calendar widgets side by side. Only the first one can
 * navigate; its currentPageChanged runs showMonths, which pages the other two to the following
 * months and titles them. A click or Enter on a day in any of the three stores the date as a
 * double and accepts the dialog. ChooseDay builds the picker, opens it on a start day, centres it
 * and runs it.
 */
#include "mainwindow/frmPopupDate.h"

#include "app/core/AppState.h"
#include "app/core/modDates.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QScreen>
#include <QSignalBlocker>

namespace {
// The range every month view allows; setStartDay clamps to it.
const QDate kFirstDay(1753, 1, 1);
const QDate kLastDay(9999, 12, 31);
}

frmPopupDate::frmPopupDate(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmPopupDate"));
    setWindowTitle(QStringLiteral("Date"));
    setModal(true);
    MonthView1 = new QWidget(this);
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    auto* row = new QHBoxLayout(MonthView1);
    row->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* cal = new QCalendarWidget(MonthView1);
        cal->setObjectName(QStringLiteral("MonthView1_%1").arg(i + 1));
        cal->setDateRange(kFirstDay, kLastDay);
        cal->setGridVisible(false);
        cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // The first month leads; the others follow it.
        cal->setNavigationBarVisible(i == 0);
        connect(cal, &QCalendarWidget::clicked, this, &frmPopupDate::onDayClicked);
        connect(cal, &QCalendarWidget::activated, this, &frmPopupDate::onDayClicked);
        if (i > 0) {
            // The following months have no navigation bar; a heading names them.
            auto* heading = new QLabel(MonthView1);
            heading->setObjectName(QStringLiteral("MonthView1_%1_heading").arg(i + 1));
            heading->setAlignment(Qt::AlignCenter);
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            // Finds the first month's navigation bar through Qt's internal object name and matches
            // the heading's height to it, so the three grids line up; if it is not found, no
            // minimum is set. m_months[0] is filled at the end of the first pass.
            if (auto* bar = m_months[0]->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar")))
                heading->setMinimumHeight(bar->sizeHint().height());
            column->addWidget(heading);
            m_headings[i] = heading;
        }
        column->addWidget(cal, 1);
        row->addLayout(column);
        m_months[i] = cal;
    }
    connect(m_months[0], &QCalendarWidget::currentPageChanged, this, &frmPopupDate::showMonths);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(MonthView1);
    // The dialog's size follows the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmPopupDate::setStartDay(const QDate& day)
{
    // An invalid day opens on kFirstDay; a day out of range is clamped, e.g. 1700-06-01 becomes
    // 1753-01-01.
    const QDate start = day.isValid() ? std::clamp(day, kFirstDay, kLastDay) : kFirstDay;
    m_months[0]->setSelectedDate(start);
    m_months[0]->setCurrentPage(start.year(), start.month());
    // Called directly because setCurrentPage emits currentPageChanged only when the page actually
    // changes.
    showMonths(start.year(), start.month());
}

void frmPopupDate::showMonths(int year, int month)
{
    QDate first(year, month, 1);
    for (int i = 1; i < 3; ++i) {
        const QDate page = first.addMonths(i);
        QSignalBlocker block(m_months[i]);
        // Only the first month marks the starting day: the others hold it
        // too, off their page.
        m_months[i]->setSelectedDate(m_months[0]->selectedDate());
        // Near the end of the range, a month after December 9999 lies past kLastDay, so its view
        // is disabled and its heading cleared.
        if (page.isValid() && page <= kLastDay) {
            m_months[i]->setCurrentPage(page.year(), page.month());
            m_months[i]->setEnabled(true);
            m_headings[i]->setText(locale().standaloneMonthName(page.month()) + QLatin1Char(' ')
                + QString::number(page.year()));
        } else {
            m_months[i]->setEnabled(false);
            m_headings[i]->clear();
        }
    }
}

void frmPopupDate::onDayClicked(const QDate& day)
{
    if (!day.isValid())
        return;
    mDate = DateToDouble(day);
    m_clicked = true;
    accept();
}

std::optional<double> frmPopupDate::ChooseDay(QWidget* owner, const QDate& startDay)
{
    IdleGuard idle;
    frmPopupDate picker(owner);
    picker.setStartDay(startDay);
    picker.adjustSize();
    // Centres over the owner's frame, or over the screen's available area when there is no owner;
    // an empty rectangle leaves the position as it is.
    const QRect over = owner ? owner->frameGeometry() : (picker.screen() ? picker.screen()->availableGeometry() : QRect());
    if (!over.isEmpty())
        picker.move(over.center() - picker.rect().center());
    picker.exec();
    // Only onDayClicked sets the flag, so Escape or closing the window gives no result.
    if (!picker.DayClicked())
        return std::nullopt;
    return picker.mDate;
}
