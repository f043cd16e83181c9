#pragma once

#include "integration/exchange/ClientExchange.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class clsItems;
class frmProgress;

// The import window: which of the client's folders to read (each with its
// place on this machine), the two options, and Import. Shown without
// blocking over the main window; the run itself asks its questions through
// ShowMessage.
class frmImport : public QDialog
{
    Q_OBJECT
public:
    // folderKey is the folder selected in the tree. clearFolder deletes
    // that folder's items; help opens a help topic.
    // saveDocument writes the document, before the exchange map that
    // remembers the files read is written.
    frmImport(QWidget* owner, const QString& folderKey, std::function<void()> clearFolder,
        std::function<void(const QString& topic)> help, std::function<bool()> saveDocument = {});

    QGroupBox* Frame1;
    QCheckBox* cbCalendar;
    QCheckBox* cbContacts;
    QCheckBox* cbInbox;
    QCheckBox* cbTasks;
    // Where each folder is: the folder boxes' paths, in the order
    // Contacts, Calendar, Tasks, Inbox.
    std::array<QLineEdit*, 4> txtPath {};
    std::array<QPushButton*, 4> cmdBrowse {};
    QLabel* Label1;
    QGroupBox* Frame2;
    QCheckBox* cbPast;
    QCheckBox* cbDelete;
    QPushButton* Command3;
    QPushButton* Command2;
    QPushButton* Command1;

    // Tests answer the folder chooser; without one the real dialog opens.
    static void SetFolderChooser(std::function<QString(QWidget*, const QString& start)> chooser);
    // The folder the user picks, starting at start; "" when cancelled.
    static QString ChooseFolder(QWidget* parent, const QString& start);

    void ImportSelectedFolders();

private:
    void Command1_Click();
    void browse(int which);

    QString m_folderKey;
    std::function<void()> m_clearFolder;
    std::function<void(const QString&)> m_help;
    std::function<bool()> m_saveDocument;
    QPointer<frmProgress> m_progress;
};

// The progress window of an exchange run over owner, with the wait cursor;
// *progress holds the window while it is open.
ExchangeHooks ProgressHooks(QWidget* owner, const QString& title, QPointer<frmProgress>* progress);
