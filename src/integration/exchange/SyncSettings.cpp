/*
 * Keeps this machine's exchange choices (the chosen document folder, whether sync runs by itself,
 * and its interval in minutes) in QSettings, and wraps one exchange run so that the map beside the
 * document is read first and written only after the document. Load and Save both clamp the
 * interval to kMinMinutes..kMaxMinutes, so an out-of-range stored value never comes out of Load.
 */
#include "integration/exchange/SyncSettings.h"

#include "integration/exchange/ExchangeSync.h"

#include <QSettings>

#include <algorithm>

namespace {
// Organization and application name are the same string, so Load and Save always open the same
// store.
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
    // A missing key gives 15; a stored 0, or text that is not a number, becomes 1, and 5000
    // becomes 1440.
    r.minutes = std::clamp(s.value(QStringLiteral("Exchange/SyncMinutes"), 15).toInt(), kMinMinutes, kMaxMinutes);
    return r;
}

void SyncSettings::Save() const
{
    QSettings s = machineSettings();
    s.setValue(QStringLiteral("Exchange/SyncFolder"), folderKey);
    s.setValue(QStringLiteral("Exchange/AutomaticSync"), automatic);
    s.setValue(QStringLiteral("Exchange/SyncMinutes"), std::clamp(minutes, kMinMinutes, kMaxMinutes));
    // Flushes to storage now rather than when the QSettings object is destroyed.
    s.sync();
}

bool RunWithExchangeMap(const QString& documentPath, const clsItems& items,
    const std::function<bool()>& saveDocument, const std::function<bool(ExchangeMap& map)>& run,
    QStringList* problems)
{
    ExchangeMap map;
    QString error;
    // No document file (a document never saved): nothing to keep a map beside.
    if (documentPath.isEmpty()) {
        // With no path the map stays empty and is neither loaded nor saved, whatever run returns.
        run(map);
        return true;
    }
    if (!map.Load(documentPath, &error)) {
        problems->append(QStringLiteral("The exchange map could not be read: %1").arg(error));
        // The only false result, so the caller can tell that run never happened.
        return false;
    }
    // run says whether anything may have changed that the map must learn.
    if (!run(map))
        return true;
    // A null saveDocument skips the document step and goes straight to saving the map.
    if (saveDocument && !saveDocument()) {
        problems->append(QStringLiteral("The document could not be saved; the exchange map was left as it was."));
        return true;
    }
    if (!map.Save(documentPath, items, &error))
        problems->append(QStringLiteral("The exchange map could not be saved: %1").arg(error));
    return true;
}
