/*
 * Posts, replaces and cancels desktop notifications through a D-Bus notification server and turns
 * the server's signals into responses. Callers use their own ids: one map leads from these to the
 * server's ids for replacing and closing, the other leads back from a signal to the caller's id
 * and payload. show() and cancel() take turns through a gate held across their D-Bus call, so the
 * next one reads maps that already reflect the last reply. Categories passed to initialize() add
 * their actions only to later show() calls.
 */
#include "notification_facility.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <coroutine>
#include <deque>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

namespace mirel::engine {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action a server reports for a click on the notification's body.
const QString kDefaultAction = QStringLiteral("default");

// One operation at a time: a replacement must know the server's id of the notification it
// replaces, so a post waits for the one before it.
class SerialGate {
public:
    struct Turn {
        SerialGate &gate;
        // exchange() returns the old flag: a free gate gives false, so the caller takes it and
        // goes on without suspending; a busy gate stays busy and the caller is queued.
        bool await_ready() const noexcept { return !std::exchange(gate.m_busy, true); }
        void await_suspend(std::coroutine_handle<> handle) { gate.m_waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    // Releases the gate when the holder leaves.
    struct Hold {
        SerialGate *gate;
        explicit Hold(SerialGate &g) : gate(&g) {}
        Hold(const Hold &) = delete;
        ~Hold() { gate->release(); }
    };

    Turn turn() { return Turn{*this}; }

private:
    void release()
    {
        if (m_waiting.empty()) {
            m_busy = false;
            return;
        }
        // The next holder runs on its own event-loop turn, never inside the one releasing.
        const auto next = m_waiting.front();
        // m_busy stays true during the hand-over, so a turn asked for before the next holder
        // resumes queues behind it instead of slipping in.
        m_waiting.pop_front();
        QTimer::singleShot(0, [next] { next.resume(); });
    }

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};

class DBusNotificationFacility final : public NotificationFacility {
    Q_OBJECT
public:
    DBusNotificationFacility(const QDBusConnection &bus, QString appName) : m_bus(bus), m_appName(std::move(appName))
    {
        m_bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(uint, QString)));
        m_bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(onNotificationClosed(uint, uint)));
    }

    QCoro::Task<bool> initialize(QList<NotificationCategory> categories) override
    {
        for (const auto &category : categories)
            m_categories.insert(category.id, category);
        // The reply's content is not used; the call shows that a server answers, since call()
        // throws otherwise. The result is therefore true or an exception, not false.
        const QDBusMessage reply = co_await call(QStringLiteral("GetCapabilities"), {});
        Q_UNUSED(reply)
        co_return true;
    }

    QCoro::Task<> show(NotificationRequest request) override
    {
        auto alive = QPointer<DBusNotificationFacility>(this);
        co_await m_gate.turn();
        // Also gives the turn back when call() throws, so a failed Notify does not block the
        // operations queued behind it.
        SerialGate::Hold hold(m_gate);

        // A flat list of id and title pairs: the default action first, then the category's pairs,
        // then the request's own. An unknown category adds nothing.
        QStringList actions{kDefaultAction, QStringLiteral("Open")};
        if (const auto category = m_categories.constFind(request.category); category != m_categories.cend()) {
            for (const auto &action : category->actions)
                actions << action.id << action.title;
        }
        for (const auto &action : std::as_const(request.actions))
            actions << action.id << action.title;
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("mirel"));
        if (request.sound)
            hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
        else
            hints.insert(QStringLiteral("suppress-sound"), true);
        // 0 asks the server for a new notification; a known id asks it to replace that one. It
        // must be read after the gate, once the previous post has stored its id.
        const uint replaces = m_serverIds.value(request.id, 0);
        const QVariantList args{m_appName, replaces, QString(), request.title, request.body, actions, hints, -1};
        const QDBusMessage reply = co_await call(QStringLiteral("Notify"), args);
        if (!alive)
            co_return;
        const uint serverId = reply.arguments().value(0).toUInt();
        // The server may answer a replacement with a different id: with replaces 7 and a reply of
        // 9, entry 7 goes, so a late signal for 7 is ignored and 9 carries the payload.
        if (replaces != 0 && replaces != serverId)
            m_shown.remove(replaces);
        m_serverIds.insert(request.id, serverId);
        m_shown.insert(serverId, Shown{request.id, request.payload});
    }

    QCoro::Task<> cancel(int id) override
    {
        co_await m_gate.turn();
        SerialGate::Hold hold(m_gate);
        // take() gives 0 for an id that was not shown or is already closed, and no call is made.
        // Both entries go before the call, so the resulting close signal finds nothing left to
        // remove.
        const auto serverId = m_serverIds.take(id);
        if (serverId == 0)
            co_return;
        m_shown.remove(serverId);
        const QVariantList args{serverId};
        co_await call(QStringLiteral("CloseNotification"), args);
    }

private slots:
    void onActionInvoked(uint serverId, const QString &action)
    {
        const auto shown = m_shown.constFind(serverId);
        if (shown == m_shown.cend())
            return;
        // A click on the body is reported as an empty action; other action ids pass through
        // unchanged.
        emit responded(NotificationResponse{shown->id, action == kDefaultAction ? QString() : action, shown->payload});
    }

    void onNotificationClosed(uint serverId, uint /*reason*/)
    {
        const auto shown = m_shown.find(serverId);
        if (shown == m_shown.end())
            return;
        // The caller's id is forgotten only while it still maps to the closed notification. This
        // comes before the erase, which invalidates the iterator it reads.
        if (m_serverIds.value(shown->id) == serverId)
            m_serverIds.remove(shown->id);
        m_shown.erase(shown);
    }

private:
    struct Shown {
        int id;
        QString payload;
    };

    // One asynchronous call; a D-Bus error becomes an exception naming it.
    QCoro::Task<QDBusMessage> call(QString method, QVariantList args)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        message.setArguments(args);
        QDBusPendingCallWatcher watcher(m_bus.asyncCall(message));
        if (!watcher.isFinished())
            co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
        const QDBusMessage reply = watcher.reply();
        if (reply.type() != QDBusMessage::ReplyMessage)
            throw std::runtime_error(QStringLiteral("notification server: %1 failed: %2 %3")
                                         .arg(method, reply.errorName(), reply.errorMessage())
                                         .toStdString());
        co_return reply;
    }

    QDBusConnection m_bus;
    QString m_appName;
    QHash<QString, NotificationCategory> m_categories;
    QHash<int, uint> m_serverIds;
    QHash<uint, Shown> m_shown;
    SerialGate m_gate;
};

} // namespace

std::shared_ptr<NotificationFacility> makeDBusNotificationFacility(const QDBusConnection &bus, const QString &appName)
{
    return std::make_shared<DBusNotificationFacility>(bus, appName);
}

std::shared_ptr<NotificationFacility> makeDBusNotificationFacility()
{
    return makeDBusNotificationFacility(QDBusConnection::sessionBus(), QStringLiteral("Mirel"));
}

} // namespace mirel::engine

#include "dbus_notification_facility.moc"
