/*
 * Holds the single process-wide AppState and the steps that fill, reset and swap its document
 * part. ResetDocumentState gives a fresh document with default settings and empty collections.
 * AdoptDocument moves another state's document into the live one and then resets the source, so
 * both are left usable.
 */
#include "app/core/AppState.h"

#include "app/core/Clock.h"
#include "app/core/modDates.h"
#include "model/clsItems.h"
#include "model/clsStyles.h"

AppState::AppState()
{
    ResetDocumentState(*this);
}

AppState::~AppState() = default;

AppState& App()
{
    // A function-local static, built on the first call, which is when ResetDocumentState first
    // runs for it.
    static AppState state;
    return state;
}

bool MaySaveDocument(const AppState& s)
{
    // After a failed load, saving waits until at least one item, folder or style exists.
    if (!s.LoadFailed)
        return true;
    return (s.Items && s.Items->count() > 0) || !s.Settings.folders.empty() || (s.Styles && s.Styles->count() > 0);
}

void AdoptDocument(AppState& into, AppState& from)
{
    // Plain fields are copied and owning pointers moved. Running, Idle, OpenItemWindows, HeldItems
    // and DocumentPath of into are left as they are.
    into.DocumentStamp = from.DocumentStamp;
    into.FileVersion = from.FileVersion;
    into.SharedFilePath = from.SharedFilePath;
    into.LastShareTime = from.LastShareTime;
    into.DialAreaCode = from.DialAreaCode;
    into.DialAlwaysAreaCode = from.DialAlwaysAreaCode;
    into.DialPrefix = from.DialPrefix;
    into.DialPort = from.DialPort;
    into.DialLongDistance = from.DialLongDistance;
    into.DialDelay = from.DialDelay;
    into.ColumnWidths = from.ColumnWidths;
    into.LastFindText = from.LastFindText;
    into.Items = std::move(from.Items);
    into.Styles = std::move(from.Styles);
    into.SpareStyle = std::move(from.SpareStyle);
    into.Settings = std::move(from.Settings);
    // Gives from new empty collections, so its pointers are never left null after the moves.
    ResetDocumentState(from);
}

const std::array<qint16, ColumnWidthCount>& DefaultColumnWidths()
{
    // Seventeen widths, one per ColumnWidth in enum order; for example WidthSubject gets 3000 and
    // WidthFolder 1300.
    static const std::array<qint16, ColumnWidthCount> widths = { 3000, 3000, 1500, 1500, 1500, 1300, 1500, 1300,
        1300, 1300, 1300, 1500, 4000, 4000, 1300, 1300, 1300 };
    return widths;
}

void ResetDocumentState(AppState& s)
{
    s.DocumentStamp = Clock::todayDouble();
    s.ShareTicks = 0;
    s.SaveTicks = 0;
    s.DialAreaCode.clear();
    s.DialPrefix.clear();
    s.DialAlwaysAreaCode = 0;
    s.DialPort = 2;
    s.DialLongDistance = QStringLiteral("1");
    s.DialDelay = 8;
    s.SharedFilePath.clear();
    s.LastShareTime = DateToDouble(QDate(1989, 12, 31), QTime(23, 59, 59));
    s.ColumnWidths = DefaultColumnWidths();
    s.LastFindText.clear();
    // Each reset allocates new, empty collections; the previous ones are freed as the pointers are
    // replaced.
    s.Items = std::make_unique<clsItems>();
    s.Styles = std::make_unique<clsStyles>();
    s.SpareStyle = std::make_unique<clsStyle>();
}

void ResetDocument()
{
    ResetDocumentState(App());
}
