#pragma once

#include "integration/BrowserWindow.h"

class QWebEngineNewWindowRequest;

// The window ("Web") that opens when a page asks for a new window. It takes
// the size and bars the page asks for.
class frmBrowserPopup : public BrowserWindow
{
    Q_OBJECT
public:
    explicit frmBrowserPopup(QWidget* owner = nullptr);

    // A popup for request, owned by owner and shown, with the bars and page
    // size the request names. The caller lets the page load in it.
    static frmBrowserPopup* CreateFor(const QWebEngineNewWindowRequest& request, QWidget* owner);

    // Sizes the window so that the browser control gets size.
    void SetPageSize(const QSize& size);
};
