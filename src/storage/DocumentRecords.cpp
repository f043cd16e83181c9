/*
 * Reads and writes the binary records for one item and one text style, field by field in a fixed
 * order, through BinaryReader and BinaryWriter. The readers branch on the file version to skip
 * fields an older layout lacks and to drop reserved fields, and they check every stored date. On
 * any failure inside a record they return null and leave the reader's error in place. The writers
 * always emit the full current layout, every optional field included. ConvertOldItem holds the
 * document-level renames that ReadItemRecord does not make.
 */
#include "storage/DocumentRecords.h"

#include "app/core/Clock.h"
#include "app/core/modApplication.h"
#include "model/clsItem.h"
#include "model/clsStyle.h"
#include "storage/BinaryIO.h"

#include <cmath>

namespace {
constexpr double kMinDate = -657434.0; // 100-01-01
constexpr double kMaxDate = 2958466.0; // 10000-01-01

// Only a value that was actually read is judged. A bad date fails the reader at the field's
// starting offset, so the error points at the date itself, and 0 is returned in place of the
// value.
double readDate(BinaryReader& in, const char* field)
{
    const qint64 start = in.pos();
    const double d = in.readDouble(field);
    if (in.ok() && !IsValidStoredDate(d)) {
        in.fail(start, field, QStringLiteral("Invalid date value %1").arg(d));
        return 0;
    }
    return d;
}

// Used only for records older than version 66. Any other text, the empty one included, passes
// through unchanged.
QString convertOldKind(const QString& kind)
{
    if (kind == QLatin1String("Active"))
        return QStringLiteral("Warning");
    if (kind == QLatin1String("Pending"))
        return QStringLiteral("Task");
    if (kind == QLatin1String("Proposed"))
        return QStringLiteral("Question");
    if (kind == QLatin1String("Letter"))
        return QStringLiteral("Document");
    if (kind == QLatin1String("Note"))
        return QStringLiteral("Information");
    return kind;
}

// Flags are held as -1 in memory (see ReadStyleRecord) but written as 1. Any nonzero value gives
// 1, so -1 goes out as 1 and reads back as -1.
qint16 styleFlagOut(qint16 v)
{
    return v != 0 ? 1 : 0;
}
} // namespace

bool IsValidStoredDate(double d)
{
    // NaN and the infinities fail isfinite. The range is half-open: kMinDate itself is accepted,
    // while kMaxDate is rejected.
    return std::isfinite(d) && d >= kMinDate && d < kMaxDate;
}

std::unique_ptr<clsItem> ReadItemRecord(BinaryReader& in, qint16 v, bool sharedMode)
{
    auto item = std::make_unique<clsItem>();
    clsItem& it = *item;
    // Records before version 19 store neither a key nor an item date, so the item gets a fresh key
    // and the current time as its date.
    if (v >= 19) {
        it.ItemKey = in.readText("ItemKey");
        it.ItemDate = readDate(in, "ItemDate");
    } else {
        it.InitKey();
        it.ItemDate = Clock::nowDouble();
    }
    if (v >= 21)
        it.ItemShared = in.readInt16("ItemShared");
    // "reserved text 4" exists from version 22 and "reserved text 5" in every version. Both are
    // read and discarded, and WriteItemRecord writes empty text in their places.
    if (v >= 22)
        in.skipText("reserved text 4");
    in.skipText("reserved text 5");
    it.Visible = in.readInt16("Visible");
    it.subject = in.readText("subject");
    it.RichString = in.readLongText("RichString");
    it.Project = in.readSharedText("Project");
    it.priority = in.readSharedText("priority");
    in.skipText("reserved text 11");
    it.Done = in.readInt16("Done");
    it.HasDate = in.readInt16("HasDate");
    it.hasTime = in.readInt16("hasTime");
    it.DateStart = readDate(in, "DateStart");
    it.RepeatType = in.readSharedText("RepeatType");
    if (v >= 2)
        it.xDuration = in.readInt16("xDuration");
    it.xReminder = in.readSharedText("xReminder");
    it.NextAlarm = readDate(in, "NextAlarm");
    if (v >= 75)
        it.RichBackground = in.readInt32("RichBackground");
    in.skipText("reserved text 21");
    it.WebURL = in.readText("WebURL");
    it.WebDefault = in.readInt16("WebDefault");
    it.WebUsername = in.readText("WebUsername");
    it.WebPassword = in.readText("WebPassword");
    it.WebTabs = in.readInt16("WebTabs");
    it.ContactEmailHome = in.readText("ContactEmailHome");
    // Reserved numbers are read and dropped. Which ones are present depends on the version: 28
    // from 6, 29 from 16, 31 together with QuickLinkIndex from 7, and 32 from 8.
    if (v >= 6)
        in.readInt16("reserved number 28");
    if (v >= 16)
        in.readInt16("reserved number 29");
    if (v >= 7) {
        it.QuickLinkIndex = in.readInt16("QuickLinkIndex");
        in.readInt16("reserved number 31");
    }
    if (v >= 8)
        in.readInt16("reserved number 32");
    it.ContactPhoneFax = in.readText("ContactPhoneFax");
    it.ContactPhoneHome = in.readText("ContactPhoneHome");
    it.ContactName = in.readText("ContactName");
    // These ten contact fields exist only from version 11. Older records leave them at the item's
    // defaults.
    if (v >= 11) {
        it.ContactStreet = in.readText("ContactStreet");
        it.ContactCity = in.readText("ContactCity");
        it.ContactState = in.readText("ContactState");
        it.ContactZip = in.readText("ContactZip");
        it.ContactPhoneWork = in.readText("ContactPhoneWork");
        it.ContactPhoneAlt = in.readText("ContactPhoneAlt");
        it.ContactPhoneCell = in.readText("ContactPhoneCell");
        it.ContactPhonePager = in.readText("ContactPhonePager");
        it.ContactEmailWork = in.readText("ContactEmailWork");
        it.ContactEmailAlt = in.readText("ContactEmailAlt");
    }
    it.ItemTabSelected = in.readInt16("ItemTabSelected");
    in.readInt16("reserved number 47");
    it.windowState = in.readInt16("windowState");
    // The offset is taken before the count, so a negative count is reported at the count's own
    // byte.
    const qint64 countAt = in.pos();
    const qint16 refs = in.readInt16("reference count");
    if (in.ok() && refs < 0)
        in.fail(countAt, "reference count", QStringLiteral("Invalid count %1").arg(refs));
    // The loop stops at the first failed read. A reference is added only when both of its texts
    // were read.
    for (int r = 0; r < refs && in.ok(); ++r) {
        QString name = in.readText("reference name");
        QString url = in.readText("reference url");
        if (in.ok())
            it.colURLs->Add(name, url);
    }
    // A failure anywhere in the record discards the partly filled item, and the caller gets null.
    if (!in.ok())
        return nullptr;

    if (v < 66)
        it.priority = convertOldKind(it.priority);
    if (v < 75)
        it.RichBackground = kWhite;
    // In shared mode the quick link is always cleared, even for a current record. For example, a
    // version-86 shared record holding QuickLinkIndex 3 loads with 0.
    if (sharedMode || v < 66)
        it.QuickLinkIndex = 0;
    return item;
}

// Mirrors ReadItemRecord at kDocumentVersion, field for field. Reserved text slots get the empty
// string and reserved numbers get 0, so the output reads back under the newest version's branches.
void WriteItemRecord(BinaryWriter& out, const clsItem& it)
{
    const QString none;
    out.writeText(it.ItemKey);
    out.writeDouble(it.ItemDate);
    out.writeInt16(it.ItemShared);
    out.writeText(none);
    out.writeText(none);
    out.writeInt16(it.Visible);
    out.writeText(it.subject);
    out.writeLongText(it.RichString);
    out.writeText(it.Project);
    out.writeText(it.priority);
    out.writeText(none);
    out.writeInt16(it.Done);
    out.writeInt16(it.HasDate);
    out.writeInt16(it.hasTime);
    out.writeDouble(it.DateStart);
    out.writeText(it.RepeatType);
    out.writeInt16(it.xDuration);
    out.writeText(it.xReminder);
    out.writeDouble(it.NextAlarm);
    out.writeInt32(it.RichBackground);
    out.writeText(none);
    out.writeText(it.WebURL);
    out.writeInt16(it.WebDefault);
    out.writeText(it.WebUsername);
    out.writeText(it.WebPassword);
    out.writeInt16(it.WebTabs);
    out.writeText(it.ContactEmailHome);
    // Zeros stand in for reserved numbers 28 and 29. QuickLinkIndex follows, then zeros for 31 and
    // 32.
    out.writeInt16(0);
    out.writeInt16(0);
    out.writeInt16(it.QuickLinkIndex);
    out.writeInt16(0);
    out.writeInt16(0);
    out.writeText(it.ContactPhoneFax);
    out.writeText(it.ContactPhoneHome);
    out.writeText(it.ContactName);
    out.writeText(it.ContactStreet);
    out.writeText(it.ContactCity);
    out.writeText(it.ContactState);
    out.writeText(it.ContactZip);
    out.writeText(it.ContactPhoneWork);
    out.writeText(it.ContactPhoneAlt);
    out.writeText(it.ContactPhoneCell);
    out.writeText(it.ContactPhonePager);
    out.writeText(it.ContactEmailWork);
    out.writeText(it.ContactEmailAlt);
    out.writeInt16(it.ItemTabSelected);
    out.writeInt16(0);
    out.writeInt16(it.windowState);
    // The count is an Int16: references beyond what it can say are not written.
    const int refs = qMin(it.colURLs ? it.colURLs->count() : 0, int(kMaxTextLength));
    out.writeInt16(static_cast<qint16>(refs));
    // colURLs is indexed from 1, so positions 1 to refs are written.
    for (int r = 1; r <= refs; ++r) {
        const clsURL* u = it.colURLs->Item(r);
        out.writeText(u->name);
        out.writeText(u->url);
    }
}

// Each rule applies only below its own threshold, so an item from version 82 or later passes
// unchanged. For example, a version-13 item with ItemTabSelected 2 becomes 1 and also has its
// quick link cleared, because 13 is below 66.
void ConvertOldItem(clsItem& it, qint16 v)
{
    if (v < 82 && it.RepeatType == QLatin1String("Bi-Weekly"))
        it.RepeatType = QStringLiteral("Two Weeks");
    if (v < 14 && it.ItemTabSelected == 2)
        it.ItemTabSelected = 1;
    if (v < 66) {
        it.QuickLinkIndex = 0;
        if (it.Project == QLatin1String("Any Folder"))
            it.Project = QStringLiteral("All Folders");
    }
}

std::unique_ptr<clsStyle> ReadStyleRecord(BinaryReader& in, qint16 v)
{
    auto style = std::make_unique<clsStyle>();
    clsStyle& s = *style;
    s.name = in.readText("name");
    s.Font = in.readText("Font");
    s.Size = in.readInt16("Size");
    s.Color = in.readInt32("Color");
    s.LeftIndent = in.readInt32("LeftIndent");
    s.RightIndent = in.readInt32("RightIndent");
    s.HangingIndent = in.readInt32("HangingIndent");
    s.Offset = in.readInt32("Offset");
    s.Justification = in.readInt16("Justification");
    // Styles before version 79 store no background and get kWhite.
    s.Background = v >= 79 ? in.readInt32("Background") : kWhite;
    // Any nonzero stored flag loads as -1, so a stored 1 becomes -1. The f-prefixed fields that
    // follow are kept exactly as stored.
    auto flag = [&in](const char* field) -> qint16 { return in.readInt16(field) != 0 ? -1 : 0; };
    s.Bold = flag("Bold");
    s.Italic = flag("Italic");
    s.Underline = flag("Underline");
    s.StrikeThrough = flag("StrikeThrough");
    s.Bullet = flag("Bullet");
    s.fFont = in.readInt16("fFont");
    s.fSize = in.readInt16("fSize");
    s.fColor = in.readInt16("fColor");
    s.fLeftIndent = in.readInt16("fLeftIndent");
    s.fRightIndent = in.readInt16("fRightIndent");
    s.fHangingIndent = in.readInt16("fHangingIndent");
    s.fOffset = in.readInt16("fOffset");
    s.fJustification = in.readInt16("fJustification");
    s.fBold = in.readInt16("fBold");
    s.fItalic = in.readInt16("fItalic");
    s.fUnderline = in.readInt16("fUnderline");
    s.fStrikeThrough = in.readInt16("fStrikeThrough");
    s.fBullet = in.readInt16("fBullet");
    // Any failed read in the style gives null, and the partly filled style is discarded.
    if (!in.ok())
        return nullptr;
    return style;
}

void WriteStyleRecord(BinaryWriter& out, const clsStyle& s)
{
    out.writeText(s.name);
    out.writeText(s.Font);
    out.writeInt16(s.Size);
    out.writeInt32(s.Color);
    out.writeInt32(s.LeftIndent);
    out.writeInt32(s.RightIndent);
    out.writeInt32(s.HangingIndent);
    out.writeInt32(s.Offset);
    out.writeInt16(s.Justification);
    // Background is written unconditionally, so the output has the layout of version 79 and later.
    out.writeInt32(s.Background);
    out.writeInt16(styleFlagOut(s.Bold));
    out.writeInt16(styleFlagOut(s.Italic));
    out.writeInt16(styleFlagOut(s.Underline));
    out.writeInt16(styleFlagOut(s.StrikeThrough));
    out.writeInt16(styleFlagOut(s.Bullet));
    out.writeInt16(s.fFont);
    out.writeInt16(s.fSize);
    out.writeInt16(s.fColor);
    out.writeInt16(s.fLeftIndent);
    out.writeInt16(s.fRightIndent);
    out.writeInt16(s.fHangingIndent);
    out.writeInt16(s.fOffset);
    out.writeInt16(s.fJustification);
    out.writeInt16(s.fBold);
    out.writeInt16(s.fItalic);
    out.writeInt16(s.fUnderline);
    out.writeInt16(s.fStrikeThrough);
    out.writeInt16(s.fBullet);
}
