#pragma once
// The push-messaging client: permission, the device's push token, and the messages the push
// service delivers. This desktop build has no push service to reach, so the application's client
// (unavailablePushClient) reports push unavailable and nothing else happens; tests drive a fake
// client (tests/support/fake_push_client.h) that hands out tokens and messages.

#include <QMap>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirel {

struct PushNotificationBlock {
    std::optional<QString> title;
    std::optional<QString> body;
};

struct PushMessage {
    QMap<QString, QString> data;                       // "type", "meeting_id", ...
    std::optional<PushNotificationBlock> notification;

    // For logs: the data map and the block, as "k=v" pairs.
    QString describe() const;
};

class PushMessagingClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False: no push service on this system; nothing else of the client is used.
    virtual bool isAvailable() const = 0;
    virtual QCoro::Task<> setAutoInitEnabled(bool enabled) = 0;
    // Answers false when the user denied notifications.
    virtual QCoro::Task<bool> requestPermission() = 0;
    virtual QCoro::Task<std::optional<QString>> apnsToken() = 0;
    virtual QCoro::Task<std::optional<QString>> token() = 0;
    // The message the application was launched from, if any.
    virtual QCoro::Task<std::optional<PushMessage>> initialMessage() = 0;

signals:
    void tokenRefreshed(const QString &token);
    void messageReceived(const mirel::PushMessage &message);
    void messageOpened(const mirel::PushMessage &message);
};

// The client of this build: push is unavailable.
std::shared_ptr<PushMessagingClient> unavailablePushClient();

} // namespace mirel
