/*
 * Decides which items a folder node shows and turns them into address-book rows. BuildItemListRows
 * walks the collection from index 1, skips any item QualifiesForFolder rejects, and adds one row
 * for each non-empty field of the chosen page. A single contact can therefore give anything from
 * none up to six phone rows.
 */
#include "editor/EditorLists.h"

#include "model/ItemVocabulary.h"
#include "model/clsItems.h"

bool QualifiesForFolder(const clsItem& item, const QString& nodeKey)
{
    // My Folders accepts every item before any other check runs.
    if (nodeKey == kFolderMyFolders)
        return true;
    // A user folder must match the item's Project exactly, so only items filed directly in it
    // count.
    if (nodeKey == item.Project)
        return true;
    if (nodeKey == kFolderMyFavorites && item.WebDefault == 1)
        return true;
    // An item with HasDate 1 and Done 0 shows in My Agenda; setting Done to 1 hides it.
    return nodeKey == QLatin1String("My Agenda") && item.HasDate == 1 && item.Done != 1;
}

std::vector<ItemListRow> BuildItemListRows(const clsItems* items, ItemListPage page, const QString& nodeKey)
{
    std::vector<ItemListRow> rows;
    // A null collection gives no rows.
    if (!items)
        return rows;
    for (int i = 1; i <= items->count(); ++i) {
        const clsItem& item = *items->Item(i);
        if (!QualifiesForFolder(item, nodeKey))
            continue;
        // The favourite flag is the same on every row that one item gives.
        const bool fav = item.WebDefault == 1;
        auto add = [&](const QString& suffix, const QString& value) {
            // Empty fields give no row. For example, a contact with only a work e-mail gives the
            // single row "subject (work)".
            if (!value.isEmpty())
                rows.push_back({ item.subject + suffix, value, fav });
        };
        switch (page) {
        case ItemListPage::Library:
            add(QString(), item.WebURL);
            break;
        case ItemListPage::Addresses:
            add(QStringLiteral(" (home)"), item.ContactEmailHome);
            add(QStringLiteral(" (work)"), item.ContactEmailWork);
            add(QStringLiteral(" (alternate)"), item.ContactEmailAlt);
            break;
        case ItemListPage::Contacts:
            add(QStringLiteral(" (home)"), item.ContactPhoneHome);
            add(QStringLiteral(" (work)"), item.ContactPhoneWork);
            add(QStringLiteral(" (alternate)"), item.ContactPhoneAlt);
            add(QStringLiteral(" (cell)"), item.ContactPhoneCell);
            add(QStringLiteral(" (fax)"), item.ContactPhoneFax);
            add(QStringLiteral(" (pager)"), item.ContactPhonePager);
            break;
        }
    }
    return rows;
}
