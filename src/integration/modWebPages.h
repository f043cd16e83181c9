#pragma once

#include <QString>

class frmBrowser;

// The addresses the program opens by itself, kept together so that they can
// change in one place. Until there is a web site the home and questions
// pages are shipped inside the program.
QString HomePageAddress();
QString FeedbackPageAddress();
QString SearchPageAddress();

// A new stand-alone browser window without owner, navigated to address.
frmBrowser* OpenBrowserWindow(const QString& address);

// The Help menu's "Home Page" and "Questions".
void DoHome();
void DoFeedback();
