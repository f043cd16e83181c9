#pragma once

#include <QDialog>
#include <QStringList>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Where the mail and calendar client's folders are on this machine, which
// document folder synchronizes with them, and whether that runs by itself:
// the one place these settings are made (the import and export windows
// show the folders too and save them the same way).
class frmExchangeSettings : public QDialog
{
    Q_OBJECT
public:
    // folderKeys: the document's folders that may synchronize.
    frmExchangeSettings(QWidget* owner, const QStringList& folderKeys, std::function<void(const QString& topic)> help);

    // Contacts, Calendar, Tasks, Inbox.
    std::array<QLineEdit*, 4> txtPath {};
    std::array<QPushButton*, 4> cmdBrowse {};
    QComboBox* cboFolder;
    QCheckBox* chkAutomatic;
    QSpinBox* spnMinutes;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;

private:
    void save();

    std::function<void(const QString&)> m_help;
};

// The export window: the folders the listed items are written to, and Export.
class frmExport : public QDialog
{
    Q_OBJECT
public:
    // run exports the main window's list to the folders now saved.
    frmExport(QWidget* owner, const QString& folderKey, std::function<void()> run,
        std::function<void(const QString& topic)> help);

    // Contacts, Calendar, Tasks.
    std::array<QLineEdit*, 3> txtPath {};
    std::array<QPushButton*, 3> cmdBrowse {};
    QPushButton* cmdExport;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;

private:
    std::function<void()> m_run;
    std::function<void(const QString&)> m_help;
};
