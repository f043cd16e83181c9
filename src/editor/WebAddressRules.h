#pragma once

#include <QString>
#include <QUrl>

// Rules for the addresses the item editor's browser opens and remembers.

// NormalizeAddress, and "http://" before an address that starts with a host
// and a port ("localhost:8080/x"), which would otherwise read as a scheme.
QString TypedAddress(const QString& text);

// What may be done with an address that comes from an item (home page,
// reference, library entry): items arrive through shared files and imports,
// so only web addresses are browsed and mail addresses go to the mail program.
enum class StoredAddressUse { Browse, Mail, Refused };
StoredAddressUse UseOfStoredAddress(const QString& normalizedAddress);

// Whether a page reached in the browser becomes the home page of an item that
// has none: web addresses only, never the empty "http:///".
bool AdoptsAsHomePage(const QString& address);

// Whether the page at pageAddress belongs to the site of the item's home page
// (same host, letter case ignored). An empty home page matches nothing.
bool IsHomeSite(const QString& pageAddress, const QString& homePage);

// The host named by a home page as typed, for messages; empty when none.
QString HomeSiteHost(const QString& homePage);

// "mailto:" + address + "?subject=" + subject, both percent-encoded so that
// nothing in them can add recipients, headers or attachments.
QUrl MailtoUrl(const QString& address, const QString& subject);
