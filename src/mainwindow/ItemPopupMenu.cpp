/*
 * Builds the item pop-up menu from named QActions and turns each choice into a signal that carries
 * its value. Hour entries send their hour from 0 to 23, kind entries send their kind text, and the
 * bottom commands send their caption. entry looks up any of them by object name, including those
 * in the submenus.
 */
#include "mainwindow/ItemPopupMenu.h"

#include "model/ItemVocabulary.h"

#include <QAction>

namespace {
struct KindEntry
{
    const char* name;
    QLatin1String kind;
};

// The table's order is the order of the Priority submenu, and each object name is paired with the
// kind its entry sends.
const KindEntry kKindEntries[] = {
    { "mnuPriorityCritical", kKindCritical },
    { "mnuPriorityWarning", kKindWarning },
    { "mnuPriorityTask", kKindTask },
    { "mnuPriorityProposed", kKindQuestion },
    { "mnuPriorityDocument", kKindDocument },
    { "mnuPriorityNote", kKindInformation },
    { "mnuPriorityWeb", kKindWeb },
    { "mnuPriorityContact", kKindContact },
};

QString hour12(int hour)
{
    // 0 and 12 both give 12, and 13 gives 1.
    return QString::number(hour % 12 == 0 ? 12 : hour % 12);
}

QLatin1String halfOfDay(int hour)
{
    return hour < 12 ? QLatin1String("am") : QLatin1String("pm");
}
} // namespace

ItemPopupMenu::ItemPopupMenu(QWidget* parent)
    : QMenu(QStringLiteral("ItemPopup"), parent)
{
    setObjectName(QStringLiteral("mnuPopup"));

    QAction* date = addAction(QStringLiteral("Date"));
    date->setObjectName(QStringLiteral("mnuDate"));
    connect(date, &QAction::triggered, this, &ItemPopupMenu::dateChosen);

    mnuTime = addMenu(QStringLiteral("Time"));
    mnuTime->setObjectName(QStringLiteral("mnuTime"));
    for (int h = 0; h < 24; ++h) {
        QAction* a = mnuTime->addAction(HourCaption(h));
        a->setObjectName(HourName(h));
        // h is captured by value, so each entry sends its own hour.
        connect(a, &QAction::triggered, this, [this, h] { Q_EMIT hourChosen(h); });
    }

    mnuPriority = addMenu(QStringLiteral("Priority"));
    mnuPriority->setObjectName(QStringLiteral("mnuPriority"));
    for (const KindEntry& k : kKindEntries) {
        QAction* a = mnuPriority->addAction(QString(k.kind));
        a->setObjectName(QLatin1String(k.name));
        // Copied into a QString so the lambda owns the kind text.
        const QString kind = k.kind;
        connect(a, &QAction::triggered, this, [this, kind] { Q_EMIT kindChosen(kind); });
    }

    addSeparator();
    for (const char* command : { "Done", "Delete", "Duplicate", "Email", "Dial", "Share" }) {
        const QString caption = QLatin1String(command);
        QAction* a = addAction(caption);
        // Gives object names such as mnuPopupDone.
        a->setObjectName(QStringLiteral("mnuPopup") + caption);
        connect(a, &QAction::triggered, this, [this, caption] { Q_EMIT commandChosen(caption); });
    }
}

QAction* ItemPopupMenu::entry(const QString& name) const
{
    return findChild<QAction*>(name);
}

QString ItemPopupMenu::HourCaption(int hour)
{
    // 15 gives "3:00pm" and 12 gives "12:00pm".
    return hour12(hour) + QStringLiteral(":00") + halfOfDay(hour);
}

QString ItemPopupMenu::HourName(int hour)
{
    // 15 gives "mnuTime3pm".
    return QStringLiteral("mnuTime") + hour12(hour) + halfOfDay(hour);
}
