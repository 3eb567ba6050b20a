// The login cubit over the real repository and the fake service: the e-mail flow's checks and
// body, the failure texts, what a sign-in stores and runs afterwards, the provider flows with
// scripted browser results (cancelled, failed, pending), late answers after close, and a log free
// of secrets.
#include "account_rig.h"
#include "fake_providers.h"
#include "presentation/auth/login_cubit.h"
#include "support/log_capture.h"

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;
using fake::Answer;

namespace {

// Runs the login cubit against a scripted login route and records what comes out of it. CubitRig
// wires the cubit to the model, cache and analytics of its base and to two scripted provider
// flows, and collects emitted states, wiped accounts and profile fetches for the assertions. A
// test scripts the answers first, then starts a sign-in, then calls settle() before reading
// results, because the flows finish on the event loop. Slots ending in _data supply the rows for
// the slot of the same name, which builds a new rig for each row.
struct CubitRig : AccountRig {
    FakeGoogle google;
    FakeMicrosoft microsoft;
    QStringList wipedFor;   // accounts the pending-data wipe was told about
    int profileFetches = 0;
    std::unique_ptr<LoginCubit> cubit;
    QList<LoginState> states;

    // A null repo selects the rig's own repository; failureTexts passes one that fails on purpose.
    // Store, cache and analytics come from the rig in both cases, so what was stored and logged is
    // checked the same way.
    explicit CubitRig(AuthRepository *repo = nullptr)
    {
        SignInServices services;
        services.store = model.get();
        services.analytics = &analytics;
        services.cache = &cache;
        // The address comes in by value, so the coroutine frame holds its own copy. The wipe
        // completes at once and only notes whom it was called for.
        services.clearAllPendingData = [this](QString email) -> QCoro::Task<> {
            wipedFor << email;
            co_return;
        };
        services.fetchProfile = [this] { ++profileFetches; };
        services.errors = sink();
        // The cubit receives the addresses of google and microsoft. Both are declared before it,
        // and members are destroyed in reverse order, so they outlive it.
        cubit = std::make_unique<LoginCubit>(repo ? *repo : *repository, services, &google, &microsoft, sink());
        // Only changes are recorded: the list starts empty and lacks the initial state, so
        // states.first() is the first state a flow emits.
        QObject::connect(cubit.get(), &StateHolderBase::stateChanged, [this] { states << cubit->state(); });
    }

    // Waits until no flag is set and the state moved on from the flow's start.
    void settle()
    {
        // Clear flags alone would also match a cubit that has not started, hence the demand for at
        // least one recorded state. A test that runs several flows on one rig can clear states in
        // between to make this condition count again. The wait gives up after 5000 ms and fails
        // the test.
        QVERIFY(QTest::qWaitFor([this] {
            const auto &s = cubit->state();
            return !s.isEmailLoading && !s.isGoogleLoading && !s.isMicrosoftLoading && !states.isEmpty();
        }, 5000));
        // Runs the event loop a little longer, so that a surplus state or request shows up in the
        // counts checked afterwards.
        QTest::qWait(20); // nothing else follows
    }
    // Parses the body of the latest login request. With no request it returns a default Json,
    // which differs from every expected body, so a missing request fails the comparison instead of
    // reading from an empty list.
    Json loginBody() const
    {
        const auto sent = requestsTo("/authentication/login");
        return sent.isEmpty() ? Json() : Json::parse(sent.last().body.toStdString());
    }
    // Flattens each event to its name followed directly by its parameters as JSON, for example
    // login_attempt{"method":"email","platform":"unknown"}. An event without parameters gives the
    // bare name, and other record types such as user properties are skipped. The const_cast is
    // there because events() is reached from a const method.
    QStringList eventNames() const
    {
        QStringList out;
        for (const auto &r : const_cast<CubitRig *>(this)->events().records())
            if (r.type == AnalyticsRecord::Type::event)
                out << r.name + (r.parameters ? QString::fromStdString(r.parameters->dump()) : QString());
        return out;
    }
};

// Only the status is set and the other fields keep their defaults. Comparing a whole state with
// this one therefore also checks that no loading flag or error message is left over.
LoginState succeeded()
{
    LoginState s;
    s.status = LoginStatus::success;
    return s;
}

const QString kDemo = QString::fromLatin1(fake::kDemoEmail);
const QString kPassword = QString::fromLatin1(fake::kDemoPassword);

} // namespace

class LoginCubitTest : public QObject {
    Q_OBJECT
private slots:
    void emailFlow_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("sent"); // the login body; empty: nothing sent
        // The enum values travel as int, which test columns can carry without registering a type;
        // emailFlow casts the cubit's status the same way before comparing.
        const int ok = int(LoginStatus::success), failed = int(LoginStatus::failure);
        // Two leading spaces and a trailing tab go in, and the body must hold the bare address, so
        // trimming has to cover both ends and more than the space character.
        QTest::newRow("blanks around the address are dropped")
            << "  " + kDemo + "\t" << kPassword << ok << ""
            << QByteArray(R"({"method":"simple_auth","data":{"email":"dana@demo.mirel.example","password":"Demo-pass-1!"}})");
        QTest::newRow("not an address") << "dana@" << kPassword << failed << "Please enter a valid email address." << QByteArray();
        QTest::newRow("blank address") << "   " << kPassword << failed << "Please enter a valid email address." << QByteArray();
        QTest::newRow("empty password") << kDemo << "" << failed << "Please enter your password." << QByteArray();
        // Unlike the address, a password of three spaces counts as filled in and reaches the
        // service. The expected text has no full stop, which sets it apart from the sign-in's own
        // "Invalid email or password." used when an answer carries no text.
        QTest::newRow("blank-only password is sent unchanged")
            << kDemo << "   " << failed << "Invalid email or password"
            << QByteArray(R"({"method":"simple_auth","data":{"email":"dana@demo.mirel.example","password":"   "}})");
        // The leading space must survive into the body. If it were trimmed, the valid demo
        // password would be sent and the sign-in would succeed.
        QTest::newRow("password with blanks is not trimmed")
            << kDemo << " " + kPassword << failed << "Invalid email or password"
            << QByteArray(R"({"method":"simple_auth","data":{"email":"dana@demo.mirel.example","password":" Demo-pass-1!"}})");
    }
    // The sent column decides which half of the checks runs: empty means that a local check
    // refused the input, anything else that a request went out.
    void emailFlow()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QByteArray, sent);
        CubitRig rig;
        rig.cubit->signInWithEmail(email, password);
        rig.settle();
        QCOMPARE(int(rig.cubit->state().status), status);
        QCOMPARE(rig.cubit->state().errorText(), message);
        // The error flag must agree with the text, so a failure with an empty text, or a success
        // with a leftover one, is caught here.
        QCOMPARE(rig.cubit->state().hasError(), !message.isEmpty());
        if (sent.isEmpty()) {
            QVERIFY(rig.service.requests().isEmpty());
            QVERIFY(rig.eventNames().isEmpty()); // local checks log nothing
            // The single state is the failure itself. A loading state before it would make the
            // count 2.
            QCOMPARE(rig.states.size(), 1);      // no loading phase
        } else {
            // Both sides are parsed first, so spacing in the body does not matter, only its
            // content.
            QCOMPARE(rig.loginBody(), Json::parse(sent.toStdString()));
            QVERIFY(rig.states.first().isEmailLoading);
        }
    }

    // First match wins: the exception's message, else a text by kind.
    void failureTexts_data()
    {
        // The kind is stored as int and cast back to ApiException::Kind in failureTexts.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        using K = ApiException::Kind;
        QTest::newRow("unauthorised, server text") << int(K::unauthorised) << "Account locked" << "Account locked";
        QTest::newRow("unauthorised, no text") << int(K::unauthorised) << "" << "Invalid email or password.";
        QTest::newRow("bad request, server text") << int(K::badRequest) << "value is not a valid email" << "value is not a valid email";
        QTest::newRow("bad request, no text") << int(K::badRequest) << "" << "Missing required fields.";
        QTest::newRow("server, no text") << int(K::server) << "" << "Sign in failed. Please try again.";
        QTest::newRow("network, text") << int(K::network) << "No internet connection" << "No internet connection";
        QTest::newRow("unknown, no text") << int(K::unknown) << "" << "Sign in failed. Please try again.";
        // Only an empty message falls back to the text by kind. A single space is passed on as it
        // is, so the check must be for emptiness and not for blankness.
        QTest::newRow("blank text is a text") << int(K::unauthorised) << " " << " ";
    }
    void failureTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // A second rig supplies the client for the failing repository. The order of these three
        // locals matters: the cubit's rig is destroyed first, then the repository it refers to,
        // then the rig that owns the client.
        AccountRig base;
        FailingRepository failing(*base.client, ApiException(ApiException::Kind(kind), message));
        CubitRig rig(&failing);
        rig.cubit->signInWithEmail(kDemo, kPassword);
        rig.settle();
        QCOMPARE(rig.cubit->state().status, LoginStatus::failure);
        QCOMPARE(rig.cubit->state().errorText(), shown);
        // The expected event is built with the same dump() that eventNames() uses, so key order
        // and escaping match. It must carry the text shown to the user, also where that text is a
        // fallback.
        QCOMPARE(rig.eventNames().last(), QString("login_failure") + QString::fromStdString(
                                              Json{{"method", "email"}, {"error_message", shown.toStdString()}}.dump()));
        QVERIFY(!rig.model->getAppToken());
    }

    // Refusals as the service sends them, through the client, in each flow: the service's own
    // text when the answer carries one, else the sign-in's text for the case, never the client's
    // generic text for the status.
    void serverErrorBodies_data()
    {
        QTest::addColumn<QString>("flow"); // "email", "google", "microsoft"
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("detail") << "email" << 401 << QByteArray(R"({"detail":"Wrong credentials"})") << "Wrong credentials";
        QTest::newRow("message") << "email" << 400 << QByteArray(R"({"message":"Wrong credentials"})") << "Wrong credentials";
        QTest::newRow("error") << "email" << 500 << QByteArray(R"({"error":"Wrong credentials"})") << "Wrong credentials";
        // When detail is a list, the text comes from the msg of its entry, and the loc path is not
        // shown.
        QTest::newRow("detail list") << "email" << 422
                                     << QByteArray(R"({"detail":[{"loc":["body","email"],"msg":"Wrong credentials"}]})")
                                     << "Wrong credentials";
        QTest::newRow("401 without a body") << "email" << 401 << QByteArray() << "Invalid email or password.";
        // 403 shares the text of 401, as 422 below shares that of 400. An empty JSON object counts
        // as no message, just like an empty body.
        QTest::newRow("403 without a message") << "email" << 403 << QByteArray("{}") << "Invalid email or password.";
        QTest::newRow("400 without a body") << "email" << 400 << QByteArray() << "Missing required fields.";
        // The detail field is present but empty, so it has to be treated as absent; otherwise the
        // user would see a failure without any text.
        QTest::newRow("422 with an empty detail") << "email" << 422 << QByteArray(R"({"detail":""})") << "Missing required fields.";
        QTest::newRow("500 without a body") << "email" << 500 << QByteArray() << "Sign in failed. Please try again.";
        QTest::newRow("google, detail") << "google" << 401 << QByteArray(R"({"detail":"Account disabled"})") << "Account disabled";
        QTest::newRow("google, 401 without a body") << "google" << 401 << QByteArray() << "Invalid email or password.";
        QTest::newRow("google, 503 without a body") << "google" << 503 << QByteArray() << "Sign in failed. Please try again.";
        QTest::newRow("microsoft, message") << "microsoft" << 400 << QByteArray(R"({"message":"Code already used"})") << "Code already used";
        QTest::newRow("microsoft, 400 without a body") << "microsoft" << 400 << QByteArray() << "Missing required fields.";
        QTest::newRow("microsoft, 502 without a message") << "microsoft" << 502 << QByteArray("{}") << "Sign in failed. Please try again.";
    }
    void serverErrorBodies()
    {
        QFETCH(QString, flow);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        CubitRig rig;
        // The route is replaced before the flow starts, so the first login request already meets
        // the refusal.
        rig.service.on("POST", "/authentication/login", fake::Answer::failure(status, body));
        if (flow == "google") {
            // The provider step has to succeed here. With no result scripted, the flow would end
            // as cancelled and the login route would not be reached.
            rig.google.flow.result = GoogleAccount{kDemo, "g-access"};
            rig.cubit->signInWithGoogle();
        } else if (flow == "microsoft") {
            rig.microsoft.flow.result = MicrosoftAuthResult{"ms-code", QString(86, 'V')};
            rig.cubit->signInWithMicrosoft();
        } else {
            rig.cubit->signInWithEmail(kDemo, kPassword);
        }
        rig.settle();
        // Exactly one request is expected for each status, 401 and the 5xx rows included: a
        // refused sign-in is not sent a second time.
        QCOMPARE(rig.requestsTo("/authentication/login").size(), 1);
        QCOMPARE(rig.cubit->state().status, LoginStatus::failure);
        QCOMPARE(rig.cubit->state().errorText(), shown);
        // The flow column doubles as the method name in the event, so its values must match what
        // the cubit logs.
        QCOMPARE(rig.eventNames().last(), QString("login_failure") + QString::fromStdString(
                                              Json{{"method", flow.toStdString()}, {"error_message", shown.toStdString()}}.dump()));
        QVERIFY(!rig.model->getAppToken());
    }

    // A sign-in stores the token (keeping the stored bot name) and then the user, runs the duties
    // and reports success with a fresh state.
    void successStoresAndRunsTheDuties_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: the fake's own
        QTest::addColumn<bool>("onboarded");
        // The fake's own answer yields true, the scripted one below leaves the flag out and must
        // yield false, so a missing flag reads as not onboarded.
        QTest::newRow("answer with the flag") << QByteArray() << true;
        QTest::newRow("answer without the flag")
            << QByteArray(R"({"access_token":"a1","refresh_token":"r1","token_type":"bearer","name":"N","email":"dana@demo.mirel.example"})")
            << false;
    }
    void successStoresAndRunsTheDuties()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, onboarded);
        CubitRig rig;
        // Leaves an earlier session in the store whose token carries a bot name. The sign-in under
        // test has to replace that token and still carry the name over.
        rig.signInAsDemo(QStringLiteral("Dana's Bot"));
        // Gives the cache something to lose; without an entry the size check below would hold even
        // if nothing had been cleared.
        QVERIFY(rig.cache.put("some key", "cached"));
        if (!answer.isEmpty())
            rig.service.on("POST", "/authentication/login", Answer::json(answer));
        rig.cubit->signInWithEmail(kDemo, kPassword);
        rig.settle();

        // The status is checked before the optionals below are dereferenced: QCOMPARE leaves the
        // slot on a mismatch, so a failed sign-in is reported here.
        QCOMPARE(rig.cubit->state(), succeeded());
        const AppToken token = *rig.model->getAppToken();
        QVERIFY(token.accessToken && !token.accessToken->isEmpty());
        QCOMPARE(token.tokenType, std::optional<QString>("bearer"));
        // Both expiry times must stay unset after an e-mail sign-in, and the token must still be
        // stored without them.
        QVERIFY(!token.accessTokenExpiresAt && !token.refreshTokenExpiresAt);
        QCOMPARE(token.defaultBotName, std::optional<QString>("Dana's Bot"));
        const UserDo user = *rig.model->getUser();
        QCOMPARE(user.email, std::optional<QString>(kDemo));
        QCOMPARE(user.onboardingCompleted, onboarded);
        QVERIFY(!user.hasSimpleAuth && !user.isFirstTimeUser && !user.defaultBotScheduling && !user.picture);

        QCOMPARE(rig.cache.size(), 0);
        // Exactly one wipe, for the address just signed in. A second call, or another address,
        // would change the list.
        QCOMPARE(rig.wipedFor, QStringList{kDemo});
        QCOMPARE(rig.profileFetches, 1);
        // The whole list is compared, so an additional event or a swapped order fails as well as a
        // missing one.
        QCOMPARE(rig.eventNames(), (QStringList{R"(login_attempt{"method":"email","platform":"unknown"})",
                                                R"(login_success{"method":"email","platform":"unknown"})"}));
        bool platformSet = false;
        // User properties are left out of eventNames(), so the platform is looked for in the raw
        // records.
        for (const auto &r : rig.events().records())
            platformSet |= r.type == AnalyticsRecord::Type::userProperty && r.name == "platform" && r.detail == "unknown";
        QVERIFY(platformSet);
    }

    // A keyring that refuses the token or the user (locked, access denied) is one that is
    // missing: the sign-in goes through, the session is kept in memory for this run, and the
    // user is told once that it will not be remembered, and why.
    void refusingKeyringKeepsTheSessionInMemory_data()
    {
        QTest::addColumn<QStringList>("refused"); // empty: every write
        QTest::newRow("token refused") << QStringList{};
        QTest::newRow("user refused") << QStringList{AppModel::kUserData};
    }
    void refusingKeyringKeepsTheSessionInMemory()
    {
        QFETCH(QStringList, refused);
        CubitRig rig;
        // The two rows use different switches: an empty list turns on failWrites for every write,
        // while a filled list refuses just the named keys. In the second row the token write is
        // accepted and only the user is refused.
        rig.secrets->failWrites = refused.isEmpty();
        rig.secrets->refusedKeys = refused;
        QSignalSpy notice(rig.model.get(), &AppModel::secureStorageNoticeChanged);
        // This does more than silence the warning: Qt fails the test if the expected message does
        // not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the keyring refused"));
        rig.cubit->signInWithEmail(kDemo, kPassword);
        rig.settle();
        QCOMPARE(rig.cubit->state(), succeeded());
        QVERIFY(rig.model->getAppToken());
        QCOMPARE(rig.model->getUser()->email, std::optional<QString>(kDemo));
        QVERIFY(rig.model->isLoggedIn());
        // Holds in both rows, since the user write is refused either way. The user read back above
        // therefore did not come from the keyring.
        QVERIFY(!rig.secrets->data()->contains(AppModel::kUserData));
        // One notice even in the first row, where the token and the user are both refused.
        QCOMPARE(notice.count(), 1);
        QVERIFY2(rig.model->secureStorageNotice().contains("will not be remembered")
                     && rig.model->secureStorageNotice().contains("keyring write refused"),
                 qPrintable(rig.model->secureStorageNotice()));
        QVERIFY(rig.eventNames().last().startsWith("login_success"));
    }

    void providerFlows_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("script"); // "result", "empty token", "cancel", "throw"
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("sent");
        const int ok = int(LoginStatus::success), initial = int(LoginStatus::initial), failed = int(LoginStatus::failure);
        QTest::newRow("google") << "google" << "result" << ok << ""
                                << QByteArray(R"({"method":"google","data":{"access_token":"g-access"}})");
        // The browser step succeeds but brings an empty access token. That has to end as a failure
        // before any login request is made.
        QTest::newRow("google without a token") << "google" << "empty token" << failed << "Sign in failed. Please try again." << QByteArray();
        // Cancelling is not an error: the state returns to initial, with no text.
        QTest::newRow("google cancelled") << "google" << "cancel" << initial << "" << QByteArray();
        QTest::newRow("google token fetch fails") << "google" << "throw" << failed << "Sign in failed. Please try again." << QByteArray();
        QTest::newRow("microsoft") << "microsoft" << "result" << ok << ""
                                   << QByteArray("{\"method\":\"microsoft\",\"data\":{\"code\":\"ms-code\",\"redirect_uri\":\"mirel://oauth-callback\",\"code_verifier\":\"VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV\"}}");
        QTest::newRow("microsoft cancelled") << "microsoft" << "cancel" << initial << "" << QByteArray();
        QTest::newRow("microsoft fails") << "microsoft" << "throw" << failed << "Sign in failed. Please try again." << QByteArray();
    }
    // Scripts one provider, starts its flow and compares the outcome with the row. For "cancel"
    // neither throws nor result is set, and the fake's missing result is what stands for a closed
    // browser.
    void providerFlows()
    {
        QFETCH(QString, provider);
        QFETCH(QString, script);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QByteArray, sent);
        CubitRig rig;
        const bool google = provider == "google";
        if (google) {
            rig.google.flow.throws = script == "throw";
            if (script == "result" || script == "empty token")
                rig.google.flow.result = GoogleAccount{kDemo, script == "result" ? "g-access" : ""};
            rig.cubit->signInWithGoogle();
        } else {
            rig.microsoft.flow.throws = script == "throw";
            if (script == "result")
                rig.microsoft.flow.result = MicrosoftAuthResult{"ms-code", QString(86, 'V')};
            rig.cubit->signInWithMicrosoft();
        }
        rig.settle();
        const LoginState &s = rig.cubit->state();
        QCOMPARE(int(s.status), status);
        QCOMPARE(s.errorText(), message);
        QCOMPARE(s.hasError(), !message.isEmpty());
        // The first emitted state must carry the flag of the provider in use, so that the progress
        // shows on the right button.
        QVERIFY(google ? rig.states.first().isGoogleLoading : rig.states.first().isMicrosoftLoading);
        QVERIFY(!rig.states.first().isAppleLoading);
        if (sent.isEmpty())
            QVERIFY(rig.requestsTo("/authentication/login").isEmpty());
        else
            QCOMPARE(rig.loginBody(), Json::parse(sent.toStdString()));
        // The attempt is logged when the flow starts, so it is there for cancelled and failed rows
        // too, unlike in the e-mail flow, whose local checks log nothing.
        QCOMPARE(rig.eventNames().first(),
                 QString(R"(login_attempt{"method":"%1","platform":"unknown"})").arg(provider));
    }

    // The dialog's "Cancel" ends a pending browser flow silently; closing the screen does too and
    // nothing is emitted afterwards.
    void cancellingAPendingFlow()
    {
        CubitRig rig;
        rig.google.flow.pending = true;
        rig.cubit->signInWithGoogle();
        // Waits until the flow has really begun; cancelling earlier would leave nothing pending to
        // cancel.
        QTRY_VERIFY(rig.cubit->state().isGoogleLoading);
        rig.cubit->cancelProviderSignIn();
        rig.settle();
        QCOMPARE(rig.google.flow.cancels, 1);
        // Comparing with a default state shows that the cancel left neither a message nor a flag
        // behind.
        QCOMPARE(rig.cubit->state(), LoginState{});

        // The same cubit goes on to a second flow, which also shows that a cancelled one does not
        // block the next. close() has to come last, as it ends the cubit's use.
        rig.microsoft.flow.pending = true;
        rig.cubit->signInWithMicrosoft();
        QTRY_VERIFY(rig.cubit->state().isMicrosoftLoading);
        // The count is taken before close(), so a state emitted by the closing itself would be
        // noticed as well.
        const int seen = rig.states.size();
        rig.cubit->close();
        QCOMPARE(rig.microsoft.flow.cancels, 1);
        QTest::qWait(50);
        QCOMPARE(rig.states.size(), seen);
        QVERIFY(rig.service.requests().isEmpty());
    }

    // An answer that arrives after the screen closed is dropped: nothing stored, nothing emitted.
    void lateAnswerAfterClose()
    {
        CubitRig rig;
        Answer slow = Answer::json(R"({"access_token":"late","refresh_token":"r","token_type":"bearer","name":"N","email":"dana@demo.mirel.example"})");
        // The delay keeps the answer on its way while the cubit is closed. The wait of 400 ms
        // further down is twice as long, so the answer falls due within it.
        slow.delay = 200ms;
        rig.service.on("POST", "/authentication/login", slow);
        rig.cubit->signInWithEmail(kDemo, kPassword);
        // The request must have reached the service before the close. Otherwise the test could
        // pass simply because nothing had been sent.
        QTRY_COMPARE(rig.requestsTo("/authentication/login").size(), 1);
        rig.cubit->close();
        const int seen = rig.states.size();
        QTest::qWait(400);
        QCOMPARE(rig.states.size(), seen);
        QVERIFY(!rig.model->getAppToken());
        // The duties that follow a sign-in must be skipped too: pending data is not wiped for a
        // sign-in that was dropped.
        QVERIFY(rig.wipedFor.isEmpty());
    }

    // clearError returns a failure to initial and clears the message; otherwise nothing; a copy
    // that does not name the message clears it while keeping the flags.
    void clearErrorAndCopies()
    {
        CubitRig rig;
        rig.cubit->clearError();
        QVERIFY(rig.states.isEmpty());
        // "x" fails the local address check, which is a quick way to a failure state without the
        // service.
        rig.cubit->signInWithEmail("x", kPassword);
        rig.settle();
        rig.cubit->clearError();
        QCOMPARE(rig.cubit->state(), LoginState{});

        LoginState failing;
        failing.status = LoginStatus::failure;
        failing.errorMessage = QString("m");
        failing.isGoogleLoading = true;
        // Changes names only what is to differ. The Google flag is not named and stays true,
        // whereas the message is not named and is dropped, so code that wants to keep a message
        // has to pass it again.
        LoginState::Changes changes;
        changes.isEmailLoading = true;
        const LoginState copy = failing.copyWith(changes);
        QCOMPARE(copy.status, LoginStatus::failure);
        QVERIFY(!copy.errorMessage);
        QVERIFY(copy.isGoogleLoading && copy.isEmailLoading);
    }

    // Every flow, with every log category on: no password, code, verifier or token is printed.
    void logHoldsNoSecrets()
    {
        // Every category on, except the fake service's own server (it prints the headers it receives).
        LogCapture log(QStringLiteral("*.debug=true\nqt.httpserver*=false"));
        {
            // The rig lives in its own block, so that lines printed while it is torn down are
            // still captured before log.stop().
            CubitRig rig;
            // The padded password contains the real one, so the search below also finds it if the
            // refused body is logged.
            rig.cubit->signInWithEmail(kDemo, "   " + kPassword); // refused, body still sent
            rig.settle();
            rig.cubit->signInWithEmail(kDemo, kPassword);
            rig.settle();
            // Empties the list so that the next settle() waits for a state of the new flow and is
            // not satisfied by an old one.
            rig.states.clear();
            rig.google.flow.result = GoogleAccount{kDemo, "g-secret-access"};
            rig.cubit->signInWithGoogle();
            rig.settle();
            rig.states.clear();
            rig.microsoft.flow.result = MicrosoftAuthResult{"ms-secret-code", QString(86, 'Q')};
            rig.cubit->signInWithMicrosoft();
            rig.settle();
            QCOMPARE(rig.cubit->state().status, LoginStatus::success);
            // Two e-mail sign-ins, one Google and one Microsoft make 4 requests. A smaller number
            // would mean that some flow did not reach the point where its secrets are sent.
            QVERIFY(rig.requestsTo("/authentication/login").size() == 4);
        }
        log.stop();
        // Includes the tokens the fake service hands out, so the answers are covered as well as
        // the requests. The match is by substring, which finds a secret inside a longer line.
        for (const QString &secret : {kPassword, QString("g-secret-access"), QString("ms-secret-code"), QString(86, 'Q'),
                                      QString::fromLatin1(fake::kDemoAccessToken),
                                      QString::fromLatin1(fake::kDemoRefreshToken)})
            for (const QString &line : log.lines())
                QVERIFY2(!line.contains(secret), qPrintable(line));
    }
};

// Sets up a core application without a GUI, which still provides the event loop that the waits and
// the fake service need.
QTEST_GUILESS_MAIN(LoginCubitTest)
#include "test_login_cubit.moc"
