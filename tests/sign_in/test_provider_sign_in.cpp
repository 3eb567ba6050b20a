// The browser sign-in providers: the proof key, the Microsoft flow's redirect rules on a manual
// clock, and both providers end to end against the fake providers, the test playing the browser
// (it reads the address the URL facility was asked to open, fetches the fake's page and follows
// its "Continue" or "Cancel" link to the loopback listener or the link receiver). No log line may
// carry a code, a verifier, a token or a `state`.
#include "data/services/auth/google_auth_service.h"
#include "data/services/auth/microsoft_auth_service.h"
#include "data/services/auth/pkce.h"
#include "data/services/auth/sign_in_callback_hook.h"
#include "engine/engine.h"
#include "engine/facilities/link_facility.h"
#include "engine/facilities/window_facility.h"
#include "ground/config/app_configuration.h"
#include "presentation/web_view/web_view_screen.h"
#include "support/await_task.h"
#include "support/fake_url_facility.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "tools/fake_service/provider_routes.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;
using mirel::test::await;

namespace {

// A sign-in started without waiting for it; the test looks at it while it runs.
template <typename T>
struct Running {
    // An empty result means two things: the sign-in is still running, or it ended with nothing.
    // Only this flag tells them apart, so tests wait on it before they look at the result.
    bool done = false;
    std::optional<T> result;
};

// Runs the task up to its first suspension before returning, since a QCoro task starts at once.
// Tests rely on this when they read the opened address or ask isWaiting() on the very next line.
template <typename T>
std::shared_ptr<Running<T>> start(QCoro::Task<std::optional<T>> task)
{
    auto running = std::make_shared<Running<T>>();
    // The task and the shared state are passed as parameters, not captured. Parameters live in the
    // coroutine's own frame, while captures would die with this temporary lambda at the end of the
    // statement, long before a waiting sign-in resumes.
    [](QCoro::Task<std::optional<T>> t, std::shared_ptr<Running<T>> r) -> QCoro::Task<> {
        // The result is stored before the flag is raised, so a test that sees done can read the
        // final result.
        r->result = co_await std::move(t);
        r->done = true;
    }(std::move(task), running);
    // The test and the coroutine share ownership. A test that fails and returns early drops its
    // copy, and a coroutine that resumes later still writes to live memory.
    return running;
}

struct Fetched {
    // Stays 0 when no HTTP answer came, because a missing status attribute converts to 0.
    int status = 0;
    QByteArray body;
};

// One GET, as the browser would send it.
Fetched fetch(const QUrl &url)
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // Redirects are not followed, so the caller sees the status and body of exactly the address it
    // asked for.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    // The nested loop keeps this thread's events running during the wait, so a server living on
    // the same thread can still answer. A blocking wait would stall it.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Gives up after five seconds, so a server that stays silent leads to a failed comparison
    // instead of a hung run. With the loop as its context object, the timer goes away if the reply
    // comes first.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    Fetched out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return out;
}

// Keeps the order of the query and any repeated key, so comparing the list checks order and count
// as well as presence.
QStringList queryKeys(const QUrl &url)
{
    QStringList keys;
    for (const auto &[key, value] : QUrlQuery(url).queryItems())
        keys << key;
    return keys;
}

// Percent signs are fully decoded: %2F comes back as a slash and %2B as a plus. A missing key
// gives an empty string, and of a repeated key the first value is returned.
QString queryValue(const QUrl &url, const char *key)
{
    return QUrlQuery(url).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

// None of `secrets` in the captured log.
void checkLogHolds(const test::LogCapture &log, const QStringList &secrets)
{
    // Empty entries are skipped because every string contains the empty one. Callers may therefore
    // pass values that a case does not have, such as the code of a cancelled flow.
    for (const QString &secret : secrets)
        if (!secret.isEmpty())
            QVERIFY2(!log.all().contains(secret), qPrintable("the log shows a secret: " + log.all()));
    // Also rules out a whole callback address, whatever its values are. A failure here is recorded
    // but returns only from this helper, and the calling test goes on.
    QVERIFY(!log.all().contains(QLatin1String("oauth-callback?")));
}

// The fake providers on a host of their own, and the app's configuration read from the settings
// they advertise.
struct ProviderRig {
    // The rig has to outlive the services a test builds on it, as their clock callbacks refer to
    // its clock. Tests therefore declare the rig first.
    fake::FakeService host;
    fake::FakeProviders *providers = nullptr;
    test::ManualClock clock;
    std::shared_ptr<test::FakeUrlFacility> urls = std::make_shared<test::FakeUrlFacility>();
    AppConfiguration config;

    explicit ProviderRig(fake::FakeProviders::Options options = {})
    {
        // Ends the whole run. QVERIFY would merely return from the constructor and leave a rig
        // without providers or configuration.
        if (!host.start())
            qFatal("the fake providers did not start");
        providers = new fake::FakeProviders(host, std::move(options)); // owned by the host
        const auto env = providers->environment();
        for (const auto &[name, value] : env)
            qputenv(name.constData(), value.toUtf8());
        // The configuration is read from the process environment, so the variables exist just
        // around this call. Left in place, they would reach later tests such as the one for the
        // default settings.
        config = AppConfiguration::load();
        for (const auto &[name, value] : env)
            qunsetenv(name.constData());
    }
};

} // namespace

class ProviderSignInTest : public QObject {
    Q_OBJECT

    // The Microsoft flow's parts on their own: a hook fed by the test, a manual clock.
    struct MicrosoftRig {
        // Member order matters: the service takes the configuration, URL facility and hook
        // declared above it and reaches the clock through a callback. Members are destroyed in
        // reverse, so the service goes first while all of these are still alive.
        test::ManualClock clock;
        std::shared_ptr<test::FakeUrlFacility> urls = std::make_shared<test::FakeUrlFacility>();
        SignInCallbackHook hook;
        AppConfiguration config = [] {
            AppConfiguration c = AppConfiguration::fromValues({});
            c.microsoftClientId = QStringLiteral("client-1");
            return c;
        }();
        // The callback holds this rig's address, so a rig must stay where it was made and not be
        // copied or moved.
        BrowserMicrosoftAuthService service{config, urls, hook, [this]() -> Clock & { return clock; }};

        // Reads the state of the newest flow from the last opened address, and is empty before the
        // first one. A test that needs the state of an earlier flow has to save it before starting
        // the next.
        QString state() const { return urls->opened.isEmpty() ? QString() : queryValue(urls->opened.last(), "state"); }
    };

private slots:
    // --- Proof key ------------------------------------------------------------------------

    void proofKeyMatchesTheReferenceVector()
    {
        // RFC 7636, appendix B.
        const QByteArray octets = QByteArray::fromHex("7418dfb49799e0254ffa607dd8adbbba16d4254d69d6bff05b580558538"
                                                      "48d79");
        // The 32 octets are 256 bits. At six bits per base64url character that makes 43
        // characters, with no padding at the end.
        const QString verifier = pkce::verifierFromOctets(octets);
        QCOMPARE(verifier, QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"));
        // S256 hashes the verifier's ASCII text, not the octets it was made from. Hashing the
        // octets would give a different challenge and fail here.
        QCOMPARE(pkce::challengeFor(verifier), QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    }

    void newVerifiersAreUrlSafeAndNeverRepeat()
    {
        // The base64url alphabet without the padding sign: such values pass through a query or a
        // form body without percent-encoding.
        static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]+$"));
        const QString a = pkce::newVerifier();
        const QString b = pkce::newVerifier();
        for (const QString &v : {a, b}) {
            // 86 characters is the unpadded base64url length of 64 octets (512 bits, six per
            // character) and lies within the 43 to 128 that the proof key standard allows. The
            // challenge is 43 long because a SHA-256 digest has 32 octets.
            QCOMPARE(v.size(), 86);
            QVERIFY(alphabet.match(v).hasMatch());
            QCOMPARE(pkce::challengeFor(v).size(), 43);
            QVERIFY(alphabet.match(pkce::challengeFor(v)).hasMatch());
        }
        // With this many random bits an accidental match is out of the question in practice, so an
        // equal pair means the generator repeats itself.
        QVERIFY(a != b);
        QVERIFY(pkce::challengeFor(a) != pkce::challengeFor(b));
        QVERIFY(pkce::newState() != pkce::newState());
    }

    // --- Microsoft: the authorisation address ---------------------------------------------

    void microsoftAddressHasTheParametersInOrder()
    {
        MicrosoftRig rig;
        // Capturing starts before the flow does, so lines written while the address is built and
        // opened are checked too.
        test::LogCapture log;
        auto first = start(rig.service.signInWithMicrosoft());
        QCOMPARE(rig.urls->opened.size(), 1);
        const QUrl url = rig.urls->opened.last();
        QCOMPARE(url.toString(QUrl::RemoveQuery), QStringLiteral("https://login.microsoftonline.com/common/oauth2/v2.0/authorize"));
        // The lists are compared whole: a missing, additional or reordered parameter fails.
        QCOMPARE(queryKeys(url), (QStringList{"client_id", "redirect_uri", "response_type", "scope", "prompt",
                                              "code_challenge", "code_challenge_method", "state"}));
        QCOMPARE(queryValue(url, "client_id"), QStringLiteral("client-1"));
        QCOMPARE(queryValue(url, "redirect_uri"), QStringLiteral("mirel://oauth-callback"));
        QCOMPARE(queryValue(url, "response_type"), QStringLiteral("code"));
        QCOMPARE(queryValue(url, "scope"),
                 QStringLiteral("openid profile offline_access User.Read Calendars.ReadWrite Mail.ReadWrite"));
        QCOMPARE(queryValue(url, "prompt"), QStringLiteral("select_account"));
        QCOMPARE(queryValue(url, "code_challenge_method"), QStringLiteral("S256"));
        // Encoded as components: the redirect's "://" and the scope's blanks do not show raw.
        QVERIFY(url.toEncoded().contains("redirect_uri=mirel%3A%2F%2Foauth-callback&"));
        // Blanks must be written as %20. A plus sign would also stand for a blank in form
        // encoding, but not in every reader of a query.
        QVERIFY(url.toEncoded().contains("scope=openid%20profile%20"));

        // The challenge is the one of the verifier handed back, and every flow draws new ones.
        rig.hook.receive("mirel://oauth-callback?code=C1&state=" + rig.state());
        // Waits with the event loop running, since the coroutine need not resume inside receive().
        QTRY_VERIFY(first->done);
        QVERIFY(first->result);
        // The address carries only the challenge. Recomputing it from the returned verifier proves
        // that the two belong to the same flow.
        QCOMPARE(queryValue(url, "code_challenge"), pkce::challengeFor(first->result->codeVerifier));
        QCOMPARE(first->result->codeVerifier.size(), 86);

        // The same service must be able to start again after a finished flow. No redirect is sent
        // for this one, so it is cancelled below to let its coroutine end before the rig goes
        // away.
        auto second = start(rig.service.signInWithMicrosoft());
        QCOMPARE(rig.urls->opened.size(), 2);
        QVERIFY(queryValue(rig.urls->opened[1], "code_challenge") != queryValue(url, "code_challenge"));
        QVERIFY(queryValue(rig.urls->opened[1], "state") != queryValue(url, "state"));
        rig.service.cancel();
        QTRY_VERIFY(second->done);
        checkLogHolds(log, {first->result->codeVerifier, queryValue(url, "state")});
    }

    // --- Microsoft: which redirects count ---------------------------------------------------

    void microsoftRedirects_data()
    {
        // Callbacks use {state} for the flow's own `state`. `before` arrives before the flow
        // starts; `during` while it waits; then `end` ("cancel", "timeout", "" for nothing).
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("during");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("code"); // empty: the flow yields nothing
        // An empty entry is a check as well: the log must then not contain the word "Microsoft" at
        // all.
        QTest::addColumn<QString>("logged");

        const QString base = QStringLiteral("mirel://oauth-callback?");
        QTest::newRow("code") << QStringList{} << QStringList{base + "code=CODE-1&state={state}"} << "" << "CODE-1" << "";
        // The code must be decoded exactly once: %2F becomes a slash and %2B a plus. Left encoded,
        // it would not match the expected M.C5/x+y.
        QTest::newRow("encoded code") << QStringList{} << QStringList{base + "code=M.C5%2Fx%2By&state={state}"} << ""
                                      << "M.C5/x+y" << "";
        // An error outweighs a code in the same redirect, so the flow yields nothing although
        // CODE-2 is present.
        QTest::newRow("error with code") << QStringList{} << QStringList{base + "error=access_denied&code=CODE-2&state={state}"}
                                         << "" << "" << "Microsoft OAuth error: access_denied";
        // The error text comes from outside. This one decodes to a tag in angle brackets, and the
        // log must show a fixed word in its place.
        QTest::newRow("error of odd form") << QStringList{} << QStringList{base + "error=%3Cscript%3E&state={state}"} << ""
                                           << "" << "Microsoft OAuth error: (unreadable)";
        // A redirect with the right state ends the flow even without a usable code. No cancel or
        // time-out follows in this row or the next, so a flow that kept waiting would fail the
        // test.
        QTest::newRow("empty code") << QStringList{} << QStringList{base + "code=&state={state}"} << "" << "" << "";
        QTest::newRow("no code") << QStringList{} << QStringList{base + "state={state}"} << "" << "" << "";
        // A redirect that does not match is dropped and the flow goes on waiting, so the genuine
        // one after it still succeeds.
        QTest::newRow("wrong state, then ours")
            << QStringList{} << QStringList{base + "code=EVIL&state=guess", base + "code=GOOD&state={state}"} << "" << "GOOD" << "";
        QTest::newRow("no state, then ours")
            << QStringList{} << QStringList{base + "code=EVIL", base + "code=GOOD&state={state}"} << "" << "GOOD" << "";
        // The first state is the right one, yet the repetition alone disqualifies the link. A
        // reader that looked only at the first value would accept it and return EVIL.
        QTest::newRow("state twice, then ours")
            << QStringList{} << QStringList{base + "code=EVIL&state={state}&state=x", base + "code=GOOD&state={state}"}
            << "" << "GOOD" << "";
        // The query is complete and has the right state, so only the link's host part tells it
        // from a callback.
        QTest::newRow("another link kind, then ours")
            << QStringList{} << QStringList{"mirel://elsewhere?code=EVIL&state={state}", base + "code=GOOD&state={state}"}
            << "" << "GOOD" << "";
        // With no flow waiting, the link must not be stored and handed to the flow that starts
        // next.
        QTest::newRow("unsolicited before the flow")
            << QStringList{base + "code=EARLY&state=none"} << QStringList{base + "code=GOOD&state={state}"} << "" << "GOOD" << "";
        // Both links arrive without a turn of the event loop between them, so the first has to be
        // settled on receipt and not when the coroutine resumes.
        QTest::newRow("repeated: the first one counts")
            << QStringList{} << QStringList{base + "code=FIRST&state={state}", base + "code=SECOND&state={state}"} << ""
            << "FIRST" << "";
        // The late redirect is not in the table, because the test body sends one after every row.
        QTest::newRow("cancel, then a late redirect")
            << QStringList{} << QStringList{} << "cancel" << "" << "";
        QTest::newRow("time-out, then a late redirect")
            << QStringList{} << QStringList{} << "timeout" << "" << "";
        // A refused redirect neither ends the flow nor stops its time-out.
        QTest::newRow("wrong state only, then time-out")
            << QStringList{} << QStringList{base + "code=EVIL&state=guess"} << "timeout" << "" << "";
    }

    void microsoftRedirects()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, during);
        QFETCH(QString, end);
        QFETCH(QString, code);
        QFETCH(QString, logged);

        MicrosoftRig rig;
        test::LogCapture log;
        for (const QString &link : before)
            rig.hook.receive(link);
        auto running = start(rig.service.signInWithMicrosoft());
        QVERIFY(rig.service.isWaiting());
        // Saved now because the same value is needed for the redirects below, for the late one
        // after the end and for the log check.
        const QString state = rig.state();
        QVERIFY(!state.isEmpty());
        // Each link is taken by value, as replace() changes the string in place.
        for (QString link : during) {
            rig.hook.receive(link.replace(QLatin1String("{state}"), state));
            QVERIFY(!rig.hook.hasPending()); // taken at once, kept nowhere
        }
        if (end == QLatin1String("cancel")) {
            rig.service.cancel();
        } else if (end == QLatin1String("timeout")) {
            // The default time-out is 300 seconds: 299 must leave the flow waiting and one more
            // must end it. The short real wait between them gives a timer that fired too early the
            // chance to finish the coroutine and be noticed.
            rig.clock.advance(299s);
            QTest::qWait(10);
            QVERIFY(!running->done);
            rig.clock.advance(1s);
        }
        QTRY_VERIFY(running->done);
        QVERIFY(!rig.service.isWaiting());
        // No result is compared as an empty code, which is how the table writes a flow that yields
        // nothing.
        QCOMPARE(running->result ? running->result->code : QString(), code);

        // Whatever comes after the flow ended is dropped.
        rig.hook.receive("mirel://oauth-callback?code=LATE&state=" + state);
        QVERIFY(!rig.hook.hasPending());
        // Every way of ending has to stop the time-out timer. One left active could later go off
        // for a flow that is already over.
        QCOMPARE(rig.clock.activeTimers(), 0);

        if (logged.isEmpty())
            QVERIFY2(!log.all().contains(QLatin1String("Microsoft")), qPrintable(log.all()));
        else
            QVERIFY2(log.all().contains(logged), qPrintable(log.all()));
        // Codes of refused redirects are looked for as well, since a rejected link must not be
        // logged with its contents either.
        checkLogHolds(log, {state, code, QStringLiteral("EVIL"), QStringLiteral("GOOD"),
                            running->result ? running->result->codeVerifier : QString()});
    }

    void microsoftWithoutBrowserOrClientEndsAtOnce_data()
    {
        QTest::addColumn<bool>("browserAccepts");
        QTest::addColumn<QString>("clientId");
        QTest::newRow("browser refuses") << false << "client-1";
        QTest::newRow("no client id") << true << "";
    }

    // No redirect is sent and the manual clock is never moved, so the flow can finish only by
    // noticing by itself that it cannot proceed.
    void microsoftWithoutBrowserOrClientEndsAtOnce()
    {
        QFETCH(bool, browserAccepts);
        QFETCH(QString, clientId);
        MicrosoftRig rig;
        rig.urls->accept = browserAccepts;
        // A second service is built because the client id differs by row. It is declared after the
        // rig, whose hook and clock it uses, and so is destroyed first.
        BrowserMicrosoftAuthService service(
            [&] {
                AppConfiguration c = rig.config;
                c.microsoftClientId = clientId;
                return c;
            }(),
            rig.urls, rig.hook, [&rig]() -> Clock & { return rig.clock; });
        auto running = start(service.signInWithMicrosoft());
        QTRY_VERIFY(running->done);
        QVERIFY(!running->result);
        QCOMPARE(rig.clock.activeTimers(), 0);
    }

    // Starting again finishes the waiting flow with no result. The old flow's state then counts as
    // foreign, so its redirect neither completes nor disturbs the new flow.
    void aNewFlowEndsTheEarlierOne()
    {
        MicrosoftRig rig;
        auto first = start(rig.service.signInWithMicrosoft());
        // Has to be read before the second start, after which state() returns the new flow's
        // value.
        const QString firstState = rig.state();
        auto second = start(rig.service.signInWithMicrosoft());
        QTRY_VERIFY(first->done);
        QVERIFY(!first->result);
        rig.hook.receive("mirel://oauth-callback?code=OLD&state=" + firstState);
        QVERIFY(rig.service.isWaiting());
        rig.hook.receive("mirel://oauth-callback?code=NEW&state=" + rig.state());
        QTRY_VERIFY(second->done);
        QCOMPARE(second->result->code, QStringLiteral("NEW"));
    }

    // The coroutine is suspended inside the service when the service is destroyed. It must be
    // resumed with no result, or its caller would wait forever.
    void destroyingTheServiceEndsTheFlow()
    {
        MicrosoftRig rig;
        auto service = std::make_unique<BrowserMicrosoftAuthService>(rig.config, rig.urls, rig.hook,
                                                                     [&rig]() -> Clock & { return rig.clock; });
        auto running = start(service->signInWithMicrosoft());
        service.reset();
        QTRY_VERIFY(running->done);
        QVERIFY(!running->result);
        // The hook outlives the service, so a callback arriving now must not be passed to the
        // destroyed object. There is nothing to compare: the step passes by returning normally.
        rig.hook.receive("mirel://oauth-callback?code=LATE&state=x");
    }

    // --- Google, end to end through the fake provider and the loopback listener -------------

    void googleEndToEnd_data()
    {
        // Browser steps: "stray path" and "wrong state" must get an error page and leave the flow
        // waiting; "continue" and "cancel" follow the page's links. `end`: "cancel", "timeout".
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("linking");
        QTest::addColumn<QString>("fakeSecret"); // the secret the fake's token endpoint wants
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("logged");

        QTest::newRow("continue") << QStringList{"continue"} << "" << false << "" << true << "";
        // Linking differs from a plain sign-in only in the address, which gets a prompt parameter
        // at its end.
        QTest::newRow("linking asks for the account")
            << QStringList{"continue"} << "" << true << "" << true << "";
        QTest::newRow("stray requests first")
            << QStringList{"stray path", "wrong state", "continue"} << "" << false << "" << true << "";
        QTest::newRow("cancel on the page")
            << QStringList{"cancel"} << "" << false << "" << false << "Google sign-in error: the provider answered access_denied";
        // The fake demands a secret that the app does not send. The browser page still says
        // "Signed in" in this row, so that page confirms the redirect and not the token exchange
        // that follows it.
        QTest::newRow("token endpoint refuses")
            << QStringList{"continue"} << "" << false << "needed-secret" << false
            << "Google sign-in error: the token endpoint answered 401 invalid_client";
        QTest::newRow("cancel in the app") << QStringList{} << "cancel" << false << "" << false << "";
        QTest::newRow("time-out") << QStringList{"stray path"} << "timeout" << false << "" << false << "";
    }

    void googleEndToEnd()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, end);
        QFETCH(bool, linking);
        QFETCH(QString, fakeSecret);
        QFETCH(bool, signedIn);
        QFETCH(QString, logged);

        fake::FakeProviders::Options options;
        options.googleClientSecret = fakeSecret;
        ProviderRig rig(options);
        // Cleared after the rig has read the fake's settings, so the app sends no secret even in
        // the row where the fake requires one. That mismatch produces the 401.
        rig.config.googleClientSecret.clear(); // the app has none unless configured
        LoopbackGoogleAuthService service(rig.config, rig.urls, [&rig]() -> Clock & { return rig.clock; });
        test::LogCapture log;

        auto running = start(linking ? service.signInForAccountLinking() : service.signInWithGoogle());
        QCOMPARE(rig.urls->opened.size(), 1);
        const QUrl address = rig.urls->opened.last();
        QStringList keys{"client_id", "redirect_uri", "response_type", "scope", "code_challenge", "code_challenge_method", "state"};
        if (linking)
            keys << "prompt";
        QCOMPARE(queryKeys(address), keys);
        QCOMPARE(queryValue(address, "scope"), QStringLiteral("openid email profile https://www.googleapis.com/auth/calendar"));
        if (linking)
            QCOMPARE(queryValue(address, "prompt"), QStringLiteral("select_account"));
        // The listener's port is part of the redirect address, so it must be listening before the
        // browser is opened. This is also how the test learns which port to talk to.
        const QUrl redirect(queryValue(address, "redirect_uri"));
        // The numeric address is required, not a host name, which could resolve to the IPv6
        // loopback where nothing may be listening.
        QCOMPARE(redirect.host(), QStringLiteral("127.0.0.1"));
        QVERIFY(redirect.port() > 0);
        const QString state = queryValue(address, "state");

        // The browser: the provider's page, then its links.
        const Fetched page = fetch(address);
        QCOMPARE(page.status, 200);
        // Loading the page does not end the flow. Its two links lead back to the listener, and
        // following one of them is what decides.
        const QUrl proceed = fake::FakeProviders::linkOnPage(page.body, QStringLiteral("Continue"));
        const QUrl cancel = fake::FakeProviders::linkOnPage(page.body, QStringLiteral("Cancel"));
        QCOMPARE(proceed.port(), redirect.port());
        for (const QString &step : steps) {
            if (step == QLatin1String("stray path")) {
                // Browsers ask for such an icon unprompted, so a request for another path has to
                // be answered without being taken for the redirect.
                QUrl stray = redirect;
                stray.setPath(QStringLiteral("/favicon.ico"));
                QCOMPARE(fetch(stray).status, 404);
            } else if (step == QLatin1String("wrong state")) {
                // Only the state is exchanged while the real code stays in the address, so the 400
                // can come from nothing but the state.
                QUrl forged = proceed;
                QUrlQuery q(forged);
                q.removeAllQueryItems(QStringLiteral("state"));
                q.addQueryItem(QStringLiteral("state"), QStringLiteral("guess"));
                forged.setQuery(q);
                const Fetched answer = fetch(forged);
                QCOMPARE(answer.status, 400);
                QVERIFY(answer.body.contains("This address does not belong to a sign-in in progress."));
            } else {
                const Fetched answer = fetch(step == QLatin1String("continue") ? proceed : cancel);
                QCOMPARE(answer.status, 200);
                QVERIFY(answer.body.contains(step == QLatin1String("continue") ? "Signed in" : "Sign-in cancelled"));
                // The answer page stays on screen and must not repeat the state it was called
                // with.
                QVERIFY(!answer.body.contains(state.toUtf8()));
            }
            // These steps must not end the flow. The short wait lets one that ended wrongly
            // complete its coroutine before the check.
            if (step != QLatin1String("continue") && step != QLatin1String("cancel")) {
                QTest::qWait(20);
                QVERIFY(!running->done);
            }
        }
        if (end == QLatin1String("cancel")) {
            service.cancel();
        } else if (end == QLatin1String("timeout")) {
            rig.clock.advance(std::chrono::seconds(rig.config.signInTimeoutSeconds));
        }
        QTRY_VERIFY(running->done);
        QCOMPARE(bool(running->result), signedIn);
        QVERIFY(!service.isWaiting());

        // The code is taken from the page's link, so it is checked against the log even in rows
        // where the link is never followed.
        QStringList secrets{state, queryValue(proceed, "code")};
        // The result does not hand back the verifier, so it is read from the form the app posted
        // to the fake. Flows that stop before the exchange, for example by cancel, have made no
        // such request.
        const auto tokenRequests = rig.host.requestsTo(QStringLiteral("/google/token"));
        if (!tokenRequests.isEmpty())
            secrets << QUrlQuery(QString::fromLatin1(tokenRequests.last().body)).queryItemValue(QStringLiteral("code_verifier"));
        if (signedIn) {
            QCOMPARE(running->result->email, QStringLiteral("dana@demo.mirel.example"));
            // Asks the fake whose token this is, which shows that the token really came from its
            // endpoint and was issued for this account.
            QCOMPARE(rig.providers->googleAccountOf(running->result->accessToken), QStringLiteral("dana@demo.mirel.example"));
            QCOMPARE(service.signedInEmail(), QStringLiteral("dana@demo.mirel.example"));
            secrets << running->result->accessToken << QStringLiteral("fake-google-refresh");
            await(service.signOut());
            QCOMPARE(service.signedInEmail(), std::nullopt);
        }

        // The listener is gone with the flow: a replayed redirect reaches nothing.
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
        // Success here is a failed connection. A refusal normally comes at once, and one second is
        // the upper limit.
        QVERIFY(!late.waitForConnected(1000));

        // Unlike the Microsoft table, an empty entry here makes no demand on the log beyond the
        // check for secrets.
        if (!logged.isEmpty())
            QVERIFY2(log.all().contains(logged), qPrintable(log.all()));
        checkLogHolds(log, secrets);
    }

    void googleListenerRefusesOversizedAndOtherMethods_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("post") << QByteArray("POST /callback HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("405");
        QTest::newRow("garbage") << QByteArray("hello\r\n\r\n") << QByteArray("400");
        // Method and path are right, so only the length is at fault. Had the head been read to its
        // end, the missing state would have given 400 and not 431.
        QTest::newRow("oversized head") << ("GET /callback?" + QByteArray(9000, 'a') + " HTTP/1.1\r\n\r\n") << QByteArray("431");
    }

    void googleListenerRefusesOversizedAndOtherMethods()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, status);
        ProviderRig rig;
        LoopbackGoogleAuthService service(rig.config, rig.urls, [&rig]() -> Clock & { return rig.clock; });
        auto running = start(service.signInWithGoogle());
        const QUrl redirect(queryValue(rig.urls->opened.last(), "redirect_uri"));
        // A plain socket is used because QNetworkAccessManager would not send a malformed request
        // line.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
        QVERIFY(socket.waitForConnected(2000));
        socket.write(request);
        QTRY_VERIFY(socket.bytesAvailable() > 0 || socket.state() != QAbstractSocket::ConnectedState);
        // Waits for the listener to close the connection, after which the whole answer is in the
        // buffer. Data already received can still be read from a closed socket.
        QTRY_VERIFY(socket.state() != QAbstractSocket::ConnectedState);
        QVERIFY(socket.readAll().startsWith("HTTP/1.1 " + status));
        // A refused request must leave the sign-in waiting for the real redirect, which is why it
        // has to be cancelled to finish.
        QVERIFY(service.isWaiting());
        service.cancel();
        QTRY_VERIFY(running->done);
    }

    // --- The fake provider's token endpoint: what makes the end-to-end runs mean something ---

    void fakeTokenEndpointChecksTheProofKey_data()
    {
        QTest::addColumn<QString>("verifier");   // "right", "wrong" or "none"
        QTest::addColumn<QString>("redirect");   // "same" or "other"
        QTest::addColumn<bool>("twice");
        QTest::addColumn<int>("status");
        QTest::newRow("right verifier") << "right" << "same" << false << 200;
        QTest::newRow("wrong verifier") << "wrong" << "same" << false << 400;
        QTest::newRow("no verifier") << "none" << "same" << false << 400;
        QTest::newRow("other redirect") << "right" << "other" << false << 400;
        // The status belongs to the second request. The test requires 200 for the first, so the
        // 400 is due to the reuse alone.
        QTest::newRow("code used twice") << "right" << "same" << true << 400;
    }

    // Plays both the app and the browser without the sign-in service: it obtains a genuine code
    // from the authorisation page, then redeems it with at most one thing wrong, so each refusal
    // has a single cause.
    void fakeTokenEndpointChecksTheProofKey()
    {
        QFETCH(QString, verifier);
        QFETCH(QString, redirect);
        QFETCH(bool, twice);
        QFETCH(int, status);
        ProviderRig rig;
        const QString right = pkce::newVerifier();
        // Nothing has to listen here, because the code is read from the page's link and the link
        // is never followed.
        const QString redirectUri = QStringLiteral("http://127.0.0.1:9/callback");
        QUrl authorize = rig.config.googleAuthorizeUrl;
        authorize.setQuery(QUrlQuery{{"client_id", rig.providers->options().googleClientId},
                                     {"redirect_uri", redirectUri},
                                     {"response_type", "code"},
                                     {"scope", QString::fromLatin1(kGoogleScopes)},
                                     {"code_challenge", pkce::challengeFor(right)},
                                     {"code_challenge_method", "S256"},
                                     {"state", "s"}});
        const Fetched page = fetch(authorize);
        QCOMPARE(page.status, 200);
        const QString code = queryValue(fake::FakeProviders::linkOnPage(page.body, QStringLiteral("Continue")), "code");
        QVERIFY(!code.isEmpty());

        // The other redirect differs from the authorised one only in its port, 10 in place of 9,
        // and that must be enough for a refusal.
        QUrlQuery form{{"grant_type", "authorization_code"},
                       {"code", code},
                       {"redirect_uri", redirect == QLatin1String("same") ? redirectUri
                                                                          : QStringLiteral("http://127.0.0.1:10/callback")},
                       {"client_id", rig.providers->options().googleClientId}};
        // The wrong verifier is a freshly drawn, well-formed one, so it is refused for not
        // matching the challenge and not for its shape.
        if (verifier != QLatin1String("none"))
            form.addQueryItem("code_verifier", verifier == QLatin1String("right") ? right : pkce::newVerifier());
        const QByteArray body = form.toString(QUrl::FullyEncoded).toUtf8();
        // Sends the same prepared body on each call, so a second request differs from the first
        // only in coming later.
        auto post = [&] {
            QNetworkAccessManager network;
            QNetworkRequest request(rig.config.googleTokenUrl);
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            QNetworkReply *reply = network.post(request, body);
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            const int answer = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            delete reply;
            return answer;
        };
        if (twice)
            QCOMPARE(post(), 200);
        QCOMPARE(post(), status);
    }

    // --- Microsoft, end to end through an engine, the fake authority and the link receiver --

    void microsoftEndToEnd_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::newRow("continue") << "Continue";
        QTest::newRow("cancel") << "Cancel";
    }

    // The page's links use the app's own scheme and cannot be fetched over HTTP. The test hands
    // the chosen link to the link facility, as the platform would, and from there it has to reach
    // the waiting service.
    void microsoftEndToEnd()
    {
        QFETCH(QString, choice);
        ProviderRig rig;
        engine::EntryTable entries;
        engine::Engine engine(QStringLiteral("main"), QStringLiteral("main"), entries);
        auto links = std::make_shared<engine::LinkFacility>();
        // The engine is filled before the hook is installed and the service is first asked for.
        // Both are given nothing but the engine, so whatever they need must already be in it.
        engine.objects().put(std::make_unique<engine::PlatformFacilities>(engine::PlatformFacilities{{}, {}, links, rig.urls}));
        engine.objects().put(std::make_unique<AppConfiguration>(rig.config));
        // This clock is separate from the rig's and is never advanced, so no time-out can
        // interfere with the flow.
        engine.objects().put<Clock>(std::make_unique<test::ManualClock>());
        SignInCallbackHook::install(engine);
        MicrosoftAuthService &service = microsoftAuthServiceOf(engine);
        // A second lookup must give the same object. Otherwise a callback could go to a service
        // other than the one that is waiting.
        QCOMPARE(&microsoftAuthServiceOf(engine), &service);
        test::LogCapture log;

        auto running = start(service.signInWithMicrosoft());
        QCOMPARE(rig.urls->opened.size(), 1);
        const Fetched page = fetch(rig.urls->opened.last());
        QCOMPARE(page.status, 200);
        const QUrl link = fake::FakeProviders::linkOnPage(page.body, choice);
        QCOMPARE(link.scheme(), QStringLiteral("mirel"));
        // The link is passed on fully encoded, so reserved characters inside a value cannot be
        // mistaken for separators of the query.
        links->deliverSignInCallback(link.toString(QUrl::FullyEncoded));
        QTRY_VERIFY(running->done);

        const QString state = queryValue(rig.urls->opened.last(), "state");
        if (choice == QLatin1String("Cancel")) {
            QVERIFY(!running->result);
            checkLogHolds(log, {state});
            return;
        }
        QVERIFY(running->result);
        const MicrosoftAuthResult result = *running->result;
        QCOMPARE(result.code, queryValue(link, "code"));
        // The service's side redeems the code once, with this verifier only.
        QVERIFY(rig.providers->redeemMicrosoftCode(result.code, result.codeVerifier));
        // The same correct pair is refused the second time, which shows that redeeming uses the
        // code up.
        QVERIFY(!rig.providers->redeemMicrosoftCode(result.code, result.codeVerifier));
        checkLogHolds(log, {state, result.code, result.codeVerifier});

        // A fresh flow's code is refused with another verifier.
        auto again = start(service.signInWithMicrosoft());
        const Fetched second = fetch(rig.urls->opened.last());
        links->deliverSignInCallback(fake::FakeProviders::linkOnPage(second.body, QStringLiteral("Continue")).toString());
        QTRY_VERIFY(again->done);
        QVERIFY(again->result);
        // This code has not been redeemed yet, so the refusal can come only from the verifier,
        // which belongs to the first flow.
        QVERIFY(!rig.providers->redeemMicrosoftCode(again->result->code, result.codeVerifier));
    }

    // Each engine keeps one service of each kind and returns it on every lookup. Sharing them
    // between engines would let one engine's sign-in replace or cancel another's.
    void enginesHaveTheirOwnProviders()
    {
        engine::EntryTable entries;
        engine::Engine a(QStringLiteral("a"), QStringLiteral("main"), entries);
        engine::Engine b(QStringLiteral("b"), QStringLiteral("main"), entries);
        for (engine::Engine *e : {&a, &b})
            e->objects().put(std::make_unique<AppConfiguration>(AppConfiguration::fromValues({})));
        QVERIFY(&googleAuthServiceOf(a) != &googleAuthServiceOf(b));
        QVERIFY(&microsoftAuthServiceOf(a) != &microsoftAuthServiceOf(b));
        QCOMPARE(&googleAuthServiceOf(a), &googleAuthServiceOf(a));
    }

    // --- Settings -----------------------------------------------------------------------------

    void providerSettings_data()
    {
        // An empty name means that no variable is set, so the row checks the built-in default.
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // "!" when loading must fail

        QTest::newRow("authority default") << QByteArray() << "" << "https://login.microsoftonline.com/";
        // The missing final slash is added, so paths can be appended to the authority in one way
        // whichever form was set.
        QTest::newRow("authority https") << QByteArray("MIREL_MICROSOFT_AUTHORITY") << "https://login.example.org" << "https://login.example.org/";
        // Plain HTTP is accepted for a loopback host, which the fake providers need. The next row
        // shows the same scheme refused for a remote host.
        QTest::newRow("authority loopback http") << QByteArray("MIREL_MICROSOFT_AUTHORITY") << "http://127.0.0.1:9/" << "http://127.0.0.1:9/";
        QTest::newRow("authority remote http") << QByteArray("MIREL_MICROSOFT_AUTHORITY") << "http://login.example.org/" << "!";
        QTest::newRow("google authorize remote http") << QByteArray("MIREL_GOOGLE_AUTHORIZE_URL") << "http://accounts.example.org/auth" << "!";
        QTest::newRow("google token loopback") << QByteArray("MIREL_GOOGLE_TOKEN_URL") << "http://localhost:8/token" << "http://localhost:8/token";
        QTest::newRow("google token not an address") << QByteArray("MIREL_GOOGLE_TOKEN_URL") << "token" << "!";
        QTest::newRow("time-out default") << QByteArray() << "" << "300";
        QTest::newRow("time-out set") << QByteArray("MIREL_SIGN_IN_TIMEOUT_S") << "5" << "5";
        // Zero is rejected and not read as "no limit", so it cannot be used to switch the time-out
        // off.
        QTest::newRow("time-out zero") << QByteArray("MIREL_SIGN_IN_TIMEOUT_S") << "0" << "!";
        QTest::newRow("time-out text") << QByteArray("MIREL_SIGN_IN_TIMEOUT_S") << "soon" << "!";
    }

    void providerSettings()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        if (!variable.isEmpty())
            qputenv(variable.constData(), value.toUtf8());
        // Runs on every way out, including the early return below and a failed check. A variable
        // left set would change the outcome of later rows.
        auto cleanup = qScopeGuard([&] {
            if (!variable.isEmpty())
                qunsetenv(variable.constData());
        });
        if (expected == QLatin1String("!")) {
            // A bad value has to stop loading. Falling back to the default silently would hide the
            // mistake.
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AppConfiguration::load());
            return;
        }
        const AppConfiguration c = AppConfiguration::load();
        // The start of the row's name chooses which setting is compared, so renaming a row can
        // change what it tests. Names with neither prefix are compared with the time-out in
        // seconds, unless they expect a failure and have already returned.
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        if (name.startsWith(QLatin1String("authority")))
            QCOMPARE(c.microsoftAuthority.toString(), expected);
        else if (name.startsWith(QLatin1String("google token")))
            QCOMPARE(c.googleTokenUrl.toString(), expected);
        else
            QCOMPARE(QString::number(c.signInTimeout().count()), expected);
    }

    // --- The web page screen --------------------------------------------------------------

    void webPageOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://mirel.example/privacy" << true;
        QTest::newRow("http") << "http://mirel.example/privacy" << true;
        // Blanks at either end are tolerated, and the address still opens.
        QTest::newRow("blanks around") << "  https://mirel.example/privacy " << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("mail") << "mailto:someone@mirel.example" << false;
        // The real host is the part after the at sign, while the familiar name before it is only
        // user info. Such an address is refused although its scheme is allowed.
        QTest::newRow("user info") << "https://mirel.example@evil.example/" << false;
        // The scheme is right but the host is empty, so the scheme alone does not decide.
        QTest::newRow("no host") << "https:///privacy" << false;
        QTest::newRow("not an address") << "privacy policy" << false;
    }

    void webPageOpensOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        test::FakeUrlFacility urls;
        QCOMPARE(WebViewScreen(address, QStringLiteral("Privacy")).open(&urls), opens);
        // A refused address must not reach the facility at all, and an accepted one must reach it
        // exactly once.
        QCOMPARE(urls.opened.size(), opens ? 1 : 0);
        // Without a facility the answer is false even for an address that would otherwise open,
        // and the null pointer must not be used.
        QVERIFY(!WebViewScreen(address, QStringLiteral("Privacy")).open(static_cast<engine::UrlFacility *>(nullptr)));
    }
};

// Supplies main() with an application object, which the sockets, timers and event loops above
// need. The moc file is included after it because the test class, with its Q_OBJECT, is defined in
// this source file and not in a header.
QTEST_MAIN(ProviderSignInTest)
#include "test_provider_sign_in.moc"
