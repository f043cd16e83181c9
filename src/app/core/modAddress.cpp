#include "app/core/modAddress.h"

#include <QStringList>

namespace {
// Schemes the browsers open; anything else before a ":" is a host with a port.
bool knownScheme(const QString& text)
{
    static const QStringList known = { QStringLiteral("about"), QStringLiteral("blob"), QStringLiteral("chrome"),
        QStringLiteral("data"), QStringLiteral("file"), QStringLiteral("ftp"), QStringLiteral("http"),
        QStringLiteral("https"), QStringLiteral("javascript"), QStringLiteral("mailto"), QStringLiteral("news"),
        QStringLiteral("nntp"), QStringLiteral("qrc"), QStringLiteral("telnet"), QStringLiteral("view-source"),
        QStringLiteral("ws"), QStringLiteral("wss") };
    return known.contains(text, Qt::CaseInsensitive);
}

bool isDriveLetter(const QString& text, qsizetype colon)
{
    return colon == 1 && text.at(0).isLetter()
        && (text.size() == 2 || text.at(2) == QLatin1Char('\\') || text.at(2) == QLatin1Char('/'));
}
}

QString NormalizeAddress(QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0 || (!knownScheme(text.left(colon)) && !isDriveLetter(text, colon)))
        text.prepend(QLatin1String("http://"));
    return text;
}
