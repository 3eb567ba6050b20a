/*
 * Connects the chat page to its bloc and models. Taps and typed text become bloc events, guarded
 * by the offline or busy state where needed; each new bloc state comes back through onState, which
 * updates the message rows and prompts before telling the view. Typing steps and state changes
 * also ask for a scroll to the end, which happens only while the list is being followed or when a
 * user action forces it. The second half builds the page from an engine's services.
 */
#include "presentation/chat/chat_screen_controller.h"

#include "data/network/dio_api_client.h"
#include "data/network/rest_common.h"
#include "data/repositories/chat_repository.h"
#include "data/services/meetings_manager.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "ground/analytics/app_analytics.h"
#include "ground/config/app_configuration.h"
#include "ground/connectivity/connectivity.h"
#include "ground/di/service_locator.h"
#include "ground/uncaught_errors.h"
#include "presentation/navigation/app_router.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/markdown/markdown_model.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QClipboard>
#include <QGuiApplication>

namespace mirel {

namespace {

// A missing or null argument gives nullopt, while an empty text that is present is kept as a
// value. Callers that test only for presence therefore treat the two differently.
std::optional<QString> textArg(const QVariantMap &arguments, const char *key)
{
    const QVariant v = arguments.value(QString::fromLatin1(key));
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

} // namespace

ChatScreenArgs ChatScreenArgs::fromVariant(const QVariantMap &arguments)
{
    ChatScreenArgs a;
    a.chatType = chatTypeFromSource(arguments.value(QStringLiteral("chatType")).toString());
    a.threadId = textArg(arguments, "threadId").value_or(QString());
    // An empty thread id counts as missing too, so the bloc is started with a non-empty one in
    // either case.
    if (a.threadId.isEmpty())
        a.threadId = generateUuidV4();
    a.meetingId = textArg(arguments, "meetingId");
    a.spaceId = textArg(arguments, "spaceId");
    a.title = textArg(arguments, "title");
    a.initialQuery = textArg(arguments, "initialQuery");
    a.displayQuery = textArg(arguments, "displayQuery");
    return a;
}

// Builds the bloc and the models as children, connects them, and only then adds ChatInitialized,
// so that the state changes it causes reach onState. The repository, analytics, network and clock
// are kept by reference and must outlive the controller.
ChatScreenController::ChatScreenController(ChatScreenArgs args, ChatScreenRepository &repository,
                                           ChatHistoryService service, AppAnalytics &analytics,
                                           NetworkObserver &network, Clock &clock, MeetingsManager *meetings,
                                           ChatScreenPorts ports, ChatSearchModel::Confirm confirmDelete,
                                           ErrorSink errorSink, QObject *parent)
    : QObject(parent), m_args(std::move(args)), m_repository(repository), m_analytics(analytics), m_network(network),
      m_clock(clock), m_ports(std::move(ports))
{
    m_analytics.logEvent(std::string_view("chat_screen_viewed"), Json{{"platform", AppAnalytics::kPlatform}});
    m_bloc = new MirelChatBloc(repository, analytics, network, clock, meetings, std::move(errorSink), this);
    m_messages = new ChatMessageModel(clock, this);
    m_prompts = new ChatPromptsModel(service, this);
    m_history = new ChatSearchModel(service, &analytics, [&clock] { return clock.now().date(); }, std::move(confirmDelete),
                                    this);
    connect(m_bloc, &StateHolderBase::stateChanged, this, &ChatScreenController::onState);
    // Closes the loop between typing and state: the model reports that an answer is fully shown,
    // and the bloc learns it as an event.
    connect(m_messages, &ChatMessageModel::renderCompleted, this,
            [this](const QString &id) { m_bloc->add(ChatMessageRenderCompleted{id}); });
    connect(m_messages, &ChatMessageModel::followRequested, this, [this] {
        if (m_followBottom)
            scrollToBottom(false);
    });
    connect(m_history, &ChatSearchModel::chatSelected, this,
            [this](const QString &threadId, const QString &source, const QString &sourceTitle) {
                closeHistory();
                m_bloc->add(ChatThreadLoadRequested{threadId, chatTypeFromSource(source), sourceTitle});
            });
    m_prompts->setChatType(m_args.chatType);
    m_bloc->add(ChatInitialized{m_args.chatType, m_args.threadId, m_args.meetingId, m_args.spaceId, m_args.title,
                                m_args.initialQuery, m_args.displayQuery});
}

// Child objects are deleted by the QObject base destructor, after this class's own members are
// gone. The scroll timer, whose callback uses this, and the bloc are therefore shut down here,
// while the controller is still whole.
ChatScreenController::~ChatScreenController()
{
    m_scrollTimer.reset();
    m_bloc->close();
}

const MirelChatState &ChatScreenController::state() const
{
    return m_bloc->state();
}

// Follows the type in the state, not the page arguments, so loading a stored conversation of
// another kind changes the title.
QString ChatScreenController::title() const
{
    if (state().chatType == ChatType::mirel)
        return QStringLiteral("Ask your CoS");
    return QStringLiteral("Chat with ") + state().title.value_or(QString());
}

// Tests only whether initialQuery is present: a chat opened with one, even an empty one, gets no
// menu. It reads the fixed arguments, which suits a CONSTANT property.
bool ChatScreenController::leadingIsMenu() const
{
    return m_args.chatType == ChatType::mirel && !m_args.initialQuery;
}

// The history belongs to what the chat was opened for: it stays when a stored conversation of
// another kind is shown.
bool ChatScreenController::hasStartDrawer() const
{
    return m_args.chatType == ChatType::mirel && !m_args.initialQuery;
}

// Together with hasStartDrawer this gives at most one drawer: a meeting or space chat has the end
// one, a mirel chat the start one, and a mirel chat opened with an initial query has neither.
bool ChatScreenController::hasEndDrawer() const
{
    return m_args.chatType != ChatType::mirel;
}

QString ChatScreenController::inputHint() const
{
    if (busy())
        return QStringLiteral("@space or @meeting");
    switch (state().chatType) {
    case ChatType::meeting: return QStringLiteral("Chat with this meeting…");
    case ChatType::space: return QStringLiteral("Chat with this space…");
    case ChatType::mirel: break;
    }
    return QStringLiteral("Chat with CoS...");
}

// The models are updated before stateChanged is emitted, so a view reacting to the signal finds
// rows that match the state. The m_last fields hold the previous values to decide on scrolling;
// text growing inside an existing message is not compared here, since typing steps ask for their
// own scroll through followRequested.
void ChatScreenController::onState()
{
    const MirelChatState &s = state();
    m_messages->setMessages(s.messages);
    m_prompts->setChatType(s.chatType);
    const bool changed = s.showPrompts != m_lastShowPrompts || s.messages.size() != m_lastCount
        || s.status != m_lastStatus || s.actionableItems != m_lastActionables;
    m_lastShowPrompts = s.showPrompts;
    m_lastCount = s.messages.size();
    m_lastStatus = s.status;
    m_lastActionables = s.actionableItems;
    emit stateChanged();
    if (changed && m_followBottom)
        scrollToBottom(false);
}

// Scrolls after kScrollDelay, which leaves the view time to lay out new rows. Following is checked
// now and again when the timer fires: if the user touches the list 50 ms after an unforced
// request, nothing is emitted at 100 ms. A forced request ignores both checks. One timer is held,
// so a newer request replaces the previous one.
void ChatScreenController::scrollToBottom(bool force)
{
    if (!force && !m_followBottom)
        return;
    m_scrollTimer = m_clock.schedule(kScrollDelay, false, [this, force] {
        if (!force && !m_followBottom)
            return;
        emit scrollToEnd();
    });
}

// Signals only when the field turns from empty to filled or back, not on each keystroke. Blanks
// count as text here, although send refuses them.
void ChatScreenController::setInputText(const QString &text)
{
    const bool has = !text.isEmpty();
    if (has == m_hasText)
        return;
    m_hasText = has;
    emit inputChanged();
}

// Returning false leaves the text in the field, both when offline and when only blanks were typed.
// Otherwise the trimmed text is sent, so "  hi " goes out as "hi", and following the end is
// switched on again.
bool ChatScreenController::send(const QString &text)
{
    if (m_network.isOffline()) {
        if (m_ports.snackbar)
            m_ports.snackbar(QString::fromLatin1(kOfflineText));
        return false;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Reset here already, because the page empties the field only after this returns true.
    m_hasText = false;
    emit inputChanged();
    if (!m_followBottom) {
        m_followBottom = true;
        emit followChanged();
    }
    m_bloc->add(ChatMessageSent{trimmed, std::nullopt});
    scrollToBottom(true);
    return true;
}

void ChatScreenController::stop()
{
    m_bloc->add(ChatGenerationStopped{});
}

void ChatScreenController::togglePrompts()
{
    m_bloc->add(ChatPromptsToggled{});
}

// Ignored while the bloc is busy. Unlike send, it leaves m_followBottom as it is; the forced
// scroll goes through once regardless.
void ChatScreenController::choosePrompt(const QString &message)
{
    if (busy())
        return;
    if (m_network.isOffline()) {
        if (m_ports.snackbar)
            m_ports.snackbar(QString::fromLatin1(kOfflineText));
        return;
    }
    m_bloc->add(ChatPromptSelected{message});
    scrollToBottom(true);
}

void ChatScreenController::tapActionable(const QString &item)
{
    if (busy())
        return;
    m_bloc->add(ChatActionableItemTapped{item});
    if (!m_followBottom) {
        m_followBottom = true;
        emit followChanged();
    }
    scrollToBottom(true);
}

// Following stays off until send or tapActionable turns it on again.
void ChatScreenController::pointerDown()
{
    if (!m_followBottom)
        return;
    m_followBottom = false;
    emit followChanged();
}

// Loads afresh even when the drawer is already open. The filter comes from the page arguments, not
// the current state: a mirel chat lists everything, a meeting or space chat only what belongs to
// its id.
void ChatScreenController::openHistory()
{
    if (!m_historyOpen) {
        m_historyOpen = true;
        emit historyOpenChanged();
    }
    if (m_args.chatType == ChatType::mirel) {
        m_history->open(std::nullopt, std::nullopt);
        return;
    }
    m_history->open(m_args.chatType, m_args.chatType == ChatType::meeting ? m_args.meetingId : m_args.spaceId);
}

void ChatScreenController::closeHistory()
{
    if (!m_historyOpen)
        return;
    m_historyOpen = false;
    emit historyOpenChanged();
}

void ChatScreenController::newChat()
{
    closeHistory();
    m_bloc->add(ChatNewConversationStarted{});
}

// Does nothing while the observer still reports no connection.
void ChatScreenController::retry()
{
    if (!m_network.isOffline())
        m_bloc->add(ChatNetworkStatusChanged{false});
}

// Copies the message's full text, even if its typewriter has shown only part of it. An unknown id
// copies nothing.
void ChatScreenController::copy(const QString &messageId)
{
    if (const ChatMessagePtr m = state().message(messageId); m && m_ports.copy)
        m_ports.copy(m->text);
}

void ChatScreenController::back()
{
    if (m_ports.back)
        m_ports.back();
}

// ---- the page in an engine ----

ChatSearchModel::Confirm chatDeleteConfirmation(engine::Engine &engine)
{
    engine::Engine *enginePtr = &engine;
    return [enginePtr]() -> QCoro::Task<bool> {
        ConfirmationIcon icon{QStringLiteral("ic_delete"), QSizeF(36, 40), Qt::transparent};
        auto ask = showConfirmationOverlay(*enginePtr, icon, QStringLiteral("Yes"), QStringLiteral("Delete Item"),
                                           QStringLiteral("Are you sure you want to delete?"), std::nullopt,
                                           QStringLiteral("Cancel"));
        // A sheet that ends without an answer counts as a refusal. enginePtr lives in the closure,
        // not in the coroutine's frame, and is read only before this suspension.
        const std::optional<bool> answer = co_await std::move(ask);
        co_return answer.value_or(false);
    };
}

namespace {

// Members are destroyed in reverse order, so the observer goes before the connectivity check it
// was built on. Keep that order when adding members.
struct Owned {
    std::unique_ptr<ConnectivityCheck> connectivity;
    std::unique_ptr<NetworkObserver> network;
    std::unique_ptr<ChatScreenRepositoryImpl> repository;
};

} // namespace

ChatScreenController *ChatScreenController::create(engine::Engine &engine, AppRouter &router, const QVariantMap &arguments)
{
    auto owned = std::make_shared<Owned>();
    // A check registered with the engine wins; the system one is created, and owned here, only
    // when there is none.
    ConnectivityCheck *check = engine.objects().find<ConnectivityCheck>();
    if (!check) {
        owned->connectivity = std::make_unique<SystemConnectivity>();
        check = owned->connectivity.get();
    }
    owned->network = std::make_unique<NetworkObserver>(*check);
    const ApiContext api = apiContextOf(engine);
    Clock &clock = engine::clockOf(engine);
    const AppConfiguration config = api.rest->configuration();
    TokenStore &tokens = api.rest->tokens();
    // The factory makes a new SseClient per call. It holds its own copy of the configuration but
    // refers to the engine's token store and clock, which must outlive the repository.
    owned->repository = std::make_unique<ChatScreenRepositoryImpl>(
        api, ServiceLocator::of(engine).get<ApiClient>(),
        [config, &tokens, &clock] { return std::make_unique<SseClient>(config, tokens, clock); });
    ChatScreenPorts ports;
    engine::Engine *enginePtr = &engine;
    ports.snackbar = [enginePtr](const QString &text) { showSnackbar(*enginePtr, text); };
    ports.copy = [enginePtr](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
        CustomToast::of(*enginePtr).show(QStringLiteral("Copied to clipboard"));
    };
    AppRouter *routerPtr = &router;
    ports.back = [routerPtr] { routerPtr->pop(); };
    auto *screen = new ChatScreenController(ChatScreenArgs::fromVariant(arguments), *owned->repository,
                                            ChatHistoryService::of(*owned->repository, api), AppAnalytics::of(engine),
                                            *owned->network, clock, &MeetingsManager::of(engine), std::move(ports),
                                            chatDeleteConfirmation(engine), uncaughtErrorSink(engine));
    screen->setMarkdown(&markdown::MarkdownModel::of(engine));
    // Destroyed after the controller's children (the bloc, the models) are gone.
    auto *keeper = new QObject;
    QObject::connect(screen, &QObject::destroyed, keeper, [keeper, owned] { keeper->deleteLater(); });
    return screen;
}

} // namespace mirel
