// The weekday backups.

#include "DocumentFixtures.h"
#include "TestSupport.h"

#include "app/core/modApplication.h"
#include "storage/DocumentFile.h"
#include "storage/modBackups.h"

#include <QDir>
#include <QFileInfo>

// Every test runs inside a temporary data home, and each one sets up its own clock, locale and
// document contents before it saves or loads a weekday backup.
class TestBackups : public QObject
{
    Q_OBJECT

    TempDataHome m_home;

private Q_SLOTS:
    // Runs before every test. It recreates the data and backup folders, points the app at the
    // default document and empties the backup folder, so the file counts checked by the tests
    // start from zero.
    void init()
    {
        CreateDataFolder();
        CreateBackupFolder();
        App().DocumentPath = DefaultDocumentPath();
        QDir backups(BackupFolderPath());
        // Only files are removed. The folder itself must stay, because SaveDailyBackup fails when
        // it is missing, as missingBackupFolderIsReported shows.
        for (const QString& f : backups.entryList(QDir::Files))
            backups.remove(f);
    }
    // Several tests fix the clock, and resetting it here keeps a fixed time from reaching the next
    // test.
    void cleanup() { Clock::reset(); }

    // Builds one row per weekday by adding 0 to 6 days to the Monday. Each row pairs the day with
    // the file name expected for it; for example, d = 2 gives the Wednesday file.
    void namedAfterTheWeekday_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("name");
        // 2024-07-01 was a Monday.
        const char* names[]
            = { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday" };
        for (int d = 0; d < 7; ++d)
            QTest::newRow(names[d])
                << QDate(2024, 7, 1).addDays(d)
                << QStringLiteral("Nimbledesk Backup - %1.nbx").arg(QLatin1String(names[d]));
    }

    // Saves at one minute before midnight, so the weekday must come from the date and not from a
    // rounded time.
    void namedAfterTheWeekday()
    {
        QFETCH(QDate, day);
        QFETCH(QString, name);
        MessageQueue messages;
        // The default locale is German during the save, so a weekday name taken from the locale
        // would not match the English name in the row.
        QLocale::setDefault(QLocale(QLocale::German)); // the name stays English
        Clock::setNow(QDateTime(day, QTime(23, 59)));
        FillFullDocument(App(), 2);
        QVERIFY(SaveDailyBackup());
        // The C locale is restored right after the save, so the checks below and later tests do
        // not run under German.
        QLocale::setDefault(QLocale::c());
        const QString path = QDir(BackupFolderPath()).filePath(name);
        QCOMPARE(QDir(BackupFolderPath()).entryList(QDir::Files), QStringList { name });
        QVERIFY(IsDailyBackupPath(path));
        QVERIFY(IsOwnerOnly(path));
        // Status 1 is a successful load. The item count then shows that both saved items came back
        // from the backup file.
        QCOMPARE(LoadDocument(path), 1);
        QCOMPARE(App().Items->count(), 2);
        QVERIFY(messages.shown.isEmpty());
    }

    // Saves on two days in a row give two files. Seven days after the first save, the first day's
    // file is replaced by the four-item document, while the second day's file still holds the
    // single item, so the folder ends with two files.
    void aWeekLaterTheSameFileIsOverwritten()
    {
        Clock::setNow(QDateTime(QDate(2024, 7, 1), QTime(8, 0)));
        FillFullDocument(App(), 1);
        QVERIFY(SaveDailyBackup());
        Clock::setNow(QDateTime(QDate(2024, 7, 2), QTime(8, 0)));
        QVERIFY(SaveDailyBackup());
        Clock::setNow(QDateTime(QDate(2024, 7, 8), QTime(8, 0)));
        FillFullDocument(App(), 4);
        QVERIFY(SaveDailyBackup());

        QCOMPARE(QDir(BackupFolderPath()).entryList(QDir::Files).size(), 2);
        QCOMPARE(LoadDocument(DailyBackupPath(QDate(2024, 7, 1))), 1);
        QCOMPARE(App().Items->count(), 4);
        QCOMPARE(LoadDocument(DailyBackupPath(QDate(2024, 7, 2))), 1);
        QCOMPARE(App().Items->count(), 1);
    }

    // A dot-dot path that resolves back into the backup folder still counts as a daily backup. The
    // plain proposed name, an unknown weekday, the same name in the data folder and the main
    // document do not count.
    void dailyBackupPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("daily");
        QTest::newRow("sunday") << BackupFolderPath() + QStringLiteral("/Nimbledesk Backup - Sunday.nbx")
                                << true;
        QTest::newRow("with dot-dot")
            << BackupFolderPath() + QStringLiteral("/../Backups/Nimbledesk Backup - Sunday.nbx") << true;
        QTest::newRow("user name") << BackupFolderPath() + QStringLiteral("/Nimbledesk Backup.nbx") << false;
        QTest::newRow("no weekday") << BackupFolderPath() + QStringLiteral("/Nimbledesk Backup - Someday.nbx")
                                    << false;
        QTest::newRow("other folder")
            << DataFolderPath() + QStringLiteral("/Nimbledesk Backup - Sunday.nbx") << false;
        QTest::newRow("document") << DefaultDocumentPath() << false;
    }

    void dailyBackupPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, daily);
        QCOMPARE(IsDailyBackupPath(path), daily);
    }

    void unreadableWeekdayBackupIsMovedAside()
    {
        // Opening a broken weekday backup must not let the next backup of
        // that day write an empty document over it.
        MessageQueue messages;
        Clock::setNow(QDateTime(QDate(2024, 7, 1), QTime(8, 0)));
        const QString path = DailyBackupPath(QDate(2024, 7, 1));
        // Three bytes that cannot be read as a document are written under the weekday backup's
        // name.
        QVERIFY(WriteAllBytes(path, QByteArray("\x56\x00\x01", 3)));
        // The failed load returns 0 and shows one message naming the new path. That path gets a
        // suffix built from the clock set above, date then time.
        QCOMPARE(LoadDocument(path), 0);
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(messages.shown[0].prompt.contains(QLatin1String(".unreadable-20240701-080000")));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".unreadable-20240701-080000")));
    }

    // With the backup folder removed, SaveDailyBackup returns false and reports one error that
    // names the weekday file it tried to write.
    void missingBackupFolderIsReported()
    {
        MessageQueue messages;
        QDir(BackupFolderPath()).removeRecursively();
        Clock::setNow(QDateTime(QDate(2024, 7, 1), QTime(8, 0)));
        QVERIFY(!SaveDailyBackup());
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].title, QStringLiteral("Error"));
        QVERIFY(messages.shown[0].prompt.contains(QLatin1String("Nimbledesk Backup - Monday.nbx")));
    }

    // The name proposed for a user-made backup sits in the backup folder, with no weekday and no
    // extension.
    void proposedName()
    {
        QCOMPARE(ProposedBackupPath(), BackupFolderPath() + QStringLiteral("/Nimbledesk Backup"));
    }
};

QTEST_GUILESS_MAIN(TestBackups)
#include "test_backups.moc"
