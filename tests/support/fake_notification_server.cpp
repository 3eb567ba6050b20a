/*
 * Plays the notification daemon on the session bus: Notify calls are added to a history and to a
 * map of what is on screen, and closing or dismissing removes them from the map only. The
 * test-side calls send the signals a user's click would cause. Capability requests can be held, in
 * which case their messages are stored and answered on release.
 */
#include "support/fake_notification_server.h"

#include <QAtomicInt>

namespace mirel::test {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
QAtomicInt connectionCount;
} // namespace

// The counter gives each instance its own connection name, since connectToBus returns the existing
// connection for a name already in use.
FakeNotificationServer::FakeNotificationServer(bool registerNow)
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                          QStringLiteral("fake-notification-server-%1").arg(connectionCount.fetchAndAddRelaxed(1))))
{
    if (registerNow)
        registerOnBus();
}

FakeNotificationServer::~FakeNotificationServer()
{
    if (m_registered) {
        m_bus.unregisterObject(kPath);
        m_bus.unregisterService(kService);
    }
    QDBusConnection::disconnectFromBus(m_bus.name());
}

bool FakeNotificationServer::registerOnBus()
{
    // The object goes first, so a client that sees the service name appear finds the path already
    // served.
    m_registered = m_bus.isConnected() && m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots)
        && m_bus.registerService(kService);
    return m_registered;
}

void FakeNotificationServer::releaseCapabilities()
{
    m_hold = false;
    for (const auto &message : std::as_const(m_heldCapabilities))
        m_bus.send(message.createReply(QVariant(QStringList{QStringLiteral("body"), QStringLiteral("actions")})));
    m_heldCapabilities.clear();
}

QStringList FakeNotificationServer::GetCapabilities()
{
    ++capabilityRequests;
    if (m_hold) {
        // Suppresses the automatic reply, so the empty list below is not sent; the stored message
        // is needed to address the later one.
        setDelayedReply(true);
        m_heldCapabilities << message();
        return {};
    }
    return {QStringLiteral("body"), QStringLiteral("actions"), QStringLiteral("sound")};
}

uint FakeNotificationServer::Notify(const QString &appName, uint replacesId, const QString &, const QString &summary,
                                    const QString &body, const QStringList &actions, const QVariantMap &hints, int)
{
    Notice notice{0, replacesId, appName, summary, body, actions, hints};
    // As real servers do: a replaces id still on screen is reused, any other gets a new id.
    notice.id = replacesId != 0 && m_shown.contains(replacesId) ? replacesId : m_nextId++;
    // The first notice gets 1; replacing 1 while it is shown keeps 1 and overwrites this entry,
    // but after a close it gets 2.
    m_shown.insert(notice.id, notice);
    notices << notice;
    return notice.id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    closeRequests << id;
    // Only an id still on screen is signalled; reason 3 means closed by this call, and is unsigned
    // to match the signal's signature.
    if (m_shown.remove(id))
        emitSignal(QStringLiteral("NotificationClosed"), {id, 3u});
}

QString FakeNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = QStringLiteral("tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notification-server");
}

void FakeNotificationServer::invokeAction(uint id, const QString &key)
{
    emitSignal(QStringLiteral("ActionInvoked"), {id, key});
}

void FakeNotificationServer::dismiss(uint id)
{
    if (m_shown.remove(id))
        emitSignal(QStringLiteral("NotificationClosed"), {id, 2u});
}

QStringList FakeNotificationServer::actionKeys(const Notice &notice)
{
    QStringList keys;
    // Steps over key and label pairs and ignores a last key without a label: default, Open, extra
    // gives just default.
    for (qsizetype i = 0; i + 1 < notice.actions.size(); i += 2)
        keys << notice.actions[i];
    return keys;
}

QString FakeNotificationServer::actionLabel(const Notice &notice, const QString &key)
{
    for (qsizetype i = 0; i + 1 < notice.actions.size(); i += 2) {
        if (notice.actions[i] == key)
            return notice.actions[i + 1];
    }
    return {};
}

void FakeNotificationServer::emitSignal(const QString &name, const QVariantList &args)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, name);
    signal.setArguments(args);
    m_bus.send(signal);
}

} // namespace mirel::test
