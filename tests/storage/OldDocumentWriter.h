/*
 * Serialises an OldDocument into the binary layout of a chosen document version, as a reference
 * for testing the reader against older formats. OldWriter holds the version and the filler mode,
 * and document() writes the file in a fixed order: header, items through item(), folders, styles
 * through style(), window and dialing settings, columnBlock(), then trailing reserved fields,
 * shared-file data and captions. Each field is guarded by the first version that has it, so older
 * versions leave it out. All numbers are little-endian with 8-byte doubles, and text is
 * windows-1252 bytes behind a 16- or 32-bit length. WriteOldDocument runs one writer per call and
 * returns its bytes.
 */
#pragma once

// Writes document files of any version 1 to 86 field by field, straight from
// the layout tables, independent of the program's own writer. Reserved fields
// carry filler that a reader must skip, so a misplaced field shows at once.

#include "model/clsItem.h"
#include "model/clsStyle.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

#include <array>
#include <memory>
#include <utility>
#include <vector>

// Holds only the values the old layouts store; fields that the chosen version lacks are not
// written.
struct OldDocument
{
    double stamp = 40000.5;
    bool minimized = false;
    std::vector<std::unique_ptr<clsItem>> items;
    // v >= 28: (key, tag) pairs; older files: the names only.
    std::vector<std::pair<QString, QString>> folders;
    qint32 selected = 1;
    bool findOn = false;
    QString findText;
    std::vector<std::unique_ptr<clsStyle>> styles;
    qint16 windowState = 0;
    qint16 view = 1;
    QString dialArea, dialPrefix, dialLong;
    qint16 dialAlways = 0, dialPort = 0, dialDelay = 0;
    qint32 listLeft = 0;
    // Index 1 is never written from here, because columnBlock emits filler or 3000 in its place.
    std::array<qint16, 17> widths {};
    bool share = false, subfolders = false;
    QString sharedPath;
    double lastShare = 0;
    // Ten entries are required: from version 47, document() reads captions 0 to 9 with at().
    QStringList captions = QStringList(10, QString());
    bool filler = true; // false writes reserved fields as the current writer does
};

class OldWriter
{
public:
    OldWriter(qint16 version, bool filler)
        : v(version)
        , fill(filler)
        , s(&bytes, QIODevice::WriteOnly)
    {
        // Fixes the byte order and the 8-byte doubles, since QDataStream defaults to big-endian.
        s.setByteOrder(QDataStream::LittleEndian);
        s.setFloatingPointPrecision(QDataStream::DoublePrecision);
    }

    void i16(qint16 x) { s << x; }
    void i32(qint32 x) { s << x; }
    void dbl(double x) { s << x; }
    // Encoded by the system's converter, not the program's own table.
    static QByteArray encode(const QString& t)
    {
        QStringEncoder enc("windows-1252");
        return enc(t);
    }
    // Writes a qint16 count of encoded bytes, then the bytes without a terminator; each character
    // of "café €" encodes to one byte, so that string counts 6.
    void text(const QString& t)
    {
        const QByteArray b = encode(t);
        s << qint16(b.size());
        s.writeRawData(b.constData(), int(b.size()));
    }
    // Same as text(), but with a qint32 count; it is used for the item's rich text.
    void longText(const QString& t)
    {
        const QByteArray b = encode(t);
        s << qint32(b.size());
        s.writeRawData(b.constData(), int(b.size()));
    }
    // With filler on, this emits a length of 6 followed by the bytes of "filler"; with it off,
    // only a zero length.
    void resText() { text(fill ? QStringLiteral("filler") : QString()); }
    void res16() { i16(fill ? qint16(0x5A5A) : qint16(0)); }

    // Writes one item in that version's field order. The order is not grouped by meaning (the fax
    // number, home phone and name come after the quick-link words), so it must be kept exactly.
    // Later fields are skipped in older versions, e.g. ItemKey and ItemDate need 19 and
    // RichBackground needs 75.
    void item(const clsItem& it)
    {
        if (v >= 19) {
            text(it.ItemKey);
            dbl(it.ItemDate);
        }
        if (v >= 21)
            i16(it.ItemShared);
        if (v >= 22)
            resText();
        resText();
        i16(it.Visible);
        text(it.subject);
        longText(it.RichString);
        text(it.Project);
        text(it.priority);
        resText();
        i16(it.Done);
        i16(it.HasDate);
        i16(it.hasTime);
        dbl(it.DateStart);
        text(it.RepeatType);
        if (v >= 2)
            i16(it.xDuration);
        text(it.xReminder);
        dbl(it.NextAlarm);
        if (v >= 75)
            i32(it.RichBackground);
        resText();
        text(it.WebURL);
        i16(it.WebDefault);
        text(it.WebUsername);
        text(it.WebPassword);
        i16(it.WebTabs);
        text(it.ContactEmailHome);
        if (v >= 6)
            res16();
        if (v >= 16)
            res16();
        if (v >= 7) {
            i16(it.QuickLinkIndex);
            res16();
        }
        if (v >= 8)
            res16();
        text(it.ContactPhoneFax);
        text(it.ContactPhoneHome);
        text(it.ContactName);
        if (v >= 11) {
            for (const QString* f : { &it.ContactStreet, &it.ContactCity, &it.ContactState, &it.ContactZip,
                     &it.ContactPhoneWork, &it.ContactPhoneAlt, &it.ContactPhoneCell, &it.ContactPhonePager,
                     &it.ContactEmailWork, &it.ContactEmailAlt })
                text(*f);
        }
        i16(it.ItemTabSelected);
        res16();
        i16(it.windowState);
        // The link count comes first, then each link is written by its 1-based index, as
        // colURLs->Item expects.
        i16(qint16(it.colURLs->count()));
        for (int r = 1; r <= it.colURLs->count(); ++r) {
            text(it.colURLs->Item(r)->name);
            text(it.colURLs->Item(r)->url);
        }
    }

    void style(const clsStyle& st)
    {
        text(st.name);
        text(st.Font);
        i16(st.Size);
        i32(st.Color);
        i32(st.LeftIndent);
        i32(st.RightIndent);
        i32(st.HangingIndent);
        i32(st.Offset);
        i16(st.Justification);
        if (v >= 79)
            i32(st.Background);
        // Style switches are reduced to 0 or 1, so the fixture's -1 comes out as 1, while the
        // f-flags below are written as stored.
        for (qint16 f : { st.Bold, st.Italic, st.Underline, st.StrikeThrough, st.Bullet })
            i16(f != 0 ? 1 : 0);
        for (qint16 f :
            { st.fFont, st.fSize, st.fColor, st.fLeftIndent, st.fRightIndent, st.fHangingIndent, st.fOffset,
                st.fJustification, st.fBold, st.fItalic, st.fUnderline, st.fStrikeThrough, st.fBullet })
            i16(f);
    }

    void document(const OldDocument& d)
    {
        // The version leads the file so a reader can choose the layout before anything else.
        i16(v);
        if (v >= 83)
            dbl(d.stamp);
        resText();
        if (v >= 80)
            i16(d.minimized ? 1 : 0);
        i32(qint32(d.items.size()));
        for (const auto& it : d.items)
            item(*it);
        i32(qint32(d.folders.size()));
        // Before version 28, each folder is its name plus four reserved texts, and neither tag nor
        // selected is written.
        for (const auto& [key, tag] : d.folders) {
            text(key);
            if (v >= 28) {
                text(tag);
            } else {
                for (int k = 0; k < 4; ++k)
                    resText();
            }
        }
        if (v >= 28)
            i32(d.selected);
        if (v >= 38)
            resText();
        if (v >= 39) {
            i16(d.findOn ? 1 : 0);
            text(d.findText);
        }
        i32(qint32(d.styles.size()));
        for (const auto& st : d.styles)
            style(*st);
        i16(d.windowState);
        // The reserved slot after windowState grows from 16 to 32 bits at version 30.
        if (v < 30)
            res16();
        else
            i32(fill ? 0x5A5A5A5A : 0);
        if (v >= 44)
            res16();
        if (v >= 41)
            i16(d.view);
        if (v >= 48) {
            text(d.dialArea);
            i16(d.dialAlways);
            text(d.dialPrefix);
            i16(d.dialPort);
        }
        if (v >= 49)
            text(d.dialLong);
        if (v >= 51)
            i16(d.dialDelay);
        if (v >= 33)
            i32(d.listLeft);
        // Versions below 31, and below 32 further down, carry reserved words around the column
        // block that later versions omit.
        if (v < 31)
            for (int k = 0; k < 4; ++k)
                res16();
        if (v >= 12)
            columnBlock(d);
        if (v < 32)
            for (int k = 0; k < 2; ++k)
                res16();
        res16();
        res16();
        if (v < 32)
            for (int k = 0; k < 5; ++k)
                res16();
        resText();
        resText();
        if (v >= 13)
            res16();
        // A reserved 8-byte double, present from version 17.
        if (v >= 17)
            dbl(fill ? 12345.5 : 0);
        if (v >= 20) {
            text(d.sharedPath);
            dbl(d.lastShare);
        }
        if (v >= 22)
            resText();
        // Captions come in two halves: the first five from version 42, the last five from version
        // 47.
        if (v >= 42)
            for (int k = 0; k < 5; ++k)
                text(d.captions.at(k));
        if (v >= 47)
            for (int k = 5; k < 10; ++k)
                text(d.captions.at(k));
    }

    // Writes the column widths and the flags that follow them. Slot 1 always holds filler or 3000
    // rather than w[1]; w[5] needs version 15, w[12] to w[15] need 18, and w[16] needs 63.
    // Versions 27 to 35 append 18 reserved words, so version 30 writes them and version 36 does
    // not.
    void columnBlock(const OldDocument& d)
    {
        const auto& w = d.widths;
        i16(w[0]);
        i16(fill ? qint16(0x5A5A) : qint16(3000));
        i16(w[2]);
        i16(w[3]);
        i16(w[4]);
        if (v >= 15)
            i16(w[5]);
        i16(w[6]);
        for (int k = 7; k <= 11; ++k)
            i16(w[size_t(k)]);
        if (v >= 18)
            for (int k = 12; k <= 15; ++k)
                i16(w[size_t(k)]);
        if (v >= 63)
            i16(w[16]);
        if (v >= 22)
            res16();
        res16();
        if (v >= 23)
            i16(d.share ? 1 : 0);
        if (v >= 64)
            i16(d.subfolders ? 1 : 0);
        if (v >= 66)
            res16();
        if (v >= 26)
            res16();
        if (v >= 29)
            res16();
        if (v >= 25)
            res16();
        if (v > 26 && v < 36)
            for (int k = 0; k < 18; ++k)
                res16();
    }

    qint16 v;
    bool fill;
    // bytes must be declared before s, because members are initialised in declaration order and
    // the constructor builds s on bytes.
    QByteArray bytes;
    QDataStream s;
};

inline QByteArray WriteOldDocument(qint16 version, const OldDocument& d)
{
    // The filler mode comes from the document, so one OldDocument chooses both the content and how
    // the reserved fields are written.
    OldWriter w(version, d.filler);
    w.document(d);
    return w.bytes;
}
