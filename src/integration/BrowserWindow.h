#pragma once

#include <QMainWindow>
#include <QStringList>

#include <memory>

class QComboBox;
class QLabel;
class QPrinter;
class QStatusBar;
class QTimer;
class QToolBar;
class QWebEngineView;

// What frmBrowser and frmBrowserPopup share: the address box with its
// history, the toolbar, the browser control, the status bar and Timer1.
// Lengths of the layout are in twips, converted with the screen's logical DPI.
class BrowserWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kHistoryLimit = 20;

    QToolBar* Toolbar1 = nullptr;
    QComboBox* webList = nullptr;
    QWebEngineView* WebBrowser1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;
    QLabel* StatusText = nullptr;  // panel 1
    QLabel* SecureMark = nullptr;  // panel 2
    QLabel* DatePanel = nullptr;
    QLabel* TimePanel = nullptr;

    // Navigates to the address box's text; an empty box does nothing.
    void DoNavigate();
    void PrintPage();
    // The toolbar's buttons by key: "Home", "Search", "Back", "Forward",
    // "Stop", "Load", "Print".
    void ToolbarClick(const QString& key);

    // The browser control's events.
    // validConnection: the page did not come with a refused certificate.
    void NavigateComplete(const QUrl& url, bool validConnection = true);
    void ToolBarRequested(bool visible);
    void StatusBarRequested(bool visible);

    ~BrowserWindow() override;

    QString FocusMarker() const { return m_focusMarker; }
    QStringList History() const;
    int TwipsX(int twips) const;
    int TwipsY(int twips) const;

Q_SIGNALS:
    // After the window has handled a completed navigation.
    void navigated(const QUrl& url);

protected:
    BrowserWindow(bool popup, const QStringList& buttonOrder, QWidget* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void DoResize();
    // Sizes the window around the browser control, or around a control of
    // pageSize when one is given.
    void FitToBrowser(QSize pageSize = QSize());

private:
    void Timer1_Timer();
    void updateClockPanels();
    bool printCommandEnabled() const;

    bool m_popup;
    bool m_loading = false;
    bool m_certificateRefused = false;
    QString m_focusMarker;
    QWidget* m_client = nullptr;
    std::unique_ptr<QPrinter> m_printer;
};
