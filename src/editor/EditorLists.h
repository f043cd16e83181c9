#pragma once

#include <QString>

#include <vector>

class clsItem;
class clsItems;

// The address book pages of the editor: home pages, e-mail addresses and
// phone numbers gathered from the items of one folder.
enum class ItemListPage { Library, Addresses, Contacts };

struct ItemListRow
{
    QString text; // subject, with the field's suffix on the address pages
    QString detail; // the address or number
    bool favourite = false;
};

// Whether an item belongs to the folder node with this key: "My Folders"
// holds every item, "My Favorites" the favourites, "My Agenda" the dated
// items not done, a user folder the items filed directly in it.
bool QualifiesForFolder(const clsItem& item, const QString& nodeKey);

// Rows in collection order (the page sorts them).
std::vector<ItemListRow> BuildItemListRows(const clsItems* items, ItemListPage page, const QString& nodeKey);
