/*
 * Implements the help window and the parser for its contents file. DisplayTopic splits a request
 * into a help file and a topic, points the HelpBrowser at the file, and rebuilds the contents tree
 * from that file's toc.hhc only when needed. It then shows the topic. Each tree item keeps its
 * topic path in Qt::UserRole, and that value links the two panes both ways. Clicking an item shows
 * its topic. Each sourceChanged from the browser selects the matching item and retitles the
 * window.
 */
#include "integration/frmHelp.h"

#include "integration/HelpBrowser.h"
#include "integration/modWebPages.h"

#include <QAction>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

QList<HelpContentsEntry> ParseSitemap(const QString& html)
{
    // Matches only ul, object and param tags, opening or closing. Group 1 is the slash, group 2
    // the tag name and group 3 the raw attribute text. All other markup, li included, is skipped.
    static const QRegularExpression tag(
        QStringLiteral("<\\s*(/?)\\s*(ul|object|param)\\b([^>]*)>"), QRegularExpression::CaseInsensitiveOption);
    // A value may be double-quoted, single-quoted or bare, and at most one of groups 2 to 4
    // captures it. The loop below takes the first non-empty one.
    static const QRegularExpression attr(
        QStringLiteral("(\\w+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"));

    QList<HelpContentsEntry> entries;
    // Starts at -1, so the outermost ul brings it to 0. An object before any ul is clamped to
    // depth 0 below.
    int depth = -1;
    bool inEntry = false;
    HelpContentsEntry current;
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        if (name == QLatin1String("ul")) {
            // Extra closing ul tags can push depth below -1. The qMax where entries start keeps
            // every depth at 0 or more.
            depth += closing ? -1 : 1;
            continue;
        }
        auto at = attr.globalMatch(m.captured(3));
        QHash<QString, QString> attrs;
        while (at.hasNext()) {
            const auto a = at.next();
            QString v = a.captured(2);
            if (v.isEmpty())
                v = a.captured(3);
            if (v.isEmpty())
                v = a.captured(4);
            attrs.insert(a.captured(1).toLower(), v);
        }
        if (name == QLatin1String("object")) {
            if (!closing) {
                // Only an object of type text/sitemap starts an entry. Any other object sets
                // inEntry false, so its params are ignored and its closing tag appends nothing.
                inEntry = attrs.value(QStringLiteral("type")).compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive) == 0;
                current = HelpContentsEntry { {}, {}, qMax(0, depth) };
            } else if (inEntry) {
                // An entry with no Name param is dropped. One without Local is kept, with an empty
                // local.
                if (!current.name.isEmpty())
                    entries.append(current);
                inEntry = false;
            }
        } else if (inEntry && !closing) {
            const QString key = attrs.value(QStringLiteral("name")).toLower();
            QString value = attrs.value(QStringLiteral("value"));
            // Only these four entities are decoded, and &amp; goes last, so "&amp;lt;" becomes
            // "&lt;" and not "<".
            value.replace(QLatin1String("&lt;"), QLatin1String("<"))
                .replace(QLatin1String("&gt;"), QLatin1String(">"))
                .replace(QLatin1String("&quot;"), QLatin1String("\""))
                .replace(QLatin1String("&amp;"), QLatin1String("&"));
            if (key == QLatin1String("name"))
                current.name = value;
            else if (key == QLatin1String("local"))
                current.local = value;
        }
    }
    return entries;
}

frmHelp::frmHelp(QWidget* owner)
    : QMainWindow(owner, Qt::Window)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Nimbledesk Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(820, 560);

    m_browser = new HelpBrowser(this);
    m_contents = new QTreeWidget(this);
    m_contents->setObjectName(QStringLiteral("tvContents"));
    m_contents->setHeaderHidden(true);
    m_contents->setColumnCount(1);

    auto* split = new QSplitter(this);
    split->addWidget(m_contents);
    split->addWidget(m_browser);
    split->setStretchFactor(1, 1);
    split->setSizes({ 220, 600 });
    setCentralWidget(split);

    auto* bar = addToolBar(QStringLiteral("Help"));
    bar->setObjectName(QStringLiteral("tbHelp"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actContents = bar->addAction(QStringLiteral("Contents"));
    actContents->setObjectName(QStringLiteral("actContents"));
    actContents->setCheckable(true);
    actContents->setChecked(true);
    actBack = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Back"));
    actBack->setObjectName(QStringLiteral("actBack"));
    actBack->setEnabled(false);
    actForward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Forward"));
    actForward->setObjectName(QStringLiteral("actForward"));
    actForward->setEnabled(false);
    actHome = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Home"));
    actHome->setObjectName(QStringLiteral("actHome"));

    connect(actContents, &QAction::toggled, m_contents, &QWidget::setVisible);
    connect(actBack, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(actForward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(actHome, &QAction::triggered, this, [this] { m_browser->showTopic(QStringLiteral("introduction.htm")); });
    connect(m_browser, &QTextBrowser::backwardAvailable, actBack, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, actForward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &frmHelp::selectContentsEntry);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &frmHelp::updateTitle);
    connect(m_browser, &HelpBrowser::externalLinkClicked, this, [](const QUrl& url) {
        OpenBrowserWindow(url.toString());
    });
    connect(m_contents, &QTreeWidget::itemClicked, this, &frmHelp::onContentsActivated);
    connect(m_contents, &QTreeWidget::itemActivated, this, &frmHelp::onContentsActivated);
}

void frmHelp::DisplayTopic(const QString& path)
{
    // For "help.chm::/calls-placing.htm", file is "help.chm" and topic is "calls-placing.htm".
    // With no "::", the whole path is the file and the introduction topic is shown.
    const qsizetype sep = path.indexOf(QLatin1String("::"));
    const QString file = sep < 0 ? path : path.left(sep);
    QString topic = sep < 0 ? QString() : path.mid(sep + 2);
    if (topic.startsWith(QLatin1Char('/')))
        topic.remove(0, 1);
    if (topic.isEmpty())
        topic = QStringLiteral("introduction.htm");

    m_browser->setHelpFile(file);
    // The tree is rebuilt only for a different file, or when the last load left it empty. Repeated
    // requests into one file keep the existing tree and its selection.
    if (m_contentsFile != file || m_contents->topLevelItemCount() == 0) {
        m_contentsFile = file;
        loadContents();
    }
    m_browser->showTopic(topic);
    updateTitle();
}

// Like other help viewers, the caption names the topic on show.
void frmHelp::updateTitle()
{
    const QString topic = m_browser->documentTitle();
    setWindowTitle(topic.isEmpty() ? QStringLiteral("Nimbledesk Help")
                                   : topic + QStringLiteral(" - Nimbledesk Help"));
}

void frmHelp::loadContents()
{
    m_contents->clear();
    const std::optional<QByteArray> toc = m_browser->helpFile().read(QStringLiteral("/toc.hhc"));
    // With no toc.hhc the tree stays empty, so the next DisplayTopic for the same file tries
    // again.
    if (!toc)
        return;
    // parents[d] is the item standing for depth d. Trimming to e.depth entries makes the new item
    // a child of parents[e.depth-1], or a top-level item at depth 0.
    QList<QTreeWidgetItem*> parents;
    for (const HelpContentsEntry& e : ParseSitemap(QString::fromUtf8(*toc))) {
        while (parents.size() > e.depth)
            parents.removeLast();
        auto* item = parents.isEmpty() ? new QTreeWidgetItem(m_contents) : new QTreeWidgetItem(parents.last());
        item->setText(0, e.name);
        item->setData(0, Qt::UserRole, e.local);
        // An entry deeper than the last by more than one level fills every missing level. For
        // depths 0 then 2, the second item becomes a child of the first and stands for depths 1
        // and 2, so a later depth-2 entry becomes its child.
        while (parents.size() <= e.depth)
            parents.append(item);
    }
    m_contents->expandAll();
}

void frmHelp::selectContentsEntry(const QUrl& url)
{
    // url.path() begins with "/", so mid(1) gives the same relative form that the items store.
    const QString local = url.path().mid(1);
    if (local.isEmpty())
        return;
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == local) {
            // With the tree's signals blocked, selecting here calls none of the tree's handlers,
            // so a page reached by a link or by Back only moves the highlight.
            const QSignalBlocker block(m_contents);
            m_contents->setCurrentItem(*it);
            return;
        }
    }
}

void frmHelp::onContentsActivated(QTreeWidgetItem* item)
{
    const QString local = item ? item->data(0, Qt::UserRole).toString() : QString();
    // Both itemClicked and itemActivated arrive here, so one item can come twice. Comparing with
    // the page on show stops a second showTopic.
    if (!local.isEmpty() && local != m_browser->source().path().mid(1))
        m_browser->showTopic(local);
}
