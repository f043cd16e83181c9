/*
 * Finds, reads and writes the contacts, calendar, tasks and inbox folders kept as files on disk.
 * Locations holds one path per folder number, loaded from saved settings or guessed from the
 * user's configuration files. Session turns a path into a Folder, and Folder::Items reads each
 * .vcf, .ics or Maildir file through the vCard, iCalendar and mail readers into Items, reporting
 * files that fail as ReadProblems instead of stopping. Contacts map to vCards through the
 * kContactFields table, used by contactFromCard to read and by applyContact to write.
 * Session::Save finds the file holding an item's UID through a lazily built per-folder index,
 * renders the item into that file's text and replaces the file atomically.
 */
#include "platform/pim/PimStore.h"

#include "platform/pim/ICalFile.h"
#include "platform/pim/MailFile.h"
#include "platform/pim/VCard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>

#include <array>

namespace pim {
namespace {

// Files larger than this are not read (a stray archive in a folder).
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// Uses a fixed organization and application name, so Load and Save always reach the same per-user
// settings store.
QSettings machineSettings()
{
    return QSettings(QStringLiteral("Nimbledesk"), QStringLiteral("Nimbledesk"));
}

// Gives the settings key for each of the four folder numbers and nullptr for any other number.
// Load and Save pass only those four numbers.
const char* settingName(int number)
{
    switch (number) {
    case olFolderContacts:
        return "Exchange/Contacts";
    case olFolderCalendar:
        return "Exchange/Calendar";
    case olFolderTasks:
        return "Exchange/Tasks";
    case olFolderInbox:
        return "Exchange/Inbox";
    default:
        return nullptr;
    }
}

// Trims the path, strips one pair of enclosing double quotes, expands a leading "~/" and
// normalizes the result. Example: "\"~/cal/\"" becomes the home path followed by "/cal", because
// cleanPath drops the trailing slash. A "~name" form is left as it is.
QString expandHome(QString path)
{
    path = path.trimmed();
    if (path.size() >= 2 && path.front() == QLatin1Char('"') && path.back() == QLatin1Char('"'))
        path = path.mid(1, path.size() - 2);
    if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    return QDir::cleanPath(path);
}

// The values of "key = value" lines of a configuration file, in file order.
QStringList configValues(const QString& file, const QString& key)
{
    QStringList values;
    QFile f(file);
    // A file that cannot be opened, or that is larger than 1 MiB, gives no values.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text) || f.size() > 1024 * 1024)
        return values;
    const QString text = QString::fromUtf8(f.readAll());
    // A line starting with '#' after trimming is a comment, and a line without '=' is skipped.
    // Only the first '=' splits, so a value may contain '='. Keys are compared exactly after
    // trimming. Example: "  path = ~/a=b" gives "~/a=b".
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        if (line.left(eq).trimmed() == key)
            values.append(line.mid(eq + 1).trimmed());
    }
    return values;
}

// A configured path, or the first collection below it when the path is the
// parent of several collections (vdirsyncer keeps one folder per collection).
QString collectionIn(const QString& configured, const QString& ext)
{
    QString path = expandHome(configured);
    path.remove(QRegularExpression(QStringLiteral("/\\*$")));
    const QDir dir(path);
    if (!dir.exists())
        return {};
    // A folder that directly holds files with the extension is the collection. Otherwise the first
    // subfolder by name is used. A folder with neither is returned as it is.
    if (!dir.entryList({ QStringLiteral("*") + ext }, QDir::Files).isEmpty())
        return path;
    const QStringList subs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    return subs.isEmpty() ? path : dir.filePath(subs.first());
}

// Guesses a folder when none is saved. Contacts come from the contacts tool's path entries, or
// else from the sync configuration's path values that contain "contact". Calendar and tasks use
// the calendar tool's paths, or else sync paths containing "calendar", so both get the same
// folder. The inbox is ~/Maildir when it has a cur folder. The first configured path that exists
// wins, and "" is returned when nothing fits.
QString defaultFor(int number)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const auto firstExisting = [](const QStringList& configured, const QString& ext) {
        for (const QString& c : configured) {
            const QString p = collectionIn(c, ext);
            if (!p.isEmpty())
                return p;
        }
        return QString();
    };
    // Read once and then filtered per folder kind by a word in the path value, ignoring case.
    const QStringList vdirsyncer = configValues(config + QStringLiteral("/vdirsyncer/config"), QStringLiteral("path"));
    if (number == olFolderContacts) {
        QString p = firstExisting(configValues(config + QStringLiteral("/khard/khard.conf"), QStringLiteral("path")),
            QStringLiteral(".vcf"));
        if (p.isEmpty())
            p = firstExisting(vdirsyncer.filter(QStringLiteral("contact"), Qt::CaseInsensitive), QStringLiteral(".vcf"));
        return p;
    }
    if (number == olFolderCalendar || number == olFolderTasks) {
        QString p = firstExisting(configValues(config + QStringLiteral("/khal/config"), QStringLiteral("path")),
            QStringLiteral(".ics"));
        if (p.isEmpty())
            p = firstExisting(vdirsyncer.filter(QStringLiteral("calendar"), Qt::CaseInsensitive), QStringLiteral(".ics"));
        return p;
    }
    if (number == olFolderInbox) {
        const QString maildir = QDir::homePath() + QStringLiteral("/Maildir");
        if (QDir(maildir + QStringLiteral("/cur")).exists())
            return maildir;
    }
    return {};
}

// Reads a regular file of at most kMaxFileSize bytes. A device or a pipe
// (a link to /dev/zero, a FIFO) is not opened: it could block or never end;
// the cap applies to what is read, not to the size the file claims.
bool readSmallFile(const QString& path, QByteArray* data, QString* error)
{
    // isFile follows links, so a link to a regular file passes while a link to a device or FIFO
    // fails before any open.
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("not a regular file");
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    *data = f.read(kMaxFileSize + 1);
    if (f.error() != QFileDevice::NoError) {
        *error = f.errorString();
        return false;
    }
    if (data->size() > kMaxFileSize) {
        // Cleared so that the caller never keeps a partial file when it gets the error.
        data->clear();
        *error = QStringLiteral("the file is too large");
        return false;
    }
    return true;
}

// A link that leads back to the folder that holds it or to one above it:
// following it would never end.
bool linksBack(const QFileInfo& link, const QString& folder)
{
    // Only a link can lead back. canonicalFilePath resolves every link and is "" for a missing
    // target, so a broken link gives false. The target counts when it equals the folder or is an
    // ancestor of it. The added '/' keeps /a/bc from being taken as below /a/b. The root "/"
    // already ends in '/', so it is used as it is.
    if (!link.isSymLink())
        return false;
    const QString target = link.canonicalFilePath();
    const QString here = QFileInfo(folder).canonicalFilePath();
    return !target.isEmpty() && !here.isEmpty()
        && (here == target || here.startsWith(target.endsWith(QLatin1Char('/')) ? target : target + QLatin1Char('/')));
}

// Links in a folder that cannot be followed, named for the report.
void reportLinks(const QString& folder, QList<ReadProblem>* problems)
{
    // QDir::System makes broken links and special files appear, which a plain listing leaves out.
    // Hidden and backup names are skipped here as Items skips them, so only files that would have
    // been read are reported.
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (!e.isSymLink() || e.fileName().startsWith(QLatin1Char('.')) || e.fileName().endsWith(QLatin1Char('~')))
            continue;
        if (!e.exists())
            problems->append({ e.filePath(), QStringLiteral("a link to %1, which does not exist").arg(e.symLinkTarget()) });
        else if (linksBack(e, folder))
            problems->append({ e.filePath(), QStringLiteral("a link back to a folder that holds it; not followed") });
    }
}

// QSaveFile writes to a temporary file and renames it over path only on commit, so a failed or
// short write leaves the old file whole.
bool writeAtomically(const QString& path, const QByteArray& data, QString* error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

// ---- Contacts: one table, read and written by it ----

enum class Slot { Fn, Note, Org, Adr, Tel, Email, Url };

// One contact field: the Item property it fills and the vCard property kind it maps to. part is
// the ADR component index or the e-mail field's position in emailSlots. tel is the class from
// telClass that the field matches, and nullptr for non-TEL rows.
struct ContactField
{
    const char* property;
    Slot slot;
    int part; // ADR component, EMAIL position
    const char* tel; // TEL class: "home", "work", "fax", "cell", "pager", "" (other)
};

// Row order is relied on elsewhere. applyContact finds ORG through row 2 and ADR through row 3,
// and ContactPropertyNames lists the rows in this order. ADR parts follow the vCard component
// order: 2 street, 3 locality, 4 region, 5 postal code. A tel of "" is the class of an untyped or
// "other" number.
constexpr ContactField kContactFields[] = {
    { "FileAs", Slot::Fn, 0, nullptr },
    { "Body", Slot::Note, 0, nullptr },
    { "CompanyName", Slot::Org, 0, nullptr },
    { "HomeAddressStreet", Slot::Adr, 2, nullptr },
    { "HomeAddressCity", Slot::Adr, 3, nullptr },
    { "HomeAddressState", Slot::Adr, 4, nullptr },
    { "HomeAddressPostalCode", Slot::Adr, 5, nullptr },
    { "BusinessHomePage", Slot::Url, 0, nullptr },
    { "HomeTelephoneNumber", Slot::Tel, 0, "home" },
    { "BusinessTelephoneNumber", Slot::Tel, 0, "work" },
    { "BusinessFaxNumber", Slot::Tel, 0, "fax" },
    { "MobileTelephoneNumber", Slot::Tel, 0, "cell" },
    { "PagerNumber", Slot::Tel, 0, "pager" },
    { "OtherTelephoneNumber", Slot::Tel, 0, "" },
    { "Email1Address", Slot::Email, 0, nullptr },
    { "Email2Address", Slot::Email, 1, nullptr },
    { "Email3Address", Slot::Email, 2, nullptr },
};

// The class of a TEL by its types; nullptr for kinds we do not map (car,
// video...), which are left alone.
const char* telClass(const VCardProperty& p)
{
    // voice, pref and internet say nothing about which field a number belongs to, so they are
    // dropped before matching. The test order sets precedence: "work,fax" is fax, "home,cell" is
    // cell and "home,work" is home. With nothing left, or with "other", the result is "", the
    // class of OtherTelephoneNumber.
    QStringList types = p.types;
    types.removeAll(QStringLiteral("voice"));
    types.removeAll(QStringLiteral("pref"));
    types.removeAll(QStringLiteral("internet"));
    if (types.contains(QStringLiteral("fax")))
        return "fax";
    if (types.contains(QStringLiteral("cell")) || types.contains(QStringLiteral("mobile")))
        return "cell";
    if (types.contains(QStringLiteral("pager")))
        return "pager";
    if (types.contains(QStringLiteral("home")))
        return "home";
    if (types.contains(QStringLiteral("work")))
        return "work";
    if (types.isEmpty() || types.contains(QStringLiteral("other")))
        return "";
    return nullptr;
}

// The types of an EMAIL that say where it belongs: "internet" and "pref"
// say nothing of that.
QStringList emailPlaceTypes(const VCardProperty& p)
{
    QStringList types = p.types;
    types.removeAll(QStringLiteral("internet"));
    types.removeAll(QStringLiteral("pref"));
    types.removeAll(QStringLiteral("x400"));
    return types;
}

// The place type that pins an address to each e-mail field: Email1Address home, Email2Address
// work, Email3Address other. New EMAIL properties are written with the type of their field.
const char* const kEmailTypes[3] = { "home", "work", "other" };

// The EMAIL properties that the three e-mail fields read and write, by type:
// a home address is the first field whatever its place in the card. The
// fields left over take the untyped addresses, then those of a type already
// placed, in card order. -1 where there is none.
std::array<int, 3> emailSlots(const VCard& card)
{
    // Example: with "EMAIL;TYPE=work:a", "EMAIL:b" and "EMAIL;TYPE=work:c", a takes slot 1 and b
    // goes to untyped. c goes to extra because the work slot is taken. Filling the gaps then puts
    // b in slot 0 and c in slot 2. A property fills at most one slot, since placed ends the inner
    // loop.
    std::array<int, 3> slots { -1, -1, -1 };
    std::vector<int> untyped;
    std::vector<int> extra;
    for (int i = 0; i < static_cast<int>(card.properties.size()); ++i) {
        const VCardProperty& p = card.properties[static_cast<size_t>(i)];
        if (p.name != QLatin1String("EMAIL"))
            continue;
        const QStringList types = emailPlaceTypes(p);
        bool placed = false;
        for (int s = 0; s < 3 && !placed; ++s) {
            if (slots[static_cast<size_t>(s)] < 0 && types.contains(QLatin1String(kEmailTypes[s]))) {
                slots[static_cast<size_t>(s)] = i;
                placed = true;
            }
        }
        if (!placed)
            (types.isEmpty() ? untyped : extra).push_back(i);
    }
    untyped.insert(untyped.end(), extra.begin(), extra.end());
    auto next = untyped.begin();
    for (int& slot : slots) {
        if (slot < 0 && next != untyped.end())
            slot = *next++;
    }
    return slots;
}

// Index of the property a field reads and writes; -1 when the card has none.
int slotIndex(const VCard& card, const ContactField& f)
{
    // Single-valued kinds give the first matching property in card order. For ADR, a home-typed
    // one wins wherever it stands, and the first untyped ADR is the fallback. An ADR typed only
    // "work" is never used. TEL matches by telClass, so the first number classed "home" fills
    // HomeTelephoneNumber.
    if (f.slot == Slot::Email)
        return emailSlots(card)[static_cast<size_t>(f.part)];
    int untypedAdr = -1;
    for (int i = 0; i < static_cast<int>(card.properties.size()); ++i) {
        const VCardProperty& p = card.properties[static_cast<size_t>(i)];
        switch (f.slot) {
        case Slot::Fn:
            if (p.name == QLatin1String("FN"))
                return i;
            break;
        case Slot::Note:
            if (p.name == QLatin1String("NOTE"))
                return i;
            break;
        case Slot::Org:
            if (p.name == QLatin1String("ORG"))
                return i;
            break;
        case Slot::Url:
            if (p.name == QLatin1String("URL"))
                return i;
            break;
        case Slot::Adr:
            if (p.name == QLatin1String("ADR")) {
                if (p.hasType(QStringLiteral("home")))
                    return i;
                if (untypedAdr < 0 && p.types.isEmpty())
                    untypedAdr = i;
            }
            break;
        case Slot::Tel:
            if (p.name == QLatin1String("TEL")) {
                const char* c = telClass(p);
                if (c && qstrcmp(c, f.tel) == 0)
                    return i;
            }
            break;
        case Slot::Email:
            break;
        }
    }
    return f.slot == Slot::Adr ? untypedAdr : -1;
}

// Drops a "tel:" URI prefix in any case, so reading and comparing both see the bare number.
QString telValue(QString v)
{
    v = v.trimmed();
    if (v.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        v = v.mid(4);
    return v;
}

// The name a card files under: its FN, else its N with the given name first
// (2.1 allows a card without FN).
QString fileAsOf(const VCard& card)
{
    if (const VCardProperty* fn = card.first(QStringLiteral("FN")))
        return fn->text().trimmed();
    if (const VCardProperty* n = card.first(QStringLiteral("N"))) {
        const QStringList parts = n->components();
        // N lists the family name before the given name, so "Doe;Jane;;;" gives "Jane Doe". A
        // family name alone gives "Doe" after trimming.
        return QStringList { parts.value(1), parts.value(0) }.join(QLatin1Char(' ')).trimmed();
    }
    return {};
}

// Family and given name of a name as the user files it: "Doe, Jane" or
// "Jane Doe"; a single word is the family name.
std::pair<QString, QString> familyAndGiven(const QString& name)
{
    // A comma puts the family name first. Otherwise the last word is the family name: "Jane van
    // Doe" gives ("Doe", "Jane van"). An empty name gives two empty parts.
    const QString n = name.trimmed();
    const qsizetype comma = n.indexOf(QLatin1Char(','));
    if (comma >= 0)
        return { n.left(comma).trimmed(), n.mid(comma + 1).trimmed() };
    const qsizetype space = n.lastIndexOf(QLatin1Char(' '));
    if (space < 0)
        return { n, QString() };
    return { n.mid(space + 1), n.left(space).trimmed() };
}

// A card's REV: basic or extended ISO 8601, UTC or local.
QDateTime revisionOf(const VCard& card)
{
    const VCardProperty* rev = card.first(QStringLiteral("REV"));
    if (!rev)
        return {};
    // Removing dashes and colons turns the extended form into the basic one. The first 15
    // characters are read as date and time, or else the first 8 as a date at midnight. Anything
    // after the seconds is ignored. Without a trailing Z the time is taken as local, and the
    // result is always UTC.
    QString text = rev->text().trimmed();
    const bool utc = text.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive);
    if (utc)
        text.chop(1);
    text.remove(QLatin1Char('-')).remove(QLatin1Char(':'));
    QDateTime when = QDateTime::fromString(text.left(15), QStringLiteral("yyyyMMdd'T'HHmmss"));
    if (!when.isValid())
        when = QDateTime(QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd")), QTime(0, 0));
    if (!when.isValid())
        return {};
    if (utc)
        when.setTimeZone(QTimeZone::utc());
    return when.toUTC();
}

void contactFromCard(const VCard& card, Item* item)
{
    // Every row of the table is set, empty when the card lacks it, so a contact Item always
    // carries every contact property. LastModified is set only when REV parses.
    item->uid = card.uid();
    if (const QDateTime rev = revisionOf(card); rev.isValid())
        item->setProperty(QStringLiteral("LastModified"), rev);
    for (const ContactField& f : kContactFields) {
        const int i = slotIndex(card, f);
        QString value;
        if (i >= 0) {
            const VCardProperty& p = card.properties[static_cast<size_t>(i)];
            if (f.slot == Slot::Adr) {
                // value() gives "" past the end, so a short ADR leaves its missing parts empty.
                value = p.components().value(f.part);
            } else if (f.slot == Slot::Org) {
                value = p.components().value(0);
            } else if (f.slot == Slot::Tel) {
                value = telValue(p.text());
            } else {
                value = p.text();
            }
        } else if (f.slot == Slot::Fn) {
            value = fileAsOf(card);
        }
        item->setProperty(QLatin1String(f.property), value.trimmed());
    }
}

// The value must already be in the escaped form the card holds. Text values go through EscapeText,
// while URL values are passed as given.
VCardProperty newProperty(const QString& name, const QStringList& types, const QString& escapedValue)
{
    VCardProperty p;
    p.name = name;
    p.types = types;
    p.value = escapedValue;
    return p;
}

void applyContact(VCard* card, const Item& item)
{
    // Both flags are taken before anything changes. A card with no UID gets the Item's UID at the
    // end. renamed, meaning FileAs differs from the name the card files under now, decides whether
    // N is rebuilt.
    const bool hadUid = !card->uid().isEmpty();
    const QString fileAs = item.text(QStringLiteral("FileAs"));
    const bool renamed = fileAs != fileAsOf(*card);
    std::vector<VCardProperty>& props = card->properties;
    // Removals are only marked here and carried out in one pass at the end, so the indices
    // slotIndex returns do not shift while the loop is still working on the same card. New
    // properties wait in append and go after the kept ones.
    std::vector<bool> erase(props.size(), false);
    std::vector<VCardProperty> append;
    // ADR and ORG take several fields: gather their parts first.
    const int adrAt = slotIndex(*card, kContactFields[3]);
    const int orgAt = slotIndex(*card, kContactFields[2]);
    QStringList adr = adrAt >= 0 ? props[static_cast<size_t>(adrAt)].components() : QStringList();
    // ADR has seven components, and padding lets the fields write parts 2 to 5 by index. adrWas
    // and orgWas hold the values as read, so an ADR or ORG that did not change is left as it was.
    while (adr.size() < 7)
        adr.append(QString());
    const QStringList adrWas = adr;
    // A card without ORG starts from one empty component, the company name.
    QStringList org = orgAt >= 0 ? props[static_cast<size_t>(orgAt)].components() : QStringList { QString() };
    const QStringList orgWas = org;

    for (const ContactField& f : kContactFields) {
        const QString value = item.text(QLatin1String(f.property));
        if (f.slot == Slot::Adr) {
            adr[f.part] = value;
            continue;
        }
        if (f.slot == Slot::Org) {
            org[0] = value;
            continue;
        }
        const int at = slotIndex(*card, f);
        // A property that already says this stays as it was written, with
        // its group, types and spelling; only an address without a place
        // gets one, so that it is read in the same field again.
        if (at >= 0) {
            const VCardProperty& was = props[static_cast<size_t>(at)];
            const QString now = f.slot == Slot::Tel ? telValue(was.text()) : was.text().trimmed();
            // An EMAIL with the same value but no place type is still rewritten, so that it gains
            // the type of the field it was read into.
            if (now == value && (f.slot != Slot::Email || !emailPlaceTypes(was).isEmpty()))
                continue;
        }
        VCardProperty p;
        switch (f.slot) {
        case Slot::Fn:
            p = newProperty(QStringLiteral("FN"), {}, EscapeText(value));
            break;
        case Slot::Note:
            p = newProperty(QStringLiteral("NOTE"), {}, EscapeText(value));
            break;
        case Slot::Url:
            p = newProperty(QStringLiteral("URL"), {}, value);
            break;
        case Slot::Email:
            p = newProperty(QStringLiteral("EMAIL"), { QLatin1String(kEmailTypes[f.part]) }, EscapeText(value));
            break;
        case Slot::Tel: {
            QStringList types;
            // Fax is written as "work,fax" and the other classes with "voice", while the
            // other-number field gets "other". telClass drops voice, so each number is read back
            // into the same field.
            if (qstrcmp(f.tel, "fax") == 0)
                types = { QStringLiteral("work"), QStringLiteral("fax") };
            else if (*f.tel)
                types = { QLatin1String(f.tel), QStringLiteral("voice") };
            else
                types = { QStringLiteral("other") };
            p = newProperty(QStringLiteral("TEL"), types, EscapeText(value));
            break;
        }
        case Slot::Adr:
        case Slot::Org:
            break;
        }
        if (at >= 0) {
            // An empty value marks the property for removal. FN is never removed: an empty FileAs
            // writes an empty FN.
            if (value.isEmpty() && f.slot != Slot::Fn) {
                erase[static_cast<size_t>(at)] = true;
            } else {
                const VCardProperty& was = props[static_cast<size_t>(at)];
                p.group = was.group;
                // A TEL keeps the types it was written with, so for example "cell,voice,pref"
                // stays as it is.
                if (f.slot == Slot::Tel && !was.types.isEmpty())
                    p.types = was.types;
                // An address without a place gets the one it was read as,
                // so that it is read there again when another is removed.
                if (f.slot == Slot::Email)
                    p.types = emailPlaceTypes(was).isEmpty() ? was.types + p.types : was.types;
                props[static_cast<size_t>(at)] = p;
            }
        } else if (!value.isEmpty() || f.slot == Slot::Fn) {
            append.push_back(p);
        }
    }
    // Each component is escaped on its own and then joined with ';', so a ';' inside a street
    // stays within its component.
    auto joined = [](const QStringList& parts) {
        QStringList escaped;
        for (const QString& s : parts)
            escaped.append(EscapeText(s));
        return escaped.join(QLatin1Char(';'));
    };
    // All seven components are checked. An ADR whose four mapped fields were cleared is still
    // kept, rewritten, when its PO box, extended address or country is set.
    const bool adrEmpty = std::all_of(adr.begin(), adr.end(), [](const QString& s) { return s.isEmpty(); });
    if (adrAt >= 0) {
        if (adrEmpty) {
            erase[static_cast<size_t>(adrAt)] = true;
        } else if (adr != adrWas) {
            VCardProperty& p = props[static_cast<size_t>(adrAt)];
            p.value = joined(adr);
            p.rawLine.clear();
            // An untyped ADR that is rewritten gets "home". slotIndex then finds it through the
            // home type rather than as the first untyped ADR.
            if (p.types.isEmpty())
                p.types = { QStringLiteral("home") };
        }
    } else if (!adrEmpty) {
        append.push_back(newProperty(QStringLiteral("ADR"), { QStringLiteral("home") }, joined(adr)));
    }
    const bool orgEmpty = std::all_of(org.begin(), org.end(), [](const QString& s) { return s.isEmpty(); });
    if (orgAt >= 0) {
        if (orgEmpty) {
            erase[static_cast<size_t>(orgAt)] = true;
        } else if (org != orgWas) {
            // Only the first ORG component is mapped. Further components such as units stay in the
            // joined value.
            props[static_cast<size_t>(orgAt)].value = joined(org);
            props[static_cast<size_t>(orgAt)].rawLine.clear();
        }
    } else if (!orgEmpty) {
        append.push_back(newProperty(QStringLiteral("ORG"), {}, joined(org)));
    }
    std::vector<VCardProperty> kept;
    for (size_t i = 0; i < props.size(); ++i) {
        if (!erase[i])
            kept.push_back(std::move(props[i]));
    }
    for (VCardProperty& p : append)
        kept.push_back(std::move(p));
    // N is required in 3.0 and what address books sort by: made from the
    // name when the card has none or the name changed; its other parts
    // (prefixes, suffixes) stay.
    const auto [family, given] = familyAndGiven(fileAs);
    auto n = std::find_if(kept.begin(), kept.end(), [](const VCardProperty& p) { return p.name == QLatin1String("N"); });
    if (n == kept.end() || renamed) {
        QStringList parts = n == kept.end() ? QStringList() : n->components();
        while (parts.size() < 5)
            parts.append(QString());
        parts[0] = family;
        parts[1] = given;
        QStringList escaped;
        for (const QString& part : parts)
            escaped.append(EscapeText(part));
        if (n == kept.end()) {
            kept.push_back(newProperty(QStringLiteral("N"), {}, escaped.join(QLatin1Char(';'))));
        } else {
            n->value = escaped.join(QLatin1Char(';'));
            n->rawLine.clear();
        }
    }
    // The UID is added only to a card that had none. Save refuses an item without a UID, so cards
    // written through it always get one.
    if (!hadUid)
        kept.push_back(newProperty(QStringLiteral("UID"), {}, EscapeText(item.uid)));
    // Only a valid LastModified replaces REV, and it is written in basic UTC form. Otherwise any
    // REV the card has stays as it was.
    const QDateTime changed = item.property(QStringLiteral("LastModified")).toDateTime();
    if (changed.isValid()) {
        std::erase_if(kept, [](const VCardProperty& p) { return p.name == QLatin1String("REV"); });
        kept.push_back(newProperty(
            QStringLiteral("REV"), {}, changed.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))));
    }
    props = std::move(kept);
}

// Dot-files and names ending in '~' are skipped when reading and listing folders.
bool isHiddenOrTemp(const QString& name)
{
    return name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('~'));
}

// Maildir file names start with the delivery time in seconds.
QDateTime deliveryTime(const QFileInfo& file)
{
    // Only a run of 9 to 11 leading digits followed by '.' counts. For example "123456789.M1.host"
    // gives 123456789 seconds. Any other name gives an invalid time.
    const QString name = file.fileName();
    qsizetype digits = 0;
    while (digits < name.size() && name[digits].isDigit())
        ++digits;
    if (digits >= 9 && digits <= 11 && digits < name.size() && name[digits] == QLatin1Char('.'))
        return QDateTime::fromSecsSinceEpoch(name.left(digits).toLongLong()).toLocalTime();
    return {};
}

} // namespace

// Gives "" for any number other than the four folders.
QString Locations::path(int folderNumber) const
{
    switch (folderNumber) {
    case olFolderContacts:
        return contacts;
    case olFolderCalendar:
        return calendar;
    case olFolderTasks:
        return tasks;
    case olFolderInbox:
        return inbox;
    default:
        return {};
    }
}

void Locations::setPath(int folderNumber, const QString& path)
{
    switch (folderNumber) {
    case olFolderContacts:
        contacts = path;
        break;
    case olFolderCalendar:
        calendar = path;
        break;
    case olFolderTasks:
        tasks = path;
        break;
    case olFolderInbox:
        inbox = path;
        break;
    default:
        break;
    }
}

// Ignores saved settings and guesses every folder.
Locations Locations::Defaults()
{
    Locations l;
    for (int n : { olFolderContacts, olFolderCalendar, olFolderTasks, olFolderInbox })
        l.setPath(n, defaultFor(n));
    return l;
}

// A saved value is used even when it is "". Only folders whose key was never saved are guessed.
Locations Locations::Load()
{
    QSettings s = machineSettings();
    Locations l;
    for (int n : { olFolderContacts, olFolderCalendar, olFolderTasks, olFolderInbox }) {
        const QString key = QLatin1String(settingName(n));
        l.setPath(n, s.contains(key) ? s.value(key).toString() : defaultFor(n));
    }
    return l;
}

// All four paths are written, empty ones included, so Load guesses nothing afterwards. sync writes
// them to storage straight away.
void Locations::Save() const
{
    QSettings s = machineSettings();
    for (int n : { olFolderContacts, olFolderCalendar, olFolderTasks, olFolderInbox })
        s.setValue(QLatin1String(settingName(n)), path(n));
    s.sync();
}

// Any type other than contact, task or appointment is given the mail class.
QString Item::MessageClass() const
{
    switch (m_type) {
    case olContactItem:
        return QStringLiteral("IPM.Contact");
    case olTaskItem:
        return QStringLiteral("IPM.Task");
    case olAppointmentItem:
        return QStringLiteral("IPM.Appointment");
    default:
        return QStringLiteral("IPM.Note");
    }
}

QList<Folder> Folder::Folders() const
{
    QList<Folder> subs;
    const QDir dir(path);
    // Inbox subfolders follow the Maildir++ layout: a hidden ".Name" folder holding cur or new,
    // listed under its name without the dot. Deeper ".A.B" folders are skipped.
    if (number == olFolderInbox) {
        const QStringList names = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& n : names) {
            // ".Work" is a direct subfolder, ".Work.Old" a deeper one.
            if (n.size() < 2 || !n.startsWith(QLatin1Char('.')) || n.mid(1).contains(QLatin1Char('.')))
                continue;
            if (QDir(dir.filePath(n) + QStringLiteral("/cur")).exists()
                || QDir(dir.filePath(n) + QStringLiteral("/new")).exists())
                subs.append(Folder(number, dir.filePath(n), n.mid(1)));
        }
        return subs;
    }
    // Links to folders are listed too, and isDir follows them. linksBack removes links that would
    // loop.
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        // A link to a device is listed among folders too; a link to this
        // folder or above it is no subfolder.
        if (!isHiddenOrTemp(e.fileName()) && e.isDir() && !linksBack(e, path))
            subs.append(Folder(number, e.filePath(), e.fileName()));
    }
    return subs;
}

std::vector<Item> Folder::Items(QList<ReadProblem>* problems) const
{
    std::vector<Item> items;
    QFileInfoList files;
    // System lists devices, pipes and dangling links: they are reported,
    // not read.
    if (number == olFolderInbox) {
        // Mail is read from cur and new. Reading each file is handled below like any other.
        for (const char* sub : { "/cur", "/new" }) {
            const QDir d(path + QLatin1String(sub));
            files += d.entryInfoList(QDir::Files | QDir::System, QDir::Name);
            reportLinks(d.path(), problems);
        }
    } else {
        // Calendar and tasks read the same .ics files, and ReadICalendar keeps only events or only
        // tasks according to the folder.
        const QString ext = number == olFolderContacts ? QStringLiteral("*.vcf") : QStringLiteral("*.ics");
        files = QDir(path).entryInfoList({ ext }, QDir::Files | QDir::System, QDir::Name);
        reportLinks(path, problems);
    }
    for (const QFileInfo& file : files) {
        // Broken links were already reported by reportLinks, so here they are skipped without a
        // second problem.
        if (isHiddenOrTemp(file.fileName()) || (file.isSymLink() && !file.exists()))
            continue;
        QByteArray data;
        QString error;
        // A file that cannot be read adds one problem, and the loop goes on to the next file.
        if (!readSmallFile(file.filePath(), &data, &error)) {
            problems->append({ file.filePath(), error });
            continue;
        }
        bool ok = false;
        if (number == olFolderContacts) {
            // A broken card is reported; the good ones beside it are read.
            std::vector<VCard> cards;
            ok = ParseVCards(data, &cards, &error);
            // Cards parsed from a file are added even when ok is false, so the good cards beside a
            // broken one are kept.
            for (const VCard& card : cards) {
                Item item(olContactItem);
                contactFromCard(card, &item);
                item.sourceFile = file.filePath();
                items.push_back(std::move(item));
            }
        } else if (number == olFolderInbox) {
            Item item(olMailItem);
            ok = ReadMailMessage(data, &item, &error);
            // A file that is not a mail adds no item, only the problem recorded below.
            if (ok) {
                // The Date header says when the mail was sent; a file name
                // says when it was fetched (mbsync names files by that).
                if (!item.property(QStringLiteral("ReceivedTime")).toDateTime().isValid()) {
                    // The fallback order is the Date header, then the time in the file name, then
                    // the file's modification time.
                    const QDateTime delivered = deliveryTime(file);
                    item.setProperty(QStringLiteral("ReceivedTime"), delivered.isValid() ? delivered : file.lastModified());
                }
                item.sourceFile = file.filePath();
                items.push_back(std::move(item));
            }
        } else {
            std::vector<Item> found;
            ok = ReadICalendar(data, number == olFolderTasks, &found, &error);
            for (Item& item : found) {
                item.sourceFile = file.filePath();
                items.push_back(std::move(item));
            }
        }
        if (!ok)
            problems->append({ file.filePath(), error });
    }
    return items;
}

Session::Session(const Locations& locations)
    : m_locations(locations)
{
}

// Gives a Folder only for an existing directory, and for the inbox only when it also has cur or
// new. Each error names the folder and says where to choose another.
std::optional<Folder> Session::GetDefaultFolder(int number, QString* error) const
{
    const QString path = m_locations.path(number);
    const char* names[] = { "Inbox", "Calendar", "Contacts", "Tasks" };
    // Any number other than inbox, calendar or contacts is named Tasks.
    const char* name = number == olFolderInbox ? names[0]
        : number == olFolderCalendar           ? names[1]
        : number == olFolderContacts           ? names[2]
                                               : names[3];
    if (path.isEmpty()) {
        *error = QStringLiteral("No folder is chosen for %1. Choose one in File > Mail and Calendar Settings...")
                     .arg(QLatin1String(name));
        return std::nullopt;
    }
    if (!QFileInfo(path).isDir()) {
        *error = QStringLiteral("The %1 folder %2 does not exist. Choose another in File > Mail and Calendar Settings...")
                     .arg(QLatin1String(name), QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    if (number == olFolderInbox && !QDir(path + QStringLiteral("/cur")).exists()
        && !QDir(path + QStringLiteral("/new")).exists()) {
        *error = QStringLiteral("%1 is not a Maildir folder (it has no cur or new folder).").arg(QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    return Folder(number, path, QLatin1String(name));
}

Item Session::CreateItem(int type) const
{
    return Item(type);
}

// The index for a folder is built on the first lookup and kept for the Session's life. Later
// changes made outside Save are not picked up, while Save adds what it writes. When two files
// share a UID, the first by name wins. Unreadable files, and card files that fail to parse, add
// nothing.
QString Session::fileForUid(const QString& folder, const QString& uid, const QString& ext)
{
    if (!m_uidIndex.contains(folder)) {
        QHash<QString, QString>& index = m_uidIndex[folder];
        // Without QDir::System, special files and broken links are not listed.
        const QFileInfoList files = QDir(folder).entryInfoList({ QStringLiteral("*") + ext }, QDir::Files, QDir::Name);
        for (const QFileInfo& file : files) {
            QByteArray data;
            QString error;
            if (!readSmallFile(file.filePath(), &data, &error))
                continue;
            QStringList uids;
            if (ext == QLatin1String(".vcf")) {
                std::vector<VCard> cards;
                if (ParseVCards(data, &cards, &error)) {
                    for (const VCard& c : cards)
                        uids.append(c.uid());
                }
            } else {
                uids = ICalendarUids(data);
            }
            for (const QString& u : uids) {
                if (!u.isEmpty() && !index.contains(u))
                    index.insert(u, file.filePath());
            }
        }
    }
    // Gives "" when no file holds uid, and value() inserts nothing.
    return m_uidIndex.value(folder).value(uid);
}

bool Session::Save(const Item& item, QString* error)
{
    // Contacts go to the contacts folder, tasks to tasks and appointments to the calendar. Other
    // types are refused on the next line.
    const int folderNumber = item.type() == olContactItem ? olFolderContacts
        : item.type() == olTaskItem                      ? olFolderTasks
                                                         : olFolderCalendar;
    if (item.type() != olContactItem && item.type() != olTaskItem && item.type() != olAppointmentItem) {
        *error = QStringLiteral("This kind of item cannot be saved.");
        return false;
    }
    std::optional<Folder> folder = GetDefaultFolder(folderNumber, error);
    if (!folder)
        return false;
    if (item.uid.isEmpty()) {
        *error = QStringLiteral("The item has no UID.");
        return false;
    }
    const QString ext = folderNumber == olFolderContacts ? QStringLiteral(".vcf") : QStringLiteral(".ics");
    // A UID already in a file rewrites that file with the other entries kept. A new UID gets a
    // file named from the UID.
    QString file = fileForUid(folder->path, item.uid, ext);
    QByteArray existing;
    // An existing file that cannot be read stops the save, so the file is never replaced by this
    // item alone.
    if (!file.isEmpty() && !readSmallFile(file, &existing, error))
        return false;
    if (file.isEmpty())
        file = QDir(folder->path).filePath(FileNameForUid(item.uid, ext));
    QByteArray out;
    if (!RenderItem(item, existing, &out, error))
        return false;
    if (!writeAtomically(file, out, error))
        return false;
    // Updating the index lets a later save of the same UID in this Session find the file it just
    // wrote.
    m_uidIndex[folder->path].insert(item.uid, file);
    return true;
}

QString FileNameForUid(const QString& uid, const QString& ext)
{
    QString base = uid;
    // Every character other than ASCII letters, digits, '@', '.', '_' and '-' becomes '_', so no
    // path separator gets through. Example: "a/b c" becomes "a_b_c".
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9@._-]")), QStringLiteral("_"));
    // A UID of dots alone would name this folder or a hidden file.
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
        base.prepend(QLatin1Char('_'));
    return base + ext;
}

bool ReadItemFile(const QString& path, QByteArray* data, QString* error)
{
    return readSmallFile(path, data, error);
}

// Reads one file's text as Items does, but sets no source file and reads no mail. Any number other
// than contacts and tasks reads events.
bool ReadItemsFromText(int folderNumber, const QByteArray& data, std::vector<Item>* items, QString* error)
{
    if (folderNumber == olFolderContacts) {
        std::vector<VCard> cards;
        const bool ok = ParseVCards(data, &cards, error);
        for (const VCard& card : cards) {
            Item item(olContactItem);
            contactFromCard(card, &item);
            items->push_back(std::move(item));
        }
        return ok;
    }
    return ReadICalendar(data, folderNumber == olFolderTasks, items, error);
}

bool RenderItem(const Item& item, const QByteArray& existing, QByteArray* out, QString* error)
{
    out->clear();
    // Calendar and task items are merged into the existing text by the iCalendar writer.
    if (item.type() != olContactItem)
        return WriteICalendar(existing, item, out, error);
    std::vector<VCard> cards;
    // Text that fails to parse stops the render, so the other cards in it are not dropped. An
    // empty text starts a new file.
    if (!existing.isEmpty() && !ParseVCards(existing, &cards, error))
        return false;
    auto it = std::find_if(cards.begin(), cards.end(), [&item](const VCard& c) { return c.uid() == item.uid; });
    // With no card for the UID, an empty card is appended and filled. Having no UID, it gets the
    // item's.
    if (it == cards.end()) {
        cards.push_back(VCard());
        it = cards.end() - 1;
    }
    applyContact(&*it, item);
    // Cards are written back in their original order, and only the matched card has changed.
    for (const VCard& c : cards)
        *out += WriteVCard(c);
    return true;
}

bool RemoveEntry(int folderNumber, const QByteArray& existing, const QString& uid, QByteArray* out, bool* empty,
    QString* error)
{
    // Calendar and task entries are removed by the iCalendar code.
    if (folderNumber != olFolderContacts)
        return RemoveICalendarEntry(existing, uid, out, empty, error);
    std::vector<VCard> cards;
    if (!ParseVCards(existing, &cards, error))
        return false;
    out->clear();
    *empty = true;
    // Every card with the UID is dropped. empty stays true only when no card is left, and out is
    // then empty.
    for (const VCard& c : cards) {
        if (c.uid() != uid) {
            *out += WriteVCard(c);
            *empty = false;
        }
    }
    return true;
}

// A name-based (version 5) UUID under a fixed namespace, so the same key gives the same UID in
// every run.
QString StableUid(const QString& key)
{
    static const QUuid ns(QStringLiteral("b0519ecc-f130-4ba1-a2e0-31e0ce4a006c"));
    return QUuid::createUuidV5(ns, key).toString(QUuid::WithoutBraces);
}

// The contact property names, in table order.
QStringList ContactPropertyNames()
{
    QStringList names;
    for (const ContactField& f : kContactFields)
        names.append(QLatin1String(f.property));
    return names;
}

} // namespace pim
