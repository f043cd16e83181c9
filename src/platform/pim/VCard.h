#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace pim {

// One content line of a vCard, unfolded and decoded.
struct VCardProperty
{
    QString group; // "item1" of "item1.ORG", else ""
    QString name; // upper case
    QStringList types; // lower case, from TYPE=a,b and bare 2.1 parameters
    QStringList otherParams; // "NAME=value" as written, minus TYPE, ENCODING, CHARSET
    QString value; // decoded text, escapes still in place for 3.0/4.0
    bool binary = false; // base64 data (photos): never interpreted
    QString rawLine; // the unfolded line as read, for writing back untouched

    bool hasType(const QString& type) const { return types.contains(type); }
    // The value split at unescaped ';', each part unescaped.
    QStringList components() const;
    // The value unescaped (\n, \, \; \\).
    QString text() const;
};

struct VCard
{
    QString version; // "2.1", "3.0" or "4.0"
    std::vector<VCardProperty> properties; // without BEGIN, END and VERSION

    // The first property of that name, or nullptr.
    const VCardProperty* first(const QString& name) const;
    QString uid() const;
};

// Reads every vCard of the text. False with *error set when the text holds no
// complete vCard or a card cannot be read; the cards that can be read are
// added all the same. Never crashes on any input.
bool ParseVCards(const QByteArray& data, std::vector<VCard>* cards, QString* error);

// A content line "NAME;PARAMS:value" folded at 75 octets, CRLF-terminated.
QByteArray FoldLine(const QString& line);
// Escapes text for a 4.0 value (\\, \n, \, and \;).
QString EscapeText(const QString& text);
// Serialises a card in its own version (3.0 for 2.1, 4.0 for a new card):
// the properties' raw lines where they have one, else built from name, types
// and value (value already escaped).
QByteArray WriteVCard(const VCard& card);

} // namespace pim
