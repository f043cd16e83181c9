/*
 * Moves items between the document and the mail and calendar client's folders.
 * ImportSelectedFolders opens each ticked default folder and asks about it and its subfolders.
 * importFolder then turns each client item into a document item through ImportClientItem, skipping
 * or updating items that an ExchangeMap already links to a file. ExportItems goes the other way
 * through ExportClientItem and writes either through the map's sync or by saving each item
 * directly. The contact table serves both directions, and repeats are converted by
 * NearestRepeatType on import and RepeatRule on export.
 */
#include "integration/exchange/ClientExchange.h"

#include "integration/exchange/ExchangeSync.h"

#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "app/core/modMessages.h"
#include "model/ItemVocabulary.h"
#include "model/RtfText.h"
#include "model/clsItems.h"
#include "platform/pim/ICalFile.h"
#include "storage/Cp1252.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Contact fields of an item and the client's property names: read one way on
// import, the other on export.
struct ContactMapping
{
    QString clsItem::*field;
    const char* property;
};

// Adding a row here adds the field to contact import, contact export and the code-page check in
// storedTexts at once.
const ContactMapping kContactMap[] = {
    { &clsItem::subject, "FileAs" },
    { &clsItem::ContactName, "CompanyName" },
    { &clsItem::ContactStreet, "HomeAddressStreet" },
    { &clsItem::ContactCity, "HomeAddressCity" },
    { &clsItem::ContactState, "HomeAddressState" },
    { &clsItem::ContactZip, "HomeAddressPostalCode" },
    { &clsItem::WebURL, "BusinessHomePage" },
    { &clsItem::ContactPhoneHome, "HomeTelephoneNumber" },
    { &clsItem::ContactPhoneWork, "BusinessTelephoneNumber" },
    { &clsItem::ContactPhoneFax, "BusinessFaxNumber" },
    { &clsItem::ContactPhoneCell, "MobileTelephoneNumber" },
    { &clsItem::ContactPhonePager, "PagerNumber" },
    { &clsItem::ContactPhoneAlt, "OtherTelephoneNumber" },
    { &clsItem::ContactEmailHome, "Email1Address" },
    { &clsItem::ContactEmailWork, "Email2Address" },
    { &clsItem::ContactEmailAlt, "Email3Address" },
};

// Ties a client default-folder number to the name used in the questions and to the option that
// ticks it.
struct ClientFolder
{
    int number;
    const char* name;
    bool ImportOptions::*ticked;
};

// In the order the run asks about them.
const ClientFolder kFolders[] = {
    { pim::olFolderContacts, "Contacts", &ImportOptions::contacts },
    { pim::olFolderCalendar, "Calendar", &ImportOptions::calendar },
    { pim::olFolderTasks, "Tasks", &ImportOptions::tasks },
    { pim::olFolderInbox, "Inbox", &ImportOptions::inbox },
};

double toDouble(const QDateTime& t)
{
    return DateToDouble(t.date(), t.time());
}

bool usableTaskDate(const QDateTime& t)
{
    // An invalid date, or one outside 1901 to 2099, is treated as no date by importTask.
    return t.isValid() && t.date().year() > 1900 && t.date().year() < 2100;
}

// The notes as plain text: what another program can show.
QString notesText(const clsItem& item)
{
    return item.NotesPlainText();
}

// The client's notes are plain text. The document stores plain notes in its
// code page, so notes with other characters go in as RTF, which keeps them.
QString notesFromBody(const QString& body)
{
    // Notes whose characters all fit the code page stay plain; a single character outside it turns
    // the whole note into RTF.
    return UnstorableCharacters(body).isEmpty() ? body : PlainTextToRtf(body);
}

// Every text of an item that the document stores in its code page.
QStringList storedTexts(const clsItem& item)
{
    // Feeds importFolder's check for characters that would become "?". The notes are not in it,
    // since notesFromBody already keeps them as RTF.
    QStringList texts = { item.subject, item.Project, item.priority, item.RepeatType, item.xReminder, item.WebURL,
        item.WebUsername, item.WebPassword };
    for (const ContactMapping& m : kContactMap)
        texts << item.*m.field;
    return texts;
}

// Moves a repeating entry to its first occurrence from today on, computed in
// the entry's own zone with its exceptions and moved occurrences; a series
// that has ended stays where it started.
void moveToNextOccurrence(const pim::Item& s, const QString& startName, const QString& endName, QDateTime* start,
    QDateTime* end, bool allDay)
{
    // With no next occurrence, or when it is already the stored start, the dates are left alone.
    const pim::Occurrence next = pim::NextOccurrence(s, startName, endName, allDay, Clock::today());
    if (!next.start.isValid() || next.start == *start)
        return;
    // The end follows the occurrence's own end when it has one; otherwise the length is kept, so a
    // 10:00 to 11:30 entry moved to 09:00 ends at 10:30.
    if (end && end->isValid() && next.end.isValid())
        *end = next.end;
    else if (end && end->isValid())
        *end = next.start.addSecs(start->secsTo(*end));
    *start = next.start;
}

void importCalendar(const pim::Item& s, clsItem& item, bool* skip, bool includePast)
{
    item.priority = kKindInformation;
    item.subject = s.text(QStringLiteral("subject"));
    item.RichString = notesFromBody(s.text(QStringLiteral("Body")));
    QDateTime start = s.property(QStringLiteral("Start")).toDateTime();
    QDateTime end = s.property(QStringLiteral("End")).toDateTime();
    const bool allDay = s.property(QStringLiteral("AllDayEvent")).toBool();
    const QString rrule = s.text(QStringLiteral("RecurrenceRule"));
    if (!rrule.isEmpty()) {
        item.RepeatType = NearestRepeatType(rrule);
        moveToNextOccurrence(s, QStringLiteral("Start"), QStringLiteral("End"), &start, &end, allDay);
    }
    item.DateStart = toDouble(start);
    item.HasDate = 1;
    // Whole calendar days from start to end, never negative. An all-day event from 3 to 5 March
    // gives 2 and is stored as xDuration 1. ExportClientItem turns that back into an end of 3 + 1
    // + 1 = 5 March.
    const qint64 days = std::max<qint64>(0, start.date().daysTo(end.date()));
    if (allDay) {
        item.xDuration = static_cast<qint16>(std::clamp<qint64>(days - 1, 0, 32767));
        item.hasTime = 0;
    } else if (days != 0) {
        item.hasTime = 0;
        item.xDuration = static_cast<qint16>(std::min<qint64>(days, 32767));
    } else {
        item.hasTime = 1;
        // The same-day length in minutes, from hours and minutes only: 09:15 to 10:45 gives 90,
        // and an end before the start gives 0.
        const int minutes = (end.time().hour() * 60 + end.time().minute())
            - (start.time().hour() * 60 + start.time().minute());
        item.xDuration = static_cast<qint16>(std::max(0, minutes));
    }
    item.xReminder = kWarningNone;
    item.SetNextAlarm();
    const double today = Clock::todayDouble();
    // A timed entry is past once its day is before today; a day span is past only once its last
    // day is before today.
    if (item.hasTime == 1)
        item.Done = CompareDays(item.DateStart, today) < 0 ? 1 : 0;
    else
        item.Done = CompareDays(item.DateStart + item.xDuration, today) < 0 ? 1 : 0;
    *skip = item.Done == 1 && !includePast;
}

void importTask(const pim::Item& s, clsItem& item)
{
    item.subject = s.text(QStringLiteral("subject"));
    item.RichString = notesFromBody(s.text(QStringLiteral("Body")));
    // Client importance 0, 1 and 2 become question, warning and critical, which reverses what
    // ExportClientItem writes; any other value falls to warning.
    switch (s.property(QStringLiteral("Importance")).toInt()) {
    case 0:
        item.priority = kKindQuestion;
        break;
    case 2:
        item.priority = kKindCritical;
        break;
    default:
        item.priority = kKindWarning;
        break;
    }
    // Status 2 means done, matching the 2 or 0 that ExportClientItem writes.
    item.Done = s.property(QStringLiteral("Status")).toInt() == 2 ? 1 : 0;
    item.hasTime = 0;
    QDateTime start = s.property(QStringLiteral("StartDate")).toDateTime();
    QDateTime due = s.property(QStringLiteral("DueDate")).toDateTime();
    const QString rrule = s.text(QStringLiteral("RecurrenceRule"));
    // Only an open task gets a repeat type and is moved to its next occurrence; a done task keeps
    // its dates.
    if (!rrule.isEmpty() && item.Done != 1) {
        item.RepeatType = NearestRepeatType(rrule);
        // A usable start date drives the series, with the due date moved along; otherwise the due
        // date alone is moved.
        if (usableTaskDate(start))
            moveToNextOccurrence(s, QStringLiteral("StartDate"), QStringLiteral("DueDate"), &start, &due, true);
        else if (usableTaskDate(due))
            moveToNextOccurrence(s, QStringLiteral("DueDate"), QString(), &due, nullptr, true);
    }
    if (usableTaskDate(start)) {
        item.DateStart = DateToDouble(start.date());
        // Start 1 May and due 4 May give xDuration 3; a due date before the start clamps to 0.
        const qint64 days = usableTaskDate(due) ? start.date().daysTo(due.date()) : 0;
        item.xDuration = static_cast<qint16>(std::clamp<qint64>(days, 0, 32767));
        item.HasDate = 1;
    } else if (usableTaskDate(due)) {
        item.DateStart = DateToDouble(due.date());
        item.HasDate = 1;
        item.xDuration = 0;
    }
    item.SetNextAlarm();
}

void importInbox(const pim::Item& s, clsItem& item)
{
    item.priority = kKindInformation;
    item.subject = s.text(QStringLiteral("subject"));
    item.RichString = notesFromBody(s.text(QStringLiteral("Body")));
    const QDateTime received = s.property(QStringLiteral("ReceivedTime")).toDateTime();
    // A message without a received time is dated now.
    item.DateStart = received.isValid() ? toDouble(received) : Clock::nowDouble();
    item.HasDate = 1;
    item.hasTime = 1;
    item.xReminder = kWarningNone;
    item.ContactName = s.text(QStringLiteral("SenderName"));
    // An address the user can write back to, not a display name.
    const QStringList replies = s.property(QStringLiteral("ReplyRecipients")).toStringList();
    item.ContactEmailHome = replies.isEmpty() ? s.text(QStringLiteral("SenderEmailAddress")) : replies.first();
}

void importContact(const pim::Item& s, clsItem& item)
{
    item.priority = kKindContact;
    item.RichString = notesFromBody(s.text(QStringLiteral("Body")));
    for (const ContactMapping& m : kContactMap)
        item.*m.field = s.text(QLatin1String(m.property));
}

// The map's entries by file and UID, for one import.
class KnownFiles
{
public:
    // Indexes entries by file path and UID joined with a newline. A null map leaves the index
    // empty, so every find returns nullptr.
    explicit KnownFiles(ExchangeMap* map)
        : m_map(map)
    {
        if (!map)
            return;
        for (size_t i = 0; i < map->entries.size(); ++i)
            m_index.insert(keyOf(map->entries[i].path, map->entries[i].uid), i);
    }

    // The entry of a file's item whose item is still in the document.
    ExchangeEntry* find(const clsItems& items, const pim::Item& source) const
    {
        if (!m_map || source.uid.isEmpty())
            return nullptr;
        const auto it = m_index.constFind(keyOf(source.sourceFile, source.uid));
        if (it == m_index.cend())
            return nullptr;
        ExchangeEntry& e = m_map->entries[*it];
        // An entry whose item is no longer in the document counts as unknown, so the file is
        // imported as a new item and gets a fresh entry.
        return items.FindByKey(e.itemKey) > 0 ? &e : nullptr;
    }

    // Only called after active() is checked; the returned pointer points into entries, and a later
    // push_back can move that storage.
    ExchangeEntry* add(const pim::Item& source)
    {
        m_map->entries.push_back({});
        // QHash::insert replaces an existing key, so the newest entry for a path and UID is the
        // one found from then on.
        m_index.insert(keyOf(source.sourceFile, source.uid), m_map->entries.size() - 1);
        return &m_map->entries.back();
    }

    bool active() const { return m_map != nullptr; }

private:
    static QString keyOf(const QString& path, const QString& uid) { return path + QLatin1Char('\n') + uid; }

    ExchangeMap* m_map;
    QHash<QString, size_t> m_index;
};

void remember(KnownFiles& known, ExchangeEntry* entry, const clsItem& item, const pim::Item& source, int number,
    const QString& folderKey)
{
    // Nothing is recorded without a map or a UID, and inbox messages never are, so they are read
    // again on every import.
    if (!known.active() || source.uid.isEmpty() || number == pim::olFolderInbox)
        return;
    if (!entry)
        entry = known.add(source);
    const QFileInfo file(source.sourceFile);
    entry->itemKey = item.ItemKey;
    entry->folderKey = folderKey;
    entry->folderNumber = number;
    // The path, modification time, size and digest are stored so later runs can tell whether the
    // file changed; this import compares only the digest.
    entry->path = QDir::cleanPath(file.absoluteFilePath());
    entry->uid = source.uid;
    entry->mtime = file.lastModified().toMSecsSinceEpoch();
    entry->size = file.size();
    entry->digest = ExchangeDigest(source);
    entry->itemDate = item.ItemDate;
}

void importFolder(clsItems& items, const pim::Folder& folder, int number, const QString& folderKey,
    const ImportOptions& options, const ExchangeHooks& hooks, ImportResult* result, ExchangeMap* map)
{
    QList<pim::ReadProblem> problems;
    std::vector<pim::Item> sources = folder.Items(&problems);
    // Paths are made absolute before any lookup so that they match the keys remember stores.
    if (map) {
        // The map names files by their full path.
        for (pim::Item& s : sources)
            s.sourceFile = QDir::cleanPath(QFileInfo(s.sourceFile).absoluteFilePath());
    }
    if (hooks.progressOpen)
        hooks.progressOpen(QStringLiteral("Reading '%1' folder from %2...").arg(folder.name, ClientName()),
            static_cast<int>(sources.size()));
    KnownFiles knownFiles(map);
    std::vector<std::unique_ptr<clsItem>> read;
    std::vector<const pim::Item*> readFrom;
    QStringList lost;
    for (const pim::Item& source : sources) {
        // A known file that did not change since the last exchange: its item
        // is already here.
        const ExchangeEntry* known = knownFiles.find(items, source);
        if (known && known->digest == ExchangeDigest(source)) {
            if (hooks.progressStep)
                hooks.progressStep();
            continue;
        }
        // Items are only collected here; nothing enters the document until the user has seen the
        // list of unstorable characters.
        if (std::unique_ptr<clsItem> item = ImportClientItem(source, number, folderKey, options.past)) {
            for (const QString& text : storedTexts(*item)) {
                for (const QString& ch : UnstorableCharacters(text)) {
                    if (!lost.contains(ch))
                        lost << ch;
                }
            }
            read.push_back(std::move(item));
            // readFrom points into sources, which stays alive and unchanged until the function
            // returns.
            readFrom.push_back(&source);
        }
        if (hooks.progressStep)
            hooks.progressStep();
    }
    if (hooks.progressClose)
        hooks.progressClose();
    // Nothing is replaced without a word: the user may leave the folder out.
    const bool keep = lost.isEmpty()
        || ShowMessage(QStringLiteral("Some items of the '%1' folder hold characters that cannot be stored in the "
                                      "document and would be replaced by \"?\": %2\n\nImport them anyway? Choose No "
                                      "to leave this folder out.")
                           .arg(folder.name, lost.join(QLatin1Char(' '))),
               vbYesNo | vbExclamation | vbDefaultButton2, QStringLiteral("Import Folder"))
            == vbYes;
    if (keep) {
        for (size_t i = 0; i < read.size(); ++i) {
            const pim::Item& source = *readFrom[i];
            // Looked up again to get a writable entry for the update.
            ExchangeEntry* known = knownFiles.find(items, source);
            if (known) {
                // The existing item is taken out and filled from the fresh copy by
                // UpdateFromClient. It then gets the new ItemDate and is added back, and its map
                // entry is refreshed.
                std::unique_ptr<clsItem> item = items.Remove(items.FindByKey(known->itemKey));
                UpdateFromClient(*item, *read[i]);
                item->ItemDate = read[i]->ItemDate;
                remember(knownFiles, known, *item, source, number, folderKey);
                items.Add(std::move(item));
                ++result->updated;
                continue;
            }
            remember(knownFiles, nullptr, *read[i], source, number, folderKey);
            items.Add(std::move(read[i]));
            ++result->added;
        }
    }
    // Unreadable files are reported and counted whether or not the folder was kept.
    if (!problems.isEmpty()) {
        result->unreadableFiles += static_cast<int>(problems.size());
        QStringList lines;
        for (const pim::ReadProblem& p : problems)
            lines.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(p.file), p.description));
        ShowMessage(QStringLiteral("Error during folder download - these files could not be read and were skipped:\n")
                + lines.join(QLatin1Char('\n')),
            vbExclamation, QStringLiteral("Folder Download Error"));
    }
}

} // namespace

QString ClientName()
{
    return QStringLiteral("the mail and calendar client");
}

QString NearestRepeatType(const QString& rrule)
{
    // FREQ=WEEKLY;BYDAY=MO,WE,FR sorts to "FR,MO,WE" and gives kRepeatMonWedFri; a day set that is
    // not listed falls through to the period match.
    const pim::RecurrenceParts r = pim::ParseRecurrence(rrule);
    if (r.frequency == QLatin1String("WEEKLY") && r.interval == 1 && r.byDay.size() > 1) {
        QStringList days = r.byDay;
        days.sort();
        const QString set = days.join(QLatin1Char(','));
        if (set == QLatin1String("FR,MO,WE"))
            return kRepeatMonWedFri;
        if (set == QLatin1String("TH,TU"))
            return kRepeatTueThu;
        if (set == QLatin1String("FR,MO,TH,TU,WE"))
            return kRepeatWeekdays;
    }
    // A daily rule limited to five days is taken as weekdays without checking which five they are.
    if (r.frequency == QLatin1String("DAILY") && r.interval == 1 && r.byDay.size() == 5)
        return kRepeatWeekdays;
    double period = 0;
    if (r.frequency == QLatin1String("DAILY"))
        period = r.interval;
    else if (r.frequency == QLatin1String("WEEKLY"))
        period = 7.0 * r.interval;
    else if (r.frequency == QLatin1String("MONTHLY"))
        period = 30.44 * r.interval;
    else if (r.frequency == QLatin1String("YEARLY"))
        period = 365.25 * r.interval;
    else if (r.frequency == QLatin1String("HOURLY") || r.frequency == QLatin1String("MINUTELY")
        || r.frequency == QLatin1String("SECONDLY"))
        period = 1;
    // An unknown frequency or a zero interval gives no repeat.
    if (period <= 0)
        return kRepeatNone;
    const std::pair<QLatin1String, double> rules[] = { { kRepeatDaily, 1 }, { kRepeatWeekly, 7 },
        { kRepeatTwoWeeks, 14 }, { kRepeatThreeWeeks, 21 }, { kRepeatFourWeeks, 28 }, { kRepeatMonthly, 30.44 },
        { kRepeatThreeMonths, 91.31 }, { kRepeatSixMonths, 182.62 }, { kRepeatYearly, 365.25 } };
    QLatin1String best = kRepeatDaily;
    double bestDistance = 1e9;
    for (const auto& [text, days] : rules) {
        // Distance is measured on a log scale, so twice as long counts the same as half as long.
        // WEEKLY with INTERVAL=6 is 42 days: ln(42/28) is about 0.41 and ln(42/30.44) about 0.32,
        // so it becomes monthly.
        const double distance = std::abs(std::log(period / days));
        // The small margin keeps the earlier rule on a tie.
        if (distance < bestDistance - 1e-9) {
            best = text;
            bestDistance = distance;
        }
    }
    return best;
}

std::unique_ptr<clsItem> ImportClientItem(
    const pim::Item& source, int folderNumber, const QString& folderKey, bool includePast)
{
    // TempFlag -1 sets new items apart from those already in the document, which
    // ImportSelectedFolders resets to 0.
    auto item = std::make_unique<clsItem>();
    item->Init(folderKey);
    item->ItemDate = Clock::nowDouble();
    item->TempFlag = -1;
    bool skip = false;
    switch (folderNumber) {
    case pim::olFolderContacts:
        importContact(source, *item);
        break;
    case pim::olFolderCalendar:
        importCalendar(source, *item, &skip, includePast);
        break;
    case pim::olFolderTasks:
        importTask(source, *item);
        break;
    case pim::olFolderInbox:
        importInbox(source, *item);
        break;
    // An unknown folder number, like a skipped past calendar entry, gives nullptr.
    default:
        return nullptr;
    }
    if (skip)
        return nullptr;
    return item;
}

ImportResult ImportSelectedFolders(clsItems& items, const QString& folderKey, const ImportOptions& options,
    const pim::Locations& locations, const ExchangeHooks& hooks, ExchangeMap* map)
{
    IdleGuard idle;
    ImportResult result;
    for (int i = 1; i <= items.count(); ++i)
        items.Item(i)->TempFlag = 0;

    const pim::Session session(locations);
    struct Opened
    {
        const ClientFolder* folder;
        pim::Folder root;
    };
    std::vector<Opened> opened;
    // Every ticked folder is opened before any question is asked, so a missing folder ends the run
    // with nothing imported.
    for (const ClientFolder& f : kFolders) {
        if (!(options.*f.ticked))
            continue;
        QString error;
        std::optional<pim::Folder> root = session.GetDefaultFolder(f.number, &error);
        if (!root) {
            result.failed = true;
            ShowMessage(QStringLiteral("Error during download - ") + error, vbExclamation,
                QStringLiteral("Download Error"));
            return result;
        }
        opened.push_back({ &f, *root });
    }

    auto accepted = [&](const pim::Folder& folder) {
        // Clearing happens once at most, and only when a folder is actually accepted, so declining
        // every folder leaves the document untouched.
        if (options.clear && !result.cleared) {
            if (hooks.clearFolder)
                hooks.clearFolder();
            result.cleared = true;
        }
        importFolder(items, folder, folder.number, folderKey, options, hooks, &result, map);
    };
    const QString title = QStringLiteral("Import Folder");
    for (const Opened& o : opened) {
        const QString name = QLatin1String(o.folder->name);
        if (ShowMessage(QStringLiteral("Import items from %1 folder?").arg(name), vbYesNo | vbQuestion, title)
            == vbYes)
            accepted(o.root);
        // Subfolders are offered even when their parent folder was declined.
        for (const pim::Folder& sub : o.root.Folders()) {
            if (ShowMessage(QStringLiteral("Import items from %1 subfolder '%2'?").arg(name, sub.name),
                    vbYesNo | vbQuestion, title)
                == vbYes)
                accepted(sub);
        }
    }
    return result;
}

QString RepeatRule(const QString& repeatType)
{
    // A month step moves on to the next month that has the day, as a
    // monthly RRULE skips the months without it; a yearly 29 February waits
    // for the next leap year the same way.
    static const std::pair<QLatin1String, const char*> rules[] = {
        { kRepeatDaily, "FREQ=DAILY" },
        { kRepeatWeekdays, "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR" },
        { kRepeatMonWedFri, "FREQ=WEEKLY;BYDAY=MO,WE,FR" },
        { kRepeatTueThu, "FREQ=WEEKLY;BYDAY=TU,TH" },
        { kRepeatWeekly, "FREQ=WEEKLY" },
        { kRepeatTwoWeeks, "FREQ=WEEKLY;INTERVAL=2" },
        { kRepeatThreeWeeks, "FREQ=WEEKLY;INTERVAL=3" },
        { kRepeatFourWeeks, "FREQ=WEEKLY;INTERVAL=4" },
        { kRepeatMonthly, "FREQ=MONTHLY" },
        { kRepeatThreeMonths, "FREQ=MONTHLY;INTERVAL=3" },
        { kRepeatSixMonths, "FREQ=MONTHLY;INTERVAL=6" },
        { kRepeatYearly, "FREQ=YEARLY" },
    };
    // An unknown type, including no repeat, gives an empty rule.
    for (const auto& [type, rule] : rules) {
        if (repeatType == type)
            return QLatin1String(rule);
    }
    return {};
}

std::optional<pim::Item> ExportClientItem(const clsItem& item)
{
    const QString& kind = item.priority;
    // The item's kind is held in its priority text and picks the client item type.
    if (kind == kKindContact) {
        pim::Item c(pim::olContactItem);
        for (const ContactMapping& m : kContactMap)
            c.setProperty(QLatin1String(m.property), item.*m.field);
        c.setProperty(QStringLiteral("Body"), notesText(item));
        c.uid = pim::StableUid(item.ItemKey);
        return c;
    }
    // The three marked kinds write importance 2, 1 and 0, while the plain task kind sets none.
    if (kind == kKindCritical || kind == kKindWarning || kind == kKindTask || kind == kKindQuestion) {
        pim::Item t(pim::olTaskItem);
        t.setProperty(QStringLiteral("subject"), item.subject);
        t.setProperty(QStringLiteral("Body"), notesText(item));
        if (kind == kKindCritical)
            t.setProperty(QStringLiteral("Importance"), 2);
        else if (kind == kKindWarning)
            t.setProperty(QStringLiteral("Importance"), 1);
        else if (kind == kKindQuestion)
            t.setProperty(QStringLiteral("Importance"), 0);
        if (item.HasDate == 1) {
            const QDateTime start = DoubleToDateTime(item.DateStart);
            t.setProperty(QStringLiteral("StartDate"), start);
            // A timed task is due on its start; an untimed one is due xDuration days later.
            t.setProperty(QStringLiteral("DueDate"),
                item.hasTime == 1 ? start : DoubleToDateTime(item.DateStart + item.xDuration));
        }
        t.setProperty(QStringLiteral("Status"), item.Done == 1 ? 2 : 0);
        t.setProperty(QStringLiteral("RecurrenceRule"), item.HasDate == 1 ? RepeatRule(item.RepeatType) : QString());
        t.uid = pim::StableUid(item.ItemKey);
        return t;
    }
    // Information items export as appointments only when they are dated; any other item gives no
    // client item.
    if (kind == kKindInformation && item.HasDate == 1) {
        pim::Item a(pim::olAppointmentItem);
        a.setProperty(QStringLiteral("subject"), item.subject);
        a.setProperty(QStringLiteral("Body"), notesText(item));
        if (item.hasTime == 1) {
            a.setProperty(QStringLiteral("AllDayEvent"), false);
            a.setProperty(QStringLiteral("Start"), DoubleToDateTime(item.DateStart));
            // Here xDuration is in minutes, so 90 puts the end an hour and a half after the start.
            a.setProperty(QStringLiteral("End"), DoubleToDateTime(AddSecondsToDate(item.DateStart, qint64(item.xDuration) * 60)));
        } else {
            // The start is cut to the day, and the end is the day after the last day, which
            // reverses importCalendar's days - 1.
            const double day = DateToDouble(DoubleToDate(item.DateStart));
            a.setProperty(QStringLiteral("AllDayEvent"), true);
            a.setProperty(QStringLiteral("Start"), DoubleToDateTime(day));
            a.setProperty(QStringLiteral("End"), DoubleToDateTime(day + item.xDuration + 1));
        }
        a.setProperty(QStringLiteral("RecurrenceRule"), RepeatRule(item.RepeatType));
        a.uid = pim::StableUid(item.ItemKey);
        return a;
    }
    return std::nullopt;
}

ExportResult ExportItems(const clsItems& items, const QList<int>& indexes, const pim::Locations& locations,
    const ExchangeHooks& hooks, ExchangeMap* map)
{
    ExportResult result;
    std::vector<std::pair<const clsItem*, pim::Item>> work;
    for (int index : indexes) {
        const clsItem* item = items.Item(index);
        if (!item)
            continue;
        if (std::optional<pim::Item> c = ExportClientItem(*item))
            work.emplace_back(item, std::move(*c));
    }
    pim::Session session(locations);
    // Every folder the export writes to must be there before anything is written.
    for (int number : { pim::olFolderContacts, pim::olFolderCalendar, pim::olFolderTasks }) {
        const int type = number == pim::olFolderContacts ? pim::olContactItem
            : number == pim::olFolderTasks               ? pim::olTaskItem
                                                         : pim::olAppointmentItem;
        // Only folders that some item will be written to are checked.
        const bool needed
            = std::any_of(work.begin(), work.end(), [type](const auto& w) { return w.second.type() == type; });
        QString error;
        if (needed && !session.GetDefaultFolder(number, &error)) {
            result.clientFailed = true;
            ShowMessage(QStringLiteral("Error during upload - ") + error, vbExclamation, QStringLiteral("Upload Error"));
            return result;
        }
    }
    if (hooks.progressOpen)
        hooks.progressOpen(QStringLiteral("Exporting items to %1...").arg(ClientName()), static_cast<int>(work.size()));
    // With a map, the exportable indexes go to ExportKnownItems, whose sent list and problems fill
    // the result. Clearing work then skips the direct save loop below.
    if (map) {
        QList<int> exportable;
        for (int index : indexes) {
            const clsItem* item = items.Item(index);
            // ExportClientItem runs again only to pick the indexes that produce a client item.
            if (item && ExportClientItem(*item))
                exportable.append(index);
        }
        const SyncResult r = ExportKnownItems(items, exportable, locations, *map);
        result.written = r.sent;
        result.failed = r.problems;
        // Exported is the number of exportable items less those with problems, never below zero.
        result.exported = std::max(0, static_cast<int>(exportable.size()) - static_cast<int>(r.problems.size()));
        work.clear();
    }
    for (const auto& [item, client] : work) {
        QString error;
        // A failed save is listed with the item's subject and the session's error, and the
        // remaining items are still written.
        if (session.Save(client, &error))
            ++result.exported;
        else
            result.failed.append(QStringLiteral("%1: %2").arg(item->subject, error));
        if (hooks.progressStep)
            hooks.progressStep();
    }
    if (hooks.progressClose)
        hooks.progressClose();
    // All write failures are shown together in one message at the end.
    if (!result.failed.isEmpty())
        ShowMessage(QStringLiteral("Error during upload - these items could not be written:\n")
                + result.failed.join(QLatin1Char('\n')),
            vbExclamation, QStringLiteral("Upload Error"));
    return result;
}
