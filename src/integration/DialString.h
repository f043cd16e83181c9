#pragma once

#include <QString>

// The characters "0" to "9" of the text, in order.
QString DigitsOnly(const QString& text);

// The digits a phone number text stands for: an extension ("x5555",
// "ext. 5555") ends the number, and letters in a part that also holds digits
// map to their keypad digits ("1-800-FLOWERS"). Labels without digits
// ("(cell)") are dropped.
QString DialableDigits(const QString& text);

struct DialSettings
{
    QString areaCode;
    bool alwaysAreaCode = false;
    QString prefix;
    QString longDistance;
};

// The number to dial, with the dialing prefix, long-distance prefix and
// area code rules applied; "" when the text holds no digits.
QString BuildDialNumber(const QString& text, const DialSettings& settings);

// "ATDT " + number + CR, the command the modem gets (the sender adds one
// more CR).
QString ModemDialCommand(const QString& dialNumber);
