/*
 * Shows one notification through the desktop notification service on the session bus, and no call
 * ever waits for an answer. Send stores the texts and asks for the server's capabilities. That
 * answer leads to notify, which builds the Notify call. The Notify answer gives the server id that
 * Close and the two bus signals key on. m_closed and m_id are shared by every path: a Close made
 * before the id arrives is remembered and carried out when the answer comes, and the destructor
 * leaves a still-pending Notify to close the notification once it is answered.
 */
#include "platform/DesktopNotification.h"

#include "app/core/modApplication.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Builds a method call addressed to the notification server; the caller appends the arguments in
// order with <<.
QDBusMessage call(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}
}

DesktopNotification::DesktopNotification(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The server sends these signals for every notification on the desktop, so the slots compare
    // the id with m_id before acting.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
        SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

DesktopNotification::~DesktopNotification()
{
    // Close sends CloseNotification only when an id is already known; otherwise it just sets
    // m_closed.
    Close();
    // Gone before the server answered: the notification is taken off once it does.
    if (m_pendingNotify) {
        // The watcher itself is the context, and the lambda captures nothing of this, so the
        // connection still runs after this object is gone; the watcher has no parent, so it is not
        // deleted with this object.
        connect(m_pendingNotify, &QDBusPendingCallWatcher::finished, m_pendingNotify, [](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isError())
                return;
            QDBusMessage message = call(QStringLiteral("CloseNotification"));
            message << reply.value();
            QDBusConnection::sessionBus().send(message);
        });
    }
}

void DesktopNotification::Send(const QString& summary, const QString& body, const QList<Action>& actions)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    m_summary = summary;
    m_body = body;
    m_actions = actions;
    // The watcher is a child of this, so if this object is destroyed first, the watcher and its
    // lambda go with it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        // No server on the bus: the alarm window alone has to do.
        if (reply.isError() || m_closed)
            return;
        notify(reply.value());
    });
}

void DesktopNotification::notify(const QStringList& capabilities)
{
    QStringList actions;
    // Keys and labels go as one flat list (key, label, key, label), as Notify takes them; without
    // the capability no actions are sent.
    if (capabilities.contains(QLatin1String("actions"))) {
        for (const Action& a : m_actions)
            actions << a.first << a.second;
    }
    // A server that reads markup would take a "<" or "&" in the body as markup; escaping keeps the
    // body shown as written.
    const QString body
        = capabilities.contains(QLatin1String("body-markup")) ? m_body.toHtmlEscaped() : m_body;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntryId));
    // Critical: shown over full-screen windows and kept until the user acts.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
    // The alarm window plays the program's own sound.
    hints.insert(QStringLiteral("suppress-sound"), true);

    QDBusMessage message = call(QStringLiteral("Notify"));
    // Arguments in order: application name, replaces-id 0 (a new notification), icon name,
    // summary, body, actions, hints, and expire timeout 0, which the notification protocol treats
    // as never expiring.
    message << QStringLiteral("Nimbledesk") << uint(0) << QStringLiteral("nimbledesk") << m_summary << body
            << actions << hints << int(0);
    // Not a child: it must outlive this object if the answer comes late.
    m_pendingNotify = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message));
    // With this as context, the connection goes away with this object; from then on the
    // destructor's own connection handles the answer.
    connect(m_pendingNotify, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        m_pendingNotify = nullptr;
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError())
            return;
        m_id = reply.value();
        // Closed while the server was answering.
        if (m_closed) {
            // m_closed is cleared first so that Close gets past its guard and sends
            // CloseNotification for the id that just arrived.
            m_closed = false;
            Close();
            return;
        }
        Q_EMIT sent(m_id);
    });
}

void DesktopNotification::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    // With no id yet, only the flag is set; the Notify answer handler closes the notification once
    // the id comes.
    if (m_id == 0)
        return;
    QDBusMessage message = call(QStringLiteral("CloseNotification"));
    message << m_id;
    QDBusConnection::sessionBus().send(message);
    // Resetting to 0 makes later signals carrying the old id fall through the id checks in the
    // slots.
    m_id = 0;
}

void DesktopNotification::onActionInvoked(uint id, const QString& key)
{
    // 0 is the value before the server answers, so a signal with id 0 must not match it.
    if (id != 0 && id == m_id && !m_closed)
        Q_EMIT actionInvoked(key);
}

void DesktopNotification::onClosed(uint id, uint)
{
    // Dismissed on the desktop: nothing left to close.
    if (id != 0 && id == m_id)
        m_id = 0;
}
