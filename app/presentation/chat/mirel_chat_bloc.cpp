/*
 * Runs one streamed AI conversation as a state machine: events enter through onEvent, a handler
 * builds a change, and apply emits the resulting state. A question first refreshes the token, then
 * connects a stream whose pieces come back through add as events and grow one answer message.
 * After a normal end the status turns idle when the stream is done and the screen has reported the
 * answer as rendered, whichever comes last. Stopping, starting anew and loading a thread advance
 * m_conversation and drop the stream, so a question suspended in its token refresh can tell that
 * it was superseded.
 */
#include "presentation/chat/mirel_chat_bloc.h"

#include "data/repositories/chat_repository.h"
#include "data/services/meetings_manager.h"
#include "engine/clock.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"

#include <QRandomGenerator>

namespace mirel {

ChatMessagePtr MirelChatState::message(const QString &id) const
{
    for (const ChatMessagePtr &m : messages)
        if (m->id == id)
            return m;
    return nullptr;
}

MirelChatState copyWith(const MirelChatState &state, MirelChatStateChange c)
{
    MirelChatState next = state;
    if (c.status) next.status = *c.status;
    if (c.messages) next.messages = std::move(*c.messages);
    if (c.currentThreadId) next.currentThreadId = std::move(*c.currentThreadId);
    if (c.chatType) next.chatType = *c.chatType;
    // For meetingId, spaceId and title the outer optional says whether to change the field and the
    // inner one is the new value. An outer optional that holds an empty inner one therefore clears
    // the field, while an empty outer one leaves it alone.
    if (c.meetingId) next.meetingId = std::move(*c.meetingId);
    if (c.spaceId) next.spaceId = std::move(*c.spaceId);
    if (c.title) next.title = std::move(*c.title);
    if (c.isOffline) next.isOffline = *c.isOffline;
    if (c.showPrompts) next.showPrompts = *c.showPrompts;
    if (c.loadingText) next.loadingText = std::move(*c.loadingText);
    if (c.actionableItems) next.actionableItems = std::move(*c.actionableItems);
    if (c.streamingMessageId) next.streamingMessageId = std::move(*c.streamingMessageId);
    if (c.clearStreamingMessageId) next.streamingMessageId.reset();
    return next;
}

QString generateUuidV4()
{
    quint8 bytes[16];
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes), reinterpret_cast<quint32 *>(bytes + 16));
    // The high half of byte 6 is the version and the top two bits of byte 8 are the variant. A
    // random 0xC7 in byte 6 becomes 0x47, and the first digit of byte 8 can only be 8, 9, a or b.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 split the 32 digits into groups of 8, 4, 4, 4 and 12,
        // which with the dashes makes the 36 characters reserved above. Padding to two digits
        // matters: 0x0A must give 0a, or the length would vary.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += u'-';
        out += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0'));
    }
    return out;
}

MirelChatBloc::MirelChatBloc(ChatScreenRepository &repository, AppAnalytics &analytics, NetworkObserver &network,
                             Clock &clock, MeetingsManager *meetings, ErrorSink errorSink, QObject *parent)
    : Bloc(MirelChatState{}, std::move(errorSink), parent), m_repository(repository), m_analytics(analytics),
      m_network(network), m_clock(clock), m_meetings(meetings)
{
}

MirelChatBloc::~MirelChatBloc()
{
    // Closing has to happen in this destructor at the latest. Once it returns, the members are
    // gone and a virtual call from the base class no longer reaches this class's onClose.
    if (!isClosed())
        close();
}

void MirelChatBloc::onClose()
{
    // Both signal sources are cut here, the stream and the network observer, so that neither adds
    // further events to a closed bloc.
    cancelStream();
    QObject::disconnect(m_networkConnection);
    m_repository.disconnectChat();
}

QCoro::Task<> MirelChatBloc::onEvent(MirelChatEvent event)
{
    if (auto *e = std::get_if<ChatInitialized>(&event)) {
        co_await onInitialized(std::move(*e));
    } else if (auto *e = std::get_if<ChatMessageSent>(&event)) {
        co_await onMessageSent(std::move(*e));
    } else if (auto *e = std::get_if<SseEventReceived>(&event)) {
        onSseEvent(e->event);
    } else if (auto *e = std::get_if<ChatMessageRenderCompleted>(&event)) {
        onRenderCompleted(e->messageId);
    } else if (std::holds_alternative<ChatGenerationStopped>(event)) {
        onStopped();
    } else if (auto *e = std::get_if<ChatThreadLoadRequested>(&event)) {
        co_await onThreadLoad(std::move(*e));
    } else if (std::holds_alternative<ChatNewConversationStarted>(event)) {
        onNewConversation();
    } else if (auto *e = std::get_if<ChatPromptSelected>(&event)) {
        log("chat_prompt_tap");
        // Re-enters through add as an ordinary question, so the offline and busy checks in
        // onMessageSent hold for prompts as well.
        add(ChatMessageSent{e->prompt, std::nullopt});
    } else if (auto *e = std::get_if<ChatActionableItemTapped>(&event)) {
        log("chat_actionable_item_tap");
        apply({.actionableItems = QStringList()});
        add(ChatMessageSent{e->item, std::nullopt});
    } else if (std::holds_alternative<ChatPromptsToggled>(event)) {
        apply({.showPrompts = !state().showPrompts});
    } else if (auto *e = std::get_if<ChatNetworkStatusChanged>(&event)) {
        apply({.isOffline = e->isOffline});
    }
}

void MirelChatBloc::apply(MirelChatStateChange change)
{
    emitState(copyWith(state(), std::move(change)));
}

void MirelChatBloc::cancelStream()
{
    // The stream is a shared object, so giving up this reference need not destroy it.
    // Disconnecting first stops its events in either case. With no stream connected both steps do
    // nothing.
    QObject::disconnect(m_streamConnection);
    m_stream.reset();
}

QString MirelChatBloc::nextMessageId()
{
    // The counter runs on through new conversations and thread loads. An id such as msg-7 is thus
    // used once per bloc, and a late render report for a message of an earlier conversation finds
    // no match in the current list.
    return QStringLiteral("msg-%1").arg(++m_nextMessage);
}

void MirelChatBloc::log(const char *name, Json parameters)
{
    // The type is read at the moment of the call. A thread load logs before it applies its change,
    // so its event carries the type of the conversation being left.
    parameters["chat_type"] = chatTypeName(state().chatType).toStdString();
    m_analytics.logEvent(std::string_view(name), parameters);
}

QCoro::Task<> MirelChatBloc::onInitialized(ChatInitialized e)
{
    auto ticket = currentRequest();
    m_opened = Context{e.chatType, e.meetingId, e.spaceId, e.title};
    // Prompts stay hidden when a first query is waiting, since they would otherwise show for the
    // length of the delay and vanish again when the query is sent.
    apply({.status = ChatStatus::idle, .messages = QList<ChatMessagePtr>(), .currentThreadId = e.threadId,
           .chatType = e.chatType, .meetingId = e.meetingId, .spaceId = e.spaceId, .title = e.title,
           .showPrompts = !e.initialQuery.has_value()});
    // A repeated ChatInitialized would otherwise leave two connections, and each network change
    // would be added twice.
    QObject::disconnect(m_networkConnection);
    m_networkConnection = connect(&m_network, &NetworkObserver::statusChanged, this, [this](NetworkStatus status) {
        add(ChatNetworkStatusChanged{status == NetworkStatus::disconnected});
    });
    // The connection hears only what comes after it, so a network that is already down has to be
    // read once here.
    if (m_network.isOffline())
        add(ChatNetworkStatusChanged{true});
    if (e.initialQuery) {
        auto alive = lifeGuard(this);
        co_await delay(m_clock, kInitialQueryDelay);
        // The bloc may be destroyed during the delay, so its life is tested before anything else
        // and no member is touched when it is gone.
        if (!alive || !ticket.isOpen())
            co_return;
        add(ChatMessageSent{*e.initialQuery, e.displayQuery ? e.displayQuery : e.initialQuery});
    }
}

MirelChatBloc::Outgoing MirelChatBloc::outgoingFor(const QString &message) const
{
    const MirelChatState &s = state();
    Outgoing out;
    out.request.threadId = s.currentThreadId;
    out.request.query = message;
    // The conversation's own kind decides where it is asked: a stored meeting conversation opened
    // from the assistant's history goes on in the meeting chat, under its thread id, which is how
    // the service knows its meeting. The selected meeting or space stands in for a missing id only
    // in what the chat was opened for, never in a conversation about another one.
    out.streamType = s.chatType;
    // Example: a chat opened for a meeting without an id has the same kind on both sides and may
    // use the selected meeting. A chat opened as the assistant that has loaded a meeting thread
    // has different kinds, so its request carries the thread id and no meeting id.
    const bool opened = s.chatType == m_opened.chatType;
    if (s.chatType == ChatType::meeting) {
        std::optional<QString> id = s.meetingId;
        // Only an absent id takes the selection. An id that is present but empty does not, and the
        // check below then leaves it out of the request.
        if (!id && opened && m_meetings && m_meetings->currentMeeting)
            id = m_meetings->currentMeeting->id;
        if (id && !id->isEmpty())
            out.request.meetingId = id;
    } else if (s.chatType == ChatType::space) {
        std::optional<QString> id = s.spaceId;
        if (!id && opened && m_meetings && m_meetings->currentSpace)
            id = m_meetings->currentSpace->id;
        if (id && !id->isEmpty())
            out.request.spaceId = id;
    }
    return out;
}

QCoro::Task<> MirelChatBloc::onMessageSent(ChatMessageSent e)
{
    // A question that comes while offline, during an answer or during a thread load is dropped,
    // not queued. The status turns to streaming below, before the first suspension, so a second
    // question during the token refresh ends here too.
    if (state().isOffline || state().isBusy())
        co_return;
    auto user = std::make_shared<ChatMessage>();
    user->id = nextMessageId();
    user->text = e.displayMessage.value_or(e.message);
    user->isUser = true;
    // The user's own text is not typed out, so it counts as fully shown from the start.
    user->isRenderComplete = true;
    QList<ChatMessagePtr> messages = state().messages;
    messages.append(user);
    // Both belong to a single answer. A stopped answer leaves its text in the buffer, and without
    // this reset the next answer would begin with it.
    m_answerBuffer.clear();
    m_pendingActionables.reset();
    apply({.status = ChatStatus::streaming, .messages = messages, .showPrompts = false,
           .loadingText = QStringLiteral("Thinking..."), .actionableItems = QStringList(),
           .clearStreamingMessageId = true});
    log("chat_message_sent", Json{{"platform", AppAnalytics::kPlatform}});
    log("chat_stream_started", Json{{"platform", AppAnalytics::kPlatform}});

    // These values identify the question before the coroutine suspends. After the refresh they are
    // compared with the current ones.
    const quint64 conversation = m_conversation;
    const QString threadId = state().currentThreadId;
    auto alive = lifeGuard(this);
    auto ticket = currentRequest();
    auto refresh = m_repository.refreshTokenIfNeeded();
    // While this is set, m_stream may still be null although an answer is due. onRenderCompleted
    // reads the flag so as not to report idle in that gap.
    m_awaitingStream = true;
    co_await std::move(refresh);
    // This test comes before the flag is lowered, because a destroyed bloc has no member left to
    // write.
    if (!alive)
        co_return;
    m_awaitingStream = false;
    // A stop, a new conversation or a thread load while the token was refreshed: this question is
    // over, nothing may flow into the conversation that replaced it.
    if (!ticket.isOpen() || m_conversation != conversation || state().status != ChatStatus::streaming
        || state().currentThreadId != threadId)
        co_return;

    // Built after the refresh and not before it, so a selected meeting or space is the one current
    // when the stream is connected.
    const Outgoing outgoing = outgoingFor(e.message);
    cancelStream();
    m_stream = m_repository.connectToChat(outgoing.request, outgoing.streamType);
    m_streamConnection = connect(m_stream.get(), &SseStream::received, this,
                                 [this](const SseEvent &event) { add(SseEventReceived{event}); });
}

void MirelChatBloc::onSseEvent(const SseEvent &event)
{
    const MirelChatState &s = state();
    switch (event.kind) {
    case SseEvent::Kind::progress:
        apply({.loadingText = event.text});
        return;
    case SseEvent::Kind::answer: {
        // Pieces are increments: "We " followed by "agreed" makes the buffer "We agreed", and the
        // message receives the whole buffer each time.
        m_answerBuffer += event.text;
        // The first piece creates the message, and recording its id ends the thinking state. Later
        // pieces find the message by that id.
        if (!s.streamingMessageId) {
            auto answer = std::make_shared<ChatMessage>();
            answer->id = nextMessageId();
            answer->text = m_answerBuffer;
            QList<ChatMessagePtr> messages = s.messages;
            messages.append(answer);
            apply({.messages = messages, .streamingMessageId = answer->id});
        } else if (const ChatMessagePtr m = s.message(*s.streamingMessageId)) {
            m->text = m_answerBuffer;
            apply({.messages = QList<ChatMessagePtr>(s.messages)});
        }
        return;
    }
    case SseEvent::Kind::actionable:
        // Follow-ups may arrive before the answer is complete, so they wait here until the stream
        // is done. A later batch replaces an earlier one.
        m_pendingActionables = event.items;
        return;
    case SseEvent::Kind::done: {
        cancelStream();
        log("chat_stream_completed");
        const ChatMessagePtr m = s.streamingMessageId ? s.message(*s.streamingMessageId) : nullptr;
        if (m) {
            m->text = m_answerBuffer;
            // The two ends can come in either order. If the text is already fully shown, nothing
            // is left to wait for, and the follow-ups and the idle status are applied now.
            // Otherwise the follow-ups are parked on the message, and the status stays streaming
            // until onRenderCompleted picks them up.
            if (m->isRenderComplete) {
                apply({.status = ChatStatus::idle, .actionableItems = m_pendingActionables.value_or(QStringList()),
                       .clearStreamingMessageId = true});
            } else {
                m->pendingActionables = m_pendingActionables;
                apply({.messages = QList<ChatMessagePtr>(s.messages)});
            }
        } else if (!s.streamingMessageId) {
            // The stream ended without an answer piece. A message with the empty buffer is added
            // all the same, so that a render report for it can take the status out of streaming;
            // onRenderCompleted looks messages up by their own id.
            auto answer = std::make_shared<ChatMessage>();
            answer->id = nextMessageId();
            answer->text = m_answerBuffer;
            answer->pendingActionables = m_pendingActionables;
            QList<ChatMessagePtr> messages = s.messages;
            messages.append(answer);
            apply({.messages = messages});
        }
        m_pendingActionables.reset();
        return;
    }
    case SseEvent::Kind::error: {
        cancelStream();
        log("chat_stream_error", Json{{"error_message", event.text.left(100).toStdString()}});
        QList<ChatMessagePtr> messages = s.messages;
        const ChatMessagePtr m = s.streamingMessageId ? s.message(*s.streamingMessageId) : nullptr;
        if (m) {
            // The error text replaces whatever part of the answer had arrived. Unlike a normal
            // end, an error turns the status idle at once, without waiting for the text to be
            // shown.
            m->text = QString::fromLatin1(kErrorReply);
        } else {
            auto answer = std::make_shared<ChatMessage>();
            answer->id = nextMessageId();
            answer->text = QString::fromLatin1(kErrorReply);
            messages.append(answer);
        }
        apply({.status = ChatStatus::idle, .messages = messages, .clearStreamingMessageId = true});
        return;
    }
    }
}

void MirelChatBloc::onRenderCompleted(const QString &messageId)
{
    const MirelChatState &s = state();
    const ChatMessagePtr m = s.message(messageId);
    if (!m)
        return;
    QStringList actionables = s.actionableItems;
    // Follow-ups already in the state are kept. Otherwise the message's own are moved out and
    // emptied there, so a second report for the same message cannot bring them back after a tap
    // has cleared them.
    if (m->pendingActionables && !m->pendingActionables->isEmpty() && actionables.isEmpty()) {
        actionables = *m->pendingActionables;
        m->pendingActionables = QStringList();
    }
    MirelChatStateChange change{.messages = QList<ChatMessagePtr>(s.messages), .actionableItems = actionables};
    // Idle once the answer is typed and its stream is over; not while a question waits for its
    // stream (an earlier answer may finish typing meanwhile).
    if (!m_stream && !m_awaitingStream) {
        change.status = ChatStatus::idle;
        change.clearStreamingMessageId = true;
    }
    apply(std::move(change));
}

void MirelChatBloc::onStopped()
{
    log("chat_stop_generation");
    // A question still waiting for its token sees the changed number and gives up, even if a newer
    // question has meanwhile set the status back to streaming.
    ++m_conversation;
    cancelStream();
    m_repository.disconnectChat();
    const MirelChatState &s = state();
    QList<ChatMessagePtr> messages = s.messages;
    qsizetype index = -1;
    if (s.streamingMessageId) {
        for (qsizetype i = 0; i < messages.size(); ++i)
            if (messages[i]->id == *s.streamingMessageId)
                index = i;
    } else {
        // Without a streaming id the newest answer not yet fully shown is the one to cut short.
        // The search runs from the end and stops at the first match.
        for (qsizetype i = messages.size() - 1; i >= 0 && index < 0; --i)
            if (!messages[i]->isUser && messages[i]->type == MessageType::text && !messages[i]->isRenderComplete)
                index = i;
    }
    if (index >= 0) {
        // The entry is replaced by a completed copy with the same id, so the object shared with
        // earlier states is not changed.
        auto copy = std::make_shared<ChatMessage>(*messages[index]);
        copy->isRenderComplete = true;
        messages[index] = copy;
    }
    apply({.status = ChatStatus::idle, .messages = messages, .clearStreamingMessageId = true});
}

QCoro::Task<> MirelChatBloc::onThreadLoad(ChatThreadLoadRequested e)
{
    log("chat_thread_loaded", Json{{"thread_id", e.threadId.toStdString()}});
    ++m_conversation;
    cancelStream();
    m_repository.disconnectChat();
    MirelChatStateChange loading{.status = ChatStatus::loadingThread, .messages = QList<ChatMessagePtr>(),
                                 .currentThreadId = e.threadId, .chatType = e.chatType,
                                 .actionableItems = QStringList(), .clearStreamingMessageId = true};
    // The opening context is put back in full, because an earlier load of another kind may have
    // cleared it.
    if (e.chatType == m_opened.chatType) {
        loading.meetingId = m_opened.meetingId;
        loading.spaceId = m_opened.spaceId;
        loading.title = m_opened.title;
    } else {
        // An inner empty optional clears the field in copyWith. Leaving the member unset would
        // keep the meeting of the previous conversation.
        loading.meetingId = std::optional<QString>();
        loading.spaceId = std::optional<QString>();
        loading.title = e.sourceTitle.isEmpty() ? std::nullopt : std::optional<QString>(e.sourceTitle);
    }
    apply(std::move(loading));
    // onNewConversation begins a request under the same number, so a later load or a new
    // conversation outdates this ticket and the late reply is discarded.
    auto ticket = beginRequest(1);
    auto alive = lifeGuard(this);
    auto fetch = m_repository.getChatThread(e.threadId);
    const std::optional<ChatThreadResponse> thread = co_await std::move(fetch);
    if (!alive || !ticket.isCurrent())
        co_return;
    // A failed load still has to leave the loading state, or isBusy would refuse further
    // questions. The list stays empty under the requested thread id.
    if (!thread) {
        apply({.status = ChatStatus::idle});
        co_return;
    }
    QList<ChatMessagePtr> messages;
    for (const Message &stored : thread->messages) {
        auto m = std::make_shared<ChatMessage>();
        m->id = nextMessageId();
        m->text = stored.message;
        m->isUser = stored.isFromUser();
        messages.append(m);
    }
    apply({.status = ChatStatus::idle, .messages = messages, .showPrompts = false});
}

void MirelChatBloc::onNewConversation()
{
    log("chat_new_conversation");
    ++m_conversation;
    cancelStream();
    m_repository.disconnectChat();
    // Begun only to outdate a thread load still under way, whose reply would otherwise fill the
    // new conversation with old messages.
    beginRequest(1);
    apply({.status = ChatStatus::idle, .messages = QList<ChatMessagePtr>(), .currentThreadId = generateUuidV4(),
           .chatType = m_opened.chatType, .meetingId = m_opened.meetingId, .spaceId = m_opened.spaceId,
           .title = m_opened.title, .showPrompts = true, .actionableItems = QStringList(),
           .clearStreamingMessageId = true});
}

} // namespace mirel
