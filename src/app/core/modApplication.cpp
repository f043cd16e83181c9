#include "app/core/modApplication.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace {
void makeOwnerOnlyDir(const QString& path)
{
    QDir dir;
    if (dir.exists(path))
        return;
    if (dir.mkpath(path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
}

QString GetWindowsFolder()
{
    QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (root.isEmpty())
        root = QDir::homePath() + QStringLiteral("/.local/share");
    root = root.left(255);
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}

QString DataFolderPath()
{
    return GetWindowsFolder() + QStringLiteral("Nimbledesk");
}

QString BackupFolderPath()
{
    return DataFolderPath() + QStringLiteral("/Backups");
}

QString DefaultDocumentPath()
{
    return DataFolderPath() + QStringLiteral("/Deskfile.nbx");
}

void CreateDataFolder()
{
    // The data home itself may be missing on a fresh account; it is not ours
    // to restrict, so only our own folder gets owner-only rights.
    QDir().mkpath(GetWindowsFolder());
    makeOwnerOnlyDir(DataFolderPath());
}

void CreateBackupFolder()
{
    makeOwnerOnlyDir(BackupFolderPath());
}

QString NewItemKey()
{
    // Each group comes from a generator seeded afresh, as keys always have been;
    // the system generator stands in for the clock seed so that keys made in
    // the same instant still differ.
    QString key;
    key.reserve(25);
    for (int i = 0; i < 5; ++i) {
        double r = QRandomGenerator::system()->generateDouble();
        key += QString::number(static_cast<int>(22001 * r + 10000));
    }
    return key;
}

QString VersionText()
{
    return QStringLiteral("Version %1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}
