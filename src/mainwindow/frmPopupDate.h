#pragma once

#include <QDate>
#include <QDialog>

#include <optional>

class QCalendarWidget;
class QLabel;

// The small modal month picker of the item pop-up menu's Date command:
// three months side by side. Clicking a day (or choosing it with Enter)
// stores it in mDate and closes the picker; closing it any other way leaves
// mDate as it was and reports no choice.
class frmPopupDate : public QDialog
{
    Q_OBJECT
public:
    explicit frmPopupDate(QWidget* owner = nullptr);

    // The day the picker opens on (shown in the first month).
    void setStartDay(const QDate& day);
    // True once a day was chosen.
    bool DayClicked() const { return m_clicked; }

    double mDate = 0;

    // Runs the picker modally over owner; the chosen day as a date double
    // (midnight), or nothing when the picker was closed without a choice.
    static std::optional<double> ChooseDay(QWidget* owner, const QDate& startDay);

    // The month views, left to right.
    QCalendarWidget* month(int i) const { return m_months[i]; }
    // The heading over the second and third month (none over the first,
    // whose navigation bar names it).
    QLabel* heading(int i) const { return m_headings[i]; }
    QWidget* MonthView1 = nullptr;

private:
    void showMonths(int year, int month);
    void onDayClicked(const QDate& day);

    QCalendarWidget* m_months[3] = {};
    QLabel* m_headings[3] = {};
    bool m_clicked = false;
};
