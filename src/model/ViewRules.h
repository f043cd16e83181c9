#pragma once

#include "app/core/AppState.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QStringList>

#include <functional>

class clsItem;
class clsItems;
class FolderNodes;

// The nine views of the main window, numbered as the document stores them.
enum ItemView {
    ViewFolder = 1,
    ViewToday = 2,
    ViewWeek = 3,
    ViewMonth = 4,
    ViewYear = 5,
    ViewWebs = 6,
    ViewContacts = 7,
    ViewDone = 8,
    ViewCalendar = 9,
};

enum class ListLayout { Normal, Contacts, Webs };

// "Folder", "Today", ... "Calendar" for 1 to 9; "Folder" for anything else.
QString ViewName(int view);
QString ViewHint(int view);
ListLayout LayoutForView(int view);

// Everything a view rule needs to know about the window, fixed once per load.
struct ViewContext
{
    int view = ViewFolder;
    QString selectedText; // caption of the selected folder
    bool subfolders = false; // "Show Subfolder Items"
    // The selected user folder and, with subfolders on, every folder below it.
    QSet<QString> folderKeys;
    bool filterOn = false;
    QString filterText;
    double today = 0; // a date double; only its calendar day counts
    qint64 todayDay = 0; // DoubleDayNumber(today), worked out once per load

    bool filtering() const { return filterOn && !filterText.isEmpty(); }
};

ViewContext MakeViewContext(int view, const FolderNodes& folders, bool subfolders, bool filterOn,
    const QString& filterText, double today);

// The rules set item.Visible to -1 (shown) or 0 and return whether it shows.
bool SetIsVisible(clsItem& item, const ViewContext& ctx);
bool SetIsNormalVisible(clsItem& item, const ViewContext& ctx);
bool SetIsDueVisible(clsItem& item, const ViewContext& ctx);
bool SetIsDoneVisible(clsItem& item, const ViewContext& ctx);
bool SetIsContactVisible(clsItem& item, const ViewContext& ctx);
bool SetIsWebVisible(clsItem& item, const ViewContext& ctx);
bool SetIsFolderVisible(clsItem& item, const ViewContext& ctx);

// Finds a text in others regardless of letter case (full case folding of
// each UTF-16 unit), quickly for the common ASCII letters.
class TextFinder
{
public:
    explicit TextFinder(const QString& text);
    bool isEmpty() const { return m_pattern.isEmpty(); }
    bool foundIn(QStringView haystack) const;
    // The text, case-folded.
    const QString& pattern() const { return m_pattern; }
    // False when the pattern holds the separator of a SearchText's fields.
    bool canUseSlices() const;

private:
    QString m_pattern; // case-folded
};

// Case-insensitive search of the notes' plain text and the listed fields.
bool IsFilterMatch(const clsItem& item, const ViewContext& ctx);
bool IsFilterMatch(const clsItem& item, const TextFinder& finder);

// Recomputes every item's Visible flag; returns the number shown. progress,
// when given, hears the number of items done now and then.
int ApplyView(clsItems& items, const ViewContext& ctx, const std::function<void(int done)>& progress = {});

// Date and time texts of the list.
QString GetDayText(double date);
QString GetDateText(double date, int duration, int hasTime);
QString GetTimeText(double date, int duration, int hasTime);

// Undone, dated and due today or earlier.
bool IsItemDue(const clsItem& item, double today);

// One column of a layout: its header and either a width setting or a fixed width.
struct ListColumn
{
    QString title;
    int widthSetting = -1; // a ColumnWidth, or -1 for a fixed width
    int fixedWidth = 0; // twips
};

inline constexpr int kColumnCheck = 0;
inline constexpr int kColumnShare = 1;
inline constexpr int kColumnNotes = 2;
inline constexpr int kColumnSubject = 3;
inline constexpr int kColumnFirstText = 4; // Date, Name or URL

QList<ListColumn> LayoutColumns(ListLayout layout, bool shareOn);
// Width in twips of column (0-based) of a layout from the width settings.
int ColumnWidthTwips(const ListColumn& column, const std::array<qint16, ColumnWidthCount>& widths);
// Text of a cell (0-based column); " " for an empty cell. The Webs layout's
// password column gets the real password: masking is the view's business.
QString ListCellText(const clsItem& item, ListLayout layout, int column);
// Column of the Folder text in a layout (0-based).
int FolderColumn(ListLayout layout);
// "Folder view of My Folders and subfolders, filtered by 'x'".
QString HeadingText(const ViewContext& ctx);
