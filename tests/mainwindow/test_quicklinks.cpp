/*
 * Tests the main window's row of quick-link buttons: their captions, items bound to a button by
 * dragging a list row onto it, clicks that open the bound item, and the Options > Quick Links
 * caption dialog with its help. Each test builds web items in App().Items, reloads the list, then
 * drives the window with synthetic mouse clicks and drag-and-drop events. Bindings live in each
 * item's QuickLinkIndex and captions in the window, and both are checked again after
 * StoreSettings, SaveDocument and a reload, so they must travel with the document. MessageQueue
 * records message boxes so the unassigned-button message can be checked without a modal box.
 */
#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "app/core/modDates.h"
#include "editor/frmEdit.h"
#include "integration/HelpBrowser.h"
#include "integration/frmHelp.h"
#include "integration/modHelp.h"
#include "mainwindow/ClickLabel.h"
#include "mainwindow/ItemListModel.h"
#include "mainwindow/QuickLinkBar.h"
#include "mainwindow/frmMain.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "storage/DocumentFile.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0, 0));

// link 0 leaves the item on no button; other values bind it to that button, counted from 1.
void addItem(const QString& subject, int link = 0)
{
    auto it = std::make_unique<clsItem>();
    it->Init(QString(kFolderMyFolders));
    it->ItemKey = subject;
    it->subject = subject;
    it->priority = QString(kKindWeb);
    it->QuickLinkIndex = static_cast<qint16>(link);
    App().Items->Add(std::move(it));
}

int linkOf(const QString& key)
{
    const int i = App().Items->FindByKey(key);
    // FindByKey gives indexes from 1; an item not in the collection, such as one held by an open
    // editor, reads as -1.
    return i > 0 ? App().Items->Item(i)->QuickLinkIndex : -1;
}

// Clicks the list row showing the item with this subject.
void clickRow(frmMain& w, const QString& subject)
{
    for (int r = 0; r < w.ListModel->rowCount(); ++r) {
        const clsItem* item = w.ListModel->itemAtRow(r);
        if (item && item->subject == subject) {
            // The click lands on the centre of the row's subject cell, which selects that row as a
            // user click would.
            const QRect rect = w.ListView1->visualRect(w.ListModel->index(r, kColumnSubject));
            QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, rect.center());
            return;
        }
    }
    QFAIL("no such row");
}

// Drags text over button n and drops it; returns whether the drop was offered.
bool dropOnLink(frmMain& w, int n, const QString& text)
{
    // Buttons are counted from 1 here, lblLink from 0.
    QWidget* label = w.lblLink[static_cast<size_t>(n - 1)];
    QMimeData mime;
    mime.setText(text);
    const QPoint pos = label->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &move);
    // A drop counts as offered only if the move event was accepted with a real action; the drop is
    // sent either way, so a refused drop can be checked for having no effect.
    const bool offered = move.isAccepted() && move.dropAction() != Qt::IgnoreAction;
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &drop);
    return offered;
}
} // namespace

class TestQuickLinks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
#ifdef ND_HELP_CHM
        // The help path is set only when the build supplies the help file; otherwise the help test
        // is skipped.
        SetHelpFilePath(QStringLiteral(ND_HELP_CHM));
#endif
    }

    void init()
    {
        m_data = std::make_unique<TempDataHome>();
        m_messages = std::make_unique<MessageQueue>();
        m_main = OpenTestMainWindow(kNow);
        m_path = m_data->path() + QStringLiteral("/links.nbx");
    }
    void cleanup()
    {
        // Editors and the help window are closed before the main window goes.
        CloseWindows<frmEdit>();
        delete CurrentHelpWindow();
        m_main.reset();
        m_messages.reset();
        m_data.reset();
        Clock::reset();
    }

    void defaultCaptions()
    {
        frmMain& w = *m_main;
        QCOMPARE(w.QuickLinks->Captions(), QuickLinkBar::DefaultCaptions());
        // lblLink[5] is button 6, the last of the default captions; button 7 has none and is
        // hidden.
        QVERIFY(w.lblLink[5]->isVisible());
        QVERIFY(!w.lblLink[6]->isVisible());
        // A new empty document keeps the window's captions.
        w.lblLink[0]->setText(QStringLiteral("Bank"));
        w.DoNewFile();
        QCOMPARE(w.lblLink[0]->text(), QStringLiteral("Bank"));
    }

    // Items dragged from the list onto the buttons: one item a button, one
    // button an item; the bindings survive a save and a reload.
    void drops_data()
    {
        QTest::addColumn<QStringList>("drops"); // subject then button, e.g. "A3"
        QTest::addColumn<QStringList>("expected"); // subject then button after the drops
        // "A3" means item A is dropped on button 3. Item C starts on button 5, so in "move to
        // another button" A taking 5 leaves C on 0 and A's earlier button 2 is freed.
        QTest::newRow("assign") << strings({ "A3" }) << strings({ "A3", "B0", "C5" });
        QTest::newRow("second item takes the button") << strings({ "A3", "B3" }) << strings({ "A0", "B3", "C5" });
        QTest::newRow("move to another button") << strings({ "A2", "A5" }) << strings({ "A5", "B0", "C0" });
        QTest::newRow("same button again") << strings({ "C5" }) << strings({ "A0", "B0", "C5" });
        QTest::newRow("last button") << strings({ "B9" }) << strings({ "A0", "B9", "C5" });
    }
    void drops()
    {
        QFETCH(QStringList, drops);
        QFETCH(QStringList, expected);
        frmMain& w = *m_main;
        // Buttons 7 to 10 have no caption and are hidden; give 10 one.
        w.lblLink[8]->setText(QStringLiteral("Nine"));
        addItem(QStringLiteral("A"));
        addItem(QStringLiteral("B"));
        addItem(QStringLiteral("C"), 5);
        w.LoadList();
        for (const QString& d : drops) {
            clickRow(w, d.left(1));
            QVERIFY(dropOnLink(w, d.mid(1).toInt(), QStringLiteral("_ItemDrag")));
        }
        auto state = [] {
            QStringList out;
            for (const char* key : { "A", "B", "C" })
                out << QLatin1String(key) + QString::number(linkOf(QLatin1String(key)));
            return out;
        };
        QCOMPARE(state(), expected);

        // StoreSettings comes before SaveDocument so the window's state is in the document; after
        // ResetDocument and LoadDocument the same bindings must return.
        w.StoreSettings();
        QVERIFY(SaveDocument(m_path));
        ResetDocument();
        QCOMPARE(LoadDocument(m_path), 1);
        QCOMPARE(state(), expected);
    }

    void dropsRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("selected");
        QTest::newRow("folder") << "_FolderDrag" << true;
        QTest::newRow("outside text") << "http://example.com" << true;
        QTest::newRow("no item selected") << "_ItemDrag" << false;
    }
    void dropsRefused()
    {
        QFETCH(QString, text);
        QFETCH(bool, selected);
        frmMain& w = *m_main;
        addItem(QStringLiteral("A"), 2);
        w.LoadList();
        if (selected)
            clickRow(w, QStringLiteral("A"));
        else
            w.ListView1->selectionModel()->clearSelection();
        const bool offered = dropOnLink(w, 4, text);
        // Only "_ItemDrag" with a selected row is offered; in every case item A keeps button 2.
        QCOMPARE(offered, text == QLatin1String("_ItemDrag"));
        QCOMPARE(linkOf(QStringLiteral("A")), 2);
    }

    void clickWithoutItem()
    {
        frmMain& w = *m_main;
        addItem(QStringLiteral("A"), 2);
        w.LoadList();
        QTest::mouseClick(w.lblLink[2], Qt::LeftButton);
        QCOMPARE(m_messages->shown.size(), 1);
        QCOMPARE(m_messages->shown[0].title, QStringLiteral("Unassigned button"));
        // The style must equal vbInformation exactly, not just contain it.
        QCOMPARE(m_messages->shown[0].style, int(vbInformation));
        QVERIFY(m_messages->shown[0].prompt.startsWith(
            QLatin1String("There are no items associated with this button.")));
        QVERIFY(!m_messages->shown[0].idleWhileShown);
        QVERIFY(VisibleWindows<frmEdit>().isEmpty());
    }

    // A click opens the button's item; while it is open, the click brings its
    // window forward instead of claiming the button is unassigned.
    void clickOpensItem()
    {
        frmMain& w = *m_main;
        addItem(QStringLiteral("A"));
        addItem(QStringLiteral("B"), 2);
        w.LoadList();
        // lblLink[1] is button 2, bound to B.
        QTest::mouseClick(w.lblLink[1], Qt::LeftButton);
        QCOMPARE(VisibleWindows<frmEdit>().size(), 1);
        frmEdit* editor = VisibleWindows<frmEdit>().first();
        QCOMPARE(editor->SubjectT->text(), QStringLiteral("B"));
        // While its editor is open the item is out of the collection, so FindByKey finds nothing;
        // closing the editor puts B back with button 2.
        QCOMPARE(App().Items->FindByKey(QStringLiteral("B")), -1);
        editor->showMinimized();
        QTest::mouseClick(w.lblLink[1], Qt::LeftButton);
        QVERIFY(m_messages->shown.isEmpty());
        QCOMPARE(VisibleWindows<frmEdit>().size(), 1);
        QVERIFY(!editor->isMinimized());
        CloseWindows<frmEdit>();
        QCOMPARE(linkOf(QStringLiteral("B")), 2);
    }

    // Taking a button from an item held by an editor: the editor gives it up,
    // so that two items never share a button.
    void dropTakesButtonFromOpenItem()
    {
        frmMain& w = *m_main;
        addItem(QStringLiteral("A"));
        addItem(QStringLiteral("B"), 4);
        w.LoadList();
        // Opening B through its button moves it into an editor; the drop then gives button 4 to A
        // while B is held there.
        QTest::mouseClick(w.lblLink[3], Qt::LeftButton);
        QCOMPARE(VisibleWindows<frmEdit>().size(), 1);
        clickRow(w, QStringLiteral("A"));
        QVERIFY(dropOnLink(w, 4, QStringLiteral("_ItemDrag")));
        CloseWindows<frmEdit>();
        QCOMPARE(linkOf(QStringLiteral("A")), 4);
        QCOMPARE(linkOf(QStringLiteral("B")), 0);
    }

    // The caption dialog from Options > Quick Links...: Save lays the buttons
    // out again and the captions go with the document; Cancel changes nothing.
    void captionDialog_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("cancel") << false;
    }
    void captionDialog()
    {
        QFETCH(bool, save);
        frmMain& w = *m_main;
        QStringList seen;
        bool modalIdle = true;
        QString title;
        whenModalOpens<frmLinks>(this, [&](frmLinks* dialog) {
            // App().Idle is read inside the handler, while the dialog is open, and must be false
            // there and true again afterwards.
            modalIdle = App().Idle;
            seen = dialog->Captions();
            title = dialog->windowTitle();
            // Clearing caption 4 hides that button and naming caption 7 shows one, so six buttons
            // stay visible; Command1 saves and Command2 cancels.
            dialog->Text[3]->clear();
            dialog->Text[6]->setText(QStringLiteral("Docs"));
            QTest::mouseClick(save ? dialog->Command1 : dialog->Command2, Qt::LeftButton);
        });
        const int oldWidth = w.lblLink[0]->width();
        chooseMenuEntry(w.mnuOptions, "mnuOptionsQuickLinks");
        QCOMPARE(title, QStringLiteral("Quick Links"));
        QCOMPARE(seen, QuickLinkBar::DefaultCaptions());
        QVERIFY(!modalIdle);
        QVERIFY(App().Idle);
        if (!save) {
            QCOMPARE(w.QuickLinks->Captions(), QuickLinkBar::DefaultCaptions());
            QVERIFY(w.lblLink[3]->isVisible());
            QCOMPARE(w.lblLink[0]->width(), oldWidth);
            return;
        }
        QVERIFY(!w.lblLink[3]->isVisible());
        QVERIFY(w.lblLink[6]->isVisible());
        QCOMPARE(w.lblLink[6]->text(), QStringLiteral("Docs"));
        // Still six buttons sharing the row: the same widths.
        QVERIFY(std::abs(w.lblLink[0]->width() - oldWidth) <= 1);

        w.StoreSettings();
        QVERIFY(SaveDocument(m_path));
        m_main.reset();
        // A fresh window starts with the default captions; they change only when LoadDocumentFile
        // reads the saved document.
        m_main = OpenTestMainWindow(kNow);
        App().DocumentPath = m_path;
        QCOMPARE(m_main->QuickLinks->Captions(), QuickLinkBar::DefaultCaptions());
        // The document loader is pointed at LoadDocument for this call and put back to a default
        // DocumentIO, so later tests see the usual behaviour.
        frmMain::documentIO().load = [](const QString& path) { return LoadDocument(path); };
        QCOMPARE(m_main->LoadDocumentFile(), 1);
        frmMain::documentIO() = DocumentIO();
        QCOMPARE(m_main->lblLink[3]->text(), QString());
        QCOMPARE(m_main->lblLink[6]->text(), QStringLiteral("Docs"));
        QVERIFY(!m_main->lblLink[3]->isVisible());
    }

    // A caption is shown as typed: markup in it is not rendered.
    void captionIsPlainText()
    {
        frmMain& w = *m_main;
        const QString typed = QStringLiteral("<h1>Big</h1>");
        whenModalOpens<frmLinks>(this, [&](frmLinks* dialog) {
            dialog->Text[0]->selectAll();
            QTest::keyClicks(dialog->Text[0], typed);
            QTest::mouseClick(dialog->Command1, Qt::LeftButton);
        });
        chooseMenuEntry(w.mnuOptions, "mnuOptionsQuickLinks");
        QLabel* label = w.lblLink[0];
        QCOMPARE(label->text(), typed);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // Drawn as the characters typed, in the buttons' own font.
        QVERIFY(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(typed));
        QVERIFY(label->sizeHint().height() < 2 * label->fontMetrics().height());
    }

    // Help from the caption dialog opens a window the user can work in while
    // the dialog is still open, and that stays when the dialog closes.
    void helpIsUsableWithTheDialogOpen_data()
    {
        QTest::addColumn<bool>("openBefore");
        QTest::newRow("help opened by the dialog") << false;
        QTest::newRow("help already open") << true;
    }
    void helpIsUsableWithTheDialogOpen()
    {
#ifndef ND_HELP_CHM
        QSKIP("the help file is not built");
#else
        QFETCH(bool, openBefore);
        frmMain& w = *m_main;
        if (openBefore) {
            chooseMenuEntry(w.mnuHelp, "mnuHelpHelp");
            QVERIFY(CurrentHelpWindow());
        }
        QString topicShown;
        QString topicAfterClick;
        bool dialogOpen = false;
        whenModalOpens<frmLinks>(this, [&](frmLinks* dialog) {
            QTest::mouseClick(dialog->Command3, Qt::LeftButton);
            frmHelp* help = CurrentHelpWindow();
            if (help && QTest::qWaitForWindowExposed(help)) {
                topicShown = help->browser()->source().path();
                // Home in the help window's toolbar, clicked through the
                // window system, where a blocked window drops the click.
                auto* bar = help->findChild<QToolBar*>(QStringLiteral("tbHelp"));
                QWidget* home = bar ? bar->widgetForAction(help->actHome) : nullptr;
                if (home) {
                    const QPoint at = home->mapTo(help, home->rect().center());
                    // The click goes to the help window's native window, so the window system
                    // delivers it; a window blocked by the modal dialog would drop it and the
                    // topic would stay on quicklinks.htm.
                    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, at);
                    // The 50 ms wait lets the browser switch to the home topic before its source
                    // is read.
                    QTest::qWait(50);
                    topicAfterClick = help->browser()->source().path();
                }
            }
            dialogOpen = dialog->isVisible();
            QTest::mouseClick(dialog->Command2, Qt::LeftButton);
        });
        chooseMenuEntry(w.mnuOptions, "mnuOptionsQuickLinks");
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(topicShown, QStringLiteral("/quicklinks.htm"));
        QCOMPARE(topicAfterClick, QStringLiteral("/introduction.htm"));
        QVERIFY(dialogOpen);
        // The window outlives the dialog, back with the main window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(CurrentHelpWindow());
        QVERIFY(CurrentHelpWindow()->isVisible());
        QCOMPARE(CurrentHelpWindow()->parentWidget(), &w);
        QCOMPARE(CurrentHelpWindow()->browser()->source().path(), QStringLiteral("/introduction.htm"));
#endif
    }

    void dialogDisabledWhileItemOpen()
    {
        frmMain& w = *m_main;
        addItem(QStringLiteral("A"), 1);
        w.LoadList();
        // The menu entry is enabled only while no item is held by an editor; opening A through
        // button 1 disables it until the editor closes.
        QVERIFY(w.mnuOptionsQuickLinks->isEnabled());
        QTest::mouseClick(w.lblLink[0], Qt::LeftButton);
        QVERIFY(!w.mnuOptionsQuickLinks->isEnabled());
        CloseWindows<frmEdit>();
        QVERIFY(w.mnuOptionsQuickLinks->isEnabled());
    }

private:
    std::unique_ptr<TempDataHome> m_data;
    std::unique_ptr<MessageQueue> m_messages;
    std::unique_ptr<frmMain> m_main;
    QString m_path;
};

QTEST_MAIN(TestQuickLinks)
#include "test_quicklinks.moc"
