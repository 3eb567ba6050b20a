// Registration and the one-time code check: both cubits against the fake service, the screens'
// view models with recorded outside effects and a manual clock, the whole way from the form to a
// signed-in account, and both pages offscreen.
#include "ground/utils/validators.h"
#include "presentation/auth/otp_verification_screen.h"
#include "presentation/auth/registration_screen.h"
#include "presentation/onboarding/onboarding_option_data.h"
#include "screen_rig.h"
#include "support/log_capture.h"

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

// kDemo is an address the fake service already holds, so registering it is refused while a
// password reset for it works. kPending can be registered, and a registration for it is also
// already waiting for its code, so the code tests can verify or resend without registering first.
const QString kDemo = QString::fromLatin1(fake::kDemoEmail);
const QString kPending = QString::fromLatin1(fake::kDemoPendingEmail);
const QString kCode = QString::fromLatin1(fake::kDemoOtp);
// Satisfies validatePassword. Several checks repeat its text as a literal: the body sent in
// registrationChecks, the "Pass-word" search in the log, and the twelve bullets counted on the
// page. A new value has to be carried over to those places.
const QString kStrong = QStringLiteral("Pass-word-1!");

// Adds to ScreenRig the makers of the two cubits and the readers of what they sent and logged. The
// cubits are handed pointers and references into the rig, so a test declares the rig first and it
// is destroyed last.
struct FlowRig : ScreenRig {

    // With no repository given, the cubit uses the rig's own, whose requests reach the fake
    // service and show up in requestsTo(). A repository passed in must outlive the cubit, so tests
    // declare it before the cubit.
    std::unique_ptr<RegistrationCubit> registration(AuthRepository *repo = nullptr)
    {
        return std::make_unique<RegistrationCubit>(repo ? *repo : *repository, &analytics, sink());
    }
    std::unique_ptr<OtpVerificationCubit> otp(const QString &email, OtpPurpose purpose, AuthRepository *repo = nullptr)
    {
        // A copy, so dropping the analytics below leaves the services the rig gives to others
        // untouched. codeCheck depends on it when it looks for no "property platform" line after a
        // sign-in.
        SignInServices s = services();
        s.analytics = nullptr; // as the app's cubit: no user property
        return std::make_unique<OtpVerificationCubit>(email, purpose, repo ? *repo : *repository, s, sink());
    }
    // The analytics events as "name{parameters}".
    QStringList eventLines() const
    {
        QStringList lines;
        // An event without parameters reads as its name followed by {}, a user property as
        // "property " and its name, and other record types leave no line. The lines keep the order
        // of the records, so a test can compare the whole list and rule out extra events at once.
        for (const AnalyticsRecord &r : const_cast<FlowRig *>(this)->events().records())
            if (r.type == AnalyticsRecord::Type::event)
                lines << r.name + QString::fromStdString(r.parameters.value_or(Json::object()).dump());
            else if (r.type == AnalyticsRecord::Type::userProperty)
                lines << "property " + r.name;
        return lines;
    }
    Json lastBody(const char *path) const
    {
        // With nothing sent the result is a null Json, which equals none of the expected objects.
        // The comparison then fails with a readable message instead of last() being called on an
        // empty list.
        const auto sent = requestsTo(path);
        return sent.isEmpty() ? Json() : Json::parse(sent.last().body.toStdString());
    }
};

// Builds the expected form of an eventLines() entry. Both sides go through dump(), so the
// parameters are compared as text without either side caring how the object was written down.
QString line(const char *name, const Json &parameters) { return QString::fromLatin1(name) + QString::fromStdString(parameters.dump()); }

// Waits for a cubit to finish its request. The short wait first lets the call get under way, since
// a status that has not yet become loading would end the polling at once. Only loading counts as
// busy: a resend passes through the resending status instead, so the resend tests poll for their
// final status themselves. On a timeout the macro returns from this helper alone, and the caller
// goes on to its own checks.
template <class Cubit>
void settle(Cubit &cubit)
{
    QTest::qWait(10);
    QTRY_VERIFY_WITH_TIMEOUT(cubit.state().status != decltype(cubit.state().status)::loading, 5000);
}

} // namespace

// Qt Test runs each private slot as a test; a slot named X_data fills a table, and X then runs
// once per row, reading the columns by name through QFETCH. Rigs are built inside the test
// functions, so accounts, requests and events do not carry over from one row to the next.
class RegistrationOtpTest : public QObject {
    Q_OBJECT
private slots:
    // ---- the registration cubit ----

    // The names, then the address, are checked before anything is sent; what is sent is trimmed
    // except the password.
    void registrationChecks_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message"); // empty: sent
        QTest::newRow("no first name") << "" << "Ng" << kPending << RegistrationCubit::kEmptyName;
        QTest::newRow("blank last name") << "Ana" << "   " << kPending << RegistrationCubit::kEmptyName;
        // Both rules are broken here, and the name message has to win. This row is the one that
        // fixes the order of the two checks.
        QTest::newRow("names before the address") << "" << "" << "nope" << RegistrationCubit::kEmptyName;
        QTest::newRow("not an address") << "Ana" << "Ng" << "ana@" << RegistrationCubit::kInvalidEmail;
        // The tab and the spaces go before the names are joined: " Ana " and "\tNg " are sent as
        // the single field "Ana Ng".
        QTest::newRow("blanks trimmed") << " Ana " << "\tNg " << "  new@demo.mirel.example " << QString();
    }
    void registrationChecks()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, email);
        QFETCH(QString, message);
        FlowRig rig;
        auto cubit = rig.registration();
        QList<RegistrationState> states;
        // Connected before the call, so a state emitted directly inside registerWithEmail() is
        // recorded as well.
        connect(cubit.get(), &StateHolderBase::stateChanged, [&] { states << cubit->state(); });
        // The added leading blank must arrive in the body unchanged, as " Pass-word-1!". A blank
        // can be a deliberate part of a password, and trimming it would store a different one from
        // what the user typed.
        cubit->registerWithEmail(first, last, email, " " + kStrong);
        settle(*cubit);
        const auto sent = rig.requestsTo("/authentication/register");
        if (!message.isEmpty()) {
            // A failed local check emits the failure alone, without a loading state before it. It
            // also stops ahead of the analytics, so an attempt is counted only once the input has
            // passed.
            QCOMPARE(states.size(), 1);
            QCOMPARE(cubit->state().status, RegistrationStatus::failure);
            QCOMPARE(cubit->state().errorText(), message);
            QVERIFY(sent.isEmpty());
            QVERIFY(rig.eventLines().isEmpty());
            return;
        }
        QCOMPARE(sent.size(), 1);
        QCOMPARE(rig.lastBody("/authentication/register"),
                 Json({{"email", "new@demo.mirel.example"}, {"password", " Pass-word-1!"}, {"name", "Ana Ng"}}));
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.first().status, RegistrationStatus::loading);
        QVERIFY(states.first().isRegisterLoading);
        QCOMPARE(cubit->state().status, RegistrationStatus::success);
        QVERIFY(!cubit->state().isRegisterLoading);
        QCOMPARE(cubit->state().registeredEmailText(), QString("new@demo.mirel.example"));
        // Attempt and success carry the same two parameters, and neither the address nor the
        // password is among them.
        const Json ok{{"method", "email"}, {"platform", "unknown"}};
        QCOMPARE(rig.eventLines(), (QStringList{line("registration_attempt", ok), line("registration_success", ok)}));
    }

    // The user text of a refusal: the exception's message, else by kind.
    void registrationFailureTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        using K = ApiException::Kind;
        QTest::newRow("bad request, server text") << int(K::badRequest) << "Weak password" << "Weak password";
        // The kind matters only when the message is empty: a bad request is then taken to mean
        // that the address is registered, while a server error gets the general text. In the last
        // row the kind is network, and its message is shown as it is.
        QTest::newRow("bad request, no text") << int(K::badRequest) << "" << RegistrationCubit::kAlreadyRegistered;
        QTest::newRow("server, no text") << int(K::server) << "" << RegistrationCubit::kRegistrationFailed;
        QTest::newRow("network, text") << int(K::network) << "No internet connection" << "No internet connection";
    }
    void registrationFailureTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        FlowRig rig;
        // Hands the cubit a chosen exception, so these rows test the choice of text alone. How an
        // HTTP answer becomes such an exception is covered by serviceRefusalTexts.
        FailingRepository failing(*rig.client, ApiException(ApiException::Kind(kind), message));
        auto cubit = rig.registration(&failing);
        cubit->registerWithEmail("Ana", "Ng", kPending, kStrong);
        settle(*cubit);
        QCOMPARE(cubit->state().status, RegistrationStatus::failure);
        QCOMPARE(cubit->state().errorText(), shown);
        QVERIFY(!cubit->state().isRegisterLoading);
        // The event reports the text the user saw, not the raw message, which may be empty. Unlike
        // the attempt and success events, it has no platform parameter.
        QCOMPARE(rig.eventLines().last(),
                 line("registration_failure", {{"method", "email"}, {"error_message", shown.toStdString()}}));
        // No address was registered before the failure, so clearing the error leads all the way
        // back to the default state. After a success the address would remain, as copyRules shows.
        cubit->clearError();
        QCOMPARE(cubit->state(), RegistrationState{});
    }

    // Each copy names its status, drops the message unless it names one, and keeps the rest.
    void copyRules()
    {
        RegistrationState r;
        r = r.copyWith({RegistrationStatus::success, {}, QString("a@b.co"), true});
        r = r.copyWith({RegistrationStatus::failure, QString("x"), {}, {}});
        QCOMPARE(r.registeredEmailText(), QString("a@b.co"));
        QVERIFY(r.isRegisterLoading);
        // Here false is a given value, not an absent one, so the flag really changes. The message
        // "x" goes because this copy names none.
        r = r.copyWith({RegistrationStatus::initial, {}, {}, false});
        QVERIFY(!r.hasError());
        QCOMPARE(r.registeredEmailText(), QString("a@b.co"));

        OtpVerificationState o;
        // The address is not an argument of copyWith, so it is set directly and every later copy
        // has to carry it along.
        o.email = "a@b.co";
        o = o.copyWith({OtpVerificationStatus::success, {}, QString("t")});
        o = o.copyWith({OtpVerificationStatus::failure, QString("x"), {}});
        // The token "t" came with the first copy and must outlast both a failure and a resend,
        // neither of which names one. The message "x" must not.
        o = o.copyWith({OtpVerificationStatus::resending, {}, {}});
        QCOMPARE(o.email, QString("a@b.co"));
        QCOMPARE(o.resetToken, std::optional<QString>("t"));
        QVERIFY(!o.hasError());
    }

    // ---- the registration screen ----

    // Submitting checks the password rule, then the match, then asks the notice, and only then
    // hands the form to the cubit, whose own checks come last.
    void registrationSubmitOrder_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("agree");
        QTest::addColumn<int>("notices");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("sent");
        const QString pending = kPending;
        // The expected text is taken from validatePassword itself, so rewording the rule needs no
        // change here. The dereference requires that the rule refuses the password: for an
        // accepted one there would be no text to read.
        QTest::newRow("weak password") << "Ana" << pending << "short" << "short" << true << 0
                                       << QStringList{*validatePassword("short")} << 0;
        QTest::newRow("no digit") << "Ana" << pending << "Password-x" << "Password-x" << true << 0
                                  << QStringList{*validatePassword("Password-x")} << 0;
        // The password is weak and the confirmation differs, yet one error is expected. The
        // strength check ends the submission before the two are compared.
        QTest::newRow("weak and different") << "Ana" << pending << "short" << "other" << true << 0
                                            << QStringList{*validatePassword("short")} << 0;
        QTest::newRow("mismatch") << "Ana" << pending << kStrong << kStrong + "2" << true << 0
                                  << QStringList{"Passwords do not match."} << 0;
        // Declining is not an error: the notice was shown once, and the submission ends without a
        // message or a request.
        QTest::newRow("notice declined") << "Ana" << pending << kStrong << kStrong << false << 1 << QStringList{} << 0;
        // The empty name gets past the password checks and the notice because the screen leaves it
        // to the cubit. That is why the notice count is 1 although nothing is sent.
        QTest::newRow("empty name after the notice") << "" << pending << kStrong << kStrong << true << 1
                                                     << QStringList{RegistrationCubit::kEmptyName} << 0;
        QTest::newRow("bad address after the notice") << "Ana" << "ana@" << kStrong << kStrong << true << 1
                                                       << QStringList{RegistrationCubit::kInvalidEmail} << 0;
        // The one row where a request is sent and an error still follows, which separates "sent"
        // from "succeeded" in the navigation check below.
        QTest::newRow("server refusal") << "Ana" << kDemo << kStrong << kStrong << true << 1
                                        << QStringList{"Email already registered"} << 1;
        QTest::newRow("sent") << "Ana" << pending << kStrong << kStrong << true << 1 << QStringList{} << 1;
    }
    void registrationSubmitOrder()
    {
        QFETCH(QString, first);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, agree);
        QFETCH(int, notices);
        QFETCH(QStringList, errors);
        QFETCH(int, sent);
        FlowRig rig;
        // Switches on the debug output of all categories before the form exists, so anything the
        // setters or the request write is caught too. The categories of Qt's HTTP server are left
        // out, and their lines do not count in the search for the password.
        LogCapture log(QStringLiteral("*.debug=true\nqt.httpserver*=false"));
        rig.consent = agree;
        RegistrationScreenModel form(rig.registration(), rig.ports());
        form.setFirstName(first);
        form.setLastName("Ng");
        form.setEmail(email);
        form.setPassword(password);
        form.setConfirmation(confirmation);
        form.submitFromKeyboard(); // "done": whatever the form's validity
        // Right after the call loading() may still be false, so polling alone could end before the
        // notice or the request has begun. The second wait gives the reactions to the final state,
        // an error or a navigation, time to run before they are counted.
        QTest::qWait(20);
        QTRY_VERIFY(!form.loading());
        QTest::qWait(20);
        QCOMPARE(rig.noticesShown, notices);
        QCOMPARE(rig.errors, errors);
        QCOMPARE(rig.requestsTo("/authentication/register").size(), sent);
        // The form stays as typed; a shown failure is cleared.
        QCOMPARE(form.password(), password);
        QCOMPARE(form.confirmation(), confirmation);
        QVERIFY(form.cubit().state().status != RegistrationStatus::failure);
        // One navigation is expected only for a request that was accepted. For "server refusal"
        // sent is 1 but errors is not empty, which gives 0.
        QCOMPARE(rig.navigations.size(), sent && errors.isEmpty() ? 1 : 0);
        // Searches for the beginning that kStrong shares with kStrong + "2", so a logged password
        // or confirmation is found in either form.
        QVERIFY(!log.all().contains("Pass-word"));
    }

    // The button: enabled only for a valid form while nothing runs; its colour follows.
    void registrationButton_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("valid");
        // Blanks around the address do not make the form invalid, as they are trimmed before
        // sending. The last row shows the opposite for the confirmation: it is compared exactly,
        // and one trailing blank is a mismatch.
        QTest::newRow("valid") << "Ana" << " " + kPending + " " << kStrong << kStrong << true;
        QTest::newRow("blank name") << "  " << kPending << kStrong << kStrong << false;
        QTest::newRow("bad address") << "Ana" << "ana@x" << kStrong << kStrong << false;
        QTest::newRow("weak password") << "Ana" << kPending << "password" << "password" << false;
        QTest::newRow("no confirmation") << "Ana" << kPending << kStrong << "" << false;
        QTest::newRow("confirmation differs by a blank") << "Ana" << kPending << kStrong << kStrong + " " << false;
    }
    void registrationButton()
    {
        QFETCH(QString, first);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, valid);
        FlowRig rig;
        // The delay of 100 ms keeps the request open long enough to observe the loading state and
        // to submit again during it. The answer has to be in place before the form is submitted.
        rig.service.on("POST", "/authentication/register",
                       [] { auto a = fake::Answer::json(R"({"email":"x@y.co"})"); a.delay = 100ms; return a; }());
        RegistrationScreenModel form(rig.registration(), rig.ports());
        form.setFirstName(first);
        form.setLastName("Ng");
        form.setEmail(email);
        form.setPassword(password);
        form.setConfirmation(confirmation);
        const QColor dark(0x15, 0x27, 0x2D);
        // QColor stores 16 bits per channel and compares them exactly. An alpha given as the 8-bit
        // value 179 would be about 0.702 and not equal to 0.7, so the expected grey is built from
        // fractions.
        const QColor grey = QColor::fromRgbF(0xD0 / 255.0, 0xD2 / 255.0, 0xD8 / 255.0, 0.7);
        QCOMPARE(form.formValid(), valid);
        QCOMPARE(form.canSubmit(), valid);
        QCOMPARE(form.buttonColor(), valid ? dark : grey);
        // The button's path ignores an invalid form completely, without even showing the notice.
        // submitFromKeyboard() differs here: it goes on to the checks and reports what is wrong.
        form.submit();
        if (!valid) {
            QTest::qWait(20);
            QCOMPARE(rig.noticesShown, 0);
            return;
        }
        QTRY_VERIFY(form.loading());
        QVERIFY(!form.canSubmit());
        QCOMPARE(form.buttonColor(), grey);
        // While a request runs, both ways of submitting must do nothing. The count of one request
        // at the end proves it for the two calls together.
        form.submit();
        form.submitFromKeyboard();
        QTRY_VERIFY(!form.loading());
        QCOMPARE(rig.requestsTo("/authentication/register").size(), 1);
    }

    // Success opens the code check for the registered address (or the typed one when the answer
    // has none), encoded; "Log In" replaces the page; the view is logged once.
    void registrationReactions_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: the fake's own
        QTest::addColumn<QString>("route");
        // The typed address has capitals and blanks around it, and the fake answers with it in
        // lower case, so this row shows that the answer wins. In the query "+" must become %2B,
        // because a bare plus is commonly read back as a space.
        QTest::newRow("answer's address") << QByteArray() << "/verify-otp?email=new%2Bme%40demo.mirel.example";
        // Without an address in the answer the typed one is used: trimmed, but with its capitals
        // kept, hence New%2BMe here.
        QTest::newRow("answer without address") << QByteArray(R"({"message":"sent"})")
                                                << "/verify-otp?email=New%2BMe%40demo.mirel.example";
    }
    void registrationReactions()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, route);
        FlowRig rig;
        if (!answer.isEmpty())
            rig.service.on("POST", "/authentication/register", fake::Answer::json(answer));
        RegistrationScreenModel form(rig.registration(), rig.ports());
        // The view is logged by the constructor, before any input. Comparing the whole list also
        // shows that it was logged just once.
        QCOMPARE(rig.viewed, QStringList{"registration_screen_viewed"});
        QVERIFY(form.hidePassword() && form.hideConfirmation());
        // Each field has its own eye: revealing the confirmation leaves the password hidden.
        form.toggleConfirmationVisibility();
        QVERIFY(form.hidePassword() && !form.hideConfirmation());
        form.setFirstName("Ana");
        form.setLastName("Ng");
        form.setEmail(" New+Me@demo.mirel.example ");
        form.setPassword(kStrong);
        form.setConfirmation(kStrong);
        form.submit();
        QTRY_COMPARE(rig.navigations, QStringList{"push " + route});
        form.logIn();
        QCOMPARE(rig.navigations.last(), QString("replace /login"));
        QVERIFY(rig.errors.isEmpty());
    }

    // ---- the code cubit ----

    // Both purposes against the fake: the body, the outcome, what is stored.
    void codeCheck_data()
    {
        QTest::addColumn<bool>("forgot");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("answer"); // empty: the fake's own
        QTest::addColumn<QString>("message");   // empty: success
        QTest::addColumn<QString>("token");     // for a reset: "*" any non-empty token
        // The code is blank, not strictly empty. It is trimmed first and then refused locally, so
        // no request is made.
        QTest::newRow("empty code") << false << kPending << "  " << QByteArray() << OtpVerificationCubit::kEmptyCode << "";
        QTest::newRow("registration") << false << kPending << " " + kCode + " " << QByteArray() << "" << "";
        QTest::newRow("registration, wrong code") << false << kPending << "000000" << QByteArray()
                                                  << "Invalid or expired code" << "";
        QTest::newRow("reset") << true << kDemo << kCode << QByteArray() << "" << "*";
        // A reset answer without a token still counts as success. The state then holds an empty
        // token rather than none, and the screen moves on with it, as codeScreenSuccess shows.
        QTest::newRow("reset answer without token") << true << kDemo << kCode << QByteArray(R"({"message":"ok"})") << ""
                                                    << "";
        QTest::newRow("reset, wrong code") << true << kDemo << "999999" << QByteArray() << "Invalid or expired code" << "";
    }
    void codeCheck()
    {
        QFETCH(bool, forgot);
        QFETCH(QString, email);
        QFETCH(QString, code);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        QFETCH(QString, token);
        FlowRig rig;
        LogCapture log(QStringLiteral("*.debug=true\nqt.httpserver*=false"));
        const char *path = forgot ? "/authentication/verify-forgot-password-otp" : "/authentication/verify-otp";
        if (!answer.isEmpty())
            rig.service.on("POST", path, fake::Answer::json(answer));
        auto cubit = rig.otp(email, forgot ? OtpPurpose::forgotPassword : OtpPurpose::registration);
        QList<OtpVerificationState> states;
        // The list tells the two ways of ending apart: a blank code gives one state, the failure,
        // while a sent one passes through loading first.
        connect(cubit.get(), &StateHolderBase::stateChanged, [&] { states << cubit->state(); });
        cubit->verifyOtp(code);
        settle(*cubit);
        const auto sent = rig.requestsTo(path);
        if (code.trimmed().isEmpty()) {
            QVERIFY(sent.isEmpty());
            QCOMPARE(states.size(), 1);
        } else {
            QCOMPARE(rig.lastBody(path), Json({{"email", email.toStdString()}, {"otp", code.trimmed().toStdString()}}));
            QCOMPARE(states.first().status, OtpVerificationStatus::loading);
        }
        const OtpVerificationState &end = cubit->state();
        QCOMPARE(end.email, email);
        QCOMPARE(end.errorText(), message);
        QCOMPARE(end.status, message.isEmpty() ? OtpVerificationStatus::success : OtpVerificationStatus::failure);
        // Only a registration code signs the user in. A reset code yields a token for the next
        // page and must leave the model signed out.
        const bool signedIn = !forgot && message.isEmpty();
        QCOMPARE(rig.model->isLoggedIn(), signedIn);
        if (signedIn) {
            QCOMPARE(rig.model->getUser()->email, std::optional<QString>(email));
            QVERIFY(!rig.eventLines().contains("property platform"));
        }
        if (forgot && message.isEmpty()) {
            QVERIFY(end.resetToken.has_value());
            QCOMPARE(end.resetToken->isEmpty(), token.isEmpty());
            // The token allows a password change, so it must not reach the log. An empty token is
            // left out of the check because contains() with an empty string is true for any text.
            if (!token.isEmpty())
                QVERIFY(!log.all().contains(*end.resetToken));
        }
        // The one-time code must stay out of the log as well. The second half excuses the blank
        // row, whose trimmed code is empty and would be "found" anywhere.
        QVERIFY(!log.all().contains(code.trimmed()) || code.trimmed().isEmpty());
        if (!message.isEmpty()) {
            cubit->clearError();
            QCOMPARE(cubit->state().status, OtpVerificationStatus::initial);
            QVERIFY(!cubit->state().hasError());
        }
    }

    void codeFailureTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        using K = ApiException::Kind;
        QTest::newRow("text") << int(K::badRequest) << "Code expired" << "Code expired";
        // Unlike registration, this cubit does not tell kinds apart: a bad request and a network
        // failure without a text both end in the same message.
        QTest::newRow("bad request, no text") << int(K::badRequest) << "" << OtpVerificationCubit::kVerificationFailed;
        QTest::newRow("network, no text") << int(K::network) << "" << OtpVerificationCubit::kVerificationFailed;
    }
    void codeFailureTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        FlowRig rig;
        FailingRepository failing(*rig.client, ApiException(ApiException::Kind(kind), message));
        for (OtpPurpose purpose : {OtpPurpose::registration, OtpPurpose::forgotPassword}) {
            auto cubit = rig.otp(kPending, purpose, &failing);
            cubit->verifyOtp(kCode);
            QTRY_COMPARE(cubit->state().status, OtpVerificationStatus::failure);
            QCOMPARE(cubit->state().errorText(), shown);
            // Clearing is needed before the resend. The status is still failure from the
            // verification, and the polling below could otherwise pass on that old state before
            // the resend has done anything.
            cubit->clearError();
            cubit->resendOtp();
            QTRY_COMPARE(cubit->state().status, OtpVerificationStatus::failure);
            QCOMPARE(cubit->state().errorText(), shown);
        }
    }

    // Refusals as the service sends them, for registration and both code requests of each
    // purpose: the service's own text when the answer carries one, else the screen's text for the
    // case, never the client's generic text for the status.
    void serviceRefusalTexts_data()
    {
        QTest::addColumn<QString>("flow"); // "register", "verify", "verify reset", "resend", "resend reset"
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        const QString taken = RegistrationCubit::kAlreadyRegistered, failed = RegistrationCubit::kRegistrationFailed;
        const QString unverified = OtpVerificationCubit::kVerificationFailed;
        QTest::newRow("register, detail") << "register" << 400 << QByteArray(R"({"detail":"Use a work address"})") << "Use a work address";
        // For registration 400 and 409 without a text both mean that the address is taken, while
        // 401 and 500 get the general message. The code requests use one text for every status.
        QTest::newRow("register, 400 without a body") << "register" << 400 << QByteArray() << taken;
        QTest::newRow("register, 409 without a message") << "register" << 409 << QByteArray("{}") << taken;
        QTest::newRow("register, 401 without a body") << "register" << 401 << QByteArray() << failed;
        QTest::newRow("register, 500 without a body") << "register" << 500 << QByteArray() << failed;
        QTest::newRow("verify, detail") << "verify" << 400 << QByteArray(R"({"detail":"Code expired"})") << "Code expired";
        QTest::newRow("verify, 400 without a body") << "verify" << 400 << QByteArray() << unverified;
        QTest::newRow("verify reset, 401 without a body") << "verify reset" << 401 << QByteArray() << unverified;
        // An empty detail counts as no text. Showing it as it stands would give the user a blank
        // error.
        QTest::newRow("verify reset, 500 with an empty detail") << "verify reset" << 500 << QByteArray(R"({"detail":""})") << unverified;
        QTest::newRow("resend, message") << "resend" << 429 << QByteArray(R"({"message":"Wait a minute"})") << "Wait a minute";
        QTest::newRow("resend, 429 without a body") << "resend" << 429 << QByteArray() << unverified;
        QTest::newRow("resend reset, 502 without a message") << "resend reset" << 502 << QByteArray("{}") << unverified;
    }
    void serviceRefusalTexts()
    {
        QFETCH(QString, flow);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        FlowRig rig;
        // Each flow name leads to the one path that is made to fail. The suffix "reset" also
        // selects the purpose and the address further down, so a new flow has to follow this
        // naming.
        const QHash<QString, QString> paths{{"register", "/authentication/register"},
                                            {"verify", "/authentication/verify-otp"},
                                            {"verify reset", "/authentication/verify-forgot-password-otp"},
                                            {"resend", "/authentication/resend-otp"},
                                            {"resend reset", "/authentication/forgot-password"}};
        const QString path = paths.value(flow);
        rig.service.on("POST", path, fake::Answer::failure(status, body));
        QString text;
        if (flow == "register") {
            auto cubit = rig.registration();
            cubit->registerWithEmail("Ana", "Ng", kPending, kStrong);
            settle(*cubit);
            QCOMPARE(cubit->state().status, RegistrationStatus::failure);
            text = cubit->state().errorText();
            QCOMPARE(rig.eventLines().last(),
                     line("registration_failure", {{"method", "email"}, {"error_message", shown.toStdString()}}));
        } else {
            const bool reset = flow.endsWith("reset");
            auto cubit = rig.otp(reset ? kDemo : kPending, reset ? OtpPurpose::forgotPassword : OtpPurpose::registration);
            if (flow.startsWith("verify"))
                cubit->verifyOtp(kCode);
            else
                cubit->resendOtp();
            QTRY_COMPARE(cubit->state().status, OtpVerificationStatus::failure);
            text = cubit->state().errorText();
        }
        // Exactly one request: a refusal is not repeated, not even for 500 or 502, which a client
        // might take for a passing fault. For a resend, a repeat could mean a second mail.
        QCOMPARE(rig.service.requestsTo(path).size(), 1);
        QCOMPARE(text, shown);
        QVERIFY(!rig.model->isLoggedIn());
    }

    // A new code: the registration's resend, or a new forgotten-password request.
    void resend_data()
    {
        QTest::addColumn<bool>("forgot");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("registration") << false << kPending << "/authentication/resend-otp" << "";
        // The address is well formed but no registration waits for it, so the refusal comes from
        // the fake service and not from a check in the cubit.
        QTest::newRow("registration not waiting") << false << "other@demo.mirel.example" << "/authentication/resend-otp"
                                                  << "No registration is waiting for this address";
        QTest::newRow("reset") << true << kDemo << "/authentication/forgot-password" << "";
    }
    void resend()
    {
        QFETCH(bool, forgot);
        QFETCH(QString, email);
        QFETCH(QString, path);
        QFETCH(QString, message);
        FlowRig rig;
        auto cubit = rig.otp(email, forgot ? OtpPurpose::forgotPassword : OtpPurpose::registration);
        QList<OtpVerificationStatus> seen;
        connect(cubit.get(), &StateHolderBase::stateChanged, [&] { seen << cubit->state().status; });
        cubit->resendOtp();
        // Two states are expected, resending and then the outcome. The separate resending status
        // lets the screen tell a new code request from a running verification.
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen.first(), OtpVerificationStatus::resending);
        QCOMPARE(seen.last(), message.isEmpty() ? OtpVerificationStatus::resent : OtpVerificationStatus::failure);
        QCOMPARE(cubit->state().errorText(), message);
        // Both requests carry the address alone, without the purpose: the path already says which
        // kind of code is wanted.
        QCOMPARE(rig.lastBody(path.toLatin1().constData()), Json({{"email", email.toStdString()}}));
    }

    // ---- the code screen ----

    // The sixth digit submits on its own (logged, focus dropped, button busy); a refusal is shown
    // and cleared, the boxes stay, and a new sixth digit submits again.
    void codeScreenSubmits()
    {
        FlowRig rig;
        ManualClock clock;
        // The prepared refusal is used up after one request, so the second code is judged by the
        // fake itself. The delay keeps the first request open long enough to see the busy button.
        rig.service.on("POST", "/authentication/verify-otp",
                       [] { auto a = fake::errorBody(400, "detail", "Invalid or expired code"); a.delay = 80ms; a.times = 1; return a; }());
        OtpVerificationScreenModel screen(rig.otp(kPending, OtpPurpose::registration), rig.ports(), clock);
        QCOMPARE(screen.explanation(), QString("Enter the 6-digit code sent to confirm\nit's really you."));
        screen.focusBox(0);
        const QString wrong = "123450";
        for (int i = 0; i < 5; ++i)
            screen.edit(i, wrong.mid(i, 1));
        // Five digits are not enough to verify, and each edit has moved the focus one box on, from
        // box 0 to box 5.
        QVERIFY(!screen.canVerify());
        QCOMPARE(screen.focusIndex(), 5);
        screen.edit(5, "0");
        QCOMPARE(rig.loggedEvents, QStringList{"otp_verification_attempt"});
        QCOMPARE(screen.focusIndex(), int(OtpCodeBoxes::noFocus));
        QTRY_VERIFY(screen.loading());
        QVERIFY(!screen.canVerify());
        QTRY_COMPARE(rig.errors, QStringList{"Invalid or expired code"});
        // Once the message has been shown, the model clears the failure. The digits stay, so the
        // button becomes usable again and a single wrong digit can be corrected without typing the
        // rest.
        QCOMPARE(screen.cubit().state().status, OtpVerificationStatus::initial);
        QCOMPARE(screen.digits().join(""), wrong);
        QVERIFY(screen.canVerify());

        // Emptying the last box makes the code incomplete, and filling it again is what triggers
        // the second submission. The boxes then read 123456, which the fake accepts.
        screen.edit(5, "");
        QVERIFY(!screen.canVerify());
        screen.edit(5, "6");
        QTRY_COMPARE(rig.navigations, QStringList{"go /"});
        QCOMPARE(rig.loggedEvents.size(), 2);
        QCOMPARE(rig.requestsTo("/authentication/verify-otp").size(), 2);
        QVERIFY(rig.model->isLoggedIn());
    }

    // What a verified code leads to, per purpose and destination.
    void codeScreenSuccess_data()
    {
        QTest::addColumn<bool>("forgot");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QStringList>("navigations");
        QTest::addColumn<QStringList>("handed");
        // The token itself never appears in the route, which carries a handle instead: "tok en/1"
        // is handed over separately and the page is opened with handle-1. The handles are numbered
        // by handover, so a second check gives handle-2.
        const QString reset = "push /reset-password?email=dana%40demo.mirel.example&token=handle-1";
        // The destination decides the kind of navigation: onboarding is pushed on top of this
        // page, while "/" is reached with "go". For a reset the destination stays empty, because
        // no sign-in takes place.
        QTest::newRow("registration, onboarding left")
            << false << QByteArray() << "/onboarding/preferences" << QStringList{"push /onboarding/preferences"} << QStringList{};
        QTest::newRow("registration, onboarded") << false << QByteArray() << "/" << QStringList{"go /"} << QStringList{};
        QTest::newRow("reset") << true << QByteArray(R"({"reset_token":"tok en/1"})") << "" << QStringList{reset}
                               << QStringList{"tok en/1"};
        // A missing token is handed over as an empty string and the reset page still opens,
        // matching the cubit's view of such an answer as success.
        QTest::newRow("reset without token") << true << QByteArray("{}") << "" << QStringList{reset} << QStringList{""};
    }
    void codeScreenSuccess()
    {
        QFETCH(bool, forgot);
        QFETCH(QByteArray, answer);
        QFETCH(QString, destination);
        QFETCH(QStringList, navigations);
        QFETCH(QStringList, handed);
        FlowRig rig;
        ManualClock clock;
        rig.destination = destination;
        if (!answer.isEmpty())
            rig.service.on("POST", "/authentication/verify-forgot-password-otp", fake::Answer::json(answer));
        OtpVerificationScreenModel screen(rig.otp(forgot ? kDemo : kPending,
                                                  forgot ? OtpPurpose::forgotPassword : OtpPurpose::registration),
                                          rig.ports(), clock);
        QCOMPARE(screen.explanation().contains('\n'), !forgot);
        // The sixth edit submits on its own, so verify() is not called here.
        for (int i = 0; i < 6; ++i)
            screen.edit(i, kCode.mid(i, 1));
        QTRY_COMPARE(rig.navigations, navigations);
        QCOMPARE(rig.handedTokens, handed);
        QVERIFY(rig.errors.isEmpty());

        // Back on this page (the page it opened was left): another check leads on again, with
        // the token of that check.
        if (forgot) {
            // The digits are still in the boxes, so verify() can send them again at once. The
            // prepared answer has no limit and returns the same token, which is why the handed
            // list simply doubles while the handle in the route changes.
            screen.verify();
            QTRY_COMPARE(rig.navigations.size(), 2);
            QCOMPARE(rig.navigations.last(), QString(navigations.first()).replace("handle-1", "handle-2"));
            QCOMPARE(rig.handedTokens, handed + handed);
        }
    }

    // The resend line is inert for 30 s, then asks once and waits 30 s again, whatever the
    // answer.
    void resendLine_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QStringList>("infos");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("resent") << kPending << QStringList{"Code resent successfully."} << QStringList{};
        QTest::newRow("refused") << "other@demo.mirel.example" << QStringList{}
                                 << QStringList{"No registration is waiting for this address"};
    }
    void resendLine()
    {
        QFETCH(QString, email);
        QFETCH(QStringList, infos);
        QFETCH(QStringList, errors);
        FlowRig rig;
        ManualClock clock;
        OtpVerificationScreenModel screen(rig.otp(email, OtpPurpose::registration), rig.ports(), clock);
        QSignalSpy ticks(&screen, &OtpVerificationScreenModel::countdownChanged);
        // The countdown starts when the screen is built, since a code has just been sent by then.
        // The manual clock moves it without real waiting, and the clock is declared first because
        // the screen refers to it.
        QCOMPARE(screen.secondsLeft(), 30);
        clock.advance(29s);
        QCOMPARE(screen.secondsLeft(), 1);
        // One signal per second: 29 ticks take the countdown from 30 to 1.
        QCOMPARE(ticks.size(), 29);
        // One second is left, so this call must be ignored. That shows only in the request count
        // at the end.
        screen.resend();
        QVERIFY(!screen.canResend());
        clock.advance(1s);
        QVERIFY(screen.canResend());
        QCOMPARE(screen.secondsLeft(), 0);
        // The wait restarts with the tap and not with the answer. A slow or refused request
        // therefore gives no chance to ask again early.
        screen.resend();
        QCOMPARE(screen.secondsLeft(), 30);
        QVERIFY(!screen.canResend());
        QTRY_COMPARE(rig.infos.size() + rig.errors.size(), 1);
        QCOMPARE(rig.infos, infos);
        QCOMPARE(rig.errors, errors);
        screen.resend();
        clock.advance(29s);
        screen.resend();
        QTest::qWait(20);
        // resend() was called four times: with 1 second left, at 0, straight after that, and again
        // with 1 second left. Only the call at 0 sends a request.
        QCOMPARE(rig.requestsTo("/authentication/resend-otp").size(), 1);
        clock.advance(1s);
        QVERIFY(screen.canResend());
    }

    // ---- the whole way ----

    // The form registers, the screen goes to the code check for that address, the mailed code
    // signs the new account in (token and user stored) and onboarding is chosen for it.
    void registerThenVerify()
    {
        FlowRig rig;
        ManualClock clock;
        OnboardingOptionData onboarding;
        int languageFetches = 0;
        SignInScreenPorts ports = rig.ports();
        // This closure and the one below capture locals by reference, and a coroutine reads its
        // captures through the closure. The locals are therefore declared before the two screen
        // models and outlive them.
        OnboardingLanguagesFetch fetch = [&]() -> QCoro::Task<std::optional<Json>> {
            ++languageFetches;
            co_return Json::parse(R"([{"english":"English"}])");
        };
        // Replaces the rig's fixed destination with a real choice. The user is read when the
        // destination is asked for, after the sign-in has stored it; reading it any earlier would
        // find nobody signed in.
        ports.destination = [&]() -> QCoro::Task<QString> {
            std::optional<UserDo> user = rig.model->getUser();
            const QString route = co_await destinationAfterSignIn(std::move(user), onboarding, fetch);
            co_return route;
        };
        RegistrationScreenModel form(rig.registration(), ports);
        form.setFirstName(" Lee ");
        form.setLastName("Park");
        form.setEmail("lee.park@demo.mirel.example");
        form.setPassword(kStrong);
        form.setConfirmation(kStrong);
        form.submit();
        QTRY_COMPARE(rig.navigations, QStringList{"push /verify-otp?email=lee.park%40demo.mirel.example"});
        // Registering alone does not sign anybody in; that takes the code.
        QVERIFY(!rig.model->isLoggedIn());

        // The address comes from the state the registration left behind, so the second screen
        // works with what the service confirmed and not with the text in the form.
        OtpVerificationScreenModel screen(rig.otp(form.cubit().state().registeredEmailText(), OtpPurpose::registration),
                                          ports, clock);
        for (int i = 0; i < 6; ++i)
            screen.edit(i, kCode.mid(i, 1));
        QTRY_COMPARE(rig.navigations.size(), 2);
        // The new account has no onboarding answers yet, so the choice falls on the preferences
        // page. It needs the list of languages, which is fetched once.
        QCOMPARE(rig.navigations.last(), QString("push /onboarding/preferences"));
        QVERIFY(rig.model->isLoggedIn());
        const auto user = rig.model->getUser();
        QVERIFY(user);
        QCOMPARE(user->name, std::optional<QString>("Lee Park"));
        QCOMPARE(user->email, std::optional<QString>("lee.park@demo.mirel.example"));
        QCOMPARE(languageFetches, 1);
        QVERIFY(rig.errors.isEmpty());
        QVERIFY(rig.uncaught.isEmpty());
    }

    // ---- the pages ----

    void registrationPageOffscreen()
    {
        FlowRig rig;
        KitEngine kit(QStringLiteral("registration"));
        RegistrationScreenModel form(rig.registration(), rig.ports());
        QQuickItem *page = loadAccountPage(kit, "RegistrationPage.qml", &form);
        QVERIFY2(page, qPrintable(kit.warnings()));
        // Keyboard focus exists only in an active window. Without this wait the focus checks and
        // the typed keys below would depend on timing.
        kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(kit.view()));
        QCOMPARE(textOf(kit, "registrationTitle"), QString("Create your account"));
        QQuickItem *button = kit.find("createAccountButton");
        QVERIFY(!button->isEnabled());
        // The list follows the order of the fields on the page. The loop relies on it: Return in
        // one field must lead to the next entry.
        const QList<std::pair<const char *, QString>> typed{{"firstNameField", "Ana"},
                                                            {"lastNameField", "Ng"},
                                                            {"emailField", kPending},
                                                            {"passwordField", "Pass-word-1!"},
                                                            {"confirmationField", "Pass-word-1!"}};
        kit.find("firstNameField")->forceActiveFocus();
        for (const auto &[name, text] : typed) {
            QVERIFY2(kit.find(name)->hasActiveFocus(), name); // "next" moved the focus here
            typeKeys(kit, text);
            // Return is held back on the last field because there it submits. The typed values,
            // the enabled button and the eye are checked first.
            if (QString(name) != "confirmationField")
                QTest::keyClick(kit.view(), Qt::Key_Return);
        }
        QCOMPARE(form.firstName(), QString("Ana"));
        QCOMPARE(form.email(), kPending);
        QCOMPARE(form.confirmation(), QString("Pass-word-1!"));
        QVERIFY(button->isEnabled());
        QQuickItem *confirmation = kit.find("confirmationField");
        // "Pass-word-1!" has 12 characters, so the hidden field shows 12 bullets (U+2022).
        QCOMPARE(confirmation->property("displayText").toString(), QString(12, QChar(0x2022)));
        QVERIFY(tapItem(kit, "confirmationEye"));
        QCOMPARE(confirmation->property("displayText").toString(), QString("Pass-word-1!"));
        // Echo mode 2 is TextInput.Password: revealing the confirmation did not reveal the
        // password.
        QCOMPARE(kit.find("passwordField")->property("echoMode").toInt(), 2); // still hidden

        // The key goes to the field that has the focus, so this also shows that tapping the eye
        // did not take it from the confirmation.
        QTest::keyClick(kit.view(), Qt::Key_Return); // "done" on the confirmation submits
        QTRY_COMPARE(rig.navigations, QStringList{"push /verify-otp?email=newcomer%40demo.mirel.example"});
        QCOMPARE(rig.noticesShown, 1);
        // Navigations are only recorded by the rig, so the page is still loaded after the push and
        // its link can be tapped.
        QVERIFY(tapItem(kit, "logInLink"));
        QCOMPARE(rig.navigations.last(), QString("replace /login"));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void otpPageOffscreen()
    {
        FlowRig rig;
        KitEngine kit(QStringLiteral("otp"));
        ManualClock clock;
        // The refusal is not limited to one request here, so even the code the fake would accept
        // is refused. The delay leaves time to see the progress sign.
        rig.service.on("POST", "/authentication/verify-otp",
                       [] { auto a = fake::errorBody(400, "detail", "Invalid or expired code"); a.delay = 150ms; return a; }());
        OtpVerificationScreenModel screen(rig.otp(kPending, OtpPurpose::registration), rig.ports(), clock);
        QQuickItem *page = loadAccountPage(kit, "OtpVerificationPage.qml", &screen);
        QVERIFY2(page, qPrintable(kit.warnings()));
        kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(kit.view()));
        QCOMPARE(textOf(kit, "otpTitle"), QString("Verify your identity"));
        QCOMPARE(textOf(kit, "resendSeconds"), QString("30s"));
        QVERIFY(!kit.find("resendCode")->isVisible());
        QVERIFY(!kit.find("verifyButton")->isEnabled());

        QVERIFY(tapItem(kit, "otpBox0"));
        QVERIFY(kit.find("otpBox0")->hasActiveFocus());
        // "1" fills box 0 and moves on, "a" leaves box 1 empty with the focus in it, and "2" then
        // fills box 1. The digits read "12" and box 2 has the focus.
        typeKeys(kit, "1a2"); // the letter is dropped, the focus moves on with each digit
        QCOMPARE(screen.digits().join(""), QString("12"));
        QCOMPARE(textOf(kit, "otpBox1"), QString("2"));
        QVERIFY(kit.find("otpBox2")->hasActiveFocus());
        // Box 2 is empty, so Backspace clears the "2" in box 1 and takes the focus back there. The
        // next digit typed therefore replaces it.
        QTest::keyClick(kit.view(), Qt::Key_Backspace); // empty box: clears the one before
        QCOMPARE(screen.digits().join(""), QString("1"));
        QVERIFY(kit.find("otpBox1")->hasActiveFocus());
        QCOMPARE(textOf(kit, "otpBox1"), QString(""));
        // Five digits fill boxes 1 to 5 behind the "1" still in box 0. The last one completes the
        // code and submits it without a tap on the button.
        typeKeys(kit, "23456");
        QCOMPARE(rig.loggedEvents, QStringList{"otp_verification_attempt"});
        QTRY_VERIFY(kit.find("verifyProgress")->isVisible());
        QVERIFY(!kit.find("verifyButton")->isEnabled());
        QVERIFY(!kit.find("otpBox5")->hasActiveFocus());
        QTRY_COMPARE(rig.errors, QStringList{"Invalid or expired code"});
        QVERIFY(kit.find("verifyButton")->isEnabled());

        // One step of 30 seconds ends the countdown, and the resend link takes its place. After
        // the tap the clock stands still, so the line reads "30s" again.
        clock.advance(30s);
        QTRY_VERIFY(kit.find("resendCode")->isVisible());
        QVERIFY(tapItem(kit, "resendCode"));
        QTRY_COMPARE(rig.infos, QStringList{"Code resent successfully."});
        QCOMPARE(textOf(kit, "resendSeconds"), QString("30s"));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

// Supplies main() with an application object and runs the slots. The include of the .moc file
// after it is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(RegistrationOtpTest)
#include "test_registration_otp.moc"
