#pragma once

#include "model/clsURLs.h"

#include <QString>
#include <QtGlobal>

#include <memory>

// One agenda item. Fields keep their historical names and flag conventions:
// HasDate, hasTime, Done and WebDefault are 1/0; Visible, TempFlag and
// calSelected are -1/0; ItemShared is the four-valued sharing state.
class clsItem
{
public:
    clsItem();
    clsItem(const clsItem&) = delete;
    clsItem& operator=(const clsItem&) = delete;

    QString ItemKey;
    double ItemDate = 0;
    qint16 ItemShared = 0;
    qint16 TempFlag = 0;
    // Not stored: the number of the last merge that found this item in the
    // shared file, so that a merge needs no pass to clear older marks.
    quint32 ShareSeen = 0;
    qint16 Visible = 0;
    QString subject;
    QString Project;
    QString priority;
    QString RichString;
    qint32 RichBackground = 0;
    qint16 HasDate = 0;
    qint16 hasTime = 0;
    qint16 Done = 0;
    double DateStart = 0;
    qint16 xDuration = 0;
    QString RepeatType;
    QString xReminder;
    double NextAlarm = 0;
    QString WebURL;
    qint16 windowState = 0;
    qint16 ItemTabSelected = 0;
    qint16 WebDefault = 0;
    QString WebUsername;
    QString WebPassword;
    qint16 WebTabs = 0;
    QString ContactName;
    QString ContactStreet;
    QString ContactCity;
    QString ContactState;
    QString ContactZip;
    QString ContactEmailHome;
    QString ContactEmailWork;
    QString ContactEmailAlt;
    QString ContactPhoneHome;
    QString ContactPhoneWork;
    QString ContactPhoneAlt;
    QString ContactPhoneCell;
    QString ContactPhonePager;
    QString ContactPhoneFax;
    qint16 QuickLinkIndex = 0;
    qint16 calSelected = 0;
    std::unique_ptr<clsURLs> colURLs;

    // Sets every field to its default for a new item. folderKey is the key of
    // the folder selected in the main window; the pseudo-folders "My Folders"
    // and "My Favorites" file the item under "All Folders".
    void Init(const QString& folderKey);
    // A new key from NewItemKey.
    void InitKey();
    // Date (or "date...end date" for a length in days) in the short date
    // form; "" when the item has no date.
    QString GetDates() const;
    // Time (or "time...end time" for a length in minutes, wrapping past
    // midnight) in the "Medium Time" form; "" when the item has no time.
    QString GetTimes() const;

    // Marks the item done: a one-off item gets Done 1 (an undated one is
    // stamped with now), a repeating item moves by its rule to today or later
    // and stays open. Defined in modRecurrence.cpp.
    void RepeatRecord();
    // NextAlarm = DateStart minus the warning lead (timed items only).
    void SetNextAlarm();

    // Plain text of the notes (RichString is RTF), parsed once per change of
    // RichString and cached.
    const QString& NotesPlainText() const;

private:
    friend class clsItems;
    friend class SearchText;
    // Position last assigned by the owning collection (1-based); checked
    // against the collection before use, so it may be stale.
    mutable int m_position = 0;
    // The key the collection indexed this item under.
    QString m_indexedKey;
    mutable QString m_plainSource;
    mutable QString m_plainText;
    mutable bool m_plainValid = false;
    // This item's slice of a SearchText: valid while the generation is that
    // object's current one. The mark is that of the last search it matched.
    mutable quint32 m_searchGeneration = 0;
    mutable quint32 m_searchMark = 0;
    mutable qsizetype m_searchSlice = 0;
};

// Copies every field of record2 into record1, the key included; record1 gets
// its own new references holding copies of record2's, in the same order.
void CopyItemRecord(clsItem& record1, const clsItem& record2);

// True when a and b hold the same content, the fields a sharing partner
// sees: the change time, the sharing state, the derived alarm and the
// window's own state (open page, window state, marks) are left out.
bool SameItemContent(const clsItem& a, const clsItem& b);
