#pragma once

#include <QMenu>
#include <QString>

class QAction;

// The item pop-up menu of the list and the calendar ("ItemPopup"): Date, the
// 24 whole hours, the eight kinds and the item commands. Entries are named
// as the program knows them (mnuDate, mnuTime3pm, mnuPriorityWarning,
// mnuPopupDone, ...).
class ItemPopupMenu : public QMenu
{
    Q_OBJECT
public:
    explicit ItemPopupMenu(QWidget* parent = nullptr);

    QAction* entry(const QString& name) const;

    // Caption of the hour entry h (0 to 23): "12:00am", "1:00am", ... "11:00pm".
    static QString HourCaption(int hour);
    // Name of the hour entry h: "mnuTime12am" ... "mnuTime11pm".
    static QString HourName(int hour);

    QMenu* mnuTime = nullptr;
    QMenu* mnuPriority = nullptr;

Q_SIGNALS:
    void dateChosen();
    void hourChosen(int hour);
    void kindChosen(const QString& kind);
    // "Done", "Delete", "Duplicate", "Email", "Dial" or "Share".
    void commandChosen(const QString& command);
};
