// "Save Backup..." and "Open Backup...": dialogs, questions and messages.

#include "DocumentFixtures.h"
#include "TestSupport.h"

#include "app/core/modApplication.h"
#include "MainWindowFixture.h"
#include "mainwindow/BackupCommands.h"
#include "mainwindow/frmMain.h"
#include "storage/DocumentFile.h"
#include "storage/modBackups.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>
#include <QWidget>
#include <QtEndian>

// Drives SaveBackupAs and OpenBackup with the file dialog and the message boxes replaced, and
// checks the questions asked, the dialog requests, and whether the current document is replaced or
// left as it was.
class TestBackupCommands : public QObject
{
    Q_OBJECT

    TempDataHome m_home;
    // Every request the replaced file dialog received, in order.
    QList<BackupDialogRequest> m_requests;
    QStringList m_answers; // file dialog answers, "" = cancel
    // How many times the new-file callback passed to OpenBackup ran.
    int m_newFiles = 0;

    // Serves as the new-file callback for OpenBackup. The tests expect it to run only when a
    // backup was actually read, and besides resetting the document it clears folders and turns
    // synchronising off.
    void doNewFile()
    {
        ++m_newFiles;
        ResetDocument();
        App().Settings.folders.clear();
        App().Settings.mnuFileSynchronize = false;
    }

    QString backupFile(const QString& name) const { return QDir(BackupFolderPath()).filePath(name); }

private Q_SLOTS:
    void init()
    {
        CreateDataFolder();
        CreateBackupFolder();
        // Emptying the backup folder lets saveBackupCancelled check that no file was written.
        QDir backups(BackupFolderPath());
        for (const QString& f : backups.entryList(QDir::Files))
            backups.remove(f);
        App().DocumentPath = DefaultDocumentPath();
        App().Idle = true;
        m_requests.clear();
        m_answers.clear();
        m_newFiles = 0;
        // The dialog answers from m_answers in order; with none queued it returns an empty path,
        // which the commands treat as a cancel.
        SetBackupFileDialog([this](QWidget*, const BackupDialogRequest& r) {
            m_requests.append(r);
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        });
        // Three items, so a replaced document shows up as a different count (the backups below
        // hold 5).
        FillFullDocument(App(), 3);
    }
    // Clears the hook so the lambda, which captures this, does not stay installed after the test.
    void cleanup() { SetBackupFileDialog({}); }

    void saveBackupAs()
    {
        MessageQueue messages;
        const QString target = backupFile(QStringLiteral("mine.nbx"));
        m_answers << target;
        QWidget main;
        SaveBackupAs(&main);
        QCOMPARE(m_requests.size(), 1);
        QVERIFY(m_requests[0].save);
        QCOMPARE(m_requests[0].title, QStringLiteral("Save a Copy As"));
        QCOMPARE(m_requests[0].proposed, BackupFolderPath() + QStringLiteral("/Nimbledesk Backup"));
        QCOMPARE(m_requests[0].filter, QStringLiteral("Nimbledesk Backup (*.nbx)"));
        QVERIFY(messages.shown.isEmpty());
        // Both Idle and the cursor must be back to normal once the save finishes.
        QVERIFY(App().Idle);
        QVERIFY(QApplication::overrideCursor() == nullptr);

        // Reads the saved file into a fresh state to show that the backup holds the whole
        // document.
        AppState copy;
        QCOMPARE(ReadDocument(ReadAllBytes(target), copy).status, DocumentReadResult::Ok);
        QCOMPARE(copy.Items->count(), 3);
    }

    void saveBackupCancelled()
    {
        // Cancelling must leave Idle as it was in both cases, not force it to true.
        for (bool idleBefore : { true, false }) {
            App().Idle = idleBefore;
            QWidget main;
            SaveBackupAs(&main);
            QCOMPARE(App().Idle, idleBefore);
        }
        // One dialog request per loop pass, and no file appears in the emptied backup folder.
        QCOMPARE(m_requests.size(), 2);
        QVERIFY(QDir(BackupFolderPath()).entryList(QDir::Files).isEmpty());
    }

    void openBackupAnsweredNo()
    {
        MessageQueue messages;
        // Answering No to the warning must stop before any file dialog or document change.
        messages.answer(vbNo);
        QWidget main;
        QVERIFY(!OpenBackup(&main, [this] { doNewFile(); }));
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].prompt,
            QStringLiteral(
                "Are you sure you want to open a backup file, erasing all of your current items?"));
        QCOMPARE(messages.shown[0].title, QStringLiteral("Open backup file?"));
        QCOMPARE(messages.shown[0].style, int(vbYesNo | vbCritical | vbDefaultButton2));
        // The question is shown while the program is marked busy.
        QVERIFY(!messages.shown[0].idleWhileShown);
        QVERIFY(m_requests.isEmpty());
        QCOMPARE(m_newFiles, 0);
        QCOMPARE(App().Items->count(), 3);
        QVERIFY(App().Idle);
    }

    void openBackupCancelledInTheDialog()
    {
        MessageQueue messages;
        // Yes is answered, but no dialog answer is queued, so the open dialog is cancelled.
        messages.answer(vbYes);
        QWidget main;
        QVERIFY(!OpenBackup(&main, [this] { doNewFile(); }));
        QCOMPARE(m_requests.size(), 1);
        QVERIFY(!m_requests[0].save);
        QCOMPARE(m_requests[0].title, QStringLiteral("Open"));
        QCOMPARE(m_requests[0].proposed, BackupFolderPath() + QStringLiteral("/Nimbledesk Backup"));
        QCOMPARE(m_requests[0].filter, QStringLiteral("Nimbledesk Backup (*.nbx)"));
        QCOMPARE(m_newFiles, 0);
        QCOMPARE(App().Items->count(), 3);
    }

    // The backup has 5 items and sharing switched on, so both the replaced document and the reset
    // sharing flag can be seen.
    void openBackupReplacesTheDocument()
    {
        // A backup with sharing on, and a different content.
        AppState other;
        FillFullDocument(other, 5);
        other.Settings.mnuFileSynchronize = true;
        const QString path = backupFile(QStringLiteral("other.nbx"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Leaving the scope closes the file before OpenBackup reads it.
            QVERIFY(WriteDocument(f, other));
        }
        MessageQueue messages;
        messages.answer(vbYes);
        m_answers << path;
        QWidget main;
        // The window starts hidden, so isVisible afterwards shows that OpenBackup made it visible.
        QVERIFY(!main.isVisible());
        QVERIFY(OpenBackup(&main, [this] { doNewFile(); }));
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(m_newFiles, 1);
        QCOMPARE(App().Items->count(), 5);
        // Sharing ends up off even though the backup stored it on.
        QVERIFY(!App().Settings.mnuFileSynchronize);
        QVERIFY(main.isVisible());
        QVERIFY(App().Idle);
        // The document path is unchanged, so the backup file does not become the working document.
        QCOMPARE(App().DocumentPath, DefaultDocumentPath());
    }

    // Through the File menu of the main window, with the filter switched on:
    // the document and the filter change only when the backup reads, and the
    // toolbar's Find button shows the filter's state either way.
    void openBackupFromTheMenu_data()
    {
        // Each row gives the file content, the expected item count, and whether the filter is
        // still on afterwards.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("filterAfter");
        AppState other;
        FillFullDocument(other, 5);
        other.Settings.mnuOptionsFilter = false;
        QByteArray good;
        {
            QBuffer b(&good);
            b.open(QIODevice::WriteOnly);
            WriteDocument(b, other);
        }
        QTest::newRow("a backup") << good << 5 << false;
        QTest::newRow("not a document") << QByteArray("hello, world\n") << 3 << true;
        // Drops the last 9 bytes of a valid document so the read fails near the end of the file.
        QTest::newRow("truncated") << good.left(good.size() - 9) << 3 << true;
    }
    void openBackupFromTheMenu()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, items);
        QFETCH(bool, filterAfter);
        const QString path = backupFile(QStringLiteral("chosen.nbx"));
        QVERIFY(WriteAllBytes(path, bytes));
        std::unique_ptr<frmMain> main = OpenTestMainWindow(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        // Refilled after the window opens and the list reloaded, so the window starts from the
        // 3-item document.
        FillFullDocument(App(), 3);
        main->LoadList();
        QAction* find = nullptr;
        for (QAction* a : main->Toolbar1->actions())
            if (a->objectName() == QLatin1String("Find"))
                find = a;
        QVERIFY(find);
        // Clicking Find turns the filter on, and both the menu item and the button must show it.
        QTest::mouseClick(main->Toolbar1->widgetForAction(find), Qt::LeftButton);
        QVERIFY(main->mnuOptionsFilter->isChecked());
        QVERIFY(find->isChecked());

        MessageQueue messages;
        messages.answer(vbYes);
        m_answers << path;
        // Opens the File menu as a popup and clicks its Open Backup entry, as a user would.
        main->mnuFile->popup(QPoint(20, 20));
        QVERIFY(QTest::qWaitForWindowExposed(main->mnuFile));
        QTest::mouseClick(
            main->mnuFile, Qt::LeftButton, {}, main->mnuFile->actionGeometry(main->mnuFileOpenBackup).center());
        // QTRY waits, because the menu action runs from the event loop after the click.
        QTRY_COMPARE(m_requests.size(), 1);
        QCOMPARE(App().Items->count(), items);
        QCOMPARE(main->mnuOptionsFilter->isChecked(), filterAfter);
        QCOMPARE(find->isChecked(), filterAfter);
        // On success only the confirmation was shown; on failure the last message is the read
        // error.
        if (!filterAfter)
            QCOMPARE(messages.shown.size(), 1);
        else
            QCOMPARE(messages.lastPrompt(), QStringLiteral("Error - could not open the file"));
        App().Running = false;
        Clock::reset();
    }

    void openBackupThatCannotBeRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("prompts");
        // Four zero bytes, so the version field reads as 0.
        QByteArray zero("\0\0\0\0", 4);
        AppState st;
        FillFullDocument(st, 1);
        QByteArray newer;
        {
            QBuffer b(&newer);
            b.open(QIODevice::WriteOnly);
            WriteDocument(b, st);
        }
        // Overwrites the leading 16-bit version with 87, one past 86, and leaves the rest a valid
        // document.
        qToLittleEndian<qint16>(87, newer.data());
        QTest::newRow("first two bytes zero")
            << zero << QStringList { QStringLiteral("Error - could not open the file") };
        QTest::newRow("newer version")
            << newer
            << QStringList { QStringLiteral(
                                 "Your Nimbledesk version is incompatible with the document version (87).\r"
                                 "Updgrade to the latest Nimbledesk version and try again."),
                   QStringLiteral("Error - could not open the file") };
    }

    void openBackupThatCannotBeRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, prompts);
        const QString path = backupFile(QStringLiteral("bad.nbx"));
        QVERIFY(WriteAllBytes(path, bytes));
        MessageQueue messages;
        messages.answer(vbYes);
        m_answers << path;
        QWidget main;
        QVERIFY(!OpenBackup(&main, [this] { doNewFile(); }));
        QStringList shown;
        // Message 0 is the confirmation question, so the comparison starts at 1.
        for (int i = 1; i < messages.shown.size(); ++i)
            shown << messages.shown[i].prompt;
        QCOMPARE(shown, prompts);
        QCOMPARE(messages.shown.last().title, QStringLiteral("Error"));
        QCOMPARE(messages.shown.last().style, int(vbCritical));
        // The file is read aside: the current document stays as it was.
        QCOMPARE(m_newFiles, 0);
        QCOMPARE(App().Items->count(), 3);
        // A backup chosen by the user stays where it is.
        QCOMPARE(ReadAllBytes(path), bytes);
        QVERIFY(App().Idle);
    }
};

QTEST_MAIN(TestBackupCommands)
#include "test_backup_commands.moc"
