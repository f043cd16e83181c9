/*
 * Builds test fixtures: single items, styles and a whole AppState document with every field set
 * away from its default, plus small helpers for file permissions and raw bytes. FillFullDocument
 * resets the state and then fills it from MakeFullItem and MakeFullStyle, so a document that is
 * written and read back shows any field that was dropped. The helpers that take n vary their
 * values by n, so entries in one document differ from each other. ReadAllBytes and WriteAllBytes
 * let tests plant arbitrary or corrupted bytes and compare a file's content afterwards.
 */
#pragma once

#include "app/core/AppState.h"
#include "app/core/modDates.h"
#include "model/clsItem.h"
#include "model/clsItems.h"
#include "model/clsStyle.h"
#include "model/clsStyles.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <memory>

// An item whose every stored field differs from its default.
inline std::unique_ptr<clsItem> MakeFullItem(int n)
{
    auto it = std::make_unique<clsItem>();
    const QString s = QString::number(n);
    // The template has 25 characters besides %1, and any number adds at least one, so left(25)
    // always cuts the key to exactly 25 characters; for n = 0 the 26-character result
    // 10000200003000040000500006 becomes 1000020000300004000050000.
    it->ItemKey = QStringLiteral("1000%1200003000040000500006").arg(n).left(25);
    it->ItemDate = DateToDouble(QDate(2024, 5, 6), QTime(7, 8, 9)) + n;
    // Odd n gives 2 and even n gives -1, so a document of several items holds both values.
    it->ItemShared = qint16(n % 2 ? 2 : -1);
    it->Visible = -1;
    it->subject = QStringLiteral("Subject ") + s + QStringLiteral(" caf\u00e9 \u20ac");
    it->Project = QStringLiteral("Work");
    it->priority = QStringLiteral("Task");
    it->RichString = QStringLiteral("{\\rtf1\\ansi Notes of item ") + s + QStringLiteral("\\par}");
    it->RichBackground = 0x123456;
    it->HasDate = 1;
    it->hasTime = 1;
    it->Done = 0;
    // 1 + n % 28 keeps the day between 1 and 28, which is valid in any month; n = 30 gives day 3.
    it->DateStart = DateToDouble(QDate(2024, 6, 1 + n % 28), QTime(10, 0));
    it->xDuration = 45;
    it->RepeatType = QStringLiteral("Weekly");
    it->xReminder = QStringLiteral("15 Minutes");
    // 15/1440 of a day is 15 minutes, so the alarm sits just before the start, in line with the
    // reminder text.
    it->NextAlarm = it->DateStart - 15.0 / 1440.0;
    it->WebURL = QStringLiteral("http://example.org/") + s;
    it->windowState = 2;
    it->ItemTabSelected = 3;
    it->WebDefault = 1;
    it->WebUsername = QStringLiteral("user") + s;
    it->WebPassword = QStringLiteral("secret") + s;
    it->WebTabs = 2;
    it->ContactName = QStringLiteral("Name") + s;
    it->ContactStreet = QStringLiteral("Street") + s;
    it->ContactCity = QStringLiteral("City") + s;
    it->ContactState = QStringLiteral("State") + s;
    it->ContactZip = QStringLiteral("Zip") + s;
    it->ContactEmailHome = QStringLiteral("home@") + s;
    it->ContactEmailWork = QStringLiteral("work@") + s;
    it->ContactEmailAlt = QStringLiteral("alt@") + s;
    it->ContactPhoneHome = QStringLiteral("111-") + s;
    it->ContactPhoneWork = QStringLiteral("222-") + s;
    it->ContactPhoneAlt = QStringLiteral("333-") + s;
    it->ContactPhoneCell = QStringLiteral("444-") + s;
    it->ContactPhonePager = QStringLiteral("555-") + s;
    it->ContactPhoneFax = QStringLiteral("666-") + s;
    // Stays between 1 and 10 for non-negative n; n = 12 gives 3.
    it->QuickLinkIndex = qint16(1 + n % 10);
    it->colURLs->Add(QStringLiteral("Ref A") + s, QStringLiteral("http://a/") + s);
    it->colURLs->Add(QStringLiteral("Ref B") + s, QStringLiteral("http://b/") + s);
    return it;
}

// Mixes values and their f-flags: most flags are -1, but fRightIndent and fUnderline are 0, and
// Italic is 0 while Bold is -1, so a reader that swaps neighbouring flags produces different
// values. n shifts the name, Background and Size; n = 2 gives Style2 with Size 12.
inline std::unique_ptr<clsStyle> MakeFullStyle(int n)
{
    auto s = std::make_unique<clsStyle>();
    s->name = QStringLiteral("Style") + QString::number(n);
    s->Background = 0x00FF00 + n;
    s->Font = QStringLiteral("Arial");
    s->fFont = -1;
    s->Size = qint16(10 + n);
    s->fSize = -1;
    s->Color = 0x0000FF;
    s->fColor = -1;
    s->LeftIndent = 720;
    s->fLeftIndent = -1;
    s->RightIndent = 360;
    s->fRightIndent = 0;
    s->HangingIndent = -180;
    s->fHangingIndent = -1;
    s->Offset = -40;
    s->fOffset = -1;
    s->Justification = 2;
    s->fJustification = -1;
    s->Bold = -1;
    s->fBold = -1;
    s->Italic = 0;
    s->fItalic = -1;
    s->Underline = -1;
    s->fUnderline = 0;
    s->StrikeThrough = -1;
    s->fStrikeThrough = -1;
    s->Bullet = -1;
    s->fBullet = -1;
    return s;
}

// Fills state with a document that sets every field and setting away from
// its default. Items are added in display order.
inline void FillFullDocument(AppState& st, int items = 3)
{
    // Clears any earlier document first, so the items and styles added below are the only ones
    // present.
    ResetDocumentState(st);
    // 86 is the last version the old-format test writer covers.
    st.FileVersion = 86;
    st.DocumentStamp = DateToDouble(QDate(2024, 7, 1));
    for (int i = 0; i < items; ++i)
        st.Items->Add(MakeFullItem(i));
    st.Styles->Add(MakeFullStyle(1));
    st.Styles->Add(MakeFullStyle(2));
    DocumentSettings& s = st.Settings;
    s.mnuOptionsMinimized = true;
    s.mnuOptionsFilter = true;
    s.mnuFileSynchronize = true;
    s.mnuOptionsSubfolders = true;
    s.TextFilter = QStringLiteral("needle");
    s.view = 7;
    s.mainWindowState = 2;
    s.listLeft = 3456;
    for (int i = 0; i < 10; ++i)
        s.quickLinkCaptions[i] = QStringLiteral("Link %1").arg(i + 1);
    // "Sub" is stored before its parent "Work"; "Deep" hangs under "Sub".
    s.folders = { { QStringLiteral("Sub"), QStringLiteral("Work"), true },
        { QStringLiteral("Work"), QString(), true }, { QStringLiteral("Home"), QString(), false },
        { QStringLiteral("Deep"), QStringLiteral("Sub"), false } };
    s.selected = 5;
    st.DialAreaCode = QStringLiteral("030");
    st.DialAlwaysAreaCode = 1;
    st.DialPrefix = QStringLiteral("9,");
    st.DialPort = 3;
    st.DialLongDistance = QStringLiteral("0");
    st.DialDelay = 12;
    // Gives each column a distinct width, e.g. column 4 gets 1040, so swapped columns show up.
    for (size_t c = 0; c < st.ColumnWidths.size(); ++c)
        st.ColumnWidths[c] = qint16(1000 + 10 * c);
    st.ColumnWidths[WidthReserved] = 3000; // written as 3000 whatever it holds
    st.SharedFilePath = QStringLiteral("/srv/share/team.nbs");
    st.LastShareTime = DateToDouble(QDate(2024, 6, 30), QTime(12, 34, 56));
}

// Readable and writable by its owner, nothing for anyone else.
inline bool IsOwnerOnly(const QString& path)
{
    // Owner execute is not checked, so an owner-executable file still passes.
    const auto p = QFileInfo(path).permissions();
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (p & others) == 0 && (p & QFileDevice::ReadOwner) && (p & QFileDevice::WriteOwner);
}

inline QByteArray ReadAllBytes(const QString& path)
{
    QFile f(path);
    // An unopenable file and an empty file both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAllBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Truncates an existing file; the result is true only if it opened and every byte was written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
