// The chat bloc against the fake service's answer stream, with the answers typed out by their
// typewriters on a manual clock (the network runs on the real event loop).
#include "chat_rig.h"

#include "presentation/chat/chat_message_model.h"

// Drives MirelChatBloc through whole conversations: a test scripts the service's answer for a
// path, adds an event to the bloc, runs the real event loop until the stream closes, then advances
// the manual clock so that the answer is typed. The message model follows the bloc's states and
// reports each typed answer back to it as an event. A normal answer therefore ends only when both
// the stream and the typing are over, and the tests try both orders. A gated repository between
// the bloc and the real one can hold a question at its token refresh.
Q_DECLARE_METATYPE(std::vector<mirel::fake::StreamStep>)

using namespace mirel;
using namespace mirel::test;

namespace {

// A repository whose token refresh waits until the test lets it go.
class GatedRepository final : public ChatScreenRepository {
public:
    // Keeps only a reference, so the wrapped repository has to outlive this object.
    explicit GatedRepository(ChatScreenRepository &inner) : m_inner(inner) {}
    QCoro::Task<std::optional<ChatThreadResponse>> getChatThread(QString id) override { return m_inner.getChatThread(id); }
    QCoro::Task<ApiResult<ChatsListResponse>> getChats(std::optional<ChatType> t, std::optional<QString> c) override
    {
        return m_inner.getChats(t, c);
    }
    std::shared_ptr<SseStream> connectToChat(const ChatMeetingRequestModel &r, ChatType t) override
    {
        // Counted before forwarding, so a test can tell that the bloc never asked for a stream,
        // which is stronger than seeing no request at the service.
        ++connects;
        return m_inner.connectToChat(r, t);
    }
    void disconnectChat() override { m_inner.disconnectChat(); }
    QCoro::Task<> refreshTokenIfNeeded() override
    {
        // The wait runs on gateClock, not on the rig's clock, so typing can advance while the
        // refresh stays held. The real refresh begins only after the wait ends.
        if (gate)
            co_await delay(gateClock, std::chrono::hours(1));
        auto inner = m_inner.refreshTokenIfNeeded();
        co_await std::move(inner);
    }
    // Moves the clock by exactly the length of one wait, so it frees a refresh that is already
    // waiting. The gate flag stays set, and a refresh begun later would wait for another hour and
    // need another release.
    void release() { gateClock.advance(std::chrono::hours(1)); }
    bool gate = false;
    int connects = 0;
    ManualClock gateClock;

private:
    ChatScreenRepository &m_inner;
};

// Members are destroyed in reverse order: the model and the bloc go first, then the gated
// repository, and last the backend in the base class that they are all built on.
struct BlocRig : ChatBackend {
    std::unique_ptr<GatedRepository> gated;
    std::unique_ptr<MirelChatBloc> bloc;
    std::unique_ptr<ChatMessageModel> model;

    BlocRig()
    {
        gated = std::make_unique<GatedRepository>(*repository);
        bloc = std::make_unique<MirelChatBloc>(*gated, analytics, network, clock, &meetings);
        // The model shares the bloc's manual clock, so a single type() call moves both the
        // typewriters and the bloc's own waits.
        model = std::make_unique<ChatMessageModel>(clock);
        // The screen's wiring: the list follows the states, rendered answers report back.
        QObject::connect(bloc.get(), &StateHolderBase::stateChanged, model.get(),
                         [this] { model->setMessages(bloc->state().messages); });
        // Closes the loop: a fully typed answer becomes a bloc event, whose new state goes back to
        // the model. Without this connection no answer would be reported as rendered and a
        // streamed one would stay in streaming.
        QObject::connect(model.get(), &ChatMessageModel::renderCompleted, bloc.get(),
                         [this](const QString &id) { bloc->add(ChatMessageRenderCompleted{id}); });
    }

    const MirelChatState &state() const { return bloc->state(); }
    // The thread id and the title are fixed, and tests compare against "thread-1" and "Weekly".
    // The last two fields, the initial question and its shown text, stay empty so that nothing is
    // asked by itself.
    void init(ChatType type = ChatType::mirel, std::optional<QString> meetingId = {}, std::optional<QString> spaceId = {})
    {
        bloc->add(ChatInitialized{type, "thread-1", meetingId, spaceId, QStringLiteral("Weekly"), {}, {}});
    }
    // Runs the real event loop while it polls. The bloc is not listening right after a question is
    // added, so tests wait for true first and then for false; waiting for false alone would
    // succeed before the stream had opened.
    bool waitListening(bool listening, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return bloc->isListening() == listening; }, ms);
    }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &m : state().messages)
            out << (m->isUser ? "user: " : "answer: ") + m->text;
        return out;
    }
};

} // namespace

class ChatBlocTest : public QObject {
    Q_OBJECT
private slots:
    void sendStreamAndFinishOnlyOnceRendered()
    {
        BlocRig rig;
        rig.init();
        // line() can only write string values, so the follow-ups start as "x" and the replace
        // turns {"actionable":"x"} into {"actionable":["Next?"]}.
        rig.script("/chat/message-global/stream",
                   pieces({line("progress", "Reading your meetings"), line("answer", "Hello "),
                           line("actionable", "x").replace("\"x\"", "[\"Next?\"]"), line("answer", "there")}));
        rig.bloc->add(ChatMessageSent{"hi", {}});
        QCOMPARE(rig.state().status, ChatStatus::streaming);
        // The question appears at once, but there is no answer message until the first answer text
        // arrives; this gap is the thinking phase.
        QCOMPARE(rig.texts(), QStringList{"user: hi"});
        QVERIFY(rig.state().isThinking());
        QVERIFY(rig.waitListening(true));
        QVERIFY(rig.waitListening(false)); // done arrived
        // The two answer lines are joined into one message, even with the follow-ups between them,
        // and the progress line adds nothing to the text.
        QCOMPARE(rig.texts(), (QStringList{"user: hi", "answer: Hello there"}));
        // Received but not yet typed: still streaming, follow-ups held back on the message.
        QCOMPARE(rig.state().status, ChatStatus::streaming);
        QVERIFY(rig.state().actionableItems.isEmpty());
        // Two virtual seconds are ample for eleven characters; the report that the answer is
        // rendered is what moves the status to idle and publishes the follow-ups.
        rig.type(2000);
        QCOMPARE(rig.state().status, ChatStatus::idle);
        QCOMPARE(rig.state().actionableItems, QStringList{"Next?"});
        QVERIFY(!rig.state().streamingMessageId);
        QCOMPARE(rig.model->typewriter(rig.state().messages[1]->id)->visibleText(), QString("Hello there"));
        const auto sent = rig.service.requestsTo("POST", "/chat/message-global/stream");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].body, QByteArray("{\"thread_id\":\"thread-1\",\"query\":\"hi\"}"));
        QCOMPARE(rig.events(), (QStringList{"chat_message_sent", "chat_stream_started", "chat_stream_completed"}));
    }

    void typingCaughtUpBeforeDoneFinishesOnDone()
    {
        BlocRig rig;
        rig.init();
        auto steps = pieces({line("answer", "ok"), line("actionable", "x").replace("\"x\"", "[\"A\",\"B\"]")});
        // The real 1.5 second pause before the second line leaves time to type out "ok" while the
        // stream is still open.
        steps[1].after = 1500ms;
        rig.script("/chat/message-global/stream", steps);
        rig.bloc->add(ChatMessageSent{"q", {}});
        QVERIFY(QTest::qWaitFor([&] { return rig.state().messages.size() == 2; }, 3000));
        rig.type(500); // typed out and reported while the stream still runs
        QVERIFY(rig.state().messages[1]->isRenderComplete);
        QCOMPARE(rig.state().status, ChatStatus::streaming);
        QVERIFY(rig.waitListening(false));
        // The clock has not moved since the answer was typed, so it is the end of the stream that
        // finishes the turn here.
        QCOMPARE(rig.state().status, ChatStatus::idle);
        QCOMPARE(rig.state().actionableItems, (QStringList{"A", "B"}));
    }

    void emptyAnswerAndErrorReply_data()
    {
        QTest::addColumn<int>("status");
        // A vector of steps can be a column only because its type is declared as a metatype at the
        // top of the file.
        QTest::addColumn<std::vector<StreamStep>>("steps");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("lastEvent");
        // A blank line opens the stream without giving any answer text; the turn still counts as
        // completed and leaves an empty answer message.
        QTest::newRow("no answer line") << 200 << pieces({"\n"}) << "" << "chat_stream_completed";
        QTest::newRow("refused") << 500 << pieces({"\n"}) << MirelChatBloc::kErrorReply << "chat_stream_error";
        auto cut = pieces({line("answer", "partial")});
        // pieces() always leaves the last field false, so the step that cuts the stream is added
        // by hand, 100 ms after the partial text.
        cut.push_back(StreamStep{100ms, {}, true});
        QTest::newRow("cut mid-answer") << 200 << cut << MirelChatBloc::kErrorReply << "chat_stream_error";
    }
    void emptyAnswerAndErrorReply()
    {
        QFETCH(int, status);
        QFETCH(std::vector<StreamStep>, steps);
        QFETCH(QString, answer);
        QFETCH(QString, lastEvent);
        BlocRig rig;
        rig.init();
        rig.script("/chat/message-global/stream", steps, status);
        rig.bloc->add(ChatMessageSent{"q", {}});
        QVERIFY(rig.waitListening(true));
        QVERIFY(rig.waitListening(false));
        rig.type(100);
        // The whole list is compared, so after a cut the error reply has to replace "partial", not
        // follow it.
        QCOMPARE(rig.texts(), (QStringList{"user: q", "answer: " + answer}));
        QCOMPARE(rig.state().status, ChatStatus::idle);
        QCOMPARE(rig.events().last(), lastEvent);
        // The user may ask again.
        rig.script("/chat/message-global/stream", pieces({line("answer", "again")}));
        rig.bloc->add(ChatMessageSent{"q2", {}});
        // Only an accepted question sets streaming, so this shows that a failed or empty turn does
        // not block the next one.
        QCOMPARE(rig.state().status, ChatStatus::streaming);
    }

    void stop_data()
    {
        QTest::addColumn<bool>("midTyping");
        QTest::newRow("while thinking") << false;
        QTest::newRow("mid-typing") << true;
    }
    void stop()
    {
        QFETCH(bool, midTyping);
        BlocRig rig;
        rig.init();
        // Long enough that the 200 ms of typing below cannot finish it; the check on shownRunes
        // confirms that the stop really falls mid-typing.
        const QString longAnswer = QString(300, u'a');
        auto steps = pieces({midTyping ? line("answer", longAnswer) : QByteArray("\n"), line("answer", "never")});
        // Three real seconds keep the rest of the answer unsent when the stop comes, so the stream
        // is still open at that moment.
        steps[1].after = 3000ms;
        steps.push_back(StreamStep{0ms, line("actionable", "x").replace("\"x\"", "[\"hidden\"]"), false});
        rig.script("/chat/message-global/stream", steps);
        rig.bloc->add(ChatMessageSent{"q", {}});
        QVERIFY(rig.waitListening(true));
        if (midTyping) {
            QVERIFY(QTest::qWaitFor([&] { return rig.state().messages.size() == 2; }, 3000));
            rig.type(200);
            QVERIFY(rig.model->typewriter(rig.state().messages[1]->id)->shownRunes() < 300);
        }
        rig.bloc->add(ChatGenerationStopped{});
        QCOMPARE(rig.state().status, ChatStatus::idle);
        QVERIFY(!rig.bloc->isListening());
        if (midTyping) {
            // Stopping keeps all the text received so far and shows it in full at once: the clock
            // does not move between the stop and these checks, yet all 300 characters are visible.
            QCOMPARE(rig.texts(), (QStringList{"user: q", "answer: " + longAnswer}));
            QVERIFY(rig.state().messages[1]->isRenderComplete);
            QCOMPARE(rig.model->typewriter(rig.state().messages[1]->id)->visibleText(), longAnswer);
        } else {
            // With no answer text received, stopping leaves the question alone and adds no empty
            // answer.
            QCOMPARE(rig.texts(), QStringList{"user: q"});
        }
        // Real time lets queued network events run and virtual time lets pending waits fire;
        // neither may add a message or follow-ups after the stop.
        QTest::qWait(300);
        rig.type(3000);
        QCOMPARE(rig.state().messages.size(), midTyping ? 2 : 1);
        QVERIFY(rig.state().actionableItems.isEmpty());
        QVERIFY(rig.events().contains("chat_stop_generation"));
    }

    void requestCarriesTheChatContext_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("meetingId");
        QTest::addColumn<QString>("spaceId");
        QTest::addColumn<bool>("selection"); // a meeting and a space are selected
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // The chat's own meeting id wins over the selected one: m1 is sent, not sel-m.
        QTest::newRow("meeting") << int(ChatType::meeting) << "m1" << "" << true << "/chat/message/stream"
                                 << QByteArray("{\"thread_id\":\"thread-1\",\"query\":\"q\",\"meeting_id\":\"m1\"}");
        // With no id of its own, the chat falls back to the current selection.
        QTest::newRow("meeting from the selection") << int(ChatType::meeting) << "" << "" << true << "/chat/message/stream"
                                                    << QByteArray("{\"thread_id\":\"thread-1\",\"query\":\"q\",\"meeting_id\":\"sel-m\"}");
        QTest::newRow("space from the selection") << int(ChatType::space) << "" << "" << true << "/chat/message-space/stream"
                                                  << QByteArray("{\"thread_id\":\"thread-1\",\"query\":\"q\",\"space_id\":\"sel-s\"}");
        // Both ids are given and both selections exist, yet the body holds only the thread and the
        // query.
        QTest::newRow("global carries neither") << int(ChatType::mirel) << "m1" << "s1" << true << "/chat/message-global/stream"
                                                << QByteArray("{\"thread_id\":\"thread-1\",\"query\":\"q\"}");
        // The kind decides the stream; with no meeting (space) known, no id is sent.
        QTest::newRow("meeting without one stays a meeting question") << int(ChatType::meeting) << "" << "" << false
                                                                       << "/chat/message/stream"
                                                                       << QByteArray("{\"thread_id\":\"thread-1\",\"query\":\"q\"}");
        QTest::newRow("space without one stays a space question") << int(ChatType::space) << "" << "" << false
                                                                  << "/chat/message-space/stream"
                                                                  << QByteArray("{\"thread_id\":\"thread-1\",\"query\":\"q\"}");
    }
    void requestCarriesTheChatContext()
    {
        QFETCH(int, type);
        QFETCH(QString, meetingId);
        QFETCH(QString, spaceId);
        QFETCH(bool, selection);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        BlocRig rig;
        if (selection) {
            rig.meetings.currentMeeting = std::make_shared<CalendarMeetingDo>();
            rig.meetings.currentMeeting->id = QStringLiteral("sel-m");
            rig.meetings.currentSpace = std::make_shared<Space>();
            rig.meetings.currentSpace->id = QStringLiteral("sel-s");
        }
        // An empty string in a row stands for no id and has to become nullopt, or the bloc would
        // be given an id that is present but empty.
        rig.init(ChatType(type), meetingId.isEmpty() ? std::nullopt : std::optional(meetingId),
                 spaceId.isEmpty() ? std::nullopt : std::optional(spaceId));
        rig.script(path, pieces({"\n"}));
        // The second field is the text shown to the user while the first is what is sent: the list
        // reads "shown" and the body carries "q".
        rig.bloc->add(ChatMessageSent{"q", QStringLiteral("shown")});
        QCOMPARE(rig.texts(), QStringList{"user: shown"});
        QVERIFY(rig.waitListening(true));
        QVERIFY(rig.waitListening(false));
        // value(0) gives a default request when none was made, so a missing request fails as a
        // difference in the body and not as an index out of range.
        QCOMPARE(rig.service.requestsTo("POST", path).value(0).body, body);
    }

    // A stored meeting conversation opened from the assistant's history is asked in the meeting
    // chat under its own thread, never with the selected (other) meeting's id; a new conversation
    // goes back to the assistant.
    void storedMeetingConversationStaysAMeetingChat()
    {
        BlocRig rig;
        rig.meetings.currentMeeting = std::make_shared<CalendarMeetingDo>();
        rig.meetings.currentMeeting->id = QStringLiteral("sel-m");
        rig.init(ChatType::mirel);
        rig.service.on("GET", "/chat/threads/old-m",
                       Answer::json(R"({"messages":[{"role":"user","message":"Q"},{"role":"assistant","message":"A"}]})"));
        rig.bloc->add(ChatThreadLoadRequested{"old-m", ChatType::meeting, QStringLiteral("Weekly")});
        // Adding the load event puts the status at loadingThread straight away, so idle here means
        // that the fetch is over.
        QVERIFY(QTest::qWaitFor([&] { return rig.state().status == ChatStatus::idle; }, 3000));
        QCOMPARE(rig.state().chatType, ChatType::meeting);
        rig.type(1000);
        rig.script("/chat/message/stream", pieces({"\n"}));
        rig.bloc->add(ChatMessageSent{"more"});
        QVERIFY(rig.waitListening(true));
        QVERIFY(rig.waitListening(false));
        // Unlike a meeting chat opened without an id, which borrows the selected meeting, a loaded
        // thread sends no meeting_id even though sel-m is selected.
        QCOMPARE(rig.service.requestsTo("POST", "/chat/message/stream").value(0).body,
                 QByteArray(R"({"thread_id":"old-m","query":"more"})"));
        QVERIFY(rig.service.requestsTo("POST", "/chat/message-global/stream").isEmpty());

        rig.type(1000);
        rig.bloc->add(ChatNewConversationStarted{});
        // The type returns to the one given at initialisation, not to that of the thread loaded in
        // between.
        QCOMPARE(rig.state().chatType, ChatType::mirel);
        rig.script("/chat/message-global/stream", pieces({"\n"}));
        rig.bloc->add(ChatMessageSent{"new"});
        QVERIFY(rig.waitListening(true));
        QVERIFY(rig.waitListening(false));
        QCOMPARE(rig.service.requestsTo("POST", "/chat/message-global/stream").size(), 1);
    }

    void initialQueryAfter800ms()
    {
        BlocRig rig;
        rig.script("/chat/message-global/stream", pieces({"\n"}));
        // init() is bypassed because this test needs the last two fields: the query to send and
        // the text to show for it.
        rig.bloc->add(ChatInitialized{ChatType::mirel, "t", {}, {}, {}, QStringLiteral("/prepare_meeting Weekly"),
                                      QStringLiteral("Prepare me for Weekly")});
        QCOMPARE(rig.state().status, ChatStatus::idle);
        QVERIFY(!rig.state().showPrompts);
        // The two steps pin the boundary: nothing at 799 ms, the question at 799 + 1 = 800 ms.
        rig.type(799);
        QVERIFY(rig.state().messages.isEmpty());
        rig.type(1);
        QCOMPARE(rig.texts(), QStringList{"user: Prepare me for Weekly"});
        QVERIFY(rig.waitListening(true));
        QVERIFY(rig.waitListening(false));
        QCOMPARE(rig.service.requestsTo("POST", "/chat/message-global/stream").value(0).body,
                 QByteArray("{\"thread_id\":\"t\",\"query\":\"/prepare_meeting Weekly\"}"));
    }

    void questionsIgnoredOfflineOrBusy()
    {
        BlocRig rig;
        // Set before init() so that the bloc starts out offline.
        rig.connectivity.setOffline();
        rig.init();
        QVERIFY(rig.state().isOffline);
        rig.bloc->add(ChatMessageSent{"offline", {}});
        QVERIFY(rig.state().messages.isEmpty());
        // False means not offline. The event goes straight to the bloc, while the rig's
        // connectivity itself stays offline.
        rig.bloc->add(ChatNetworkStatusChanged{false});
        // The real 800 ms gap keeps the first answer running while the other questions are tried.
        auto steps = pieces({line("answer", "a"), line("answer", "b")}, 800ms);
        rig.script("/chat/message-global/stream", steps);
        rig.bloc->add(ChatMessageSent{"first", {}});
        // Sent before the stream has opened, so being busy has to start with the accepted question
        // and not with the connection.
        rig.bloc->add(ChatMessageSent{"second", {}});
        QCOMPARE(rig.texts(), QStringList{"user: first"});
        QVERIFY(rig.waitListening(true));
        rig.bloc->add(ChatPromptSelected{"third"});
        QCOMPARE(rig.texts().first(), QString("user: first"));
        QCOMPARE(rig.texts().size(), rig.state().messages.size());
        QVERIFY(!rig.texts().contains("user: third"));
        QTRY_COMPARE(rig.service.requestsTo("POST", "/chat/message-global/stream").size(), 1);
        // Gives a wrongly accepted question time to reach the service before the requests are
        // counted again.
        QTest::qWait(200);
        QCOMPARE(rig.service.requestsTo("POST", "/chat/message-global/stream").size(), 1);
    }

    void tokenRefreshedBeforeTheStream()
    {
        BlocRig rig;
        StoredToken expired = *rig.tokens.token();
        // The rig's token is valid until 2099, which is why other tests see no refresh; only the
        // expiry is changed here, so the refresh token still matches the one enabled below.
        expired.accessTokenExpiresAt = "2000-01-01T00:00:00";
        rig.tokens.saveToken(expired);
        rig.service.enableRefresh(QStringLiteral("refresh"), false);
        rig.service.requireBearer(QStringLiteral("chat-token"));
        rig.init();
        rig.script("/chat/message-global/stream", pieces({line("answer", "fresh")}));
        rig.bloc->add(ChatMessageSent{"q", {}});
        QVERIFY(rig.waitListening(true));
        QVERIFY(rig.waitListening(false));
        QCOMPARE(rig.service.refreshCount(), 1);
        const auto sent = rig.service.requestsTo("POST", "/chat/message-global/stream");
        QCOMPARE(sent.size(), 1);
        // The stream has to carry the token the service holds after the refresh, so it must be
        // opened only once the refresh has finished.
        QCOMPARE(sent[0].header("Authorization"), "Bearer " + rig.service.accessToken().toUtf8());
        QCOMPARE(rig.texts().last(), QString("answer: fresh"));
    }

    void lateConnectAfterStopIsDropped_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("stop") << "stop";
        QTest::newRow("new conversation") << "new";
        QTest::newRow("thread load") << "load";
    }
    void lateConnectAfterStopIsDropped()
    {
        QFETCH(QString, what);
        BlocRig rig;
        rig.init();
        // Needed by the thread load row alone; its empty message list lets the load end in idle.
        rig.service.on("GET", "/chat/threads/old", Answer::json("{\"messages\":[]}"));
        rig.script("/chat/message-global/stream", pieces({line("answer", "late")}));
        // Set before the question, so that it is held at the token refresh and is abandoned before
        // any stream exists.
        rig.gated->gate = true;
        rig.bloc->add(ChatMessageSent{"q", {}});
        if (what == "stop")
            rig.bloc->add(ChatGenerationStopped{});
        else if (what == "new")
            rig.bloc->add(ChatNewConversationStarted{});
        else
            rig.bloc->add(ChatThreadLoadRequested{"old", ChatType::mirel});
        // The held refresh now resumes for a question that is gone; the bloc has to notice this
        // and not connect.
        rig.gated->release();
        QTest::qWait(300);
        QCOMPARE(rig.gated->connects, 0);
        QVERIFY(rig.service.requestsTo("POST", "/chat/message-global/stream").isEmpty());
        QCOMPARE(rig.state().status, ChatStatus::idle);
    }

    // A question sent while a loaded thread's answers still type out, its token being refreshed:
    // an earlier answer that finishes typing meanwhile does not end it; it gets its answer.
    void questionWhileLoadedAnswersTypeOutIsAnswered()
    {
        BlocRig rig;
        rig.init();
        rig.service.on("GET", "/chat/threads/old",
                       Answer::json("{\"messages\":[{\"role\":\"user\",\"message\":\"Q1\"},"
                                    "{\"role\":\"assistant\",\"message\":\"An earlier answer, typed out.\"}]}"));
        rig.bloc->add(ChatThreadLoadRequested{"old", ChatType::mirel});
        QVERIFY(QTest::qWaitFor([&] { return rig.state().status == ChatStatus::idle; }, 3000));
        // Loaded answers are typed out too, so the status can be idle while an earlier answer has
        // yet to report itself.
        QVERIFY(!rig.state().messages[1]->isRenderComplete);

        rig.script("/chat/message-global/stream", pieces({line("answer", "fresh")}));
        rig.gated->gate = true;
        rig.bloc->add(ChatMessageSent{"q", {}});
        // Moves only the rig's clock: the old answer finishes and reports while the new question
        // still waits on gateClock.
        rig.type(1000);
        QVERIFY(rig.state().messages[1]->isRenderComplete);
        // The report carries the id of the old answer, so it must not end the turn of the new
        // question.
        QCOMPARE(rig.state().status, ChatStatus::streaming);
        rig.gated->release();
        QVERIFY(rig.waitListening(true));
        QVERIFY(rig.waitListening(false));
        QCOMPARE(rig.gated->connects, 1);
        rig.type(1000);
        QCOMPARE(rig.texts().last(), QString("answer: fresh"));
        QCOMPARE(rig.state().status, ChatStatus::idle);
    }

    void threadLoadMapsMessagesWithUniqueIds()
    {
        BlocRig rig;
        rig.init(ChatType::meeting, QStringLiteral("m1"));
        rig.service.on("GET", "/chat/threads/t 9",
                       Answer::json("{\"messages\":[{\"role\":\"user\",\"message\":\"Q1\"},{\"role\":\"assistant\",\"message\":\"A1\"},"
                                    "{\"role\":\"User\",\"message\":\"A2\"},{\"role\":\"user\",\"message\":\"Q3\"}]}"));
        rig.bloc->add(ChatThreadLoadRequested{"t 9", ChatType::space});
        // Status, type and thread id change as soon as the event is added, before the service has
        // replied, and the type given with the load replaces the meeting type from init().
        QCOMPARE(rig.state().status, ChatStatus::loadingThread);
        QCOMPARE(rig.state().chatType, ChatType::space);
        QCOMPARE(rig.state().currentThreadId, QString("t 9"));
        QVERIFY(QTest::qWaitFor([&] { return rig.state().status == ChatStatus::idle; }, 3000));
        // Roles are matched exactly: "User" with a capital is not "user", so A2 is listed as an
        // answer.
        QCOMPARE(rig.texts(), (QStringList{"user: Q1", "answer: A1", "answer: A2", "user: Q3"}));
        QVERIFY(!rig.state().showPrompts);
        QSet<QString> ids;
        for (const auto &m : rig.state().messages)
            ids.insert(m->id);
        // Render reports name a message by its id, so two messages sharing one could mark the
        // wrong answer as typed.
        QCOMPARE(ids.size(), 4);
        // The space in the id has to be percent-encoded in the path: "t 9" goes out as t%209.
        QCOMPARE(rig.service.requestsTo("GET", "/chat/threads/t 9").value(0).rawPath, QString("/chat/threads/t%209"));
        // Each answer reports itself once it is typed, and the right one is marked.
        rig.type(1000);
        QVERIFY(rig.state().messages[1]->isRenderComplete && rig.state().messages[2]->isRenderComplete);

        // A thread that cannot be fetched leaves an empty conversation.
        rig.service.on("GET", "/chat/threads/gone", Answer::failure(404));
        rig.bloc->add(ChatThreadLoadRequested{"gone", ChatType::mirel});
        QVERIFY(QTest::qWaitFor([&] { return rig.state().status == ChatStatus::idle; }, 3000));
        // The messages of the thread loaded before are gone as well, and the failed fetch still
        // ends in idle.
        QVERIFY(rig.state().messages.isEmpty());
    }

    void newConversation()
    {
        BlocRig rig;
        rig.init(ChatType::space, {}, QStringLiteral("s1"));
        rig.script("/chat/message-space/stream", pieces({line("answer", "x")}));
        rig.bloc->add(ChatMessageSent{"q", {}});
        // Added straight after the question, so the conversation is replaced while its turn is
        // still open; that turn's question must not survive in the new one.
        rig.bloc->add(ChatNewConversationStarted{});
        const MirelChatState &s = rig.state();
        QCOMPARE(s.status, ChatStatus::idle);
        QVERIFY(s.messages.isEmpty());
        QVERIFY(s.showPrompts);
        QVERIFY(s.currentThreadId != "thread-1");
        // Lower-case UUID form: the third group starts with the version digit 4 and the fourth
        // with 8, 9, a or b for the variant.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(s.currentThreadId).hasMatch());
        QCOMPARE(s.chatType, ChatType::space);
        // Only the thread and its messages are replaced; the type, space and title the chat was
        // opened with carry over.
        QCOMPARE(s.spaceId, std::optional<QString>("s1"));
        QCOMPARE(s.title, std::optional<QString>("Weekly"));
    }

    void uuidsAreVersion4AndDiffer()
    {
        QSet<QString> seen;
        const QRegularExpression form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        for (int i = 0; i < 200; ++i) {
            const QString id = generateUuidV4();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // A repeated id would be stored once, leaving fewer than 200 in the set.
        QCOMPARE(seen.size(), 200);
    }
};


// Runs under QCoreApplication, which needs no display but still provides the event loop that the
// sockets and the waits depend on.
QTEST_GUILESS_MAIN(ChatBlocTest)
#include "test_chat_bloc.moc"
