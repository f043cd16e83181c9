#pragma once

#include "integration/ChmFile.h"

#include <QTextBrowser>

// Shows the topics of one compiled help file. Pages are addressed as
// "nbhelp:/topic.htm" so that links between topics resolve among themselves;
// a topic or file that cannot be read shows a plain "Topic not found" page.
class HelpBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit HelpBrowser(QWidget* parent = nullptr);

    static QString scheme() { return QStringLiteral("nbhelp"); }
    static QUrl topicUrl(const QString& topic);

    // Opens the help file (again if the path changed or the last open failed).
    bool setHelpFile(const QString& chmPath);
    const ChmFile& helpFile() const { return m_chm; }

    void showTopic(const QString& topic);
    // True when the page shown is the "Topic not found" page.
    bool showingNotFound() const { return m_notFound; }

    QVariant loadResource(int type, const QUrl& name) override;

Q_SIGNALS:
    // A link that leads out of the help file (for example a web address).
    void externalLinkClicked(const QUrl& url);

private:
    void onAnchorClicked(const QUrl& url);
    QString notFoundPage(const QString& topic) const;

    ChmFile m_chm;
    QString m_chmPath;
    bool m_notFound = false;
};
