// The account repository against the fake service: each operation's method, path and body on the
// wire and the record its answer reads as; which requests go without a bearer token; an answer of
// the wrong shape as a decoding failure.
#include "account_rig.h"
#include "ground/utils/network_log.h"
#include "presentation/auth/reset_token_handover.h"
#include "support/log_capture.h"

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

namespace {

// Runs one operation by name and sums up its result: "ok <kept fields>" or "<kind>: <message>".
QString run(AuthRepository &repo, const QString &op, const Json &body)
{
    // Turns either outcome into text, so that operations with different result types fit one
    // table. The inner generic lambda is instantiated once per record type.
    auto summary = [](const auto &result) -> QString {
        return result.when(
            [](const ApiException &e) { return QString::fromLatin1(e.kindName()) + ": " + e.message(); },
            [](const auto &data) {
                using T = std::decay_t<decltype(data)>;
                // The branch has to be chosen at compile time: with a plain if, both calls would
                // have to compile for each type, and a Json value has no keptFields(). Rows
                // compare the dumped text, so the order of the keys counts as well as their
                // values.
                if constexpr (std::is_same_v<T, Json>)
                    return QStringLiteral("ok ") + QString::fromStdString(data.dump());
                else
                    return QStringLiteral("ok ") + QString::fromStdString(data.keptFields().dump());
            });
    };
    if (op == "login") return summary(await(repo.login(body)));
    if (op == "register") return summary(await(repo.register_(body)));
    if (op == "verifyOtp") return summary(await(repo.verifyOtp(body)));
    if (op == "verifyForgotPasswordOtp") return summary(await(repo.verifyForgotPasswordOtp(body)));
    if (op == "resendOtp") return summary(await(repo.resendOtp(body)));
    if (op == "forgotPassword") return summary(await(repo.forgotPassword(body)));
    if (op == "resetPassword") return summary(await(repo.resetPassword(body)));
    if (op == "linkAccount") return summary(await(repo.linkAccount(body)));
    // The one operation that takes two strings instead of a body. Both keys must be present and
    // hold text: the body is const, so looking up an absent key does not create it, and get()
    // throws on another type.
    if (op == "unlinkAccount")
        return summary(await(repo.unlinkAccount(QString::fromStdString(body["account_id"].get<std::string>()),
                                                QString::fromStdString(body["provider"].get<std::string>()))));
    if (op == "requestDeletion") return summary(await(repo.requestDeletion()));
    if (op == "verifyDeletion") return summary(await(repo.verifyDeletion(body)));
    // A misspelt operation in a table ends the whole run here instead of passing as some result.
    // qFatal() does not return, which is why no return statement follows.
    qFatal("unknown operation");
}

// Shared by both tables, so signing in is tried with the same body with and without an existing
// session.
const char *kDemoLogin = R"({"method":"simple_auth","data":{"email":"dana@demo.mirel.example","password":"Demo-pass-1!"}})";

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data: the table is filled
// first, then the slot runs once per row. Each run builds its own AccountRig, so requests and
// used-up tokens do not carry over between rows.
class AuthRepositoryTest : public QObject {
    Q_OBJECT
private slots:
    void operationsOnTheWire_data()
    {
        QTest::addColumn<QString>("op");
        // An empty array stands for an operation that takes no body.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("sentKeys");
        QTest::addColumn<QString>("answer"); // a prefix of the summary

        QTest::newRow("login") << "login" << QByteArray(kDemoLogin) << QByteArray("POST") << "/authentication/login"
                               << QStringList{"method", "data"}
                               << R"(ok {"access_token":"demo-access-token","refresh_token":"demo-refresh-token","token_type":"bearer","name":"Dana Demo","email":"dana@demo.mirel.example","onboardingCompleted":true})";
        // The blanks around the password matter: the sent body is compared with this one, so
        // trimming " x " to "x" anywhere on the way would fail the row.
        QTest::newRow("register") << "register" << QByteArray(R"({"email":"a@b.example","password":" x ","name":"A B"})")
                                  << QByteArray("POST") << "/authentication/register"
                                  << QStringList{"email", "password", "name"} << R"(ok {"email":"a@b.example"})";
        QTest::newRow("code check") << "verifyOtp" << QByteArray(R"({"email":"newcomer@demo.mirel.example","otp":"123456"})")
                                    << QByteArray("POST") << "/authentication/verify-otp" << QStringList{"email", "otp"}
                                    << "ok {\"access_token\":\"demo-access-token\"";
        // The expected text stops inside the token, after "reset-", because the rest of it is not
        // fixed here. The comparison is by prefix and accepts whatever follows.
        QTest::newRow("reset code check") << "verifyForgotPasswordOtp"
                                          << QByteArray(R"({"email":"dana@demo.mirel.example","otp":"123456"})")
                                          << QByteArray("POST") << "/authentication/verify-forgot-password-otp"
                                          << QStringList{"email", "otp"} << "ok {\"reset_token\":\"reset-";
        QTest::newRow("resend code") << "resendOtp" << QByteArray(R"({"email":"newcomer@demo.mirel.example"})")
                                     << QByteArray("POST") << "/authentication/resend-otp" << QStringList{"email"}
                                     << R"(ok {"message":"Verification code sent"})";
        QTest::newRow("forgot password") << "forgotPassword" << QByteArray(R"({"email":"nobody@x.example"})")
                                         << QByteArray("POST") << "/authentication/forgot-password"
                                         << QStringList{"email"} << "ok {\"message\"";
        QTest::newRow("reset by token") << "resetPassword"
                                        << QByteArray(R"({"reset_token":"demo-reset-token","new_password":"N3w-pass!"})")
                                        << QByteArray("POST") << "/authentication/reset-password"
                                        << QStringList{"reset_token", "new_password"}
                                        << R"(ok {"message":"Password reset successfully"})";
        QTest::newRow("link") << "linkAccount" << QByteArray(R"({"method":"google","data":{"access_token":"g"}})")
                              << QByteArray("POST") << "/authentication/link-account" << QStringList{"method", "data"}
                              << "ok {}";
        // "Google" has to arrive as "google" in the path. The provider is absent from the expected
        // keys, since the path already carries it.
        QTest::newRow("unlink: DELETE with a body, provider in lower case")
            << "unlinkAccount" << QByteArray(R"({"account_id":"demo-linked-1","provider":"Google"})") << QByteArray("DELETE")
            << "/authentication/accounts/google" << QStringList{"account_id"} << "ok {";
        QTest::newRow("deletion request: no body at all")
            << "requestDeletion" << QByteArray() << QByteArray("POST") << "/authentication/request-deletion"
            << QStringList{"<none>"} << "ok {\"message\":\"Verification code sent\"";
        QTest::newRow("deletion code") << "verifyDeletion" << QByteArray(R"({"otp":"123456"})") << QByteArray("POST")
                                       << "/authentication/verify-deletion" << QStringList{"otp"}
                                       << R"(ok {"message":"Account deleted"})";
    }
    void operationsOnTheWire()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QStringList, sentKeys);
        QFETCH(QString, answer);
        AccountRig rig;
        // Signing in leaves no entry in the recorded requests: the count below is exactly one, and
        // that one is the operation's own.
        rig.signInAsDemo();
        // Json::parse() throws on empty text, so a row without a body gets a null value instead;
        // its operation does not look at it.
        const Json json = body.isEmpty() ? Json() : Json::parse(body.toStdString());
        const QString result = run(*rig.repository, op, json);
        // Comparing the start is enough for long or varying answers: a row gives as much of the
        // summary as it can fix. On a mismatch the whole summary is printed.
        QVERIFY2(result.startsWith(answer), qPrintable(result));

        // Exactly one request means that nothing was sent twice and no extra call was made beside
        // it. The check also has to come before first(), which needs a list that is not empty.
        QCOMPARE(rig.service.requests().size(), 1);
        const fake::RecordedRequest &sent = rig.service.requests().first();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path, path);
        // Lists compare by position, so this fixes the order of the keys as well as their names.
        // For the login row it is "method", then "data".
        QCOMPARE(bodyKeys(sent.body), sentKeys);
        // The row's input holds both the account and the provider, so it cannot be compared with
        // the sent body directly; the expected body is the input without the provider.
        if (op == "unlinkAccount") // the identifier travels in the body only
            QCOMPARE(Json::parse(sent.body.toStdString()), Json::parse(R"({"account_id":"demo-linked-1"})"));
        else if (!body.isEmpty())
            QCOMPARE(Json::parse(sent.body.toStdString()), json); // handed over as given, passwords untrimmed
    }

    // Signed out, the requests of signing in, registering, codes and the reset by token reach the
    // service without a bearer token; the signed-in password change and linking are refused.
    void signedOutRequests_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("body");
        // False means refused with the one message checked below, not just failed in some way.
        QTest::addColumn<bool>("accepted");
        QTest::newRow("login") << "login" << QByteArray(kDemoLogin) << true;
        QTest::newRow("register") << "register" << QByteArray(R"({"email":"c@d.example","password":"p","name":"C D"})") << true;
        QTest::newRow("code check") << "verifyOtp" << QByteArray(R"({"email":"newcomer@demo.mirel.example","otp":"123456"})") << true;
        QTest::newRow("resend") << "resendOtp" << QByteArray(R"({"email":"newcomer@demo.mirel.example"})") << true;
        QTest::newRow("forgot") << "forgotPassword" << QByteArray(R"({"email":"dana@demo.mirel.example"})") << true;
        QTest::newRow("reset code") << "verifyForgotPasswordOtp" << QByteArray(R"({"email":"dana@demo.mirel.example","otp":"123456"})") << true;
        QTest::newRow("reset by token") << "resetPassword" << QByteArray(R"({"reset_token":"demo-reset-token","new_password":"n"})") << true;
        // The same operation as the row before, but the keys decide: a current password makes it a
        // signed-in change, which needs a session.
        QTest::newRow("password change body") << "resetPassword" << QByteArray(R"({"current_password":"Demo-pass-1!","new_password":"n"})") << false;
        // A reset token does not lift the need for a session once a current password stands beside
        // it. Without this row, adding a token to a password change could slip past the rule
        // unnoticed.
        QTest::newRow("both bodies at once") << "resetPassword" << QByteArray(R"({"reset_token":"demo-reset-token","current_password":"x","new_password":"n"})") << false;
        QTest::newRow("link") << "linkAccount" << QByteArray(R"({"method":"google","data":{"access_token":"g"}})") << false;
        QTest::newRow("deletion") << "requestDeletion" << QByteArray() << false;
    }
    void signedOutRequests()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        // No signInAsDemo() here, in contrast to the wire test: the rig starts signed out.
        AccountRig rig;
        const QString result = run(*rig.repository, op, body.isEmpty() ? Json() : Json::parse(body.toStdString()));
        QCOMPARE(result.startsWith("ok"), accepted);
        // Each refused row ends in the same kind and message, so a body turned down for another
        // reason, such as a wrong password, would not pass for a missing session.
        if (!accepted)
            QCOMPARE(result, QString("UnauthorisedException: Not authenticated"));
        // Runs for accepted and refused rows alike. Whatever reached the service must lack the
        // header, and a refused operation may have sent nothing at all.
        for (const auto &r : rig.service.requests())
            QVERIFY(r.header("Authorization").isEmpty());
    }

    // The signed-in password change shares the path; the fake tells the bodies apart by their keys.
    void signedInPasswordChangeUsesTheSamePath()
    {
        // One rig serves all the calls, because the later ones depend on what the earlier ones did
        // to the service's state.
        AccountRig rig;
        rig.signInAsDemo();
        // The refusal comes back as a BadRequestException with the service's sentence. A wrong
        // current password is thus told apart from a missing session, which reads as
        // UnauthorisedException.
        QCOMPARE(run(*rig.repository, "resetPassword", Json::parse(R"({"current_password":"wrong","new_password":"n"})")),
                 QString("BadRequestException: Current password is incorrect"));
        QCOMPARE(run(*rig.repository, "resetPassword", Json::parse(R"({"current_password":"Demo-pass-1!","new_password":"n"})")),
                 QString(R"(ok {"message":"Password changed successfully"})"));
        // A reset token is good once.
        const Json reset = Json::parse(R"({"reset_token":"demo-reset-token","new_password":"m"})");
        // The first use succeeds although the session is signed in, so a reset by token does not
        // need to be signed out. The same body sent again is refused, since the first call used
        // the token up.
        QVERIFY(run(*rig.repository, "resetPassword", reset).startsWith("ok"));
        QCOMPARE(run(*rig.repository, "resetPassword", reset), QString("BadRequestException: Invalid or expired reset token"));
    }

    void answersThatDoNotRead_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        // For a failed reading, the part after ": " is not what the user sees but what the log
        // must contain; a row that reads well holds its summary instead.
        QTest::addColumn<QString>("result");
        // A number where text is expected is a failure; it is not converted to "5".
        QTest::newRow("token of the wrong kind") << "login" << "/authentication/login" << QByteArray(R"({"access_token":5})")
                                                 << "UnknownException: access_token";
        // The text "true" is not taken for the boolean, so a service that quotes its flags is
        // noticed.
        QTest::newRow("flag as text") << "verifyOtp" << "/authentication/verify-otp"
                                      << QByteArray(R"({"onboardingCompleted":"true"})") << "UnknownException: onboardingCompleted";
        QTest::newRow("unlink success as text") << "unlinkAccount" << "/authentication/accounts/google"
                                                << QByteArray(R"({"success":"yes"})") << "UnknownException: success";
        QTest::newRow("deletion answer not an object") << "requestDeletion" << "/authentication/request-deletion"
                                                       << QByteArray(R"([1])") << "UnknownException: the answer is not an object";
        // An absent field differs from one of the wrong type: it reads as empty text and the
        // operation still succeeds. A caller therefore has to look at the token itself, not just
        // at the success.
        QTest::newRow("reset code without token reads as empty") << "verifyForgotPasswordOtp"
                                                                 << "/authentication/verify-forgot-password-otp"
                                                                 << QByteArray(R"({"message":"ok"})") << R"(ok {"reset_token":""})";
    }
    void answersThatDoNotRead()
    {
        QFETCH(QString, op);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        AccountRig rig;
        rig.signInAsDemo();
        // Replaces the fake's own answer for this path. The method has to match as well, and
        // unlinking is the one operation in the table sent as DELETE.
        rig.service.on(op == "unlinkAccount" ? "DELETE" : "POST", path, Answer::json(answer));
        LogCapture log;
        // The answer is fixed beforehand, so one body can serve the whole table. It carries
        // "account_id" and "provider" because run() reads them for unlinking; the deletion request
        // ignores it.
        const QString got = run(*rig.repository, op, Json::parse(R"({"account_id":"a","provider":"google","email":"e"})"));
        // The capture spans just the one operation, so a field name found in it comes from reading
        // this answer and not from setting up the rig.
        log.stop();
        // Rows whose answer reads well end here; there is no decoding failure for the log to name.
        if (!result.startsWith(u"UnknownException"_qs)) {
            QVERIFY2(got.startsWith(result.section(':', 0, 0)) && got.contains(result.section(": ", 1)), qPrintable(got));
            return;
        }
        // The reader names the field it stumbled on in the log; the user gets a plain sentence.
        QCOMPARE(got, u"UnknownException: The service's answer could not be read."_qs);
        // section() takes what follows the first ": ", so "UnknownException: access_token" gives
        // "access_token", which the log has to contain while the user's sentence above does not.
        QVERIFY2(log.all().contains(result.section(": ", 1)), qPrintable(log.all()));
    }

    // The code, reset and password steps with every log category on: no code, reset token,
    // password or verifier is printed, and the body redaction covers their keys.
    void logHoldsNoSecrets()
    {
        // Every category on, except the fake service's own server (it prints the headers it receives).
        LogCapture log(QStringLiteral("*.debug=true\nqt.httpserver*=false"));
        {
            // Created while the capture is already running, so lines printed during its set-up are
            // searched too, and destroyed before the capture is.
            AccountRig rig;
            QVERIFY(run(*rig.repository, "verifyOtp", Json::parse(R"({"email":"newcomer@demo.mirel.example","otp":"123456"})")).startsWith("ok"));
            // This token is issued during the run, so its value is not known beforehand and has to
            // be read from the answer.
            const QString reset = run(*rig.repository, "verifyForgotPasswordOtp", Json::parse(R"({"email":"dana@demo.mirel.example","otp":"123456"})"));
            // mid(3) cuts off "ok " and leaves the dumped record, which parses as JSON again.
            // Without the cut, parse() would throw on the leading word.
            const std::string token = Json::parse(reset.mid(3).toStdString())["reset_token"];
            QVERIFY(run(*rig.repository, "resetPassword", Json{{"reset_token", token}, {"new_password", "Sec-ret-9!"}}).startsWith("ok"));
            // Ends the capture before the search, while the rig still lives, so the text searched
            // is complete and no longer grows.
            log.stop();
            // The three values took part in the calls above: the code in two of them, the token in
            // an answer and then a body, the new password in a body. A failure names the one that
            // was found.
            for (const QString &secret : {QString("123456"), QString::fromStdString(token), QString("Sec-ret-9!")})
                QVERIFY2(!log.all().contains(secret), qPrintable(secret));
        }
        // Capitals, hyphens and underscores must not matter: "share_id" and "Share-Id" both count,
        // since header names and body keys are written differently.
        for (const char *key : {"otp", "new_otp", "code_verifier", "reset_token", "new_password", "code",
                                "share_id", "Share-Id", "X-Amz-Signature", "X-Amz-Credential", "client-secret"})
            QVERIFY2(isSensitiveKey(key), key);
        // Near misses that a plain search inside the key would hide: "footprint" contains "otp",
        // "status_code" ends in "code" and "shared" begins with "share". Hiding them would make
        // the log less useful.
        for (const char *key : {"footprint", "status_code", "email", "shared", "share_link_count"})
            QVERIFY2(!isSensitiveKey(key), key);
    }

    // The reset token reaches the reset screen in memory: the route carries a random handle that
    // is good once, and only the latest reset is pending.
    void resetTokenHandover()
    {
        ResetTokenHandover handover;
        const QString first = handover.deposit("reset-a");
        // The second deposit takes the place of the first, whose handle is dead from here on even
        // though it was not redeemed.
        const QString second = handover.deposit("reset-b");
        // Two deposits give different handles, and the handle does not show the token's text,
        // because it travels in the route where the token must not.
        QVERIFY(first != second && !second.contains("reset"));
        // Trying the outdated handle must not use up the pending token either; the next line still
        // gets it.
        QCOMPARE(handover.redeem(first), std::nullopt);
        QCOMPARE(handover.redeem(second), std::optional<QString>("reset-b"));
        // The first redemption took the token out, so the handle that worked a moment ago now
        // finds nothing.
        QCOMPARE(handover.redeem(second), std::nullopt);
        // An empty handle, as a route without one would give, must not match the state in which
        // nothing is pending.
        QCOMPARE(handover.redeem(""), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(AuthRepositoryTest)
#include "test_auth_repository.moc"
