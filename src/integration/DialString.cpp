/*
 * Turns free-form phone number text into a modem dial string. DialableDigits cuts a trailing
 * extension, drops labels and maps letters to keypad digits. BuildDialNumber applies the
 * area-code, long-distance and prefix settings to those digits, and ModemDialCommand wraps the
 * result in the tone-dial command.
 */
#include "integration/DialString.h"

#include <QRegularExpression>

QString DigitsOnly(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    return digits;
}

namespace {
QChar keypadDigit(QChar letter)
{
    // One digit per letter A to Z, indexed by the letter's offset from 'A'; DialableDigits passes
    // only ASCII letters, so the index stays in range.
    static const char* const keys = "22233344455566677778889999";
    const char l = letter.toUpper().toLatin1();
    if (l < 'A' || l > 'Z')
        return {};
    return QLatin1Char(keys[l - 'A']);
}
} // namespace

QString DialableDigits(const QString& text)
{
    QString number = text;
    // An extension is dialled by hand after the call connects.
    static const QRegularExpression extension(
        QStringLiteral("(?:(?<=[\\d\\s)\\-.])x|\\bext\\b\\.?|\\bextension\\b)\\s*[.:]?\\s*\\d+\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // The pattern is anchored at the end, so only a trailing extension is cut: "555-1234 x99" is
    // truncated before "x". An "x" that directly follows a letter is not taken as an extension
    // marker.
    const QRegularExpressionMatch m = extension.match(number);
    if (m.hasMatch())
        number.truncate(m.capturedStart());
    QString digits;
    const QStringList parts = number.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // A part with no digit, such as "(cell)", is a label and is skipped whole, so its letters
        // never become keypad digits.
        if (DigitsOnly(part).isEmpty())
            continue;
        for (const QChar c : part) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits += c;
            else if (c.isLetter() && c.unicode() < 128)
                digits += keypadDigit(c);
        }
    }
    return digits;
}

QString BuildDialNumber(const QString& text, const DialSettings& settings)
{
    QString number = DialableDigits(text);
    if (number.isEmpty())
        return {};
    const QString area = DigitsOnly(settings.areaCode);
    const QString ld = DigitsOnly(settings.longDistance);
    // Only a number with its area code (ten digits, or eleven after the
    // long-distance prefix) is subject to the area rules.
    QString national;
    // With area "415" and long-distance "1": "4155551234" becomes "5551234" unless alwaysAreaCode
    // is set. "16505551234" has its "1" stripped to give "6505551234", and that is dialled as "1"
    // + "6505551234".
    if (number.size() == 10)
        national = number;
    else if (!ld.isEmpty() && number.size() == 10 + ld.size() && number.startsWith(ld))
        national = number.mid(ld.size());
    if (!area.isEmpty()) {
        if (!national.isEmpty()) {
            if (national.startsWith(area) && !settings.alwaysAreaCode)
                number = national.mid(area.size());
            else
                number = settings.longDistance + national;
        } else if (settings.alwaysAreaCode && number.size() + area.size() == 10) {
            number = settings.longDistance + area + number;
        }
    }
    return settings.prefix + number;
}

QString ModemDialCommand(const QString& dialNumber)
{
    return QStringLiteral("ATDT ") + dialNumber + QLatin1Char('\r');
}
