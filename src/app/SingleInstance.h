#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One program per document: the lock on the document decides; a second start
// asks the running copy, through a local socket, to show its window.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& documentPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        Owned, // this process holds the document
        HeldElsewhere, // another live copy holds it
        NoLock, // no lock could be made; the program goes on without one
        Blocked, // something the user must clear is in the way: see blockedMessage()
    };
    Claim Acquire();
    // What is in the way of the lock and how to clear it.
    QString blockedMessage() const { return m_blocked; }
    // Asks the running copy to show itself; true when it answered.
    bool NotifyRunning();
    // The socket's full path, "" when no safe folder could be had.
    QString serverName() const;

Q_SIGNALS:
    void showRequested();

private:
    QString m_documentPath;
    QString m_blocked;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
