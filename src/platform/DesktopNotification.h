#pragma once

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

// One notification through the desktop's notification server
// (org.freedesktop.Notifications on the session bus). Every call is
// asynchronous: a server that is slow or missing never holds up the program.
// Destroying the object takes the notification off the desktop.
class QDBusPendingCallWatcher;

class DesktopNotification : public QObject
{
    Q_OBJECT
public:
    // An action's key and the label the server shows; the key "default" is
    // the click on the notification itself.
    using Action = QPair<QString, QString>;

    explicit DesktopNotification(QObject* parent = nullptr);
    ~DesktopNotification() override;

    // Sends it; actions only where the server offers them. summary is plain
    // text, body is escaped where the server reads markup.
    void Send(const QString& summary, const QString& body, const QList<Action>& actions);
    void Close();
    // The server's id, 0 until it answered.
    uint Id() const { return m_id; }

Q_SIGNALS:
    void actionInvoked(const QString& key);
    void sent(uint id);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& key);
    void onClosed(uint id, uint reason);

private:
    void notify(const QStringList& capabilities);

    QString m_summary;
    QString m_body;
    QList<Action> m_actions;
    uint m_id = 0;
    QDBusPendingCallWatcher* m_pendingNotify = nullptr;
    bool m_closed = false;
};
