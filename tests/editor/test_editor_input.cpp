// The editor's controls as the user drives them: the address box, the time
// pickers, the keyboard focus, Esc, the password box and the notes' font.
#include "EditorTestSupport.h"
#include "TestSupport.h"
#include "app/FormRegistry.h"
#include "app/core/modDates.h"
#include "editor/BrowserFrame.h"
#include "editor/EditorHost.h"
#include "editor/RichTextBox.h"
#include "editor/frmEdit.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"
#include "model/clsStyles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

namespace {
// Converts to the program's double date form through DateToDouble, with midnight as the default
// time.
double at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return DateToDouble(QDate(y, m, d), QTime(h, min, s));
}

// Builds a fresh item of the given kind with an empty subject and ItemTabSelected set to 1.
std::unique_ptr<clsItem> newItem(QLatin1String kind = kKindTask)
{
    auto item = std::make_unique<clsItem>();
    item->Init(QString());
    item->priority = QString(kind);
    item->subject.clear();
    item->ItemTabSelected = 1;
    return item;
}
}

// Each test opens an editor through frmEdit::OpenItem and reads back what closing it saved with
// TakeOnlyItem. TakeOnlyItem yields nothing unless exactly one item was stored.
class TestEditorInput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The font is set once for the whole run, so the size boxes read "9" in
    // newNotesUseTheDesktopFont.
    void initTestCase() { UseEditorTestFont(); }
    void init()
    {
        m_home = std::make_unique<TempDataHome>();
        m_messages = std::make_unique<MessageQueue>();
        // The clock is fixed at a time with nonzero seconds, which chosenTimesAreWholeMinutes
        // relies on.
        ResetEditorTestState(QDateTime(QDate(2024, 6, 10), QTime(9, 15, 46)));
    }
    void cleanup()
    {
        // Forms are unloaded first, so no editor that a failed test left open outlives the message
        // queue and data home that init installed.
        FormRegistry::UnloadAfter(0);
        editorHost() = EditorHost();
        Clock::reset();
        m_messages.reset();
        m_home.reset();
    }

    // Enter or a choice from the drop-down navigates; leaving the box or
    // moving through its rows does not.
    void addressBoxNavigatesOnlyOnAChoice()
    {
        // Two local pages, a and b, are written as files, and their file URLs are what the test
        // types.
        QTemporaryDir dir;
        QStringList pages;
        for (const char* name : { "a", "b" }) {
            QFile f(dir.filePath(QLatin1String(name) + QStringLiteral(".html")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArrayLiteral("<html><title>") + name + QByteArrayLiteral("</title><body>page</body></html>"));
            pages << QUrl::fromLocalFile(f.fileName()).toString();
        }
        frmEdit* form = frmEdit::OpenItem(newItem(kKindWeb));
        QVERIFY(ActivateWindow(form));
        form->SelectTab(QStringLiteral("Web"));
        QSignalSpy visits(form->WebBrowser1, &BrowserFrame::navigateComplete);
        // The visit counts are cumulative over the whole test, and each wait allows up to 15
        // seconds for the next navigation to finish.
        auto visited = [&visits](int count) {
            return QTest::qWaitFor([&] { return visits.count() >= count; }, 15000);
        };

        form->webList->setFocus();
        QTRY_VERIFY(form->webList->hasFocus());
        // Select-all makes the typed address replace the previous one. Each Return must add
        // exactly one visit and one history row.
        for (int i = 0; i < 2; ++i) {
            form->webList->lineEdit()->selectAll();
            QTest::keyClicks(form->webList, pages[i]);
            QTest::keyClick(form->webList, Qt::Key_Return);
            QVERIFY(visited(i + 1));
        }
        // The pause gives a late, unwanted second navigation time to show up before the count is
        // checked.
        QTest::qWait(300);
        QCOMPARE(visits.count(), 2);
        QCOMPARE(form->webList->count(), 2);

        // Focus leaves the box and comes back.
        QTest::keyClick(form->webList, Qt::Key_Tab);
        QTRY_VERIFY(!form->webList->hasFocus());
        form->webList->setFocus();
        QTRY_VERIFY(form->webList->hasFocus());

        // The arrow keys and the wheel only move through the rows.
        QTest::keyClick(form->webList, Qt::Key_Down);
        QTest::keyClick(form->webList, Qt::Key_Up);
        // An angle delta of -120 is one wheel notch down, sent straight to the combo box.
        QWheelEvent wheel(QPointF(5, 5), form->webList->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form->webList, &wheel);
        QTest::qWait(500);
        QCOMPARE(visits.count(), 2);
        QCOMPARE(form->webList->count(), 2);

        // A row picked from the open list is a choice.
        form->webList->showPopup();
        QAbstractItemView* list = form->webList->view();
        QTRY_VERIFY(list->isVisible());
        // Row 1 must hold the first page typed, as the comparison below expects, so the newer
        // address is on top.
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(visited(3));
        QCOMPARE(visits.last().at(0).toString(), pages[0]);
        QTest::qWait(300);
        QCOMPARE(visits.count(), 3);
    }

    void typedAddressGetsAScheme_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("visited");
        QTest::newRow("host and port") << QStringLiteral("localhost:8080/x") << QStringLiteral("http://localhost:8080/x");
        QTest::newRow("bare host") << QStringLiteral("example.org") << QStringLiteral("http://example.org");
        QTest::newRow("known scheme") << QStringLiteral("https://example.org/") << QStringLiteral("https://example.org/");
    }
    void typedAddressGetsAScheme()
    {
        QFETCH(QString, typed);
        QFETCH(QString, visited);
        frmEdit* form = frmEdit::OpenItem(newItem(kKindWeb));
        QVERIFY(ActivateWindow(form));
        form->SelectTab(QStringLiteral("Web"));
        form->webList->setFocus();
        form->webList->lineEdit()->selectAll();
        QTest::keyClicks(form->webList, typed);
        QTest::keyClick(form->webList, Qt::Key_Return);
        // The box shows the address the browser was sent to.
        QCOMPARE(form->webList->currentText(), visited);
        // The load started by Return is stopped, since the test checks only the text in the box.
        form->WebBrowser1->Stop();
    }

    // Nudging the end of a timed item with the keyboard: an end that ran
    // past midnight still does; a same-day end moved before the start takes
    // the start with it.
    void nudgingTheEndTime_data()
    {
        QTest::addColumn<int>("startHour");
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("savedStartHour");
        QTest::addColumn<int>("savedDuration");
        // One Down on the end hour moves the end back an hour. For example, 22:00 plus 180 minutes
        // ends at 01:00 the next day. It moves to 00:00, so the start stays at 22:00 and the
        // length becomes 120.
        QTest::newRow("past midnight keeps its start") << 22 << 180 << 22 << 120;
        QTest::newRow("end back to midnight") << 23 << 120 << 23 << 60;
        QTest::newRow("same-day item, end stays after start") << 9 << 120 << 9 << 60;
        // With no length, the end equals the 09:00 start. Moving it to 08:00 would put it before
        // the start, so the start moves to 08:00 and the length stays 0.
        QTest::newRow("no length, end before start moves the start") << 9 << 0 << 8 << 0;
    }
    void nudgingTheEndTime()
    {
        QFETCH(int, startHour);
        QFETCH(int, duration);
        QFETCH(int, savedStartHour);
        QFETCH(int, savedDuration);
        auto item = newItem();
        item->subject = QStringLiteral("Night shift");
        item->HasDate = 1;
        item->hasTime = 1;
        item->DateStart = at(2024, 3, 5, startHour, 0);
        item->xDuration = static_cast<qint16>(duration);
        frmEdit* form = frmEdit::OpenItem(std::move(item));
        QVERIFY(ActivateWindow(form));
        form->SelectTab(QStringLiteral("Properties"));
        form->TimeEnd->setFocus();
        QTRY_VERIFY(form->TimeEnd->hasFocus());
        form->TimeEnd->setCurrentSection(QDateTimeEdit::HourSection);
        QTest::keyClick(form->TimeEnd, Qt::Key_Down);
        // TimeList holds the start time, which is checked before the window closes and saves.
        QCOMPARE(form->TimeList->time(), QTime(savedStartHour, 0));
        form->close();
        std::unique_ptr<clsItem> saved = TakeOnlyItem();
        QVERIFY(saved);
        QCOMPARE(saved->DateStart, at(2024, 3, 5, savedStartHour, 0));
        QCOMPARE(saved->xDuration, qint16(savedDuration));
    }

    // The clock stands at 09:15:46; a time the user sets has no seconds.
    void chosenTimesAreWholeMinutes_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("time taken as offered") << 0 << QTime(9, 15);
        QTest::newRow("hour stepped up") << 1 << QTime(10, 15);
    }
    void chosenTimesAreWholeMinutes()
    {
        QFETCH(int, steps);
        QFETCH(QTime, expected);
        frmEdit* form = frmEdit::OpenItem(newItem());
        QVERIFY(ActivateWindow(form));
        form->SelectTab(QStringLiteral("Properties"));
        // Clicked on their boxes.
        QTest::mouseClick(form->cbHasDate, Qt::LeftButton, {}, QPoint(6, form->cbHasDate->height() / 2));
        QVERIFY(form->cbHasDate->isChecked());
        QTest::mouseClick(form->cbHasTime, Qt::LeftButton, {}, QPoint(6, form->cbHasTime->height() / 2));
        QVERIFY(form->cbHasTime->isChecked());
        form->TimeList->setFocus();
        QTRY_VERIFY(form->TimeList->hasFocus());
        form->TimeList->setCurrentSection(QDateTimeEdit::HourSection);
        // Each Up in the hour section adds one hour, so one step turns 09:15 into 10:15.
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(form->TimeList, Qt::Key_Up);
        form->close();
        std::unique_ptr<clsItem> saved = TakeOnlyItem();
        QVERIFY(saved);
        QCOMPARE(DoubleToTime(saved->DateStart), expected);
        // The whole stored value is compared, so the date must also be the clock's day, with no
        // seconds.
        QCOMPARE(saved->DateStart, DateToDouble(QDate(2024, 6, 10), expected));
    }

    void newItemIsNamedFirst()
    {
        frmEdit* form = frmEdit::OpenItem(newItem());
        QVERIFY(ActivateWindow(form));
        QTRY_VERIFY(form->SubjectT->hasFocus());
        // The keys go to whatever widget has focus, which proves the subject box received it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Call Pat"));
        QCOMPARE(form->SubjectT->text(), QStringLiteral("Call Pat"));
    }

    // Esc closes the window from any control, and the item is kept.
    void escapeClosesLikeTheCloseBox_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("subject") << QStringLiteral("SubjectT");
        QTest::newRow("notes") << QStringLiteral("RichTextBox1");
        QTest::newRow("password") << QStringLiteral("txtWPassword");
    }
    void escapeClosesLikeTheCloseBox()
    {
        QFETCH(QString, control);
        auto item = newItem(kKindWeb);
        item->subject = QStringLiteral("Bank");
        frmEdit* form = frmEdit::OpenItem(std::move(item));
        QPointer<frmEdit> guard(form);
        QVERIFY(ActivateWindow(form));
        form->SelectTab(QStringLiteral("Properties"));
        auto* target = form->findChild<QWidget*>(control);
        QVERIFY(target);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        // The cursor sits at the end of the text, so the subject saves as "Bankx". The password
        // box starts empty and saves "x".
        QTest::keyClicks(target, QStringLiteral("x"));
        QTest::keyClick(target, Qt::Key_Escape);
        // guard turns null once the form has been deleted, so this waits for the window to close.
        QTRY_VERIFY(!guard);
        std::unique_ptr<clsItem> saved = TakeOnlyItem();
        QVERIFY(saved);
        // Closing by Esc must also bring the count of open item windows back to zero.
        QCOMPARE(App().OpenItemWindows, qint16(0));
        if (control == QLatin1String("SubjectT"))
            QCOMPARE(saved->subject, QStringLiteral("Bankx"));
        else if (control == QLatin1String("txtWPassword"))
            QCOMPARE(saved->WebPassword, QStringLiteral("x"));
        else
            QVERIFY(saved->RichString.contains(QLatin1Char('x')));
    }

    // Esc while a drop-down list is open closes the list, not the window;
    // the next Esc closes the window.
    void escapeClosesADropDownFirst_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("control");
        QTest::newRow("kind list") << QStringLiteral("Properties") << QStringLiteral("imcPriorities");
        QTest::newRow("tabs list") << QStringLiteral("Properties") << QStringLiteral("lstWebTabs");
        QTest::newRow("address history") << QStringLiteral("Web") << QStringLiteral("webList");
        QTest::newRow("font box") << QStringLiteral("Notes") << QStringLiteral("cmbFont");
    }
    void escapeClosesADropDownFirst()
    {
        QFETCH(QString, page);
        QFETCH(QString, control);
        auto item = newItem(kKindWeb);
        item->subject = QStringLiteral("Bank");
        frmEdit* form = frmEdit::OpenItem(std::move(item));
        QPointer<frmEdit> guard(form);
        QVERIFY(ActivateWindow(form));
        form->SelectTab(page);
        // The address box gets two rows so that its list has something to show.
        if (control == QLatin1String("webList")) {
            form->webList->addItem(QStringLiteral("http://one.invalid/"));
            form->webList->addItem(QStringLiteral("http://two.invalid/"));
        }
        auto* box = form->findChild<QComboBox*>(control);
        QVERIFY(box && box->isVisible());
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        // Alt+Down opens a drop-down list from the keyboard.
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(box->view()->isVisible());
        QTest::keyClick(box->view(), Qt::Key_Escape);
        QTRY_VERIFY(!box->view()->isVisible());
        // The short wait lets a deferred close of the window show itself before the guard is
        // checked.
        QTest::qWait(50);
        QVERIFY(guard);
        QVERIFY(form->isVisible());
        // The list is already closed, so this Esc reaches the window and closes it like the close
        // box.
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(!guard);
        QVERIFY(TakeOnlyItem());
    }

    void passwordIsMaskedUntilShown()
    {
        auto item = newItem(kKindWeb);
        item->WebPassword = QStringLiteral("s3cret!");
        frmEdit* form = frmEdit::OpenItem(std::move(item));
        QVERIFY(ActivateWindow(form));
        form->SelectTab(QStringLiteral("Properties"));
        QVERIFY(form->txtWPassword->isVisible());
        // The mask hides the text while the stored value stays intact, as the check after closing
        // shows.
        QVERIFY(form->txtWPassword->displayText() != QStringLiteral("s3cret!"));
        auto* show = form->findChild<QToolButton*>(QStringLiteral("cmdShowPassword"));
        QVERIFY(show);
        QVERIFY(show->isVisible());
        // The button toggles: the first click shows the password and the second masks it again.
        QTest::mouseClick(show, Qt::LeftButton);
        QCOMPARE(form->txtWPassword->displayText(), QStringLiteral("s3cret!"));
        QTest::mouseClick(show, Qt::LeftButton);
        QVERIFY(form->txtWPassword->displayText() != QStringLiteral("s3cret!"));
        // The tooltip still tells how to paste it.
        QVERIFY(form->txtWPassword->toolTip().contains(QStringLiteral("F4")));
        form->close();
        QCOMPARE(TakeOnlyItem()->WebPassword, QStringLiteral("s3cret!"));
    }

    // With no styles the notes of a new item are in the desktop's font, and
    // the font and size boxes say so.
    void newNotesUseTheDesktopFont()
    {
        // QFontInfo gives the family actually in use, which may differ from the one the font asked
        // for.
        const QFontInfo desktop(QApplication::font());
        frmEdit* form = frmEdit::OpenItem(newItem());
        QVERIFY(ActivateWindow(form));
        QCOMPARE(form->cmbFont->currentText(), desktop.family());
        QCOMPARE(form->cmbSize->currentText(), QStringLiteral("9"));
        form->RichTextBox1->setFocus();
        QTest::keyClicks(form->RichTextBox1, QStringLiteral("hello"));
        QCOMPARE(form->cmbFont->currentText(), desktop.family());
        QCOMPARE(form->cmbSize->currentText(), QStringLiteral("9"));
        form->close();
        std::unique_ptr<clsItem> saved = TakeOnlyItem();
        QVERIFY(saved);
        RichTextBox reader;
        reader.setTextRTF(saved->RichString);
        QTextCursor cursor(reader.document());
        // Position 2 is inside the typed "hello", so the format read there is that of the text.
        cursor.setPosition(2);
        QCOMPARE(cursor.charFormat().fontFamilies().toStringList().value(0), desktop.family());
        QCOMPARE(cursor.charFormat().fontPointSize(), 9.0);
    }

private:
    std::unique_ptr<TempDataHome> m_home;
    std::unique_ptr<MessageQueue> m_messages;
};

// QTEST_MAIN creates the QApplication and runs every private slot in order, calling init and
// cleanup around each one.
QTEST_MAIN(TestEditorInput)
#include "test_editor_input.moc"
