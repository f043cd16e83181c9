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
    };
    Claim Acquire();
    // Asks the running copy to show itself; true when it answered.
    bool NotifyRunning();
    // The socket's full path, "" when no safe folder could be had.
    QString serverName() const;

Q_SIGNALS:
    void showRequested();

private:
    QString m_documentPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
