#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// A small object model of a mail, calendar and contact client over the
// folders that Linux programs share: vdir folders of vCard and iCalendar
// files and a Maildir inbox. Folders are found by the client's default
// folder numbers, items carry properties by the client's names, and new
// items are created by type number and saved.
namespace pim {

enum DefaultFolderNumber { olFolderInbox = 6, olFolderCalendar = 9, olFolderContacts = 10, olFolderTasks = 13 };
enum ItemTypeNumber { olMailItem = 0, olAppointmentItem = 1, olContactItem = 2, olTaskItem = 3 };

// Where the four folders live on this machine. The document has no field for
// them, so they are machine settings.
struct Locations
{
    QString contacts;
    QString calendar;
    QString tasks;
    QString inbox;

    QString path(int folderNumber) const;
    void setPath(int folderNumber, const QString& path);
    // The saved settings; a folder never chosen gets the default found from
    // the configuration of khard, khal and vdirsyncer, else "".
    static Locations Load();
    void Save() const;
    static Locations Defaults();
};

// One client item: a type and properties by name. Texts are QString, times
// QDateTime in local time, flags bool, codes int; a missing property is an
// invalid QVariant.
class Item
{
public:
    explicit Item(int type = olMailItem)
        : m_type(type)
    {
    }
    int type() const { return m_type; }
    QVariant property(const QString& name) const { return m_props.value(name); }
    QString text(const QString& name) const { return m_props.value(name).toString(); }
    void setProperty(const QString& name, const QVariant& value) { m_props.insert(name, value); }
    bool hasProperty(const QString& name) const { return m_props.contains(name); }
    // "IPM.Contact", "IPM.Task", "IPM.Appointment" or "IPM.Note".
    QString MessageClass() const;

    // Stable identity in the file (the UID property).
    QString uid;
    // The file the item was read from ("" for a new item).
    QString sourceFile;

private:
    int m_type;
    QVariantHash m_props;
};

struct ReadProblem
{
    QString file;
    QString description;
};

class Folder
{
public:
    Folder() = default;
    Folder(int number, const QString& path, const QString& name)
        : number(number)
        , path(path)
        , name(name)
    {
    }
    // Direct subfolders, sorted by name: a vdir folder's subdirectories,
    // a Maildir's ".Name" folders.
    QList<Folder> Folders() const;
    // Every item of the folder in file-name order. A file that cannot be
    // read is left out and reported in problems.
    std::vector<Item> Items(QList<ReadProblem>* problems) const;

    int number = 0;
    QString path;
    QString name;
};

class Session
{
public:
    explicit Session(const Locations& locations);
    // The folder for a default folder number; nullopt with *error set when
    // it is not chosen or does not exist.
    std::optional<Folder> GetDefaultFolder(int number, QString* error) const;
    // A new, unsaved item that saves into the default folder of its type.
    Item CreateItem(int type) const;
    // Writes the item to its folder: into the file that already holds its
    // UID (keeping what the item does not set), else a new file. Atomic.
    bool Save(const Item& item, QString* error);

private:
    QString fileForUid(const QString& folder, const QString& uid, const QString& ext);

    Locations m_locations;
    QHash<QString, QHash<QString, QString>> m_uidIndex;
};

// The file name a new entry of that UID gets: the UID made safe for a file
// name, with the extension (".vcf", ".ics").
QString FileNameForUid(const QString& uid, const QString& ext);

// Reads a regular file of at most the size the folders read; false with
// *error set for a device, a pipe, a dangling link or a file too large.
bool ReadItemFile(const QString& path, QByteArray* data, QString* error);

// The items of one file's text as the folder reads them: cards for
// contacts, events for the calendar, tasks for tasks. Contacts get
// LastModified (UTC) from REV. False with *error set as Folder::Items says.
bool ReadItemsFromText(int folderNumber, const QByteArray& data, std::vector<Item>* items, QString* error);

// existing (a file's text, or empty for a new file) with the item's entry
// written by its UID, as Session::Save writes it. A LastModified property
// becomes the card's REV.
bool RenderItem(const Item& item, const QByteArray& existing, QByteArray* out, QString* error);

// existing without the entries of uid; *empty when nothing is left.
bool RemoveEntry(int folderNumber, const QByteArray& existing, const QString& uid, QByteArray* out, bool* empty,
    QString* error);

// A UID derived from a key, the same for the same key on every machine.
QString StableUid(const QString& key);

// Property names of contacts in the order of the table that maps them.
QStringList ContactPropertyNames();

} // namespace pim
