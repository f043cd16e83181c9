#include "storage/modBackups.h"

#include "app/core/Clock.h"
#include "app/core/modApplication.h"
#include "app/core/modDates.h"
#include "storage/DocumentFile.h"

#include "app/core/AppState.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>

namespace {
const QString kPrefix = QStringLiteral("Nimbledesk Backup - ");
}

QString DailyBackupPath(const QDate& day)
{
    return BackupFolderPath() + QLatin1Char('/') + kPrefix + DayName(DateToDouble(day))
        + QStringLiteral(".nbx");
}

bool IsDailyBackupPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.absolutePath() != QFileInfo(BackupFolderPath()).absoluteFilePath())
        return false;
    // Seven consecutive days cover every weekday name.
    const QDate monday(2003, 3, 3);
    for (int d = 0; d < 7; ++d) {
        if (info.fileName() == QFileInfo(DailyBackupPath(monday.addDays(d))).fileName())
            return true;
    }
    return false;
}

QString ProposedBackupPath()
{
    return BackupFolderPath() + QStringLiteral("/Nimbledesk Backup");
}

bool SaveDailyBackup()
{
    const QString path = DailyBackupPath(Clock::today());
    // After a failed load the weekday backup there may be the newest good
    // copy of the user's document; what this session holds must not replace it.
    if (App().LoadFailed && QFileInfo::exists(path))
        return true;
    return SaveDocument(path);
}

QString NewestReadableDailyBackup(AppState& into)
{
    QList<QFileInfo> found;
    const QDate monday(2003, 3, 3);
    for (int d = 0; d < 7; ++d) {
        const QFileInfo info(DailyBackupPath(monday.addDays(d)));
        if (info.isFile())
            found.append(info);
    }
    std::sort(found.begin(), found.end(),
        [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    for (const QFileInfo& info : found) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (ReadDocument(file.readAll(), into).status == DocumentReadResult::Ok)
            return info.filePath();
    }
    return {};
}
