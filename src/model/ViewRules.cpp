/*
 * Decides which items the main window lists and builds the texts that list shows. MakeViewContext
 * gathers the view, the folder selection and the filter once per load. ApplyView then walks every
 * item: visibleByView picks the rule for the view, and the pass hides any shown item the filter
 * misses. That filter test uses either one marking scan of the collection's SearchText or
 * TextFinder over each item's fields. Each rule leaves item.Visible at -1 or 0 and returns the
 * same answer, so callers may read either. LayoutColumns, FolderColumn and ListCellText share one
 * column numbering: three fixed leading columns, then the layout's text columns, then Folder.
 */
#include "model/ViewRules.h"

#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "model/FolderNodes.h"
#include "model/ItemVocabulary.h"
#include "model/SearchText.h"
#include "model/clsItem.h"
#include "model/clsItems.h"

#include <QTime>

namespace {
// Values written to clsItem::Visible; shown() treats anything non-zero as shown.
constexpr qint16 kShown = -1;
constexpr qint16 kHidden = 0;

bool shown(const clsItem& item)
{
    return item.Visible != 0;
}

// Returns false so that a rule can hide the item and give its answer in one statement.
bool hide(clsItem& item)
{
    item.Visible = kHidden;
    return false;
}

// List cells are never empty strings: an empty field shows as one space.
QString cell(const QString& text)
{
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

// Used for starts less than an hour ahead; the division truncates, so 150 seconds gives "2
// minutes" and 59 seconds "< 1 minute".
QString minutesText(int seconds)
{
    if (seconds < 60)
        return QStringLiteral("< 1 minute");
    const int n = seconds / 60;
    return n == 1 ? QStringLiteral("1 minute") : QString::number(n) + QStringLiteral(" minutes");
}
} // namespace

QString ViewName(int view)
{
    switch (view) {
    case ViewToday:
        return QStringLiteral("Today");
    case ViewWeek:
        return QStringLiteral("Week");
    case ViewMonth:
        return QStringLiteral("Month");
    case ViewYear:
        return QStringLiteral("Year");
    case ViewWebs:
        return QStringLiteral("Webs");
    case ViewContacts:
        return QStringLiteral("Contacts");
    case ViewDone:
        return QStringLiteral("Done");
    case ViewCalendar:
        return QStringLiteral("Calendar");
    default:
        return QStringLiteral("Folder");
    }
}

QString ViewHint(int view)
{
    switch (view) {
    case ViewFolder:
        return QStringLiteral("Show uncompleted items");
    case ViewToday:
        return QStringLiteral("Hide items not due yet");
    case ViewWeek:
        return QStringLiteral("Hide items due more than one week from now");
    case ViewMonth:
        return QStringLiteral("Hide items due more than one month from now");
    case ViewYear:
        return QStringLiteral("Hide items due more than one year from now");
    case ViewWebs:
        return QStringLiteral("Show items containing web pages");
    case ViewContacts:
        return QStringLiteral("Show items containing contact information");
    case ViewDone:
        return QStringLiteral("Show done items");
    case ViewCalendar:
        return QStringLiteral("Display graphical monthly calendar");
    default:
        return QString();
    }
}

ListLayout LayoutForView(int view)
{
    if (view == ViewContacts)
        return ListLayout::Contacts;
    if (view == ViewWebs)
        return ListLayout::Webs;
    return ListLayout::Normal;
}

ViewContext MakeViewContext(int view, const FolderNodes& folders, bool subfolders, bool filterOn,
    const QString& filterText, double today)
{
    ViewContext ctx;
    ctx.view = view;
    ctx.selectedText = folders.SelectedKey();
    ctx.subfolders = subfolders;
    ctx.filterOn = filterOn;
    ctx.filterText = filterText;
    ctx.today = today;
    // Worked out here so that each due test in a load compares day numbers without converting
    // today again.
    ctx.todayDay = DoubleDayNumber(today);
    // A user folder's own key, and with subfolders on every key below it:
    // the same answer as walking up from each item's folder, without the walk.
    const int selected = folders.Selected();
    // When Selected() is 0 or less the set stays empty, and only the caption tests in
    // SetIsFolderVisible can show an item.
    if (selected > 0) {
        ctx.folderKeys.insert(ctx.selectedText);
        if (subfolders) {
            for (int p : folders.Descendants(selected))
                ctx.folderKeys.insert(folders.Key(p));
        }
    }
    return ctx;
}

// Resets Visible to shown before testing, so an earlier hide does not survive this call.
// SetIsNormalVisible returns before calling it when the due test fails; the other rules run their
// own tests after it.
bool SetIsFolderVisible(clsItem& item, const ViewContext& ctx)
{
    item.Visible = kShown;
    // My Folders shows everything, and items filed under All Folders or under no folder show in
    // every folder.
    if (ctx.selectedText == kFolderMyFolders || item.Project == kProjectAllFolders || item.Project.isEmpty())
        return true;
    if (ctx.selectedText == kFolderMyFavorites)
        return item.WebDefault == 1 ? true : hide(item);
    if (ctx.selectedText == kFolderMyAgenda)
        return item.HasDate == 1 ? true : hide(item);
    if (item.Project == ctx.selectedText)
        return true;
    // folderKeys also holds the selected key itself, so this test adds only the descendants' keys
    // to the exact match above.
    if (ctx.subfolders && ctx.folderKeys.contains(item.Project))
        return true;
    return hide(item);
}

bool SetIsDueVisible(clsItem& item, const ViewContext& ctx)
{
    // An item already hidden, or one without a date, is left as it is and its state reported; this
    // rule never turns a hidden item back to shown.
    if (!shown(item) || item.HasDate != 1)
        return shown(item);
    int limit;
    switch (ctx.view) {
    case ViewYear:
        limit = 364;
        break;
    case ViewMonth:
        limit = 27;
        break;
    case ViewWeek:
        limit = 6;
        break;
    case ViewToday:
        limit = 0;
        break;
    default:
        return true;
    }
    // Days ahead of today against the view's limit. In Week (limit 6) an item due 6 days ahead
    // shows and one due 7 days ahead hides; overdue items give a negative difference and always
    // show.
    if (DoubleDayNumber(item.DateStart) - ctx.todayDay > limit)
        return hide(item);
    return true;
}

bool SetIsNormalVisible(clsItem& item, const ViewContext& ctx)
{
    item.Visible = kShown;
    // Done items never show in these views. The due test runs before the folder test because the
    // folder test sets Visible back to shown.
    if (item.Done == 1)
        return hide(item);
    if (!SetIsDueVisible(item, ctx))
        return false;
    return SetIsFolderVisible(item, ctx);
}

bool SetIsDoneVisible(clsItem& item, const ViewContext& ctx)
{
    // When the folder test passed, only done items stay. When it hid the item, shown() reports
    // false.
    if (SetIsFolderVisible(item, ctx) && item.Done != 1)
        return hide(item);
    return shown(item);
}

bool SetIsContactVisible(clsItem& item, const ViewContext& ctx)
{
    if (item.Done == 1)
        return hide(item);
    if (!SetIsFolderVisible(item, ctx))
        return false;
    // An item counts as a contact by its kind or by any one non-empty contact field.
    if (item.priority == kKindContact)
        return true;
    for (const QString* f : { &item.ContactName, &item.ContactStreet, &item.ContactCity, &item.ContactState,
             &item.ContactZip, &item.ContactPhoneHome, &item.ContactPhoneWork, &item.ContactPhoneAlt,
             &item.ContactPhoneFax, &item.ContactPhoneCell, &item.ContactPhonePager, &item.ContactEmailHome,
             &item.ContactEmailWork, &item.ContactEmailAlt }) {
        if (!f->isEmpty())
            return true;
    }
    return hide(item);
}

bool SetIsWebVisible(clsItem& item, const ViewContext& ctx)
{
    if (item.Done == 1)
        return hide(item);
    if (!SetIsFolderVisible(item, ctx))
        return false;
    if (item.priority == kKindWeb || (!item.WebURL.isEmpty() && item.WebURL != QLatin1String("http:///")))
        return true;
    return hide(item);
}

TextFinder::TextFinder(const QString& text)
    : m_pattern(SearchText::folded(text))
{
}

// A pattern holding the separator could match across two fields of a slice, so such filters fall
// back to the field-by-field search.
bool TextFinder::canUseSlices() const
{
    return !m_pattern.contains(QChar(SearchText::kSeparator));
}

// A direct scan that folds each haystack unit as it compares it, the pattern being folded already.
// Example: pattern "ab" in "xAB": at i = 1, 'A' folds to 'a', then 'B' to 'b', so j reaches 2 and
// the search succeeds.
bool TextFinder::foundIn(QStringView haystack) const
{
    const qsizetype m = m_pattern.size();
    const qsizetype n = haystack.size();
    if (m == 0)
        return true;
    if (n < m)
        return false;
    const char16_t* p = reinterpret_cast<const char16_t*>(m_pattern.constData());
    const char16_t* h = haystack.utf16();
    const char16_t first = p[0];
    // The bound i + m <= n keeps every h[i + j] inside the haystack.
    for (qsizetype i = 0; i + m <= n; ++i) {
        if (SearchText::fold(h[i]) != first)
            continue;
        qsizetype j = 1;
        while (j < m && SearchText::fold(h[i + j]) == p[j])
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

bool IsFilterMatch(const clsItem& item, const TextFinder& finder)
{
    if (finder.isEmpty())
        return true;
    // Empty fields are skipped before any scan.
    for (const QString* f : SearchedFields(item)) {
        if (!f->isEmpty() && finder.foundIn(*f))
            return true;
    }
    // The notes are parsed to plain text (cached per RichString) only when there are notes and no
    // field matched.
    return !item.RichString.isEmpty() && finder.foundIn(item.NotesPlainText());
}

bool IsFilterMatch(const clsItem& item, const ViewContext& ctx)
{
    if (!ctx.filtering())
        return true;
    // Folds the filter text again on each call; ApplyView builds one TextFinder for its whole
    // pass.
    return IsFilterMatch(item, TextFinder(ctx.filterText));
}

namespace {
bool visibleByView(clsItem& item, const ViewContext& ctx)
{
    // Every rule starts from shown, so a value left by an earlier load never carries over.
    item.Visible = kShown;
    switch (ctx.view) {
    case ViewDone:
        return SetIsDoneVisible(item, ctx);
    case ViewContacts:
        return SetIsContactVisible(item, ctx);
    case ViewWebs:
        return SetIsWebVisible(item, ctx);
    default:
        return SetIsNormalVisible(item, ctx);
    }
}
} // namespace

bool SetIsVisible(clsItem& item, const ViewContext& ctx)
{
    // The filter is tested only for items the view shows; an item the view hid stays hidden
    // whatever the filter says.
    if (visibleByView(item, ctx) && !IsFilterMatch(item, ctx))
        return hide(item);
    return shown(item);
}

int ApplyView(clsItems& items, const ViewContext& ctx, const std::function<void(int done)>& progress)
{
    const int n = items.count();
    const bool filtering = ctx.filtering();
    // When not filtering the finder is empty and matches is never called.
    const TextFinder finder(filtering ? ctx.filterText : QString());
    // One scan of the folded copies marks the matching items, unless the
    // text holds their field separator.
    SearchText* slices = filtering && finder.canUseSlices() ? &items.searchText() : nullptr;
    // markMatches must run before the loop: matches compares each item's stored mark with this
    // one, and an item without a slice is searched on its own.
    const quint32 mark = slices ? slices->markMatches(finder.pattern()) : 0;
    auto matches = [&](const clsItem& item) {
        return slices ? slices->matches(item, mark, finder.pattern()) : IsFilterMatch(item, finder);
    };
    int visible = 0;
    for (int i = 1; i <= n; ++i) {
        clsItem& item = *items.Item(i);
        if (visibleByView(item, ctx) && filtering && !matches(item))
            hide(item);
        if (shown(item))
            ++visible;
        // Reports once every 1024 items, at i = 1024, 2048 and so on.
        if (progress && (i & 1023) == 0)
            progress(i);
    }
    // Called once, after every Visible flag of the pass is set.
    items.VisibilityChanged();
    return visible;
}

QString GetDayText(double date)
{
    const int diff = DaysBetween(date, Clock::todayDouble());
    switch (diff) {
    case -1:
        return QStringLiteral("Yesterday");
    case 0:
        return QStringLiteral("Today");
    case 1:
        return QStringLiteral("Tomorrow");
    default:
        break;
    }
    // Differences from 2 to 7 give the weekday name; any other, including -2 and below, gives the
    // short date.
    if (diff >= 2 && diff <= 7)
        return DayName(date);
    return FormatShortDate(date);
}

QString GetDateText(double date, int duration, int hasTime)
{
    QString text = GetDayText(date);
    // For an untimed item the duration counts days. From today with duration 2, the text reads
    // "Today..." followed by the day text of two days on.
    if (duration > 0 && hasTime != 1)
        text += QStringLiteral("...") + GetDayText(date + duration);
    return text;
}

QString GetTimeText(double date, int duration, int hasTime)
{
    QString text;
    const double now = Clock::nowDouble();
    // On the current day, a start less than an hour ahead reads as minutes: 90 seconds ahead gives
    // "1 minute". A start already past, or further ahead, gives the clock time.
    if (CompareDays(date, now) == 0) {
        const int s = DoubleSecondsOfDay(date) - DoubleSecondsOfDay(now);
        text = (s <= 0 || s > 3600) ? FormatMediumTime(date) : minutesText(s);
    } else {
        text = FormatMediumTime(date);
    }
    if (duration > 0 && hasTime == 1) {
        // The end wraps past midnight: 23:30 plus 60 minutes is 84600 + 3600 = 88200 seconds,
        // which is 1800 after taking 86400 off, so 00:30.
        const int end = (DoubleSecondsOfDay(date) + duration * 60) % 86400;
        text += QStringLiteral("...") + FormatMediumTime(QTime(0, 0).addSecs(end));
    }
    return text;
}

bool IsItemDue(const clsItem& item, double today)
{
    return item.Done != 1 && item.HasDate == 1 && CompareDays(item.DateStart, today) <= 0;
}

QList<ListColumn> LayoutColumns(ListLayout layout, bool shareOn)
{
    // The check, share and notes columns come first, with fixed widths in twips. The share column
    // has width 0 when sharing is off, so the column numbers stay the same.
    QList<ListColumn> cols {
        { QString(), -1, 300 },
        { QString(), -1, shareOn ? 250 : 0 },
        { QString(), -1, 250 },
    };
    auto add = [&cols](const char* title, int setting) { cols.append({ QLatin1String(title), setting, 0 }); };
    switch (layout) {
    case ListLayout::Normal:
        add("Subject", WidthSubject);
        add("Date", WidthDate);
        add("Time", WidthTime);
        break;
    case ListLayout::Contacts:
        add("Subject", WidthContactSubject);
        add("Name", WidthName);
        add("Home", WidthHome);
        add("Work", WidthWork);
        add("Cell", WidthCell);
        add("Fax", WidthFax);
        add("Pager", WidthPager);
        break;
    case ListLayout::Webs:
        add("Subject", WidthWebSubject);
        add("URL", WidthURL);
        add("Username", WidthUsername);
        add("Password", WidthPassword);
        break;
    }
    // Folder is always last: column 6 in Normal (3 + 3), 10 in Contacts (3 + 7) and 7 in Webs (3 +
    // 4). These are the numbers FolderColumn returns, so the two must change together.
    add("Folder", WidthFolder);
    return cols;
}

int ColumnWidthTwips(const ListColumn& column, const std::array<qint16, ColumnWidthCount>& widths)
{
    // A setting of -1, or any value outside the array, gives the fixed width.
    if (column.widthSetting < 0 || column.widthSetting >= ColumnWidthCount)
        return column.fixedWidth;
    return widths[static_cast<size_t>(column.widthSetting)];
}

int FolderColumn(ListLayout layout)
{
    switch (layout) {
    case ListLayout::Contacts:
        return 10;
    case ListLayout::Webs:
        return 7;
    case ListLayout::Normal:
        break;
    }
    return 6;
}

QString ListCellText(const clsItem& item, ListLayout layout, int column)
{
    // The check, share and notes columns carry no text.
    if (column < kColumnSubject)
        return QStringLiteral(" ");
    if (column == kColumnSubject)
        return cell(item.subject);
    if (column == FolderColumn(layout))
        return cell(item.Project);
    switch (layout) {
    case ListLayout::Normal:
        // An item with neither date nor time has blank Date and Time cells.
        if (item.HasDate != 1 && item.hasTime != 1)
            return QStringLiteral(" ");
        if (column == 4)
            return GetDateText(item.DateStart, item.xDuration, item.hasTime);
        if (column == 5)
            return item.hasTime == 1 ? GetTimeText(item.DateStart, item.xDuration, item.hasTime)
                                     : QStringLiteral(" ");
        break;
    case ListLayout::Contacts: {
        // In header order from Name: columns 4 to 9 are Name, Home, Work, Cell, Fax and Pager.
        const QString* fields[] = { &item.ContactName, &item.ContactPhoneHome, &item.ContactPhoneWork,
            &item.ContactPhoneCell, &item.ContactPhoneFax, &item.ContactPhonePager };
        if (column >= 4 && column <= 9)
            return cell(*fields[column - 4]);
        break;
    }
    case ListLayout::Webs: {
        const QString* fields[] = { &item.WebURL, &item.WebUsername, &item.WebPassword };
        if (column >= 4 && column <= 6)
            return cell(*fields[column - 4]);
        break;
    }
    }
    return QStringLiteral(" ");
}

QString HeadingText(const ViewContext& ctx)
{
    QString text = ViewName(ctx.view) + QStringLiteral(" view of ") + ctx.selectedText;
    if (ctx.subfolders)
        text += QStringLiteral(" and subfolders");
    if (ctx.filtering())
        text += QStringLiteral(", filtered by '") + ctx.filterText + QLatin1Char('\'');
    return text;
}
