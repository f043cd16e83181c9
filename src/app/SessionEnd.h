#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the end of the desktop session and SIGTERM/SIGHUP into one signal, so
// that logging out runs the same orderly exit as E&xit.
class SessionEnd : public QObject
{
    Q_OBJECT
public:
    explicit SessionEnd(QObject* parent = nullptr);
    ~SessionEnd() override;

Q_SIGNALS:
    void ending();

private:
    QSocketNotifier* m_notifier = nullptr;
};

// The program's exit status: 1 once an exit could not save the document.
void SetExitStatus(int status);
int ExitStatus();
