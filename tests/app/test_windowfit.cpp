// Windows on a real X display with a window manager, at a scale factor of
// 1.75 on a 1920 x 1080 screen: the window manager frames a window some time
// after it is shown, and once it has, the whole window, frame included, lies
// inside the screen's free area. The test starts its own X server (Xvfb) and
// window manager (openbox).

#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "app/FormRegistry.h"
#include "app/ScreenFit.h"
#include "editor/frmEdit.h"
#include "integration/WebEngineSetup.h"
#include "integration/frmBrowserPopup.h"
#include "integration/frmHelp.h"
#include "mainwindow/frmMain.h"
#include "model/ItemVocabulary.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace {
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0, 0));

bool framed(const QWidget* w)
{
    return w->frameGeometry().size() != w->size();
}

QString describe(const QWidget* w, const QRect& area)
{
    const QRect f = w->frameGeometry();
    return QStringLiteral("%1 at %2,%3 %4x%5 outside %6x%7")
        .arg(QLatin1String(w->metaObject()->className()))
        .arg(f.x())
        .arg(f.y())
        .arg(f.width())
        .arg(f.height())
        .arg(area.width())
        .arg(area.height());
}
} // namespace

class TestWindowFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempDataHome>();
        m_messages = std::make_unique<MessageQueue>();
    }
    void cleanup()
    {
        m_main.reset();
        FormRegistry::UnloadAfter(0);
        App().Running = false;
        App().OpenItemWindows = 0;
        Clock::reset();
        m_messages.reset();
        m_home.reset();
    }

    void screenIsSmallInLogicalPixels()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(area.width() < 1100 && area.height() < 620,
            qPrintable(QStringLiteral("%1x%2").arg(area.width()).arg(area.height())));
    }

    void windowsFitOnceFramed_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("main window") << "main";
        QTest::newRow("editor placed low") << "editor";
        QTest::newRow("help window") << "help";
        QTest::newRow("link pop-up asking for a big page") << "popup";
    }
    void windowsFitOnceFramed()
    {
        QFETCH(QString, window);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget* w = nullptr;
        std::unique_ptr<QWidget> owned;
        if (window == QLatin1String("main")) {
            m_main = OpenTestMainWindow(kNow);
            w = m_main.get();
        } else if (window == QLatin1String("editor")) {
            auto item = std::make_unique<clsItem>();
            item->Init(QString());
            item->priority = QString(kKindTask);
            item->subject = QStringLiteral("Low");
            frmEdit* editor = frmEdit::OpenItem(std::move(item));
            editor->hide();
            // As a cascade of editors puts one: its bottom on the screen's
            // edge before the window manager adds its title bar.
            editor->resize(qRound(1200 / 1.75), qRound(760 / 1.75));
            editor->move(40, area.bottom() + 1 - editor->height());
            editor->show();
            w = editor;
        } else if (window == QLatin1String("help")) {
            auto* help = new frmHelp;
            help->setAttribute(Qt::WA_DeleteOnClose);
            owned.reset(help);
            help->move(area.width() / 4, area.bottom() + 1 - help->height());
            help->show();
            w = help;
        } else if (window == QLatin1String("popup")) {
            auto* popup = new frmBrowserPopup(nullptr);
            popup->setAttribute(Qt::WA_DeleteOnClose, false);
            owned.reset(popup);
            popup->move(area.width() / 3, area.height() / 3);
            popup->SetPageSize(QSize(900, 700));
            popup->show();
            w = popup;
        }
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY_WITH_TIMEOUT(framed(w), 5000);
        // The frame arrives with a move; the fit follows it at once.
        QTRY_VERIFY2_WITH_TIMEOUT(area.contains(w->frameGeometry()), qPrintable(describe(w, area)), 2000);
        QTest::qWait(300);
        QVERIFY2(area.contains(w->frameGeometry()), qPrintable(describe(w, area)));
    }

    // File > Print shows the pages with the whole toolbar on the screen: its
    // Print button is not left behind the toolbar's "»".
    void printPreviewShowsItsPrintButton()
    {
        m_main = OpenTestMainWindow(kNow);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        bool framedInside = false;
        bool printShown = false;
        QString where;
        whenModalOpens<QPrintPreviewDialog>(this, [&](QPrintPreviewDialog* preview) {
            framedInside = QTest::qWaitFor([&] { return framed(preview) && area.contains(preview->frameGeometry()); }, 5000);
            QTest::qWait(300);
            framedInside = framedInside && area.contains(preview->frameGeometry());
            where = describe(preview, area);
            for (QToolButton* b : preview->findChildren<QToolButton*>()) {
                if (b->defaultAction() && b->defaultAction()->text().remove(QLatin1Char('&')) == QLatin1String("Print"))
                    printShown = b->isVisible() && b->mapTo(preview, QPoint(b->width(), 0)).x() <= preview->width();
            }
            preview->reject();
        });
        chooseMenuEntry(m_main->mnuFile, "mnuFilePrint");
        QVERIFY2(framedInside, qPrintable(where));
        QVERIFY(printShown);
    }

    // A window the user puts partly off the screen stays where it was put.
    void theUsersMoveIsKept()
    {
        m_main = OpenTestMainWindow(kNow);
        QTRY_VERIFY_WITH_TIMEOUT(framed(m_main.get()), 5000);
        QTest::qWait(300);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint aside(area.right() - 200, m_main->pos().y());
        m_main->move(aside);
        QTRY_COMPARE_WITH_TIMEOUT(m_main->pos(), aside, 2000);
        QTest::qWait(300);
        QCOMPARE(m_main->pos(), aside);
    }

private:
    std::unique_ptr<TempDataHome> m_home;
    std::unique_ptr<MessageQueue> m_messages;
    std::unique_ptr<frmMain> m_main;
};

namespace {
// An X server and a window manager of the test's own, ended with it.
class Desktop
{
public:
    bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString wm = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || wm.isEmpty()) {
            qCritical("Xvfb and openbox are needed (scripts/install-deps.sh)");
            return false;
        }
        // Xvfb picks a free display and writes its number to the pipe.
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        m_server.setProgram(xvfb);
        m_server.setArguments({ QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
            QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        // Both end with the test, even when it crashes.
        m_server.setChildProcessModifier([fd = fds[0]] {
            ::close(fd);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        });
        m_server.start();
        ::close(fds[1]);
        QByteArray number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.isEmpty())
            return false;
        qputenv("DISPLAY", ":" + number);
        m_wm.setProgram(wm);
        m_wm.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_wm.start();
        // The window manager is ready once it has claimed the screen.
        QProcess probe;
        for (int i = 0; i < 50; ++i) {
            probe.start(QStringLiteral("sh"),
                { QStringLiteral("-c"), QStringLiteral("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window") });
            probe.waitForFinished();
            if (probe.exitCode() == 0)
                return true;
            QThread::msleep(100);
        }
        return m_wm.state() == QProcess::Running;
    }
    ~Desktop()
    {
        for (QProcess* p : { &m_wm, &m_server }) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(1000);
        }
    }

private:
    QProcess m_server;
    QProcess m_wm;
};
} // namespace

int main(int argc, char** argv)
{
    Desktop desktop;
    if (!desktop.start())
        return 1;
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_SCALE_FACTOR", "1.75");
    PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    InstallScreenFit(&app);
    TestWindowFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_windowfit.moc"
