// Windows at a high scale factor on a small screen: every window lies inside
// the screen's available area, so its title, menu bar and toolbar can be
// reached. The program runs here at 1.75 on a 1400 x 900 screen.

#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "app/FormRegistry.h"
#include "app/ScreenFit.h"
#include "app/frmQuery.h"
#include "editor/frmEdit.h"
#include "integration/frmBrowser.h"
#include "mainwindow/ItemCommands.h"
#include "mainwindow/Twips.h"
#include "mainwindow/frmMain.h"
#include "model/ItemVocabulary.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

namespace {
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0, 0));

bool inside(const QRect& area, QWidget* w, QString* why)
{
    const QRect frame = w->frameGeometry();
    if (area.contains(frame))
        return true;
    *why = QStringLiteral("%1 at %2,%3 %4x%5 outside %6,%7 %8x%9")
               .arg(w->objectName())
               .arg(frame.x())
               .arg(frame.y())
               .arg(frame.width())
               .arg(frame.height())
               .arg(area.x())
               .arg(area.y())
               .arg(area.width())
               .arg(area.height());
    return false;
}
}

class TestScreenFit : public QObject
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
        QVERIFY2(area.width() <= 800 && area.height() <= 515,
            qPrintable(QStringLiteral("%1x%2").arg(area.width()).arg(area.height())));
    }

    void mainWindowFits()
    {
        std::unique_ptr<frmMain> main = OpenTestMainWindow(kNow);
        const QRect area = AvailableArea(main.get());
        QString why;
        QVERIFY2(inside(area, main.get(), &why), qPrintable(why));
        // The menu bar and the toolbar are on the screen.
        QVERIFY(area.contains(main->menuBar()->mapToGlobal(QPoint(0, 0))));
        QVERIFY(area.contains(main->Toolbar1->mapToGlobal(QPoint(0, 0))));
        // Growing it past the screen, as a stored layout might, keeps it inside.
        main->resize(3000, 2000);
        QVERIFY2(inside(area, main.get(), &why), qPrintable(why));
        main->move(-200, -300);
        main->hide();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QVERIFY2(inside(area, main.get(), &why), qPrintable(why));
    }

    void editorFits()
    {
        std::unique_ptr<frmMain> main = OpenTestMainWindow(kNow);
        main->DoNewItem(6);
        frmEdit* editor = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* e = qobject_cast<frmEdit*>(w); e && e->isVisible())
                editor = e;
        }
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QString why;
        QVERIFY2(inside(AvailableArea(editor), editor, &why), qPrintable(why));
        QVERIFY(AvailableArea(editor).contains(editor->menuBar()->mapToGlobal(QPoint(0, 0))));
        editor->close();
    }

    void browserFits()
    {
        frmBrowser browser;
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QString why;
        QVERIFY2(inside(AvailableArea(&browser), &browser, &why), qPrintable(why));
    }

    void dialogFits()
    {
        bool checked = false;
        QString why;
        QTimer::singleShot(0, qApp, [&checked, &why] {
            auto* q = qobject_cast<frmQuery*>(QApplication::activeModalWidget());
            if (!q)
                return;
            q->Text1->setText(QString(400, QLatin1Char('W')));
            q->resize(5000, 3000);
            checked = inside(AvailableArea(q), q, &why);
            q->Command2->click();
        });
        frmQuery query;
        query.Text1->setMinimumWidth(3000);
        query.exec();
        QVERIFY2(checked, qPrintable(why));
    }

    // The tray icon is such a window: the panel embeds it and its position
    // is relative to the panel's slot. Moving it "into the screen" pushed it
    // out of the slot, where no click could reach it.
    void windowsOutsideTheWindowManagerAreLeftWhereTheyAre()
    {
        QWidget icon(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        icon.resize(22, 30);
        const QRect area = AvailableArea(&icon);
        const QPoint at(area.right() - 5, area.bottom() - 5);
        icon.move(at);
        icon.show();
        QVERIFY(QTest::qWaitForWindowExposed(&icon));
        icon.resize(24, 30);
        QCoreApplication::processEvents();
        QCOMPARE(icon.pos(), at);

        // The same window under the window manager is brought back.
        QWidget framed;
        framed.resize(22, 30);
        framed.move(at);
        framed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&framed));
        QString why;
        QVERIFY2(inside(area, &framed, &why), qPrintable(why));
    }

private:
    std::unique_ptr<TempDataHome> m_home;
    std::unique_ptr<MessageQueue> m_messages;
};

int main(int argc, char** argv)
{
    // A 1400 x 900 screen at a scale of 1.75: 800 x 514 logical pixels.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 2;
    f.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1400, "height": 900, "logicalDpi": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", "1.75");
    QApplication app(argc, argv);
    InstallScreenFit(&app);
    TestScreenFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_screenfit.moc"
