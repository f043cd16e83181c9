/*
 * Gives an agenda item its defaults, its date and time texts, a cached plain-text form of its RTF
 * notes, a copy operation and a content comparison. Init resets the fields a new item needs and
 * gives it a fresh key. The constructor and Init each give colURLs a fresh list; SameItemContent
 * reads both items' lists without a null check and walks them by 1-based position. NotesPlainText
 * keeps the last notes it parsed, and their plain text, in mutable members. A const item can
 * therefore answer repeated filter searches without parsing again.
 */
#include "model/clsItem.h"

#include "app/core/Clock.h"
#include "app/core/modApplication.h"
#include "app/core/modDates.h"
#include "model/ItemVocabulary.h"
#include "model/RtfText.h"

// Every item starts with an empty URL list rather than a null one.
clsItem::clsItem()
    : colURLs(std::make_unique<clsURLs>())
{
}

void clsItem::Init(const QString& folderKey)
{
    // A fresh list drops the URLs of a reused record.
    colURLs = std::make_unique<clsURLs>();
    InitKey();
    // ItemDate and DateStart each read the clock separately, so the two may differ by the time
    // between the calls.
    ItemDate = Clock::nowDouble();
    ItemShared = 0;
    calSelected = 0;
    RichBackground = kColourWhite;
    QuickLinkIndex = 0;
    ContactName.clear();
    ContactStreet.clear();
    ContactCity.clear();
    ContactState.clear();
    ContactZip.clear();
    ContactEmailHome.clear();
    ContactEmailWork.clear();
    ContactEmailAlt.clear();
    ContactPhoneHome.clear();
    ContactPhoneWork.clear();
    ContactPhoneAlt.clear();
    ContactPhoneCell.clear();
    ContactPhonePager.clear();
    ContactPhoneFax.clear();
    WebUsername.clear();
    WebPassword.clear();
    WebTabs = 0;
    HasDate = 0;
    hasTime = 0;
    xDuration = 0;
    subject.clear();
    RichString.clear();
    xReminder = kWarningWhenDue;
    DateStart = Clock::nowDouble();
    Done = 0;
    priority = kKindWarning;
    // A new item made while My Folders or My Favorites is selected is filed under All Folders,
    // which SetIsFolderVisible shows in every folder.
    if (folderKey == kFolderMyFolders || folderKey == kFolderMyFavorites)
        Project = kProjectAllFolders;
    else
        Project = folderKey;
    RepeatType = kRepeatNone;
    WebDefault = 0;
    ItemTabSelected = 1;
    windowState = 0;
    // Not in the ordered list above but part of a new item's defaults: a
    // reused record must not keep its old home page, alarm or marks.
    TempFlag = 0;
    Visible = 0;
    NextAlarm = 0;
    WebURL.clear();
}

void clsItem::InitKey()
{
    ItemKey = NewItemKey();
}

QString clsItem::GetDates() const
{
    if (HasDate != 1)
        return QString();
    QString text = FormatShortDate(DateStart);
    // A length in days applies only to untimed items; QDate::addDays carries over months, so the
    // 30th of a 30-day month plus 3 ends on the 3rd of the next.
    if (xDuration > 0 && hasTime != 1) {
        QDate end = DoubleToDate(DateStart).addDays(xDuration);
        text += QStringLiteral("...") + FormatShortDate(DateToDouble(end));
    }
    return text;
}

QString clsItem::GetTimes() const
{
    if (hasTime != 1)
        return QString();
    QTime start = DoubleToTime(DateStart);
    QString text = FormatMediumTime(start);
    if (xDuration > 0) {
        // Minutes of the day wrap at 1440: 23:00 plus 90 minutes is 1380 + 90 = 1470, less 1440
        // gives 30, so 00:30. The start's seconds are kept.
        int minutes = (start.hour() * 60 + start.minute() + xDuration) % (24 * 60);
        text += QStringLiteral("...") + FormatMediumTime(QTime(minutes / 60, minutes % 60, start.second()));
    }
    return text;
}

const QString& clsItem::NotesPlainText() const
{
    // Sharing the same string data means RichString was not reassigned.
    bool same = m_plainValid && RichString.size() == m_plainSource.size()
        && (RichString.constData() == m_plainSource.constData() || RichString == m_plainSource);
    // The pointer test is a quick path for unchanged notes, and the content test still reuses the
    // cache when RichString was set to equal text. Sizes are compared first, so notes of another
    // length skip both tests.
    if (!same) {
        m_plainText = RtfToPlainText(RichString);
        m_plainValid = true;
    }
    // Stored even on a cache hit, so that m_plainSource shares RichString's current data and the
    // next call passes on the pointer test.
    m_plainSource = RichString;
    return m_plainText;
}

void CopyItemRecord(clsItem& record1, const clsItem& record2)
{
    // Copying an item onto itself does nothing.
    if (&record1 == &record2)
        return;
    // ShareSeen and the collection's private bookkeeping (position, indexed key, notes cache,
    // search slice) are not copied and stay as record1 had them.
    record1.ItemKey = record2.ItemKey;
    record1.ItemDate = record2.ItemDate;
    record1.ItemShared = record2.ItemShared;
    record1.TempFlag = record2.TempFlag;
    record1.Visible = record2.Visible;
    record1.subject = record2.subject;
    record1.Project = record2.Project;
    record1.priority = record2.priority;
    record1.RichString = record2.RichString;
    record1.RichBackground = record2.RichBackground;
    record1.HasDate = record2.HasDate;
    record1.hasTime = record2.hasTime;
    record1.Done = record2.Done;
    record1.DateStart = record2.DateStart;
    record1.xDuration = record2.xDuration;
    record1.RepeatType = record2.RepeatType;
    record1.xReminder = record2.xReminder;
    record1.NextAlarm = record2.NextAlarm;
    record1.WebURL = record2.WebURL;
    record1.windowState = record2.windowState;
    record1.ItemTabSelected = record2.ItemTabSelected;
    record1.WebDefault = record2.WebDefault;
    record1.WebUsername = record2.WebUsername;
    record1.WebPassword = record2.WebPassword;
    record1.WebTabs = record2.WebTabs;
    record1.ContactName = record2.ContactName;
    record1.ContactStreet = record2.ContactStreet;
    record1.ContactCity = record2.ContactCity;
    record1.ContactState = record2.ContactState;
    record1.ContactZip = record2.ContactZip;
    record1.ContactEmailHome = record2.ContactEmailHome;
    record1.ContactEmailWork = record2.ContactEmailWork;
    record1.ContactEmailAlt = record2.ContactEmailAlt;
    record1.ContactPhoneHome = record2.ContactPhoneHome;
    record1.ContactPhoneWork = record2.ContactPhoneWork;
    record1.ContactPhoneAlt = record2.ContactPhoneAlt;
    record1.ContactPhoneCell = record2.ContactPhoneCell;
    record1.ContactPhonePager = record2.ContactPhonePager;
    record1.ContactPhoneFax = record2.ContactPhoneFax;
    record1.QuickLinkIndex = record2.QuickLinkIndex;
    record1.calSelected = record2.calSelected;
    // record1 gets a new list built from record2's names and addresses in the same 1-based order.
    // A null list in record2 gives record1 an empty one.
    auto urls = std::make_unique<clsURLs>();
    if (record2.colURLs) {
        for (int i = 1; i <= record2.colURLs->count(); ++i) {
            const clsURL* u = record2.colURLs->Item(i);
            urls->Add(u->name, u->url);
        }
    }
    record1.colURLs = std::move(urls);
}

bool SameItemContent(const clsItem& a, const clsItem& b)
{
    // URL lists must match in length and, position by position, in name and address; the same URLs
    // in another order count as different content.
    if (a.colURLs->count() != b.colURLs->count())
        return false;
    for (int i = 1; i <= a.colURLs->count(); ++i) {
        if (a.colURLs->Item(i)->name != b.colURLs->Item(i)->name || a.colURLs->Item(i)->url != b.colURLs->Item(i)->url)
            return false;
    }
    return a.ItemKey == b.ItemKey && a.subject == b.subject && a.Project == b.Project && a.priority == b.priority
        && a.RichString == b.RichString && a.RichBackground == b.RichBackground && a.HasDate == b.HasDate
        && a.hasTime == b.hasTime && a.Done == b.Done && a.DateStart == b.DateStart && a.xDuration == b.xDuration
        && a.RepeatType == b.RepeatType && a.xReminder == b.xReminder && a.WebURL == b.WebURL
        && a.WebDefault == b.WebDefault && a.WebUsername == b.WebUsername && a.WebPassword == b.WebPassword
        && a.WebTabs == b.WebTabs && a.ContactName == b.ContactName && a.ContactStreet == b.ContactStreet
        && a.ContactCity == b.ContactCity && a.ContactState == b.ContactState && a.ContactZip == b.ContactZip
        && a.ContactEmailHome == b.ContactEmailHome && a.ContactEmailWork == b.ContactEmailWork
        && a.ContactEmailAlt == b.ContactEmailAlt && a.ContactPhoneHome == b.ContactPhoneHome
        && a.ContactPhoneWork == b.ContactPhoneWork && a.ContactPhoneAlt == b.ContactPhoneAlt
        && a.ContactPhoneCell == b.ContactPhoneCell && a.ContactPhonePager == b.ContactPhonePager
        && a.ContactPhoneFax == b.ContactPhoneFax && a.QuickLinkIndex == b.QuickLinkIndex;
}
