#pragma once
// The chat's service calls: the streamed question (through one SseClient at a time, replaced by a
// fresh one on every disconnect), a stored conversation, the list of stored conversations and the
// token refresh that must come before a streamed question (the stream client sends the stored
// token as it is).

#include "data/datasource/remote/api_support.h"
#include "data/datasource/remote/sse_client.h"
#include "data/network/api_result.h"
#include "ground/records/chat_models.h"
#include "ground/records/chat_type.h"

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirel {

class ApiClient;

class ChatScreenRepository {
public:
    virtual ~ChatScreenRepository() = default;
    // The stored conversation, or none on any failure.
    virtual QCoro::Task<std::optional<ChatThreadResponse>> getChatThread(QString threadId) = 0;
    // The stored conversations of a meeting or space chat, or all of them.
    virtual QCoro::Task<ApiResult<ChatsListResponse>> getChats(std::optional<ChatType> chatType,
                                                               std::optional<QString> contextId) = 0;
    virtual std::shared_ptr<SseStream> connectToChat(const ChatMeetingRequestModel &request, ChatType chatType) = 0;
    virtual void disconnectChat() = 0;
    virtual QCoro::Task<> refreshTokenIfNeeded() = 0;
};

class ChatScreenRepositoryImpl final : public ChatScreenRepository {
public:
    using SseClientFactory = std::function<std::unique_ptr<SseClient>()>;

    ChatScreenRepositoryImpl(ApiContext api, ApiClient &apiClient, SseClientFactory makeSseClient);
    ~ChatScreenRepositoryImpl() override;

    QCoro::Task<std::optional<ChatThreadResponse>> getChatThread(QString threadId) override;
    QCoro::Task<ApiResult<ChatsListResponse>> getChats(std::optional<ChatType> chatType,
                                                       std::optional<QString> contextId) override;
    std::shared_ptr<SseStream> connectToChat(const ChatMeetingRequestModel &request, ChatType chatType) override;
    void disconnectChat() override;
    QCoro::Task<> refreshTokenIfNeeded() override;

    SseClient *sseClient() const { return m_sseClient.get(); }

private:
    ApiContext m_api;
    ApiClient &m_apiClient;
    SseClientFactory m_makeSseClient;
    std::unique_ptr<SseClient> m_sseClient;
};

} // namespace mirel
