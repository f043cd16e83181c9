/*
 * Integration tests for the help system and the About box. The data-driven tests open the compiled
 * help file at ND_HELP_CHM and check three things: every listed topic is stored with real
 * paragraphs, every topic has a contents entry, and every link between topics points at a stored
 * page. ParseSitemap is checked separately on a hand-written contents string. ChooseHelpTopic is
 * driven with real keyboard focus in a small window. The help window tests go through
 * ShowHelpTopic, which reuses one window, while initTestCase and cleanup give each test the
 * default file path and no open help window.
 */
#include "TestSupport.h"
#include "integration/ChmFile.h"
#include "integration/HelpBrowser.h"
#include "integration/frmAbout.h"
#include "integration/frmHelp.h"
#include "integration/modHelp.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Built once on first call and returned by reference. Both the presence test and the link test
// walk this list, so a topic added to the help file is only checked if it is also added here.
const QStringList& allTopics()
{
    static const QStringList topics = { QStringLiteral("introduction.htm"), QStringLiteral("folders.htm"),
        QStringLiteral("alarms.htm"), QStringLiteral("calls-placing.htm"), QStringLiteral("calls-setup.htm"),
        QStringLiteral("outlook.htm"), QStringLiteral("quicklinks.htm"), QStringLiteral("styles.htm"),
        QStringLiteral("properties.htm"), QStringLiteral("properties-contact.htm"),
        QStringLiteral("properties-date.htm"), QStringLiteral("properties-time.htm"),
        QStringLiteral("properties-web.htm"), QStringLiteral("view-web.htm"), QStringLiteral("view-library.htm"),
        QStringLiteral("view-references.htm"), QStringLiteral("view-addresses.htm"),
        QStringLiteral("view-contacts.htm") };
    return topics;
}

// A main window stand-in: a folder tree (with an inner editor, as a tree in
// rename mode has) and an unrelated text box.
struct FakeMain
{
    // Owns the tree and both line edits through Qt parenting, so they are destroyed with the
    // window when the struct goes out of scope.
    QWidget window;
    // Carries the object name tvFolders; the focus test expects focus on it, or on any widget
    // inside it, to pick the folders topic.
    QTreeView* tree;
    QLineEdit* inner;
    QLineEdit* other;
    FakeMain()
    {
        auto* layout = new QVBoxLayout(&window);
        tree = new QTreeView(&window);
        tree->setObjectName(QStringLiteral("tvFolders"));
        // Parented to the tree and never put in the layout, so it is a descendant of the tree;
        // this lets the test show that a focused child counts as the tree.
        inner = new QLineEdit(tree);
        other = new QLineEdit(&window);
        // A sibling of the tree in the same window, so focus here must fall back to the
        // introduction topic.
        other->setObjectName(QStringLiteral("TextFilter"));
        layout->addWidget(tree);
        layout->addWidget(other);
    }
};

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { SetHelpFilePath(QStringLiteral(ND_HELP_CHM)); }
    // The help window survives between tests unless deleted here, and the missing-file test
    // changes the path, so both are reset before the next test starts.
    void cleanup()
    {
        delete CurrentHelpWindow();
        SetHelpFilePath(QStringLiteral(ND_HELP_CHM));
    }

    // One row per topic, named after its file, so a failure names the missing page.
    void helpFileHoldsEveryTopic_data()
    {
        QTest::addColumn<QString>("topic");
        for (const QString& t : allTopics())
            QTest::newRow(qPrintable(t)) << t;
    }
    void helpFileHoldsEveryTopic()
    {
        QFETCH(QString, topic);
        // The file is reopened for every row, so no row depends on reads made by an earlier one.
        ChmFile chm(QStringLiteral(ND_HELP_CHM));
        QVERIFY2(chm.isOpen(), ND_HELP_CHM);
        // Read by rooted path, matching the path the browser reports for a shown topic.
        const std::optional<QByteArray> page = chm.read(QStringLiteral("/") + topic);
        QVERIFY2(page.has_value(), qPrintable(topic));
        const QString html = QString::fromUtf8(*page);
        // Pages are decoded as UTF-8 before the tag and paragraph counts.
        QVERIFY(html.contains(QLatin1String("<title>")));
        // Real pages, not placeholders: a few paragraphs of text.
        QVERIFY2(html.count(QLatin1String("<p>")) >= 2, qPrintable(topic));

        // Every topic is reachable from the contents.
        const std::optional<QByteArray> toc = chm.read(QStringLiteral("toc.hhc"));
        QVERIFY(toc.has_value());
        // Once set, the flag stays true. The match on local name is exact, so an entry whose Local
        // carries an anchor or different letter case does not count.
        bool listed = false;
        for (const HelpContentsEntry& e : ParseSitemap(QString::fromUtf8(*toc)))
            listed = listed || e.local == topic;
        QVERIFY(listed);
    }

    void linksBetweenTopicsLeadToStoredTopics()
    {
        ChmFile chm(QStringLiteral(ND_HELP_CHM));
        QVERIFY(chm.isOpen());
        // Captures the run of characters after href=" up to a quote, '#' or ':'. For example,
        // href="alarms.htm#x" yields alarms.htm, and href="#top" yields no match, because at least
        // one character is needed before the '#'.
        static const QRegularExpression href(QStringLiteral("href=\"([^\"#:]+)"));
        for (const QString& topic : allTopics()) {
            // A topic that cannot be read is treated as empty, so it adds no links here; its
            // absence is reported by the presence test.
            const QString html = QString::fromUtf8(chm.read(topic).value_or(QByteArray()));
            auto it = href.globalMatch(html);
            while (it.hasNext()) {
                const QString target = it.next().captured(1);
                // The failure message has the form "source -> target" so the broken link can be
                // found.
                QVERIFY2(chm.contains(target), qPrintable(topic + QStringLiteral(" -> ") + target));
            }
        }
    }

    void sitemapKeepsNestingAndOrder()
    {
        // Mixes upper- and lower-case tags, single quotes, an unquoted attribute value, an escaped
        // ampersand, a nested list, an entry without Local and an object of another type. The
        // parser has to cope with all of these.
        const QString toc = QStringLiteral(
            "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Top\">"
            "<param name=\"Local\" value=\"top.htm\"></OBJECT>"
            "<UL><LI><object type='text/sitemap'><PARAM name=\"Name\" value=\"Child\">"
            "<param name=Local value=child.htm></object></UL>"
            "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Tips &amp; tricks\"></OBJECT>"
            "<OBJECT type=\"text/site properties\"><param name=\"Name\" value=\"ignored\"></OBJECT></UL>");
        // Trace: Top sits at depth 0 and Child inside the inner list at depth 1. Closing the inner
        // list returns to depth 0 for the third entry, and the site properties object yields no
        // entry, so there are three entries in all.
        const QList<HelpContentsEntry> entries = ParseSitemap(toc);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].name, QStringLiteral("Top"));
        QCOMPARE(entries[0].local, QStringLiteral("top.htm"));
        QCOMPARE(entries[0].depth, 0);
        QCOMPARE(entries[1].name, QStringLiteral("Child"));
        QCOMPARE(entries[1].local, QStringLiteral("child.htm"));
        QCOMPARE(entries[1].depth, 1);
        QCOMPARE(entries[2].name, QStringLiteral("Tips & tricks"));
        QVERIFY(entries[2].local.isEmpty());
        QCOMPARE(entries[2].depth, 0);
    }

    void defaultTopicFollowsTheFocus_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tree focused") << QString() << QStringLiteral("tree") << QStringLiteral("folders.htm");
        QTest::newRow("inside the tree") << QString() << QStringLiteral("inner") << QStringLiteral("folders.htm");
        QTest::newRow("other control") << QString() << QStringLiteral("other") << QStringLiteral("introduction.htm");
        QTest::newRow("nothing focused") << QString() << QString() << QStringLiteral("introduction.htm");
        // A non-empty topic passed in wins over whatever has focus.
        QTest::newRow("topic given wins") << QStringLiteral("alarms.htm") << QStringLiteral("tree")
                                          << QStringLiteral("alarms.htm");
    }
    void defaultTopicFollowsTheFocus()
    {
        QFETCH(QString, given);
        QFETCH(QString, focus);
        QFETCH(QString, expected);
        FakeMain main;
        main.window.show();
        // Focus is moved only once the window is active, so the focus widget that ChooseHelpTopic
        // sees is the one set below.
        QVERIFY(QTest::qWaitForWindowActive(&main.window));
        if (focus == QLatin1String("tree"))
            main.tree->setFocus();
        else if (focus == QLatin1String("inner"))
            main.inner->setFocus();
        else if (focus == QLatin1String("other"))
            main.other->setFocus();
        else if (QWidget* w = main.window.focusWidget())
            w->clearFocus();
        QCOMPARE(ChooseHelpTopic(given, &main.window), expected);
    }

    void helpWindowShowsTopicsWithContentsAndHistory()
    {
        QWidget owner;
        // Returns the help window showing the topic, with the owner widget as context.
        frmHelp* help = ShowHelpTopic(QStringLiteral("introduction.htm"), &owner);
        QVERIFY(help);
        HelpBrowser* browser = help->browser();
        QCOMPARE(browser->source().path(), QStringLiteral("/introduction.htm"));
        QCOMPARE(browser->documentTitle(), QStringLiteral("Welcome to Nimbledesk"));
        // The window title is the page title followed by the help window's own suffix.
        QCOMPARE(help->windowTitle(), QStringLiteral("Welcome to Nimbledesk - Nimbledesk Help"));
        QVERIFY(!browser->showingNotFound());
        QVERIFY(help->contents()->topLevelItemCount() >= 3);
        // The contents tree marks the entry of the page being shown.
        QCOMPARE(help->contents()->currentItem()->text(0), QStringLiteral("Welcome to Nimbledesk"));

        // A link between topics, then back and forward.
        Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("folders.htm")));
        QCOMPARE(browser->source().path(), QStringLiteral("/folders.htm"));
        QCOMPARE(browser->documentTitle(), QStringLiteral("Folders"));
        QCOMPARE(help->windowTitle(), QStringLiteral("Folders - Nimbledesk Help"));
        QCOMPARE(help->contents()->currentItem()->text(0), QStringLiteral("Folders"));
        // Back is enabled only once there is a page to return to.
        QVERIFY(help->actBack->isEnabled());
        help->actBack->trigger();
        QCOMPARE(browser->source().path(), QStringLiteral("/introduction.htm"));
        QVERIFY(help->actForward->isEnabled());
        help->actForward->trigger();
        QCOMPARE(browser->source().path(), QStringLiteral("/folders.htm"));

        // Choosing from the contents opens that topic.
        QTreeWidgetItem* styles = nullptr;
        // The iterator visits nested items as well as top-level ones, and items are matched by the
        // topic file kept in their user role data.
        for (QTreeWidgetItemIterator it(help->contents()); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == QLatin1String("styles.htm"))
                styles = *it;
        QVERIFY(styles);
        // A direct signal emission acts as a click on the contents entry.
        Q_EMIT help->contents()->itemClicked(styles, 0);
        QCOMPARE(browser->documentTitle(), QStringLiteral("Notes and text styles"));

        // The one window serves the next request too.
        QCOMPARE(ShowHelpTopic(QStringLiteral("alarms.htm"), &owner), help);
        QCOMPARE(browser->documentTitle(), QStringLiteral("Alarms"));
    }

    void missingTopicOrFileShowsTopicNotFound_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("detail");
        // For a missing topic, the not-found text must name the topic; for a missing file, it must
        // name the file path.
        QTest::newRow("missing topic") << QStringLiteral(ND_HELP_CHM) << QStringLiteral("no-such-topic.htm")
                                       << QStringLiteral("no-such-topic.htm");
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/nbhelp.chm")
                                      << QStringLiteral("introduction.htm") << QStringLiteral("/nonexistent/nbhelp.chm");
    }
    void missingTopicOrFileShowsTopicNotFound()
    {
        QFETCH(QString, file);
        QFETCH(QString, topic);
        QFETCH(QString, detail);
        // Changed only for this test; cleanup puts the default path back.
        SetHelpFilePath(file);
        // Collects any message box the program tries to show, so the check below can require that
        // none appeared.
        MessageQueue box;
        // With no owner, the window is still shown.
        frmHelp* help = ShowHelpTopic(topic, nullptr);
        QVERIFY(help->isVisible());
        QVERIFY(help->browser()->showingNotFound());
        QCOMPARE(help->browser()->documentTitle(), QStringLiteral("Topic not found"));
        QCOMPARE(help->windowTitle(), QStringLiteral("Topic not found - Nimbledesk Help"));
        QVERIFY(help->browser()->toPlainText().contains(detail));
        // The help window says it; the program shows nothing of its own.
        QVERIFY(box.shown.isEmpty());

        // A good topic afterwards shows normally again.
        SetHelpFilePath(QStringLiteral(ND_HELP_CHM));
        // The checks below go through the same pointer, so they rely on ShowHelpTopic reusing the
        // window.
        ShowHelpTopic(QStringLiteral("introduction.htm"), nullptr);
        QVERIFY(!help->browser()->showingNotFound());
        QCOMPARE(help->browser()->documentTitle(), QStringLiteral("Welcome to Nimbledesk"));
        QCOMPARE(help->windowTitle(), QStringLiteral("Welcome to Nimbledesk - Nimbledesk Help"));
    }

    void aboutBoxIsSingleAndDisablesItsEntry()
    {
        QWidget owner;
        // Passed to DoAbout, which disables it while the box is open.
        QAction entry(QStringLiteral("&About Nimbledesk"));
        // A guarded pointer, so the box's deletion after closing can be observed.
        QPointer<frmAbout> box = DoAbout(&owner, &entry);
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("About Nimbledesk"));
        QCOMPARE(box->lblVersion->text(), QStringLiteral("Version 6.3.2552"));
        QVERIFY(box->cmdOK->isDefault());
        // There is no title-bar close button, so only OK or Escape can close the box.
        QVERIFY(!box->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!entry.isEnabled());

        // A second request, however it arrives, gives the same box.
        QCOMPARE(DoAbout(&owner, &entry), box.data());
        // The box is a child of the owner, and only one such child may exist.
        QCOMPARE(owner.findChildren<frmAbout*>().size(), 1);

        QTest::mouseClick(box->cmdOK, Qt::LeftButton);
        // Deletion happens later from the event loop, so the check polls until the guarded pointer
        // is cleared.
        QTRY_VERIFY(box.isNull());
        QVERIFY(entry.isEnabled());

        // Escape closes it as well (OK is also the cancel button).
        box = DoAbout(&owner, &entry);
        QVERIFY(!entry.isEnabled());
        QTest::keyClick(box.data(), Qt::Key_Escape);
        QTRY_VERIFY(box.isNull());
        QVERIFY(entry.isEnabled());
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test; the moc include
// is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestHelp)
#include "test_help.moc"
