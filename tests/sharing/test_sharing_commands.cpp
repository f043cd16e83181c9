// The main window's sharing: tmrShare, "Create Shared File...", "Choose
// Shared File..." and "Share My Items".

#include "SharingFixtures.h"
#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "integration/frmTray.h"
#include "mainwindow/ItemListModel.h"
#include "mainwindow/SharingCommands.h"
#include "mainwindow/frmMain.h"
#include "model/ItemVocabulary.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTableView>
#include <QTimer>

namespace {
// Fixed clock time the main window opens with; chooseSharedFile dates the local copy at this
// moment, so it is newer than the file's copy dated 2000-01-01.
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0, 0));
}

// Each test runs against a fresh temporary data home and main window built in init and torn down
// in cleanup. The file dialog is replaced by a hook that records every request and returns
// m_answer.
class TestSharingCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDataHome> m_home;
    // Held here so cleanup can destroy the window before the temporary home it reads from is
    // released.
    std::unique_ptr<frmMain> m_main;
    // Path of Team.nbs inside the temporary home, so each test starts with no shared file on disk.
    QString m_shared;
    // One entry per dialog opened; tests check the count and the save flag, proposed name and
    // filter of each request.
    QList<SharingCommands::DialogRequest> m_requests;
    // Value of App().Idle when each dialog opened; the commands are expected to clear Idle while a
    // dialog is up and set it again afterwards.
    QList<bool> m_idleInDialog;
    // Returned by the dialog hook; when left empty, the commands act as though the user cancelled
    // (see chooseSharedFileCancelled).
    QString m_answer;

    // Looks up the SharingCommands child on every call rather than caching it, because m_main is
    // rebuilt for each test.
    SharingCommands& sharing() { return *m_main->findChild<SharingCommands*>(); }

    // Returns the key rather than a pointer, because merges can reorder or remove items and keys
    // are what the tests look them up by later. Init runs first so that the subject and sharing
    // state set afterwards are not overwritten.
    QString addItem(
        const QString& subject, qint16 shared, const QString& folder = QStringLiteral("My Folders"))
    {
        auto it = std::make_unique<clsItem>();
        it->Init(folder);
        it->subject = subject;
        it->ItemShared = shared;
        const QString key = it->ItemKey;
        App().Items->Add(std::move(it));
        return key;
    }

    clsItem* find(const QString& key)
    {
        // FindByKey gives a position, and only a positive one counts as found; anything else
        // yields nullptr, which lets tests assert that an item was removed.
        const int p = App().Items->FindByKey(key);
        return p > 0 ? App().Items->Item(p) : nullptr;
    }

    // A file another participant wrote, holding one item in folder "Team".
    QString writeTeamFile(double itemDate = 45000.5)
    {
        // The fixed key lets tests find this item after a merge, and folder "Team" lets
        // timerMergesOnTheFourthTick check that the folder reaches the tree.
        auto other = MakeSharedItem(
            QStringLiteral("7000070000700007000070000"), QStringLiteral("From the team"), itemDate);
        other->Project = QStringLiteral("Team");
        WriteBytes(m_shared, SharedImage({ other.get() }));
        return other->ItemKey;
    }

    // Calls the timer slot directly instead of waiting on the real timer, so each test decides
    // exactly how many ticks pass.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            sharing().tmrShare_Timer();
    }

private Q_SLOTS:
    void init()
    {
        // The temporary home is created first so that m_shared points inside it.
        m_home = std::make_unique<TempDataHome>();
        m_shared = QDir(m_home->path()).filePath(QStringLiteral("Team.nbs"));
        m_main = OpenTestMainWindow(kNow, false);
        m_requests.clear();
        m_idleInDialog.clear();
        m_answer.clear();
        // The hook reads App().Idle at the moment the dialog would be shown, which is how tests
        // confirm that Idle is false during a dialog.
        SharingCommands::SetFileDialog([this](QWidget*, const SharingCommands::DialogRequest& r) {
            m_requests.append(r);
            m_idleInDialog.append(App().Idle);
            return m_answer;
        });
    }

    // App() state is shared across tests, so the running flag, open item window count, clock and
    // dialog hook are all reset here. The home is released last, after the window.
    void cleanup()
    {
        m_main.reset();
        SharingCommands::SetFileDialog({});
        App().Running = false;
        App().OpenItemWindows = 0;
        Clock::reset();
        m_home.reset();
    }

    // The timer must be named tmrShare, start at 15000 ms and already be running once the window
    // opens.
    void menusAndTimerAreInPlace()
    {
        QVERIFY(m_main->findChild<SharingCommands*>());
        for (QAction* a :
            { m_main->mnuFileCreateShared, m_main->mnuFileChooseShared, m_main->mnuFileSynchronize })
            QVERIFY(a->isEnabled());
        QCOMPARE(m_main->mnuFileCreateShared->text(), QStringLiteral("Create Shared File..."));
        QCOMPARE(m_main->mnuFileChooseShared->text(), QStringLiteral("Choose Shared File..."));
        QCOMPARE(m_main->mnuFileSynchronize->text(), QStringLiteral("Share My Items"));
        QTimer* timer = m_main->findChild<QTimer*>(QStringLiteral("tmrShare"));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 15000);
        QVERIFY(timer->isActive());
    }

    // Merging happens on every fourth tick, after which the timer moves to a random interval
    // between 30000 and 59999 ms.
    void timerMergesOnTheFourthTick()
    {
        const QString incoming = writeTeamFile();
        App().SharedFilePath = m_shared;
        m_main->mnuFileSynchronize->setChecked(true);
        QTimer* timer = sharing().tmrShare;

        // Round 0: three ticks leave 0 items and the fourth brings in 1. Round 1: three ticks
        // still leave 1, which equals round, and the fourth merge adds nothing new because the key
        // is already present.
        for (int round = 0; round < 2; ++round) {
            ticks(3);
            QCOMPARE(App().Items->count(), round);
            ticks(1);
            QCOMPARE(App().Items->count(), 1);
            QVERIFY(timer->interval() >= 30000 && timer->interval() <= 59999);
            QVERIFY(timer->isActive());
        }
        QVERIFY(find(incoming));
        // The incoming item's folder is in the window's tree.
        QVERIFY(m_main->FindFolderNode(QStringLiteral("Team")) > 0);
        QCOMPARE(m_main->sbPanelStatus->text(), QString());
        QVERIFY(App().Idle);
    }

    void timerLeavesTheDocumentAlone_data()
    {
        QTest::addColumn<bool>("shareOn");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<int>("windows");
        // Three conditions under which a tick must not touch the document: sharing switched off,
        // Idle false, and an item window open.
        QTest::newRow("sharing off") << false << true << 0;
        QTest::newRow("a modal box is open") << true << false << 0;
        QTest::newRow("an item window is open") << true << true << 1;
    }

    void timerLeavesTheDocumentAlone()
    {
        QFETCH(bool, shareOn);
        QFETCH(bool, idle);
        QFETCH(int, windows);
        writeTeamFile();
        const QByteArray before = ReadBytes(m_shared);
        App().SharedFilePath = m_shared;
        m_main->mnuFileSynchronize->setChecked(shareOn);
        App().Idle = idle;
        App().OpenItemWindows = qint16(windows);
        // Eight ticks cover two full merge cycles, so a skip is tested twice over.
        ticks(8);
        QCOMPARE(App().Items->count(), 0);
        QCOMPARE(ReadBytes(m_shared), before);
        QCOMPARE(App().Idle, idle);
        // The merge itself declines while an item window is open; the timer
        // has gone on to its random interval all the same.
        const bool rescheduled = shareOn && idle;
        // With sharing off or a modal box open, the interval stays at its starting 15000.
        QCOMPARE(sharing().tmrShare->interval() != 15000, rescheduled);
    }

    // Creating a file writes only the items marked for sharing, which become SharedInFile.
    // Withdrawn items are dropped from the document and private ones stay out of the file. The
    // file is then chosen and sharing switched on and saved to settings.
    void createSharedFile()
    {
        const QString marked = addItem(QStringLiteral("Mine"), SharedMarked);
        const QString gone = addItem(QStringLiteral("Withdrawn"), SharedWithdrawn);
        addItem(QStringLiteral("Private"), SharedPrivate);
        // Only the marked item's key remains in the file, so the team item written here must be
        // gone.
        writeTeamFile(); // overwritten: the new file holds this user's items
        m_answer = m_shared;
        m_main->mnuFileCreateShared->trigger();

        QCOMPARE(m_requests.size(), 1);
        QVERIFY(m_requests[0].save);
        QCOMPARE(m_requests[0].proposed, QStringLiteral("Nimbledesk Shared Items"));
        QCOMPARE(m_requests[0].filter, QStringLiteral("Nimbledesk Shared Items (*.nbs)"));
        QCOMPARE(m_idleInDialog, QList<bool> { false });
        QVERIFY(App().Idle);

        QCOMPARE(App().SharedFilePath, m_shared);
        QVERIFY(m_main->mnuFileSynchronize->isChecked());
        QVERIFY(App().Settings.mnuFileSynchronize);
        QCOMPARE(ViewSharedFile(m_shared).keys, QStringList { marked });
        QCOMPARE(find(marked)->ItemShared, qint16(SharedInFile));
        QCOMPARE(find(gone), nullptr);
    }

    // Two failure paths. An empty answer changes nothing and shows no message, while a locked file
    // gives one exclamation box titled Error and leaves the marked item unshared.
    void createSharedFileCancelledOrRefused()
    {
        const QString marked = addItem(QStringLiteral("Mine"), SharedMarked);
        MessageQueue box;
        m_main->mnuFileCreateShared->trigger();
        QCOMPARE(App().SharedFilePath, QString());
        QVERIFY(!m_main->mnuFileSynchronize->isChecked());
        QVERIFY(box.shown.isEmpty());
        QVERIFY(App().Idle);

        // Another participant is rewriting the chosen file right now.
        auto held = TryLockSharedFile(m_shared);
        QVERIFY(held);
        m_answer = m_shared;
        m_main->mnuFileCreateShared->trigger();
        QCOMPARE(box.shown.size(), 1);
        QCOMPARE(box.shown[0].title, QStringLiteral("Error"));
        QCOMPARE(box.shown[0].style, int(vbExclamation));
        QVERIFY(box.shown[0].prompt.endsWith(QStringLiteral(" (1001)")));
        QCOMPARE(App().SharedFilePath, QString());
        QVERIFY(!m_main->mnuFileSynchronize->isChecked());
        QCOMPARE(find(marked)->ItemShared, qint16(SharedMarked));
        QVERIFY(App().Idle);
    }

    // Choosing a file resets every item with any sharing state to SharedPrivate, dated 1990-01-01,
    // so the next merge prefers the file's copies. Items that were already private keep their
    // dates.
    void chooseSharedFile()
    {
        const QString incoming = writeTeamFile(DateToDouble(QDate(2000, 1, 1)));
        const QByteArray before = ReadBytes(m_shared);
        // This document holds a newer copy of the file's item.
        auto mine = MakeSharedItem(incoming, QStringLiteral("My newer copy"), DateToDouble(kNow));
        App().Items->Add(std::move(mine));
        const QString marked = addItem(QStringLiteral("Marked"), SharedMarked);
        const QString gone = addItem(QStringLiteral("Withdrawn"), SharedWithdrawn);
        const QString own = addItem(QStringLiteral("Private"), SharedPrivate);
        const double ownDate = find(own)->ItemDate;

        m_answer = m_shared;
        m_main->mnuFileChooseShared->trigger();
        QCOMPARE(m_requests.size(), 1);
        QVERIFY(!m_requests[0].save);
        QCOMPARE(m_requests[0].filter, QStringLiteral("Nimbledesk Shared Items (*.nbs)"));
        QCOMPARE(m_idleInDialog, QList<bool> { false });
        QVERIFY(App().Idle);

        // The local copy was dated kNow (2024) and the file's copy 2000-01-01; after the reset to
        // 1990 the file's copy is the newer one, so it wins at the fourth tick.
        const double longAgo = DateToDouble(QDate(1990, 1, 1), QTime(0, 0));
        for (const QString& k : { incoming, marked, gone }) {
            QCOMPARE(find(k)->ItemShared, qint16(SharedPrivate));
            QCOMPARE(find(k)->ItemDate, longAgo);
        }
        QCOMPARE(find(own)->ItemDate, ownDate);
        QCOMPARE(App().SharedFilePath, m_shared);
        QVERIFY(m_main->mnuFileSynchronize->isChecked());
        // No merge until the timer's next one; then the file's copy wins.
        QCOMPARE(ReadBytes(m_shared), before);
        ticks(4);
        QCOMPARE(find(incoming)->subject, QStringLiteral("From the team"));
        QCOMPARE(find(incoming)->ItemShared, qint16(SharedInFile));
    }

    // m_answer is empty here, so the dialog's return counts as a cancel.
    void chooseSharedFileCancelled()
    {
        const QString marked = addItem(QStringLiteral("Marked"), SharedMarked);
        const double date = find(marked)->ItemDate;
        m_main->mnuFileChooseShared->trigger();
        QCOMPARE(find(marked)->ItemShared, qint16(SharedMarked));
        QCOMPARE(find(marked)->ItemDate, date);
        QCOMPARE(App().SharedFilePath, QString());
        QVERIFY(App().Idle);
    }

    void shareMyItems_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<bool>("checkedAfter");
        QTest::addColumn<bool>("merges");
        QTest::addColumn<bool>("warns");
        // Rows give the starting check state, whether a file is set, the expected state after the
        // trigger, and whether a merge or a warning follows.
        QTest::newRow("switched on merges at once") << false << true << true << true << false;
        QTest::newRow("switched off") << true << true << false << false << false;
        QTest::newRow("no file: a warning, sharing stays off") << false << false << false << false << true;
    }

    void shareMyItems()
    {
        QFETCH(bool, checked);
        QFETCH(bool, hasFile);
        QFETCH(bool, checkedAfter);
        QFETCH(bool, merges);
        QFETCH(bool, warns);
        writeTeamFile();
        if (hasFile)
            App().SharedFilePath = m_shared;
        // Triggering a checkable action flips it, so a false start means the trigger switches
        // sharing on.
        m_main->mnuFileSynchronize->setChecked(checked);
        MessageQueue box;
        m_main->mnuFileSynchronize->trigger();

        QCOMPARE(m_main->mnuFileSynchronize->isChecked(), checkedAfter);
        QCOMPARE(App().Settings.mnuFileSynchronize, checkedAfter);
        // A merge on switching on happens at once, without any ticks, so the team item is already
        // present.
        QCOMPARE(App().Items->count(), merges ? 1 : 0);
        QCOMPARE(box.shown.size(), warns ? 1 : 0);
        if (warns) {
            QCOMPARE(box.shown[0].prompt,
                QStringLiteral("You must create or choose a shared file in order to use sharing"));
            QCOMPARE(box.shown[0].title, QStringLiteral("Sharing Warning - No shared file specified"));
            QCOMPARE(box.shown[0].style, int(vbExclamation));
        }
        QVERIFY(App().Idle);
    }

    // A merge that adds or reorders rows leaves the selection on the item
    // the user chose, so a Delete pressed just after removes that one.
    void mergeKeepsTheSelection()
    {
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        // The chosen item is private (state 0); the other is already in the file, so a newer copy
        // in the file replaces it.
        const QString chosen = addItem(QStringLiteral("m chosen"), 0);
        const QString other = addItem(QStringLiteral("z other"), SharedInFile);
        m_main->LoadList();
        const int chosenRow = App().Items->IndexToListRow(App().Items->FindByKey(chosen));
        QTest::mouseClick(m_main->ListView1->viewport(), Qt::LeftButton, {},
            m_main->ListView1->visualRect(m_main->ListModel->index(chosenRow - 1, kColumnSubject)).center());
        QCOMPARE(m_main->SelectedItemKey(), chosen);

        // A new item sorting first, and the other item edited by a partner
        // so that it moves in front of the chosen one.
        auto incoming = MakeSharedItem(QStringLiteral("7000070000700007000070000"), QStringLiteral("a new"), 45000.5);
        incoming->Project = QString(kProjectAllFolders);
        incoming->priority = QString(kKindCritical);
        // Dated one past the clock's current time, so this copy is newer than the local one and
        // its subject wins.
        auto edited = MakeSharedItem(other, QStringLiteral("b renamed elsewhere"), Clock::nowDouble() + 1);
        edited->Project = QString(kProjectAllFolders);
        QVERIFY(WriteBytes(m_shared, SharedImage({ incoming.get(), edited.get() })));
        App().SharedFilePath = m_shared;
        m_main->mnuFileSynchronize->setChecked(true);
        ticks(4);
        QCOMPARE(App().Items->count(), 3);
        QCOMPARE(find(other)->subject, QStringLiteral("b renamed elsewhere"));
        QCOMPARE(m_main->SelectedItemKey(), chosen);

        m_main->ListView1->setFocus();
        // Delete acts on the current selection, so it must remove the chosen item and neither of
        // the merged ones.
        QTest::keyClick(m_main->ListView1, Qt::Key_Delete);
        QVERIFY(!find(chosen));
        QVERIFY(find(incoming->ItemKey));
        QVERIFY(find(other));
    }

    // Undo of a removal lasts until the next merge: a withdrawal partners
    // have seen is never half undone.
    void mergeEndsUndo()
    {
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        writeTeamFile();
        App().SharedFilePath = m_shared;
        m_main->mnuFileSynchronize->setChecked(true);
        // Deleting an item already in the file does not remove it; it marks it withdrawn with
        // ItemShared set to -1 so that partners see the withdrawal.
        const QString mine = addItem(QStringLiteral("withdrawn"), SharedInFile);
        m_main->LoadList();
        m_main->SelectListRow(App().Items->IndexToListRow(App().Items->FindByKey(mine)));
        m_main->ListView1->setFocus();
        QTest::keyClick(m_main->ListView1, Qt::Key_Delete);
        QCOMPARE(find(mine)->ItemShared, qint16(-1));
        QVERIFY(m_main->mnuEditUndo->isEnabled());
        ticks(4);
        // The merge has published the withdrawal, so undo is disabled.
        QVERIFY(!m_main->mnuEditUndo->isEnabled());
        m_main->UndoDelete();
        // An undo after the merge must not restore the item: it is either gone or still withdrawn.
        QVERIFY(!find(mine) || find(mine)->ItemShared == -1);
    }

    // A file with a header this build cannot read is refused without being rewritten. Both the
    // immediate merge on switching on and the merge at the fourth tick report an error, which
    // gives two "Sharing error" boxes.
    void newerFileIsRefused()
    {
        const QByteArray newer("\x57\x00\x00\x00\x00\x00", 6);
        QVERIFY(WriteBytes(m_shared, newer));
        App().SharedFilePath = m_shared;
        QString statusWhileShown;
        QStringList titles;
        // Records each title and the status text at the moment the box is shown, and answers OK.
        SetMessageHandler([&](const QString&, int, const QString& title) {
            titles.append(title);
            statusWhileShown = m_main->sbPanelStatus->text();
            return int(vbOK);
        });
        m_main->mnuFileSynchronize->trigger();
        ticks(4);
        SetMessageHandler({});
        QCOMPARE(titles, (QStringList { QStringLiteral("Sharing error"), QStringLiteral("Sharing error") }));
        QCOMPARE(statusWhileShown, QStringLiteral("Updating shared items..."));
        // Once the boxes are dismissed, the status text is cleared again and Idle is restored.
        QCOMPARE(m_main->sbPanelStatus->text(), QString());
        QCOMPARE(ReadBytes(m_shared), newer);
        QVERIFY(App().Idle);
    }
};

// QTEST_MAIN builds the application and runs each private slot as a test; the moc include is
// needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestSharingCommands)
#include "test_sharing_commands.moc"
