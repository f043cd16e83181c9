/*
 * A QTextBrowser that serves every page and image from one compiled help file. Topics become
 * nbhelp URLs, and loadResource reads their bytes through ChmFile, decoding HTML and style sheets.
 * Link clicks are handled by hand: links inside the help file navigate, and the rest are passed on
 * through externalLinkClicked.
 */
#include "integration/HelpBrowser.h"

#include <QStringDecoder>
#include <QTextDocument>

HelpBrowser::HelpBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("HelpBrowser"));
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::onAnchorClicked);
}

QUrl HelpBrowser::topicUrl(const QString& topic)
{
    // Example: "intro.htm#setup" becomes scheme nbhelp, path "/intro.htm" and fragment "setup".
    QUrl url;
    url.setScheme(scheme());
    QString path = topic;
    QString fragment;
    const qsizetype hash = path.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        fragment = path.mid(hash + 1);
        path.truncate(hash);
    }
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    url.setPath(path);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return url;
}

bool HelpBrowser::setHelpFile(const QString& chmPath)
{
    // A file that is already open is not reopened, so the current page stays; a path whose last
    // open failed is tried again.
    if (chmPath == m_chmPath && m_chm.isOpen())
        return true;
    m_chmPath = chmPath;
    // Cached pages belong to the previous file.
    document()->clear();
    return m_chm.open(chmPath);
}

void HelpBrowser::showTopic(const QString& topic)
{
    const QUrl url = topicUrl(topic);
    if (url == source())
        reload();
    else
        setSource(url, QTextDocument::HtmlResource);
}

void HelpBrowser::onAnchorClicked(const QUrl& url)
{
    if (url.scheme() == scheme() || url.scheme().isEmpty())
        setSource(url.scheme().isEmpty() ? source().resolved(url) : url, QTextDocument::HtmlResource);
    else
        Q_EMIT externalLinkClicked(url);
}

QString HelpBrowser::notFoundPage(const QString& topic) const
{
    const QString reason = m_chm.isOpen()
        ? QStringLiteral("The topic \"%1\" is not in the help file.").arg(topic.toHtmlEscaped())
        : QStringLiteral("The help file \"%1\" could not be opened.").arg(m_chmPath.toHtmlEscaped());
    return QStringLiteral("<html><head><title>Topic not found</title></head><body>"
                          "<h2>Topic not found</h2><p>%1</p></body></html>")
        .arg(reason);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    // Any other scheme gives the not-found page for HTML and nothing for images or other
    // resources.
    if (name.scheme() != scheme())
        return type == QTextDocument::HtmlResource ? QVariant(notFoundPage(name.toString())) : QVariant();

    const QString path = name.path();
    const std::optional<QByteArray> data = m_chm.read(path);
    // Only HTML loads set m_notFound, so a missing image on a found page does not mark the page as
    // not found.
    if (type == QTextDocument::HtmlResource)
        m_notFound = !data.has_value();
    if (!data)
        return type == QTextDocument::HtmlResource ? QVariant(notFoundPage(path.mid(1))) : QVariant();

    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource) {
        // The charset the HTML declares is used when there is one, else UTF-8; other resources
        // such as images are returned as raw bytes.
        auto encoding = QStringConverter::encodingForHtml(*data);
        QStringDecoder decode(encoding.value_or(QStringConverter::Utf8));
        return QVariant(QString(decode(*data)));
    }
    return QVariant(*data);
}
