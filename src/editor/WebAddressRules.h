#pragma once

#include <QString>
#include <QUrl>

// Rules for the addresses the item editor's browser opens and remembers.

// NormalizeAddress of a copy of text.
QString TypedAddress(const QString& text);

// What may be done with an address that comes from an item (home page,
// reference, library entry): items arrive through shared files and imports,
// so only web addresses are browsed and mail addresses go to the mail program.
enum class StoredAddressUse { Browse, Mail, Refused };
StoredAddressUse UseOfStoredAddress(const QString& normalizedAddress);

// Whether a page reached in the browser becomes the home page of an item that
// has none: web addresses only, never the empty "http:///".
bool AdoptsAsHomePage(const QString& address);

// Whether the page at pageAddress belongs to the site of the item's home page:
// the same scheme, host (letter case ignored) and port, a scheme's usual port
// counting as written. An http home page also matches its host's https pages
// on the usual ports, never the other way. An empty home page matches nothing.
bool IsHomeSite(const QString& pageAddress, const QString& homePage);

// The host named by a home page as typed, with its port when that is not the
// usual one, for messages; empty when none.
QString HomeSiteHost(const QString& homePage);

// "mailto:" + address + "?subject=" + subject, both percent-encoded so that
// nothing in them can add recipients, headers or attachments.
QUrl MailtoUrl(const QString& address, const QString& subject);
