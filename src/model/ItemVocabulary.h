#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>

// The fixed English texts stored in an item's priority, RepeatType and
// xReminder fields. They are file format as much as user interface, so every
// list, menu, reader and rule takes them from here.

// A colour with red in the low byte: red + 256 * green + 65536 * blue.
constexpr qint32 RgbColour(int red, int green, int blue)
{
    return red + 256 * green + 65536 * blue;
}

struct ItemKindInfo
{
    QLatin1String text;
    int rank;
    qint32 colour;
    QLatin1String description;
};

inline constexpr QLatin1String kKindCritical("Critical");
inline constexpr QLatin1String kKindWarning("Warning");
inline constexpr QLatin1String kKindTask("Task");
inline constexpr QLatin1String kKindQuestion("Question");
inline constexpr QLatin1String kKindDocument("Document");
inline constexpr QLatin1String kKindInformation("Information");
inline constexpr QLatin1String kKindWeb("Web");
inline constexpr QLatin1String kKindContact("Contact");

// In rank order (rank = position + 1).
inline constexpr std::array<ItemKindInfo, 8> kItemKinds { {
    { kKindCritical, 1, RgbColour(160, 0, 0), QLatin1String("Critical (items requiring immediate attention)") },
    { kKindWarning, 2, RgbColour(160, 0, 0), QLatin1String("Warning (items requiring attention)") },
    { kKindTask, 3, RgbColour(0, 0, 180), QLatin1String("Task (things to do)") },
    { kKindQuestion, 4, RgbColour(0, 80, 0), QLatin1String("Question (decisions to be made)") },
    { kKindDocument, 5, RgbColour(0, 0, 0), QLatin1String("Document (letters, memos, etc.)") },
    { kKindInformation, 6, RgbColour(0, 0, 150), QLatin1String("Information (notes)") },
    { kKindWeb, 7, RgbColour(0, 0, 200), QLatin1String("Web (web sites)") },
    { kKindContact, 8, RgbColour(128, 39, 39), QLatin1String("Contact (people and organizations)") },
} };

// The kind with this exact text, or nullptr.
const ItemKindInfo* FindItemKind(const QString& text);
// 1 to 8 for the kinds above, 0 for any other text.
int ItemKindRank(const QString& text);
// Text colour of a kind in the item list; black for unknown texts.
qint32 ItemKindColour(const QString& text);
QStringList ItemKindTexts();
// Kind texts of documents older than version 66 ("Active", "Pending",
// "Proposed", "Letter", "Note") mapped to today's; other texts unchanged.
QString UpgradeKindText(const QString& text);

inline constexpr QLatin1String kRepeatNone("No Repeat");
inline constexpr QLatin1String kRepeatDaily("Daily");
inline constexpr QLatin1String kRepeatMonWedFri("Mon/Wed/Fri");
inline constexpr QLatin1String kRepeatTueThu("Tue/Thu");
inline constexpr QLatin1String kRepeatWeekdays("Weekdays");
inline constexpr QLatin1String kRepeatWeekly("Weekly");
inline constexpr QLatin1String kRepeatTwoWeeks("Two Weeks");
inline constexpr QLatin1String kRepeatThreeWeeks("Three Weeks");
inline constexpr QLatin1String kRepeatFourWeeks("Four Weeks");
inline constexpr QLatin1String kRepeatMonthly("Monthly");
inline constexpr QLatin1String kRepeatThreeMonths("Three Months");
inline constexpr QLatin1String kRepeatSixMonths("Six Months");
inline constexpr QLatin1String kRepeatYearly("Yearly");

// In the order of the editor's list.
inline constexpr std::array<QLatin1String, 13> kRepeatRules { kRepeatNone, kRepeatDaily, kRepeatMonWedFri,
    kRepeatTueThu, kRepeatWeekdays, kRepeatWeekly, kRepeatTwoWeeks, kRepeatThreeWeeks, kRepeatFourWeeks,
    kRepeatMonthly, kRepeatThreeMonths, kRepeatSixMonths, kRepeatYearly };

QStringList RepeatRuleTexts();
// "Bi-Weekly" of documents older than version 82 becomes "Two Weeks".
QString UpgradeRepeatText(const QString& text);

struct WarningInfo
{
    QLatin1String text;
    int minutes; // -1: no alarm
};

inline constexpr QLatin1String kWarningNone("No Warning");
inline constexpr QLatin1String kWarningWhenDue("When Due");

// In the order of the editor's list.
inline constexpr std::array<WarningInfo, 8> kWarnings { {
    { kWarningNone, -1 },
    { kWarningWhenDue, 0 },
    { QLatin1String("5 Minutes"), 5 },
    { QLatin1String("10 Minutes"), 10 },
    { QLatin1String("15 Minutes"), 15 },
    { QLatin1String("30 Minutes"), 30 },
    { QLatin1String("45 Minutes"), 45 },
    { QLatin1String("60 Minutes"), 60 },
} };

QStringList WarningTexts();
// Minutes by which the alarm precedes the due time: 0 for "When Due", the
// lead of the timed warnings, nothing for "No Warning" and unknown texts.
std::optional<int> WarningLeadMinutes(const QString& text);

// Values of an item's Project that are not user folders.
inline constexpr QLatin1String kProjectAllFolders("All Folders");
inline constexpr QLatin1String kFolderMyFolders("My Folders");
inline constexpr QLatin1String kFolderMyFavorites("My Favorites");

inline constexpr qint32 kColourWhite = 0xFFFFFF;
