// The import window and the export command through the File menu.

#include "MainWindowFixture.h"
#include "app/core/modDates.h"
#include "integration/frmImport.h"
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

void setText(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

int countIn(const QString& folder)
{
    int n = 0;
    for (int i = 1; i <= App().Items->count(); ++i)
        n += App().Items->Item(i)->Project == folder ? 1 : 0;
    return n;
}

const clsItem* findSubject(const QString& subject)
{
    for (int i = 1; i <= App().Items->count(); ++i) {
        if (App().Items->Item(i)->subject == subject)
            return App().Items->Item(i);
    }
    return nullptr;
}
} // namespace

class TestExchangeWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDataHome> m_home;
    std::unique_ptr<frmMain> m_main;

    void selectFolder(const QString& key)
    {
        m_main->EnsureFolder(key);
        m_main->SelectFolder(m_main->FindFolderNode(key));
        m_main->UpdateMenus();
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempDataHome>();
        m_main = OpenTestMainWindow(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    }
    void cleanup()
    {
        m_main.reset();
        m_home.reset();
        frmImport::SetFolderChooser({});
    }

    void importThroughTheWindow()
    {
        frmMain& w = *m_main;
        MessageQueue messages;
        selectFolder(QStringLiteral("Imported"));
        auto old = std::make_unique<clsItem>();
        old->Init(QStringLiteral("Imported"));
        old->subject = QStringLiteral("to be cleared");
        App().Items->Add(std::move(old));
        QCOMPARE(countIn(QStringLiteral("Imported")), 1);

        chooseFromMenu(w, "mnuFileImportMenu", w.mnuFileImport);
        auto* dialog = w.findChild<frmImport*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Import from Mail and Calendar to 'Imported'"));
        for (QCheckBox* box : { dialog->cbContacts, dialog->cbCalendar, dialog->cbTasks, dialog->cbInbox,
                 dialog->cbPast, dialog->cbDelete })
            QVERIFY(!box->isChecked());

        frmImport::SetFolderChooser([](QWidget*, const QString&) { return fixtures() + QStringLiteral("/contacts"); });
        QTest::mouseClick(dialog->cmdBrowse[0], Qt::LeftButton);
        QCOMPARE(dialog->txtPath[0]->text(), fixtures() + QStringLiteral("/contacts"));
        setText(dialog->txtPath[2], fixtures() + QStringLiteral("/tasks"));
        QTest::mouseClick(dialog->cbContacts, Qt::LeftButton, Qt::NoModifier, QPoint(6, dialog->cbContacts->height() / 2));
        QTest::mouseClick(dialog->cbTasks, Qt::LeftButton, Qt::NoModifier, QPoint(6, dialog->cbTasks->height() / 2));
        QTest::mouseClick(dialog->cbDelete, Qt::LeftButton, Qt::NoModifier, QPoint(6, dialog->cbDelete->height() / 2));
        QVERIFY(dialog->cbContacts->isChecked() && dialog->cbTasks->isChecked() && dialog->cbDelete->isChecked());

        QPointer<frmImport> guard(dialog);
        QTest::mouseClick(dialog->Command1, Qt::LeftButton);
        QTRY_VERIFY(!guard);
        QVERIFY(App().Idle);

        // Contacts with their subfolder and the tasks came in; the old item went.
        QVERIFY(!findSubject(QStringLiteral("to be cleared")));
        QCOMPARE(countIn(QStringLiteral("Imported")), 7);
        QCOMPARE(w.ListModel->rowCount(), App().Items->VisibleCount());
        QVERIFY(w.ListModel->rowCount() > 0);
        const QStringList titles = [&] {
            QStringList t;
            for (const auto& s : messages.shown)
                t << s.title;
            return t;
        }();
        QCOMPARE(titles, strings({ "Import Folder", "Folder Download Error", "Import Folder", "Import Folder" }));

        // The folders chosen are this machine's settings now.
        const pim::Locations saved = pim::Locations::Load();
        QCOMPARE(saved.contacts, fixtures() + QStringLiteral("/contacts"));
        QCOMPARE(saved.tasks, fixtures() + QStringLiteral("/tasks"));

        // The imported items survive a save and a reload of the document.
        const QString path = m_home->path() + QStringLiteral("/Deskfile.nbx");
        QVERIFY(SaveDocument(path));
        ResetDocument();
        QCOMPARE(LoadDocument(path), 1);
        w.LoadList();
        QCOMPARE(countIn(QStringLiteral("Imported")), 7);
        const clsItem* ada = findSubject(QStringLiteral("Ada Lovelace"));
        QVERIFY(ada);
        QCOMPARE(ada->priority, QStringLiteral("Contact"));
        QCOMPARE(ada->ContactPhoneHome, QStringLiteral("020 7946 0001"));
        const clsItem* task = findSubject(QStringLiteral("File the tax return"));
        QVERIFY(task);
        QCOMPARE(task->priority, QStringLiteral("Critical"));
        QCOMPARE(int(task->Done), 1);
    }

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

    void notOfferedForPseudoFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("My Favorites") << QString(kFolderMyFavorites) << false;
        QTest::newRow("My Agenda") << QString(kFolderMyAgenda) << false;
        QTest::newRow("a user folder") << QStringLiteral("Work") << true;
    }
    void notOfferedForPseudoFolders()
    {
        QFETCH(QString, folder);
        QFETCH(bool, enabled);
        selectFolder(folder);
        QCOMPARE(m_main->findChild<QMenu*>(QStringLiteral("mnuFileImportMenu"))->menuAction()->isEnabled(), enabled);
        QCOMPARE(m_main->findChild<QMenu*>(QStringLiteral("mnuFileExportMenu"))->menuAction()->isEnabled(), enabled);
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

        selectFolder(QStringLiteral("Out"));
        auto contact = std::make_unique<clsItem>();
        contact->Init(QStringLiteral("Out"));
        contact->priority = QString(kKindContact);
        contact->subject = QStringLiteral("Exported Person");
        auto meeting = std::make_unique<clsItem>();
        meeting->Init(QStringLiteral("Out"));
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
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].prompt, QStringLiteral("Export items in 'Out' folder to the mail and calendar client?"));
        QVERIFY(!messages.shown[0].idleWhileShown);
        QCOMPARE(QDir(l.contacts).entryList(QDir::Files).size(), 1);
        QCOMPARE(QDir(l.calendar).entryList(QDir::Files).size(), 1);
        QCOMPARE(App().Items->count(), 2);

        // Answering No writes nothing more; a view with nothing shown says so.
        messages.shown.clear();
        QDir(l.contacts).removeRecursively();
        QDir().mkpath(l.contacts);
        messages.answer(vbNo);
        chooseFromMenu(w, "mnuFileExportMenu", w.mnuFileExport);
        QCOMPARE(QDir(l.contacts).entryList(QDir::Files).size(), 0);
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
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    TestExchangeWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_exchange_window.moc"
