#pragma once

#include <QDate>
#include <QString>

class clsItem;

// Repeat rules and alarm times. clsItem::RepeatRecord and clsItem::SetNextAlarm
// (declared in clsItem.h) are defined beside these helpers.

// True for the rules that move a date: every repeat text but "No Repeat".
bool IsRepeatingRule(const QString& rule);

// One step of a repeat rule on a calendar day. The month step never clamps:
// it goes on to the next month that has the same day (31 January goes to
// 31 March). An unknown rule or "No Repeat" returns the day unchanged.
QDate RepeatStep(const QDate& day, const QString& rule);

// Steps a repeating item on by its rule until it falls due after now (after
// RepeatRecord that is a step or two). An item that does not repeat, or has
// no date, is left as it is.
void RepeatAfter(clsItem& item, double now);
