/*
 * Serves chat over three routes: single threads through sendRequest() with the ApiContext, chat
 * lists through the ApiClient, and live answers through an SSE client that the repository replaces
 * after each disconnect.
 */
#include "data/repositories/chat_repository.h"

#include "data/network/dio_api_client.h"
#include "data/network/rest_common.h"

#include <QDebug>

namespace mirel {

// The first client comes from the stored factory, since the parameter has been moved from;
// m_makeSseClient must therefore be declared before m_sseClient.
ChatScreenRepositoryImpl::ChatScreenRepositoryImpl(ApiContext api, ApiClient &apiClient, SseClientFactory makeSseClient)
    : m_api(std::move(api)), m_apiClient(apiClient), m_makeSseClient(std::move(makeSseClient)),
      m_sseClient(m_makeSseClient())
{
}

ChatScreenRepositoryImpl::~ChatScreenRepositoryImpl() = default;

// A failed request and an answer that cannot be read both give nullopt; only exceptions are
// logged.
QCoro::Task<std::optional<ChatThreadResponse>> ChatScreenRepositoryImpl::getChatThread(QString threadId)
{
    try {
        RestCallRequest request{{{"thread_id", threadId}}};
        const RestCallback answer = co_await sendRequest(m_api, URLCommon::URL_GET_CHAT_THREADS, std::move(request));
        if (!answer.success)
            co_return std::nullopt;
        co_return ChatThreadResponse::fromJson(answer.data);
    } catch (const std::exception &e) {
        qDebug().noquote() << "ChatScreenRepository.getChatThread error: " + QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

QCoro::Task<ApiResult<ChatsListResponse>> ChatScreenRepositoryImpl::getChats(std::optional<ChatType> chatType,
                                                                             std::optional<QString> contextId)
{
    // Without a chat type the mirel type is used, and without a context an empty identifier.
    const QString path = RestCommon::fetchChats(chatType.value_or(ChatType::mirel), contextId.value_or(QString()));
    Decoder<ChatsListResponse> decoder = [](const Json &j) { return ChatsListResponse::fromJson(j); };
    auto task = m_apiClient.get<ChatsListResponse>(path, decoder);
    co_return co_await std::move(task);
}

std::shared_ptr<SseStream> ChatScreenRepositoryImpl::connectToChat(const ChatMeetingRequestModel &request,
                                                                   ChatType chatType)
{
    return m_sseClient->connect(request, chatType);
}

void ChatScreenRepositoryImpl::disconnectChat()
{
    m_sseClient->disconnect();
    // A new client is made at once, so the next connectToChat() does not reuse the disconnected
    // one.
    m_sseClient = m_makeSseClient();
}

// Does nothing without a REST client or while the token is valid. The refresh result is not passed
// on.
QCoro::Task<> ChatScreenRepositoryImpl::refreshTokenIfNeeded()
{
    if (m_api.rest && m_api.rest->isTokenExpired()) {
        auto refresh = m_api.rest->callRefreshAuthToken();
        co_await std::move(refresh);
    }
}

} // namespace mirel
