#pragma once
// A push-messaging client driven by the test: it hands out the tokens and the launching message
// it is given, answers permission as told, and emits refreshed tokens and messages on request.

#include "presentation/push/push_messaging_client.h"

namespace mirel::test {

class FakePushClient final : public PushMessagingClient {
public:
    bool isAvailable() const override { return available; }
    QCoro::Task<> setAutoInitEnabled(bool enabled) override
    {
        autoInit = enabled;
        co_return;
    }
    QCoro::Task<bool> requestPermission() override
    {
        ++permissionRequests;
        co_return granted;
    }
    // Copies first: g++ 12 moves out of a member named in co_return.
    QCoro::Task<std::optional<QString>> apnsToken() override
    {
        std::optional<QString> value = apns;
        co_return value;
    }
    QCoro::Task<std::optional<QString>> token() override
    {
        std::optional<QString> value = pushToken;
        co_return value;
    }
    QCoro::Task<std::optional<PushMessage>> initialMessage() override
    {
        ++initialMessageRequests;
        std::optional<PushMessage> value = launch;
        co_return value;
    }

    void refresh(const QString &token) { emit tokenRefreshed(token); }
    void receive(const PushMessage &message) { emit messageReceived(message); }
    void open(const PushMessage &message) { emit messageOpened(message); }

    bool available = true;
    bool granted = true;
    bool autoInit = false;
    int permissionRequests = 0;
    int initialMessageRequests = 0;
    std::optional<QString> apns;
    std::optional<QString> pushToken;
    std::optional<PushMessage> launch;
};

} // namespace mirel::test
