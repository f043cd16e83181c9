// Dialing through a modem: the dial rules, the dialer windows, and the bytes
// a fake modem on a pseudo-terminal receives.

#include "MainWindowFixture.h"
#include "editor/EditorHost.h"
#include "integration/DialString.h"
#include "integration/frmDialer.h"
#include "integration/frmDialing.h"
#include "mainwindow/MainToolbar.h"
#include "model/clsItems.h"
#include "platform/SerialModem.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The far end of a pseudo-terminal: what the program writes to the slave
// device arrives here.
class FakeModem
{
public:
    // openpty opens both ends in raw mode, so bytes pass through unchanged. If it fails, path
    // stays empty, which init checks.
    FakeModem()
    {
        char name[256] = {};
        termios raw {};
        cfmakeraw(&raw);
        if (openpty(&m_master, &m_slave, name, &raw, nullptr) == 0)
            path = QString::fromLocal8Bit(name);
    }
    // Only ends that were opened are closed; both stay -1 when openpty fails.
    ~FakeModem()
    {
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }
    // Everything that arrives within the time, read while events are processed.
    QByteArray read(int waitMs = 1000)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        // Polls 20 ms at a time and processes events in between, so the program's timers and
        // serial writes keep running on this thread. Every full dial these tests expect ends in
        // two carriage returns, and reading stops as soon as they arrive.
        while (t.elapsed() < waitMs) {
            QCoreApplication::processEvents();
            pollfd p { m_master, POLLIN, 0 };
            if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
                char buf[256];
                const ssize_t n = ::read(m_master, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, n);
                if (got.endsWith("\r\r"))
                    break;
            }
        }
        return got;
    }
    QString path;

private:
    int m_master = -1;
    int m_slave = -1;
};

// Polls the active modal widget every 20 ms for up to 3 seconds and returns null if no T appears.
// Tests call it from a single-shot timer, so it runs inside the event loop the modal dialog
// starts.
template <typename T>
T* waitForModal()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000) {
        if (T* found = qobject_cast<T*>(QApplication::activeModalWidget()))
            return found;
        QTest::qWait(20);
    }
    return nullptr;
}

} // namespace

// Each test gets a fresh data home, a main window opened at a fixed date, and a fake modem wired
// in as port 2.
class TestDialing : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDataHome> m_home;
    std::unique_ptr<frmMain> m_main;
    std::unique_ptr<FakeModem> m_modem;

    // An item with the given phones, selected in the list.
    void addContact(const QStringList& phones)
    {
        // The item is filled like a contact. Phones go into Home, Work, Alt, Fax, Cell and Pager
        // in that order; extras are ignored and missing ones stay empty.
        auto item = std::make_unique<clsItem>();
        item->Init(QStringLiteral("My Folders"));
        item->priority = QStringLiteral("Contact");
        item->subject = QStringLiteral("Caller");
        QString clsItem::*fields[6] = { &clsItem::ContactPhoneHome, &clsItem::ContactPhoneWork, &clsItem::ContactPhoneAlt,
            &clsItem::ContactPhoneFax, &clsItem::ContactPhoneCell, &clsItem::ContactPhonePager };
        for (int i = 0; i < 6 && i < phones.size(); ++i)
            (*item).*fields[i] = phones[i];
        App().Items->Add(std::move(item));
        m_main->LoadList();
        m_main->SelectListRow(1);
    }

    void clickCall()
    {
        // Finds the button widget behind the Call action so it can be clicked as a user would
        // click it.
        QWidget* call = m_main->Toolbar1->widgetForAction(m_main->ToolbarButtons->button(QStringLiteral("Call")));
        QVERIFY(call);
        QTest::mouseClick(call, Qt::LeftButton);
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempDataHome>();
        m_main = OpenTestMainWindow(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        m_modem = std::make_unique<FakeModem>();
        QVERIFY(!m_modem->path.isEmpty());
        // Port 2 is pointed at the pseudo-terminal. Dial rules: own area 312, outside-line prefix
        // "9,", long-distance "1", area code only when needed, and a 1-second hang-up delay.
        SerialModem::SetDevicePath(2, m_modem->path);
        App().DialPort = 2;
        App().DialAreaCode = QStringLiteral("312");
        App().DialPrefix = QStringLiteral("9,");
        App().DialLongDistance = QStringLiteral("1");
        App().DialAlwaysAreaCode = 0;
        App().DialDelay = 1;
    }
    void cleanup()
    {
        // The main window is torn down first, before the modem and data home it was set up with.
        m_main.reset();
        m_modem.reset();
        m_home.reset();
    }

    void dialString_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<bool>("always");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("command");
        QTest::newRow("own area code removed") << "312" << false << "(312) 555-1234" << "ATDT 9,5551234\r";
        QTest::newRow("other area gets the prefix") << "312" << false << "773-555-1234" << "ATDT 9,17735551234\r";
        QTest::newRow("always include area code") << "312" << true << "(312) 555-1234" << "ATDT 9,13125551234\r";
        QTest::newRow("no own area code: nothing removed") << "" << false << "312-555-1234" << "ATDT 9,3125551234\r";
        QTest::newRow("seven digits are local") << "312" << false << "555-1234" << "ATDT 9,5551234\r";
        QTest::newRow("local number starting like the area code") << "312" << false << "312-4567" << "ATDT 9,3124567\r";
        QTest::newRow("local number with area code always") << "312" << true << "555-1234" << "ATDT 9,13125551234\r";
        QTest::newRow("long-distance prefix not twice") << "312" << false << "1 (773) 555-1234" << "ATDT 9,17735551234\r";
        QTest::newRow("own area after long-distance prefix") << "312" << false << "1-312-555-1234" << "ATDT 9,5551234\r";
        QTest::newRow("extension x") << "312" << false << "773-555-1234 x5555" << "ATDT 9,17735551234\r";
        QTest::newRow("extension ext.") << "312" << false << "773-555-1234 ext. 5555" << "ATDT 9,17735551234\r";
        QTest::newRow("extension without space") << "312" << false << "773-555-1234x12" << "ATDT 9,17735551234\r";
        QTest::newRow("letters on the keypad") << "312" << false << "1-800-FLOWERS" << "ATDT 9,18003569377\r";
        QTest::newRow("BOX is letters, not an extension") << "" << false << "555-BOX1" << "ATDT 9,5552691\r";
        QTest::newRow("label without digits dropped") << "312" << false << "555-1234 (cell)" << "ATDT 9,5551234\r";
        QTest::newRow("international as typed") << "312" << false << "011 44 20 7946 0001" << "ATDT 9,011442079460001\r";
        QTest::newRow("no digits") << "312" << false << "ask reception" << "";
    }
    void dialString()
    {
        QFETCH(QString, area);
        QFETCH(bool, always);
        QFETCH(QString, number);
        QFETCH(QString, command);
        // The braces fill the dial settings in order: own area, always-area flag, prefix and
        // long-distance digits.
        const QString dial = BuildDialNumber(number, { area, always, QStringLiteral("9,"), QStringLiteral("1") });
        // ModemDialCommand is only called for a non-empty dial string; an empty one must match an
        // empty command.
        QCOMPARE(dial.isEmpty() ? QString() : ModemDialCommand(dial), command);
    }

    // The Call button opens the dialer; Dial sends the command, the status
    // bar says so, and the port closes after the delay.
    void dialFromTheCallButton()
    {
        frmMain& w = *m_main;
        MessageQueue messages;
        addContact({ QStringLiteral("(312) 555-1234") });
        frmDialing* dialog = nullptr;
        // The timer is queued before the click. The click runs the dialog's modal loop, the timer
        // fires inside it, finds the dialog and presses Dial.
        QTimer::singleShot(0, this, [&] {
            dialog = waitForModal<frmDialing>();
            if (dialog)
                QTest::mouseClick(dialog->Command1, Qt::LeftButton);
        });
        clickCall();
        QVERIFY(dialog);
        // The dial command arrives followed by one more carriage return.
        QCOMPARE(m_modem->read(), QByteArray("ATDT 9,5551234\r\r"));
        QVERIFY(w.ModemPortOpen());
        QCOMPARE(w.sbPanelStatus->text(), QStringLiteral("Dialing phone..."));
        QVERIFY(messages.shown.isEmpty());
        // The port closes after the 1-second DialDelay, and the status text clears afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(!w.ModemPortOpen(), 3000);
        QVERIFY(!w.tmrModem->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(w.sbPanelStatus->text(), QString(), 4000);
    }

    // The first filled number in the order Home..Pager is chosen; empty
    // ones are disabled. Reached through the Functions menu.
    void dialerOptions_data()
    {
        QTest::addColumn<QStringList>("phones");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("sent");
        // Each row lists the six phones, the option index expected checked, and the bytes sent.
        // Pager only, for instance, checks option 5.
        QTest::newRow("pager only") << strings({ "", "", "", "", "", "773-555-0006" }) << 5 << "ATDT 9,17735550006\r\r";
        QTest::newRow("work and cell") << strings({ "", "773-555-0002", "", "", "773-555-0005", "" }) << 1
                                       << "ATDT 9,17735550002\r\r";
        QTest::newRow("all six") << strings({ "555-0001", "555-0002", "555-0003", "555-0004", "555-0005", "555-0006" }) << 0
                                 << "ATDT 9,5550001\r\r";
    }
    void dialerOptions()
    {
        QFETCH(QStringList, phones);
        QFETCH(int, selected);
        QFETCH(QString, sent);
        frmMain& w = *m_main;
        MessageQueue messages;
        addContact(phones);
        QList<bool> enabled;
        int checked = -1;
        QString caption;
        QMenu* functions = w.mnuFunctions;
        // Opens the Functions menu and picks Dial with the keyboard, the way a user would.
        functions->popup(w.mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(functions));
        functions->setActiveAction(w.findChild<QAction*>(QStringLiteral("mnuItemsDial")));
        // The dialog's state is recorded from inside its modal loop, then Enter accepts the
        // checked number.
        QTimer::singleShot(0, this, [&] {
            frmDialing* dialog = waitForModal<frmDialing>();
            if (!dialog)
                return;
            caption = dialog->windowTitle();
            for (int i = 0; i < 6; ++i) {
                enabled << dialog->Option[i]->isEnabled();
                if (dialog->Option[i]->isChecked())
                    checked = i;
            }
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        QTest::keyClick(functions, Qt::Key_Return);
        // caption is only set once the dialog was found, so waiting on it also waits for the
        // dialog.
        QTRY_VERIFY(!caption.isEmpty());
        QCOMPARE(caption, QStringLiteral("Phone Dialer"));
        QCOMPARE(checked, selected);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(enabled.value(i), !phones[i].isEmpty());
        QCOMPARE(m_modem->read(), sent.toLatin1());
    }

    void secondDialWithinTheDelay()
    {
        frmMain& w = *m_main;
        MessageQueue messages;
        // A 5-second delay keeps the first call's port open while the second call is made.
        App().DialDelay = 5;
        editorHost().Dialer(QStringLiteral("773-555-1234"));
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].title, QStringLiteral("Dialer"));
        QCOMPARE(messages.shown[0].prompt, QStringLiteral("Pick up your phone, then click OK to dial 9,17735551234"));
        QCOMPARE(messages.shown[0].style, int(vbOKCancel | vbInformation));
        QCOMPARE(m_modem->read(), QByteArray("ATDT 9,17735551234\r\r"));
        editorHost().Dialer(QStringLiteral("555-9999"));
        // Three messages: the first confirmation, the second confirmation, then the error because
        // the port is still open.
        QCOMPARE(messages.shown.size(), 3);
        QCOMPARE(messages.shown[2].title, QStringLiteral("Communications Error"));
        QVERIFY(messages.shown[2].prompt.startsWith(QLatin1String("[")));
        QVERIFY(messages.shown[2].prompt.contains(QLatin1String("already open")));
        // Nothing is sent for the second number.
        QCOMPARE(m_modem->read(300), QByteArray());
        // The first call still hangs up on time.
        QVERIFY(w.tmrModem->isActive());
    }

    void dialerCancelAndNoDigits()
    {
        MessageQueue messages;
        // Answers Cancel to the confirmation, so nothing is dialled and the port stays closed.
        messages.answer(vbCancel);
        editorHost().Dialer(QStringLiteral("773-555-1234"));
        QCOMPARE(m_modem->read(300), QByteArray());
        QVERIFY(!m_main->ModemPortOpen());
        messages.shown.clear();
        // Text with no digits produces a Dialer message instead of any bytes.
        editorHost().Dialer(QStringLiteral("see notes"));
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].title, QStringLiteral("Dialer"));
        QVERIFY(messages.shown[0].prompt.contains(QLatin1String("no digits")));
        QCOMPARE(m_modem->read(300), QByteArray());
    }

    void missingDevice()
    {
        MessageQueue messages;
        // A device path that does not exist. The error must name it, the port must not stay open,
        // and the hang-up timer must not start.
        SerialModem::SetDevicePath(2, QStringLiteral("/dev/nimbledesk-no-such-modem"));
        editorHost().Dialer(QStringLiteral("773-555-1234"));
        QCOMPARE(messages.shown.last().title, QStringLiteral("Communications Error"));
        QVERIFY(messages.shown.last().prompt.contains(QLatin1String("/dev/nimbledesk-no-such-modem")));
        QCOMPARE(messages.shown.last().style & 0x70, int(vbExclamation));
        QVERIFY(!m_main->ModemPortOpen());
        QVERIFY(!m_main->tmrModem->isActive());
    }

    void itemWithoutPhones()
    {
        MessageQueue messages;
        addContact({});
        // An item without numbers gets an error message, and no dialer dialog opens.
        clickCall();
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].prompt, QStringLiteral("There are no phone numbers in the selected item!"));
        QCOMPARE(messages.shown[0].title, QStringLiteral("Error"));
        QVERIFY(!QApplication::activeModalWidget());
    }

    void dialingProperties()
    {
        frmMain& w = *m_main;
        // Opens Dialing Properties from the Options menu and finds the dialog as a child of the
        // main window.
        auto open = [&w]() -> frmDialer* {
            w.mnuOptions->popup(w.mapToGlobal(QPoint(20, 20)));
            if (!QTest::qWaitForWindowExposed(w.mnuOptions))
                return nullptr;
            w.mnuOptions->setActiveAction(w.mnuOptionsDialing);
            QTest::keyClick(w.mnuOptions, Qt::Key_Return);
            return w.findChild<frmDialer*>();
        };
        frmDialer* dialog = open();
        QVERIFY(dialog);
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Dialing Properties"));
        QCOMPARE(dialog->cmbPort->currentText(), QStringLiteral("2"));
        QCOMPARE(dialog->cmbDevice->currentText(), m_modem->path);
        QCOMPARE(dialog->txtArea->text(), QStringLiteral("312"));
        QCOMPARE(dialog->txtPrefix->text(), QStringLiteral("9,"));
        // The ports list has five entries; the delay choices run from 4 to 30.
        QCOMPARE(dialog->cmbPort->count(), 5);
        QCOMPARE(dialog->cmbDelay->itemText(0), QStringLiteral("4"));
        QCOMPARE(dialog->cmbDelay->itemText(dialog->cmbDelay->count() - 1), QStringLiteral("30"));

        dialog->txtArea->selectAll();
        QTest::keyClicks(dialog->txtArea, QStringLiteral("773"));
        dialog->txtPrefix->selectAll();
        QTest::keyClicks(dialog->txtPrefix, QStringLiteral("*70,"));
        // Clicks 6 pixels from the left edge to hit the check box indicator, turning always-area
        // on.
        QTest::mouseClick(dialog->cbDialCode, Qt::LeftButton, Qt::NoModifier, QPoint(6, dialog->cbDialCode->height() / 2));
        // Index 3 holds port 4, as the saved DialPort below shows.
        dialog->cmbPort->setCurrentIndex(3);
        dialog->cmbDevice->setEditText(QStringLiteral("/dev/ttyUSB0"));
        dialog->cmbDelay->setCurrentIndex(dialog->cmbDelay->findText(QStringLiteral("12")));
        QPointer<frmDialer> guard(dialog);
        QTest::mouseClick(dialog->Command1, Qt::LeftButton);
        QTRY_VERIFY(!guard);
        QCOMPARE(App().DialAreaCode, QStringLiteral("773"));
        QCOMPARE(App().DialPrefix, QStringLiteral("*70,"));
        QCOMPARE(int(App().DialAlwaysAreaCode), 1);
        QCOMPARE(int(App().DialPort), 4);
        QCOMPARE(int(App().DialDelay), 12);
        // Device paths are kept per port, so port 2 keeps the pseudo-terminal.
        QCOMPARE(SerialModem::DevicePath(4), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(SerialModem::DevicePath(2), m_modem->path);

        // Cancel keeps everything.
        dialog = open();
        QVERIFY(dialog);
        dialog->txtArea->selectAll();
        QTest::keyClicks(dialog->txtArea, QStringLiteral("999"));
        guard = dialog;
        // Command2 cancels, so the typed 999 is thrown away.
        QTest::mouseClick(dialog->Command2, Qt::LeftButton);
        QTRY_VERIFY(!guard);
        QCOMPARE(App().DialAreaCode, QStringLiteral("773"));
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir config;
    // XDG_CONFIG_HOME is set before the application starts, so settings files go to a temporary
    // directory. That directory outlives app, since it is declared first.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    TestDialing t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_dialing.moc"
