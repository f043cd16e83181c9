#include "integration/exchange/SyncSettings.h"

#include <QSettings>

#include <algorithm>

namespace {
QSettings machineSettings()
{
    return QSettings(QStringLiteral("Nimbledesk"), QStringLiteral("Nimbledesk"));
}
} // namespace

SyncSettings SyncSettings::Load()
{
    const QSettings s = machineSettings();
    SyncSettings r;
    r.folderKey = s.value(QStringLiteral("Exchange/SyncFolder")).toString();
    r.automatic = s.value(QStringLiteral("Exchange/AutomaticSync"), false).toBool();
    r.minutes = std::clamp(s.value(QStringLiteral("Exchange/SyncMinutes"), 15).toInt(), kMinMinutes, kMaxMinutes);
    return r;
}

void SyncSettings::Save() const
{
    QSettings s = machineSettings();
    s.setValue(QStringLiteral("Exchange/SyncFolder"), folderKey);
    s.setValue(QStringLiteral("Exchange/AutomaticSync"), automatic);
    s.setValue(QStringLiteral("Exchange/SyncMinutes"), std::clamp(minutes, kMinMinutes, kMaxMinutes));
    s.sync();
}
