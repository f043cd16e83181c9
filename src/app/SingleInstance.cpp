/*
 * Decides whether this process may own the document, and lets a second start reach the first.
 * Acquire tries the document lock first. Unless it is held by a live copy or blocked, Acquire
 * opens a local server, named from the document path, that turns a "show" message into
 * showRequested. NotifyRunning is the second start's side: it connects to that same name and sends
 * "show".
 */
#include "app/SingleInstance.h"

#include "app/core/DocumentLock.h"
#include "app/core/RuntimeFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

SingleInstance::SingleInstance(const QString& documentPath, QObject* parent)
    : QObject(parent)
    , m_documentPath(documentPath)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName() const
{
    // A full path in a folder only this user can enter: a name in /tmp could
    // be taken first by another user, who would then receive our requests.
    const QString folder = RuntimeFolder();
    if (folder.isEmpty())
        return {};
    // The same document path gives the same name in every run. The name is the folder, then
    // "/nimbledesk-", then the first 16 hex digits of the SHA-1.
    const QByteArray hash = QCryptographicHash::hash(m_documentPath.toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder + QStringLiteral("/nimbledesk-") + QString::fromLatin1(hash.left(16));
}

SingleInstance::Claim SingleInstance::Acquire()
{
    LockFailure failure;
    m_lock = TryLockDocument(m_documentPath, &failure);
    // Returns before any server exists, so this process never answers requests; the running copy
    // holds the socket name.
    if (!m_lock && failure.kind == LockFailure::Held)
        return Claim::HeldElsewhere;
    const QString lockPath = QDir::toNativeSeparators(DocumentLockPath(m_documentPath));
    if (!m_lock && failure.kind == LockFailure::OtherMachine) {
        // Never taken over: that program may still be writing the document.
        m_blocked = QStringLiteral("Your document is in use by Nimbledesk on another computer named \"%1\" "
                                   "(process %2). Close Nimbledesk there first. If it no longer runs there, "
                                   "delete the file \"%3\" and start Nimbledesk again.")
                        .arg(failure.holderHost)
                        .arg(failure.holderPid)
                        .arg(lockPath);
        return Claim::Blocked;
    }
    // A lock path that is a folder is named as "a folder"; anything else that is not a file is
    // named as "something other than a file".
    if (!m_lock && failure.kind == LockFailure::NotAFile) {
        m_blocked = QStringLiteral("Nimbledesk cannot lock your document: %1 is where its lock file belongs, "
                                   "\"%2\". Move or delete it, then start Nimbledesk again.")
                        .arg(QFileInfo(lockPath).isDir() ? QStringLiteral("a folder") : QStringLiteral("something "
                                                                                                      "other than a file"),
                            lockPath);
        return Claim::Blocked;
    }
    // Reached when the lock was taken, and when it failed for any reason not handled above. In
    // both cases the server runs so that later starts can find this copy.
    m_server = new QLocalServer(this);
    // UserAccessOption restricts connections to the same user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = serverName();
    // With no runtime folder, nothing listens. Acquire still returns Owned or NoLock, and a second
    // start's NotifyRunning returns false.
    if (!name.isEmpty()) {
        // Left behind by a copy that crashed; the document lock says none runs.
        QLocalServer::removeServer(name);
        m_server->listen(name);
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // Only a leading "show" counts. The peer is disconnected after its first read
                // either way, and deleted once it has disconnected.
                if (peer->readAll().startsWith("show"))
                    Q_EMIT showRequested();
                peer->disconnectFromServer();
            });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    return m_lock ? Claim::Owned : Claim::NoLock;
}

bool SingleInstance::NotifyRunning()
{
    const QString name = serverName();
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    // Waits up to 2 s to connect, then up to 1 s each for the write and the hang-up. Only a failed
    // connection gives false.
    if (!socket.waitForConnected(2000))
        return false;
    socket.write("show\n");
    socket.waitForBytesWritten(1000);
    socket.waitForDisconnected(1000);
    return true;
}
