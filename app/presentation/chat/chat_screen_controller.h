#pragma once
// The chat screen's decisions: what the app bar leads with and says, which history drawer there
// is, the input's hint and send guard, following the end of the list, and the wiring between the
// bloc, the list of typed answers, the prompts strip and the history panel. The view
// (qml/pages/chat/MirelChatPage.qml) only draws these.
//
// Arguments of the page ("MirelChatScreen"): chatType ("meeting", "space", "mirel"), threadId (a
// new conversation when absent), meetingId, spaceId, title, initialQuery, displayQuery.

#include "ground/records/chat_type.h"
#include "presentation/chat/chat_history.h"
#include "presentation/chat/chat_message_model.h"
#include "presentation/chat/mirel_chat_bloc.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace mirel {

class AppAnalytics;
class AppRouter;
class ChatScreenRepository;
class Clock;
class MeetingsManager;
class NetworkObserver;
namespace engine {
class Engine;
}

struct ChatScreenArgs {
    ChatType chatType = ChatType::mirel;
    QString threadId;
    std::optional<QString> meetingId;
    std::optional<QString> spaceId;
    std::optional<QString> title;
    std::optional<QString> initialQuery;
    std::optional<QString> displayQuery;

    // From page arguments; a missing thread gets a new identifier.
    static ChatScreenArgs fromVariant(const QVariantMap &arguments);
};

// What the screen does outside itself.
struct ChatScreenPorts {
    std::function<void(const QString &text)> snackbar;
    std::function<void(const QString &text)> copy; // to the clipboard, then "Copied to clipboard"
    std::function<void()> back;
};

class ChatScreenController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(bool leadingIsMenu READ leadingIsMenu CONSTANT)
    Q_PROPERTY(bool hasStartDrawer READ hasStartDrawer CONSTANT)
    Q_PROPERTY(bool hasEndDrawer READ hasEndDrawer CONSTANT)
    Q_PROPERTY(bool historyOpen READ historyOpen NOTIFY historyOpenChanged)
    Q_PROPERTY(bool isOffline READ isOffline NOTIFY stateChanged)
    Q_PROPERTY(bool showLogo READ showLogo NOTIFY stateChanged)
    Q_PROPERTY(bool thinking READ thinking NOTIFY stateChanged)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY stateChanged)
    Q_PROPERTY(QStringList actionableItems READ actionableItems NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool showPrompts READ showPrompts NOTIFY stateChanged)
    Q_PROPERTY(bool promptsStripShown READ promptsStripShown NOTIFY stateChanged)
    Q_PROPERTY(QString inputHint READ inputHint NOTIFY stateChanged)
    Q_PROPERTY(int bottomPadding READ bottomPadding NOTIFY stateChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY inputChanged)
    Q_PROPERTY(qreal sendOpacity READ sendOpacity NOTIFY inputChanged)
    Q_PROPERTY(bool followBottom READ followBottom NOTIFY followChanged)
    Q_PROPERTY(QObject *messages READ messages CONSTANT)
    Q_PROPERTY(QObject *prompts READ prompts CONSTANT)
    Q_PROPERTY(QObject *history READ history CONSTANT)
    Q_PROPERTY(QObject *markdown READ markdown CONSTANT)
public:
    static constexpr std::chrono::milliseconds kScrollDelay{100};
    static constexpr const char *kOfflineText = "No internet, mirels are on standby. Try again.";

    ChatScreenController(ChatScreenArgs args, ChatScreenRepository &repository, ChatHistoryService service,
                         AppAnalytics &analytics, NetworkObserver &network, Clock &clock, MeetingsManager *meetings,
                         ChatScreenPorts ports, ChatSearchModel::Confirm confirmDelete, ErrorSink errorSink = {},
                         QObject *parent = nullptr);
    ~ChatScreenController() override;

    // The page of the engine's router, with the engine's services.
    static ChatScreenController *create(engine::Engine &engine, AppRouter &router, const QVariantMap &arguments);

    MirelChatBloc &bloc() { return *m_bloc; }
    const MirelChatState &state() const;

    QString title() const;
    bool leadingIsMenu() const;
    bool hasStartDrawer() const;
    bool hasEndDrawer() const;
    // The history drawer is open (the page draws it from the start or the end edge).
    bool historyOpen() const { return m_historyOpen; }
    bool isOffline() const { return state().isOffline; }
    bool showLogo() const { return state().messages.isEmpty() && state().status != ChatStatus::loadingThread; }
    bool thinking() const { return state().isThinking(); }
    QString loadingText() const { return state().loadingText; }
    QStringList actionableItems() const { return state().actionableItems; }
    bool busy() const { return state().isBusy(); }
    bool showPrompts() const { return state().showPrompts; }
    bool promptsStripShown() const { return state().status != ChatStatus::initial; }
    QString inputHint() const;
    int bottomPadding() const { return state().chatType == ChatType::mirel ? 16 : 40; }
    bool hasText() const { return m_hasText; }
    qreal sendOpacity() const { return m_hasText ? 1.0 : 0.4; }
    bool followBottom() const { return m_followBottom; }
    QObject *messages() const { return m_messages; }
    QObject *prompts() const { return m_prompts; }
    QObject *history() const { return m_history; }
    QObject *markdown() const { return m_markdown; }
    void setMarkdown(QObject *markdown) { m_markdown = markdown; }
    ChatMessageModel *messageModel() const { return m_messages; }
    ChatSearchModel *historyModel() const { return m_history; }

    Q_INVOKABLE void setInputText(const QString &text);
    // The send button or the field's submit: true when the field should be emptied.
    Q_INVOKABLE bool send(const QString &text);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void togglePrompts();
    Q_INVOKABLE void choosePrompt(const QString &message);
    Q_INVOKABLE void tapActionable(const QString &item);
    // A pointer went down on the list: stop following the end.
    Q_INVOKABLE void pointerDown();
    // Opens the history drawer with a fresh list; closing it (a click beside it, Escape, a chosen
    // conversation, a new chat) keeps what it loaded until the next opening.
    Q_INVOKABLE void openHistory();
    Q_INVOKABLE void closeHistory();
    Q_INVOKABLE void newChat();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void copy(const QString &messageId);
    Q_INVOKABLE void back();

signals:
    void stateChanged();
    void inputChanged();
    void followChanged();
    void scrollToEnd();   // jump to the list's end now
    void historyOpenChanged();

private:
    void onState();
    void scrollToBottom(bool force = false);

    ChatScreenArgs m_args;
    ChatScreenRepository &m_repository;
    AppAnalytics &m_analytics;
    NetworkObserver &m_network;
    Clock &m_clock;
    ChatScreenPorts m_ports;
    MirelChatBloc *m_bloc = nullptr;
    ChatMessageModel *m_messages = nullptr;
    ChatPromptsModel *m_prompts = nullptr;
    ChatSearchModel *m_history = nullptr;
    QObject *m_markdown = nullptr;
    bool m_hasText = false;
    bool m_historyOpen = false;
    bool m_followBottom = true;
    std::unique_ptr<ClockTimer> m_scrollTimer;
    // What the state listener compares.
    bool m_lastShowPrompts = true;
    qsizetype m_lastCount = 0;
    ChatStatus m_lastStatus = ChatStatus::initial;
    QStringList m_lastActionables;
    std::vector<std::shared_ptr<void>> m_owned;

    friend struct ChatScreenOwnership;
};

// The deletion question of the history ("Delete Item", "Are you sure you want to delete?") as a
// confirmation sheet on the engine's overlays: true only for "Yes".
ChatSearchModel::Confirm chatDeleteConfirmation(engine::Engine &engine);

} // namespace mirel
