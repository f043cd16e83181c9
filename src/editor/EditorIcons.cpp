/*
 * Maps the editor's picture numbers to SVG icons under the :/icons/editor/ resource prefix. kind
 * returns a null icon for numbers outside 1 to 8, while tab and toolbar clamp their numbers into
 * range. kindOf and row translate a kind text or a row number into one of these picture numbers.
 */
#include "editor/EditorIcons.h"

#include "model/ItemVocabulary.h"

namespace {
QIcon fromResource(const QString& name)
{
    return QIcon(QStringLiteral(":/icons/editor/") + name + QStringLiteral(".svg"));
}
} // namespace

QIcon EditorIcons::kind(int picture)
{
    if (picture < 1 || picture > 8)
        return QIcon();
    return fromResource(QStringLiteral("kind%1").arg(picture));
}

QIcon EditorIcons::kindOf(const QString& kind)
{
    // Information and Document swap places between the kind list and the pictures.
    static const QLatin1String order[8] = { kKindCritical, kKindWarning, kKindTask, kKindQuestion,
        kKindInformation, kKindDocument, kKindWeb, kKindContact };
    for (int i = 0; i < 8; ++i) {
        if (kind == order[i])
            return EditorIcons::kind(i + 1);
    }
    return QIcon();
}

QIcon EditorIcons::folder(bool open)
{
    return fromResource(open ? QStringLiteral("folder-open") : QStringLiteral("folder-closed"));
}

QIcon EditorIcons::tab(int picture)
{
    // qBound clamps the number, so 0 gives tab1 and 9 gives tab7.
    return fromResource(QStringLiteral("tab%1").arg(qBound(1, picture, 7)));
}

QIcon EditorIcons::row(int picture)
{
    // The same pictures as the Web, Addresses and Contacts tabs.
    switch (picture) {
    case 4:
        return tab(6);
    case 6:
        return tab(7);
    // Every other number, including 1 for a web address, gets tab picture 3.
    default:
        return tab(3);
    }
}

QIcon EditorIcons::toolbar(int picture)
{
    // The number is clamped into 1 to 25 in the same way as the tab pictures.
    return fromResource(QStringLiteral("tool%1").arg(qBound(1, picture, 25)));
}

QIcon EditorIcons::padlock()
{
    return fromResource(QStringLiteral("padlock"));
}
