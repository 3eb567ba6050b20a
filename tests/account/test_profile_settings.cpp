// The settings pages behind the profile: change password, account deletion, meeting languages,
// meeting participation; and every profile page loading offscreen without QML warnings.
#include "presentation/ui_kit/icons.h"
#include "profile_rig.h"
#include "presentation/onboarding/onboarding_option_data.h"
#include "presentation/onboarding/user_preference_selection.h"
#include "presentation/profile/account_settings_pages.h"
#include "presentation/profile/edit_profile.h"
#include "presentation/profile/profile_screen.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "support/kit_harness.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QWheelEvent>
#include <chrono>
#include <QQuickItem>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

// Builds the shape in which the service lists languages, with the same name as English and native
// text. Starting from Json::array() makes an empty list come out as [] and not as null.
Json languages(std::initializer_list<const char *> names)
{
    Json list = Json::array();
    for (const char *n : names)
        list.push_back(Json{{"english", n}, {"native", n}});
    return list;
}

} // namespace

// What the image picker answers: the test's current choice (a named coroutine, so the stored
// picker keeps nothing that a coroutine frame would have to outlive).
static QCoro::Task<std::optional<QString>> pickedPath(const std::optional<QString> *choice) { co_return *choice; }

// Most slots drive a screen model or cubit directly and read what it did from the rig: requests
// sent, snack bars, toasts, pushed pages, pops and the loading level. The later slots, and the one
// for the language step's retry, put the same models behind their QML pages in a KitEngine and
// work with the items by object name. Countdowns run on the rig's clock, so the test moves time
// forward itself instead of waiting.
class TestProfileSettings : public QObject {
    Q_OBJECT

private slots:
    // ---- change password ----

    void passwordChecksInOrder_data()
    {
        // One row per rule, in the order in which the rules apply; an entry that breaks several
        // reports the first. "abcdefgh", for example, lacks a capital and a special character, and
        // the capital is the one named.
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("problem");
        QTest::newRow("nothing typed") << "" << "" << "Missing required fields.";
        QTest::newRow("no confirmation") << "Abcdef1!" << "" << "Missing required fields.";
        // This one has a capital, a digit and a special character, so its length of seven is all
        // that can be refused.
        QTest::newRow("seven characters") << "Ab1!xyz" << "Ab1!xyz" << "Password must be at least 8 characters.";
        QTest::newRow("lower case only") << "abcdefgh" << "abcdefgh" << "Password must contain at least 1 uppercase letter.";
        QTest::newRow("no special character") << "Abcdefg1" << "Abcdefg1" << "Password must contain at least 1 special character.";
        // The rule comes before the comparison.
        QTest::newRow("weak and different") << "abcdefgh" << "other" << "Password must contain at least 1 uppercase letter.";
        QTest::newRow("different") << "Abcdef1!" << "Abcdef1?" << "Passwords do not match.";
        QTest::newRow("fine") << "Abcdef1!" << "Abcdef1!" << "";
    }
    void passwordChecksInOrder()
    {
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, problem);
        // No problem is an empty optional, which value_or turns into the empty text of the "fine"
        // row.
        QCOMPARE(changePasswordProblem(newPassword, confirmation).value_or(QString()), problem);
    }

    void passwordChangeOnTheFake()
    {
        ProfileRig rig;
        int completed = 0;
        // The third argument is called when the change is complete; counting the calls shows that
        // it comes once, and not for the refused attempt.
        ChangePasswordScreenModel screen(rig.bloc(), rig.ports(), [&] { ++completed; });
        // A wrong current password: the service's message in a plain bar, the fields kept.
        screen.setCurrentPassword(QStringLiteral("wrong"));
        screen.setNewPassword(QStringLiteral("New-pass-2!"));
        screen.setConfirmation(QStringLiteral("New-pass-2!"));
        screen.submit();
        QTRY_COMPARE(rig.snackBars, QStringList{"info: Current password is incorrect"});
        // The fields must survive a refusal, because the second submit below sets the current
        // password again but neither the new one nor its confirmation.
        QCOMPARE(screen.newPassword(), QStringLiteral("New-pass-2!"));
        // The right one: the success sheet, then the completion.
        screen.setCurrentPassword(QString::fromLatin1(fake::kDemoPassword));
        screen.submit();
        QTRY_COMPARE(completed, 1);
        // One confirmation for two submits: the refused one showed just the bar. The icon's name
        // is looked up as well, since a misspelt one would leave the sheet without a picture.
        QCOMPARE(rig.confirmations.size(), 1);
        QCOMPARE(rig.confirmations[0].title, QStringLiteral("Password updated successfully"));
        QVERIFY2(!iconResourceUrl(rig.confirmations[0].icon).isEmpty(), qPrintable(rig.confirmations[0].icon));
        // Reads the fake's own account, which shows that the password changed on the service side
        // and not just in the screen's messages.
        QCOMPARE(rig.accounts->account(fake::kDemoEmail)->password, QStringLiteral("New-pass-2!"));
        // A local problem says why in a plain bar and sends nothing.
        rig.service.clearRequests();
        screen.setConfirmation(QStringLiteral("New-pass-3!"));
        screen.submit();
        // The local check answers within submit(), so the bar is read at once. The pause after it
        // is for the request that must not come.
        QCOMPARE(rig.snackBars.last(), QStringLiteral("info: Passwords do not match."));
        QTest::qWait(50);
        QCOMPARE(rig.requestsTo("/authentication/reset-password").size(), 0);
    }

    // The warning depends on two things: the confirmation has some text and it differs from the
    // new password. It is worked out again when either field changes, so editing the new password
    // alone can bring it back.
    void mismatchWarningFollowsBothFields()
    {
        ProfileRig rig;
        ChangePasswordScreenModel screen(rig.bloc(), rig.ports(), {});
        screen.setNewPassword(QStringLiteral("Abcdef1!"));
        QVERIFY(!screen.showMismatch());
        // A confirmation that is still being typed counts as different already; the warning does
        // not wait until the lengths agree.
        screen.setConfirmation(QStringLiteral("Abc"));
        QVERIFY(screen.showMismatch());
        screen.setConfirmation(QStringLiteral("Abcdef1!"));
        QVERIFY(!screen.showMismatch());
        screen.setNewPassword(QStringLiteral("Abcdef1?"));
        QVERIFY(screen.showMismatch());
        // Emptying the confirmation hides the warning, although the two fields still differ.
        screen.setConfirmation(QString());
        QVERIFY(!screen.showMismatch());
    }

    // ---- delete account ----

    void maskedAddresses_data()
    {
        // The text is split at the at signs: each character of the first part becomes an x, the
        // second part is kept and anything after a second at sign is dropped. "a.b@host@rest"
        // gives "xxx@host", the dot being masked like a letter. Without an at sign the text stays
        // as it is.
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("masked");
        QTest::newRow("three before") << "bob@example.com" << "xxx@example.com";
        QTest::newRow("second at") << "a.b@host@rest" << "xxx@host";
        QTest::newRow("nothing before") << "@host" << "@host";
        QTest::newRow("no at") << "plain" << "plain";
        QTest::newRow("empty") << "" << "";
    }
    void maskedAddresses()
    {
        QFETCH(QString, email);
        QFETCH(QString, masked);
        QCOMPARE(maskedEmail(email), masked);
    }

    // Walks one screen through the whole deletion: request, code entry, a refused code, correction
    // and the accepted code. Later steps build on the digits and focus left by earlier ones, so
    // their order matters.
    void deletionFlowOnTheFake()
    {
        ProfileRig rig;
        QStringList logouts;
        // Stands in for the logout and notes which flag it was given. The false expected here
        // means that the bots stay scheduled.
        LogoutOperation logout = [&](bool unschedule) -> QCoro::Task<> {
            logouts << (unschedule ? "unschedule" : "keep bots");
            co_return;
        };
        QStringList events;
        auto cubit = std::make_unique<DeleteAccountCubit>(*rig.repository, [&](QString e) { events << e; }, rig.sink());
        DeleteAccountScreenModel screen(std::move(cubit), rig.ports(), logout, rig.clock);
        QVERIFY(!screen.codeView());
        // The code view opens once the service has accepted the request, so it is waited for; the
        // mask and the focus on the first box are set by then.
        screen.continueToVerify();
        QTRY_VERIFY(screen.codeView());
        QCOMPARE(screen.masked(), QStringLiteral("xxxx@demo.mirel.example"));
        QCOMPARE(screen.focus(), 0);

        // Pasting eight digits into the second box fills boxes two to six and focuses the last.
        screen.edit(1, QStringLiteral("98 7654-32"));
        QCOMPARE(screen.boxes(), (QStringList{"", "9", "8", "7", "6", "5"}));
        QCOMPARE(screen.focus(), 5);
        // The first box is still empty, so the code counts as incomplete although the last box has
        // been filled.
        QVERIFY(!screen.complete());
        screen.confirm(); // incomplete: nothing sent
        QTest::qWait(50);
        QCOMPARE(rig.requestsTo("/authentication/verify-deletion").size(), 0);

        // A wrong code: the service's message, the digits stay.
        screen.edit(0, QStringLiteral("1"));
        QVERIFY(screen.complete());
        screen.confirm();
        QTRY_COMPARE(rig.toasts, QStringList{"Invalid or expired code (4000)"});
        QVERIFY(screen.codeView());
        QCOMPARE(screen.boxes().join(QString()), QStringLiteral("198765"));

        // Backspace in an empty third box clears the second and focuses it.
        screen.edit(2, QString());
        screen.backspace(2);
        QCOMPARE(screen.boxes()[1], QString());
        QCOMPARE(screen.focus(), 1);

        // The demo code: scheduled, toast, logout keeping the bots; the request is not repeated.
        screen.edit(0, QString::fromLatin1(fake::kDemoOtp));
        screen.confirm();
        QTRY_COMPARE(logouts, QStringList{"keep bots"});
        QCOMPARE(rig.toasts.last(), QStringLiteral("Account deletion scheduled successfully (4000)"));
        // A single event for two codes sent: the refused one logs nothing, so the event marks an
        // accepted deletion.
        QCOMPARE(events, QStringList{"delete_account_confirmed"});
        QCOMPARE(rig.requestsTo("/authentication/request-deletion").size(), 1);
        // The refused code was the first request to this path, so the accepted one is the last.
        const Json body = Json::parse(rig.requestsTo("/authentication/verify-deletion").last().body.toStdString());
        QCOMPARE(QString::fromStdString(body["otp"].get<std::string>()), QString::fromLatin1(fake::kDemoOtp));
    }

    // A refused deletion request, resend or code: the service's own text when the answer carries
    // one, else the deletion's text, never the client's generic text for the status.
    void deletionRefusalTexts_data()
    {
        QTest::addColumn<QString>("step"); // "request", "resend", "verify"
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // The rows with an empty body, an empty object and an empty detail all lead here: a text
        // that is present but empty counts as no text.
        const QString fallback = QStringLiteral("Verification failed. Please try again.");
        QTest::newRow("request, detail") << "request" << 409 << QByteArray(R"({"detail":"Deletion already scheduled"})")
                                         << "Deletion already scheduled";
        QTest::newRow("request, 500 without a body") << "request" << 500 << QByteArray() << fallback;
        QTest::newRow("resend, 429 without a message") << "resend" << 429 << QByteArray("{}") << fallback;
        QTest::newRow("verify, 400 without a body") << "verify" << 400 << QByteArray() << fallback;
        QTest::newRow("verify, 403 with an empty detail") << "verify" << 403 << QByteArray(R"({"detail":""})") << fallback;
        QTest::newRow("verify, message") << "verify" << 400 << QByteArray(R"({"message":"Code expired"})") << "Code expired";
    }
    void deletionRefusalTexts()
    {
        QFETCH(QString, step);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        ProfileRig rig;
        // Asking and asking again share one path; they differ in the flag given to request(), so
        // two of the three steps script the same answer.
        const char *path = step == "verify" ? "/authentication/verify-deletion" : "/authentication/request-deletion";
        rig.service.on("POST", QString::fromLatin1(path), fake::Answer::failure(status, body));
        // The cubit gets no event callback here, which it has to manage without. The service
        // answer is scripted before anything is asked.
        DeleteAccountCubit cubit(*rig.repository, nullptr, rig.sink());
        if (step == "verify")
            await(cubit.verify(QString::fromLatin1(fake::kDemoOtp)));
        else
            await(cubit.request(step == "resend"));
        // Exactly one request, also for the rows with status 500: a refusal is shown and not
        // followed by another attempt.
        QCOMPARE(rig.requestsTo(path).size(), 1);
        QCOMPARE(cubit.state().status, DeleteAccountStatus::failure);
        QCOMPARE(cubit.state().errorText(), shown);
    }

    // The wait is 30 seconds, then one more tick in which the zero is shown, so sending again
    // becomes possible at second 31.
    void resendWaitsThirtySecondsShowingZeroOnce()
    {
        ProfileRig rig;
        auto cubit = std::make_unique<DeleteAccountCubit>(*rig.repository, nullptr, rig.sink());
        // The screen takes the rig's clock, so the countdown moves just when the test advances it.
        DeleteAccountScreenModel screen(std::move(cubit), rig.ports(), {}, rig.clock);
        screen.continueToVerify();
        QTRY_VERIFY(screen.codeView());
        QCOMPARE(screen.secondsLeft(), 30);
        // This call falls within the wait and must do nothing; the request count of 1 further down
        // confirms it.
        screen.resend(); // not yet
        // After 29 s the count shows 1, after 30 s it shows 0 with the button still off, and after
        // 31 s the button is on. Zero alone therefore does not mean that the code can be sent
        // again.
        rig.clock.advance(29s);
        QCOMPARE(screen.secondsLeft(), 1);
        rig.clock.advance(1s);
        QCOMPARE(screen.secondsLeft(), 0);
        QVERIFY(!screen.canResend());
        rig.clock.advance(1s);
        QVERIFY(screen.canResend());
        QCOMPARE(rig.requestsTo("/authentication/request-deletion").size(), 1);
        screen.resend();
        QTRY_COMPARE(rig.toasts, QStringList{"Code resent successfully. (4000)"});
        QCOMPARE(rig.requestsTo("/authentication/request-deletion").size(), 2);
        // A resend that worked starts the wait over at 30, so a third request is held back in the
        // same way.
        QCOMPARE(screen.secondsLeft(), 30);
        QVERIFY(!screen.canResend());
        // Back returns to the confirmation view.
        screen.back();
        QVERIFY(!screen.codeView());
        QVERIFY(rig.pops.isEmpty());
    }

    void emptyCodeIsNeverSent()
    {
        ProfileRig rig;
        DeleteAccountCubit cubit(*rig.repository, nullptr, rig.sink());
        // Blanks count as an empty code: the cubit fails with its own text before any request goes
        // out.
        await(cubit.verify(QStringLiteral("   ")));
        QCOMPARE(cubit.state().status, DeleteAccountStatus::failure);
        QCOMPARE(cubit.state().errorText(), QStringLiteral("Invalid code. Please try again."));
        QCOMPARE(rig.requestsTo("/authentication/verify-deletion").size(), 0);
    }

    // ---- meeting languages ----

    void fiveLanguagesAtMostAndEverySaveAddsItsAnswer()
    {
        ProfileRig rig;
        OnboardingOptionData data;
        data.onboardingLanguages = languages({"English", "German", "French", "Spanish", "Hindi", "Italian", "Dutch"});
        // An earlier onboarding answer is put in first, to show that saving languages appends to
        // the list and leaves other answers in place.
        data.addPreferenceSelection(Profile{QStringLiteral("What best describes your role?"), {"Executive"}});
        QStringList saved;
        int sends = 0;
        MeetingLanguagesArguments args{{"German", "English"}, [&](QStringList s) { saved = s; }};
        // The sender calls done at once, so the overlay, the callback with the saved list and the
        // pop are over when setLanguages() returns. That is why the checks below read them without
        // waiting.
        MeetingLanguageScreenModel screen(data, args, [&](std::function<void()> done) { ++sends; done(); }, rig.ports());
        QStringList selected;
        // The rows follow the order of the offered languages, the selection the order in which
        // they were given or picked: "English, German" in the rows, "German, English" in the
        // selection.
        for (const QVariant &r : screen.rows())
            if (r.toMap().value("selected").toBool())
                selected << r.toMap().value("key").toString();
        QCOMPARE(selected, (QStringList{"English", "German"}));
        // Two are selected already and the limit is five, so French, Spanish and Hindi fit and
        // Italian is ignored.
        for (const char *l : {"French", "Spanish", "Hindi", "Italian"})
            screen.toggle(QString::fromLatin1(l));
        QCOMPARE(screen.selection(), (QStringList{"German", "English", "French", "Spanish", "Hindi"}));
        // Taking English out frees a place, and Dutch goes to the end of the list, not into the
        // gap.
        screen.toggle(QStringLiteral("English"));
        screen.toggle(QStringLiteral("Dutch"));
        QCOMPARE(screen.selection(), (QStringList{"German", "French", "Spanish", "Hindi", "Dutch"}));

        // The first save carries five languages. Dutch is then taken out and the second save
        // carries four; the callback ends up with the later list.
        screen.setLanguages();
        screen.toggle(QStringLiteral("Dutch"));
        screen.setLanguages();
        QCOMPARE(sends, 2);
        QCOMPARE(saved, (QStringList{"German", "French", "Spanish", "Hindi"}));
        QCOMPARE(rig.pops.size(), 2);
        QCOMPARE(rig.loadingLevel, 0);
        // The role stays and both saves' answers follow it, the latest last.
        QCOMPARE(data.selectedOptions.profile.size(), 3);
        QCOMPARE(data.selectedOptions.profile[1].answer, (QStringList{"German", "French", "Spanish", "Hindi", "Dutch"}));
        QCOMPARE(data.selectedOptions.profile[2].question, QStringLiteral("Your preferred meeting languages"));
        QCOMPARE(data.selectedOptions.profile[2].answer, (QStringList{"German", "French", "Spanish", "Hindi"}));

        // Other current languages reset the selection; the same list leaves it alone.
        screen.toggle(QStringLiteral("Italian"));
        screen.setCurrentLanguages({"German", "French", "Spanish", "Hindi", "Dutch"});
        screen.setCurrentLanguages({"German", "French", "Spanish", "Hindi", "Dutch"});
        QCOMPARE(screen.selection(), (QStringList{"German", "French", "Spanish", "Hindi", "Dutch"}));
        screen.setCurrentLanguages({"Italian"});
        QCOMPARE(screen.selection(), QStringList{"Italian"});
    }

    void emptyLanguageSelectionSavesNothing()
    {
        ProfileRig rig;
        OnboardingOptionData data;
        int sends = 0;
        // The arguments are empty, so nothing is selected at the start. With nothing selected,
        // setLanguages() neither sends nor pops, and the page stays open.
        MeetingLanguageScreenModel screen(data, {}, [&](std::function<void()> done) { ++sends; done(); }, rig.ports());
        screen.setLanguages();
        QCOMPARE(sends, 0);
        QVERIFY(rig.pops.isEmpty());
    }

    // ---- meeting participation ----

    void participationFillsOncePerLoadAndSaves()
    {
        ProfileRig rig;
        auto bloc = rig.bloc();
        // The model takes over the bloc; this pointer lets the test add events to it for as long
        // as screen lives.
        ProfileBloc *blocRef = bloc.get();
        MeetingParticipationScreenModel screen(std::move(bloc), rig.ports());
        blocRef->add(ProfileFetchMeRequested{});
        // The fields are empty until a record has been loaded, so the test waits for the fill
        // before it reads or edits them.
        QTRY_VERIFY(screen.filled());
        QCOMPARE(screen.botName(), QStringLiteral("Dana's Mirel"));
        QVERIFY(screen.autoJoin());
        // The user's edits survive a later record of the same load...
        screen.setBotName(QString());
        screen.setAutoJoin(false);
        // ...and saving sends them as typed (an empty name as empty text).
        screen.save();
        // The pop follows the service's answer, so once it is there the request can be read. The
        // false and the empty name are sent as values, while the fields this page does not edit go
        // as null.
        QTRY_COMPARE(rig.pops.size(), 1);
        const Json body = Json::parse(rig.requestsTo("/authentication/update").last().body.toStdString());
        QCOMPARE(QString::fromStdString(body.dump()),
                 QStringLiteral(R"({"defaultBotScheduling":false,"default_bot_name":"","name":null,)"
                                R"("onboardingCompleted":null,"profile":null,"timezone":null,"version":null})"));
        // A new load fills again, from the saved values.
        blocRef->add(ProfileFetchMeRequested{});
        QTRY_VERIFY(!screen.filled() || screen.botName().isEmpty());
        QTRY_VERIFY(screen.filled());
        QVERIFY(!screen.autoJoin());

        // A failed save: the shown bar goes, the plain floating bar says why, the page stays; a
        // second failure replaces the first bar instead of waiting behind it.
        rig.service.on("PUT", "/authentication/update", fake::Answer::failure(400, R"({"detail":"Bot name too long"})"));
        screen.save();
        QTRY_COMPARE(rig.snackBars, (QStringList{"hidden", "info: Bot name too long"}));
        // The saving state has to end on a failure too; the next save starts from there.
        QVERIFY(!screen.saving());
        screen.save();
        QTRY_COMPARE(rig.snackBars, (QStringList{"hidden", "info: Bot name too long", "hidden", "info: Bot name too long"}));
        // The one pop comes from the first, successful save; neither failure closes the page.
        QCOMPARE(rig.pops.size(), 1);
    }

    // ---- onboarding ----

    void sevenStepWalkSendsTheAnswersInStepOrder()
    {
        ProfileRig rig;
        // A user has to be stored beforehand: the last step marks that user as having completed
        // the onboarding and saves it again.
        UserDo stored;
        stored.name = QStringLiteral("Nico");
        await(rig.model->saveUser(stored));
        OnboardingOptionData data;
        OnboardingServices services;
        services.fetchLanguages = onboardingLanguagesFetch(rig.api());
        // The answers are read from the shared data when the sending starts, not when this lambda
        // is made. The callback is copied into the inner lambda, because the service answers after
        // this one has returned, and it is called whatever the answer was.
        services.sendAnswers = [&](std::function<void()> done) {
            updateUserPreference(rig.api(), [done](RecordOrFailure<Json>) { done(); }, data.selectedOptions);
        };
        services.storedUser = [&] { return rig.model->getUser(); };
        services.saveUser = [&](UserDo u) -> QCoro::Task<> { co_await rig.model->saveUser(std::move(u)); };
        services.errors = rig.sink();
        // Each step gets a model of its own over the same data, as with separate pages. What one
        // step collects reaches the later ones and the final request through data alone.
        auto page = [&](int step) {
            return std::make_unique<UserPreferenceSelectionModel>(step, data, services, rig.ports());
        };
        auto step0 = page(0);
        // The languages of the first step come from the service, so its options are waited for;
        // the other steps have theirs at once.
        QTRY_VERIFY(!step0->loadingLanguages() && !step0->options().isEmpty());
        QCOMPARE(step0->buttonTitle(), QStringLiteral("Next"));
        step0->press(); // required, nothing chosen: nothing
        QVERIFY(rig.pushed.isEmpty());
        step0->toggle(QStringLiteral("German"));
        step0->press();
        QTRY_COMPARE(rig.pushed.size(), 1);

        auto step1 = page(1);
        // This step holds one choice: the second toggle replaces the first instead of adding to
        // it, unlike the language step.
        step1->toggle(QStringLiteral("Executive"));
        step1->toggle(QStringLiteral("Manager / team lead")); // replaces the first role
        QCOMPARE(step1->selection(), QStringList{"Manager / team lead"});
        step1->press();
        auto step2 = page(2);
        // A step that may be passed without a choice offers "Skip" while nothing is chosen; the
        // required first step says "Next" and does nothing.
        QCOMPARE(step2->buttonTitle(), QStringLiteral("Skip"));
        step2->press(); // an empty answer is kept
        // Takes the first option of each of these steps, whatever it is; the expected body below
        // names the ones that come out.
        for (int s = 3; s <= 5; ++s) {
            auto p = page(s);
            p->toggle(p->options().first().toMap().value("key").toString());
            p->press();
        }
        // Steps 0 to 5 each open the next page, which makes six. Step 6 opens none: it sends the
        // answers and goes to the home route.
        QTRY_COMPARE(rig.pushed.size(), 6);
        auto step6 = page(6);
        step6->press(); // nothing chosen on the last step: left out
        QTRY_COMPARE(rig.routes, QStringList{"/"});
        QCOMPARE(rig.loadingLevel, 0);
        QVERIFY(rig.model->getUser()->onboardingCompleted);
        const Json body = Json::parse(rig.requestsTo("/authentication/update").last().body.toStdString());
        // This body has two keys and no nulls, unlike the profile update. It holds six answers for
        // seven steps: step 2 stays with an empty list, step 6 is left out because nothing was
        // chosen there.
        QCOMPARE(QString::fromStdString(body.dump()),
                 QStringLiteral(R"({"onboardingCompleted":true,"profile":[)"
                                R"({"question":"Your preferred meeting languages","answer":["German"]},)"
                                R"({"question":"What best describes your role?","answer":["Manager / team lead"]},)"
                                R"({"question":"How do you usually work with others?","answer":[]},)"
                                R"({"question":"What meetings fill your calendar?","answer":["Team updates / reviews"]},)"
                                R"({"question":"How do you capture meetings?","answer":["Write in a doc"]},)"
                                R"({"question":"Where would you like mirel to step in?","answer":["Capture meeting notes"]}]})"));
        QCOMPARE(rig.events.count("onboarding_completed"), 1);
    }

    // Both screens record their start as a screen view, not as an event named after one.
    void screenStartsAreScreenViews_data()
    {
        QTest::addColumn<int>("screen"); // -1: the profile; else the onboarding step
        QTest::addColumn<QStringList>("events");
        QTest::newRow("profile") << -1 << QStringList{};
        QTest::newRow("first onboarding step") << 0 << QStringList{"onboarding_started"};
        QTest::newRow("later onboarding step") << 3 << QStringList{};
    }
    void screenStartsAreScreenViews()
    {
        QFETCH(int, screen);
        QFETCH(QStringList, events);
        ProfileRig rig;
        OnboardingOptionData data;
        // Held as a QObject because the two branches build different models; its virtual
        // destructor lets the pointer delete either one.
        std::unique_ptr<QObject> model;
        if (screen < 0) {
            ProfileScreenServices s;
            s.storedUser = [] { return std::optional<UserDo>(UserDo{}); };
            s.errors = rig.sink();
            model = std::make_unique<ProfileScreenModel>(rig.bloc(), s, rig.ports(), data);
            // The view is recorded while the model is being built, so it is checked straight away.
            QCOMPARE(rig.screenViews, QStringList{"Profile/ProfileScreen"});
        } else {
            OnboardingServices services;
            services.fetchLanguages = []() -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
            services.errors = rig.sink();
            model = std::make_unique<UserPreferenceSelectionModel>(screen, data, services, rig.ports());
            QCOMPARE(rig.screenViews, QStringList{"UserPreferenceSelectionScreen/Onboarding_Preferences"});
        }
        // Just the first onboarding step logs an event beside its screen view; the profile and a
        // later step log none.
        QCOMPARE(rig.events, events);
    }

    void languageStepCapsAndFailures()
    {
        ProfileRig rig;
        OnboardingOptionData data;
        OnboardingServices services;
        services.fetchLanguages = []() -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
        services.errors = rig.sink();
        bool marked = false;
        services.storedUser = [] { return std::optional<UserDo>(UserDo{}); };
        // Keeps the flag instead of storing the user, so the test can see that the last step
        // marked the user.
        services.saveUser = [&](UserDo u) -> QCoro::Task<> { marked = u.onboardingCompleted; co_return; };
        // The callback carries no result, so a refused update looks to the model like an accepted
        // one: it learns that the sending is over and goes on.
        services.sendAnswers = [](std::function<void()> done) { done(); }; // the service refused
        {
            // A failed language request: no options, the required step cannot be passed.
            UserPreferenceSelectionModel empty(0, data, services, rig.ports());
            QTRY_VERIFY(!empty.loadingLanguages());
            QVERIFY(empty.options().isEmpty());
            QVERIFY(empty.languagesFailed());
            empty.press();
            QVERIFY(rig.pushed.isEmpty());
        }
        // With the languages already in the shared data, the next model has its options from the
        // start, and the failed request above no longer matters.
        data.onboardingLanguages = languages({"English", "German", "French", "Spanish", "Hindi", "Italian"});
        UserPreferenceSelectionModel step0(0, data, services, rig.ports());
        for (const char *l : {"English", "German", "French", "Spanish", "Hindi", "Italian"})
            step0.toggle(QString::fromLatin1(l));
        // Italian, the sixth, is ignored, the same limit of five as on the settings page for
        // languages.
        QCOMPARE(step0.selection(), (QStringList{"English", "German", "French", "Spanish", "Hindi"}));
        // A failed final update still marks the user and goes home.
        UserPreferenceSelectionModel last(6, data, services, rig.ports());
        last.toggle(QStringLiteral("Share with my team"));
        last.press();
        QTRY_COMPARE(rig.routes, QStringList{"/"});
        QVERIFY(marked);
        // The answer stays in the shared data although the service refused it.
        QCOMPARE(data.selectedOptions.profile.last().answer, QStringList{"Share with my team"});
    }

    // Step 0 when the languages do not come (the request failed, or its answer held none): the
    // page says so with "Retry" in place of an empty list, and "Next" does nothing; a click on
    // "Retry" asks again, the languages show, and one chosen passes the step. By clicks.
    void languageStepShowsAFailureAndRetries_data()
    {
        // Three ways of having no languages: no answer, an empty list, and an object where a list
        // belongs. The page must treat them alike.
        QTest::addColumn<QByteArray>("first"); // the first answer; empty: the request failed
        QTest::newRow("request failed") << QByteArray();
        QTest::newRow("empty list") << QByteArray("[]");
        QTest::newRow("not a list") << QByteArray(R"({"detail":"later"})");
    }
    void languageStepShowsAFailureAndRetries()
    {
        QFETCH(QByteArray, first);
        ProfileRig rig;
        KitEngine kit(QStringLiteral("onboardingLanguages"), QSize(480, 900));
        OnboardingOptionData data;
        // Read anew by the lambda at each request, so the test can change it between the first
        // attempt and the retry.
        std::optional<Json> answer;
        if (!first.isEmpty())
            answer = Json::parse(first.toStdString());
        int asked = 0;
        OnboardingServices services;
        services.fetchLanguages = [&answer, &asked]() -> QCoro::Task<std::optional<Json>> {
            ++asked;
            std::optional<Json> copy = answer;
            co_return copy;
        };
        services.errors = rig.sink();
        UserPreferenceSelectionModel step0(0, data, services, rig.ports());
        QQuickItem *page = loadProfilePage(kit, "UserPreferencePage.qml", &step0);
        QVERIFY2(page, qPrintable(kit.warnings()));
        // Grabbing the window renders a frame first, so the item's position is up to date when its
        // centre is clicked. A failing QVERIFY2 returns from this lambda and not from the test:
        // the failure is recorded, and the lines after the call still run.
        const auto click = [&](const QString &name) {
            kit.view()->grabWindow();
            QQuickItem *item = kit.find(name);
            QVERIFY2(item && item->isVisible(), qPrintable(name));
            QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(item));
        };

        QTRY_VERIFY(kit.find("onboardingLanguagesFailed") && kit.find("onboardingLanguagesFailed")->isVisible());
        QCOMPARE(asked, 1);
        // With no languages there must be no option at all on the page, not even an empty first
        // one.
        QVERIFY(!kit.find("onboardingOption_0"));
        QVERIFY(!kit.find("onboardingLanguagesFailedText")->property("text").toString().isEmpty());
        click(QStringLiteral("onboardingNext"));
        QTest::qWait(20);
        QVERIFY(rig.pushed.isEmpty());

        // The retry finds a usable list. Two entries give the options 0 and 1, so the one clicked
        // below is German.
        answer = languages({"English", "German"});
        click(QStringLiteral("onboardingLanguagesRetry"));
        QTRY_VERIFY(kit.find("onboardingOption_1") && kit.find("onboardingOption_1")->isVisible());
        // One request from the start and one from the click: the page does not keep asking by
        // itself.
        QCOMPARE(asked, 2);
        QVERIFY(!kit.find("onboardingLanguagesFailed")->isVisible());
        click(QStringLiteral("onboardingOption_1"));
        QCOMPARE(step0.selection(), QStringList{"German"});
        click(QStringLiteral("onboardingNext"));
        QTRY_COMPARE(rig.pushed.size(), 1);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // ---- edit profile ----

    void editProfileUploadsAndSaves()
    {
        ProfileRig rig;
        // The picture must exist on disk, since its path is what the picker hands over. The
        // directory and the file go when the test ends.
        QTemporaryDir dir;
        const QString picked = dir.filePath(QStringLiteral("me.png"));
        QFile f(picked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("png bytes"));
        f.close();
        // The picker reads this through a pointer each time it is asked, so the test can turn a
        // later pick into a cancelled one.
        std::optional<QString> nextPick = picked;
        // There is no stored user, so the screen starts with "?" as the initial and has a name
        // once the record has been fetched.
        auto cubit = std::make_unique<EditProfileCubit>(
            rig.profiles, [] { return std::optional<UserDo>(); }, [&]() { return fetchMeAwait(rig.api()); }, rig.sink());
        auto bloc = rig.bloc();
        ProfileBloc *blocRef = bloc.get();
        EditProfileScreenModel screen(std::move(cubit), std::move(bloc), rig.ports(),
                                      [&nextPick] { return pickedPath(&nextPick); });
        QCOMPARE(screen.initial(), QStringLiteral("?"));
        blocRef->add(ProfileFetchMeRequested{});
        QTRY_COMPARE(screen.name(), QStringLiteral("Dana Demo"));
        await(screen.pickAndUpload());
        QCOMPARE(screen.cubit().state().pictureUploadStatus, PictureUploadStatus::success);
        // Two addresses after an upload: the local file as picked, and the one under which the
        // service serves the picture.
        QCOMPARE(screen.localPicture(), QUrl::fromLocalFile(picked).toString());
        QVERIFY(screen.pictureUrl().contains(QStringLiteral("/demo/images/uploaded-")));
        QCOMPARE(fake::multipartParts(rig.requestsTo("/authentication/update-picture").last())[0].fileName.value(),
                 QByteArray("me.png"));
        // A refused upload: the snack bar, the picture kept.
        rig.service.on("POST", "/authentication/update-picture", fake::Answer::failure(500));
        await(screen.pickAndUpload());
        QCOMPARE(rig.snackBars, QStringList{"error: Failed to update profile picture"});
        QCOMPARE(screen.localPicture(), QUrl::fromLocalFile(picked).toString());
        // Cancelled: nothing sent.
        nextPick.reset();
        // The count already includes the accepted and the refused upload, so it is compared with
        // itself and not with zero.
        const auto before = rig.requestsTo("/authentication/update-picture").size();
        await(screen.pickAndUpload());
        QCOMPARE(rig.requestsTo("/authentication/update-picture").size(), before);
        // Save sends the name as typed and pops with true.
        screen.setName(QString());
        screen.save();
        // The true that is popped is what the profile screen waits for: its test refreshes the
        // user after a true answer and not after an empty one.
        QTRY_COMPARE(rig.pops, QList<QVariant>{QVariant(true)});
        const Json body = Json::parse(rig.requestsTo("/authentication/update").last().body.toStdString());
        QCOMPARE(QString::fromStdString(body["name"].get<std::string>()), QString());
    }

    void uploadNames()
    {
        // The name is what follows the last slash. A path that ends in a slash, like an empty one,
        // leaves no name and gets the default.
        QCOMPARE(uploadNameForPath(QStringLiteral("/home/dana/Pictures/me.jpg")), QStringLiteral("me.jpg"));
        QCOMPARE(uploadNameForPath(QStringLiteral("/home/dana/Pictures/")), QStringLiteral("profile.jpg"));
        QCOMPARE(uploadNameForPath(QString()), QStringLiteral("profile.jpg"));
    }

    // ---- the pages load ----

    void pagesLoadWithoutWarnings()
    {
        ProfileRig rig;
        KitEngine kit(QStringLiteral("profile_pages"), QSize(480, 900));
        OnboardingOptionData data;
        data.onboardingLanguages = languages({"English", "German"});
        ProfileScreenServices s;
        s.storedUser = [] {
            UserDo u;
            u.name = QStringLiteral("dana");
            // A user who signs in with a password is needed here, since the "Change password" row
            // checked below shows for no other.
            u.hasSimpleAuth = true;
            return std::optional<UserDo>(u);
        };
        s.errors = rig.sink();
        ProfileScreenModel profile(rig.bloc(), s, rig.ports(), data);
        QVERIFY2(loadProfilePage(kit, "ProfilePage.qml", &profile), qPrintable(kit.warnings()));
        QTRY_VERIFY(kit.find("profileRow_password"));
        // The stored name is in lower case, so the page must show the initial in capitals.
        QCOMPARE(kit.find("profileInitial")->property("text").toString(), QStringLiteral("D"));
        QCOMPARE(kit.find("profileVersion")->property("text").toString(), QStringLiteral("VERSION: —"));
        // "Log out" is a plain row; the others end with the chevron.
        const auto chevronShown = [&](const char *row) {
            return test::findItem(kit.find(row), QStringLiteral("chevronTileChevron"))->isVisible();
        };
        QVERIFY(!chevronShown("profileRow_logout"));
        QVERIFY(chevronShown("profileRow_password"));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The profile list reloads when the wheel turns up at its top (a mouse has no finger to pull
    // with); the spinner turns until the user has been fetched again.
    void profileListRefreshesWithTheWheel()
    {
        ProfileRig rig;
        KitEngine kit(QStringLiteral("profile_refresh"), QSize(480, 900));
        OnboardingOptionData data;
        ProfileScreenServices s;
        s.storedUser = [] {
            UserDo u;
            u.name = QStringLiteral("Dana");
            return std::optional<UserDo>(u);
        };
        s.fetchMe = [&] { return fetchMeAwait(rig.api()); };
        s.errors = rig.sink();
        ProfileScreenModel profile(rig.bloc(), s, rig.ports(), data);
        QVERIFY2(loadProfilePage(kit, "ProfilePage.qml", &profile), qPrintable(kit.warnings()));
        QQuickItem *spinner = kit.find("refreshSpinner");
        QVERIFY(spinner);
        QVERIFY(!spinner->isVisible());

        // The delay keeps the refresh going long enough for the spinner to be seen. The answer is
        // not limited to one use, because a refresh sends two requests.
        fake::Answer slow = fake::Answer::json(R"({"name":"Dana Demo","email":"dana@demo.mirel.example"})");
        slow.delay = std::chrono::milliseconds(300);
        rig.service.on("GET", "/authentication/me", slow);
        // Requests sent while the page was loading are dropped here, so the count at the end
        // covers the refresh alone.
        rig.service.clearRequests();
        const QPointF over(240, 400);
        for (int i = 0; i < 4; ++i) {
            // One notch upwards as a mouse reports it: 120 in the angle delta, no pixel delta and
            // no scroll phase, which a touchpad would have.
            QWheelEvent turn(over, kit.view()->mapToGlobal(over), QPoint(), QPoint(0, 120), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(kit.view(), &turn);
        }
        QTRY_VERIFY(spinner->isVisible());
        QCOMPARE(spinner->property("palette").value<QObject *>()->property("dark").value<QColor>(), QColor(0xFF15272D));
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty()) {
            // Waits for half of the 300 ms delay, so that the spinner is still turning in the
            // saved picture.
            QTest::qWait(150);
            kit.view()->grabWindow().save(grab + "/profile_refreshing.png");
        }
        // Four notches were sent, yet two requests are expected below and not eight: turning the
        // wheel further does not start another refresh.
        QTRY_VERIFY(!spinner->isVisible());
        // The bloc's request and the stored user's, one each.
        QCOMPARE(rig.requestsTo("/authentication/me").size(), 2);
        QCOMPARE(rig.model->getUser()->name.value_or(QString()), QStringLiteral("Dana Demo"));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // An account page with its button at the bottom in front of the page stack: the snack bar of
    // a failed save or a refused entry stands above the button, leaving it clear.
    void snackBarsLeaveTheBottomButtonClear_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("button");
        QTest::newRow("meeting participation") << "MeetingParticipationPage.qml" << "saveSettingsButton";
        QTest::newRow("change password") << "ChangePasswordPage.qml" << "changePasswordButton";
        QTest::newRow("edit profile") << "EditProfilePage.qml" << "saveProfile";
    }
    void snackBarsLeaveTheBottomButtonClear()
    {
        QFETCH(QString, page);
        QFETCH(QString, button);
        ProfileRig rig;
        KitEngine kit(QStringLiteral("bottom_button_snack"), QSize(480, 900));
        // All three models are built for each row, and the page's name picks the one that is used.
        // The casts give the branches below a common type.
        MeetingParticipationScreenModel participation(rig.bloc(), rig.ports());
        ChangePasswordScreenModel password(rig.bloc(), rig.ports(), {});
        EditProfileScreenModel edit(std::make_unique<EditProfileCubit>(rig.profiles, [] { return std::optional<UserDo>(); }, nullptr),
                                    rig.bloc(), rig.ports(), nullptr);
        QObject *model = page.startsWith("Meeting") ? static_cast<QObject *>(&participation)
                         : page.startsWith("Change") ? static_cast<QObject *>(&password)
                                                     : static_cast<QObject *>(&edit);
        // The page is loaded inside a StackView as in the app. The Loader sets its source on
        // completion and passes the model along, so the page has its viewModel from the moment it
        // is created.
        QVERIFY(kit.create("StackView { id: stack; objectName: 'pageStack'; anchors.fill: parent; property QtObject vm\n"
                           "  property string page\n"
                           "  initialItem: Loader { property Item content: item\n"
                           "    Component.onCompleted: setSource('qrc:/Mirel/qml/pages/profile/' + stack.page, {viewModel: stack.vm}) } }",
                           {{"vm", QVariant::fromValue<QObject *>(model)}, {"page", page}}));
        QTRY_VERIFY(kit.find(button) && kit.find(button)->isVisible());
        SnackBarMessenger::of(kit.engine()).showFloating(QStringLiteral("Bot name too long"), false);
        // The button's parent is the area at the foot of the page; the bar is measured against its
        // top edge, not against the button.
        QQuickItem *area = kit.find(button)->parentItem();
        const auto barFoot = [&] { // the bar goes after 4 s: read it afresh each time
            QQuickItem *bar = kit.find("messengerSnackBar");
            return bar ? bar->mapToScene(QPointF(0, bar->height())).y() : -1.0;
        };
        // The foot of the bar must stand 10 above the area: with the top of the area at 800, it
        // has to reach 790. While there is no bar the lambda gives -1, which does not match, so
        // the macro tries again.
        QTRY_COMPARE(barFoot(), area->mapToScene(QPointF(0, 0)).y() - 10);
        // The button begins at or below the top of its area, so a bar that ends above the area is
        // clear of the button too.
        QVERIFY(kit.find(button)->mapToScene(QPointF(0, 0)).y() >= area->mapToScene(QPointF(0, 0)).y());
        // Taking off four characters removes ".qml", which gives snack_bar_ChangePasswordPage.png
        // for the second row.
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
            kit.view()->grabWindow().save(grab + "/snack_bar_" + page.chopped(4) + ".png");
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void settingsPagesLoadWithoutWarnings()
    {
        ProfileRig rig;
        KitEngine kit(QStringLiteral("profile_settings_pages"), QSize(900, 900));
        OnboardingOptionData data;
        data.onboardingLanguages = languages({"English", "German"});
        ChangePasswordScreenModel password(rig.bloc(), rig.ports(), {});
        MeetingLanguageScreenModel language(data, {{"German"}, {}}, {}, rig.ports());
        MeetingParticipationScreenModel participation(rig.bloc(), rig.ports());
        auto cubit = std::make_unique<DeleteAccountCubit>(*rig.repository, nullptr, rig.sink());
        DeleteAccountScreenModel deletion(std::move(cubit), rig.ports(), {}, rig.clock);
        QVERIFY2(loadProfilePage(kit, "ChangePasswordPage.qml", &password), qPrintable(kit.warnings()));
        QVERIFY2(loadProfilePage(kit, "MeetingLanguagePage.qml", &language), qPrintable(kit.warnings()));
        QVERIFY2(loadProfilePage(kit, "MeetingParticipationPage.qml", &participation), qPrintable(kit.warnings()));
        QVERIFY2(loadProfilePage(kit, "DeleteAccountPage.qml", &deletion), qPrintable(kit.warnings()));
        // The services stay empty: the languages are already in the shared data, so the step has
        // its options without asking for them.
        OnboardingServices none;
        UserPreferenceSelectionModel onboarding(0, data, none, rig.ports());
        QVERIFY2(loadProfilePage(kit, "UserPreferencePage.qml", &onboarding), qPrintable(kit.warnings()));
        auto editCubit = std::make_unique<EditProfileCubit>(rig.profiles, [] { return std::optional<UserDo>(); }, nullptr);
        EditProfileScreenModel edit(std::move(editCubit), rig.bloc(), rig.ports(), nullptr);
        QVERIFY2(loadProfilePage(kit, "EditProfilePage.qml", &edit), qPrintable(kit.warnings()));
        // The read-only e-mail field keeps its plain border when it has the keys; the name's
        // takes the ring.
        const auto borderWithKeys = [&](const char *name) {
            // Gives the field the keyboard focus and reads the border of its background item. The
            // pages loaded earlier stay in the scene, so fields and boxes of any of them can be
            // found here.
            QQuickItem *field = kit.find(name);
            field->forceActiveFocus();
            return field->property("background").value<QQuickItem *>()->property("border").value<QObject *>()
                ->property("width").toReal();
        };
        QCOMPARE(borderWithKeys("emailField"), 1.0);
        QCOMPARE(borderWithKeys("nameField"), 1.5);
        deletion.continueToVerify();
        QTRY_VERIFY(deletion.codeView());
        // The model changes first and the page follows through its bindings, so the item is waited
        // for separately.
        QTRY_VERIFY(kit.find("breadcrumbDelete") && kit.find("breadcrumbDelete")->isVisible());
        QCOMPARE(kit.find("codeBox0")->property("font").value<QFont>().family(), QStringLiteral("Inter"));
        // Only digits stay in the boxes: a letter typed after a digit disappears from its box.
        kit.find("codeBox0")->forceActiveFocus();
        // The keys are sent to the window and reach whatever has the focus, as real typing would.
        for (const char key : {'1', 'b'})
            QTest::keyClick(kit.view(), key);
        QTRY_COMPARE(kit.find("codeBox0")->property("text").toString(), QStringLiteral("1"));
        QCOMPARE(kit.find("codeBox1")->property("text").toString(), QString());
        // The model is checked as well as the fields: a letter hidden on the page but kept in the
        // model would end up in the code that is sent.
        QCOMPARE(deletion.boxes(), (QStringList{"1", "", "", "", "", ""}));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

// QTEST_MAIN supplies main() with the application object that windows, input events and timers
// need. The moc output follows because the test class is defined in this source file.
QTEST_MAIN(TestProfileSettings)
#include "test_profile_settings.moc"
