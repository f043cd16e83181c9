// The import window and the export command through the File menu.

#include "MainWindowFixture.h"
#include "app/core/modDates.h"
#include "integration/exchange/SyncSettings.h"
#include "integration/frmExchangeSettings.h"
#include "integration/exchange/ExchangeSync.h"
#include "integration/frmImport.h"
#include "mainwindow/ExchangeSyncCommands.h"
#include "mainwindow/ItemListModel.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "platform/pim/PimStore.h"
#include "storage/DocumentFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QComboBox>
#include <QSpinBox>
#include <QLabel>
#include <QFileInfo>

#include <ctime>

namespace {
QString fixtures()
{
    return qEnvironmentVariable("ND_SOURCE_DIR") + QStringLiteral("/tests/fixtures/exchange");
}

// Opens a File submenu and presses Return on its entry, as a user would.
void chooseFromMenu(frmMain& w, const char* menuName, QAction* entry)
{
    QMenu* menu = w.findChild<QMenu*>(QLatin1String(menuName));
    QVERIFY(menu);
    menu->popup(w.mapToGlobal(QPoint(20, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(entry);
    QTest::keyClick(menu, Qt::Key_Return);
}

// Replaces the text by selecting all, deleting and typing key by key rather than calling
// QLineEdit::setText, so the edit gets the change as user input.
void setText(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Items is indexed from 1 up to count() inclusive. Counts items whose Project equals the folder
// key exactly.
int countIn(const QString& folder)
{
    int n = 0;
    for (int i = 1; i <= App().Items->count(); ++i)
        n += App().Items->Item(i)->Project == folder ? 1 : 0;
    return n;
}

// Returns the first item in collection order whose subject matches, or nullptr when none does.
const clsItem* findSubject(const QString& subject)
{
    for (int i = 1; i <= App().Items->count(); ++i) {
        if (App().Items->Item(i)->subject == subject)
            return App().Items->Item(i);
    }
    return nullptr;
}
} // namespace

// Qt Test runs each private slot as a test. init() runs before each one and cleanup() after it, so
// every test starts with a fresh data home, main window and document.
class TestExchangeWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDataHome> m_home;
    // Declared after m_home, but cleanup() resets both by hand, main window first.
    std::unique_ptr<frmMain> m_main;

    // EnsureFolder creates the folder node when it is missing, so tests can pick any key.
    // UpdateMenus is called last because the Import and Export menu states are only recomputed
    // there, and notOfferedForPseudoFolders reads them right after.
    void selectFolder(const QString& key)
    {
        m_main->EnsureFolder(key);
        m_main->SelectFolder(m_main->FindFolderNode(key));
        m_main->UpdateMenus();
    }

private Q_SLOTS:
    // The main window opens at a fixed clock time, so date handling is the same on every run. The
    // document path points into the temporary home, so saves never leave it.
    void init()
    {
        m_home = std::make_unique<TempDataHome>();
        m_main = OpenTestMainWindow(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        App().DocumentPath = m_home->path() + QStringLiteral("/Deskfile.nbx");
        // The save hook is set to plain SaveDocument here so that synchronizeThroughTheMenu can
        // wrap it with its own lambda.
        frmMain::documentIO().save = [](const QString& path) { return SaveDocument(path); };
    }
    // The window goes before the temporary home it writes into. Both hooks are emptied because a
    // test may leave a lambda that captures its own locals by reference, such as the order list in
    // synchronizeThroughTheMenu, which would dangle in the next test.
    void cleanup()
    {
        m_main.reset();
        m_home.reset();
        frmMain::documentIO().save = {};
        frmImport::SetFolderChooser({});
    }

    void importThroughTheWindow()
    {
        frmMain& w = *m_main;
        MessageQueue messages;
        selectFolder(QStringLiteral("Imported"));
        // An item already in the target folder, so the effect of the delete option can be seen.
        auto old = std::make_unique<clsItem>();
        old->Init(QStringLiteral("Imported"));
        old->subject = QStringLiteral("to be cleared");
        App().Items->Add(std::move(old));
        QCOMPARE(countIn(QStringLiteral("Imported")), 1);

        chooseFromMenu(w, "mnuFileImportMenu", w.mnuFileImport);
        auto* dialog = w.findChild<frmImport*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // The window is not modal, so chooseFromMenu returns and the test keeps driving it. Its
        // closing is awaited through a QPointer below.
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Import from Mail and Calendar to 'Imported'"));
        // Every option of the window starts unchecked.
        for (QCheckBox* box : { dialog->cbContacts, dialog->cbCalendar, dialog->cbTasks, dialog->cbInbox,
                 dialog->cbPast, dialog->cbDelete })
            QVERIFY(!box->isChecked());

        // Replaces the folder picker with a lambda, so Browse fills txtPath[0] with the fixture
        // path without a native dialog.
        frmImport::SetFolderChooser([](QWidget*, const QString&) { return fixtures() + QStringLiteral("/contacts"); });
        QTest::mouseClick(dialog->cmdBrowse[0], Qt::LeftButton);
        QCOMPARE(dialog->txtPath[0]->text(), fixtures() + QStringLiteral("/contacts"));
        // Index 2 is the tasks folder, as the saved tasks location checked later shows.
        setText(dialog->txtPath[2], fixtures() + QStringLiteral("/tasks"));
        // QCheckBox only reacts to clicks on its box or label. This click lands 6 pixels in from
        // the left edge and halfway down, not at the widget centre, which may fall past a short
        // label.
        QTest::mouseClick(dialog->cbContacts, Qt::LeftButton, Qt::NoModifier, QPoint(6, dialog->cbContacts->height() / 2));
        QTest::mouseClick(dialog->cbTasks, Qt::LeftButton, Qt::NoModifier, QPoint(6, dialog->cbTasks->height() / 2));
        QTest::mouseClick(dialog->cbDelete, Qt::LeftButton, Qt::NoModifier, QPoint(6, dialog->cbDelete->height() / 2));
        QVERIFY(dialog->cbContacts->isChecked() && dialog->cbTasks->isChecked() && dialog->cbDelete->isChecked());

        // QPointer turns null when the dialog is deleted. QTRY_VERIFY keeps the event loop running
        // until then or until its timeout.
        QPointer<frmImport> guard(dialog);
        QTest::mouseClick(dialog->Command1, Qt::LeftButton);
        QTRY_VERIFY(!guard);
        // After the import has run, the application is back in its idle state.
        QVERIFY(App().Idle);

        // Contacts with their subfolder and the tasks came in; the old item went.
        QVERIFY(!findSubject(QStringLiteral("to be cleared")));
        // Seven items now sit in the folder and the seeded one is gone.
        QCOMPARE(countIn(QStringLiteral("Imported")), 7);
        // Row count equal to VisibleCount shows that the list was rebuilt after the import.
        QCOMPARE(w.ListModel->rowCount(), App().Items->VisibleCount());
        QVERIFY(w.ListModel->rowCount() > 0);
        // Collects only the titles of the message boxes, in the order they were shown.
        const QStringList titles = [&] {
            QStringList t;
            for (const auto& s : messages.shown)
                t << s.title;
            return t;
        }();
        // The exact sequence is compared, so an extra, missing or reordered box fails the test.
        QCOMPARE(titles, strings({ "Import Folder", "Folder Download Error", "Import Folder", "Import Folder" }));

        // The folders chosen are this machine's settings now.
        const pim::Locations saved = pim::Locations::Load();
        QCOMPARE(saved.contacts, fixtures() + QStringLiteral("/contacts"));
        QCOMPARE(saved.tasks, fixtures() + QStringLiteral("/tasks"));

        // The imported items survive a save and a reload of the document.
        const QString path = m_home->path() + QStringLiteral("/Deskfile.nbx");
        // Saves, clears the in-memory document and loads it again. LoadDocument returns 1 here
        // when it succeeds.
        QVERIFY(SaveDocument(path));
        ResetDocument();
        QCOMPARE(LoadDocument(path), 1);
        // The list model is rebuilt from the reloaded items before they are looked up.
        w.LoadList();
        QCOMPARE(countIn(QStringLiteral("Imported")), 7);
        const clsItem* ada = findSubject(QStringLiteral("Ada Lovelace"));
        QVERIFY(ada);
        // The priority field holds the item's kind, as the kKind constants assigned to it
        // elsewhere in this file show.
        QCOMPARE(ada->priority, QStringLiteral("Contact"));
        QCOMPARE(ada->ContactPhoneHome, QStringLiteral("020 7946 0001"));
        const clsItem* task = findSubject(QStringLiteral("File the tax return"));
        QVERIFY(task);
        QCOMPARE(task->priority, QStringLiteral("Critical"));
        // Done is converted to int so both sides of QCOMPARE have the same type.
        QCOMPARE(int(task->Done), 1);

        // Imported again without clearing: the files read before are known
        // from the map beside the document, so nothing comes in twice.
        QVERIFY(QFileInfo::exists(ExchangeMap::PathFor(path)));
        // The delete option is left off this time. Only contacts and tasks are checked, and the
        // count must stay at seven.
        chooseFromMenu(w, "mnuFileImportMenu", w.mnuFileImport);
        dialog = w.findChild<frmImport*>();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->cbContacts, Qt::LeftButton, Qt::NoModifier, QPoint(6, dialog->cbContacts->height() / 2));
        QTest::mouseClick(dialog->cbTasks, Qt::LeftButton, Qt::NoModifier, QPoint(6, dialog->cbTasks->height() / 2));
        // The guard is pointed at the new dialog so the wait below tracks this window.
        guard = dialog;
        QTest::mouseClick(dialog->Command1, Qt::LeftButton);
        QTRY_VERIFY(!guard);
        QCOMPARE(countIn(QStringLiteral("Imported")), 7);
    }

    // Command2 closes the window without importing. Even with contacts checked, no item is added
    // and no message is shown.
    void cancelImportsNothing()
    {
        frmMain& w = *m_main;
        MessageQueue messages;
        selectFolder(QStringLiteral("Imported"));
        chooseFromMenu(w, "mnuFileImportMenu", w.mnuFileImport);
        auto* dialog = w.findChild<frmImport*>();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->cbContacts, Qt::LeftButton, Qt::NoModifier, QPoint(6, dialog->cbContacts->height() / 2));
        QPointer<frmImport> guard(dialog);
        QTest::mouseClick(dialog->Command2, Qt::LeftButton);
        QTRY_VERIFY(!guard);
        QCOMPARE(App().Items->count(), 0);
        QVERIFY(messages.shown.isEmpty());
    }

    // Each row gives a folder and whether the Import and Export submenus should be enabled for it.
    void notOfferedForPseudoFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("My Favorites") << QString(kFolderMyFavorites) << false;
        QTest::newRow("My Agenda") << QString(kFolderMyAgenda) << false;
        QTest::newRow("a user folder") << QStringLiteral("Work") << true;
    }
    // A submenu is enabled or disabled through its menuAction, so that is what each comparison
    // reads.
    void notOfferedForPseudoFolders()
    {
        QFETCH(QString, folder);
        QFETCH(bool, enabled);
        selectFolder(folder);
        QCOMPARE(m_main->findChild<QMenu*>(QStringLiteral("mnuFileImportMenu"))->menuAction()->isEnabled(), enabled);
        QCOMPARE(m_main->findChild<QMenu*>(QStringLiteral("mnuFileExportMenu"))->menuAction()->isEnabled(), enabled);
    }

    void settingsThroughTheWindow()
    {
        frmMain& w = *m_main;
        selectFolder(QStringLiteral("Phone"));
        // QTemporaryDir removes the folder at the end of the test.
        QTemporaryDir out;
        const QString contacts = out.filePath(QStringLiteral("contacts"));
        QVERIFY(QDir().mkpath(contacts));

        chooseMenuEntry(w.mnuFile, "mnuFileExchangeSettings");
        auto* dialog = w.findChild<frmExchangeSettings*>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // Off until the user turns it on; the fixed folders are not offered.
        QVERIFY(!dialog->chkAutomatic->isChecked());
        QVERIFY(!dialog->spnMinutes->isEnabled());
        // Index 0 holds "(none)". The findText result for Phone must therefore be greater than 0,
        // while the agenda pseudo-folder is absent and gives -1.
        QCOMPARE(dialog->cboFolder->currentText(), QStringLiteral("(none)"));
        QCOMPARE(dialog->cboFolder->findText(QString(kFolderMyAgenda)), -1);
        QVERIFY(dialog->cboFolder->findText(QStringLiteral("Phone")) > 0);

        // The settings window uses the same folder chooser hook as the import window, as the path
        // filled in below shows.
        frmImport::SetFolderChooser([contacts](QWidget*, const QString&) { return contacts; });
        QTest::mouseClick(dialog->cmdBrowse[0], Qt::LeftButton);
        QCOMPARE(dialog->txtPath[0]->text(), contacts);
        // With focus on the combo, the typed letters select the entry whose text matches.
        dialog->cboFolder->setFocus();
        QTest::keyClicks(dialog->cboFolder, QStringLiteral("Phone"));
        QCOMPARE(dialog->cboFolder->currentText(), QStringLiteral("Phone"));
        QTest::mouseClick(
            dialog->chkAutomatic, Qt::LeftButton, Qt::NoModifier, QPoint(6, dialog->chkAutomatic->height() / 2));
        QVERIFY(dialog->spnMinutes->isEnabled());
        dialog->spnMinutes->setFocus();
        // Selecting all first makes the typed 7 replace the current value rather than add to it.
        dialog->spnMinutes->selectAll();
        QTest::keyClicks(dialog->spnMinutes, QStringLiteral("7"));
        QPointer<frmExchangeSettings> guard(dialog);
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        QTRY_VERIFY(!guard);

        const SyncSettings saved = SyncSettings::Load();
        QCOMPARE(saved.folderKey, QStringLiteral("Phone"));
        QVERIFY(saved.automatic);
        QCOMPARE(saved.minutes, 7);
        QCOMPARE(pim::Locations::Load().contacts, contacts);
        auto* timer = w.findChild<QTimer*>(QStringLiteral("tmrExchangeSync"));
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        // Seven minutes in milliseconds: 7 × 60 × 1000 = 420000.
        QCOMPARE(timer->interval(), 7 * 60 * 1000);

        // Cancel keeps what was saved; turning it off stops the timer.
        chooseMenuEntry(w.mnuFile, "mnuFileExchangeSettings");
        dialog = w.findChild<frmExchangeSettings*>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // The reopened window shows the saved state, so automatic is checked.
        QVERIFY(dialog->chkAutomatic->isChecked());
        QTest::mouseClick(
            dialog->chkAutomatic, Qt::LeftButton, Qt::NoModifier, QPoint(6, dialog->chkAutomatic->height() / 2));
        guard = dialog;
        QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
        QTRY_VERIFY(!guard);
        // Cancel discarded the unchecked box, so the stored setting is still on.
        QVERIFY(SyncSettings::Load().automatic);
        chooseMenuEntry(w.mnuFile, "mnuFileExchangeSettings");
        dialog = w.findChild<frmExchangeSettings*>();
        QTRY_VERIFY(dialog && dialog->isVisible());
        QTest::mouseClick(
            dialog->chkAutomatic, Qt::LeftButton, Qt::NoModifier, QPoint(6, dialog->chkAutomatic->height() / 2));
        guard = dialog;
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        QTRY_VERIFY(!guard);
        QVERIFY(!SyncSettings::Load().automatic);
        // The same timer object is still there, now stopped.
        QVERIFY(!timer->isActive());
    }

    // File > Synchronize with Mail and Calendar, run twice: the second run
    // neither adds nor writes anything, and the document is saved before
    // the exchange map.
    void synchronizeThroughTheMenu()
    {
        frmMain& w = *m_main;
        MessageQueue messages;
        QTemporaryDir out;
        // Tasks share the calendar folder, so a sent task lands there.
        pim::Locations l;
        l.contacts = out.filePath(QStringLiteral("contacts"));
        l.calendar = out.filePath(QStringLiteral("calendar"));
        l.tasks = l.calendar;
        for (const QString& d : { l.contacts, l.calendar })
            QVERIFY(QDir().mkpath(d));
        // One contact file waits in the contacts folder, so the first run has one thing to
        // receive.
        QVERIFY(QFile::copy(fixtures() + QStringLiteral("/contacts/ada-30.vcf"), l.contacts + QStringLiteral("/ada.vcf")));
        l.Save();
        QStringList order;
        const QString mapPath = ExchangeMap::PathFor(App().DocumentPath);
        // The hook records whether the exchange map already existed when the document was saved.
        // That puts the saving order in the order list.
        frmMain::documentIO().save = [&order, mapPath](const QString& path) {
            order << (QFileInfo::exists(mapPath) ? QStringLiteral("document after map") : QStringLiteral("document"));
            return SaveDocument(path);
        };

        // Nothing chosen yet: the message says where to choose.
        chooseMenuEntry(w.mnuFile, "mnuFileExchangeSync");
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(messages.shown[0].prompt.contains(QStringLiteral("File > Mail and Calendar Settings...")));

        selectFolder(QStringLiteral("Phone"));
        // A task with a start date, for the run to send to the calendar folder.
        auto task = std::make_unique<clsItem>();
        task->Init(QStringLiteral("Phone"));
        task->priority = QString(kKindTask);
        task->subject = QStringLiteral("Call the plumber");
        task->HasDate = 1;
        task->DateStart = DateToDouble(QDate(2026, 3, 12), QTime(0, 0));
        App().Items->Add(std::move(task));
        w.LoadList();
        SyncSettings settings;
        settings.folderKey = QStringLiteral("Phone");
        settings.Save();

        messages.shown.clear();
        chooseMenuEntry(w.mnuFile, "mnuFileExchangeSync");
        QCOMPARE(messages.shown.size(), 1);
        // One contact received from the contacts folder and the task sent. Nothing was deleted.
        QCOMPARE(messages.shown[0].prompt, QStringLiteral("1 received, 1 sent, 0 deleted"));
        QCOMPARE(w.sbPanelStatus->text(), QStringLiteral("1 received, 1 sent, 0 deleted"));
        QVERIFY(App().Idle);
        // Two items: the task made here and the contact that came in.
        QCOMPARE(countIn(QStringLiteral("Phone")), 2);
        QCOMPARE(w.ListModel->rowCount(), App().Items->VisibleCount());
        QCOMPARE(QDir(l.calendar).entryList(QDir::Files).size(), 1);
        // A single "document" entry means the document was saved once, and before the map file
        // existed.
        QCOMPARE(order, strings({ "document" }));
        QVERIFY(QFileInfo::exists(mapPath));
        QVERIFY(QFileInfo::exists(App().DocumentPath));

        // The second run must leave the document file untouched, which the unchanged modification
        // time below confirms.
        const QDateTime written = QFileInfo(App().DocumentPath).lastModified();
        messages.shown.clear();
        chooseMenuEntry(w.mnuFile, "mnuFileExchangeSync");
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].prompt, QStringLiteral("0 received, 0 sent, 0 deleted"));
        QCOMPARE(countIn(QStringLiteral("Phone")), 2);
        QCOMPARE(QDir(l.contacts).entryList(QDir::Files).size(), 1);
        QCOMPARE(QDir(l.calendar).entryList(QDir::Files).size(), 1);
        QCOMPARE(order.size(), 1);
        QCOMPARE(QFileInfo(App().DocumentPath).lastModified(), written);
    }

    // The timer's run says nothing in a box and waits while an item window
    // is open, whose item it could change.
    void automaticSyncWaitsForItemWindows()
    {
        frmMain& w = *m_main;
        MessageQueue messages;
        QTemporaryDir out;
        pim::Locations l;
        l.calendar = out.filePath(QStringLiteral("calendar"));
        l.tasks = l.calendar;
        QVERIFY(QDir().mkpath(l.calendar));
        // Only the calendar and tasks locations are set. Contacts stays empty.
        l.Save();
        selectFolder(QStringLiteral("Phone"));
        auto task = std::make_unique<clsItem>();
        task->Init(QStringLiteral("Phone"));
        task->priority = QString(kKindTask);
        task->subject = QStringLiteral("Water the plants");
        App().Items->Add(std::move(task));
        SyncSettings settings;
        settings.folderKey = QStringLiteral("Phone");
        settings.automatic = true;
        settings.Save();
        auto* commands = w.findChild<ExchangeSyncCommands*>();
        QVERIFY(commands);
        // ApplySettings starts the timer because automatic is on in the saved settings.
        commands->ApplySettings();
        QVERIFY(commands->tmrExchangeSync->isActive());
        // Restarts the timer at 5 ms so the test need not wait whole minutes. It still repeats.
        commands->tmrExchangeSync->start(5);

        // While the item window count is nonzero, the ticks during this wait must write nothing.
        App().OpenItemWindows = 1;
        QTest::qWait(100);
        QCOMPARE(QDir(l.calendar).entryList(QDir::Files).size(), 0);
        App().OpenItemWindows = 0;
        // One more tick, so that the status shows that run's report.
        commands->tmrExchangeSync->setSingleShot(true);
        commands->tmrExchangeSync->start(5);
        // QTRY_COMPARE keeps the event loop running until the tick has written the task's file.
        QTRY_COMPARE(QDir(l.calendar).entryList(QDir::Files).size(), 1);
        // Nothing was received because the calendar folder was empty. One sent is the task.
        QCOMPARE(w.sbPanelStatus->text(), QStringLiteral("0 received, 1 sent, 0 deleted"));
        // The timer's run reports only in the status bar, never in a message box.
        QVERIFY(messages.shown.isEmpty());
    }

    void exportThroughTheMenu()
    {
        frmMain& w = *m_main;
        MessageQueue messages;
        QTemporaryDir out;
        pim::Locations l;
        l.contacts = out.filePath(QStringLiteral("contacts"));
        l.calendar = out.filePath(QStringLiteral("calendar"));
        l.tasks = out.filePath(QStringLiteral("tasks"));
        for (const QString& d : { l.contacts, l.calendar, l.tasks })
            QVERIFY(QDir().mkpath(d));
        l.Save();

        // A user folder, so the Export submenu is enabled for it.
        selectFolder(QStringLiteral("Out"));
        auto contact = std::make_unique<clsItem>();
        contact->Init(QStringLiteral("Out"));
        contact->priority = QString(kKindContact);
        contact->subject = QStringLiteral("Exported Person");
        auto meeting = std::make_unique<clsItem>();
        meeting->Init(QStringLiteral("Out"));
        // An information item with a date, a time and a 45-minute duration, meant for the calendar
        // folder.
        meeting->priority = QString(kKindInformation);
        meeting->subject = QStringLiteral("Exported meeting");
        meeting->HasDate = 1;
        meeting->hasTime = 1;
        meeting->DateStart = DateToDouble(QDate(2026, 3, 12), QTime(14, 0));
        meeting->xDuration = 45;
        App().Items->Add(std::move(contact));
        App().Items->Add(std::move(meeting));
        w.LoadList();
        QCOMPARE(w.ListModel->rowCount(), 2);

        chooseFromMenu(w, "mnuFileExportMenu", w.mnuFileExport);
        auto* dialog = w.findChild<frmExport*>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // The title names the selected folder.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Export to Mail and Calendar from 'Out'"));
        // The folders shown are the saved ones; one chosen here is saved too.
        QCOMPARE(dialog->txtPath[0]->text(), l.contacts);
        const QString otherCalendar = out.filePath(QStringLiteral("calendar2"));
        QVERIFY(QDir().mkpath(otherCalendar));
        // Typing a different calendar folder makes the export write there and store it as the new
        // calendar location.
        setText(dialog->txtPath[1], otherCalendar);
        QPointer<frmExport> guard(dialog);
        QTest::mouseClick(dialog->cmdExport, Qt::LeftButton);
        QTRY_VERIFY(!guard);
        QVERIFY(messages.shown.isEmpty());
        QVERIFY(App().Idle);
        // The contact went to the contacts folder and the meeting to the newly typed calendar
        // folder. The old calendar folder stays empty.
        QCOMPARE(QDir(l.contacts).entryList(QDir::Files).size(), 1);
        QCOMPARE(QDir(otherCalendar).entryList(QDir::Files).size(), 1);
        QCOMPARE(QDir(l.calendar).entryList(QDir::Files).size(), 0);
        QCOMPARE(pim::Locations::Load().calendar, otherCalendar);
        // Exporting adds no items to the document.
        QCOMPARE(App().Items->count(), 2);

        // Exported again: each item goes to its own file, not to a second one.
        const QStringList firstFiles = QDir(l.contacts).entryList(QDir::Files);
        chooseFromMenu(w, "mnuFileExportMenu", w.mnuFileExport);
        dialog = w.findChild<frmExport*>();
        QVERIFY(dialog);
        guard = dialog;
        QTest::mouseClick(dialog->cmdExport, Qt::LeftButton);
        QTRY_VERIFY(!guard);
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(QDir(l.contacts).entryList(QDir::Files), firstFiles);
        QCOMPARE(QDir(otherCalendar).entryList(QDir::Files).size(), 1);

        // Cancel writes nothing; a view with nothing shown says so.
        QDir(l.contacts).removeRecursively();
        QDir().mkpath(l.contacts);
        chooseFromMenu(w, "mnuFileExportMenu", w.mnuFileExport);
        dialog = w.findChild<frmExport*>();
        QVERIFY(dialog);
        guard = dialog;
        QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
        QTRY_VERIFY(!guard);
        QCOMPARE(QDir(l.contacts).entryList(QDir::Files).size(), 0);
        // A user folder with no items. Export is still enabled for it, but choosing it shows a
        // message instead of the window.
        selectFolder(QStringLiteral("Empty"));
        w.LoadList();
        messages.shown.clear();
        chooseFromMenu(w, "mnuFileExportMenu", w.mnuFileExport);
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].prompt, QStringLiteral("There are no items to export in this view."));
    }
};

int main(int argc, char** argv)
{
    // A fixed time zone, applied to the C library by tzset, makes local-time conversions of item
    // dates the same on every machine.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // Points XDG_CONFIG_HOME at a throwaway folder before QApplication is built. Settings stored
    // under that location then stay out of the user's own configuration and vanish after the run.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    // qExec runs every private slot of the test object, with init and cleanup around each.
    TestExchangeWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_exchange_window.moc"
