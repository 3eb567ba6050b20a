#pragma once
// A notification server for tests: owns org.freedesktop.Notifications on the session bus (run the
// test under dbus-run-session) over a connection of its own, records every call and lets the
// test click notifications and their actions or close them as a user would.
//
//   test::FakeNotificationServer server;        // registered; QVERIFY(server.isRegistered())
//   ... post through the facility ...
//   QTRY_COMPARE(server.notices.size(), 1);
//   server.invokeAction(server.notices[0].id, "default");

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace mirel::test {

class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        uint id = 0;
        uint replaces = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;   // key, label, key, label, ...
        QVariantMap hints;
    };

    // `registerNow` false leaves the bus without a notification server until registerOnBus().
    explicit FakeNotificationServer(bool registerNow = true);
    ~FakeNotificationServer() override;

    bool registerOnBus();
    bool isRegistered() const { return m_registered; }

    // Holds GetCapabilities answers until releaseCapabilities().
    void holdCapabilities() { m_hold = true; }
    void releaseCapabilities();

    // As the user: a click on the body is the action "default".
    void invokeAction(uint id, const QString &key);
    // As the user: dismisses a notification (reason 2).
    void dismiss(uint id);

    // What is on screen now, by server id.
    const QMap<uint, Notice> &shown() const { return m_shown; }
    // The action keys of a notice (without labels) and the label of one key.
    static QStringList actionKeys(const Notice &notice);
    static QString actionLabel(const Notice &notice, const QString &key);

    QList<Notice> notices;       // every Notify, in order
    QList<uint> closeRequests;   // every CloseNotification, in order
    int capabilityRequests = 0;

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

private:
    void emitSignal(const QString &name, const QVariantList &args);

    QDBusConnection m_bus;
    bool m_registered = false;
    bool m_hold = false;
    QList<QDBusMessage> m_heldCapabilities;
    QMap<uint, Notice> m_shown;
    uint m_nextId = 1;
};

} // namespace mirel::test
