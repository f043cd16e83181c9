/*
 * Unit tests for the shared application state and the free functions that read or change it, each
 * slot checking what one call leaves in App(). Clock is pinned with setNow and released with reset
 * inside a test, so date-stamped defaults and day rollover compare exactly. TempDataHome gives the
 * folder and lock tests a throwaway data home. App() hands out the same state on every call, so a
 * slot that changes Idle or other fields sets them back or leaves them as it found them.
 */
#include "TestSupport.h"
#include "app/core/DocumentLock.h"
#include "app/core/modApplication.h"
#include "app/core/modDates.h"
#include "model/clsItems.h"
#include "model/clsStyles.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

class TestAppState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resetDocumentSetsEveryDefault()
    {
        // Pinning the clock makes DocumentStamp predictable, because ResetDocument stamps the
        // document with today's date as converted by DateToDouble.
        Clock::setNow(QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26)));
        AppState& s = App();
        // Each field gets a non-default value first, so the comparisons below prove that
        // ResetDocument overwrote it.
        s.DialAreaCode = QStringLiteral("555");
        s.DialPort = 7;
        s.SharedFilePath = QStringLiteral("/x.nbs");
        s.ColumnWidths.fill(1);
        s.LastFindText = QStringLiteral("needle");
        s.ShareTicks = 3;
        s.SaveTicks = 4;
        ResetDocument();
        QCOMPARE(s.DocumentStamp, DateToDouble(QDate(2026, 3, 14)));
        QCOMPARE(s.SaveTicks, qint16(0));
        QCOMPARE(s.ShareTicks, qint16(0));
        QCOMPARE(s.DialAreaCode, QString());
        QCOMPARE(s.DialPrefix, QString());
        QCOMPARE(s.DialAlwaysAreaCode, qint16(0));
        QCOMPARE(s.DialPort, qint16(2));
        QCOMPARE(s.DialLongDistance, QStringLiteral("1"));
        QCOMPARE(s.DialDelay, qint16(8));
        QCOMPARE(s.SharedFilePath, QString());
        // LastShareTime is kept as a double, so it is converted back before comparing against one
        // second before the end of a year.
        QCOMPARE(DoubleToDateTime(s.LastShareTime), QDateTime(QDate(1989, 12, 31), QTime(23, 59, 59)));
        // One expected width per column: more entries than ColumnWidthCount would not compile, and
        // fewer would be zero-filled and fail the comparison.
        const std::array<qint16, ColumnWidthCount> widths
            = { 3000, 3000, 1500, 1500, 1500, 1300, 1500, 1300, 1300, 1300, 1300, 1500, 4000, 4000, 1300, 1300, 1300 };
        QCOMPARE(s.ColumnWidths, widths);
        QCOMPARE(s.LastFindText, QString());
        // Items and Styles must exist yet hold nothing; && keeps count() from being called through
        // a null pointer.
        QVERIFY(s.Items && s.Items->count() == 0);
        QVERIFY(s.Styles && s.Styles->count() == 0);
        QVERIFY(s.SpareStyle);
        // Releases the pinned time so later slots see the real clock.
        Clock::reset();
    }

    void showMessageClearsIdleWhileShownAndRestoresIt_data()
    {
        QTest::addColumn<bool>("idleBefore");
        QTest::newRow("idle") << true;
        QTest::newRow("already busy") << false;
    }
    void showMessageClearsIdleWhileShownAndRestoresIt()
    {
        QFETCH(bool, idleBefore);
        MessageQueue box;
        // MessageQueue intercepts the box: ShowMessage returns the queued answer instead of
        // waiting, and each box is recorded with its title and the Idle value while it was up.
        box.answer(vbNo);
        App().Idle = idleBefore;
        QCOMPARE(ShowMessage(QStringLiteral("Sure?"), vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("T")),
            int(vbNo));
        QCOMPARE(box.shown.size(), 1);
        QCOMPARE(box.shown[0].idleWhileShown, false);
        QCOMPARE(box.shown[0].title, QStringLiteral("T"));
        QCOMPARE(App().Idle, idleBefore);
    }

    void nestedModalStepsRestoreTheOuterValue()
    {
        App().Idle = true;
        {
            // IdleGuard clears Idle for its lifetime and restores the value it found; the inner
            // guard found false, so the program stays busy until the outer guard ends.
            IdleGuard outer;
            QVERIFY(!App().Idle);
            {
                IdleGuard inner;
                QVERIFY(!App().Idle);
            }
            // The inner step must not declare the program idle while the outer one runs.
            QVERIFY(!App().Idle);
        }
        QVERIFY(App().Idle);
    }

    void dataFolderLayoutLivesUnderTheDataHome()
    {
        TempDataHome home;
        const QString root = GetWindowsFolder();
        QVERIFY(root.endsWith(QLatin1Char('/')));
        // canonicalPath resolves links on both sides, in case the temporary home is reached
        // through a linked folder.
        QCOMPARE(QDir(root).canonicalPath(), QDir(home.path()).canonicalPath());
        QCOMPARE(DefaultDocumentPath(), root + QStringLiteral("Nimbledesk/Deskfile.nbx"));
        QVERIFY(!QFileInfo::exists(DataFolderPath()));
        CreateDataFolder();
        CreateBackupFolder();
        CreateDataFolder(); // an existing folder is no error
        QVERIFY(QFileInfo(BackupFolderPath()).isDir());
        // Group and others may not read the data folder: masking those two bits must leave an
        // empty permission set.
        QCOMPARE(QFileInfo(DataFolderPath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
            QFileDevice::Permissions());
    }

    void documentLockExcludesASecondHolder()
    {
        TempDataHome home;
        const QString doc = home.path() + QStringLiteral("/Deskfile.nbx");
        // TryLockDocument returns an owning handle that is null while someone else holds the lock;
        // resetting the first handle releases it, so the third try succeeds.
        auto first = TryLockDocument(doc);
        QVERIFY(first);
        QVERIFY(!TryLockDocument(doc));
        first.reset();
        QVERIFY(TryLockDocument(doc));
    }

    void newItemKeyHasFiveGroupsInRange()
    {
        for (int n = 0; n < 200; ++n) {
            const QString key = NewItemKey();
            // 25 characters are five groups of five digits, each parsing to a value from 10000 to
            // 32000 inclusive; the key is printed on failure.
            QCOMPARE(key.size(), 25);
            for (int g = 0; g < 5; ++g) {
                bool ok = false;
                const int v = key.mid(g * 5, 5).toInt(&ok);
                QVERIFY(ok);
                QVERIFY2(v >= 10000 && v <= 32000, qPrintable(key));
            }
        }
    }

    void clockCanBePinnedAndMoved()
    {
        const QDateTime t(QDate(2003, 3, 1), QTime(23, 59, 0));
        Clock::setNow(t);
        QCOMPARE(Clock::now(), t);
        // 120 seconds past 23:59:00 is 00:01:00, so today() must move on to the following day.
        Clock::advance(120);
        QCOMPARE(Clock::today(), QDate(2003, 3, 2));
        Clock::reset();
        // After reset the clock follows real time again; five seconds leaves room for a slow
        // machine.
        QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
    }
};

QTEST_GUILESS_MAIN(TestAppState)
#include "test_appstate.moc"
