// Recovering a forgotten password: both cubits against the fake service, both screens' rules with
// recorded outside effects, the whole way from the address to e-mail sign-in through the router,
// the page table and the kit's dialog (the reset token handed over by handle), and both pages
// offscreen.
#include "screen_rig.h"
#include "account_rig.h"
#include "ground/di/service_locator.h"
#include "presentation/navigation/navigation.h"
#include "wiring/router/page_table.h"
#include "presentation/auth/otp_verification_screen.h"
#include "presentation/auth/password_reset_screens.h"
#include "presentation/auth/reset_token_handover.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlay_host.h"
#include "support/log_capture.h"

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

using Status = PasswordRequestState::Status;

const QString kDemo = QString::fromLatin1(fake::kDemoEmail);
const QString kStrong = QStringLiteral("New-pass-1!");
const QString kForgotPath = QStringLiteral("/authentication/forgot-password");
const QString kResetPath = QStringLiteral("/authentication/reset-password");
const QColor kDark(0x15, 0x27, 0x2D);
const QColor kGrey = QColor::fromRgbF(0xAE / 255.0, 0xB0 / 255.0, 0xB7 / 255.0, 0.7);

// The cubits over the fake service, and ports that record what a screen does outside itself.
struct ResetRig : AccountRig {
    QStringList errors;
    QStringList moves; // "push /x", "go /x", "replace /x", "back"
    QStringList events;
    int dialogs = 0;

    std::unique_ptr<ForgotPasswordCubit> forgotCubit() { return std::make_unique<ForgotPasswordCubit>(*repository, sink()); }
    std::unique_ptr<ResetPasswordCubit> resetCubit(const QString &token)
    {
        return std::make_unique<ResetPasswordCubit>(*repository, token, sink());
    }

    SignInScreenPorts ports()
    {
        SignInScreenPorts p;
        p.showError = [this](const QString &m) { errors << m; };
        p.navigate = [this](const QString &route, bool push) { moves << (push ? "push " : "go ") + route; };
        p.goBack = [this] { moves << "back"; };
        p.replaceTop = [this](const QString &route) { moves << "replace " + route; };
        p.logEvent = [this](const QString &e) { events << e; };
        p.showPasswordUpdated = [this]() -> QCoro::Task<bool> {
            ++dialogs;
            co_return true;
        };
        return p;
    }

    QList<fake::RecordedRequest> sent(const QString &path) const { return service.requestsTo(path); }
    Json lastBody(const QString &path) const { return Json::parse(sent(path).last().body.toStdString()); }

    // What the main engine's registry holds for the real ports and cubits: analytics, a store
    // (the code check of a reset stores nothing) and this rig's repository.
    void wire(engine::Engine &engine)
    {
        engine.objects().put<AppAnalytics>(std::make_unique<AppAnalytics>(std::make_unique<LocalAnalyticsSink>()));
        engine.objects().put<AppModel>(
            std::make_unique<AppModel>(std::make_unique<MemoryKeyValueStore>(), std::make_unique<MemorySecretStore>()));
        engine.objects().put<AppCacheManager>(std::make_unique<AppCacheManager>(dir.filePath("engine-cache"), clock));
        ServiceLocator::of(engine).registerLazySingleton<AuthRepository>(
            [this]() -> std::unique_ptr<AuthRepository> { return std::make_unique<AuthRepositoryImpl>(*client); });
    }
};

// The statuses a cubit announces, in order.
struct StatusLog {
    QObject context;
    QList<Status> statuses;
    template <class Cubit>
    explicit StatusLog(Cubit &cubit)
    {
        QObject::connect(&cubit, &StateHolderBase::stateChanged, &context,
                         [this, &cubit] { statuses << cubit.state().status; });
    }
};

fake::Answer scripted(const QString &script)
{
    if (script == "refused with text")
        return fake::errorBody(404, "detail", QStringLiteral("No account uses this address"));
    if (script == "401 without a body")
        return fake::Answer::failure(401, QByteArray());
    if (script == "400 without a message")
        return fake::Answer::failure(400, "{}");
    if (script == "500 without a body")
        return fake::Answer::failure(500, QByteArray());
    return fake::errorBody(500, "message", QString()); // "refused without text"
}

QCoro::Task<> discard(QCoro::Task<QVariant> task) { co_await std::move(task); }
void start(QCoro::Task<QVariant> task) { discard(std::move(task)); }

} // namespace

class PasswordResetTest : public QObject {
    Q_OBJECT
private slots:
    // The code request: loading, then the outcome; the address trimmed; the service's text or
    // the fallback; clearError only leaves a failure.
    void forgotCubit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("script"); // empty: the fake's own route
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted, blanks trimmed") << " \t" + kDemo + "  " << "" << int(Status::success) << "";
        QTest::newRow("refused with text")
            << kDemo << "refused with text" << int(Status::failure) << "No account uses this address";
        QTest::newRow("refused without text")
            << kDemo << "refused without text" << int(Status::failure) << "Sign in failed. Please try again.";
        // Without a text of the service's own, the screen's text, not the client's for the status.
        QTest::newRow("401 without a body")
            << kDemo << "401 without a body" << int(Status::failure) << "Sign in failed. Please try again.";
        QTest::newRow("400 without a message")
            << kDemo << "400 without a message" << int(Status::failure) << "Sign in failed. Please try again.";
        QTest::newRow("500 without a body")
            << kDemo << "500 without a body" << int(Status::failure) << "Sign in failed. Please try again.";
    }
    void forgotCubit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, script);
        QFETCH(int, status);
        QFETCH(QString, message);
        ResetRig rig;
        if (!script.isEmpty())
            rig.service.on("POST", kForgotPath, scripted(script));
        ForgotPasswordCubit cubit(*rig.repository, rig.sink());
        StatusLog log(cubit);
        cubit.sendResetOtp(typed);
        QTRY_COMPARE(log.statuses.size(), 2);
        QCOMPARE(log.statuses, (QList<Status>{Status::loading, Status(status)}));
        QCOMPARE(cubit.state().errorText(), message);
        QCOMPARE(rig.sent(kForgotPath).size(), 1);
        QCOMPARE(rig.lastBody(kForgotPath), Json({{"email", kDemo.toStdString()}}));

        cubit.clearError();
        QCOMPARE(cubit.state().status, status == int(Status::failure) ? Status::initial : Status::success);
        QVERIFY(!cubit.state().hasError());
        QVERIFY(rig.uncaught.isEmpty());
    }

    // The reset: exactly {"reset_token", "new_password"}, the token as given (also empty), the
    // password as typed; the service's text or the fallback.
    void resetCubit_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid token, blanks kept")
            << fake::kDemoResetToken << " " + kStrong + " " << "" << int(Status::success) << "";
        QTest::newRow("empty token sent as is")
            << "" << kStrong << "" << int(Status::failure) << "Invalid or expired reset token";
        QTest::newRow("refused without text") << fake::kDemoResetToken << kStrong << "refused without text"
                                              << int(Status::failure) << "Password reset failed. Please try again.";
        QTest::newRow("401 without a body") << fake::kDemoResetToken << kStrong << "401 without a body"
                                            << int(Status::failure) << "Password reset failed. Please try again.";
        QTest::newRow("400 without a message") << fake::kDemoResetToken << kStrong << "400 without a message"
                                               << int(Status::failure) << "Password reset failed. Please try again.";
        QTest::newRow("500 without a body") << fake::kDemoResetToken << kStrong << "500 without a body"
                                            << int(Status::failure) << "Password reset failed. Please try again.";
    }
    void resetCubit()
    {
        QFETCH(QString, token);
        QFETCH(QString, password);
        QFETCH(QString, script);
        QFETCH(int, status);
        QFETCH(QString, message);
        ResetRig rig;
        if (!script.isEmpty())
            rig.service.on("POST", kResetPath, scripted(script));
        ResetPasswordCubit cubit(*rig.repository, token, rig.sink());
        StatusLog log(cubit);
        cubit.resetPassword(password);
        QTRY_COMPARE(log.statuses.size(), 2);
        QCOMPARE(log.statuses, (QList<Status>{Status::loading, Status(status)}));
        QCOMPARE(cubit.state().errorText(), message);
        QCOMPARE(rig.sent(kResetPath).size(), 1);
        QCOMPARE(rig.lastBody(kResetPath),
                 Json({{"reset_token", token.toStdString()}, {"new_password", password.toStdString()}}));
        // Only a reset the service took changes the account.
        const bool reset = status == int(Status::success);
        QCOMPARE(rig.accounts->account(kDemo)->password, reset ? password : QString::fromLatin1(fake::kDemoPassword));

        cubit.clearError();
        QCOMPARE(cubit.state().status, reset ? Status::success : Status::initial);
        QVERIFY(!cubit.state().hasError());
    }

    // The address form: "Continue" and "done" both submit only a valid trimmed address; a submit
    // logs the attempt, drops the focus and sends the trimmed address.
    void forgotForm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::newRow("address") << kDemo << true;
        QTest::newRow("blanks around it") << "  " + kDemo + " " << true;
        QTest::newRow("no domain") << "dana@" << false;
        QTest::newRow("no top-level domain") << "dana@demo" << false;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("nothing") << "" << false;
    }
    void forgotForm()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        ResetRig rig;
        ForgotPasswordScreenModel form(rig.forgotCubit(), rig.ports());
        QSignalSpy focus(&form, &ForgotPasswordScreenModel::releaseFocus);
        form.setEmail(typed);
        QCOMPARE(form.canSubmit(), valid);
        QCOMPARE(form.buttonColor(), valid ? kDark : kGrey);
        form.submit();
        if (valid) {
            QTRY_COMPARE(rig.sent(kForgotPath).size(), 1);
            QCOMPARE(rig.lastBody(kForgotPath)["email"], Json(kDemo.toStdString()));
        } else {
            QTest::qWait(50);
            QCOMPARE(rig.sent(kForgotPath).size(), 0);
        }
        QCOMPARE(rig.events, valid ? QStringList{"forgot_password_attempt"} : QStringList{});
        QCOMPARE(focus.size(), valid ? 1 : 0);
        QCOMPARE(form.email(), typed);
    }

    // While the request runs the button is disabled and nothing more is sent; success opens the
    // code check for the trimmed, encoded address on top; a refusal is shown, cleared, and the
    // form keeps its text.
    void forgotOutcome_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("moves");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("accepted")
            << true << QStringList{"push /verify-otp?email=Dana%2Breset%40demo.mirel.example&purpose=forgotPassword"}
            << QStringList{};
        QTest::newRow("refused") << false << QStringList{} << QStringList{"No account uses this address"};
    }
    void forgotOutcome()
    {
        QFETCH(bool, accepted);
        QFETCH(QStringList, moves);
        QFETCH(QStringList, errors);
        ResetRig rig;
        fake::Answer answer = accepted ? fake::Answer::json(R"({"message":"sent"})") : scripted("refused with text");
        answer.delay = 100ms;
        rig.service.on("POST", kForgotPath, answer);
        ForgotPasswordScreenModel form(rig.forgotCubit(), rig.ports());
        const QString typed = QStringLiteral(" Dana+reset@demo.mirel.example ");
        form.setEmail(typed);
        form.submit();
        QVERIFY(form.loading());
        QVERIFY(!form.canSubmit());
        QCOMPARE(form.buttonColor(), kGrey);
        form.submit();
        QTRY_VERIFY(!form.loading());
        QTest::qWait(20);
        QCOMPARE(rig.sent(kForgotPath).size(), 1);
        QCOMPARE(rig.moves, moves);
        QCOMPARE(rig.errors, errors);
        QCOMPARE(form.cubit().state().status, accepted ? Status::success : Status::initial);
        QCOMPARE(form.email(), typed);

        form.goBack(); // "Sign In"
        QCOMPARE(rig.moves.last(), QString("back"));
    }

    // The reset form's rules: the button is enabled only for a valid form, "done" submits only
    // then, and a submit of any other form logs the attempt, shows the first failing check and
    // sends nothing.
    void resetRules_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("message"); // of a submit; empty: sent
        QTest::newRow("empty") << "" << "" << false << "Please enter a password.";
        QTest::newRow("empty, confirmation typed") << "" << "x" << false << "Please enter a password.";
        QTest::newRow("too short") << "Ab1!" << "Ab1!" << false << "Password must be at least 8 characters.";
        QTest::newRow("no digit") << "Abcdefg!" << "Abcdefg!" << false << "Password must contain at least 1 number.";
        QTest::newRow("no special character")
            << "Abcdefg1" << "Abcdefg1" << false << "Password must contain at least 1 special character.";
        QTest::newRow("confirmation empty") << kStrong << "" << false << "Passwords do not match.";
        QTest::newRow("mismatched") << kStrong << "New-pass-2!" << false << "Passwords do not match.";
        QTest::newRow("valid") << kStrong << kStrong << true << "";
    }
    void resetRules()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, enabled);
        QFETCH(QString, message);
        ResetRig rig;
        ResetPasswordScreenModel form(rig.resetCubit(fake::kDemoResetToken), rig.ports());
        form.setPassword(password);
        form.setConfirmation(confirmation);
        QCOMPARE(form.canSubmit(), enabled);
        QCOMPARE(form.buttonColor(), enabled ? kDark : kGrey);

        form.submitFromKeyboard();
        QTest::qWait(enabled ? 0 : 50);
        QCOMPARE(rig.events.size(), enabled ? 1 : 0);
        if (!enabled) {
            QCOMPARE(rig.sent(kResetPath).size(), 0);
            form.submit(); // what the button would do
            QCOMPARE(rig.events, QStringList{"reset_password_attempt"});
            QCOMPARE(rig.errors, QStringList{message});
            QTest::qWait(50);
            QCOMPARE(rig.sent(kResetPath).size(), 0);
            return;
        }
        QTRY_COMPARE(rig.sent(kResetPath).size(), 1);
        QCOMPARE(rig.lastBody(kResetPath)["new_password"], Json(password.toStdString()));
        QVERIFY(rig.errors.isEmpty());
    }

    // The hint under the fields: only once the confirmation is typed and differs.
    void matchHint_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing typed") << "" << "" << false;
        QTest::newRow("only the new password") << kStrong << "" << false;
        QTest::newRow("confirmation under way") << kStrong << "New" << true;
        QTest::newRow("only the confirmation") << "" << "x" << true;
        QTest::newRow("case differs") << "new-PASS-1!" << "New-pass-1!" << true;
        QTest::newRow("equal") << kStrong << kStrong << false;
        QTest::newRow("equal but weak") << "abc" << "abc" << false;
    }
    void matchHint()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, shown);
        ResetRig rig;
        ResetPasswordScreenModel form(rig.resetCubit(QString()), rig.ports());
        form.setConfirmation(confirmation);
        form.setPassword(password);
        QCOMPARE(form.matchHint(), shown ? QString("Both passwords must match to continue.") : QString());
    }

    // Success shows the dialog once and "Okay" replaces the page with e-mail sign-in; a refusal
    // is shown, cleared, and the fields stay.
    void resetOutcome_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QStringList>("moves");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("accepted") << fake::kDemoResetToken << 1 << QStringList{"replace /login"} << QStringList{};
        QTest::newRow("refused") << "spent" << 0 << QStringList{} << QStringList{"Invalid or expired reset token"};
    }
    void resetOutcome()
    {
        QFETCH(QString, token);
        QFETCH(int, dialogs);
        QFETCH(QStringList, moves);
        QFETCH(QStringList, errors);
        ResetRig rig;
        ResetPasswordScreenModel form(rig.resetCubit(token), rig.ports());
        QSignalSpy focus(&form, &ResetPasswordScreenModel::releaseFocus);
        form.setPassword(kStrong);
        form.setConfirmation(kStrong);
        form.submit();
        QVERIFY(form.loading());
        QVERIFY(!form.canSubmit());
        form.submit(); // nothing while it runs
        QTRY_VERIFY(!form.loading());
        QTRY_COMPARE(rig.moves, moves);
        QCOMPARE(rig.dialogs, dialogs);
        QCOMPARE(rig.errors, errors);
        QCOMPARE(rig.sent(kResetPath).size(), 1);
        QCOMPARE(rig.events, QStringList{"reset_password_attempt"});
        QCOMPARE(focus.size(), 1);
        QCOMPARE(form.password(), kStrong);
        QCOMPARE(form.confirmation(), kStrong);
    }

    // The whole way as the main engine wires it: the address form pushes the code check; the
    // code page checks the typed code and opens the reset page with a handle to the token,
    // which sets the password; the kit's
    // dialog (400 wide, no close button, deaf to taps outside) and its "Okay" replace only the
    // reset page with e-mail sign-in. The token never reaches a route or the log, and its handle
    // is good once.
    void recoveryThroughTheEngine()
    {
        ResetRig rig;
        KitEngine kit(QStringLiteral("recovery"));
        engine::Engine &engine = kit.engine();
        rig.wire(engine);
        NavigatorKey key;
        AppRouter router(key, [] { return std::optional<QString>(); });
        PageTable table(router, &engine);
        LogCapture log(QStringLiteral("mirel.*.debug=true"));

        router.go("/login");
        start(router.push("/forgot-password"));
        auto *forgot = qobject_cast<ForgotPasswordScreenModel *>(table.viewModelFor(router.stack().last().id));
        QVERIFY(forgot);
        forgot->setEmail(" " + kDemo + " ");
        forgot->submit();
        const QString codeRoute = "/verify-otp?email=dana%40demo.mirel.example&purpose=forgotPassword";
        QTRY_COMPARE(router.locations(), (QStringList{"/login", "/forgot-password", codeRoute}));
        QCOMPARE(router.stack().last().arguments.value("purpose").toString(), QString("forgotPassword"));

        // The code screen as the route builds it: the sixth digit checks the code, and the reset
        // route carries a handle for the token, never the token.
        auto *code = qobject_cast<OtpVerificationScreenModel *>(table.viewModelFor(router.stack().last().id));
        QVERIFY(code);
        QVERIFY(code->forgotPassword());
        const QString otp = QString::fromLatin1(fake::kDemoOtp);
        for (int i = 0; i < otp.size(); ++i)
            code->edit(i, otp.mid(i, 1));
        QTRY_COMPARE(router.locations().size(), 4);
        QVERIFY2(router.locations().last().startsWith("/reset-password?email=dana%40demo.mirel.example&token="),
                 qPrintable(router.locations().last()));
        const QString handle = router.stack().last().arguments.value("token").toString();
        QVERIFY(!handle.isEmpty());
        auto *reset = qobject_cast<ResetPasswordScreenModel *>(table.viewModelFor(router.stack().last().id));
        QVERIFY(reset);
        reset->setPassword(kStrong);
        reset->setConfirmation(kStrong);
        reset->submitFromKeyboard();

        QTRY_VERIFY(kit.find("passwordUpdatedDialog"));
        QCOMPARE(textOf(kit, "passwordUpdatedTitle"), QString("Password updated successfully"));
        QCOMPARE(textOf(kit, "passwordUpdatedText"),
                 QString("Your password has been changed. You can now log in with your new credentials."));
        QCOMPARE(kit.find("uiDialogCard")->width(), 400.0);
        // "Okay" spans the content: the card less the dialog's and the content's 24 at each side.
        QCOMPARE(kit.find("passwordUpdatedOkay")->width(), 400.0 - 48 - 48);
        QVERIFY(!kit.find("uiDialogClose")->isVisible());
        OverlayHost &host = OverlayHost::of(engine);
        QCOMPARE(host.entries().size(), 1);
        host.top()->barrierTapped();
        QTest::qWait(20);
        QCOMPARE(host.entries().size(), 1);
        QCOMPARE(router.locations().size(), 4);

        QTest::qWait(200); // the dialog's entrance
        QVERIFY2(tapItem(kit, "passwordUpdatedOkay"), "passwordUpdatedOkay");
        QTRY_COMPARE(router.locations(), (QStringList{"/login", "/forgot-password", codeRoute, "/login"}));
        QTRY_VERIFY(host.entries().isEmpty());
        QCOMPARE(rig.accounts->account(kDemo)->password, kStrong);
        const QString token = QString::fromStdString(rig.lastBody(kResetPath)["reset_token"].get<std::string>());
        QVERIFY(!token.isEmpty() && token != handle);

        // The same handle again: the empty token, refused, shown in the snack bar.
        std::unique_ptr<ResetPasswordScreenModel> again(ResetPasswordScreenModel::create(engine, router, handle));
        again->setPassword(kStrong);
        again->setConfirmation(kStrong);
        again->submitFromKeyboard();
        QTRY_VERIFY(SnackBarMessenger::of(engine).current());
        QCOMPARE(SnackBarMessenger::of(engine).current()->properties().value("message").toString(),
                 QString("Invalid or expired reset token"));
        QCOMPARE(rig.lastBody(kResetPath)["reset_token"], Json(""));

        for (const fake::RecordedRequest &request : rig.service.requests())
            QVERIFY2(!request.body.contains(handle.toUtf8()) && !request.path.contains(handle), qPrintable(request.path));
        for (const QString &location : router.locations())
            QVERIFY(!location.contains(token));
        log.stop();
        QVERIFY(!log.lines().isEmpty());
        QVERIFY(!log.all().contains(token));
        QVERIFY(!log.all().contains(handle));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The address page offscreen: white field, "done" with an invalid address does nothing, a
    // valid one submits; "Sign In" goes back.
    void forgotPageOffscreen()
    {
        ResetRig rig;
        KitEngine kit(QStringLiteral("forgot"));
        ForgotPasswordScreenModel form(rig.forgotCubit(), rig.ports());
        QVERIFY2(loadAccountPage(kit, "ForgotPasswordPage.qml", &form), qPrintable(kit.warnings()));
        QCOMPARE(textOf(kit, "forgotTitle"), QString("Forgot your password?"));
        QCOMPARE(textOf(kit, "forgotExplanation"),
                 QString("Enter your registered email and we'll send you a verification code."));
        QQuickItem *field = kit.find("forgotEmailField");
        QCOMPARE(field->property("fill").value<QColor>(), QColor(Qt::white));
        QQuickItem *button = kit.find("continueButton");
        QVERIFY(!button->isEnabled());

        kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(kit.view()));
        field->forceActiveFocus();
        typeKeys(kit, "dana@demo");
        QTest::keyClick(kit.view(), Qt::Key_Return);
        QTest::qWait(50);
        QCOMPARE(form.email(), QString("dana@demo"));
        QVERIFY(!button->isEnabled());
        QVERIFY(rig.sent(kForgotPath).isEmpty());
        QVERIFY(field->hasActiveFocus());

        typeKeys(kit, ".example");
        QVERIFY(button->isEnabled());
        QCOMPARE(kit.find("continueBackground")->property("color").value<QColor>(), kDark);
        QTest::keyClick(kit.view(), Qt::Key_Return);
        QVERIFY(!field->hasActiveFocus());
        QTRY_COMPARE(rig.moves,
                     QStringList{"push /verify-otp?email=dana%40demo.example&purpose=forgotPassword"});
        QVERIFY2(tapItem(kit, "signInLink"), "signInLink");
        QVERIFY2(tapItem(kit, "forgotBack"), "forgotBack");
        QCOMPARE(rig.moves.mid(1), (QStringList{"back", "back"}));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The reset page offscreen: each field masked with its own eye, the hint appears with a
    // differing confirmation, the button follows the form.
    void resetPageOffscreen()
    {
        ResetRig rig;
        KitEngine kit(QStringLiteral("reset"));
        ResetPasswordScreenModel form(rig.resetCubit(fake::kDemoResetToken), rig.ports());
        QVERIFY2(loadAccountPage(kit, "ResetPasswordPage.qml", &form), qPrintable(kit.warnings()));
        QCOMPARE(textOf(kit, "resetTitle"), QString("Create a new password"));
        QCOMPARE(textOf(kit, "passwordRule"),
                 QString("Must be at least 8 characters with 1 uppercase, 1 lowercase, 1 number, and 1 special "
                         "character."));
        QQuickItem *password = kit.find("newPasswordField");
        QQuickItem *confirmation = kit.find("confirmPasswordField");
        QQuickItem *hint = kit.find("matchHint");
        QQuickItem *button = kit.find("setPasswordButton");
        QVERIFY(!hint->isVisible());

        kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(kit.view()));
        password->forceActiveFocus();
        typeKeys(kit, kStrong);
        QTest::keyClick(kit.view(), Qt::Key_Return); // "next"
        QVERIFY(confirmation->hasActiveFocus());
        typeKeys(kit, "New");
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->property("text").toString(), QString("Both passwords must match to continue."));
        QVERIFY(!button->isEnabled());
        typeKeys(kit, "-pass-1!");
        QVERIFY(!hint->isVisible());
        QVERIFY(button->isEnabled());

        QCOMPARE(password->property("displayText").toString(), QString(kStrong.size(), QChar(0x2022)));
        QCOMPARE(confirmation->property("echoMode").toInt(), 2); // TextInput.Password
        QVERIFY2(tapItem(kit, "confirmPasswordEye"), "confirmPasswordEye");
        QCOMPARE(confirmation->property("echoMode").toInt(), 0);
        QCOMPARE(password->property("echoMode").toInt(), 2);

        QVERIFY2(tapItem(kit, "setPasswordButton"), "setPasswordButton");
        QTRY_COMPARE(rig.moves, QStringList{"replace /login"});
        QCOMPARE(rig.dialogs, 1);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

QTEST_MAIN(PasswordResetTest)
#include "test_password_reset.moc"
