#include "app/core/modAddress.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
// Schemes the browsers open.
bool knownScheme(const QString& text)
{
    static const QStringList known = { QStringLiteral("about"), QStringLiteral("blob"), QStringLiteral("chrome"),
        QStringLiteral("data"), QStringLiteral("file"), QStringLiteral("ftp"), QStringLiteral("http"),
        QStringLiteral("https"), QStringLiteral("javascript"), QStringLiteral("mailto"), QStringLiteral("news"),
        QStringLiteral("nntp"), QStringLiteral("qrc"), QStringLiteral("telnet"), QStringLiteral("view-source"),
        QStringLiteral("ws"), QStringLiteral("wss") };
    return known.contains(text, Qt::CaseInsensitive);
}

// Schemes whose addresses may look like a host and a port ("tel:911").
bool numberScheme(const QString& text)
{
    static const QStringList schemes = { QStringLiteral("tel"), QStringLiteral("fax"), QStringLiteral("sms"),
        QStringLiteral("sip"), QStringLiteral("sips"), QStringLiteral("callto") };
    return schemes.contains(text, Qt::CaseInsensitive);
}

bool isDriveLetter(const QString& text, qsizetype colon)
{
    return colon == 1 && text.at(0).isLetter()
        && (text.size() == 2 || text.at(2) == QLatin1Char('\\') || text.at(2) == QLatin1Char('/'));
}

// "host:port", optionally followed by a path, query or fragment.
bool isHostAndPort(const QString& text, qsizetype colon)
{
    static const QRegularExpression port(QStringLiteral("^([0-9]{1,5})(?:[/?#].*)?$"));
    const QRegularExpressionMatch m = port.match(text.mid(colon + 1));
    // The port must be one to five digits, at most 65535: localhost:8080/x counts, localhost:99999
    // does not, and tel:911 is excluded by its scheme.
    return m.hasMatch() && m.captured(1).toInt() <= 65535 && !numberScheme(text.left(colon));
}

bool isSchemeName(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
    return scheme.match(text).hasMatch();
}
}

QString NormalizeAddress(QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    bool hasScheme = false;
    if (colon >= 0) {
        const QString before = text.left(colon);
        hasScheme = knownScheme(before) || isDriveLetter(text, colon)
            || (isSchemeName(before) && colon + 1 < text.size() && !isHostAndPort(text, colon));
    }
    if (!hasScheme)
        text.prepend(QLatin1String("http://"));
    return text;
}

bool BrowserShowsAddress(const QString& address)
{
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    // No colon means no scheme; NormalizeAddress would make it an http address.
    if (colon < 0)
        return true;
    const QString scheme = address.left(colon);
    return isDriveLetter(address, colon)
        || (knownScheme(scheme) && scheme.compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0
            && scheme.compare(QLatin1String("news"), Qt::CaseInsensitive) != 0
            && scheme.compare(QLatin1String("nntp"), Qt::CaseInsensitive) != 0
            && scheme.compare(QLatin1String("telnet"), Qt::CaseInsensitive) != 0);
}
