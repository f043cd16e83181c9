#pragma once

#include <QFrame>
#include <QUrl>

#include <memory>

class QPrinter;
class QWebEngineNewWindowRequest;
class QWebEnginePage;
class QWebEngineView;

// The editor's browser control: a web engine view behind the few calls the
// editor makes. The engine starts with the first navigation, so an editor
// whose item has no home page costs no browser.
class BrowserFrame : public QFrame
{
    Q_OBJECT
public:
    explicit BrowserFrame(QWidget* parent = nullptr);
    ~BrowserFrame() override;

    // Navigates bypassing any cache.
    void Navigate(const QString& address);
    void GoBack();
    void GoForward();
    void Stop();
    void GoSearch();
    // Leaves the page for an empty one (the window is closing).
    void Blank();

    // The address of the page shown, empty while there is none.
    QString LocationURL() const;
    // The page's title.
    QString LocationName() const;
    void setOffline(bool offline) { m_offline = offline; }
    bool Offline() const { return m_offline; }
    bool Loading() const { return m_loading; }
    // The page shown came over https with a certificate that was accepted.
    bool SecurePage() const { return m_secure; }

    // Save-as and print are possible once a page has finished loading.
    bool CommandEnabled() const;
    void SaveAs(const QString& filePath);
    void Print(std::unique_ptr<QPrinter> printer);

    // The clipboard commands on the page.
    void Cut();
    void Copy();
    void Paste();
    void SelectAll();

    // The engine's view and page, created on first use.
    QWebEngineView* View();
    QWebEnginePage* Page();
    bool HasView() const { return m_view != nullptr; }

Q_SIGNALS:
    void navigateComplete(const QString& address);
    void downloadComplete();
    void titleChanged();
    void statusTextChanged(const QString& text);
    void newWindowRequested(QWebEngineNewWindowRequest& request);
    void printFinished(bool ok);

private:
    QWebEngineView* m_view = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    bool m_offline = false;
    bool m_loading = false;
    bool m_secure = false;
    bool m_certificateRefused = false;
};
