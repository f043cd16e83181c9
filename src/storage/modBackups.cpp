#include "storage/modBackups.h"

#include "app/core/Clock.h"
#include "app/core/modApplication.h"
#include "app/core/modDates.h"
#include "storage/DocumentFile.h"

#include <QFileInfo>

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
    return SaveDocument(DailyBackupPath(Clock::today()));
}
