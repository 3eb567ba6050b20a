#pragma once
// One AI conversation: the messages shown, the conversation identifier, what the chat is about
// (a meeting, a space or the global assistant), the progress text while an answer is prepared,
// the suggested follow-up questions and the online state. A question goes out as a streamed
// request; the answer's pieces are folded into one assistant message that the screen types out
// (AnswerTypewriter), and the answer counts as finished once it is both received and fully shown.
//
// A stored conversation of another kind (a meeting's, opened from the assistant's history) is
// shown as that kind under its source's title; its meeting or space is not known here, so its
// questions go to the global assistant, in that conversation. A new conversation goes back to
// what the chat was opened for.
//
//   MirelChatBloc bloc(repository, analytics, network, clock, &meetingsManager);
//   bloc.add(ChatInitialized{ChatType::mirel, generateUuidV4(), {}, {}, {}, {}, {}});
//   bloc.add(ChatMessageSent{"What did we decide?", {}});
//
// Messages are shared objects: the bloc grows an answer's text in place and the screen's
// typewriter marks it complete in place; every such change is followed by a new state whose
// list holds the same objects.

#include "data/datasource/remote/sse_client.h"
#include "ground/records/chat_type.h"
#include "presentation/abstract/state_holder.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace mirel {

class AppAnalytics;
class ChatScreenRepository;
class Clock;
class MeetingsManager;
class NetworkObserver;

enum class ChatStatus { initial, idle, streaming, loadingThread };
enum class MessageType { text };

struct ChatMessage {
    QString id;
    QString text;
    bool isUser = false;
    MessageType type = MessageType::text;
    std::optional<QStringList> pendingActionables;
    bool isRenderComplete = false;
};
using ChatMessagePtr = std::shared_ptr<ChatMessage>;

struct MirelChatState {
    ChatStatus status = ChatStatus::initial;
    QList<ChatMessagePtr> messages;
    QString currentThreadId;
    ChatType chatType = ChatType::mirel;
    std::optional<QString> meetingId;
    std::optional<QString> spaceId;
    std::optional<QString> title;
    bool isOffline = false;
    bool showPrompts = true;
    QString loadingText = QStringLiteral("Thinking...");
    QStringList actionableItems;
    std::optional<QString> streamingMessageId;

    // Whether the loading line shows: streaming and no answer piece yet.
    bool isThinking() const { return status == ChatStatus::streaming && !streamingMessageId; }
    bool isBusy() const { return status == ChatStatus::streaming || status == ChatStatus::loadingThread; }
    ChatMessagePtr message(const QString &id) const;
};

// Every field optional; an absent one keeps the current value. `clearStreamingMessageId` wins
// over `streamingMessageId`.
struct MirelChatStateChange {
    std::optional<ChatStatus> status;
    std::optional<QList<ChatMessagePtr>> messages;
    std::optional<QString> currentThreadId;
    std::optional<ChatType> chatType;
    std::optional<std::optional<QString>> meetingId;
    std::optional<std::optional<QString>> spaceId;
    std::optional<std::optional<QString>> title;
    std::optional<bool> isOffline;
    std::optional<bool> showPrompts;
    std::optional<QString> loadingText;
    std::optional<QStringList> actionableItems;
    std::optional<QString> streamingMessageId;
    bool clearStreamingMessageId = false;
};
MirelChatState copyWith(const MirelChatState &state, MirelChatStateChange change);

struct ChatInitialized {
    ChatType chatType = ChatType::mirel;
    QString threadId;
    std::optional<QString> meetingId;
    std::optional<QString> spaceId;
    std::optional<QString> title;
    std::optional<QString> initialQuery;
    std::optional<QString> displayQuery;
};
struct ChatMessageSent {
    QString message;
    std::optional<QString> displayMessage;
};
struct ChatGenerationStopped {};
// A stored conversation to continue. One of another kind than the chat was opened for is about a
// meeting or space this chat does not know: it is shown under `sourceTitle` (when not empty).
struct ChatThreadLoadRequested {
    QString threadId;
    ChatType chatType = ChatType::mirel;
    QString sourceTitle;
};
// A new conversation in what the chat was opened for.
struct ChatNewConversationStarted {};
struct ChatNetworkStatusChanged {
    bool isOffline = false;
};
struct ChatMessageRenderCompleted {
    QString messageId;
};
struct ChatPromptSelected {
    QString prompt;
};
struct ChatActionableItemTapped {
    QString item;
};
struct ChatPromptsToggled {};
struct SseEventReceived {
    SseEvent event;
};

using MirelChatEvent = std::variant<ChatInitialized, ChatMessageSent, ChatGenerationStopped, ChatThreadLoadRequested,
                                    ChatNewConversationStarted, ChatNetworkStatusChanged, ChatMessageRenderCompleted,
                                    ChatPromptSelected, ChatActionableItemTapped, ChatPromptsToggled, SseEventReceived>;

// A new random conversation identifier in the 8-4-4-4-12 form of a version-4 UUID, lower-case
// (its bytes from the system's secure generator).
QString generateUuidV4();

class MirelChatBloc final : public Bloc<MirelChatEvent, MirelChatState> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInitialQueryDelay{800};
    static constexpr const char *kErrorReply = "Something went wrong. Please try later.";

    MirelChatBloc(ChatScreenRepository &repository, AppAnalytics &analytics, NetworkObserver &network, Clock &clock,
                  MeetingsManager *meetings = nullptr, ErrorSink errorSink = {}, QObject *parent = nullptr);
    ~MirelChatBloc() override;

    // Whether an answer stream is being listened to.
    bool isListening() const { return m_stream != nullptr; }

protected:
    QCoro::Task<> onEvent(MirelChatEvent event) override;
    void onClose() override;

private:
    QCoro::Task<> onInitialized(ChatInitialized e);
    QCoro::Task<> onMessageSent(ChatMessageSent e);
    void onSseEvent(const SseEvent &event);
    void onRenderCompleted(const QString &messageId);
    void onStopped();
    QCoro::Task<> onThreadLoad(ChatThreadLoadRequested e);
    void onNewConversation();

    void apply(MirelChatStateChange change);
    void cancelStream();
    QString nextMessageId();
    void log(const char *name, Json parameters = Json::object());
    // A question and the stream it goes to: the conversation's kind; a meeting (space) id only
    // when the conversation has one, or the selection when it is what the chat was opened for.
    struct Outgoing {
        ChatMeetingRequestModel request;
        ChatType streamType = ChatType::mirel;
    };
    Outgoing outgoingFor(const QString &message) const;

    ChatScreenRepository &m_repository;
    AppAnalytics &m_analytics;
    NetworkObserver &m_network;
    Clock &m_clock;
    MeetingsManager *m_meetings;
    // What the chat was opened for (ChatInitialized): a new conversation goes back to it.
    struct Context {
        ChatType chatType = ChatType::mirel;
        std::optional<QString> meetingId;
        std::optional<QString> spaceId;
        std::optional<QString> title;
    } m_opened;
    std::shared_ptr<SseStream> m_stream;
    bool m_awaitingStream = false; // a question is sent and its stream not connected yet
    QMetaObject::Connection m_streamConnection;
    QMetaObject::Connection m_networkConnection;
    QString m_answerBuffer;
    std::optional<QStringList> m_pendingActionables;
    quint64 m_nextMessage = 0;
    quint64 m_conversation = 0; // moves on at every stop, new conversation and thread load
};

} // namespace mirel

Q_DECLARE_METATYPE(mirel::MirelChatState)
