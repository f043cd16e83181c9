/*
 * Drives the main window's item commands through every way a user reaches them (menus, toolbar
 * buttons, the item pop-up, keys, drag and drop, in-place editing and item editors) and checks the
 * effect on the shared item collection held by App(). Each test starts from init(), which gives a
 * fresh temporary data home, a main window whose clock is pinned to kNow, an empty clipboard and a
 * shell opener that records URLs instead of opening them; cleanup() undoes all of that in reverse
 * so no state crosses tests. Message boxes are captured and answered through MessageQueue, and
 * digest() snapshots every relevant field so "nothing changed" can be checked as one string
 * comparison. Data-driven tests pair a _data slot, whose rows hold Command lambdas that perform
 * one user action on the window, with a body that sets up items, runs the lambda and compares the
 * outcome.
 */
#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "app/FormRegistry.h"
#include "app/core/modDates.h"
#include "editor/EditorHost.h"
#include "editor/frmEdit.h"
#include "integration/frmTray.h"
#include "mainwindow/BackupCommands.h"
#include "mainwindow/ClickLabel.h"
#include "mainwindow/ItemCommands.h"
#include "mainwindow/ItemIcons.h"
#include "mainwindow/ItemListModel.h"
#include "mainwindow/ItemPopupMenu.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmPopupDate.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "platform/ShellOpen.h"
#include "storage/Cp1252.h"
#include "storage/DocumentFile.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QUrlQuery>
#include <QtTest>

#include <functional>
#include <memory>

using Command = std::function<void(frmMain&)>;
// Registers std::function<void(frmMain&)> with Qt's meta-type system; without it
// QTest::addColumn<Command> and QFETCH could not store the lambdas in the data tables.
Q_DECLARE_METATYPE(Command)

namespace {
// Fixed "now" handed to OpenTestMainWindow, so Clock::nowDouble() and today() agree across a test
// and change stamps can be compared exactly.
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0, 0));

// Whole-day value of the fixed day on the DateToDouble scale; a time of day is a fraction added to
// it, so today() + 15.0 / 24 is 3pm on that day.
double today()
{
    return DateToDouble(kNow.date());
}

// Builds an item in My Folders and hands ownership to the collection, returning a raw pointer only
// for setting fields before the next command; tests look items up again by key afterwards, because
// commands such as opening an editor take items out of the collection.
clsItem* addItem(
    const QString& subject, const QString& kind = QString(kKindTask), const QString& key = QString())
{
    auto it = std::make_unique<clsItem>();
    it->Init(QString(kFolderMyFolders));
    // An empty key leaves the key that Init assigned, so items added without one still get
    // distinct keys.
    if (!key.isEmpty())
        it->ItemKey = key;
    it->subject = subject;
    // The kind is stored in the priority field, which is what the kind commands and the list's
    // icons read.
    it->priority = kind;
    // A deliberately old change stamp: any command that stamps the item moves ItemDate to
    // Clock::nowDouble(), and a value still at 100 proves the item was not touched.
    it->ItemDate = 100;
    clsItem* raw = it.get();
    App().Items->Add(std::move(it));
    return raw;
}

// Every field a command could touch, for "nothing changed" checks.
QString digest()
{
    // Builds one line per item in collection order, walking indexes 1..count because the
    // collection is 1-based.
    QStringList out;
    const clsItems& items = *App().Items;
    for (int i = 1; i <= items.count(); ++i) {
        const clsItem& r = *items.Item(i);
        // Dates are written with 8 decimals so that a one-second change (1/86400 ≈ 0.0000116 of a
        // day) still alters the digest; the sharing and done flags are included so commands that
        // only flip those are caught too.
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                   .arg(r.ItemKey, r.subject, r.priority)
                   .arg(r.Done)
                   .arg(r.HasDate)
                   .arg(r.hasTime)
                   .arg(r.DateStart, 0, 'f', 8)
                   .arg(r.ItemShared)
                   .arg(r.ItemDate, 0, 'f', 8);
    }
    return out.join(QLatin1Char('\n'));
}

// Types text as key presses, any character included (keyClicks takes Latin-1 only).
void typeText(QWidget* w, const QString& text)
{
    // Each character goes out as the text of a separate key event with Qt::Key_unknown, so the
    // receiving widget inserts it as typed whatever its code point.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QAction* action(frmMain& w, const char* name)
{
    // Finds the action by object name anywhere below the window, warning and returning null when
    // the name is not present so the failing name appears in the test log.
    QAction* a = w.findChild<QAction*>(QLatin1String(name));
    if (!a)
        qWarning("no action %s", name);
    return a;
}

// Returns (-1, -1) when the toolbar has no button for the key or the button has no widget, for
// example while hidden; callers check x >= 0 before using it.
QPoint buttonCentre(frmMain& w, const QString& key)
{
    // The toolbar's button lookup is by key name, the same names as the object names listed in
    // toolbarButtonsInOrder.
    QAction* a = w.ToolbarButtons->button(key);
    QWidget* b = a ? w.Toolbar1->widgetForAction(a) : nullptr;
    // The widget's geometry is in toolbar coordinates, which is what the drag events sent to
    // Toolbar1 below expect.
    return b ? b->geometry().center() : QPoint(-1, -1);
}

// Sends a drag of mime over the toolbar at pos; returns whether the move
// was accepted, and drops when drop is set.
bool dragOverToolbar(frmMain& w, const QPoint& pos, const QString& text, bool drop)
{
    // The mime data lives on the stack for the whole enter, move and drop sequence, since each
    // event only holds a pointer to it.
    QMimeData mime;
    mime.setText(text);
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Events are sent synchronously, so by the time sendEvent returns the toolbar has decided
    // whether to accept.
    QCoreApplication::sendEvent(w.Toolbar1, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.Toolbar1, &move);
    // With drop unset only the enter and move are delivered, which tests whether a drop would be
    // offered without performing it.
    if (drop) {
        QDropEvent d(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.Toolbar1, &d);
    }
    // Acceptance alone is not enough: a move accepted with IgnoreAction still refuses the drop, so
    // both are checked.
    return move.isAccepted() && move.dropAction() != Qt::IgnoreAction;
}

// Drops mime on the middle of the list; returns whether the move was accepted.
bool dropOnList(frmMain& w, QMimeData* mime)
{
    // Item views take drag events on their viewport, not on the view itself, so the events go
    // there.
    QWidget* vp = w.ListView1->viewport();
    // The middle of the viewport lands on a row when the list has items and on empty space
    // otherwise; the list-drop tests only depend on the list as a whole accepting.
    const QPoint pos = vp->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &move);
    QDropEvent drop(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &drop);
    // The drop is always delivered; the return value reports only whether the move was accepted.
    return move.isAccepted();
}

} // namespace

// Each private slot is one test; QtTest calls init before and cleanup after every slot and every
// data row.
class TestItemCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The data home must exist before the window opens, since the window reads and writes its
        // settings there.
        m_home = std::make_unique<TempDataHome>();
        m_main = OpenTestMainWindow(kNow);
        QVERIFY(m_main->isVisible());
        m_urls.clear();
        // The opener reports success unless a test clears this flag to simulate a failing mail
        // client.
        m_openResult = true;
        // Replaces the platform opener for the whole test; every mailto URL ends in m_urls instead
        // of starting a program.
        SetShellOpener([this](const QUrl& url) {
            m_urls << url;
            return m_openResult;
        });
        // Tests check clipboard contents after commands, so each starts from an empty clipboard.
        QGuiApplication::clipboard()->clear();
    }
    void cleanup()
    {
        // Editors are closed while the main window still exists, so items they hold go back into
        // the collection before the window goes.
        CloseWindows<frmEdit>();
        m_main.reset();
        SetShellOpener({});
        SetBackupFileDialog({});
        // Restores the default document load and save hooks after tests that replace them.
        frmMain::documentIO() = DocumentIO();
        // Global flags and counters live on App() rather than the window, so they are reset
        // explicitly for the next test.
        App().Running = false;
        App().OpenItemWindows = 0;
        Clock::reset();
        // The temporary home is removed last, after everything that might still write into it.
        m_home.reset();
    }

    // Compares the toolbar to a fixed list of "objectName|tooltip" entries with "-" for
    // separators, so any change in order, naming or tips shows up as one list difference.
    void toolbarButtonsInOrder()
    {
        const QList<QAction*> actions = m_main->Toolbar1->actions();
        const QStringList expected = strings(
            { "Save|Save backup", "Print|Print List", "-", "Contact|Contact (people and organizations)",
                "Web|Web (web sites)", "Information|Information (notes)",
                "Document|Document (letters, memos, etc.)", "Question|Question (decisions to be made)",
                "Task|Task (things to do)", "Warning|Warning (items requiring attention)",
                "Critical|Critical (items requiring immediate attention)", "-", "Done|Mark item as done",
                "Delete|Delete item", "Duplicate|Duplicate item", "Email|Email item", "Call|Dial",
                "Share|Share", "-", "Find|Find", "Subfolders|Show items in subfolders", "-", "Help|Help" });
        QStringList got;
        for (QAction* a : actions) {
            got << (a->isSeparator() ? QStringLiteral("-")
                                     : a->objectName() + QLatin1Char('|') + a->toolTip());
            if (!a->isSeparator()) {
                // Buttons show only a picture; the name is printed on failure to say which button
                // lacks its icon.
                QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));
                QVERIFY(a->text().isEmpty());
                // Find and Subfolders are toggles; every other button must be a plain push action.
                QCOMPARE(a->isCheckable(),
                    a->objectName() == QLatin1String("Find")
                        || a->objectName() == QLatin1String("Subfolders"));
            }
        }
        QCOMPARE(got, expected);
        // The toolbar's kind pictures are the list's.
        QCOMPARE(MainToolbar::Picture(5).pixmap(16).toImage(),
            ItemIcons::KindIcon(QString(kKindWarning)).pixmap(16).toImage());
    }

    // Checks the shortcuts and enabled state of the item menu entries and the structure of the
    // item pop-up with its Time and Priority submenus.
    void menusAndPopup()
    {
        frmMain& w = *m_main;
        const std::pair<const char*, QKeySequence> shortcuts[]
            = { { "mnuEditCut", QKeySequence(Qt::CTRL | Qt::Key_X) },
                  { "mnuEditCopy", QKeySequence(Qt::CTRL | Qt::Key_C) },
                  { "mnuEditPaste", QKeySequence(Qt::CTRL | Qt::Key_V) },
                  { "mnuNewNote", QKeySequence(Qt::CTRL | Qt::Key_I) },
                  { "mnuItemsNewMail", QKeySequence(Qt::CTRL | Qt::Key_E) },
                  { "mnuItemsDial", QKeySequence(Qt::CTRL | Qt::Key_D) },
                  { "mnuItemsShare", QKeySequence(Qt::CTRL | Qt::Key_S) } };
        // Share is offered only while sharing is on.
        w.mnuFileSynchronize->setChecked(true);
        // Runs the caption refresh directly instead of waiting for its timer, so menu visibility
        // and enabling reflect the checked Synchronize entry at once.
        w.tmrCaptions_Timer();
        for (const auto& [name, keys] : shortcuts) {
            QAction* a = action(w, name);
            QVERIFY2(a, name);
            QCOMPARE(a->shortcut(), keys);
            // Enabled is checked as well as the shortcut, because a disabled action's shortcut
            // would do nothing.
            QVERIFY2(a->isEnabled(), name);
        }
        for (const char* name :
            { "mnuItemsDone", "mnuItemsRemove", "mnuItemsDuplicate", "mnuNewCritical", "mnuNewWarning",
                "mnuNewTask", "mnuNewProposed", "mnuNewDocument", "mnuNewWeb", "mnuNewContact" })
            QVERIFY2(action(w, name) && action(w, name)->isEnabled(), name);

        ItemPopupMenu* p = w.mnuPopup;
        // The pop-up is identified by this fixed title, while its entries are found by object name
        // elsewhere.
        QCOMPARE(p->title(), QStringLiteral("ItemPopup"));
        QStringList top;
        for (QAction* a : p->actions())
            top << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(top,
            strings({ "Date", "Time", "Priority", "-", "Done", "Delete", "Duplicate", "Email", "Dial",
                "Share" }));
        QStringList hours;
        for (QAction* a : p->mnuTime->actions())
            hours << a->objectName() + QLatin1Char('=') + a->text();
        // One entry per hour; entry i is hour i in 12-hour form, so index 0 is 12:00am, 12 is
        // 12:00pm, 15 is 3:00pm and 23 is 11:00pm.
        QCOMPARE(hours.size(), 24);
        QCOMPARE(hours.first(), QStringLiteral("mnuTime12am=12:00am"));
        QCOMPARE(hours[1], QStringLiteral("mnuTime1am=1:00am"));
        QCOMPARE(hours[12], QStringLiteral("mnuTime12pm=12:00pm"));
        QCOMPARE(hours[15], QStringLiteral("mnuTime3pm=3:00pm"));
        QCOMPARE(hours.last(), QStringLiteral("mnuTime11pm=11:00pm"));
        QStringList kinds;
        for (QAction* a : p->mnuPriority->actions())
            kinds << a->objectName() + QLatin1Char('=') + a->text();
        // Object names keep the internal kind names (Proposed, Note) while the visible texts read
        // Question and Information.
        QCOMPARE(kinds,
            strings({ "mnuPriorityCritical=Critical", "mnuPriorityWarning=Warning", "mnuPriorityTask=Task",
                "mnuPriorityProposed=Question", "mnuPriorityDocument=Document", "mnuPriorityNote=Information",
                "mnuPriorityWeb=Web", "mnuPriorityContact=Contact" }));
    }

    // Every command needs a selected item; without one nothing changes and
    // nothing is asked.
    void commandsWithoutSelection_data()
    {
        // Each row is one path to a command that needs a selected item: menu, toolbar, key, pop-up
        // entry or a toolbar drop.
        QTest::addColumn<Command>("command");
        QTest::newRow("done") << Command([](frmMain& w) { action(w, "mnuItemsDone")->trigger(); });
        QTest::newRow("delete menu") << Command([](frmMain& w) { action(w, "mnuItemsRemove")->trigger(); });
        QTest::newRow("delete toolbar")
            << Command([](frmMain& w) { w.ToolbarButtons->button(QStringLiteral("Delete"))->trigger(); });
        QTest::newRow("delete key") << Command(
            [](frmMain& w) { QTest::keyClick(w.ListView1, Qt::Key_Delete); });
        QTest::newRow("duplicate") << Command([](frmMain& w) { action(w, "mnuItemsDuplicate")->trigger(); });
        QTest::newRow("cut") << Command([](frmMain& w) { action(w, "mnuEditCut")->trigger(); });
        QTest::newRow("copy") << Command([](frmMain& w) { action(w, "mnuEditCopy")->trigger(); });
        QTest::newRow("paste") << Command([](frmMain& w) {
            // Text is placed on the clipboard first so that a paste, had it run, would have
            // something to put in.
            QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
            action(w, "mnuEditPaste")->trigger();
        });
        QTest::newRow("kind") << Command(
            [](frmMain& w) { w.mnuPopup->entry(QStringLiteral("mnuPriorityWarning"))->trigger(); });
        QTest::newRow("time") << Command(
            [](frmMain& w) { w.mnuPopup->entry(QStringLiteral("mnuTime3pm"))->trigger(); });
        QTest::newRow("date") << Command(
            [](frmMain& w) { w.mnuPopup->entry(QStringLiteral("mnuDate"))->trigger(); });
        QTest::newRow("share") << Command([](frmMain& w) { w.ShareSelectedItem(); });
        QTest::newRow("open by Enter")
            << Command([](frmMain& w) { QTest::keyClick(w.ListView1, Qt::Key_Return); });
        QTest::newRow("drop on Warning") << Command([](frmMain& w) {
            // Drops the internal item marker on the Warning button, which with a selection would
            // change the item's kind.
            dragOverToolbar(w, buttonCentre(w, QStringLiteral("Warning")), QStringLiteral("_ItemDrag"), true);
        });
    }
    // Runs one command with two items present but none selected and checks that no dialog,
    // message, data change, editor or URL followed.
    void commandsWithoutSelection()
    {
        QFETCH(Command, command);
        addItem(QStringLiteral("one"));
        addItem(QStringLiteral("two"));
        frmMain& w = *m_main;
        w.ListView1->clearSelection();
        // -1 confirms that the window itself sees no selection, not just the view.
        QCOMPARE(w.FindFirstSelectedIndex(), -1);
        const QString before = digest();
        MessageQueue box;
        bool modalOpened = false;
        // Polls every 10 ms for a modal dialog and closes it, so a command that opens one still
        // returns and the opening is recorded rather than blocking the test.
        QTimer guard;
        connect(&guard, &QTimer::timeout, &guard, [&modalOpened] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                modalOpened = true;
                m->close();
            }
        });
        guard.start(10);
        command(w);
        // Lets any queued work the command posted run before the checks.
        QCoreApplication::processEvents();
        QVERIFY(!modalOpened);
        QVERIFY(box.shown.isEmpty());
        QCOMPARE(digest(), before);
        QVERIFY(VisibleWindows<frmEdit>().isEmpty());
        QVERIFY(m_urls.isEmpty());
        // The clipboard still holds "pasted" only in the paste row, which put it there; all other
        // rows start from the clipboard cleared in init, so true and false must line up with the
        // row tag.
        QCOMPARE(QGuiApplication::clipboard()->text() == QLatin1String("pasted"),
            QByteArray(QTest::currentDataTag()) == "paste");
    }

    // Email is the one command that still acts with nothing selected: it opens a blank mailto with
    // no address or fields.
    void emailWithoutSelectionStartsAnEmptyMessage()
    {
        m_main->ListView1->clearSelection();
        m_main->ToolbarButtons->button(QStringLiteral("Email"))->trigger();
        QCOMPARE(m_urls.size(), 1);
        QCOMPARE(m_urls[0].toString(QUrl::FullyEncoded), QStringLiteral("mailto:"));
    }

    // Five ways to toggle the done state of the item keyed "K".
    void toggleDoneAndUndo_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("menu") << Command([](frmMain& w) { action(w, "mnuItemsDone")->trigger(); });
        QTest::newRow("toolbar") << Command(
            [](frmMain& w) { w.ToolbarButtons->button(QStringLiteral("Done"))->trigger(); });
        QTest::newRow("popup") << Command(
            [](frmMain& w) { w.mnuPopup->entry(QStringLiteral("mnuPopupDone"))->trigger(); });
        QTest::newRow("drop on Done") << Command([](frmMain& w) {
            dragOverToolbar(w, buttonCentre(w, QStringLiteral("Done")), QStringLiteral("_ItemDrag"), true);
        });
        // Clearing the selection first shows that the check box acts on its own row's item.
        QTest::newRow("check box") << Command([](frmMain& w) {
            // The check of whichever row shows the item, not the selected one.
            const int row = App().Items->IndexToListRow(App().Items->FindByKey(QStringLiteral("K")));
            w.ListView1->clearSelection();
            // IndexToListRow is 1-based while model rows are 0-based, hence row - 1.
            w.ListModel->setData(w.ListModel->index(row - 1, kColumnCheck), Qt::Checked, Qt::CheckStateRole);
            // A zero wait lets queued handling of the check change run before the test reads the
            // item.
            QTest::qWait(0);
        });
    }
    // Toggles the item to done and then back, checking the stamp each time and that undoing clears
    // the reminder.
    void toggleDoneAndUndo()
    {
        QFETCH(Command, command);
        frmMain& w = *m_main;
        addItem(QStringLiteral("other"));
        clsItem* item = addItem(QStringLiteral("finish me"), QString(kKindTask), QStringLiteral("K"));
        // A reminder is set so that undoing done can be seen to reset it to none.
        item->xReminder = QStringLiteral("15 Minutes");
        w.LoadList();
        w.SelectListRow(App().Items->IndexToListRow(App().Items->FindByKey(QStringLiteral("K"))));

        command(w);
        // Re-fetched by key because toggling re-sorts the collection and the item's index may have
        // changed.
        item = App().Items->Item(App().Items->FindByKey(QStringLiteral("K")));
        QCOMPARE(item->Done, qint16(1));
        QCOMPARE(item->ItemDate, Clock::nowDouble());

        // Done items leave the default view; show them to undo.
        w.lblView_Click(ViewDone);
        w.SelectListRow(App().Items->IndexToListRow(App().Items->FindByKey(QStringLiteral("K"))));
        // The first toggle already set ItemDate to the pinned now, so it is moved away to prove
        // the second toggle stamps it afresh.
        item->ItemDate = 5;
        command(w);
        item = App().Items->Item(App().Items->FindByKey(QStringLiteral("K")));
        QCOMPARE(item->Done, qint16(0));
        QCOMPARE(item->xReminder, QString(kWarningNone));
        QCOMPARE(item->ItemDate, Clock::nowDouble());
    }

    // A weekly item dated yesterday is not marked done: it moves to its next date, today() - 1 + 7
    // = today() + 6, and stays open.
    void doneMovesARepeatingItemOn()
    {
        clsItem* item = addItem(QStringLiteral("weekly"));
        item->HasDate = 1;
        item->DateStart = today() - 1;
        item->RepeatType = QString(kRepeatWeekly);
        m_main->LoadList();
        m_main->SelectListRow(1);
        m_main->ToggleDone();
        item = App().Items->Item(1);
        QCOMPARE(item->Done, qint16(0));
        QCOMPARE(item->DateStart, today() + 6);
    }

    // Only the Delete key deletes without asking.
    void deleteAsks_data()
    {
        // asks says whether a question must appear, answer is the button the queue returns, and
        // deleted is the expected outcome.
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        const Command menu([](frmMain& w) { action(w, "mnuItemsRemove")->trigger(); });
        const Command toolbar(
            [](frmMain& w) { w.ToolbarButtons->button(QStringLiteral("Delete"))->trigger(); });
        const Command popup(
            [](frmMain& w) { w.mnuPopup->entry(QStringLiteral("mnuPopupDelete"))->trigger(); });
        const Command drop([](frmMain& w) {
            dragOverToolbar(w, buttonCentre(w, QStringLiteral("Delete")), QStringLiteral("_ItemDrag"), true);
        });
        QTest::newRow("menu yes") << menu << true << int(vbYes) << true;
        QTest::newRow("menu no") << menu << true << int(vbNo) << false;
        QTest::newRow("toolbar yes") << toolbar << true << int(vbYes) << true;
        QTest::newRow("toolbar no") << toolbar << true << int(vbNo) << false;
        QTest::newRow("popup yes") << popup << true << int(vbYes) << true;
        QTest::newRow("popup no") << popup << true << int(vbNo) << false;
        QTest::newRow("drop on Delete no") << drop << true << int(vbNo) << false;
        // The Delete key row expects no question, so its answer column is unused.
        QTest::newRow("key") << Command([](frmMain& w) { QTest::keyClick(w.ListView1, Qt::Key_Delete); })
                             << false << 0 << true;
    }
    // Deletes the item keyed "V" through one path and checks the question's wording, title,
    // buttons and the idle state.
    void deleteAsks()
    {
        QFETCH(Command, command);
        QFETCH(bool, asks);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        frmMain& w = *m_main;
        addItem(QStringLiteral("keep"));
        addItem(QStringLiteral("victim"), QString(kKindTask), QStringLiteral("V"));
        w.LoadList();
        w.SelectListRow(App().Items->IndexToListRow(App().Items->FindByKey(QStringLiteral("V"))));
        // Focus on the list so the Delete key in the key row reaches the view.
        w.ListView1->setFocus();
        MessageQueue box;
        // Queued answers are consumed by message boxes in order; without one queued, the key row
        // would show any unexpected box with no reply set.
        if (asks)
            box.answer(answer);
        command(w);
        QCOMPARE(box.shown.size(), asks ? 1 : 0);
        if (asks) {
            // The question names the item it is about.
            QCOMPARE(box.shown[0].prompt, QStringLiteral("Are you sure you want to delete the item \"victim\"?"));
            QCOMPARE(box.shown[0].title, QStringLiteral("Delete Item"));
            // No is the default button, so pressing Enter in the question keeps the item.
            QCOMPARE(box.shown[0].style, int(vbYesNo | vbExclamation | vbDefaultButton2));
            // The idle flag must be cleared while the question is open and set again afterwards.
            QVERIFY(!box.shown[0].idleWhileShown);
        }
        QCOMPARE(App().Items->FindByKey(QStringLiteral("V")) < 0, deleted);
        QCOMPARE(App().Items->count(), deleted ? 1 : 2);
        QVERIFY(App().Idle);
    }

    // Duplicating must not carry sharing or quick-link state to the copy, while the original stays
    // exactly as it was.
    void duplicateOfASharedQuickLinkedItem()
    {
        frmMain& w = *m_main;
        clsItem* item = addItem(QStringLiteral("original"));
        item->ItemShared = 1;
        item->QuickLinkIndex = 3;
        item->ContactEmailWork = QStringLiteral("w@example.org");
        // One URL entry is added so the copy's URL list can be checked as a separate object.
        item->colURLs->Add(QStringLiteral("ref"), QStringLiteral("http://example.org/"));
        const QString key = item->ItemKey;
        w.LoadList();
        w.SelectListRow(1);
        action(w, "mnuItemsDuplicate")->trigger();

        QCOMPARE(App().Items->count(), 2);
        const int orig = App().Items->FindByKey(key);
        const clsItem* original = App().Items->Item(orig);
        // The two items sort by subject and date, so the copy's index is found from the original's
        // rather than assumed.
        const clsItem* copy = App().Items->Item(orig == 1 ? 2 : 1);
        QCOMPARE(original->ItemShared, qint16(1));
        QCOMPARE(original->QuickLinkIndex, qint16(3));
        QCOMPARE(original->ItemDate, 100.0);
        QVERIFY(copy->ItemKey != key);
        // The copy gets a fresh key of the same length as a generated one.
        QCOMPARE(copy->ItemKey.size(), key.size());
        QCOMPARE(copy->ItemShared, qint16(0));
        QCOMPARE(copy->QuickLinkIndex, qint16(0));
        // The copy is stamped as new while the original keeps its stamp of 100.
        QCOMPARE(copy->ItemDate, Clock::nowDouble());
        QCOMPARE(copy->subject, original->subject);
        QCOMPARE(copy->ContactEmailWork, original->ContactEmailWork);
        QCOMPARE(copy->colURLs->count(), 1);
        // Different entry pointers show the URL list was copied entry by entry and not shared with
        // the original.
        QVERIFY(copy->colURLs->Item(1) != original->colURLs->Item(1));
        // The copy's row is the selected one.
        QCOMPARE(w.FindFirstSelectedIndex(), App().Items->FindByKey(copy->ItemKey));
    }

    // Copy places only the subject on the clipboard as plain text; paste replaces only the
    // subject; cut asks first and only on Yes moves the subject to the clipboard and removes the
    // item.
    void copyCutAndPaste()
    {
        frmMain& w = *m_main;
        clsItem* item = addItem(QStringLiteral("subject only"));
        item->RichString = QStringLiteral("notes stay out");
        const QString key = item->ItemKey;
        w.LoadList();
        w.SelectListRow(1);
        QClipboard* clip = QGuiApplication::clipboard();

        action(w, "mnuEditCopy")->trigger();
        QCOMPARE(clip->text(), QStringLiteral("subject only"));
        // Only text/plain is offered, so the notes in RichString never leave through copy.
        QCOMPARE(clip->mimeData()->formats(), QStringList { QStringLiteral("text/plain") });

        // An image on the clipboard pastes nothing.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        // Non-text clipboard content must be ignored by paste.
        clip->setImage(image);
        action(w, "mnuEditPaste")->trigger();
        QCOMPARE(App().Items->Item(1)->subject, QStringLiteral("subject only"));

        // Text replaces the subject alone, stamped with the change time so
        // that sharing partners take it.
        clip->setText(QStringLiteral("a new subject"));
        action(w, "mnuEditPaste")->trigger();
        const clsItem* pasted = App().Items->Item(App().Items->FindByKey(key));
        QCOMPARE(pasted->subject, QStringLiteral("a new subject"));
        QCOMPARE(pasted->RichString, QStringLiteral("notes stay out"));
        // Pasting stamps the item with the change time.
        QCOMPARE(pasted->ItemDate, Clock::nowDouble());

        MessageQueue box;
        // Emptied before the declined cut so that an empty clipboard afterwards proves the cut
        // wrote nothing.
        clip->clear();
        box.answer(vbNo);
        action(w, "mnuEditCut")->trigger();
        QCOMPARE(box.shown.size(), 1);
        QCOMPARE(box.shown[0].title, QStringLiteral("Cut Item"));
        QCOMPARE(box.shown[0].prompt, QStringLiteral("Are you sure you want to cut the item?"));
        QCOMPARE(box.shown[0].style, int(vbYesNo | vbExclamation | vbDefaultButton2));
        QCOMPARE(App().Items->count(), 1);
        QVERIFY(clip->text().isEmpty());
        box.answer(vbYes);
        // With Yes the subject set by the paste above goes to the clipboard and the collection is
        // left empty.
        action(w, "mnuEditCut")->trigger();
        QCOMPARE(App().Items->count(), 0);
        QCOMPARE(clip->text(), QStringLiteral("a new subject"));
    }

    // Characters the document's code page lacks are named where they enter,
    // and the user may go back: nothing is replaced without a word.
    void unstorableTextAsksAtEntry_data()
    {
        QTest::addColumn<Command>("enter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("goBackReopensTheEdit");
        // Text built from UTF-8 bytes; the test only relies on its first character appearing in
        // the question.
        const QString cyrillic = QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");
        QTest::newRow("paste") << Command([cyrillic](frmMain& w) {
            QGuiApplication::clipboard()->setText(cyrillic);
            w.ListView1->setFocus();
            // Ctrl+V on the focused list goes through the view's key handling rather than
            // triggering the menu action directly.
            QTest::keyClick(w.ListView1, Qt::Key_V, Qt::ControlModifier);
        }) << cyrillic << false;
        QTest::newRow("in-place edit") << Command([cyrillic](frmMain& w) {
            w.ListView1->edit(w.ListModel->index(0, kColumnSubject));
            // The editor is fetched through indexWidget for the subject cell and must be a line
            // edit.
            auto* editor = qobject_cast<QLineEdit*>(w.ListView1->indexWidget(w.ListModel->index(0, kColumnSubject)));
            QVERIFY(editor);
            editor->selectAll();
            // typeText is used because keyClicks only handles Latin-1 characters.
            typeText(editor, cyrillic);
            QTest::keyClick(editor, Qt::Key_Return);
        }) << cyrillic << true;
        QTest::newRow("drop") << Command([cyrillic](frmMain& w) {
            QMimeData mime;
            mime.setText(cyrillic);
            dropOnList(w, &mime);
        }) << cyrillic << false;
    }
    // Enters the text once answering No and checks that nothing changed, then again answering Yes
    // and checks that the text arrived.
    void unstorableTextAsksAtEntry()
    {
        QFETCH(Command, enter);
        QFETCH(QString, text);
        QFETCH(bool, goBackReopensTheEdit);
        frmMain& w = *m_main;
        // The window must be active for the keyboard paths to reach the list and its editor.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        clsItem* item = addItem(QStringLiteral("plain"));
        const QString key = item->ItemKey;
        w.LoadList();
        w.SelectListRow(1);
        const QString before = digest();

        MessageQueue box;
        box.answer(vbNo);
        enter(w);
        // The question may be raised from queued handling, so the count is polled.
        QTRY_COMPARE(box.shown.size(), 1);
        // The question names at least the first offending character.
        QVERIFY2(box.shown[0].prompt.contains(text.left(1)), qPrintable(box.shown[0].prompt));
        QCOMPARE(box.shown[0].style, int(vbYesNo | vbExclamation | vbDefaultButton2));
        QCOMPARE(digest(), before);
        // Only the in-place row reopens its editor after No, holding the typed text so it can be
        // changed.
        if (goBackReopensTheEdit) {
            // Back in the edit with the typed text, to change it.
            const QModelIndex cell = w.ListModel->index(0, kColumnSubject);
            QTRY_VERIFY(qobject_cast<QLineEdit*>(w.ListView1->indexWidget(cell)));
            auto* editor = qobject_cast<QLineEdit*>(w.ListView1->indexWidget(cell));
            QCOMPARE(editor->text(), text);
            QTest::keyClick(editor, Qt::Key_Escape);
            // Flushes the deferred deletion of the closed editor so its commit path, if any, has
            // run before the digest check.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(digest(), before);
        }

        box.answer(vbYes);
        // The selection is restored because the first pass may have moved it.
        w.SelectListRow(1);
        enter(w);
        QTRY_COMPARE(box.shown.size(), 2);
        // Accepted: the text goes in (the file stores "?" for each).
        auto hasSubject = [&text] {
            for (int i = 1; i <= App().Items->count(); ++i) {
                if (App().Items->Item(i)->subject == text)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(hasSubject());
    }

    // Undo (Ctrl+Z, or the Edit menu) puts back what the last Delete, Cut or
    // folder deletion removed: keys, folders and sharing state as they were.
    void undoPutsBackWhatWasRemoved_data()
    {
        // remove is the removing action, shareOn turns sharing on, and byMenu chooses the Edit
        // menu over Ctrl+Z.
        QTest::addColumn<Command>("remove");
        QTest::addColumn<bool>("shareOn");
        QTest::addColumn<bool>("byMenu");
        const Command deleteKey([](frmMain& w) {
            w.ListView1->setFocus();
            QTest::keyClick(w.ListView1, Qt::Key_Delete);
        });
        const Command cut([](frmMain& w) {
            // Cut asks once; Yes is queued before the key so the cut goes through.
            MessageQueue box;
            box.answer(vbYes);
            QTest::keyClick(w.ListView1, Qt::Key_X, Qt::ControlModifier);
            QCOMPARE(box.shown.size(), 1);
        });
        const Command folder([](frmMain& w) {
            MessageQueue box;
            box.answer(vbYes);
            // Deleting the folder "Trips" takes its items with it; afterwards the folder node must
            // be gone.
            w.SelectFolder(w.FindFolderNode(QStringLiteral("Trips")));
            QTest::mouseClick(w.lblFolderDelete, Qt::LeftButton);
            QCOMPARE(box.shown.size(), 1);
            QCOMPARE(w.FindFolderNode(QStringLiteral("Trips")), -1);
        });
        QTest::newRow("Delete key, Ctrl+Z") << deleteKey << false << false;
        QTest::newRow("Delete key on a shared item, Edit menu") << deleteKey << true << true;
        QTest::newRow("Cut, Ctrl+Z") << cut << false << false;
        QTest::newRow("folder deletion, Ctrl+Z") << folder << false << false;
        QTest::newRow("folder deletion with sharing, Edit menu") << folder << true << true;
    }
    // Sets up a folder with a private and a shared item plus an item elsewhere, removes with one
    // command, undoes, and checks that the digest, the folder and both items' folders are restored
    // and that undo is spent.
    void undoPutsBackWhatWasRemoved()
    {
        QFETCH(Command, remove);
        QFETCH(bool, shareOn);
        QFETCH(bool, byMenu);
        frmMain& w = *m_main;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Selecting node 1 before NewFolder makes the new folder appear at node 4, which the next
        // check pins so the rename hits it.
        w.SelectFolder(1);
        w.NewFolder();
        w.SelectFolder(4);
        QVERIFY(w.FindFolderNode(QStringLiteral("New Folder")) == 4);
        w.Folders().Rename(4, QStringLiteral("Trips"));
        // Sharing state is part of what undo restores, so some rows run with it on.
        w.mnuFileSynchronize->setChecked(shareOn);
        clsItem* a = addItem(QStringLiteral("a private"), QString(kKindTask), QStringLiteral("A"));
        a->Project = QStringLiteral("Trips");
        clsItem* b = addItem(QStringLiteral("b shared"), QString(kKindTask), QStringLiteral("B"));
        b->Project = QStringLiteral("Trips");
        b->ItemShared = 1;
        clsItem* c = addItem(QStringLiteral("c elsewhere"), QString(kKindTask), QStringLiteral("C"));
        c->Project = QStringLiteral("Other");
        w.SelectFolder(w.FindFolderNode(QStringLiteral("Trips")));
        w.LoadList();
        w.SelectListRow(App().Items->IndexToListRow(App().Items->FindByKey(QStringLiteral("B"))));
        const QString before = digest();
        // Undo is disabled until something has been removed.
        QVERIFY(!w.mnuEditUndo->isEnabled());

        remove(w);
        QVERIFY(digest() != before);
        QVERIFY(w.mnuEditUndo->isEnabled());

        if (byMenu) {
            // The menu path opens the Edit menu and presses U, the undo entry's accelerator key.
            w.mnuEdit->popup(w.mapToGlobal(QPoint(10, 10)));
            QVERIFY(QTest::qWaitForWindowExposed(w.mnuEdit));
            QTest::keyClick(w.mnuEdit, Qt::Key_U);
        } else {
            w.ListView1->setFocus();
            QTest::keyClick(w.ListView1, Qt::Key_Z, Qt::ControlModifier);
        }
        // Polled because undo by menu runs after the menu closes.
        QTRY_COMPARE(digest(), before);
        QVERIFY(w.FindFolderNode(QStringLiteral("Trips")) > 0);
        QCOMPARE(App().Items->Item(App().Items->FindByKey(QStringLiteral("A")))->Project, QStringLiteral("Trips"));
        QCOMPARE(App().Items->Item(App().Items->FindByKey(QStringLiteral("B")))->Project, QStringLiteral("Trips"));
        // Undo is single-use: after restoring, it is disabled again.
        QVERIFY(!w.mnuEditUndo->isEnabled());
        // Once only: a second Ctrl+Z changes nothing.
        QTest::keyClick(w.ListView1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(digest(), before);
    }

    // The editor's own Delete can be undone as the list's can: the item comes
    // back as it was opened. A new item deleted in its editor never was in
    // the collection, so there is nothing to put back.
    void undoPutsBackWhatAnEditorDeleted_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::newRow("existing item") << false;
        QTest::newRow("new item") << true;
    }
    // An existing item opened in an editor is out of the collection; deleting it there and undoing
    // puts back the state it was opened with, not the edited one. A new item was never in the
    // collection, so nothing is offered to undo.
    void undoPutsBackWhatAnEditorDeleted()
    {
        QFETCH(bool, fresh);
        frmMain& w = *m_main;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        addItem(QStringLiteral("other"), QString(kKindTask), QStringLiteral("O"));
        addItem(QStringLiteral("looked at, then deleted"), QString(kKindTask), QStringLiteral("D"));
        w.LoadList();
        const QString before = digest();
        if (fresh) {
            // Opens an editor for a new item, with collection contents unchanged.
            w.DoNewItem(6);
        } else {
            w.SelectListRow(App().Items->IndexToListRow(App().Items->FindByKey(QStringLiteral("D"))));
            w.ListView1->setFocus();
            QTest::keyClick(w.ListView1, Qt::Key_Return);
            // Opening hands the item to the editor and removes it from the collection.
            QCOMPARE(App().Items->FindByKey(QStringLiteral("D")), -1);
        }
        QCOMPARE(VisibleWindows<frmEdit>().size(), 1);
        frmEdit* form = VisibleWindows<frmEdit>().first();
        // The subject is edited before the delete so undo can be seen to ignore the edit.
        form->SubjectT->setText(form->SubjectT->text() + QStringLiteral(" (edited)"));
        {
            MessageQueue box;
            box.answer(vbYes);
            // The editor's own Delete toolbar button, clicked as a user would.
            QWidget* button = form->Toolbar1->widgetForAction(form->Buttons.value(QStringLiteral("Delete")));
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(box.shown.size(), 1);
            QCOMPARE(box.shown.first().title, QStringLiteral("Delete Item"));
        }
        QTRY_VERIFY(VisibleWindows<frmEdit>().isEmpty());
        QCOMPARE(App().OpenItemWindows, qint16(0));
        // A fresh item leaves both originals; deleting "D" leaves one.
        QCOMPARE(App().Items->count(), fresh ? 2 : 1);
        QCOMPARE(w.mnuEditUndo->isEnabled(), !fresh);

        w.ListView1->setFocus();
        QTest::keyClick(w.ListView1, Qt::Key_Z, Qt::ControlModifier);
        // For the fresh row the digest was never changed, so this also confirms Ctrl+Z did
        // nothing.
        QTRY_COMPARE(digest(), before);
        if (!fresh) {
            const clsItem* back = App().Items->Item(App().Items->FindByKey(QStringLiteral("D")));
            QCOMPARE(back->subject, QStringLiteral("looked at, then deleted"));
            // The restored item keeps its original stamp of 100, as opened.
            QCOMPARE(back->ItemDate, 100.0);
        }
        QVERIFY(!w.mnuEditUndo->isEnabled());
    }

    // Undo waits while an editor holds an item out of the collection.
    void undoWaitsForItemWindows()
    {
        frmMain& w = *m_main;
        addItem(QStringLiteral("gone"), QString(kKindTask), QStringLiteral("G"));
        addItem(QStringLiteral("open"), QString(kKindTask), QStringLiteral("O"));
        w.LoadList();
        w.SelectListRow(App().Items->IndexToListRow(App().Items->FindByKey(QStringLiteral("G"))));
        w.ListView1->setFocus();
        QTest::keyClick(w.ListView1, Qt::Key_Delete);
        QVERIFY(w.mnuEditUndo->isEnabled());
        w.SelectListRow(1);
        // Enter opens row 1, which after the delete holds "O".
        QTest::keyClick(w.ListView1, Qt::Key_Return);
        QCOMPARE(App().OpenItemWindows, qint16(1));
        QVERIFY(!w.mnuEditUndo->isEnabled());
        w.UndoDelete();
        QCOMPARE(App().Items->FindByKey(QStringLiteral("G")), -1);
        CloseWindows<frmEdit>();
        QVERIFY(w.mnuEditUndo->isEnabled());
        // Called directly to show the block comes from the open window count, not just from the
        // menu being disabled.
        w.UndoDelete();
        QVERIFY(App().Items->FindByKey(QStringLiteral("G")) > 0);
        QCOMPARE(App().Items->count(), 2);
    }

    // The pop-up's Question entry and drops on kind buttons set the item's kind.
    void kindFromPopupAndToolbarDrop_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("kind");
        QTest::newRow("popup") << Command([](frmMain& w) {
            w.mnuPopup->entry(QStringLiteral("mnuPriorityProposed"))->trigger();
        }) << QStringLiteral("Question");
        QTest::newRow("drop on Warning") << Command([](frmMain& w) {
            // The drop must be accepted as well as change the kind.
            QVERIFY(dragOverToolbar(
                w, buttonCentre(w, QStringLiteral("Warning")), QStringLiteral("_ItemDrag"), true));
        }) << QStringLiteral("Warning");
        QTest::newRow("drop on Contact") << Command([](frmMain& w) {
            QVERIFY(dragOverToolbar(
                w, buttonCentre(w, QStringLiteral("Contact")), QStringLiteral("_ItemDrag"), true));
        }) << QStringLiteral("Contact");
    }
    // Changes the kind of a Task and checks the new kind and the change stamp.
    void kindFromPopupAndToolbarDrop()
    {
        QFETCH(Command, command);
        QFETCH(QString, kind);
        clsItem* item = addItem(QStringLiteral("re-kind"), QString(kKindTask));
        const QString key = item->ItemKey;
        m_main->LoadList();
        m_main->SelectListRow(1);
        command(*m_main);
        item = App().Items->Item(App().Items->FindByKey(key));
        QCOMPARE(item->priority, kind);
        QCOMPARE(item->ItemDate, Clock::nowDouble());
    }

    // Drops on the toolbar are offered between "Contact" and the last item
    // command only, and do nothing with other data.
    void toolbarDropTargets_data()
    {
        // button names the target, shareOn makes Share visible, allowed is whether an item drop is
        // offered.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("shareOn");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("Warning") << "Warning" << false << true;
        QTest::newRow("Find") << "Find" << false << false;
        QTest::newRow("Subfolders") << "Subfolders" << false << false;
        QTest::newRow("Save") << "Save" << false << false;
        QTest::newRow("Help") << "Help" << false << false;
        QTest::newRow("Call") << "Call" << false << true;
        QTest::newRow("Share") << "Share" << true << true;
    }
    // Checks which toolbar buttons offer an item drop and that other text or folder drags are
    // never offered one.
    void toolbarDropTargets()
    {
        QFETCH(QString, button);
        QFETCH(bool, shareOn);
        QFETCH(bool, allowed);
        frmMain& w = *m_main;
        w.mnuFileSynchronize->setChecked(shareOn);
        // Refreshes visibility so the Share button has a widget and a position for the Share row.
        w.tmrCaptions_Timer();
        QCOMPARE(w.ToolbarButtons->button(QStringLiteral("Share"))->isVisible(), shareOn);
        // Lets the toolbar lay out after visibility changes, so buttonCentre reads current
        // geometry.
        QCoreApplication::processEvents();
        clsItem* item = addItem(QStringLiteral("dragged"));
        const QString key = item->ItemKey;
        w.LoadList();
        w.SelectListRow(1);
        const QString before = digest();
        const QPoint pos = buttonCentre(w, button);
        QVERIFY(pos.x() >= 0);
        // With drop unset this only probes the offer; an allowed target must not act before the
        // drop.
        QCOMPARE(dragOverToolbar(w, pos, QStringLiteral("_ItemDrag"), false), allowed);
        // Other programs' text and folders are never offered a drop here.
        QVERIFY(!dragOverToolbar(w, pos, QStringLiteral("some text"), true));
        QVERIFY(!dragOverToolbar(w, pos, QStringLiteral("_FolderDrag"), true));
        QCOMPARE(digest(), before);
        // For refused targets a drop is sent anyway; the toolbar must ignore it silently.
        if (!allowed) {
            // Dropped there anyway, an item changes nothing.
            MessageQueue box;
            dragOverToolbar(w, pos, QStringLiteral("_ItemDrag"), true);
            QCOMPARE(digest(), before);
            QVERIFY(box.shown.isEmpty());
        }
    }

    // dated and timed describe the item before the pop-up; expected is the resulting start. An
    // undated item's stored start (today() - 40 + 0.3) is ignored and today is used: 3pm gives
    // today() + 15/24. A dated item at today() + 3 + 7.5/24 keeps its day: 12am gives today() + 3,
    // 12pm gives today() + 3.5, 11pm gives today() + 3 + 23/24.
    void timeOfDay_data()
    {
        QTest::addColumn<bool>("dated");
        QTest::addColumn<bool>("timed");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<double>("expected");
        // An undated item is dated today; a dated one keeps its day.
        QTest::newRow("3pm undated") << false << false << "mnuTime3pm" << today() + 15.0 / 24;
        QTest::newRow("12am dated timed") << true << true << "mnuTime12am" << today() + 3;
        QTest::newRow("12pm dated untimed") << true << false << "mnuTime12pm" << today() + 3 + 0.5;
        QTest::newRow("11pm") << true << true << "mnuTime11pm" << today() + 3 + 23.0 / 24;
    }
    // Sets the time of day from the pop-up and checks the date, the flags, the duration, the alarm
    // and the stamp.
    void timeOfDay()
    {
        QFETCH(bool, dated);
        QFETCH(bool, timed);
        QFETCH(QString, entry);
        QFETCH(double, expected);
        clsItem* item = addItem(QStringLiteral("timed"));
        item->HasDate = dated ? 1 : 0;
        item->hasTime = timed ? 1 : 0;
        item->DateStart = dated ? today() + 3 + 7.5 / 24 : today() - 40 + 0.3;
        // A duration of 4 survives only on an item that already had a time; otherwise it is reset
        // to 0.
        item->xDuration = 4;
        item->xReminder = QStringLiteral("15 Minutes");
        const QString key = item->ItemKey;
        m_main->LoadList();
        m_main->SelectListRow(1);
        m_main->mnuPopup->entry(entry)->trigger();
        item = App().Items->Item(App().Items->FindByKey(key));
        QCOMPARE(DoubleToDateTime(item->DateStart), DoubleToDateTime(expected));
        QCOMPARE(item->HasDate, qint16(1));
        QCOMPARE(item->hasTime, qint16(1));
        QCOMPARE(item->xDuration, qint16(timed ? 4 : 0));
        // The "15 Minutes" reminder puts the alarm 15 minutes before the new start.
        QCOMPARE(DoubleToDateTime(item->NextAlarm), DoubleToDateTime(expected).addSecs(-15 * 60));
        QCOMPARE(item->ItemDate, Clock::nowDouble());
    }

    // clickDay unset closes the picker without choosing, which must leave everything as it was.
    void chooseDate_data()
    {
        QTest::addColumn<bool>("dated");
        QTest::addColumn<bool>("timed");
        QTest::addColumn<bool>("clickDay");
        QTest::newRow("timed keeps its time") << true << true << true;
        QTest::newRow("untimed") << true << false << true;
        QTest::newRow("undated") << false << false << true;
        QTest::newRow("closed without a day") << true << true << false;
    }
    // Opens the date picker from the pop-up, inspects it from inside its modal loop and then picks
    // a day or cancels.
    void chooseDate()
    {
        QFETCH(bool, dated);
        QFETCH(bool, timed);
        QFETCH(bool, clickDay);
        clsItem* item = addItem(QStringLiteral("dated"));
        item->HasDate = dated ? 1 : 0;
        item->hasTime = timed ? 1 : 0;
        // A start with seconds shows whether a timed item keeps its exact time of day.
        item->DateStart = DateToDouble(QDate(2024, 3, 10), QTime(9, 30, 15));
        item->xDuration = 2;
        const QString key = item->ItemKey;
        m_main->LoadList();
        m_main->SelectListRow(1);
        const QString before = digest();

        QDate shownDay;
        bool idleWhileOpen = true;
        // Queued before the trigger because the trigger blocks in the picker's modal loop; the
        // zero timer fires inside that loop.
        QTimer::singleShot(0, this, [&] {
            auto* picker = qobject_cast<frmPopupDate*>(QApplication::activeModalWidget());
            QVERIFY(picker);
            QCOMPARE(picker->parentWidget(), m_main.get());
            // Records the idle flag while the picker is open; it must be cleared then and set
            // again after.
            idleWhileOpen = App().Idle;
            // The picker opens on the item's day when dated and on today otherwise.
            shownDay = picker->month(0)->selectedDate();
            if (clickDay)
                Q_EMIT picker->month(0)->clicked(QDate(2024, 3, 20));
            else
                picker->reject();
        });
        m_main->mnuPopup->entry(QStringLiteral("mnuDate"))->trigger();
        QVERIFY(!idleWhileOpen);
        QVERIFY(App().Idle);
        QCOMPARE(shownDay, dated ? QDate(2024, 3, 10) : kNow.date());
        if (!clickDay) {
            QCOMPARE(digest(), before);
            return;
        }
        item = App().Items->Item(App().Items->FindByKey(key));
        QCOMPARE(item->HasDate, qint16(1));
        // Duration is kept for an item that was dated and reset to 0 for one that was not.
        QCOMPARE(item->xDuration, qint16(dated ? 2 : 0));
        // The chosen day keeps the item's time when it was timed and is at midnight otherwise.
        QCOMPARE(DoubleToDateTime(item->DateStart),
            QDateTime(QDate(2024, 3, 20), timed ? QTime(9, 30, 15) : QTime(0, 0)));
        QCOMPARE(item->ItemDate, Clock::nowDouble());
    }

    // The address is the first non-empty of home, work and alternative, or empty when all are; the
    // last two rows put &, ?, # and % into the subject and the address.
    void emailAddress_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("alt");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("address");
        QTest::newRow("home") << "h@example.org"
                              << "w@example.org"
                              << "a@example.org"
                              << "Lunch"
                              << "h@example.org";
        QTest::newRow("work when home empty") << ""
                                              << "w@example.org"
                                              << "a@example.org"
                                              << "Lunch"
                                              << "w@example.org";
        QTest::newRow("alternative last") << ""
                                          << ""
                                          << "a@example.org"
                                          << "Lunch"
                                          << "a@example.org";
        QTest::newRow("none") << ""
                              << ""
                              << ""
                              << "Lunch"
                              << "";
        // Nothing in a subject or an address can add fields to the message.
        QTest::newRow("hostile subject") << "h@example.org"
                                         << ""
                                         << ""
                                         << "Q&A? 100% #1&attach=/etc/passwd&cc=x@evil.example"
                                         << "h@example.org";
        QTest::newRow("hostile address") << "h@example.org?attach=/etc/passwd&bcc=x@evil.example#"
                                         << ""
                                         << ""
                                         << "Hi there"
                                         << "h@example.org?attach=/etc/passwd&bcc=x@evil.example#";
    }
    // Sends mail to a Contact item and checks the mailto URL: the decoded path is the whole chosen
    // address, there is no fragment, and the only query field is the subject, which decodes back
    // unchanged.
    void emailAddress()
    {
        QFETCH(QString, home);
        QFETCH(QString, work);
        QFETCH(QString, alt);
        QFETCH(QString, subject);
        QFETCH(QString, address);
        clsItem* item = addItem(subject, QString(kKindContact));
        item->ContactEmailHome = home;
        item->ContactEmailWork = work;
        item->ContactEmailAlt = alt;
        m_main->LoadList();
        m_main->SelectListRow(1);
        action(*m_main, "mnuItemsNewMail")->trigger();
        QCOMPARE(m_urls.size(), 1);
        const QUrl url = m_urls[0];
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        QCOMPARE(url.path(QUrl::FullyDecoded), address);
        QVERIFY(!url.hasFragment());
        const QUrlQuery query(url);
        // Exactly one query field shows that no character in the subject or address started
        // another one.
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 1);
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);
    }

    // When the opener reports failure the user is told in one critical message titled Error.
    void emailFailureIsReported()
    {
        addItem(QStringLiteral("mail me"));
        m_main->LoadList();
        m_main->SelectListRow(1);
        // Makes the recording opener return false for this test.
        m_openResult = false;
        MessageQueue box;
        m_main->mnuPopup->entry(QStringLiteral("mnuPopupEmail"))->trigger();
        QCOMPARE(box.shown.size(), 1);
        QCOMPARE(box.shown[0].title, QStringLiteral("Error"));
        QCOMPARE(box.shown[0].style, int(vbCritical));
        QVERIFY(!box.shown[0].prompt.isEmpty());
    }

    // Share is hidden until sharing is turned on; sharing an item sets its shared state to 2 and
    // its reminder to none.
    void shareCommand()
    {
        frmMain& w = *m_main;
        clsItem* item = addItem(QStringLiteral("to share"));
        const QString key = item->ItemKey;
        // Refreshes before the first checks so visibility reflects sharing being off.
        w.tmrCaptions_Timer();
        QVERIFY(!action(w, "mnuItemsShare")->isVisible());
        QVERIFY(!w.ToolbarButtons->button(QStringLiteral("Share"))->isVisible());
        w.mnuFileSynchronize->setChecked(true);
        w.tmrCaptions_Timer();
        QVERIFY(action(w, "mnuItemsShare")->isVisible());
        QVERIFY(w.ToolbarButtons->button(QStringLiteral("Share"))->isVisible());
        w.LoadList();
        w.SelectListRow(1);
        action(w, "mnuItemsShare")->trigger();
        item = App().Items->Item(App().Items->FindByKey(key));
        QCOMPARE(item->ItemShared, qint16(2));
        QCOMPARE(item->xReminder, QString(kWarningNone));
        QVERIFY(App().Idle);
    }

    // Dropped text becomes an Information item in the selected folder.
    void listDrop_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<bool>("made");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("notes");
        const QString sixty(60, QLatin1Char('x'));
        const QString sixtyOne = sixty + QLatin1Char('y');
        QTest::newRow("60 characters") << sixty << QByteArray() << true << sixty << "";
        // 61 characters is one past the limit, so the subject falls back and the whole text lands
        // in the notes.
        QTest::newRow("61 characters") << sixtyOne << QByteArray() << true << "New Item" << sixtyOne;
        QTest::newRow("rich text") << "bold words" << QByteArray("{\\rtf1\\ansi {\\b bold} words\\par}")
                                   << true << "New Item"
                                   << "bold words";
        // Raw 8-bit characters of another program's RTF are Windows-1252.
        QTest::newRow("rich text, 8-bit") << QStringLiteral("\u20ac 5") << QByteArray("{\\rtf1\\ansi \x80 5 \x93ok\x94\\par}")
                                         << true << "New Item" << QStringLiteral("\u20ac 5 \u201cok\u201d");
        QTest::newRow("item marker") << "_ItemDrag" << QByteArray() << false << ""
                                     << "";
        QTest::newRow("folder marker") << "_FolderDrag" << QByteArray() << false << ""
                                       << "";
    }
    // Drops onto the list with a new folder selected and checks acceptance, the created item's
    // text, kind, folder, key and selection.
    void listDrop()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, rtf);
        QFETCH(bool, made);
        QFETCH(QString, subject);
        QFETCH(QString, notes);
        frmMain& w = *m_main;
        w.NewFolder();
        // Node 4 is the folder NewFolder just made, so a dropped item must land in it.
        w.SelectFolder(4);
        QMimeData mime;
        mime.setText(text);
        if (!rtf.isEmpty())
            mime.setData(QStringLiteral("text/rtf"), rtf);
        QCOMPARE(dropOnList(w, &mime), made);
        QCOMPARE(App().Items->count(), made ? 1 : 0);
        if (!made)
            return;
        const clsItem* item = App().Items->Item(1);
        QCOMPARE(item->subject, subject);
        QCOMPARE(item->NotesPlainText().trimmed(), notes);
        if (!rtf.isEmpty())
            QCOMPARE(StringToCp1252(item->RichString), rtf);
        QCOMPARE(item->priority, QString(kKindInformation));
        QCOMPARE(item->Project, w.Folders().Key(4));
        // Generated keys are 25 characters long.
        QCOMPARE(item->ItemKey.size(), 25);
        // Its new row is the selected one.
        QCOMPARE(w.FindFirstSelectedIndex(), 1);
    }

    // A drop carrying only an image has no text and must be refused without creating an item.
    void dropWithoutText()
    {
        QMimeData mime;
        mime.setImageData(QImage(2, 2, QImage::Format_RGB32));
        QVERIFY(!dropOnList(*m_main, &mime));
        QCOMPARE(App().Items->count(), 0);
    }

    // Columns are the pointer's y, the header height, the first visible row (1-based), the row
    // count and the expected row; rows are 16 pixels high.
    void rowAtY_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("header");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("row");
        QTest::newRow("empty list") << 50 << 20 << 1 << 0 << -1;
        QTest::newRow("header of an unscrolled list") << 5 << 20 << 1 << 10 << 0;
        QTest::newRow("first row") << 20 << 20 << 1 << 10 << 1;
        // y = 67 lies (67 - 20) / 16 = 2 rows below the header, so the row is first + 2 = 3.
        QTest::newRow("third row") << 20 + 2 * 16 + 15 << 20 << 1 << 10 << 3;
        // Past the last row the result stays at the last row, 10.
        QTest::newRow("below the rows") << 2000 << 20 << 1 << 10 << 10;
        // Scrolled to row 5, y = 36 is one row below the header, giving 6.
        QTest::newRow("scrolled") << 20 + 16 << 20 << 5 << 10 << 6;
        // The header of a scrolled list answers first - 1, here 4, matching 0 for an unscrolled
        // list.
        QTest::newRow("header of a scrolled list") << 5 << 20 << 5 << 10 << 4;
        // y = 148 lies 8 rows down, which would be row 13 and is limited to 10.
        QTest::newRow("past the end when scrolled") << 20 + 8 * 16 << 20 << 5 << 10 << 10;
    }
    // RowAtY is a free function, tested here apart from any view.
    void rowAtY()
    {
        QFETCH(int, y);
        QFETCH(int, header);
        QFETCH(int, first);
        QFETCH(int, rows);
        QFETCH(int, row);
        QCOMPARE(RowAtY(y, header, 16, first, rows), row);
    }

    // A right click selects the row under the pointer and opens the pop-up
    // with the idle flag clear; on the header nothing opens.
    void rightClickOpensThePopup()
    {
        frmMain& w = *m_main;
        for (int i = 0; i < 5; ++i)
            addItem(QStringLiteral("row %1").arg(i));
        w.LoadList();
        w.SelectListRow(1);
        QWidget* vp = w.ListView1->viewport();
        const QRect third = w.ListView1->visualRect(w.ListModel->index(2, kColumnSubject));
        // FindRowAtY takes y in the view's coordinates including the header, so the viewport point
        // is mapped to ListView1 first.
        QCOMPARE(w.FindRowAtY(vp->mapTo(w.ListView1, third.center()).y()), 3);
        QCOMPARE(w.FindRowAtY(2), 0);

        bool popupShown = false;
        bool idleWhileShown = true;
        // Runs inside the pop-up's event loop, since the click blocks until the pop-up closes.
        QTimer::singleShot(0, this, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            popupShown = popup == w.mnuPopup;
            idleWhileShown = App().Idle;
            if (popup)
                popup->close();
        });
        QTest::mouseClick(vp, Qt::RightButton, Qt::NoModifier, third.center());
        QVERIFY(popupShown);
        QVERIFY(!idleWhileShown);
        QVERIFY(App().Idle);
        // The right click moved the selection to the clicked row before the pop-up opened.
        QCOMPARE(w.FindFirstSelectedRow(), 3);
    }

    // Double click, Enter and Space hand the item to an editor; it comes
    // back when the editor closes.
    void openInEditor_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("enter") << Command([](frmMain& w) { QTest::keyClick(w.ListView1, Qt::Key_Return); });
        QTest::newRow("space") << Command([](frmMain& w) { QTest::keyClick(w.ListView1, Qt::Key_Space); });
        QTest::newRow("double click") << Command([](frmMain& w) {
            const QRect r = w.ListView1->visualRect(w.ListModel->index(1, kColumnSubject));
            // A single click first selects the row so the double click acts on a selected row.
            QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            QTest::mouseDClick(w.ListView1->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        });
    }
    // Opens the second item by one of three paths and checks that the editor shows it while it is
    // out of the collection, and that it returns with its data when the editor closes.
    void openInEditor()
    {
        QFETCH(Command, command);
        frmMain& w = *m_main;
        addItem(QStringLiteral("a first"));
        clsItem* item = addItem(QStringLiteral("b open me"));
        item->ContactEmailHome = QStringLiteral("keep@example.org");
        const QString key = item->ItemKey;
        w.LoadList();
        w.SelectListRow(2);
        w.ListView1->setFocus();
        command(w);
        QCOMPARE(VisibleWindows<frmEdit>().size(), 1);
        frmEdit* form = VisibleWindows<frmEdit>().first();
        QCOMPARE(form->SubjectT->text(), QStringLiteral("b open me"));
        QCOMPARE(form->txtEmail->text(), QStringLiteral("keep@example.org"));
        // The editor's EmailAddress stays empty while its email text box shows the item's address.
        QVERIFY(form->EmailAddress.isEmpty());
        QCOMPARE(App().Items->FindByKey(key), -1);
        QCOMPARE(App().Items->count(), 1);
        QCOMPARE(App().OpenItemWindows, qint16(1));

        form->close();
        // The item goes back during the editor's deletion, so deferred deletes are flushed before
        // looking.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const int back = App().Items->FindByKey(key);
        QVERIFY(back > 0);
        QCOMPARE(App().Items->Item(back)->ContactEmailHome, QStringLiteral("keep@example.org"));
        QCOMPARE(App().OpenItemWindows, qint16(0));
    }

    // page is the editor tab expected to show, counted from 1; the last row starts a new item from
    // the editor's own host.
    void newItems_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("page");
        auto button = [](const char* key) {
            return Command([key](frmMain& w) { w.ToolbarButtons->button(QLatin1String(key))->trigger(); });
        };
        auto menu
            = [](const char* name) { return Command([name](frmMain& w) { action(w, name)->trigger(); }); };
        QTest::newRow("Contact button") << button("Contact") << "Contact" << 1;
        QTest::newRow("Web button") << button("Web") << "Web" << 3;
        QTest::newRow("Information button") << button("Information") << "Information" << 2;
        QTest::newRow("Document button") << button("Document") << "Document" << 2;
        QTest::newRow("Question button") << button("Question") << "Question" << 2;
        QTest::newRow("Task button") << button("Task") << "Task" << 1;
        QTest::newRow("Warning button") << button("Warning") << "Warning" << 1;
        QTest::newRow("Critical button") << button("Critical") << "Critical" << 1;
        QTest::newRow("Information menu") << menu("mnuNewNote") << "Information" << 2;
        QTest::newRow("Question menu") << menu("mnuNewProposed") << "Question" << 2;
        QTest::newRow("Contact menu") << menu("mnuNewContact") << "Contact" << 1;
        QTest::newRow("editor's own New")
            << Command([](frmMain&) { editorHost().DoNewItem(5); }) << "Document" << 2;
    }
    // A new item's editor opens with the kind and tab for its command and an empty subject; the
    // item enters the collection only when the editor closes, in the selected folder.
    void newItems()
    {
        QFETCH(Command, command);
        QFETCH(QString, kind);
        QFETCH(int, page);
        frmMain& w = *m_main;
        w.NewFolder();
        w.SelectFolder(4);
        command(w);
        QCOMPARE(VisibleWindows<frmEdit>().size(), 1);
        frmEdit* form = VisibleWindows<frmEdit>().first();
        QCOMPARE(form->imcPriorities->currentText(), kind);
        // The tab strip is 0-based, hence page - 1.
        QCOMPARE(form->TabStrip1->currentIndex(), page - 1);
        QVERIFY(form->SubjectT->text().isEmpty());
        QCOMPARE(App().Items->count(), 0);
        form->SubjectT->setText(QStringLiteral("typed"));
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(App().Items->count(), 1);
        QCOMPARE(App().Items->Item(1)->priority, kind);
        QCOMPARE(App().Items->Item(1)->Project, w.Folders().Key(4));
        QCOMPARE(App().Items->Item(1)->subject, QStringLiteral("typed"));
    }

    // Codes outside the known range are rejected by NewItemCode and make DoNewItem open nothing.
    void unknownNewItemCode()
    {
        for (int code : { 0, 7, 10, -1 }) {
            QVERIFY(!NewItemCode(code));
            m_main->DoNewItem(code);
        }
        QVERIFY(VisibleWindows<frmEdit>().isEmpty());
        QCOMPARE(App().OpenItemWindows, qint16(0));
    }

    // Escape cancels an in-place subject edit and leaves the subject; Return commits the text and
    // stamps the item.
    void inPlaceSubjectEdit()
    {
        frmMain& w = *m_main;
        clsItem* item = addItem(QStringLiteral("old subject"));
        const QString key = item->ItemKey;
        w.LoadList();
        w.SelectListRow(1);
        const QModelIndex cell = w.ListModel->index(0, kColumnSubject);

        // Escape cancels.
        w.ListView1->edit(cell);
        // EditIndex holds the collection index under edit while the editor is open and -1
        // otherwise.
        QCOMPARE(w.EditIndex, 1);
        auto* editor = qobject_cast<QLineEdit*>(w.ListView1->indexWidget(cell));
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("old subject"));
        editor->setText(QStringLiteral("dropped"));
        QTest::keyClick(editor, Qt::Key_Escape);
        // A zero wait lets the view process the cancel before the editor's deferred deletion is
        // flushed.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(w.EditIndex, -1);
        QCOMPARE(App().Items->Item(1)->subject, QStringLiteral("old subject"));

        // Enter takes the text, stamped with the change time.
        w.ListView1->edit(cell);
        editor = qobject_cast<QLineEdit*>(w.ListView1->indexWidget(cell));
        QVERIFY(editor);
        editor->setText(QStringLiteral("new subject"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits through a queued call, the rename follows another.
        QTRY_COMPARE(App().Items->Item(App().Items->FindByKey(key))->subject, QStringLiteral("new subject"));
        QCOMPARE(w.EditIndex, -1);
        QCOMPARE(App().Items->Item(App().Items->FindByKey(key))->ItemDate, Clock::nowDouble());
    }

    // An item that moves while its subject is edited keeps the edit; no other
    // item gets it.
    void inPlaceEditFollowsTheItem()
    {
        frmMain& w = *m_main;
        clsItem* item = addItem(QStringLiteral("b edited"));
        const QString key = item->ItemKey;
        w.LoadList();
        w.SelectListRow(1);
        const QModelIndex cell = w.ListModel->index(0, kColumnSubject);
        w.ListView1->edit(cell);
        QCOMPARE(w.EditIndex, 1);
        auto* editor = qobject_cast<QLineEdit*>(w.ListView1->indexWidget(cell));
        QVERIFY(editor);
        editor->setText(QStringLiteral("b renamed"));
        // Meanwhile an item sorting first arrives and takes the selection:
        // the editor hands over its text as it closes, while the edited item
        // has moved to the second position.
        clsItem* other = addItem(QStringLiteral("a newcomer"), QString(kKindCritical));
        QCOMPARE(App().Items->Item(1), other);
        // The editor closed when the list changed, so no editor remains on the second row.
        QVERIFY(!w.ListView1->indexWidget(w.ListModel->index(1, kColumnSubject)));
        QTRY_COMPARE(App().Items->Item(App().Items->FindByKey(key))->subject, QStringLiteral("b renamed"));
        QCOMPARE(App().Items->FindByKey(key), 2);
        QCOMPARE(App().Items->Item(1), other);
        QCOMPARE(other->subject, QStringLiteral("a newcomer"));
    }

    // The alarm tick repaints the date and time texts every few seconds: a
    // subject typed slowly across ticks must come out as typed, also when a
    // tick crosses midnight and the item turns due.
    void inPlaceEditSurvivesAlarmTicks_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("dated"); // 0 none, 1 date, 2 date and time
        QTest::addColumn<int>("dueInDays");
        QTest::newRow("timed item") << kNow << 2 << 3;
        QTest::newRow("dated item") << kNow << 1 << 0;
        QTest::newRow("undated item") << kNow << 0 << 0;
        QTest::newRow("day turns, item falls due")
            << QDateTime(kNow.date(), QTime(23, 59, 50)) << 2 << 1;
    }

    // Types a subject in four pieces and fires one alarm tick after each, checking each time that
    // the editor still holds exactly what was typed, then commits and checks the stored subject.
    void inPlaceEditSurvivesAlarmTicks()
    {
        QFETCH(QDateTime, start);
        QFETCH(int, dated);
        QFETCH(int, dueInDays);
        frmMain& w = *m_main;
        // The alarm timer is stopped so only the ticks started below run.
        w.tmrAlarms->stop();
        Clock::setNow(start);
        clsItem* item = addItem(QStringLiteral("Zeta"));
        if (dated > 0) {
            item->HasDate = 1;
            // Adding 0.5 puts a timed item at noon.
            item->DateStart = DateToDouble(start.date().addDays(dueInDays)) + (dated == 2 ? 0.5 : 0);
            item->hasTime = dated == 2 ? 1 : 0;
            item->xReminder = kWarningNone;
        }
        addItem(QStringLiteral("Other"));
        const QString key = item->ItemKey;
        w.LoadList();
        // The list row is looked up from the model, since sorting decides whether the item is on
        // row 0 or 1.
        const int row = w.ListModel->rowOfIndex(App().Items->FindByKey(key));
        QVERIFY(row >= 0);
        // A click on a row already selected would start an edit of its own.
        const QRect other = w.ListView1->visualRect(w.ListModel->index(1 - row, kColumnNotes));
        QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, Qt::NoModifier, other.center());
        const QRect cell = w.ListView1->visualRect(w.ListModel->index(row, kColumnSubject));
        QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::keyClick(w.ListView1, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Zeta"));
        // Moves the cursor to the end so each piece appends to the existing subject.
        QTest::keyClick(editor, Qt::Key_End);

        const QStringList pieces { QStringLiteral(" wai"), QStringLiteral("t renamed"), QStringLiteral(" by A"),
            QStringLiteral(" first") };
        QString typed = QStringLiteral("Zeta");
        for (const QString& piece : pieces) {
            QTest::keyClicks(editor, piece);
            typed += piece;
            // Moves the pinned clock on, so each tick sees new time and repaints the date and time
            // texts.
            Clock::advance(5);
            int fired = 0;
            QTimer* t = w.tmrAlarms;
            // Counts one timeout and stops the timer, so each piece gets exactly one tick.
            const auto c = QObject::connect(t, &QTimer::timeout, t, [&fired, t] {
                ++fired;
                t->stop();
            });
            t->start(1);
            // Waits up to 2000 ms for the tick; the connection is removed before the next piece so
            // handlers do not pile up.
            const bool ticked = QTest::qWaitFor([&fired] { return fired > 0; }, 2000);
            QObject::disconnect(c);
            QVERIFY(ticked);
            QCOMPARE(editor->text(), typed);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(App().Items->Item(App().Items->FindByKey(key))->subject, typed);
        QCOMPARE(typed, QStringLiteral("Zeta wait renamed by A first"));
    }

    // The window deleted while an in-place edit is open (the program ends
    // from the tray) must leave the collection's data alone.
    void windowGoesDuringAnInPlaceEdit()
    {
        frmMain& w = *m_main;
        addItem(QStringLiteral("first"));
        const QString key = App().Items->Item(1)->ItemKey;
        w.LoadList();
        const QRect cell = w.ListView1->visualRect(w.ListModel->index(0, kColumnSubject));
        QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::keyClick(w.ListView1, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // If the row was already selected, the click itself starts the edit and F2 finds no editor
        // yet.
        if (!editor) {
            // The row was selected already: the click itself starts the edit.
            QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        }
        QTest::keyClicks(editor, QStringLiteral(" typed"));
        m_main.reset();
        // The item and this copy share the key's text: any release on the
        // window's behalf would leave it counted once.
        QVERIFY(!key.isDetached());
        QCOMPARE(App().Items->Item(1)->subject, QStringLiteral("first"));
        // A window is reopened so cleanup has one to close.
        m_main = OpenTestMainWindow(kNow);
    }

    // The document-wide commands wait while an item window is open.
    void menusWhileAnEditorIsOpen()
    {
        frmMain& w = *m_main;
        addItem(QStringLiteral("edit me"));
        w.LoadList();
        w.SelectListRow(1);
        // Collects the names of the enabled entries among the tracked actions, submenus and
        // toolbar buttons, so each state is one list comparison.
        auto enabled = [&w] {
            QStringList on;
            const std::pair<const char*, bool> entries[]
                = { { "mnuFileOpenBackup", true }, { "mnuFileSaveBackup", true },
                      { "mnuOptionsStyles", true }, { "mnuOptionsQuickLinks", true } };
            for (const auto& [name, unused] : entries)
                if (action(w, name)->isEnabled())
                    on << QLatin1String(name);
            // Submenus are checked through their menu actions, which is what the menu bar shows as
            // enabled.
            for (const char* menu : { "mnuFileSharing", "mnuFileImportMenu", "mnuFileExportMenu" })
                if (w.findChild<QMenu*>(QLatin1String(menu))->menuAction()->isEnabled())
                    on << QLatin1String(menu);
            for (const char* key : { "Save", "Print" })
                if (w.ToolbarButtons->button(QLatin1String(key))->isEnabled())
                    on << QLatin1String(key);
            return on;
        };
        const QStringList all
            = strings({ "mnuFileOpenBackup", "mnuFileSaveBackup", "mnuOptionsStyles", "mnuOptionsQuickLinks",
                "mnuFileSharing", "mnuFileImportMenu", "mnuFileExportMenu", "Save", "Print" });
        QCOMPARE(enabled(), all);

        QVERIFY(w.OpenSelectedItem(false));
        QCOMPARE(enabled(), QStringList());
        w.DoNewItem(6);
        QCOMPARE(App().OpenItemWindows, qint16(2));
        QCOMPARE(enabled(), QStringList());
        QList<frmEdit*> open = VisibleWindows<frmEdit>();
        // With one of two editors still open the entries stay disabled.
        open[0]->close();
        QCOMPARE(enabled(), QStringList());
        open[1]->close();
        QCOMPARE(enabled(), all);

        // "My Agenda" and "My Favorites" take neither imports nor exports.
        for (const char* folder : { "My Agenda", "My Favorites" }) {
            w.SelectFolder(w.FindFolderNode(QLatin1String(folder)));
            QStringList expected = all;
            expected.removeAll(QStringLiteral("mnuFileImportMenu"));
            expected.removeAll(QStringLiteral("mnuFileExportMenu"));
            QCOMPARE(enabled(), expected);
        }
        w.SelectFolder(1);
        QCOMPARE(enabled(), all);
    }

    // Closing to the notification area, exiting and opening a backup with
    // an editor open: the edited item is back in its own document first.
    void itemsInEditorsAreNeverLost_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("close box") << "close";
        QTest::newRow("exit") << "exit";
        QTest::newRow("open backup") << "backup";
    }
    // Puts an item into an editor, then takes one of three ways out and checks that no editor
    // remains and the window count returns to 0.
    void itemsInEditorsAreNeverLost()
    {
        QFETCH(QString, way);
        frmMain& w = *m_main;
        const QString backup = m_home->path() + QStringLiteral("/backup.nbx");
        // For the backup row a one-item backup is saved and the document emptied first, so the
        // later open has something different to load.
        if (way == QLatin1String("backup")) {
            addItem(QStringLiteral("from the backup"));
            QVERIFY(SaveDocument(backup));
            ResetDocument();
            w.LoadList();
        }
        clsItem* item = addItem(QStringLiteral("being edited"));
        const QString key = item->ItemKey;
        addItem(QStringLiteral("bystander"));
        w.LoadList();
        w.SelectListRow(App().Items->IndexToListRow(App().Items->FindByKey(key)));
        QVERIFY(w.OpenSelectedItem(false));
        frmEdit* form = VisibleWindows<frmEdit>().first();
        form->SubjectT->setText(QStringLiteral("being edited, changed"));
        // The edited item is out of the collection; only the bystander is left.
        QCOMPARE(App().Items->count(), 1);

        if (way == QLatin1String("close")) {
            // Closing the window returns the item with the editor's changes.
            w.close();
            QVERIFY(VisibleWindows<frmEdit>().isEmpty());
            const int back = App().Items->FindByKey(key);
            QVERIFY(back > 0);
            QCOMPARE(App().Items->Item(back)->subject, QStringLiteral("being edited, changed"));
        } else if (way == QLatin1String("exit")) {
            int savedCount = -1;
            QString savedSubject;
            // Replaces the save hook to record what the collection holds at the moment of saving;
            // cleanup restores the default.
            frmMain::documentIO().save = [&](const QString&) {
                savedCount = App().Items->count();
                const int i = App().Items->FindByKey(key);
                savedSubject = i > 0 ? App().Items->Item(i)->subject : QString();
                return true;
            };
            w.DoExit();
            // Two items at save time, with the changed subject, show the item was back before the
            // save.
            QCOMPARE(savedCount, 2);
            QCOMPARE(savedSubject, QStringLiteral("being edited, changed"));
        } else {
            MessageQueue box;
            box.answer(vbYes);
            // The backup file dialog is replaced to return the saved path without showing a
            // dialog.
            SetBackupFileDialog([&backup](QWidget*, const BackupDialogRequest&) { return backup; });
            w.mnuFileOpenBackup_Click();
            QVERIFY(VisibleWindows<frmEdit>().isEmpty());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The backup alone is the document; the edited item did not
            // wander into it.
            QCOMPARE(App().Items->count(), 1);
            QCOMPARE(App().Items->Item(1)->subject, QStringLiteral("from the backup"));
            QCOMPARE(w.ListModel->rowCount(), 1);
        }
        QCOMPARE(App().OpenItemWindows, qint16(0));
    }

    // Not a check: shows the window with a small real document for looking
    // at under a display (ND_MAIN_LOOK=popup or editor, ND_LOOK_SECONDS).
    void showForLooking()
    {
        const QString what = qEnvironmentVariable("ND_MAIN_LOOK");
        if (what.isEmpty())
            QSKIP("set ND_MAIN_LOOK to popup or editor to look at the window");
        frmMain& w = *m_main;
        for (const char* folder : { "Work", "Home", "Projects" })
            w.EnsureFolder(QLatin1String(folder));
        struct Row
        {
            const char* subject;
            QLatin1String kind;
            // -1000 marks an undated row; other values are days from today.
            int days; // -1000: undated
            // Minutes after midnight, or -1 for a row without a time.
            int minutes; // -1: no time
            bool done;
        };
        const Row rows[] = {
            { "Server certificate expires", kKindCritical, 0, 17 * 60, false },
            { "Renew car insurance", kKindWarning, 2, -1, false },
            { "Quarterly report draft", kKindTask, 1, 9 * 60 + 30, false },
            { "Call plumber about the leak", kKindTask, 0, 14 * 60, false },
            { "Pick a venue for the team day?", kKindQuestion, 6, -1, false },
            { "Lease agreement, second floor", kKindDocument, -1000, -1, false },
            { "Wi-Fi password for guests", kKindInformation, -1000, -1, false },
            { "Weather forecast", kKindWeb, -1000, -1, false },
            { "Pat Example", kKindContact, -1000, -1, false },
            { "Dentist", kKindTask, 9, 8 * 60 + 15, false },
            { "Send invoice #2024-17", kKindTask, -3, -1, true },
        };
        for (const Row& r : rows) {
            clsItem* item = addItem(QString::fromUtf8(r.subject), QString(r.kind));
            // Each item is taken out of the collection while its fields are set and added back
            // afterwards.
            std::unique_ptr<clsItem> it = App().Items->Remove(App().Items->FindByKey(item->ItemKey));
            if (r.days > -1000) {
                it->HasDate = 1;
                // Minutes become a fraction of the day: 17 * 60 = 1020 minutes gives 1020 / 1440 ≈
                // 0.708.
                it->DateStart = today() + r.days + (r.minutes >= 0 ? r.minutes / 1440.0 : 0);
                it->hasTime = r.minutes >= 0 ? 1 : 0;
                // Timed rows get a one-hour duration.
                it->xDuration = r.minutes >= 0 ? 60 : 0;
            }
            it->Done = r.done ? 1 : 0;
            if (it->priority == kKindContact) {
                it->ContactName = it->subject;
                it->ContactStreet = QStringLiteral("1 Main St");
                it->ContactCity = QStringLiteral("Springfield");
                it->ContactState = QStringLiteral("NY");
                it->ContactZip = QStringLiteral("10001");
                it->ContactEmailHome = QStringLiteral("pat@home.example");
                it->ContactPhoneHome = QStringLiteral("555-0100");
                it->ContactPhoneCell = QStringLiteral("555-0199");
            }
            if (it->priority == kKindInformation)
                it->RichString = QStringLiteral("{\\rtf1 guest-2024\\par}");
            // Task and Critical rows go to Work, every other row to Home.
            it->Project = it->priority == kKindTask || it->priority == kKindCritical ? QStringLiteral("Work")
                                                                                     : QStringLiteral("Home");
            App().Items->Add(std::move(it));
        }
        w.SelectFolder(1);
        w.LoadList();
        w.move(0, 0);
        w.resize(1240, 760);
        w.SelectListRow(4);
        QTest::qWait(300);
        // An unset variable reads as 0, so the window then closes right away.
        const int seconds = qEnvironmentVariableIntValue("ND_LOOK_SECONDS");
        if (what == QLatin1String("popup")) {
            const QRect r = w.ListView1->visualRect(w.ListModel->index(3, kColumnSubject));
            w.mnuPopup->popup(w.ListView1->viewport()->mapToGlobal(r.center()));
            QTest::qWait(200);
            // Highlights the Time entry and opens its submenu beside it, as hovering would.
            w.mnuPopup->setActiveAction(w.mnuPopup->mnuTime->menuAction());
            w.mnuPopup->mnuTime->popup(w.mnuPopup->mapToGlobal(
                w.mnuPopup->actionGeometry(w.mnuPopup->mnuTime->menuAction()).topRight()));
        } else {
            // Finds the first Contact's key and selects its row, or selects nothing if there is
            // none.
            w.SelectListRow(App().Items->IndexToListRow(App().Items->FindByKey([] {
                for (int i = 1; i <= App().Items->count(); ++i)
                    if (App().Items->Item(i)->priority == kKindContact)
                        return App().Items->Item(i)->ItemKey;
                return QString();
            }())));
            QVERIFY(w.OpenSelectedItem(true));
        }
        QTest::qWait(seconds * 1000);
        // Closes the editor and pop-ups along with the window.
        QApplication::closeAllWindows();
    }

private:
    // Temporary data directory for one test, created in init and removed last in cleanup.
    std::unique_ptr<TempDataHome> m_home;
    // The window under test; windowGoesDuringAnInPlaceEdit resets and reopens it.
    std::unique_ptr<frmMain> m_main;
    // URLs the shell opener was asked to open during the current test.
    QList<QUrl> m_urls;
    // What the recording shell opener returns; false simulates a failed launch.
    bool m_openResult = true;
};

// Creates the application object and runs every slot; the moc include supplies the meta-object
// code for the Q_OBJECT class defined in this file.
QTEST_MAIN(TestItemCommands)
#include "test_itemcommands.moc"
