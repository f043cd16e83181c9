#pragma once

#include <QObject>

class QAction;
class QTimer;
class frmMain;

// The File menu's "Synchronize with Mail and Calendar" and "Mail and
// Calendar Settings...", and the timer that synchronizes by itself when the
// settings say so. The sync itself is in the exchange library
// (integration/exchange/ExchangeSync.h).
class ExchangeSyncCommands : public QObject
{
    Q_OBJECT
public:
    explicit ExchangeSyncCommands(frmMain* main);

    QTimer* tmrExchangeSync;

    // One sync of the chosen folder. quiet: a timer's run, which reports in
    // the status panel only and says nothing when nothing is chosen.
    void Synchronize(bool quiet);
    void ShowSettings();
    // The timer follows the saved settings.
    void ApplySettings();

private:
    void tmrExchangeSync_Timer();

    frmMain* m_main;
};
