/*
 * Turns the in-memory document into two text forms: a JSON dump and a tab-indented listing of each
 * item's notes. JsonOut builds the JSON in one pass. Callers open objects and arrays and emit keys
 * and values, and the writer adds the commas, newlines and two-space indents from its depth and
 * its "nothing written yet" flag. dumpSettings, dumpStyle and dumpItem each write one section into
 * the shared writer. DocumentToJson calls them in a fixed order, so the keys always come out in
 * that order. The model collections are indexed from 1, and a null collection becomes an empty
 * array.
 */
#include "storage/DocumentDump.h"

#include "app/core/AppState.h"
#include "model/RtfText.h"
#include "model/clsItem.h"
#include "model/clsItems.h"
#include "model/clsStyle.h"
#include "model/clsStyles.h"

#include <QLocale>

namespace {
// A small JSON writer that keeps keys in the order they are given.
class JsonOut
{
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // Setting m_afterKey makes the next value or opener skip separate(), so the value stays on the
    // key's line, as in "name": "x".
    void key(const char* name)
    {
        separate();
        appendString(QString::fromLatin1(name));
        m_out += ": ";
        m_afterKey = true;
    }

    void value(const QString& s)
    {
        separate();
        appendString(s);
    }
    // FloatingPointShortest prints the fewest digits that read back as the same double: 45000.5
    // prints as 45000.5, not 45000.500000.
    void value(double d)
    {
        separate();
        m_out += QString::number(d, 'g', QLocale::FloatingPointShortest).toUtf8();
    }
    void value(qint64 n)
    {
        separate();
        m_out += QByteArray::number(n);
    }
    // Without these overloads, a qint16 or qint32 argument would match the qint64, double and bool
    // overloads equally well, and the call would be ambiguous.
    void value(qint16 n) { value(static_cast<qint64>(n)); }
    void value(qint32 n) { value(static_cast<qint64>(n)); }
    void value(bool b)
    {
        separate();
        m_out += b ? "true" : "false";
    }

    // T picks the value() overload, so every field type must have one.
    template <typename T> void field(const char* name, const T& v)
    {
        key(name);
        value(v);
    }

    QByteArray result() const { return m_out + '\n'; }

private:
    // Separates before the bracket, so a container that follows a sibling gets its comma and
    // indent, and a new level starts with no element written.
    void open(char c)
    {
        separate();
        m_out += c;
        m_first = true;
        ++m_depth;
    }
    // Depth drops first, so the closing bracket is indented at the parent's level. A container
    // with no elements closes on its own line as [] or {}. Clearing m_first marks the parent as
    // having content.
    void close(char c)
    {
        --m_depth;
        if (!m_first)
            newline();
        m_out += c;
        m_first = false;
    }
    // Inside a container, the first element gets only newline plus indent and each later one gets
    // ",\n" plus indent. At depth 0 nothing is added, so the outer object starts at column zero.
    void separate()
    {
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        if (m_depth == 0)
            return;
        if (!m_first)
            m_out += ',';
        newline();
        m_first = false;
    }
    // The indent is two spaces per open level, so a field of a style inside "styles" is indented 6
    // spaces.
    void newline()
    {
        m_out += '\n';
        m_out += QByteArray(2 * m_depth, ' ');
    }
    // Works per UTF-16 unit, so a surrogate pair is copied through unchanged and becomes one UTF-8
    // sequence at the final toUtf8.
    void appendString(QStringView s)
    {
        QString e;
        e.reserve(s.size() + 2);
        e += QLatin1Char('"');
        for (QChar c : s) {
            switch (c.unicode()) {
            case '"':
                e += QLatin1String("\\\"");
                break;
            case '\\':
                e += QLatin1String("\\\\");
                break;
            case '\n':
                e += QLatin1String("\\n");
                break;
            case '\r':
                e += QLatin1String("\\r");
                break;
            case '\t':
                e += QLatin1String("\\t");
                break;
            default:
                if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
                    e += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                else
                    e += c;
            }
        }
        e += QLatin1Char('"');
        m_out += e.toUtf8();
    }

    // Holds the UTF-8 text built so far; result() returns a copy with a trailing newline.
    QByteArray m_out;
    int m_depth = 0;
    bool m_first = true;
    bool m_afterKey = false;
};

// A single "settings" object mixes DocumentSettings fields with dial, column and sharing fields
// held directly on AppState.
void dumpSettings(JsonOut& j, const AppState& s)
{
    const DocumentSettings& d = s.Settings;
    j.key("settings");
    j.beginObject();
    j.field("mnuOptionsMinimized", d.mnuOptionsMinimized);
    j.field("mnuOptionsFilter", d.mnuOptionsFilter);
    j.field("mnuFileSynchronize", d.mnuFileSynchronize);
    j.field("mnuOptionsSubfolders", d.mnuOptionsSubfolders);
    j.field("TextFilter", d.TextFilter);
    j.field("view", d.view);
    j.field("mainWindowState", d.mainWindowState);
    j.field("DialAreaCode", s.DialAreaCode);
    j.field("DialAlwaysAreaCode", s.DialAlwaysAreaCode);
    j.field("DialPrefix", s.DialPrefix);
    j.field("DialPort", s.DialPort);
    j.field("DialLongDistance", s.DialLongDistance);
    j.field("DialDelay", s.DialDelay);
    j.field("listLeft", d.listLeft);
    j.key("columnWidths");
    j.beginArray();
    for (qint16 w : s.ColumnWidths)
        j.value(w);
    j.endArray();
    j.field("SharedFilePath", s.SharedFilePath);
    j.field("LastShareTime", s.LastShareTime);
    j.key("quickLinkCaptions");
    j.beginArray();
    // Always writes exactly ten captions. Missing entries become empty strings and any past the
    // tenth are dropped, so the array has the same shape as the ten captions the file stores.
    for (int i = 0; i < 10; ++i)
        j.value(i < d.quickLinkCaptions.size() ? d.quickLinkCaptions.at(i) : QString());
    j.endArray();
    j.endObject();
}

// Each property is written next to its f-prefixed partner, both exactly as stored, without
// interpreting either.
void dumpStyle(JsonOut& j, const clsStyle& s)
{
    j.beginObject();
    j.field("name", s.name);
    j.field("Background", s.Background);
    j.field("Font", s.Font);
    j.field("fFont", s.fFont);
    j.field("Size", s.Size);
    j.field("fSize", s.fSize);
    j.field("Color", s.Color);
    j.field("fColor", s.fColor);
    j.field("LeftIndent", s.LeftIndent);
    j.field("fLeftIndent", s.fLeftIndent);
    j.field("RightIndent", s.RightIndent);
    j.field("fRightIndent", s.fRightIndent);
    j.field("HangingIndent", s.HangingIndent);
    j.field("fHangingIndent", s.fHangingIndent);
    j.field("Offset", s.Offset);
    j.field("fOffset", s.fOffset);
    j.field("Justification", s.Justification);
    j.field("fJustification", s.fJustification);
    j.field("Bold", s.Bold);
    j.field("fBold", s.fBold);
    j.field("Italic", s.Italic);
    j.field("fItalic", s.fItalic);
    j.field("Underline", s.Underline);
    j.field("fUnderline", s.fUnderline);
    j.field("StrikeThrough", s.StrikeThrough);
    j.field("fStrikeThrough", s.fStrikeThrough);
    j.field("Bullet", s.Bullet);
    j.field("fBullet", s.fBullet);
    j.endObject();
}

void dumpItem(JsonOut& j, const clsItem& it)
{
    j.beginObject();
    j.field("ItemKey", it.ItemKey);
    j.field("ItemDate", it.ItemDate);
    j.field("ItemShared", it.ItemShared);
    j.field("TempFlag", it.TempFlag);
    j.field("Visible", it.Visible);
    j.field("subject", it.subject);
    j.field("Project", it.Project);
    j.field("priority", it.priority);
    j.field("RichString", it.RichString);
    j.field("RichBackground", it.RichBackground);
    j.field("HasDate", it.HasDate);
    j.field("hasTime", it.hasTime);
    j.field("Done", it.Done);
    j.field("DateStart", it.DateStart);
    j.field("xDuration", it.xDuration);
    j.field("RepeatType", it.RepeatType);
    j.field("xReminder", it.xReminder);
    j.field("NextAlarm", it.NextAlarm);
    j.field("WebURL", it.WebURL);
    j.field("windowState", it.windowState);
    j.field("ItemTabSelected", it.ItemTabSelected);
    j.field("WebDefault", it.WebDefault);
    j.field("WebUsername", it.WebUsername);
    j.field("WebPassword", it.WebPassword);
    j.field("WebTabs", it.WebTabs);
    j.field("ContactName", it.ContactName);
    j.field("ContactStreet", it.ContactStreet);
    j.field("ContactCity", it.ContactCity);
    j.field("ContactState", it.ContactState);
    j.field("ContactZip", it.ContactZip);
    j.field("ContactEmailHome", it.ContactEmailHome);
    j.field("ContactEmailWork", it.ContactEmailWork);
    j.field("ContactEmailAlt", it.ContactEmailAlt);
    j.field("ContactPhoneHome", it.ContactPhoneHome);
    j.field("ContactPhoneWork", it.ContactPhoneWork);
    j.field("ContactPhoneAlt", it.ContactPhoneAlt);
    j.field("ContactPhoneCell", it.ContactPhoneCell);
    j.field("ContactPhonePager", it.ContactPhonePager);
    j.field("ContactPhoneFax", it.ContactPhoneFax);
    j.field("QuickLinkIndex", it.QuickLinkIndex);
    j.field("calSelected", it.calSelected);
    j.key("colURLs");
    j.beginArray();
    // colURLs is tested on every pass, so a null list gives "colURLs": [] and each row gives one
    // object with name and url.
    for (int r = 1; it.colURLs && r <= it.colURLs->count(); ++r) {
        j.beginObject();
        j.field("name", it.colURLs->Item(r)->name);
        j.field("url", it.colURLs->Item(r)->url);
        j.endObject();
    }
    j.endArray();
    j.endObject();
}
} // namespace

// Top-level key order is FileVersion, DocumentStamp, settings, folders, selected, styles, items.
QByteArray DocumentToJson(const AppState& s)
{
    JsonOut j;
    j.beginObject();
    j.field("FileVersion", s.FileVersion);
    j.field("DocumentStamp", s.DocumentStamp);
    dumpSettings(j, s);
    j.key("folders");
    j.beginArray();
    for (const FolderNode& f : s.Settings.folders) {
        j.beginObject();
        j.field("key", f.key);
        j.field("parent", f.parent);
        j.field("expanded", f.expanded);
        j.endObject();
    }
    j.endArray();
    j.field("selected", s.Settings.selected);
    j.key("styles");
    j.beginArray();
    // A null style list or item list yields an empty array instead of a dereference.
    for (int i = 1; s.Styles && i <= s.Styles->count(); ++i)
        dumpStyle(j, *s.Styles->Item(i));
    j.endArray();
    j.key("items");
    j.beginArray();
    for (int i = 1; s.Items && i <= s.Items->count(); ++i)
        dumpItem(j, *s.Items->Item(i));
    j.endArray();
    j.endObject();
    return j.result();
}

// For each item, writes a "key<TAB>subject" line, then each line of the notes' plain text with a
// tab in front.
QByteArray DocumentNotesText(const AppState& s)
{
    QString out;
    for (int i = 1; s.Items && i <= s.Items->count(); ++i) {
        const clsItem& it = *s.Items->Item(i);
        out += it.ItemKey + QLatin1Char('\t') + it.subject + QLatin1Char('\n');
        const QString plain = RtfToPlainText(it.RichString);
        const QStringList lines = plain.split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            // An empty note splits into one empty string and writes nothing. With several lines,
            // blank ones are kept, so "a\n\nb" gives three tab-led lines, the middle one empty.
            if (!line.isEmpty() || lines.size() > 1)
                out += QLatin1Char('\t') + line + QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}
