/*
 * Keeps one document backup per weekday in the backup folder, named after the day, so each is
 * overwritten a week later. It finds the newest of these that still reads as a document. It writes
 * rescue copies to a per-user state folder, with a note file that a later call reads once and
 * deletes.
 */
#include "storage/modBackups.h"

#include "app/core/Clock.h"
#include "app/core/modApplication.h"
#include "app/core/modDates.h"
#include "storage/DocumentFile.h"
#include "storage/ShareDocument.h"

#include "app/core/AppState.h"

#include <QDateTime>
#include <QDir>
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
    // Compares the file name with the seven weekday backup names; seven consecutive days from
    // 2003-03-03 produce each name once.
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
    // Sorted newest modification time first, so the first backup that parses wins. One that cannot
    // be opened or read is passed over for the next older one.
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

namespace {
QString rescueNotePath()
{
    return RescueFolderPath() + QStringLiteral("/untold");
}
}

QString RescueFolderPath()
{
    // XDG_STATE_HOME is honoured only when absolute; otherwise the default under the home folder
    // is used.
    QString home = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.local/state");
    return home + QStringLiteral("/Nimbledesk");
}

QString SaveRescueCopy(const AppState& state)
{
    const QString folder = RescueFolderPath();
    if (!QDir().mkpath(folder))
        return {};
    // Owner-only access, since rescue copies hold the user's document.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The wall clock, not the program's: the name only has to be new.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QString path = folder + QStringLiteral("/Deskfile %1.nbx").arg(stamp);
    // A second rescue within the same second gets " (2)", then " (3)", so no earlier copy is
    // overwritten.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + QStringLiteral("/Deskfile %1 (%2).nbx").arg(stamp).arg(n);
    QString error;
    if (!WriteDocumentFile(path, state, &error))
        return {};
    // Stores the newest rescue path in file-system encoding. A failed note write is not reported
    // and the path is still returned.
    QFile note(rescueNotePath());
    if (note.open(QIODevice::WriteOnly | QIODevice::Truncate))
        note.write(QFile::encodeName(path));
    return path;
}

QString TakeRescueNotice()
{
    QFile note(rescueNotePath());
    if (!note.open(QIODevice::ReadOnly))
        return {};
    const QString path = QFile::decodeName(note.readAll());
    note.close();
    note.remove();
    // Reading consumes the note, so each rescue is announced once. A note whose copy has vanished
    // gives an empty string.
    return QFileInfo::exists(path) ? path : QString();
}
