#include "editor/WebAddressRules.h"

#include "app/core/modAddress.h"

#include <QRegularExpression>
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
    NormalizeAddress(address);
    // "host:port", optionally followed by a path, query or fragment.
    static const QRegularExpression hostAndPort(QStringLiteral("^[A-Za-z0-9.-]+:[0-9]+(?:[/?#].*)?$"));
    if (hostAndPort.match(address).hasMatch())
        address.prepend(QLatin1String("http://"));
    return address;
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
    return isWebScheme(schemeOf(address)) && address != QLatin1String("http:///");
}

QString HomeSiteHost(const QString& homePage)
{
    if (homePage.trimmed().isEmpty())
        return QString();
    const QUrl url(TypedAddress(homePage.trimmed()), QUrl::TolerantMode);
    return url.host().toLower();
}

bool IsHomeSite(const QString& pageAddress, const QString& homePage)
{
    const QString home = HomeSiteHost(homePage);
    if (home.isEmpty())
        return false;
    const QUrl page(pageAddress, QUrl::TolerantMode);
    return isWebScheme(page.scheme().toLower()) && page.host().toLower() == home;
}

QUrl MailtoUrl(const QString& address, const QString& subject)
{
    QByteArray url("mailto:");
    url += QUrl::toPercentEncoding(address, "@");
    url += "?subject=";
    url += QUrl::toPercentEncoding(subject);
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}
