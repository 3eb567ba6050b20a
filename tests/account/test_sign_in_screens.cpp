// The sign-in landing and the e-mail sign-in screen: their view models' rules over a real cubit
// (the fake service, scripted browser providers) with recorded outside effects, the dots of the
// logging-in dialog on a manual clock, both pages offscreen with the kit's real notice and
// dialog, and a sign-in whose keyring does not answer.
#include "fake_providers.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/overlays/overlays.h"
#include "screen_rig.h"
#include "support/hanging_secret_store.h"
#include "support/log_capture.h"
#include "wiring/startup/bootstrap.h"

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

const QString kDemo = QString::fromLatin1(fake::kDemoEmail);
const QString kPassword = QString::fromLatin1(fake::kDemoPassword);

// The recording screen rig with a login cubit over scripted browser providers.
struct SignInRig : ScreenRig {
    using ScreenRig::ScreenRig;
    FakeGoogle google;
    FakeMicrosoft microsoft;

    std::unique_ptr<LoginCubit> cubit()
    {
        return std::make_unique<LoginCubit>(*repository, services(), &google, &microsoft, sink());
    }
};

bool idle(const LoginState &s) { return !s.isEmailLoading && !s.isGoogleLoading && !s.isMicrosoftLoading; }

// The first visible item under `item` showing `text`.
QQuickItem *findText(QQuickItem *item, const QString &text)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->property("text").toString() == text)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findText(child, text))
            return found;
    return nullptr;
}

} // namespace

class SignInScreensTest : public QObject {
    Q_OBJECT
private slots:
    // A provider button asks the notice first; only "I Agree" starts the flow, and a tap while
    // any provider flow runs asks nothing and starts nothing.
    void providerButtons_data()
    {
        QTest::addColumn<QString>("tap");
        QTest::addColumn<bool>("agree");
        QTest::addColumn<bool>("googleRunning"); // a Google flow already waits
        QTest::addColumn<int>("notices");
        QTest::addColumn<int>("googleStarts");
        QTest::addColumn<int>("microsoftStarts");
        QTest::newRow("google, agreed") << "google" << true << false << 1 << 1 << 0;
        QTest::newRow("google, declined") << "google" << false << false << 1 << 0 << 0;
        QTest::newRow("microsoft, agreed") << "microsoft" << true << false << 1 << 0 << 1;
        QTest::newRow("microsoft, declined") << "microsoft" << false << false << 1 << 0 << 0;
        QTest::newRow("microsoft during google") << "microsoft" << true << true << 0 << 1 << 0;
        QTest::newRow("google during google") << "google" << true << true << 0 << 1 << 0;
    }
    void providerButtons()
    {
        QFETCH(QString, tap);
        QFETCH(bool, agree);
        QFETCH(bool, googleRunning);
        QFETCH(int, notices);
        QFETCH(int, googleStarts);
        QFETCH(int, microsoftStarts);
        SignInRig rig;
        rig.google.flow.pending = true;
        rig.microsoft.flow.pending = true;
        AuthLandingModel landing(rig.cubit(), rig.ports(), "https://site.example/privacy");
        if (googleRunning) {
            landing.continueWithGoogle();
            QTRY_VERIFY(landing.googleLoading());
            rig.noticesShown = 0;
        }
        rig.consent = agree;
        tap == "google" ? landing.continueWithGoogle() : landing.continueWithMicrosoft();
        QTest::qWait(20);
        QCOMPARE(rig.noticesShown, notices);
        QCOMPARE(rig.google.flow.started, googleStarts);
        QCOMPARE(rig.microsoft.flow.started, microsoftStarts);
        QCOMPARE(rig.dialogsShown, googleStarts + microsoftStarts);
        QCOMPARE(landing.dialogShown(), googleStarts + microsoftStarts > 0);
        QVERIFY(rig.errors.isEmpty());
    }

    // However a provider flow ends, the dialog closes once; a failure is shown then cleared; a
    // cancelled one shows nothing; a success goes to the chosen destination.
    void landingOutcomes_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("navigations");
        QTest::addColumn<int>("cancels");
        QTest::newRow("signed in, onboarding left")
            << "result" << "/onboarding/preferences" << QStringList{} << QStringList{"push /onboarding/preferences"} << 0;
        QTest::newRow("signed in, onboarded") << "result" << "/" << QStringList{} << QStringList{"go /"} << 0;
        QTest::newRow("cancelled at the provider") << "nothing" << "/" << QStringList{} << QStringList{} << 0;
        QTest::newRow("provider error")
            << "throw" << "/" << QStringList{"Sign in failed. Please try again."} << QStringList{} << 0;
        QTest::newRow("dialog's Cancel") << "pending" << "/" << QStringList{} << QStringList{} << 1;
    }
    void landingOutcomes()
    {
        QFETCH(QString, script);
        QFETCH(QString, destination);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, navigations);
        QFETCH(int, cancels);
        SignInRig rig;
        rig.destination = destination;
        rig.google.flow.pending = script == "pending";
        rig.google.flow.throws = script == "throw";
        if (script == "result")
            rig.google.flow.result = GoogleAccount{kDemo, "g-access"};
        AuthLandingModel landing(rig.cubit(), rig.ports(), "https://site.example/privacy");
        landing.continueWithGoogle();
        QTRY_COMPARE(rig.dialogsShown, 1);
        QVERIFY(rig.dialogCancel); // provider flows can be given up
        if (script == "pending")
            rig.dialogCancel();
        QTRY_COMPARE(rig.dialogsClosed, 1);
        QTRY_COMPARE(rig.navigations, navigations);
        QTest::qWait(20);
        QCOMPARE(rig.errors, errors);
        QCOMPARE(rig.google.flow.cancels, cancels);
        QCOMPARE(rig.dialogsShown, 1);
        QVERIFY(!landing.dialogShown());
        QVERIFY(idle(landing.cubit().state()));
        // A shown failure is cleared; success stays.
        QCOMPARE(landing.cubit().state().status, script == "result" ? LoginStatus::success : LoginStatus::initial);
    }

    // Back on the landing after leaving it (back from the first onboarding step), a second
    // sign-in leads on again.
    void everySuccessLeadsOn()
    {
        SignInRig rig;
        rig.destination = "/onboarding/preferences";
        rig.google.flow.result = GoogleAccount{kDemo, "g-access"};
        AuthLandingModel landing(rig.cubit(), rig.ports(), "https://site.example/privacy");
        landing.continueWithGoogle();
        QTRY_COMPARE(rig.navigations, QStringList{"push /onboarding/preferences"});
        landing.continueWithGoogle();
        QTRY_COMPARE(rig.navigations, (QStringList{"push /onboarding/preferences", "push /onboarding/preferences"}));
    }

    // The landing's other taps and its view event; leaving it with the dialog up closes the
    // dialog and ends the flow.
    void landingLinksAndLeaving()
    {
        SignInRig rig;
        rig.google.flow.pending = true;
        auto landing = std::make_unique<AuthLandingModel>(rig.cubit(), rig.ports(), "https://site.example/privacy");
        QCOMPARE(rig.viewed, QStringList{"auth_landing_screen_viewed"});
        landing->continueWithEmail();
        landing->openTerms();
        QCOMPARE(rig.navigations, QStringList{"push /login"});
        QCOMPARE(rig.webPages, QStringList{"Privacy Policy https://site.example/privacy"});

        landing->continueWithGoogle();
        QTRY_COMPARE(rig.dialogsShown, 1);
        landing.reset();
        QCOMPARE(rig.dialogsClosed, 1);
        QCOMPARE(rig.google.flow.cancels, 1);
    }

    // A tap answered after the screen left starts nothing.
    void consentAnsweredAfterLeaving()
    {
        SignInRig rig;
        rig.consentPending = true;
        auto landing = std::make_unique<AuthLandingModel>(rig.cubit(), rig.ports(), QString());
        landing->continueWithMicrosoft();
        QTRY_COMPARE(rig.noticesShown, 1);
        landing.reset();
        rig.gate.answer(true);
        QTest::qWait(20);
        QCOMPARE(rig.microsoft.flow.started, 0);
    }

    // The form's validity, the button's state and colour.
    void loginForm_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QColor>("colour");
        const QColor dark(0x15, 0x27, 0x2D);
        const QColor grey = QColor::fromRgbF(0xAE / 255.0, 0xB0 / 255.0, 0xB7 / 255.0, 0.7);
        QTest::newRow("address and password") << kDemo << kPassword << true << dark;
        QTest::newRow("blanks around the address") << "  " + kDemo + " " << kPassword << true << dark;
        QTest::newRow("empty password") << kDemo << "" << false << grey;
        QTest::newRow("blank-only password counts") << kDemo << " " << true << dark;
        QTest::newRow("not an address") << "dana@" << kPassword << false << grey;
        QTest::newRow("nothing typed") << "" << "" << false << grey;
    }
    void loginForm()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, valid);
        QFETCH(QColor, colour);
        SignInRig rig;
        LoginScreenModel form(rig.cubit(), rig.ports());
        form.setEmail(email);
        form.setPassword(password);
        QCOMPARE(form.formValid(), valid);
        QCOMPARE(form.canSubmit(), valid);
        QCOMPARE(form.buttonColor(), colour);
        form.submit(); // a disabled button sends nothing
        if (valid) {
            QTRY_COMPARE(rig.requestsTo("/authentication/login").size(), 1);
        } else {
            QTest::qWait(50);
            QCOMPARE(rig.requestsTo("/authentication/login").size(), 0);
        }
    }

    // Submitting sends the trimmed address and the password as typed; while it runs the button is
    // disabled and a second press sends nothing; a wrong password shows the server's text and
    // keeps the form; "done" submits an invalid form so the cubit can say what is missing.
    void loginSubmit()
    {
        SignInRig rig;
        LogCapture log;
        fake::Answer slow = fake::Answer::json(R"({"detail":"Invalid email or password"})");
        slow.status = 401;
        slow.delay = 100ms;
        rig.service.on("POST", "/authentication/login", slow);
        LoginScreenModel form(rig.cubit(), rig.ports());
        QCOMPARE(rig.viewed, QStringList{"login_screen_viewed"});
        form.setEmail(" " + kDemo + "  ");
        form.setPassword(" secret pass ");
        form.submit();
        QVERIFY(form.loading());
        QVERIFY(!form.canSubmit());
        form.submit();
        form.submitFromKeyboard();
        QTRY_COMPARE(rig.dialogsClosed, 1);
        QCOMPARE(rig.dialogsShown, 1);
        QVERIFY(!rig.dialogCancel); // the e-mail flow offers no Cancel
        const auto sent = rig.requestsTo("/authentication/login");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(Json::parse(sent.first().body.toStdString())["data"],
                 Json({{"email", kDemo.toStdString()}, {"password", " secret pass "}}));
        QTRY_COMPARE(rig.errors, QStringList{"Invalid email or password"});
        QCOMPARE(form.email(), " " + kDemo + "  ");
        QCOMPARE(form.password(), " secret pass ");
        QCOMPARE(form.cubit().state().status, LoginStatus::initial);
        QVERIFY(!log.all().contains("secret pass"));

        form.setEmail("nobody");
        form.submitFromKeyboard();
        QTRY_COMPARE(rig.errors.size(), 2);
        QCOMPARE(rig.errors.last(), LoginCubit::kInvalidEmail);

        form.forgotPassword();
        form.signUp();
        QCOMPARE(rig.navigations, (QStringList{"push /forgot-password", "push /register"}));
    }

    void loginSuccessGoesOn()
    {
        SignInRig rig;
        rig.destination = "/onboarding/preferences";
        LoginScreenModel form(rig.cubit(), rig.ports());
        form.setEmail(kDemo);
        form.setPassword(kPassword);
        QVERIFY(form.hidePassword());
        form.togglePasswordVisibility();
        QVERIFY(!form.hidePassword());
        form.submit();
        QTRY_COMPARE(rig.navigations, QStringList{"push /onboarding/preferences"});
        QCOMPARE(rig.dialogsClosed, 1);
        QVERIFY(rig.errors.isEmpty());
        QVERIFY(rig.model->getUser());
    }

    // 1, 2, 3, 1 dots every 500 ms, always three characters wide.
    void animatedDots()
    {
        KitEngine kit(QStringLiteral("dots"));
        auto *clock = static_cast<ManualClock *>(kit.engine().objects().put<Clock>(std::make_unique<ManualClock>()));
        AnimatedDotsModel dots(kit.engine());
        QStringList seen{dots.text()};
        for (int i = 0; i < 4; ++i) {
            clock->advance(499ms);
            QCOMPARE(dots.text(), seen.last());
            clock->advance(1ms);
            seen << dots.text();
        }
        QCOMPARE(seen, (QStringList{".  ", ".. ", "...", ".  ", ".. "}));
    }

    // The landing page offscreen with the kit's notice and dialog: declining starts nothing;
    // agreeing shows "Logging you in" with Cancel, which ends the flow and closes the dialog.
    void landingPageOffscreen()
    {
        SignInRig rig;
        KitEngine kit(QStringLiteral("landing"));
        rig.google.flow.pending = true;
        SignInScreenPorts ports = rig.ports();
        engine::Engine &engine = kit.engine();
        ports.askAIConsent = [&engine]() -> QCoro::Task<bool> {
            co_return (co_await DialogUtil::showAIProcessingNotice(engine)).value_or(false);
        };
        ports.showLoggingIn = [&engine](std::function<void()> onCancel) { return showLoggingInDialog(engine, std::move(onCancel)); };
        AuthLandingModel landing(rig.cubit(), ports, "https://site.example/privacy");
        QQuickItem *page = loadAccountPage(kit, "AuthLandingPage.qml", &landing);
        QVERIFY2(page, qPrintable(kit.warnings()));
        QCOMPARE(textOf(kit, "landingTagline"), QString("Conversations in. Execution out."));
        auto &host = OverlayHost::of(engine);

        QVERIFY(tapItem(kit, "googleButton"));
        QTRY_COMPARE(host.entries().size(), 1);
        host.top()->close(false); // the notice's "Cancel"
        QTest::qWait(20);
        QCOMPARE(rig.google.flow.started, 0);
        QVERIFY(host.entries().isEmpty());

        QVERIFY(tapItem(kit, "googleButton"));
        QTRY_COMPARE(host.entries().size(), 1);
        host.top()->close(true);
        QTRY_VERIFY(kit.find("loggingInDialog"));
        QCOMPARE(rig.google.flow.started, 1);
        QCOMPARE(textOf(kit, "loggingInText"), QString("Logging you in"));
        QCOMPARE(textOf(kit, "animatedDots"), QString(".  "));
        QVERIFY(tapItem(kit, "microsoftButton")); // ignored while Google runs
        QTest::qWait(20);
        QCOMPARE(host.entries().size(), 1);
        QVERIFY(kit.find("loggingInCancel")->isVisible());
        QVERIFY(tapItem(kit, "loggingInCancel"));
        QTRY_VERIFY(host.entries().isEmpty());
        QCOMPARE(rig.google.flow.cancels, 1);
        QVERIFY(rig.errors.isEmpty());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // Back on the landing after a sign-in led to onboarding, a new provider sign-in given up with
    // the dialog's "Cancel" leaves the user on the landing: only a success of the attempt now
    // running leads on, as the next one does. By clicks, with the kit's notice and dialog.
    void cancelledAttemptAfterASuccessStaysOnTheLanding_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Google") << "googleButton";
        QTest::newRow("Microsoft") << "microsoftButton";
    }
    void cancelledAttemptAfterASuccessStaysOnTheLanding()
    {
        QFETCH(QString, button);
        SignInRig rig;
        KitEngine kit(QStringLiteral("landingAgain"));
        rig.destination = "/onboarding/preferences";
        rig.google.flow.result = GoogleAccount{kDemo, "g-access"};
        SignInScreenPorts ports = rig.ports();
        engine::Engine &engine = kit.engine();
        ports.askAIConsent = [&engine]() -> QCoro::Task<bool> {
            co_return (co_await DialogUtil::showAIProcessingNotice(engine)).value_or(false);
        };
        ports.showLoggingIn = [&engine](std::function<void()> onCancel) { return showLoggingInDialog(engine, std::move(onCancel)); };
        AuthLandingModel landing(rig.cubit(), ports, "https://site.example/privacy");
        QQuickItem *page = loadAccountPage(kit, "AuthLandingPage.qml", &landing);
        QVERIFY2(page, qPrintable(kit.warnings()));
        auto &host = OverlayHost::of(engine);
        const auto agreeAfterTapping = [&](const QString &name) {
            kit.view()->grabWindow();
            QVERIFY(tapItem(kit, name));
            QVERIFY(settledFrame(kit, QStringLiteral("bottomSheetFrame")));
            QVERIFY(tapItem(kit, QStringLiteral("confirmationConfirm")));
        };
        const QStringList onboarding{"push /onboarding/preferences"};

        agreeAfterTapping(QStringLiteral("googleButton"));
        QTRY_COMPARE(rig.navigations, onboarding);
        QTRY_VERIFY(host.entries().isEmpty());

        rig.google.flow.pending = true;
        rig.microsoft.flow.pending = true;
        agreeAfterTapping(button);
        QTRY_VERIFY(kit.find("loggingInDialog"));
        kit.view()->grabWindow();
        QVERIFY(tapItem(kit, QStringLiteral("loggingInCancel")));
        QTRY_VERIFY(host.entries().isEmpty());
        QTest::qWait(50);
        QCOMPARE(rig.navigations, onboarding);
        QVERIFY(!landing.googleLoading() && !landing.microsoftLoading());
        QVERIFY(rig.errors.isEmpty());

        rig.google.flow.pending = false;
        agreeAfterTapping(QStringLiteral("googleButton"));
        QTRY_COMPARE(rig.navigations, onboarding + onboarding);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The e-mail page offscreen: typing enables the button, the password is masked until the eye.
    void loginPageOffscreen()
    {
        SignInRig rig;
        KitEngine kit(QStringLiteral("login"));
        LoginScreenModel form(rig.cubit(), rig.ports());
        QQuickItem *page = loadAccountPage(kit, "LoginPage.qml", &form);
        QVERIFY2(page, qPrintable(kit.warnings()));
        QQuickItem *button = kit.find("signInButton");
        QVERIFY(!button->isEnabled());
        QQuickItem *email = kit.find("emailField");
        QQuickItem *password = kit.find("passwordField");
        email->forceActiveFocus();
        typeKeys(kit, kDemo);
        password->forceActiveFocus();
        typeKeys(kit, "pw");
        QCOMPARE(form.email(), kDemo);
        QCOMPARE(form.password(), QString("pw"));
        QVERIFY(button->isEnabled());
        QCOMPARE(password->property("echoMode").toInt(), 2); // TextInput.Password
        QCOMPARE(password->property("displayText").toString(), QString("••"));
        QVERIFY(tapItem(kit, "passwordEye"));
        QCOMPARE(password->property("echoMode").toInt(), 0);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // Signing in while the keyring waits for an unlock prompt nobody answers: "Logging you in"
    // lasts until the keyring's time limit on the clock, then the sign-in goes on with the session
    // kept in memory, and one snack bar says that it will not be remembered.
    void keyringThatDoesNotAnswerInTime()
    {
        HangingSecretStore *keyring = nullptr;
        SignInRig rig([&keyring](Clock &clock) -> std::unique_ptr<SecretStore> {
            auto hanging = std::make_unique<HangingSecretStore>();
            hanging->setHanging(false);   // the start reads nothing
            keyring = hanging.get();
            return std::make_unique<TimeLimitedSecretStore>(std::move(hanging), clock);
        });
        keyring->setHanging(true);
        KitEngine kit(QStringLiteral("keyringLogin"));
        engine::Engine &engine = kit.engine();
        installSecureStorageNotice(engine, *rig.model);
        SignInScreenPorts ports = rig.ports();
        ports.showLoggingIn = [&engine](std::function<void()> onCancel) { return showLoggingInDialog(engine, std::move(onCancel)); };
        LoginScreenModel form(rig.cubit(), ports);
        QQuickItem *page = loadAccountPage(kit, "LoginPage.qml", &form);
        QVERIFY2(page, qPrintable(kit.warnings()));
        kit.find("emailField")->forceActiveFocus();
        typeKeys(kit, kDemo);
        kit.find("passwordField")->forceActiveFocus();
        typeKeys(kit, kPassword);
        QVERIFY(tapItem(kit, "signInButton"));
        QTRY_VERIFY(kit.find("loggingInDialog"));
        QTRY_VERIFY(keyring->waiting() > 0);   // the service answered; the keyring is asked

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no keyring service answered"));
        rig.clock.advance(TimeLimitedSecretStore::kDefaultLimit - 1ms);
        QTest::qWait(50);
        QVERIFY(kit.find("loggingInDialog"));
        QVERIFY(rig.navigations.isEmpty());
        rig.clock.advance(1ms);
        QTRY_VERIFY(!kit.find("loggingInDialog"));
        QTRY_COMPARE(rig.navigations, QStringList{"go /"});
        QVERIFY(rig.model->isLoggedIn());
        QVERIFY(rig.model->secretsInMemoryOnly());
        QVERIFY(rig.errors.isEmpty());

        const QString notice = rig.model->secureStorageNotice();
        QVERIFY(!notice.isEmpty());
        QVERIFY(SnackBarMessenger::of(engine).current());
        QTRY_VERIFY(findText(kit.view()->contentItem(), notice));
        // Said once: later secrets of the run go to memory without another word.
        await(rig.model->saveFCMToken(QStringLiteral("fcm")));
        QCOMPARE(SnackBarMessenger::of(engine).waiting(), 0);
        QVERIFY(rig.uncaught.isEmpty());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // A keyring that refuses (a locked one answers at once with a refusal): the sign-in goes
    // through with the session in memory, and one snack bar says it will not be remembered and
    // gives the keyring's reason.
    void refusingKeyringSignsInAndSaysWhy()
    {
        SignInRig rig([](Clock &) -> std::unique_ptr<SecretStore> {
            auto refusing = std::make_unique<MemorySecretStore>();
            refusing->failWrites = true;
            return refusing;
        });
        KitEngine kit(QStringLiteral("refusingKeyringLogin"));
        engine::Engine &engine = kit.engine();
        installSecureStorageNotice(engine, *rig.model);
        LoginScreenModel form(rig.cubit(), rig.ports());
        QQuickItem *page = loadAccountPage(kit, "LoginPage.qml", &form);
        QVERIFY2(page, qPrintable(kit.warnings()));
        kit.find("emailField")->forceActiveFocus();
        typeKeys(kit, kDemo);
        kit.find("passwordField")->forceActiveFocus();
        typeKeys(kit, kPassword);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the keyring refused"));
        QVERIFY(tapItem(kit, "signInButton"));
        QTRY_COMPARE(rig.navigations, QStringList{"go /"});
        QVERIFY(rig.model->isLoggedIn());
        QVERIFY(rig.errors.isEmpty());
        const QString notice = rig.model->secureStorageNotice();
        QVERIFY2(notice.contains("will not be remembered") && notice.contains("keyring write refused"), qPrintable(notice));
        QTRY_VERIFY(findText(kit.view()->contentItem(), notice));
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty()) {
            QTest::qWait(800); // the snack bar's entrance
            kit.view()->grabWindow().save(grab + "/refusing_keyring_snack_bar.png");
        }
        QCOMPARE(SnackBarMessenger::of(engine).waiting(), 0);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

QTEST_MAIN(SignInScreensTest)
#include "test_sign_in_screens.moc"
