#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>

class HelpBrowser;
class QAction;
class QTreeWidget;
class QTreeWidgetItem;

// One entry of a help file's contents ("toc.hhc"), depth 0 at the top.
struct HelpContentsEntry
{
    QString name;
    QString local;
    int depth = 0;
};
QList<HelpContentsEntry> ParseSitemap(const QString& html);

// The help window: contents on the left, the topic on the right, with Back,
// Forward and Home. One window serves every request.
class frmHelp : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmHelp(QWidget* owner = nullptr);

    // path is "<file>::/<topic>", the form every help request uses.
    void DisplayTopic(const QString& path);

    HelpBrowser* browser() const { return m_browser; }
    QTreeWidget* contents() const { return m_contents; }
    QAction* actBack;
    QAction* actForward;
    QAction* actHome;
    QAction* actContents;

private:
    void loadContents();
    void updateTitle();
    void selectContentsEntry(const QUrl& url);
    void onContentsActivated(QTreeWidgetItem* item);

    HelpBrowser* m_browser;
    QTreeWidget* m_contents;
    QString m_contentsFile;
};
