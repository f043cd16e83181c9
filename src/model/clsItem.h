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
    // the folder selected in the main window.
    void Init(const QString& folderKey);
    void InitKey();
    QString GetDates() const;
    QString GetTimes() const;
};
