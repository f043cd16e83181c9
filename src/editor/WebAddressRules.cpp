/*
 * Decides from an address's scheme what the item editor may do with it: http, https and ftp are
 * browsed, mailto goes to mail, and anything else is refused. The home-site check compares scheme,
 * host and port after normalizing the typed home page; each web scheme's usual port is filled in
 * when none is written. Mailto links are built by percent-encoding both the address and the
 * subject.
 */
#include "editor/WebAddressRules.h"

#include "app/core/modAddress.h"

#include <QUrl>

namespace {
QString schemeOf(const QString& address)
{
    const int colon = address.indexOf(QLatin1Char(':'));
    return colon > 0 ? address.left(colon).toLower() : QString();
}

bool isWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("ftp");
}
} // namespace

QString TypedAddress(const QString& text)
{
    QString address = text;
    return NormalizeAddress(address);
}

StoredAddressUse UseOfStoredAddress(const QString& normalizedAddress)
{
    const QString scheme = schemeOf(normalizedAddress);
    if (isWebScheme(scheme))
        return StoredAddressUse::Browse;
    if (scheme == QLatin1String("mailto"))
        return StoredAddressUse::Mail;
    return StoredAddressUse::Refused;
}

bool AdoptsAsHomePage(const QString& address)
{
    // Compares the exact text, so only that one spelling of the empty address is turned away.
    return isWebScheme(schemeOf(address)) && address != QLatin1String("http:///");
}

namespace {
int defaultPort(const QString& scheme)
{
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("ftp"))
        return 21;
    return -1;
}

QUrl homeUrl(const QString& homePage)
{
    if (homePage.trimmed().isEmpty())
        return QUrl();
    return QUrl(TypedAddress(homePage.trimmed()), QUrl::TolerantMode);
}
} // namespace

QString HomeSiteHost(const QString& homePage)
{
    const QUrl url = homeUrl(homePage);
    const QString host = url.host().toLower();
    const QString scheme = url.scheme().toLower();
    // For other schemes both the default and a missing port are -1, so the host comes back alone.
    // https on 443 also gives just the host, while http on 8080 adds ":8080".
    if (host.isEmpty() || url.port(defaultPort(scheme)) == defaultPort(scheme))
        return host;
    return host + QLatin1Char(':') + QString::number(url.port());
}

bool IsHomeSite(const QString& pageAddress, const QString& homePage)
{
    const QUrl home = homeUrl(homePage);
    // Only the home page is normalized; the page address is parsed as given.
    const QUrl page(pageAddress, QUrl::TolerantMode);
    const QString homeScheme = home.scheme().toLower();
    const QString pageScheme = page.scheme().toLower();
    if (home.host().isEmpty() || !isWebScheme(homeScheme) || !isWebScheme(pageScheme)
        || page.host().compare(home.host(), Qt::CaseInsensitive) != 0)
        return false;
    const int homePort = home.port(defaultPort(homeScheme));
    const int pagePort = page.port(defaultPort(pageScheme));
    if (homeScheme == pageScheme)
        return homePort == pagePort;
    // A site that moved from http to https on the usual ports is still the
    // home site; the other way the password would travel unencrypted.
    return homeScheme == QLatin1String("http") && pageScheme == QLatin1String("https")
        && homePort == defaultPort(homeScheme) && pagePort == defaultPort(pageScheme);
}

QUrl MailtoUrl(const QString& address, const QString& subject)
{
    QByteArray url("mailto:");
    // @ stays literal in the address. The subject is encoded in full, so an & or ? in it cannot
    // start another field.
    url += QUrl::toPercentEncoding(address, "@");
    url += "?subject=";
    url += QUrl::toPercentEncoding(subject);
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}
