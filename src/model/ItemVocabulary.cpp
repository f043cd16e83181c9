/*
 * Looks up the kind, repeat and warning texts in the header's tables and maps texts of older
 * documents to current ones. Every look-up compares exact, case-sensitive texts. An unknown text
 * gives nullptr, rank 0, colour 0, no lead time or the text unchanged, depending on the function.
 */
#include "model/ItemVocabulary.h"

const ItemKindInfo* FindItemKind(const QString& text)
{
    // Every comparison of the item order asks this: the length and the first
    // letter rule out all kinds but one before any text is compared.
    if (text.isEmpty())
        return nullptr;
    const char16_t first = text.front().unicode();
    for (const ItemKindInfo& k : kItemKinds) {
        // Example: "Task" is the only kind with length 4 and first letter T, so a single text
        // compare decides the result.
        if (k.text.size() == text.size() && char16_t(k.text.front().unicode()) == first) {
            if (text == k.text)
                return &k;
            break; // no two kinds share a length and a first letter
        }
    }
    return nullptr;
}

int ItemKindRank(const QString& text)
{
    const ItemKindInfo* k = FindItemKind(text);
    return k ? k->rank : 0;
}

qint32 ItemKindColour(const QString& text)
{
    const ItemKindInfo* k = FindItemKind(text);
    // 0 is what RgbColour(0, 0, 0) gives, the same value the Document kind uses.
    return k ? k->colour : 0;
}

QStringList ItemKindTexts()
{
    QStringList list;
    for (const ItemKindInfo& k : kItemKinds)
        list.append(k.text);
    return list;
}

QString UpgradeKindText(const QString& text)
{
    static const struct
    {
        QLatin1String from;
        QLatin1String to;
    } map[] = {
        { QLatin1String("Active"), kKindWarning },
        { QLatin1String("Pending"), kKindTask },
        { QLatin1String("Proposed"), kKindQuestion },
        { QLatin1String("Letter"), kKindDocument },
        { QLatin1String("Note"), kKindInformation },
    };
    // Only exact matches of the five old texts are changed; a current text passes through.
    for (const auto& m : map) {
        if (text == m.from)
            return m.to;
    }
    return text;
}

QStringList RepeatRuleTexts()
{
    QStringList list;
    for (QLatin1String r : kRepeatRules)
        list.append(r);
    return list;
}

QString UpgradeRepeatText(const QString& text)
{
    if (text == QLatin1String("Bi-Weekly"))
        return kRepeatTwoWeeks;
    return text;
}

QStringList WarningTexts()
{
    QStringList list;
    for (const WarningInfo& w : kWarnings)
        list.append(w.text);
    return list;
}

std::optional<int> WarningLeadMinutes(const QString& text)
{
    for (const WarningInfo& w : kWarnings) {
        if (text == w.text) {
            // The -1 of "No Warning" becomes no value, the same as an unknown text; "When Due"
            // gives 0 and "15 Minutes" gives 15.
            if (w.minutes < 0)
                return std::nullopt;
            return w.minutes;
        }
    }
    return std::nullopt;
}
