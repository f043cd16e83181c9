#include "app/core/modAddress.h"

QString NormalizeAddress(QString& text)
{
    if (!text.contains(QLatin1Char(':')))
        text.prepend(QLatin1String("http://"));
    return text;
}
