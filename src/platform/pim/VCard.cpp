#include "platform/pim/VCard.h"

#include <QCryptographicHash>
#include <QStringDecoder>

#include <algorithm>

namespace pim {
namespace {

QString unescape(QStringView v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar n = v[++i];
            if (n == QLatin1Char('n') || n == QLatin1Char('N'))
                out += QLatin1Char('\n');
            else
                out += n;
        } else {
            out += c;
        }
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray decodeQuotedPrintable(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c != '=') {
            out += c;
            continue;
        }
        if (i + 2 < in.size()) {
            const int hi = hexValue(in[i + 1]);
            const int lo = hexValue(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        // A soft break left over at the end, or a stray '=': dropped or kept.
        if (i + 1 < in.size())
            out += c;
    }
    return out;
}

QString decodeBytes(const QByteArray& bytes, const QString& charset)
{
    if (!charset.isEmpty() && charset.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) != 0) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid()) {
            // Some charsets (UTF-7) can spell half a surrogate pair, which no
            // written file could hold: it reads as the replacement character.
            QString text = decoder.decode(bytes);
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                    ++i;
                else if (text[i].isSurrogate())
                    text[i] = QChar::ReplacementCharacter;
            }
            return text;
        }
        return QString::fromLatin1(bytes);
    }
    return QString::fromUtf8(bytes);
}

QString escape21(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            continue;
        else if (c == QLatin1Char(','))
            out += QLatin1String("\\,");
        else
            out += c;
    }
    return out;
}

// Splits at sep outside double quotes.
QList<QByteArray> splitOutsideQuotes(const QByteArray& text, char sep)
{
    QList<QByteArray> parts;
    QByteArray cur;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == sep && !quoted) {
            parts.append(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.append(cur);
    return parts;
}

qsizetype colonOutsideQuotes(const QByteArray& line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

// Joins folded lines (a leading space or tab continues the line) and 2.1
// quoted-printable soft breaks (a trailing '='). Carriage returns are
// dropped wherever they stand: the writer drops them from values, so a card
// that reads "END:VCAR<CR>D" as a property would write back a card that ends
// early. Linear in the size of the text, however long a line grows.
QList<QByteArray> unfold(const QByteArray& data)
{
    QList<QByteArray> lines;
    // Of the last line: how far its head was searched for the colon that
    // ends it, whether that search is inside quotes, and what it found.
    qsizetype scanned = 0;
    bool quoted = false;
    qsizetype colon = -1;
    bool qp = false;
    const QByteArray qpName = "QUOTED-PRINTABLE";
    const auto scanHead = [&]() {
        const QByteArray& line = lines.last();
        // The name may straddle what was searched before and what came now.
        const qsizetype from = std::max<qsizetype>(0, scanned - qpName.size());
        for (; colon < 0 && scanned < line.size(); ++scanned) {
            if (line[scanned] == '"')
                quoted = !quoted;
            else if (line[scanned] == ':' && !quoted)
                colon = scanned;
        }
        const qsizetype end = colon < 0 ? line.size() : colon;
        qp = qp || line.mid(from, end - from).toUpper().contains(qpName);
    };
    for (QByteArray l : data.split('\n')) {
        l.replace('\r', QByteArray());
        const bool continues = !lines.isEmpty() && !l.isEmpty() && (l[0] == ' ' || l[0] == '\t');
        const bool softBreak = !continues && !lines.isEmpty() && lines.last().endsWith('=') && qp;
        if (continues || softBreak) {
            if (softBreak)
                lines.last().chop(1);
            lines.last() += continues ? QByteArrayView(l).sliced(1) : QByteArrayView(l);
            if (colon < 0)
                scanHead();
            continue;
        }
        lines.append(l);
        scanned = 0;
        quoted = false;
        colon = -1;
        qp = false;
        scanHead();
    }
    return lines;
}

bool parseLine(const QByteArray& line, bool v21, VCardProperty* p)
{
    const qsizetype colon = colonOutsideQuotes(line);
    if (colon <= 0)
        return false;
    const QList<QByteArray> head = splitOutsideQuotes(line.left(colon), ';');
    QByteArray name = head.first().trimmed();
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0) {
        p->group = QString::fromUtf8(name.left(dot));
        name = name.mid(dot + 1).trimmed();
    }
    if (name.isEmpty())
        return false;
    p->name = QString::fromUtf8(name).toUpper();
    QString charset;
    bool qp = false;
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArray param = head[i].trimmed();
        if (param.isEmpty())
            continue;
        const qsizetype eq = param.indexOf('=');
        const QString key = QString::fromUtf8(eq < 0 ? QByteArray("TYPE") : param.left(eq)).trimmed().toUpper();
        QString value = QString::fromUtf8(eq < 0 ? param : param.mid(eq + 1)).trimmed();
        if (key == QLatin1String("TYPE")) {
            for (QString t : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                t = t.remove(QLatin1Char('"')).trimmed().toLower();
                // A lone quote or blanks name no type.
                if (!t.isEmpty())
                    p->types.append(t);
            }
        } else if (key == QLatin1String("ENCODING")) {
            const QString e = value.toUpper();
            if (e == QLatin1String("QUOTED-PRINTABLE") || e == QLatin1String("QP"))
                qp = true;
            else if (e == QLatin1String("B") || e == QLatin1String("BASE64")) {
                p->binary = true;
                p->otherParams.append(QStringLiteral("ENCODING=b"));
            }
        } else if (key == QLatin1String("CHARSET")) {
            charset = value.remove(QLatin1Char('"'));
        } else if (key == QLatin1String("PREF") && eq < 0) {
            p->types.append(QStringLiteral("pref"));
        } else {
            p->otherParams.append(QString::fromUtf8(param));
        }
    }
    // 2.1 names bare parameters without TYPE=; they came in as types above.
    QByteArray raw = line.mid(colon + 1);
    if (qp)
        raw = decodeQuotedPrintable(raw);
    const QString decoded = decodeBytes(raw, charset);
    // Quoted-printable can carry line breaks, which a value never holds as is.
    p->value = v21 ? escape21(decoded) : (qp ? QString(decoded).remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1String("\\n")) : decoded);
    if (!v21 && !qp && charset.isEmpty())
        p->rawLine = QString::fromUtf8(line);
    return true;
}

// A line that frames a card or gives its version, told by its name and
// value as read: parameters or an encoding do not hide it, since the writer
// drops those.
bool frameLine(const QByteArray& line, const char* name, QString* value)
{
    VCardProperty p;
    if (!parseLine(line, false, &p) || !p.group.isEmpty() || p.name != QLatin1String(name))
        return false;
    *value = p.text().trimmed();
    return true;
}
bool isBegin(const QByteArray& line)
{
    QString value;
    return frameLine(line, "BEGIN", &value) && value.compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0;
}
bool isEnd(const QByteArray& line)
{
    QString value;
    return frameLine(line, "END", &value) && value.compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList VCardProperty::components() const
{
    QStringList parts;
    QString cur;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            cur += c;
            cur += value[++i];
        } else if (c == QLatin1Char(';')) {
            parts.append(unescape(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.append(unescape(cur));
    return parts;
}

QString VCardProperty::text() const
{
    return unescape(value);
}

const VCardProperty* VCard::first(const QString& name) const
{
    for (const VCardProperty& p : properties) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

QString VCard::uid() const
{
    const VCardProperty* p = first(QStringLiteral("UID"));
    return p ? p->text().trimmed() : QString();
}

namespace {
// A card without a UID (old phones write none) is known by one made from
// what it holds and its place in the file: every reading of the same file
// gives the same, so importing it again finds it instead of adding it once
// more, and writing it back in place keeps it.
void giveUid(VCard* card, size_t index)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(card->version.toUtf8() + '\n' + QByteArray::number(static_cast<qulonglong>(index)) + '\n');
    for (const VCardProperty& p : card->properties) {
        hash.addData(QStringList({ p.group, p.name, p.types.join(QLatin1Char(',')), p.otherParams.join(QLatin1Char(';')),
                         p.value })
                         .join(QLatin1Char('\x1f'))
                         .toUtf8()
            + '\n');
    }
    const QString made = QStringLiteral("nd-") + QString::fromLatin1(hash.result().toHex().left(32));
    // A blank UID line takes the value: a card has one UID.
    for (VCardProperty& p : card->properties) {
        if (p.name == QLatin1String("UID")) {
            p.value = made;
            p.rawLine.clear();
            p.binary = false;
            return;
        }
    }
    VCardProperty uid;
    uid.name = QStringLiteral("UID");
    uid.value = made;
    card->properties.push_back(std::move(uid));
}
} // namespace

bool ParseVCards(const QByteArray& data, std::vector<VCard>* cards, QString* error)
{
    const QList<QByteArray> lines = unfold(data);
    bool inCard = false;
    int nested = 0;
    VCard card;
    int lineNo = 0;
    int brokenAt = 0; // the first unreadable line of the card being read
    QStringList skipped;
    size_t found = 0;
    for (const QByteArray& line : lines) {
        ++lineNo;
        if (!inCard) {
            if (isBegin(line)) {
                inCard = true;
                card = VCard();
                brokenAt = 0;
            } else if (!line.trimmed().isEmpty() && found == 0 && skipped.isEmpty()) {
                *error = QStringLiteral("not a vCard (line %1)").arg(lineNo);
                return false;
            }
            continue;
        }
        if (nested > 0) {
            if (isBegin(line))
                ++nested;
            else if (isEnd(line))
                --nested;
            continue;
        }
        if (isBegin(line)) {
            ++nested; // an embedded agent card
            continue;
        }
        if (isEnd(line)) {
            // A card with an unreadable line is left out, not the cards
            // beside it.
            if (brokenAt > 0) {
                skipped.append(QStringLiteral("unreadable line %1").arg(brokenAt));
            } else {
                if (card.version.isEmpty())
                    card.version = QStringLiteral("3.0");
                if (card.uid().isEmpty())
                    giveUid(&card, found);
                cards->push_back(std::move(card));
                ++found;
            }
            card = VCard();
            inCard = false;
            continue;
        }
        if (brokenAt > 0 || line.trimmed().isEmpty())
            continue;
        if (QString version; frameLine(line, "VERSION", &version)) {
            card.version = version;
            continue;
        }
        VCardProperty p;
        if (!parseLine(line, card.version == QLatin1String("2.1"), &p)) {
            brokenAt = lineNo;
            continue;
        }
        card.properties.push_back(std::move(p));
    }
    if (inCard)
        skipped.append(QStringLiteral("the vCard is not ended (END:VCARD missing)"));
    if (!skipped.isEmpty()) {
        *error = skipped.join(QLatin1String("; "));
        if (found > 0)
            *error += QStringLiteral("; %1 other cards read").arg(found);
        return false;
    }
    if (found == 0) {
        *error = QStringLiteral("no vCard found");
        return false;
    }
    return true;
}

QByteArray FoldLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    QByteArray out;
    qsizetype width = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        // Whole UTF-8 sequences only.
        qsizetype len = 1;
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead >= 0xF0)
            len = 4;
        else if (lead >= 0xE0)
            len = 3;
        else if (lead >= 0xC0)
            len = 2;
        len = std::min(len, bytes.size() - i);
        if (width + len > 75) {
            out += "\r\n ";
            width = 1;
        }
        out += bytes.mid(i, len);
        width += len;
        i += len;
    }
    out += "\r\n";
    return out;
}

QString EscapeText(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            continue;
        else if (c == QLatin1Char(',') || c == QLatin1Char(';')) {
            out += QLatin1Char('\\');
            out += c;
        } else
            out += c;
    }
    return out;
}

QByteArray WriteVCard(const VCard& card)
{
    // A card keeps its version. 2.1 spells text with encodings and charsets
    // this writer does not produce: such a card is written in 3.0, the
    // version nearest to it; a new card in 4.0.
    const QByteArray version = card.version == QLatin1String("2.1") || card.version == QLatin1String("3.0") ? "3.0" : "4.0";
    QByteArray out = "BEGIN:VCARD\r\nVERSION:" + version + "\r\n";
    for (const VCardProperty& p : card.properties) {
        if (!p.rawLine.isEmpty()) {
            out += FoldLine(p.rawLine);
            continue;
        }
        QString line;
        if (!p.group.isEmpty())
            line += p.group + QLatin1Char('.');
        line += p.name;
        if (!p.types.isEmpty()) {
            QStringList types = p.types;
            // A ':' or ';' read from a quoted value would end the parameter.
            for (QString& t : types) {
                if (t.contains(QLatin1Char(':')) || t.contains(QLatin1Char(';')))
                    t = QLatin1Char('"') + t + QLatin1Char('"');
            }
            line += QStringLiteral(";TYPE=") + types.join(QLatin1Char(','));
        }
        for (const QString& param : p.otherParams)
            line += QLatin1Char(';') + param;
        // A line break inside a value would end the content line. The name and
        // parameters hold none (lines are split at them) and stay as read.
        QString value = p.value;
        value.remove(QLatin1Char('\r'));
        value.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        out += FoldLine(line + QLatin1Char(':') + value);
    }
    out += "END:VCARD\r\n";
    return out;
}

} // namespace pim
