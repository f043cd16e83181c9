#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <memory>
#include <vector>

class clsItem;
class clsItems;
class clsStyles;
class clsStyle;

// A user folder of the tree, in creation order (node positions 4 and up; the
// three fixed folders are implicit). parent is "" under "My Folders".
struct FolderNode
{
    QString key;
    QString parent;
    bool expanded = false;
};

// Document settings that live in the main window's controls. The window keeps
// this copy current before a save and applies it after a load, so the document
// round-trips them even where a control does not exist.
struct DocumentSettings
{
    bool mnuOptionsMinimized = true;
    bool mnuOptionsFilter = false;
    bool mnuFileSynchronize = false;
    bool mnuOptionsSubfolders = false;
    QString TextFilter;
    qint16 view = 1;
    qint16 mainWindowState = 0;
    qint32 listLeft = 0;
    QStringList quickLinkCaptions = QStringList(10, QString());
    std::vector<FolderNode> folders;
    qint32 selected = 1;
};

enum ColumnWidth {
    WidthSubject,
    WidthReserved,
    WidthDate,
    WidthTime,
    WidthContactSubject,
    WidthName,
    WidthSpare,
    WidthHome,
    WidthFax,
    WidthCell,
    WidthPager,
    WidthWork,
    WidthWebSubject,
    WidthURL,
    WidthUsername,
    WidthPassword,
    WidthFolder,
    ColumnWidthCount
};

// The list column widths of a new document, in twips.
const std::array<qint16, ColumnWidthCount>& DefaultColumnWidths();

// Process-wide state: created once, living for the whole run.
struct AppState
{
    AppState();
    ~AppState();

    QString DocumentPath;
    double DocumentStamp = 0;
    qint16 FileVersion = 0;
    bool Running = false;
    bool Idle = false;
    bool Starting = true;
    qint16 OpenItemWindows = 0;
    qint16 SaveTicks = 0;
    qint16 ShareTicks = 0;
    QString SharedFilePath;
    double LastShareTime = 0;
    QString DialAreaCode;
    qint16 DialAlwaysAreaCode = 0;
    QString DialPrefix;
    qint16 DialPort = 2;
    QString DialLongDistance = QStringLiteral("1");
    qint16 DialDelay = 8;
    std::array<qint16, ColumnWidthCount> ColumnWidths {};
    QString LastFindText;
    // The document in memory stands in for one that could not be loaded:
    // it is saved only once it holds something, and it never replaces a
    // weekday backup that is already there.
    bool LoadFailed = false;
    // The desktop session is ending: no more questions, the exit runs.
    bool SessionEnding = false;

    std::unique_ptr<clsItems> Items;
    // Items out of the collection in alarm windows. A save writes them in
    // their display places, so an alarm left open never keeps its item out
    // of the document on the disk.
    std::vector<const clsItem*> HeldItems;
    std::unique_ptr<clsStyles> Styles;
    std::unique_ptr<clsStyle> SpareStyle;

    DocumentSettings Settings;
};

AppState& App();

// False while the document is the empty stand-in of a failed load and the
// user has put nothing into it (no item, no folder, no style).
bool MaySaveDocument(const AppState& state);

// Makes from's document (collections, settings, stamps) the document of into.
void AdoptDocument(AppState& into, AppState& from);

// Sets the document settings to their defaults and makes empty collections.
// The kind colours are fixed values of the vocabulary and need no reset.
void ResetDocument();
void ResetDocumentState(AppState& state);

// Saves the idle flag, clears it for a modal step and restores the saved value.
class IdleGuard
{
public:
    IdleGuard()
        : m_saved(App().Idle)
    {
        App().Idle = false;
    }
    ~IdleGuard() { App().Idle = m_saved; }
    IdleGuard(const IdleGuard&) = delete;
    IdleGuard& operator=(const IdleGuard&) = delete;

private:
    bool m_saved;
};
