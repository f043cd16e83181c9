#pragma once

#include "integration/BrowserWindow.h"

// The stand-alone browser ("Browser") that the Help menu opens.
class frmBrowser : public BrowserWindow
{
    Q_OBJECT
public:
    explicit frmBrowser(QWidget* parent = nullptr);
};
