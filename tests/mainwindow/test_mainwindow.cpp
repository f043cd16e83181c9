/*
 * Drives the main window end to end with Qt Test, covering the folder tree, view labels, filter,
 * item list model, column widths, layout and stored settings, and checks the state a user would
 * see. Before each test slot, init creates a fresh temporary data home and a window opened at the
 * fixed instant kNow; after it, cleanup destroys both in reverse order and resets the shared
 * application flags and the clock. The helpers add items directly to App().Items, and the tests
 * expect the list to follow without an explicit reload. answerQuery arms a zero-delay timer that
 * fills in and closes the next modal rename box, and MessageQueue captures message boxes so tests
 * can read their prompt, title and style and choose the answer.
 */
#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "app/core/modDates.h"
#include "app/frmProgress.h"
#include "app/frmQuery.h"
#include "integration/frmTray.h"
#include "mainwindow/ClickLabel.h"
#include "mainwindow/FolderTree.h"
#include "mainwindow/ItemListModel.h"
#include "mainwindow/MainSurface.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/Twips.h"
#include "mainwindow/frmMain.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

// Registers the step type with the meta-type system, so QTest::addColumn<Step> and QFETCH can
// store lambdas as row data in draggedWidthsSurviveReloads_data.
Q_DECLARE_METATYPE(std::function<void(frmMain&)>)

#include <functional>
#include <memory>

namespace {
// The instant handed to OpenTestMainWindow in init. It gives "today", "Yesterday" and the
// date-view boundaries a fixed reference, so results do not depend on the real clock.
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0, 0));

// Returns the day number of kNow's date in the double form that DateStart holds. addDated adds
// whole days to this value.
double today()
{
    return DateToDouble(kNow.date());
}

// Adds an item that is a task filed in kProjectAllFolders unless told otherwise. ItemKey is set to
// the subject so tests can find it with FindByKey. Ownership passes to App().Items through Add,
// and the list reacts to that call. The returned raw pointer is only for adjusting fields
// afterwards.
clsItem* addItem(const QString& subject, const QString& project = QString(kProjectAllFolders),
    const QString& kind = QString(kKindTask))
{
    auto it = std::make_unique<clsItem>();
    it->subject = subject;
    it->Project = project;
    it->priority = kind;
    it->ItemKey = subject;
    clsItem* raw = it.get();
    App().Items->Add(std::move(it));
    return raw;
}

// Adds a dated task: HasDate is set and DateStart is today() + days + 0.5, so the start falls at
// midday of the chosen day. With days = -7 the value is today() - 6.5, a week before kNow, which
// keeps it clear of any day boundary when views compare by day.
clsItem* addDated(const QString& subject, int days, const QString& project = QString(kProjectAllFolders))
{
    auto it = std::make_unique<clsItem>();
    it->subject = subject;
    it->Project = project;
    it->priority = QString(kKindTask);
    it->HasDate = 1;
    it->DateStart = today() + days + 0.5;
    it->ItemKey = subject;
    clsItem* raw = it.get();
    App().Items->Add(std::move(it));
    return raw;
}

using Step = std::function<void(frmMain&)>;

// Clicks the widget the toolbar shows for the action registered under key. If the key is unknown
// or the action has no widget, QVERIFY marks the test failed and returns from this helper only.
void clickToolbar(frmMain& w, const QString& key)
{
    QAction* a = w.ToolbarButtons->button(key);
    QWidget* b = a ? w.Toolbar1->widgetForAction(a) : nullptr;
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Drags the right edge of a column's header by dx pixels, as the user does.
void dragColumnEdge(frmMain& w, int column, int dx)
{
    QHeaderView* h = w.ListView1->horizontalHeader();
    QWidget* vp = h->viewport();
    const int y = h->height() / 2;
    // Starts on the last pixel inside the section, which is where the header's resize handle lies,
    // at half the header height.
    const QPoint from(h->sectionViewportPosition(column) + h->sectionSize(column) - 1, y);
    const QPoint to = from + QPoint(dx, 0);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
    // QTest::mouseMove carries no held button, so the move is built by hand with Qt::LeftButton in
    // the buttons state and sent straight to the viewport. The header then sees a drag rather than
    // a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), vp->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);
}

// Answers the next modal frmQuery: OK with text, or Cancel.
void answerQuery(bool ok, const QString& text, bool* idleWhileOpen = nullptr)
{
    // The callback runs once the event loop turns, which happens inside the modal box the caller
    // opens right after arming it. It checks the box's title and label, and checks that the whole
    // preset name is selected. It records App().Idle while the box is up, then sets the text and
    // presses Command1 for OK or Command2 for Cancel.
    QTimer::singleShot(0, qApp, [ok, text, idleWhileOpen] {
        auto* q = qobject_cast<frmQuery*>(QApplication::activeModalWidget());
        QVERIFY(q);
        QCOMPARE(q->windowTitle(), QStringLiteral("Rename Folder"));
        QCOMPARE(q->Label1->text(), QStringLiteral("New folder name:"));
        QCOMPARE(q->Text1->selectedText(), q->Text1->text());
        if (idleWhileOpen)
            *idleWhileOpen = App().Idle;
        q->Text1->setText(text);
        (ok ? q->Command1 : q->Command2)->click();
    });
}
}

// Each private slot is one test case. A slot ending in _data fills the table for the slot of the
// same name, which then runs once per row. m_home and m_main live for exactly one slot, between
// init and cleanup.
class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The data home is created before the window is opened, and cleanup destroys them in the
    // reverse order.
    void init()
    {
        m_home = std::make_unique<TempDataHome>();
        m_main = OpenTestMainWindow(kNow);
        QVERIFY(m_main->isVisible());
    }
    // The window goes first, then App().Running is cleared and the clock reset, and the data home
    // goes last. This leaves the next init nothing from this test.
    void cleanup()
    {
        m_main.reset();
        App().Running = false;
        Clock::reset();
        m_home.reset();
    }

    // A new document has the three fixed folders, with node 1 (My Folders) selected, expanded and
    // current in the tree, and no rows or progress window. tmrCaptions_Timer is called directly so
    // the status panel text is checked without waiting for the timer.
    void newDocumentShowsTheFixedFoldersAndNoRows()
    {
        frmMain& w = *m_main;
        QCOMPARE(w.Folders().count(), 3);
        QCOMPARE(w.Folders().SelectedKey(), QStringLiteral("My Folders"));
        QVERIFY(w.Folders().node(1).expanded);
        QVERIFY(w.tvFolders->currentIndex() == w.tvFolders->folderModel()->indexOf(1));
        QCOMPARE(w.lblHeading->text(), QStringLiteral("Folder view of My Folders"));
        QCOMPARE(w.ListModel->rowCount(), 0);
        QVERIFY(!w.findChild<frmProgress*>());
        w.tmrCaptions_Timer();
        QCOMPARE(w.sbPanelCount->text(), QStringLiteral("0 of 0 items shown"));
        // The Calendar view blanks the count panel, hides the list and shows cmdNext. Returning to
        // the Folder view hides cmdNext again.
        w.lblView_Click(ViewCalendar);
        w.tmrCaptions_Timer();
        QCOMPARE(w.sbPanelCount->text(), QString());
        QVERIFY(w.ListView1->isHidden());
        QVERIFY(!w.cmdNext->isHidden());
        w.lblView_Click(ViewFolder);
        QVERIFY(w.cmdNext->isHidden());
    }

    // NewFolder names each folder with the first free name in the whole tree, not just among its
    // siblings. The third folder is "New Folder3" even though it sits under My Folders, beside
    // "New Folder" and not beside "New Folder2".
    void newFolderPicksAFreeName()
    {
        frmMain& w = *m_main;
        w.NewFolder(); // "New Folder" under My Folders
        w.SelectFolder(w.FindFolderNode(QStringLiteral("New Folder")));
        w.NewFolder(); // "New Folder2" under it
        w.SelectFolder(1);
        // The label adds a subfolder straight away; no name is asked for.
        w.lblFolderAdd_Click();
        const int third = w.FindFolderNode(QStringLiteral("New Folder3"));
        QVERIFY(third > 0);
        QCOMPARE(w.ParentFolderKey(third), QStringLiteral("My Folders"));
        QCOMPARE(w.ParentFolderKey(w.FindFolderNode(QStringLiteral("New Folder2"))), QStringLiteral("New Folder"));
        // The selection stays on the parent; no name is asked for.
        QCOMPARE(w.Folders().Selected(), 1);
    }

    // Each row gives the label to click, the folder to select, the expected error prompt, and the
    // expected value of the box style under the 0x70 mask. The delete rows expect a different
    // masked value from the add and rename rows.
    void folderLabelRefusals_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::newRow("new under agenda") << "lblFolderAdd" << "My Agenda"
                                          << "You cannot create a subfolder for the 'My Agenda' folder." << 48;
        QTest::newRow("new under favorites") << "lblFolderAdd" << "My Favorites"
                                             << "You cannot create a subfolder for the 'My Favorites' folder."
                                             << 48;
        QTest::newRow("rename my folders") << "lblFolderRename" << "My Folders"
                                           << "The 'My Folders' folder cannot be renamed." << 48;
        QTest::newRow("rename agenda") << "lblFolderRename" << "My Agenda"
                                       << "The 'My Agenda' folder cannot be renamed." << 48;
        QTest::newRow("delete favorites") << "lblFolderDelete" << "My Favorites"
                                          << "The 'My Favorites' folder cannot be deleted." << 16;
        QTest::newRow("delete my folders") << "lblFolderDelete" << "My Folders"
                                           << "You cannot delete a folder containing subfolders." << 16;
        QTest::newRow("delete a parent") << "lblFolderDelete" << "Parent"
                                         << "You cannot delete a folder containing subfolders." << 16;
    }
    // Each refusal shows exactly one error box. Neither the folder count nor the selected folder
    // changes.
    void folderLabelRefusals()
    {
        QFETCH(QString, label);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QFETCH(int, icon);
        frmMain& w = *m_main;
        // The tree: My Folders > Parent > New Folder2.
        w.NewFolder();
        w.SelectFolder(w.FindFolderNode(QStringLiteral("New Folder")));
        w.NewFolder();
        w.SelectFolder(w.FindFolderNode(QStringLiteral("New Folder")));
        answerQuery(true, QStringLiteral("Parent"));
        w.RenameFolder();
        // Five nodes: the three fixed folders plus Parent and New Folder2.
        QCOMPARE(w.Folders().count(), 5);

        MessageQueue box;
        w.SelectFolder(w.FindFolderNode(folder));
        // The actual ClickLabel is clicked, found by its object name, so the test covers the
        // label's connection and not only its handler.
        QTest::mouseClick(w.findChild<ClickLabel*>(label), Qt::LeftButton);
        QCOMPARE(box.shown.size(), 1);
        QCOMPARE(box.shown[0].prompt, message);
        QCOMPARE(box.shown[0].title, QStringLiteral("Error"));
        // Only the bits under 0x70 are compared, so the button part of the style plays no role
        // here.
        QCOMPARE(box.shown[0].style & 0x70, icon);
        // The error box must be shown while App().Idle is false.
        QVERIFY(!box.shown[0].idleWhileShown);
        QCOMPARE(w.Folders().count(), 5);
        QCOMPARE(w.Folders().SelectedKey(), folder);
    }

    // While App().OpenItemWindows is nonzero, every folder command does nothing and shows no
    // message. This holds for the three labels and for the Delete key on the tree. The popup
    // entries are disabled, and the folder labels turn grey on the next captions tick.
    void folderCommandsWaitForItemWindows()
    {
        frmMain& w = *m_main;
        w.NewFolder();
        // Node 4 is the first user folder, numbered after the three fixed ones.
        w.SelectFolder(4);
        MessageQueue box;
        App().OpenItemWindows = 1;
        w.lblFolderAdd_Click();
        w.lblFolderRename_Click();
        w.lblFolderDelete_Click();
        QTest::keyClick(w.tvFolders, Qt::Key_Delete);
        QVERIFY(box.shown.isEmpty());
        QCOMPARE(w.Folders().count(), 4);
        w.UpdateFoldersPopup();
        QVERIFY(!w.mnuFoldersNewSubfolder->isEnabled());
        QVERIFY(!w.mnuFoldersRename->isEnabled());
        QVERIFY(!w.mnuFoldersDelete->isEnabled());
        // The labels turn grey meanwhile.
        w.tmrCaptions_Timer();
        QCOMPARE(w.lblFolderAdd->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        QCOMPARE(w.lblFolderDelete->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        // Once the count is back at zero, the next tick restores the labels' white text.
        App().OpenItemWindows = 0;
        w.tmrCaptions_Timer();
        QCOMPARE(w.lblFolderAdd->palette().color(QPalette::WindowText), QColor(Qt::white));
    }

    // Expected enable states of the three popup entries for each kind of folder. "New Folder" has
    // a child and so cannot be deleted. "New Folder2" is a leaf and allows all three entries.
    void popupOffersWhatIsAllowed_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("newOn");
        QTest::addColumn<bool>("renameOn");
        QTest::addColumn<bool>("deleteOn");
        QTest::newRow("my folders") << "My Folders" << true << false << false;
        QTest::newRow("my agenda") << "My Agenda" << false << false << false;
        QTest::newRow("my favorites") << "My Favorites" << false << false << false;
        QTest::newRow("parent") << "New Folder" << true << true << false;
        QTest::newRow("leaf") << "New Folder2" << true << true << true;
    }
    // The popup always holds exactly three actions, whatever is allowed. UpdateFoldersPopup sets
    // their enabled state from the selected folder.
    void popupOffersWhatIsAllowed()
    {
        QFETCH(QString, folder);
        QFETCH(bool, newOn);
        QFETCH(bool, renameOn);
        QFETCH(bool, deleteOn);
        frmMain& w = *m_main;
        w.NewFolder();
        w.SelectFolder(4);
        w.NewFolder();
        w.SelectFolder(w.FindFolderNode(folder));
        w.UpdateFoldersPopup();
        QCOMPARE(w.mnuFoldersPopup->actions().size(), 3);
        QCOMPARE(w.mnuFoldersNewSubfolder->text(), QStringLiteral("New Folder"));
        QCOMPARE(w.mnuFoldersNewSubfolder->isEnabled(), newOn);
        QCOMPARE(w.mnuFoldersRename->isEnabled(), renameOn);
        QCOMPARE(w.mnuFoldersDelete->isEnabled(), deleteOn);
    }

    // Each name must be refused when renaming Alpha. The list covers its own name, a name already
    // used deeper in the tree, the reserved names, an empty name and a name of spaces only.
    void renameRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("own name") << "Alpha";
        QTest::newRow("a folder elsewhere in the tree") << "Deep";
        QTest::newRow("my agenda") << "My Agenda";
        QTest::newRow("all folders") << "All Folders";
        QTest::newRow("my folders") << "My Folders";
        QTest::newRow("my favorites") << "My Favorites";
        QTest::newRow("empty") << "";
        QTest::newRow("spaces only") << "   ";
    }
    // Builds My Folders > Alpha > Deep and puts an item in Alpha with ItemDate 5. A refused rename
    // must leave the folder, the item's Project and its ItemDate untouched, and must show one
    // critical error box naming the rejected text.
    void renameRefusals()
    {
        QFETCH(QString, name);
        frmMain& w = *m_main;
        w.NewFolder();
        w.SelectFolder(4);
        answerQuery(true, QStringLiteral("Alpha"));
        w.RenameFolder();
        w.NewFolder();
        w.SelectFolder(w.FindFolderNode(QStringLiteral("New Folder")));
        answerQuery(true, QStringLiteral("Deep"));
        w.RenameFolder();
        clsItem* item = addItem(QStringLiteral("kept"), QStringLiteral("Alpha"));
        item->ItemDate = 5;

        MessageQueue box;
        w.SelectFolder(w.FindFolderNode(QStringLiteral("Alpha")));
        answerQuery(true, name);
        w.lblFolderRename_Click();
        QCOMPARE(box.shown.size(), 1);
        QCOMPARE(box.shown[0].prompt, QStringLiteral("You cannot rename the folder to '") + name + QLatin1Char('\''));
        QCOMPARE(box.shown[0].title, QStringLiteral("Error"));
        QCOMPARE(box.shown[0].style & 0x70, int(vbCritical));
        QVERIFY(w.FindFolderNode(QStringLiteral("Alpha")) > 0);
        QCOMPARE(item->Project, QStringLiteral("Alpha"));
        QCOMPARE(item->ItemDate, 5.0);
        // App().Idle must be restored after the refused rename.
        QVERIFY(App().Idle);
    }

    // Renaming moves the items filed directly in the folder to the new name and stamps their
    // ItemDate with Clock::nowDouble(). Items in the child folder keep their Project and date, and
    // the child is reparented under the new name.
    void renameMovesTheFolderItems()
    {
        frmMain& w = *m_main;
        w.NewFolder();
        w.SelectFolder(4);
        w.NewFolder(); // New Folder2 under New Folder
        clsItem* inA = addItem(QStringLiteral("a"), QStringLiteral("New Folder"));
        clsItem* inChild = addItem(QStringLiteral("b"), QStringLiteral("New Folder2"));
        inA->ItemDate = 1;
        inChild->ItemDate = 1;

        // Cancel changes nothing.
        MessageQueue box;
        // The rename box is answered with Cancel, so the typed text is never used.
        answerQuery(false, QStringLiteral("Ignored"));
        w.RenameFolder();
        QCOMPARE(w.Folders().SelectedKey(), QStringLiteral("New Folder"));
        QVERIFY(box.shown.isEmpty());

        bool idleWhileOpen = true;
        // idleWhileOpen starts true so the check below shows that App().Idle really was false
        // while the box was open.
        answerQuery(true, QStringLiteral("Projects"), &idleWhileOpen);
        w.RenameFolder();
        QVERIFY(!idleWhileOpen);
        QVERIFY(App().Idle);
        QVERIFY(box.shown.isEmpty());
        QCOMPARE(w.Folders().SelectedKey(), QStringLiteral("Projects"));
        QCOMPARE(w.FindFolderNode(QStringLiteral("New Folder")), -1);
        QCOMPARE(inA->Project, QStringLiteral("Projects"));
        QCOMPARE(inA->ItemDate, Clock::nowDouble());
        QCOMPARE(inChild->Project, QStringLiteral("New Folder2"));
        QCOMPARE(inChild->ItemDate, 1.0);
        QCOMPARE(w.ParentFolderKey(w.FindFolderNode(QStringLiteral("New Folder2"))), QStringLiteral("Projects"));
        QCOMPARE(w.lblHeading->text(), QStringLiteral("Folder view of Projects"));
        // Items added later into the renamed folder show in it.
        addItem(QStringLiteral("c"), QStringLiteral("Projects"));
        QCOMPARE(w.ListModel->rowCount(), 2);
        QCOMPARE(w.ListModel->itemAtRow(1)->subject, QStringLiteral("c"));
    }

    // One row with sharing off and one with it on. The shared item is treated differently only
    // when sharing is on.
    void deleteFolderDeletesOrWithdrawsItsItems_data()
    {
        QTest::addColumn<bool>("shareOn");
        QTest::newRow("sharing off") << false;
        QTest::newRow("sharing on") << true;
    }
    // Four items: three in New Folder (one marked shared) and one in New Folder2. A No answer
    // keeps everything. Yes removes the folder and moves the selection to its next sibling, New
    // Folder2.
    void deleteFolderDeletesOrWithdrawsItsItems()
    {
        QFETCH(bool, shareOn);
        frmMain& w = *m_main;
        w.NewFolder();
        w.NewFolder(); // New Folder, New Folder2 under My Folders
        w.mnuFileSynchronize->setChecked(shareOn);
        addItem(QStringLiteral("private 1"), QStringLiteral("New Folder"));
        addItem(QStringLiteral("private 2"), QStringLiteral("New Folder"));
        addItem(QStringLiteral("shared"), QStringLiteral("New Folder"))->ItemShared = 1;
        addItem(QStringLiteral("elsewhere"), QStringLiteral("New Folder2"));
        w.SelectFolder(w.FindFolderNode(QStringLiteral("New Folder")));

        MessageQueue box;
        box.answer(vbNo);
        w.lblFolderDelete_Click();
        QCOMPARE(box.shown.size(), 1);
        QCOMPARE(box.shown[0].prompt,
            QStringLiteral("Are you sure you want to delete the 'New Folder' folder and all the items in it?"));
        QCOMPARE(box.shown[0].title, QStringLiteral("Delete Folder"));
        // The confirmation box combines Yes/No, the critical style and a second default button, so
        // pressing Enter does not delete.
        QCOMPARE(box.shown[0].style, int(vbYesNo | vbCritical | vbDefaultButton2));
        QCOMPARE(App().Items->count(), 4);
        QVERIFY(w.FindFolderNode(QStringLiteral("New Folder")) > 0);

        box.answer(vbYes);
        w.lblFolderDelete_Click();
        QCOMPARE(w.FindFolderNode(QStringLiteral("New Folder")), -1);
        QCOMPARE(w.Folders().SelectedKey(), QStringLiteral("New Folder2"));
        QCOMPARE(w.lblHeading->text(), QStringLiteral("Folder view of New Folder2"));
        clsItems& items = *App().Items;
        // With sharing off only "elsewhere" remains, giving 1. With sharing on the shared item
        // also stays, giving 2.
        QCOMPARE(items.count(), shareOn ? 2 : 1);
        QCOMPARE(items.FindByKey(QStringLiteral("private 1")), -1);
        // FindByKey returns a 1-based position and -1 when nothing matches, so a found item gives
        // a value above zero.
        QVERIFY(items.FindByKey(QStringLiteral("elsewhere")) > 0);
        if (shareOn) {
            // With sharing on, the shared item is withdrawn rather than removed. It moves to All
            // Folders, is marked done, has ItemShared set to -1 and has ItemDate stamped with now.
            clsItem* withdrawn = items.Item(items.FindByKey(QStringLiteral("shared")));
            QCOMPARE(withdrawn->Project, QStringLiteral("All Folders"));
            QCOMPARE(withdrawn->Done, qint16(1));
            QCOMPARE(withdrawn->ItemShared, qint16(-1));
            QCOMPARE(withdrawn->ItemDate, Clock::nowDouble());
        }
    }

    // Delete on My Folders does nothing and, unlike the delete label, shows no message. On a
    // folder with a child it shows the subfolder refusal. On the leaf, with Yes pre-answered, it
    // deletes the folder.
    void deleteKey()
    {
        frmMain& w = *m_main;
        w.NewFolder();
        w.SelectFolder(4);
        w.NewFolder();
        MessageQueue box;
        w.SelectFolder(1);
        QTest::keyClick(w.tvFolders, Qt::Key_Delete);
        QVERIFY(box.shown.isEmpty());
        w.SelectFolder(4);
        QTest::keyClick(w.tvFolders, Qt::Key_Delete);
        QCOMPARE(box.lastPrompt(), QStringLiteral("You cannot delete a folder containing subfolders."));
        QCOMPARE(w.Folders().count(), 5);
        w.SelectFolder(5);
        box.answer(vbYes);
        QTest::keyClick(w.tvFolders, Qt::Key_Delete);
        QCOMPARE(w.Folders().count(), 4);
        // No next sibling: My Folders takes the selection.
        QCOMPARE(w.Folders().Selected(), 1);
    }

    // The marker is the drag text and the target is the folder under the pointer. Items may land
    // on My Favorites and user folders. Folders may land on My Folders, on themselves or on a
    // sibling, but not on the other fixed folders or their own descendants. Any other text is
    // never accepted.
    void dropRules_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("item on my folders") << "_ItemDrag" << "My Folders" << false;
        QTest::newRow("item on my agenda") << "_ItemDrag" << "My Agenda" << false;
        QTest::newRow("item on my favorites") << "_ItemDrag" << "My Favorites" << true;
        QTest::newRow("item on a folder") << "_ItemDrag" << "Child" << true;
        QTest::newRow("folder on my folders") << "_FolderDrag" << "My Folders" << true;
        QTest::newRow("folder on my agenda") << "_FolderDrag" << "My Agenda" << false;
        QTest::newRow("folder on my favorites") << "_FolderDrag" << "My Favorites" << false;
        QTest::newRow("folder on its child") << "_FolderDrag" << "Child" << false;
        QTest::newRow("folder on its grandchild") << "_FolderDrag" << "Grandchild" << false;
        QTest::newRow("folder on itself") << "_FolderDrag" << "Parent" << true;
        QTest::newRow("folder on a sibling") << "_FolderDrag" << "Sibling" << true;
        QTest::newRow("other text") << "hello" << "Sibling" << false;
    }
    // The dragged folder is the selected one, Parent, as left by buildDragTree. FolderDropAllowed
    // is checked directly first.
    void dropRules()
    {
        QFETCH(QString, marker);
        QFETCH(QString, target);
        QFETCH(bool, allowed);
        frmMain& w = *m_main;
        buildDragTree(w);
        const int t = w.FindFolderNode(target);
        QVERIFY(t > 0);
        QCOMPARE(FolderDropAllowed(w.Folders(), marker, t, w.Folders().Selected()), allowed);

        // The same answer reaches the widget as drop feedback.
        FolderTree* tree = w.tvFolders;
        const QRect r = tree->visualRect(tree->folderModel()->indexOf(t));
        QVERIFY(r.isValid());
        QMimeData mime;
        mime.setText(marker);
        QDragEnterEvent enter(r.center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        // Drag-enter accepts any text starting with an underscore; the folder rule is applied only
        // on move.
        QCOMPARE(enter.isAccepted(), marker.startsWith(QLatin1Char('_')));
        QDragMoveEvent move(r.center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &move);
        const bool accepted = move.isAccepted();
        // The model's dropTarget is the highlighted node, or -1 when the move was refused.
        const int highlighted = tree->folderModel()->dropTarget();
        // Leaving ends the synthetic drag, so no stale drop target outlives this window.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(tree->viewport(), &leave);
        // The comparisons come after the leave event, so a failing comparison still leaves no
        // highlight behind.
        QCOMPARE(accepted, allowed);
        QCOMPARE(highlighted, allowed ? t : -1);
        QCOMPARE(tree->folderModel()->dropTarget(), -1);
    }

    // Drops act on the item selected in the list. A drop on My Favorites sets WebDefault and
    // stamps ItemDate without moving the item. A drop on My Agenda changes nothing. A drop on a
    // user folder moves the item and stamps ItemDate.
    void itemDrops()
    {
        frmMain& w = *m_main;
        buildDragTree(w);
        w.SelectFolder(1);
        clsItem* item = addItem(QStringLiteral("movable"), QStringLiteral("Sibling"));
        item->ItemDate = 1;
        w.SelectListRow(1);

        w.tvFolders_Drop(QStringLiteral("_ItemDrag"), w.FindFolderNode(QStringLiteral("My Favorites")));
        QCOMPARE(item->WebDefault, qint16(1));
        QCOMPARE(item->Project, QStringLiteral("Sibling"));
        QCOMPARE(item->ItemDate, Clock::nowDouble());

        item->ItemDate = 1;
        w.tvFolders_Drop(QStringLiteral("_ItemDrag"), w.FindFolderNode(QStringLiteral("My Agenda")));
        QCOMPARE(item->Project, QStringLiteral("Sibling"));
        QCOMPARE(item->ItemDate, 1.0);

        w.SelectListRow(1);
        w.tvFolders_Drop(QStringLiteral("_ItemDrag"), w.FindFolderNode(QStringLiteral("Child")));
        QCOMPARE(item->Project, QStringLiteral("Child"));
        QCOMPARE(item->ItemDate, Clock::nowDouble());

        // Without a selected item nothing happens.
        w.ListView1->clearSelection();
        w.tvFolders_Drop(QStringLiteral("_ItemDrag"), w.FindFolderNode(QStringLiteral("Sibling")));
        QCOMPARE(item->Project, QStringLiteral("Child"));
    }

    // A folder drop moves the selected folder with its whole subtree. Folder names do not change,
    // so the items inside keep their Project. A drop on its own descendant or on itself leaves the
    // tree as it was.
    void folderDrops()
    {
        frmMain& w = *m_main;
        buildDragTree(w);
        const int parent = w.FindFolderNode(QStringLiteral("Parent"));
        // On its own descendant: refused, nothing moves.
        w.tvFolders_Drop(QStringLiteral("_FolderDrag"), w.FindFolderNode(QStringLiteral("Grandchild")));
        QCOMPARE(w.ParentFolderKey(parent), QStringLiteral("My Folders"));
        // On itself: nothing.
        w.tvFolders_Drop(QStringLiteral("_FolderDrag"), parent);
        QCOMPARE(w.ParentFolderKey(parent), QStringLiteral("My Folders"));
        // On a sibling: moves with its subtree; item folders stay.
        clsItem* item = addItem(QStringLiteral("deep"), QStringLiteral("Grandchild"));
        w.tvFolders_Drop(QStringLiteral("_FolderDrag"), w.FindFolderNode(QStringLiteral("Sibling")));
        QCOMPARE(w.ParentFolderKey(w.FindFolderNode(QStringLiteral("Parent"))), QStringLiteral("Sibling"));
        QCOMPARE(w.ParentFolderKey(w.FindFolderNode(QStringLiteral("Grandchild"))), QStringLiteral("Child"));
        QCOMPARE(item->Project, QStringLiteral("Grandchild"));
        QCOMPARE(w.Folders().SelectedKey(), QStringLiteral("Parent"));
        // Back on My Folders: a top user folder again.
        w.tvFolders_Drop(QStringLiteral("_FolderDrag"), 1);
        QCOMPARE(w.ParentFolderKey(w.FindFolderNode(QStringLiteral("Parent"))), QStringLiteral("My Folders"));
        // My Agenda may go under a user folder.
        w.SelectFolder(w.FindFolderNode(QStringLiteral("My Agenda")));
        w.tvFolders_Drop(QStringLiteral("_FolderDrag"), w.FindFolderNode(QStringLiteral("Sibling")));
        QCOMPARE(w.ParentFolderKey(w.FindFolderNode(QStringLiteral("My Agenda"))), QStringLiteral("Sibling"));
    }

    // Expected subjects in list order for each view. Today takes overdue, today and undated items.
    // Week adds "in 6" but not "in 7". Month adds "in 7" but not "in 28". Done shows only the
    // finished item. Contacts and Webs each show one item from the Elsewhere folder.
    void viewsThroughTheLabels_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("folder") << int(ViewFolder)
                                << strings({ "overdue", "today", "in 6", "in 7", "in 28", "undated" });
        QTest::newRow("today") << int(ViewToday) << strings({ "overdue", "today", "undated" });
        QTest::newRow("week") << int(ViewWeek) << strings({ "overdue", "today", "in 6", "undated" });
        QTest::newRow("month") << int(ViewMonth) << strings({ "overdue", "today", "in 6", "in 7", "undated" });
        QTest::newRow("done") << int(ViewDone) << strings({ "finished" });
        QTest::newRow("contacts") << int(ViewContacts) << strings({ "pager only" });
        QTest::newRow("webs") << int(ViewWebs) << strings({ "site" });
    }
    // Two items share the subject "pager only": the done one must not appear, and the other is the
    // expected Contacts row. The contact and the site are moved into Elsewhere so they stay out of
    // the date views' expected lists.
    void viewsThroughTheLabels()
    {
        QFETCH(int, view);
        QFETCH(QStringList, rows);
        frmMain& w = *m_main;
        addDated(QStringLiteral("overdue"), -7);
        addDated(QStringLiteral("today"), 0);
        addDated(QStringLiteral("in 6"), 6);
        addDated(QStringLiteral("in 7"), 7);
        addDated(QStringLiteral("in 28"), 28);
        addItem(QStringLiteral("undated"));
        addDated(QStringLiteral("finished"), -1)->Done = 1;
        auto pager = std::make_unique<clsItem>();
        pager->subject = QStringLiteral("pager only");
        pager->priority = QString(kKindContact);
        pager->ContactPhonePager = QStringLiteral("555");
        pager->Done = 1;
        App().Items->Add(std::move(pager)); // done: never in Contacts
        clsItem* contact = addItem(QStringLiteral("pager only"));
        contact->ContactPhonePager = QStringLiteral("555");
        addItem(QStringLiteral("site"), QString(kProjectAllFolders), QString(kKindWeb));
        // Contacts and sites also show in the date views; keep the lists short.
        for (int r = App().Items->count(); r >= 1; --r) {
            clsItem* it = App().Items->Item(r);
            if (it->subject == QLatin1String("pager only") || it->subject == QLatin1String("site"))
                it->Project = QStringLiteral("Elsewhere");
        }
        // Creating a folder and renaming it to Elsewhere gives the Project set above a matching
        // node 4 in the tree.
        w.NewFolder();
        answerQuery(true, QStringLiteral("Elsewhere"));
        w.SelectFolder(4);
        w.RenameFolder();
        // Contacts and sites live in their own folder; the date items are
        // filed everywhere and dated, so My Agenda shows them and "undated".
        w.SelectFolder(view == ViewContacts || view == ViewWebs ? 4 : 2);

        // lblView is indexed by view - 1, so view numbers start at 1.
        QTest::mouseClick(w.lblView[static_cast<size_t>(view - 1)], Qt::LeftButton);
        QCOMPARE(w.FindView(), ViewName(view));
        QStringList shown;
        for (int r = 0; r < w.ListModel->rowCount(); ++r)
            shown << w.ListModel->itemAtRow(r)->subject;
        QCOMPARE(shown, rows);
        // The check column of the first row is checked only in the Done view.
        QCOMPARE(w.ListModel->data(w.ListModel->index(0, kColumnCheck), Qt::CheckStateRole).toInt(),
            int(view == ViewDone ? Qt::Checked : Qt::Unchecked));
        // The current label is black, the others blue.
        QCOMPARE(w.lblView[static_cast<size_t>(view - 1)]->palette().color(QPalette::Window), QColor(0, 0, 0));
        // view % 9 is the label after the current one, wrapping from the ninth to the first, so it
        // is never the current label.
        QCOMPARE(w.lblView[static_cast<size_t>(view % 9)]->palette().color(QPalette::Window), QColor(0, 0, 255));
        QVERIFY(w.lblHeading->text().startsWith(ViewName(view) + QStringLiteral(" view of ")));
    }

    // An undated item shows in My Agenda only when it is filed in All Folders. The same kind of
    // item filed in New Folder is left out.
    void undatedItemsInAgendaOnlyWhenUnfiled()
    {
        frmMain& w = *m_main;
        w.NewFolder();
        addItem(QStringLiteral("everywhere"));
        addItem(QStringLiteral("filed"), QStringLiteral("New Folder"));
        w.SelectFolder(w.FindFolderNode(QStringLiteral("My Agenda")));
        QCOMPARE(w.ListModel->rowCount(), 1);
        QCOMPARE(w.ListModel->itemAtRow(0)->subject, QStringLiteral("everywhere"));
    }

    // The subfolders option makes the folder view include items from child folders and adds "and
    // subfolders" to the heading. Triggering the option again drops those items.
    void subfolderItemsFollowTheOption()
    {
        frmMain& w = *m_main;
        w.NewFolder();
        w.SelectFolder(4);
        w.NewFolder(); // New Folder2 inside New Folder
        addItem(QStringLiteral("in child"), QStringLiteral("New Folder2"));
        addItem(QStringLiteral("unfiled"));
        w.SelectFolder(4);
        QCOMPARE(w.ListModel->rowCount(), 1);
        w.mnuOptionsSubfolders->trigger();
        QCOMPARE(w.ListModel->rowCount(), 2);
        QCOMPARE(w.lblHeading->text(), QStringLiteral("Folder view of New Folder and subfolders"));
        w.mnuOptionsSubfolders->trigger();
        QCOMPARE(w.ListModel->rowCount(), 1);
    }

    // "alpha" matches through its work e-mail address with different case, and "Boss@Acme meeting"
    // matches through its subject. "beta" matches only through its Project and is filtered out, so
    // the folder name is not searched.
    void filterReloadsAtTheNextTick()
    {
        frmMain& w = *m_main;
        clsItem* a = addItem(QStringLiteral("alpha"));
        a->ContactEmailWork = QStringLiteral("BOSS@ACME.example");
        addItem(QStringLiteral("beta"), QStringLiteral("boss@acme folder"));
        addItem(QStringLiteral("gamma"));
        QCOMPARE(w.ListModel->rowCount(), 3);

        // Turning the filter on with no text changes the layout only.
        const int listTop = w.ListView1->geometry().top();
        w.mnuOptionsFilter->trigger();
        QVERIFY(w.mnuOptionsFilter->isChecked());
        QVERIFY(!w.frmFilters->isHidden());
        QCOMPARE(w.ListModel->rowCount(), 3);
        QCOMPARE(w.lblHeading->text(), QStringLiteral("Folder view of My Folders"));
        // The list must move down by the filter frame's height plus 20 twips. The 15-twip
        // tolerance allows for rounding between pixels and twips.
        const int pushed = PixelsToTwipsY(&w, w.ListView1->geometry().top() - listTop);
        QVERIFY(std::abs(pushed - (PixelsToTwipsY(&w, w.frmFilters->height()) + 20)) <= 15);

        // Typing only sets FilterPending. The list reloads on a later filter tick.
        QTest::keyClicks(w.TextFilter, QStringLiteral("boss@acme"));
        QVERIFY(w.FilterPending);
        QCOMPARE(w.ListModel->rowCount(), 3); // typing never reloads
        // A modal step holds the reload back.
        App().Idle = false;
        w.tmrFilter_Timer();
        QCOMPARE(w.ListModel->rowCount(), 3);
        App().Idle = true;
        // The timer's timeout signal is invoked, so the slot connected to it is tested rather than
        // a direct call.
        QVERIFY(QMetaObject::invokeMethod(w.tmrFilter, "timeout"));
        QVERIFY(!w.FilterPending);
        QCOMPARE(w.ListModel->rowCount(), 1);
        QCOMPARE(w.ListModel->itemAtRow(0)->subject, QStringLiteral("alpha"));
        QCOMPARE(w.lblHeading->text(), QStringLiteral("Folder view of My Folders, filtered by 'boss@acme'"));
        QVERIFY(!w.QuietLoad);

        // Items added while filtering are judged by the filter.
        addItem(QStringLiteral("delta"));
        QCOMPARE(w.ListModel->rowCount(), 1);
        addItem(QStringLiteral("Boss@Acme meeting"));
        QCOMPARE(w.ListModel->rowCount(), 2);

        // Turning the filter off hides the frame, shows all five items and puts the list back at
        // its original top.
        w.mnuOptionsFilter->trigger();
        QVERIFY(w.frmFilters->isHidden());
        QCOMPARE(w.ListModel->rowCount(), 5);
        QCOMPARE(w.ListView1->geometry().top(), listTop);
    }

    // The application-wide event filter records each frmProgress as it is shown, as "title|label".
    // It returns false so the event still reaches the window. The 3000 items are added with
    // Append.
    void progressWindowOnlyForLongLoads()
    {
        frmMain& w = *m_main;
        struct ShownProgress : QObject
        {
            QStringList seen;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Show) {
                    if (auto* p = qobject_cast<frmProgress*>(o))
                        seen << p->windowTitle() + QLatin1Char('|') + p->Label1->text();
                }
                return false;
            }
        } watch;
        qApp->installEventFilter(&watch);
        for (int i = 0; i < 3000; ++i) {
            auto it = std::make_unique<clsItem>();
            it->subject = QStringLiteral("item %1").arg(i);
            App().Items->Append(std::move(it));
        }
        // With the default ProgressDelayMs this load is quick enough that no window appears.
        w.LoadList(); // quick: no window
        QVERIFY(watch.seen.isEmpty());
        w.ProgressDelayMs = 0; // every load counts as long
        // QuietLoad suppresses the window for one load and is cleared by it. App().Starting also
        // suppresses it. Only the last load shows the window, once, and closes it before
        // returning.
        w.QuietLoad = true;
        w.LoadList();
        QVERIFY(watch.seen.isEmpty());
        QVERIFY(!w.QuietLoad);
        App().Starting = true;
        w.LoadList();
        QVERIFY(watch.seen.isEmpty());
        App().Starting = false;
        w.LoadList();
        QCOMPARE(watch.seen, QStringList { QStringLiteral("Search|Finding items...") });
        QVERIFY(!w.findChild<frmProgress*>()); // closed again
        QCOMPARE(w.ListModel->rowCount(), 3000);
        qApp->removeEventFilter(&watch);
    }

    // Moving down with the keyboard selects New Folder, which reloads the list and the heading
    // without any click.
    void keyboardSelectionReloads()
    {
        frmMain& w = *m_main;
        w.NewFolder();
        addItem(QStringLiteral("filed"), QStringLiteral("New Folder"));
        addItem(QStringLiteral("elsewhere"), QStringLiteral("Other"));
        w.tvFolders->setFocus();
        QCOMPARE(w.Folders().Selected(), 1);
        QCOMPARE(w.ListModel->rowCount(), 2);
        QTest::keyClick(w.tvFolders, Qt::Key_Down);
        QCOMPARE(w.Folders().SelectedKey(), QStringLiteral("New Folder"));
        QCOMPARE(w.lblHeading->text(), QStringLiteral("Folder view of New Folder"));
        QCOMPARE(w.ListModel->rowCount(), 1);
    }

    // Widths are kept per layout and per stored setting. The Folder width set to 90 px in the
    // Folder layout follows that column to index 10 in the Contacts layout and back. Each layout's
    // Subject column uses its own setting, with a minimum in twips.
    void columnWidthsPerLayout()
    {
        frmMain& w = *m_main;
        QHeaderView* h = w.ListView1->horizontalHeader();
        QVERIFY(w.ListView1->isColumnHidden(kColumnShare)); // sharing off: width 0
        // The Subject column fills the free width, never below its stored one.
        QVERIFY(h->sectionSize(kColumnSubject) >= TwipsToPixelsX(&w, 3000));
        h->resizeSection(kColumnSubject, 250);
        h->resizeSection(6, 90); // Folder
        w.lblView_Click(ViewContacts);
        QCOMPARE(w.ListModel->columnCount(), 11);
        QCOMPARE(w.ListModel->headerData(10, Qt::Horizontal).toString(), QStringLiteral("Folder"));
        QVERIFY(h->sectionSize(kColumnSubject) >= TwipsToPixelsX(&w, 1500));
        QCOMPARE(h->sectionSize(10), 90);
        h->resizeSection(kColumnSubject, 60);
        w.lblView_Click(ViewWebs);
        QCOMPARE(w.ListModel->headerData(4, Qt::Horizontal).toString(), QStringLiteral("URL"));
        QVERIFY(h->sectionSize(kColumnSubject) >= TwipsToPixelsX(&w, 4000));
        w.lblView_Click(ViewToday);
        QCOMPARE(h->sectionSize(6), 90);
        w.lblView_Click(ViewContacts);
        // StoreSettings writes pixel widths back as twips: 250 px for the normal subject, 60 px
        // for the contact subject and 90 px for the folder.
        QCOMPARE(App().ColumnWidths[WidthSubject], qint16(PixelsToTwipsX(&w, 250)));
        QCOMPARE(App().ColumnWidths[WidthContactSubject], qint16(PixelsToTwipsX(&w, 60)));
        QCOMPARE(App().ColumnWidths[WidthFolder], qint16(PixelsToTwipsX(&w, 90)));

        // With sharing on, the share column appears at 250 twips after the next load.
        w.mnuFileSynchronize->setChecked(true);
        w.LoadList();
        QVERIFY(!w.ListView1->isColumnHidden(kColumnShare));
        QCOMPARE(h->sectionSize(kColumnShare), TwipsToPixelsX(&w, 250));
    }

    // At 1400 pixels the Subject column takes the width the other columns
    // leave; their widths and the stored Subject width stay as they were.
    void subjectFillsTheList_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("subjectSetting");
        QTest::newRow("normal") << int(ViewFolder) << int(WidthSubject);
        QTest::newRow("contacts") << int(ViewContacts) << int(WidthContactSubject);
        QTest::newRow("webs") << int(ViewWebs) << int(WidthWebSubject);
    }
    // At 1400 px the visible sections add up to exactly the viewport width. Subject is wider than
    // its stored width, and the first text column keeps the width computed by ColumnWidthTwips.
    // After narrowing the window, StoreSettings still leaves every stored width as it was, so the
    // fill is never written back.
    void subjectFillsTheList()
    {
        QFETCH(int, view);
        QFETCH(int, subjectSetting);
        frmMain& w = *m_main;
        addItem(QStringLiteral("Server certificate expires on the first of the month, renew it"));
        w.resize(1400, w.height());
        QTRY_COMPARE(w.width(), 1400);
        w.lblView_Click(view);
        QHeaderView* h = w.ListView1->horizontalHeader();
        const auto stored = App().ColumnWidths;
        int total = 0;
        for (int c = 0; c < h->count(); ++c) {
            if (!w.ListView1->isColumnHidden(c))
                total += h->sectionSize(c);
        }
        QCOMPARE(total, w.ListView1->viewport()->width());
        // stored is indexed by the row's setting, so each layout is compared with its own Subject
        // setting.
        QVERIFY(h->sectionSize(kColumnSubject) > TwipsToPixelsX(&w, stored[static_cast<size_t>(subjectSetting)]));
        QCOMPARE(h->sectionSize(kColumnFirstText), TwipsToPixelsX(&w, ColumnWidthTwips(w.ListModel->columns()[kColumnFirstText], stored)));
        // The last column ends inside the list: nothing is clipped.
        const int last = h->count() - 1;
        QVERIFY(h->sectionViewportPosition(last) + h->sectionSize(last) <= w.ListView1->viewport()->width());
        // Narrower again: the fill follows the window.
        const int wide = h->sectionSize(kColumnSubject);
        w.resize(1100, w.height());
        // QTRY waits for the resize to reach the header before comparing widths.
        QTRY_VERIFY(h->sectionSize(kColumnSubject) < wide);
        w.StoreSettings();
        QCOMPARE(App().ColumnWidths, stored);
    }

    // A document's widths come back unchanged from a load and a save when
    // nobody touched them: no drift from rounding twips to pixels and back.
    void storedWidthsRoundTrip_data()
    {
        QTest::addColumn<int>("twips");
        QTest::newRow("1300") << 1300;
        QTest::newRow("101") << 101;
        QTest::newRow("1") << 1;
        QTest::newRow("32767") << 32767;
        QTest::newRow("1507") << 1507;
    }
    // Four settings get the row's value. Three rounds of ApplySettings, a view change (Contacts in
    // round 1) and StoreSettings must each give back exactly the stored array. The rows include
    // the qint16 limit 32767 and the smallest value, 1.
    void storedWidthsRoundTrip()
    {
        QFETCH(int, twips);
        frmMain& w = *m_main;
        for (int setting : { int(WidthDate), int(WidthTime), int(WidthFolder), int(WidthName) })
            App().ColumnWidths[static_cast<size_t>(setting)] = static_cast<qint16>(twips);
        const auto stored = App().ColumnWidths;
        for (int round = 0; round < 3; ++round) {
            w.ApplySettings();
            w.lblView_Click(round == 1 ? ViewContacts : ViewFolder);
            w.StoreSettings();
            QCOMPARE(App().ColumnWidths, stored);
        }
    }

    // A stored 0 reads as the layout's default width; a column dragged
    // towards nothing keeps a handle to bring it back.
    void columnsNeverVanish()
    {
        frmMain& w = *m_main;
        App().ColumnWidths[WidthDate] = 0;
        w.LoadList();
        QHeaderView* h = w.ListView1->horizontalHeader();
        QVERIFY(!w.ListView1->isColumnHidden(kColumnFirstText));
        QCOMPARE(h->sectionSize(kColumnFirstText), TwipsToPixelsX(&w, 1500));

        dragColumnEdge(w, kColumnFirstText + 1, -400);
        QVERIFY(h->sectionSize(kColumnFirstText + 1) >= 16);
        w.StoreSettings();
        QVERIFY(App().ColumnWidths[WidthTime] > 0);
        w.LoadList();
        QVERIFY(!w.ListView1->isColumnHidden(kColumnFirstText + 1));
        QVERIFY(h->sectionSize(kColumnFirstText + 1) >= 16);
    }

    // Every reload keeps the widths the user dragged just before it.
    void draggedWidthsSurviveReloads_data()
    {
        QTest::addColumn<Step>("reload");
        QTest::newRow("Find button") << Step([](frmMain& w) { clickToolbar(w, QStringLiteral("Find")); });
        QTest::newRow("Subfolders button")
            << Step([](frmMain& w) { clickToolbar(w, QStringLiteral("Subfolders")); });
        QTest::newRow("folder by keyboard") << Step([](frmMain& w) {
            w.tvFolders->setFocus();
            QTest::keyClick(w.tvFolders, Qt::Key_Down);
        });
        QTest::newRow("view label") << Step([](frmMain& w) {
            QTest::mouseClick(w.lblView[ViewToday - 1], Qt::LeftButton);
            QTest::mouseClick(w.lblView[ViewFolder - 1], Qt::LeftButton);
        });
    }
    // The first text column is dragged 37 px wider. The width must survive the reload unchanged
    // and be stored as the matching twips in WidthDate.
    void draggedWidthsSurviveReloads()
    {
        QFETCH(Step, reload);
        frmMain& w = *m_main;
        QHeaderView* h = w.ListView1->horizontalHeader();
        const int before = h->sectionSize(kColumnFirstText);
        dragColumnEdge(w, kColumnFirstText, 37);
        const int dragged = h->sectionSize(kColumnFirstText);
        QCOMPARE(dragged, before + 37);
        reload(w);
        QCOMPARE(h->sectionSize(kColumnFirstText), dragged);
        w.StoreSettings();
        QCOMPARE(App().ColumnWidths[WidthDate], qint16(PixelsToTwipsX(&w, dragged)));
    }

    // Panel 2 follows the rows as they change, without waiting for a tick.
    void itemCountFollowsTheRows()
    {
        frmMain& w = *m_main;
        w.tmrCaptions->stop();
        QCOMPARE(w.sbPanelCount->text(), QStringLiteral("0 of 0 items shown"));
        addItem(QStringLiteral("one"));
        addItem(QStringLiteral("two"));
        QCOMPARE(w.sbPanelCount->text(), QStringLiteral("2 of 2 items shown"));
        addItem(QStringLiteral("elsewhere"), QStringLiteral("Other"));
        w.SelectFolder(w.FindFolderNode(QStringLiteral("My Agenda")));
        w.LoadList();
        const int rows = w.ListModel->rowCount();
        // How many of the three items My Agenda shows is taken from the model, so only the format
        // and the total are pinned here.
        QCOMPARE(w.sbPanelCount->text(), QStringLiteral("%1 of 3 items shown").arg(rows));
        w.SelectFolder(1);
        w.LoadList();
        QCOMPARE(w.sbPanelCount->text(), QStringLiteral("3 of 3 items shown"));
        w.SelectListRow(1);
        w.ListView1->setFocus();
        QTest::keyClick(w.ListView1, Qt::Key_Delete);
        QCOMPARE(w.sbPanelCount->text(), QStringLiteral("2 of 2 items shown"));
        w.lblView_Click(ViewCalendar);
        QCOMPARE(w.sbPanelCount->text(), QString());
    }

    // The separator before the hidden "Startup In System Tray" shows; the one
    // after it stays hidden.
    void optionsMenuSeparators()
    {
        frmMain& w = *m_main;
        QMenu* m = w.mnuOptions;
        m->popup(w.mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(m));
        const QRect styles = m->actionGeometry(w.mnuOptionsStyles);
        const QRect share = m->actionGeometry(w.mnuFileSynchronize);
        QVERIFY(styles.isValid() && share.isValid());
        int between = 0;
        for (QAction* a : m->actions()) {
            const QRect g = m->actionGeometry(a);
            if (a->isSeparator() && g.isValid() && g.height() > 0 && g.top() >= styles.bottom() && g.bottom() <= share.top())
                ++between;
        }
        QCOMPARE(between, 1);
        QVERIFY(!w.mnuOptionsMinimized->isVisible());
        m->close();
    }

    // Rows are in date order: "due", one day back, comes first and shows "Yesterday". A due
    // warning makes the subject and date bold and colours column 0. Notes text, sharing and the
    // subject each add an icon. The critical item that is not yet due is bold only in the subject.
    // An empty subject shows as a single space.
    void rowsCarryTheItem()
    {
        frmMain& w = *m_main;
        clsItem* c = addDated(QStringLiteral("due"), -1);
        c->priority = QString(kKindWarning);
        c->RichString = QStringLiteral("{\\rtf1 some notes}");
        c->ItemShared = 1;
        clsItem* later = addDated(QStringLiteral("later"), 3);
        later->priority = QString(kKindCritical);
        addItem(QString()); // empty subject
        ItemListModel& m = *w.ListModel;
        QCOMPARE(m.data(m.index(0, kColumnSubject)).toString(), QStringLiteral("due"));
        QCOMPARE(m.data(m.index(0, 4)).toString(), QStringLiteral("Yesterday"));
        QVERIFY(m.data(m.index(0, kColumnSubject), Qt::FontRole).value<QFont>().bold());
        QVERIFY(m.data(m.index(0, 4), Qt::FontRole).value<QFont>().bold());
        QCOMPARE(m.data(m.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(160, 0, 0));
        QVERIFY(!m.data(m.index(0, kColumnNotes), Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!m.data(m.index(0, kColumnShare), Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!m.data(m.index(0, kColumnSubject), Qt::DecorationRole).value<QIcon>().isNull());
        // Critical but not due: only the subject is bold.
        QCOMPARE(m.data(m.index(1, kColumnSubject)).toString(), QStringLiteral("later"));
        QVERIFY(m.data(m.index(1, kColumnSubject), Qt::FontRole).value<QFont>().bold());
        QVERIFY(!m.data(m.index(1, 4), Qt::FontRole).value<QFont>().bold());
        QVERIFY(m.data(m.index(1, kColumnNotes), Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(m.data(m.index(2, kColumnSubject)).toString(), QStringLiteral(" "));

        // Webs: the password is masked, its text on demand.
        c->WebPassword = QStringLiteral("hunter2");
        c->WebURL = QStringLiteral("example.org");
        w.lblView_Click(ViewWebs);
        QCOMPARE(m.rowCount(), 1);
        QVERIFY(!m.data(m.index(0, 6)).toString().contains(QStringLiteral("hunter2")));
        QCOMPARE(m.data(m.index(0, 6), Qt::ToolTipRole).toString(), QStringLiteral("hunter2"));
    }

    // A batch (a shared file's new items) rebuilds the list once, leaves the
    // selection where one Add after another would, and hands an in-place
    // subject edit under way to its item before the rows go.
    void batchOfItemsReloadsTheListOnce()
    {
        frmMain& w = *m_main;
        // The model tester checks model consistency on every signal while this test runs.
        QAbstractItemModelTester tester(w.ListModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
        addItem(QStringLiteral("m editing"));
        w.SelectListRow(1);
        const QModelIndex cell = w.ListModel->index(0, kColumnSubject);
        w.ListView1->edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(w.ListView1->indexWidget(cell));
        QVERIFY(editor);
        editor->setText(QStringLiteral("m edited"));

        QSignalSpy resets(w.ListModel, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(w.ListModel, &QAbstractItemModel::rowsInserted);
        std::vector<std::unique_ptr<clsItem>> batch;
        for (int i = 0; i < 30; ++i) {
            auto it = std::make_unique<clsItem>();
            it->subject = QStringLiteral("batch %1").arg(i, 2, 10, QLatin1Char('0'));
            it->ItemKey = it->subject;
            it->priority = QString(kKindTask);
            // Done items stay out of the Folder view; the last one of all is one.
            it->Done = static_cast<qint16>(i % 3 == 2 ? 1 : 0);
            it->Project = QString(kProjectAllFolders);
            batch.push_back(std::move(it));
        }
        App().Items->AddBatch(std::move(batch));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserts.count(), 0);
        QCOMPARE(w.ListModel->rowCount(), 21);
        // "batch 28" is the last visible one added.
        QCOMPARE(w.FindFirstSelectedRow(), 20);
        QCOMPARE(w.ListModel->itemAtRow(19)->subject, QStringLiteral("batch 28"));
        // QTRY waits until the open editor's text has been committed to its item.
        QTRY_COMPARE(App().Items->Item(App().Items->FindByKey(QStringLiteral("m editing")))->subject,
            QStringLiteral("m edited"));

        // A batch of hidden items leaves the rows and the selection alone.
        std::vector<std::unique_ptr<clsItem>> hidden;
        for (int i = 0; i < 20; ++i) {
            auto it = std::make_unique<clsItem>();
            it->subject = QStringLiteral("hidden %1").arg(i);
            it->priority = QString(kKindTask);
            it->Done = 1;
            hidden.push_back(std::move(it));
        }
        // A batch made only of done items neither resets the model nor moves the selection from
        // row 3.
        w.SelectListRow(3);
        App().Items->AddBatch(std::move(hidden));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(w.ListModel->rowCount(), 21);
        QCOMPARE(w.FindFirstSelectedRow(), 3);
    }

    // New rows are inserted in subject order and the new row is selected. With b, d, c added, c is
    // selected at 1-based row 2. A done item stays out of the Folder view.
    void listFollowsTheCollection()
    {
        frmMain& w = *m_main;
        QAbstractItemModelTester tester(w.ListModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
        addItem(QStringLiteral("b"));
        addItem(QStringLiteral("d"));
        addItem(QStringLiteral("c"));
        QCOMPARE(w.FindFirstSelectedRow(), 2); // the new row is selected
        auto done = std::make_unique<clsItem>();
        done->subject = QStringLiteral("done one");
        done->HasDate = 1;
        done->DateStart = today() + 0.5;
        done->Done = 1;
        App().Items->Add(std::move(done));
        QCOMPARE(w.ListModel->rowCount(), 3);
        addItem(QStringLiteral("a"));
        QCOMPARE(w.FindFirstSelectedRow(), 1);
        QStringList shown;
        for (int r = 0; r < w.ListModel->rowCount(); ++r)
            shown << w.ListModel->itemAtRow(r)->subject;
        QCOMPARE(shown, (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") }));

        // Removing the last row selects the new last row.
        App().Items->Remove(w.ListModel->indexOfRow(3));
        QCOMPARE(w.ListModel->rowCount(), 3);
        QCOMPARE(w.FindFirstSelectedRow(), 3);

        // The check box marks the item done; it leaves the Folder view.
        QVERIFY(w.ListModel->setData(w.ListModel->index(0, kColumnCheck), Qt::Checked, Qt::CheckStateRole));
        QTRY_COMPARE(w.ListModel->rowCount(), 2);
        w.lblView_Click(ViewDone);
        QCOMPARE(w.ListModel->rowCount(), 2);
        const int row = w.ListModel->itemAtRow(0)->subject == QLatin1String("a") ? 0 : 1;
        QCOMPARE(w.ListModel->itemAtRow(row)->ItemDate, Clock::nowDouble());
        // And back: not done, no warning.
        w.ListModel->itemAtRow(row)->xReminder = QStringLiteral("15 Minutes");
        QVERIFY(w.ListModel->setData(w.ListModel->index(row, kColumnCheck), Qt::Unchecked, Qt::CheckStateRole));
        QTRY_COMPARE(w.ListModel->rowCount(), 1);
        w.lblView_Click(ViewFolder);
        clsItem* a = App().Items->Item(App().Items->FindByKey(QStringLiteral("a")));
        QCOMPARE(a->Done, qint16(0));
        QCOMPARE(a->xReminder, QStringLiteral("No Warning"));

        // Removing the only visible row leaves nothing selected.
        w.lblView_Click(ViewDone);
        QCOMPARE(w.ListModel->rowCount(), 1);
        // With the only row removed, FindFirstSelectedRow returns -1.
        App().Items->Remove(w.ListModel->indexOfRow(0));
        QCOMPARE(w.ListModel->rowCount(), 0);
        QCOMPARE(w.FindFirstSelectedRow(), -1);

        // A new document: the list lets go of the old collection.
        w.lblView_Click(ViewFolder);
        // After DoNewFile the list is empty and follows the new collection, so a fresh Add appears
        // in it.
        w.DoNewFile();
        QCOMPARE(w.ListModel->rowCount(), 0);
        addItem(QStringLiteral("fresh"));
        QCOMPARE(w.ListModel->rowCount(), 1);
    }

    // An urgents tick bolds a folder holding a critical item and also its collapsed ancestor, but
    // not My Agenda. A tick while App().Idle is false changes nothing. Once the item is done, the
    // next tick clears both. An item dated yesterday bolds its folder and My Agenda.
    void boldFoldersWithinOneTick()
    {
        frmMain& w = *m_main;
        w.NewFolder();
        w.SelectFolder(4);
        w.NewFolder(); // New Folder2 in New Folder
        const QModelIndex parentIndex = w.tvFolders->folderModel()->indexOf(4);
        w.tvFolders->collapse(parentIndex);
        clsItem* fire = addItem(QStringLiteral("fire"), QStringLiteral("New Folder2"), QString(kKindCritical));
        auto bold = [&w](const QString& key) {
            const QModelIndex i = w.tvFolders->folderModel()->indexOf(w.FindFolderNode(key));
            return i.data(Qt::FontRole).value<QFont>().bold();
        };
        QVERIFY(!bold(QStringLiteral("New Folder")));
        QVERIFY(QMetaObject::invokeMethod(w.tmrUrgents, "timeout"));
        QVERIFY(bold(QStringLiteral("New Folder2")));
        QVERIFY(bold(QStringLiteral("New Folder"))); // collapsed ancestor
        QVERIFY(!bold(QStringLiteral("My Agenda")));

        // Nothing happens while a modal step is open.
        fire->Done = 1;
        App().Idle = false;
        QVERIFY(QMetaObject::invokeMethod(w.tmrUrgents, "timeout"));
        QVERIFY(bold(QStringLiteral("New Folder2")));
        App().Idle = true;
        QVERIFY(QMetaObject::invokeMethod(w.tmrUrgents, "timeout"));
        QVERIFY(!bold(QStringLiteral("New Folder2")));
        QVERIFY(!bold(QStringLiteral("New Folder")));

        addDated(QStringLiteral("yesterday"), -1, QStringLiteral("New Folder"));
        QVERIFY(QMetaObject::invokeMethod(w.tmrUrgents, "timeout"));
        QVERIFY(bold(QStringLiteral("New Folder")));
        QVERIFY(bold(QStringLiteral("My Agenda")));
    }

    // The window cannot shrink below its minimum width. The visible quick-link labels split the
    // heading's width equally, with 25-twip gaps. Without captions, the tree and list reach down
    // near the surface bottom. The splitter keeps the list's left edge between 2000 and 4000
    // twips.
    void layout()
    {
        frmMain& w = *m_main;
        // Below the minimum the window snaps back.
        w.resize(300, 200);
        QCOMPARE(w.width(), w.minimumWidth());
        QVERIFY(w.minimumWidth() >= TwipsToPixelsX(&w, 11200 - 120));

        auto twipsX = [&w](int px) { return PixelsToTwipsX(&w, px); };
        // Six default captions share the heading's width with 25-twip gaps.
        const QRect heading = w.lblHeading->geometry();
        QList<QRect> links;
        for (ClickLabel* l : w.lblLink) {
            if (!l->isHidden())
                links << l->geometry();
        }
        QCOMPARE(links.size(), 6);
        QCOMPARE(links.first().left(), heading.left());
        QVERIFY(std::abs(links.last().right() - heading.right()) <= 2);
        for (int i = 1; i < links.size(); ++i) {
            QVERIFY(std::abs(links[i].width() - links[0].width()) <= 1);
            QVERIFY(std::abs(twipsX(links[i].left() - links[i - 1].right() - 1) - 25) <= 15);
        }
        const int treeBottomWithLinks = w.tvFolders->geometry().bottom();

        // Three captions: three equal buttons in button order.
        App().Settings.quickLinkCaptions
            = QStringList { QString(), QStringLiteral("B"), QString(), QString(), QStringLiteral("E"), QString(),
                  QString(), QStringLiteral("H"), QString(), QString() };
        w.ApplySettings();
        QVERIFY(w.lblLink[0]->isHidden());
        QVERIFY(w.lblLink[1]->geometry().left() < w.lblLink[4]->geometry().left());
        QVERIFY(w.lblLink[4]->geometry().left() < w.lblLink[7]->geometry().left());
        QVERIFY(std::abs(w.lblLink[1]->width() - w.lblLink[7]->width()) <= 1);
        QCOMPARE(w.lblLink[1]->geometry().left(), heading.left());

        // No captions: tree and list reach down to just above the status bar.
        App().Settings.quickLinkCaptions = QStringList(10, QString());
        w.ApplySettings();
        const int surfaceBottom = w.Surface->height();
        QVERIFY(w.tvFolders->geometry().bottom() > treeBottomWithLinks);
        QVERIFY(std::abs(PixelsToTwipsY(&w, surfaceBottom - w.tvFolders->geometry().bottom() - 1) - 25) <= 15);
        QVERIFY(std::abs(PixelsToTwipsY(&w, surfaceBottom - w.ListView1->geometry().bottom() - 1) - 10) <= 15);

        // The splitter: the list's left edge stays between 2000 and 4000 twips.
        auto drag = [&w](int fromTwips, int toTwips) {
            const int y = w.ListView1->geometry().center().y();
            const QPoint from(TwipsToPixelsX(&w, fromTwips), y);
            QTest::mousePress(w.Surface, Qt::LeftButton, Qt::NoModifier, from);
            QMouseEvent move(QEvent::MouseMove, QPointF(TwipsToPixelsX(&w, toTwips), y),
                w.Surface->mapToGlobal(QPointF(TwipsToPixelsX(&w, toTwips), y)), Qt::NoButton, Qt::LeftButton,
                Qt::NoModifier);
            QCoreApplication::sendEvent(w.Surface, &move);
            QTest::mouseRelease(w.Surface, Qt::LeftButton, Qt::NoModifier, QPoint(TwipsToPixelsX(&w, toTwips), y));
        };
        // The drag starts 40 twips left of the list edge, inside the gap. Dragging to 100 twips
        // clamps at 2000, and dragging to 9000 clamps at 4000.
        w.SetListLeft(3000);
        drag(3000 - 40, 100);
        QCOMPARE(w.ListLeft(), 2000);
        QVERIFY(!w.SplitterDragging);
        QCOMPARE(w.ListView1->geometry().left(), TwipsToPixelsX(&w, 2000));
        drag(2000 - 40, 9000);
        QCOMPARE(w.ListLeft(), 4000);
        // A press away from the gap is no drag.
        drag(6000, 2500);
        QCOMPARE(w.ListLeft(), 4000);
        // The tree ends 75 twips before the list's left edge, within one pixel.
        QVERIFY(std::abs(w.tvFolders->geometry().right() + 1 - TwipsToPixelsX(&w, 4000 - 75)) <= 1);

        // The view labels share the list's width.
        const QRect first = w.lblView[0]->geometry();
        const QRect last = w.lblView[8]->geometry();
        QCOMPARE(first.left(), w.ListView1->geometry().left());
        QVERIFY(std::abs(last.right() - w.ListView1->geometry().right()) <= 2);
        QCOMPARE(w.lblFolderAdd->geometry().top(), first.top());
    }

    // StoreSettings captures the view, splitter position, filter text and switch, a quick-link
    // caption, the two user folders with their parents, and the selected node 5. A new frmMain
    // given those settings restores all of them, including the filtered heading.
    void settingsRoundTrip()
    {
        frmMain& w = *m_main;
        w.NewFolder();
        w.SelectFolder(4);
        w.NewFolder();
        w.SelectFolder(w.FindFolderNode(QStringLiteral("New Folder2")));
        w.lblView_Click(ViewContacts);
        w.SetListLeft(3300);
        w.mnuOptionsFilter->trigger();
        w.TextFilter->setText(QStringLiteral("needle"));
        w.lblLink[2]->setText(QStringLiteral("Mail"));
        w.StoreSettings();
        const DocumentSettings s = App().Settings;
        QCOMPARE(s.view, qint16(ViewContacts));
        QCOMPARE(s.listLeft, 3300);
        QCOMPARE(s.TextFilter, QStringLiteral("needle"));
        QVERIFY(s.mnuOptionsFilter);
        QCOMPARE(s.quickLinkCaptions.value(2), QStringLiteral("Mail"));
        QCOMPARE(int(s.folders.size()), 2);
        QCOMPARE(s.folders[1].parent, QStringLiteral("New Folder"));
        QCOMPARE(s.selected, 5);

        // The old window is destroyed before the new one is created, and the settings are
        // reassigned after it, so only the stored copy carries state across.
        m_main.reset();
        m_main = std::make_unique<frmMain>();
        App().Settings = s;
        frmMain& again = *m_main;
        again.ApplySettings();
        QCOMPARE(again.FindView(), QStringLiteral("Contacts"));
        QCOMPARE(again.ListLeft(), 3300);
        QCOMPARE(again.TextFilter->text(), QStringLiteral("needle"));
        QCOMPARE(again.Folders().SelectedKey(), QStringLiteral("New Folder2"));
        QCOMPARE(again.lblHeading->text(),
            QStringLiteral("Contacts view of New Folder2, filtered by 'needle'"));
        QCOMPARE(again.lblLink[2]->text(), QStringLiteral("Mail"));
    }

private:
    // My Folders > Parent > Child > Grandchild; My Folders > Sibling; Parent selected.
    static void buildDragTree(frmMain& w)
    {
        w.SelectFolder(1);
        // The two new folders under My Folders are named New Folder and New Folder2. They are
        // renamed Sibling and Parent, which frees the name "New Folder" for the next two.
        w.NewFolder();
        w.NewFolder();
        w.SelectFolder(w.FindFolderNode(QStringLiteral("New Folder2")));
        answerQuery(true, QStringLiteral("Sibling"));
        w.RenameFolder();
        w.SelectFolder(w.FindFolderNode(QStringLiteral("New Folder")));
        answerQuery(true, QStringLiteral("Parent"));
        w.RenameFolder();
        // Each NewFolder under the selected folder takes the freed name "New Folder" again, which
        // is then renamed Child and then Grandchild.
        w.NewFolder();
        w.SelectFolder(w.FindFolderNode(QStringLiteral("New Folder")));
        answerQuery(true, QStringLiteral("Child"));
        w.RenameFolder();
        w.NewFolder();
        w.SelectFolder(w.FindFolderNode(QStringLiteral("New Folder")));
        answerQuery(true, QStringLiteral("Grandchild"));
        w.RenameFolder();
        // Parent is left selected, so it is the folder that a _FolderDrag drop moves.
        w.SelectFolder(w.FindFolderNode(QStringLiteral("Parent")));
    }

    // Per-test state: the temporary data home and the window under test, both replaced by each
    // init and released by cleanup.
    std::unique_ptr<TempDataHome> m_home;
    std::unique_ptr<frmMain> m_main;
};

// QTEST_MAIN supplies main with a QApplication and runs every private slot. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
