/*
 * Runs the profile hub: it merges the stored user, the bloc's record and the onboarding answers
 * into one view state, and turns row taps into pages, web pages or a logout. The free functions
 * compute rows, labels and addresses without touching the model. In the model, work runs as
 * coroutines handed to start(); results land in members and changed() makes the views read them
 * again. A coroutine that uses members after a wait first checks that the model still exists.
 * create() wires the callbacks to the engine's services and the router.
 */
#include "presentation/profile/profile_screen.h"

#include "ground/analytics/app_analytics.h"
#include "ground/constants/app_strings.h"
#include "ground/config/app_configuration.h"
#include "presentation/navigation/app_router.h"
#include "ground/uncaught_errors.h"
#include "data/datasource/local/app_model.h"
#include "data/datasource/remote/account_api.h"
#include "data/services/local_recording_archiver.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "engine/facilities/window_facility.h"
#include "engine/facilities/url_facility.h"
#include "presentation/chat/chat_session.h"
#include "presentation/onboarding/onboarding_option_data.h"
#include "presentation/profile/integrations_model.h"
#include "presentation/profile/logout_sheet.h"
#include "presentation/profile/profile_bloc.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>

namespace mirel {

namespace {
// The key is the string openRow compares, so the two must change together. Titles are read as
// UTF-8, keys and kinds as Latin-1.
QVariantMap row(const char *key, const char *title, const char *kind)
{
    return {{QStringLiteral("key"), QString::fromLatin1(key)},
            {QStringLiteral("title"), QString::fromUtf8(title)},
            {QStringLiteral("kind"), QString::fromLatin1(kind)}};
}
QVariantMap section(const char *title, QVariantList rows)
{
    return {{QStringLiteral("title"), QString::fromUtf8(title)}, {QStringLiteral("rows"), rows}};
}

// Pushes a plain page and answers what it was popped with (no temporaries inside co_await).
QCoro::Task<QVariant> pushScreen(ProfilePorts ports, QString screen, std::any payload)
{
    // The ports come by value, so the coroutine's frame keeps the pushPage function and its
    // captures alive until the page closes, even if the model goes first. Callers test pushPage
    // beforehand, because calling an empty std::function throws.
    QVariantMap arguments;
    QCoro::Task<QVariant> push = ports.pushPage(screen, arguments, payload);
    QVariant answer = co_await std::move(push);
    co_return answer;
}
// For pages whose answer does not matter; it turns the push into a Task<> that start() accepts.
QCoro::Task<> openScreen(ProfilePorts ports, QString screen, std::any payload)
{
    QCoro::Task<QVariant> push = pushScreen(ports, screen, payload);
    (void)co_await std::move(push);
}
} // namespace

UserDo userFromProfile(const MeResponse &me, const std::optional<UserDo> &previous)
{
    UserDo u;
    u.name = me.name;
    u.picture = me.picture;
    u.email = me.email;
    u.uid = me.uid;
    u.defaultBotName = me.defaultBotName;
    u.onboardingCompleted = me.onboardingCompleted;
    u.isFirstTimeUser = me.isFirstTimeUser;
    u.version = me.version;
    u.hasSimpleAuth = me.hasSimpleAuth;
    u.defaultBotScheduling = me.defaultBotScheduling;
    // The record does not supply these three, so without this step storing the rebuilt user would
    // drop the tokens. With no previous user they keep their defaults.
    if (previous) {
        u.phoneNumber = previous->phoneNumber;
        u.accessToken = previous->accessToken;
        u.idToken = previous->idToken;
    }
    return u;
}

// Nothing and an empty list differ here: nothing leaves the known languages alone, while an empty
// list replaces them and makes the count 0.
std::optional<QStringList> meetingLanguagesIn(const std::optional<Json> &answers)
{
    std::optional<QStringList> found;
    if (!answers || !answers->is_array())
        return found;
    for (const Json &entry : *answers) {
        if (!entry.is_object() || !entry.contains("question") || !entry["question"].is_string())
            continue;
        if (QString::fromStdString(entry["question"].get<std::string>()) != OnboardingOptionData::kLanguagesQuestion)
            continue;
        QStringList languages;
        // An answer of ["en", 7] gives "en" and "7", as an item that is not a string is kept as
        // its JSON text. A matching entry without an array still counts as found, with an empty
        // list.
        if (entry.contains("answer") && entry["answer"].is_array())
            for (const Json &a : entry["answer"])
                languages << (a.is_string() ? QString::fromStdString(a.get<std::string>()) : QString::fromStdString(a.dump()));
        // No early return, so a later entry for the same question replaces this one.
        found = languages;
    }
    return found;
}

QVariantList profileSections(bool hasSimpleAuth)
{
    QVariantList settings;
    // A user without a password gets two rows in this group instead of three. The key "tools"
    // further down has no branch in openRow, so passing it there does nothing.
    if (hasSimpleAuth)
        settings << row("password", "Change password", "chevron");
    settings << row("privacy", "Data & privacy", "chevron") << row("delete", "Delete my account", "chevron");
    return {
        section("ACCOUNT", {row("languages", "Meeting languages", "languages"),
                            row("participation", "Meeting Participation", "chevron"),
                            row("calendar", "Sync with Calendar", "calendar")}),
        section("CONNECT YOUR TOOLS", {row("tools", "", "tools")}),
        section("RECORDINGS", {row("recordings", "Open recordings folder", "chevron")}),
        section("HELP & SUPPORT", {row("faq", "FAQ", "chevron"), row("contact", "Contact us", "chevron"),
                                   row("about", "About us", "chevron")}),
        section("SETTINGS & PRIVACY", settings),
        section("", {row("logout", "Log out", "plain")}),
    };
}

QString versionLabel(const QString &version)
{
    // Upper-casing covers the version too: "1.4.2-beta" is shown as "1.4.2-BETA".
    return AppStrings::version_label(version.isEmpty() ? QStringLiteral("—") : version).toUpper();
}

QString helpPageAddress(const QUrl &productSite, const QString &key)
{
    QUrl root = productSite;
    // Path, query and fragment of the configured site are all replaced, so a site path of
    // "/app?x=1" still yields "/#faq" for the FAQ and "/why" for the about page. "contact" and
    // unknown keys get the bare root.
    root.setPath(QStringLiteral("/"));
    root.setQuery(QString());
    root.setFragment(QString());
    if (key == QLatin1String("faq")) {
        root.setFragment(QStringLiteral("faq"));
        return root.toString();
    }
    if (key == QLatin1String("about"))
        root.setPath(QStringLiteral("/why"));
    else if (key == QLatin1String("privacy"))
        root.setPath(QStringLiteral("/privacy"));
    return root.toString();
}

QString profileInitial(const std::optional<QString> &name)
{
    if (!name || name->isEmpty())
        return {};
    return name->left(1).toUpper();
}

ProfileScreenModel::ProfileScreenModel(std::unique_ptr<ProfileBloc> bloc, ProfileScreenServices services,
                                       ProfilePorts ports, OnboardingOptionData &onboarding,
                                       IntegrationsModel *integrations, QObject *parent)
    : QObject(parent)
    , m_bloc(std::move(bloc))
    , m_services(std::move(services))
    , m_ports(std::move(ports))
    , m_onboarding(onboarding)
    , m_integrations(integrations)
{
    // The unique_ptr owns the bloc; this keeps the QML engine from deleting it when a view has
    // used it through the bloc property.
    QQmlEngine::setObjectOwnership(m_bloc.get(), QQmlEngine::CppOwnership);
    connect(m_bloc.get(), &StateHolderBase::stateChanged, this, &ProfileScreenModel::onBlocState);
    m_user = m_services.storedUser ? m_services.storedUser() : std::nullopt;
    // A stored user is shown at once, without the spinner, and the bloc's record refreshes it
    // later. Without one, loadTask() below runs and clears the flag whether or not it gets a user.
    m_loading = !m_user.has_value();
    if (m_ports.logScreenView)
        m_ports.logScreenView(QStringLiteral("Profile"), QStringLiteral("ProfileScreen"));
    // The lambda captures nothing on purpose: captures live in the closure, which is gone after
    // this statement, while parameters are copied into the coroutine's frame. The copied services
    // also keep the packageVersion function alive during the wait.
    if (m_services.packageVersion)
        start([](QPointer<ProfileScreenModel> self, ProfileScreenServices services) -> QCoro::Task<> {
            const QString version = co_await services.packageVersion();
            if (!self)
                co_return;
            self->m_version = version;
            emit self->changed();
        }(this, m_services));
    start(fetchLanguageCount());
    if (m_loading)
        start(loadTask());
    // The state may already hold a record (a bloc asked before the screen was made).
    onBlocState();
}

ProfileScreenModel::~ProfileScreenModel()
{
    // Disconnected before closing, so no state change from close() reaches a model that is being
    // destroyed.
    disconnect(m_bloc.get(), nullptr, this, nullptr);
    m_bloc->close();
}

QObject *ProfileScreenModel::blocObject() { return m_bloc.get(); }

QObject *ProfileScreenModel::integrationsObject() { return m_integrations.data(); }

// Nobody waits for these tasks, so their errors go to the services' sink.
void ProfileScreenModel::start(QCoro::Task<> task) { spawn(std::move(task), m_services.errors); }

QVariantList ProfileScreenModel::sections() const
{
    // Asks the store on each read instead of using m_user. With no stored user the password row
    // stays hidden.
    const std::optional<UserDo> stored = m_services.storedUser ? m_services.storedUser() : std::nullopt;
    return profileSections(stored && stored->hasSimpleAuth);
}

int ProfileScreenModel::languageCount() const
{
    return m_onboarding.currentLanguages ? int(m_onboarding.currentLanguages->size()) : 0;
}

void ProfileScreenModel::onBlocState()
{
    const ProfileState &state = m_bloc->state();
    // Progress and failure states return here, so a failed load leaves the shown user and the
    // loading flag as they were.
    if (state.kind != ProfileStateKind::ProfileLoadSuccess || !state.me)
        return;
    // A copy, so the steps below do not depend on the bloc keeping this state.
    const MeResponse me = *state.me;
    UserDo user = userFromProfile(me, m_user);
    // Saving gets its own copy of the user and is not waited for; the screen shows the new user
    // even if the write is slow or fails.
    if (m_services.saveUser)
        start(m_services.saveUser(user));
    m_user = std::move(user);
    m_profile = me;
    m_loading = false;
    if (m_integrations)
        m_integrations->setProfile(m_profile);
    emit changed();
}

void ProfileScreenModel::load() { start(refreshTask()); }

QCoro::Task<> ProfileScreenModel::refreshTask()
{
    // The guard must be made before the first wait, while the model surely exists. If the model
    // goes during loadTask(), that coroutine returns early and no signal is sent here.
    auto alive = lifeGuard(this);
    co_await loadTask();
    if (alive)
        emit refreshFinished();
}

QCoro::Task<> ProfileScreenModel::loadTask()
{
    auto alive = lifeGuard(this);
    // Two paths run side by side: the bloc's record arrives through onBlocState(), while fetchMe
    // answers here with the user. Either may finish first, and both set m_user.
    m_bloc->add(ProfileFetchMeRequested{});
    std::optional<UserDo> fetched;
    if (m_services.fetchMe)
        fetched = co_await m_services.fetchMe();
    if (!alive)
        co_return;
    // An empty answer keeps the previous user, yet the loading flag is cleared all the same.
    if (fetched)
        m_user = fetched;
    m_loading = false;
    emit changed();
}

// Goes through the bloc alone, so returning to the window neither shows the spinner nor emits
// refreshFinished().
void ProfileScreenModel::onResumed() { m_bloc->add(ProfileFetchMeRequested{}); }

QCoro::Task<> ProfileScreenModel::fetchLanguageCount()
{
    auto alive = lifeGuard(this);
    std::optional<Json> answers;
    try {
        if (m_services.fetchAnswers)
            answers = co_await m_services.fetchAnswers();
    } catch (...) {
        // A request that throws counts as no answer: the count stays, the spinner goes.
        answers.reset();
    }
    if (!alive)
        co_return;
    // The list lives in the shared onboarding data, not in the model, so languageCount() and the
    // languages page see the same value.
    if (const std::optional<QStringList> languages = meetingLanguagesIn(answers))
        m_onboarding.currentLanguages = *languages;
    m_languagesLoading = false;
    emit changed();
}

void ProfileScreenModel::editProfile() { start(editProfileTask()); }

QCoro::Task<> ProfileScreenModel::editProfileTask()
{
    auto alive = lifeGuard(this);
    if (m_ports.logEvent)
        m_ports.logEvent(QStringLiteral("profile_edit_tap"), Json{{"platform", "unknown"}});
    if (!m_ports.pushPage)
        co_return;
    QCoro::Task<QVariant> push = pushScreen(m_ports, QStringLiteral("EditProfileScreen"), std::any());
    const QVariant answer = co_await std::move(push);
    // A page closed without a value gives an invalid QVariant, which reads as false, so just a
    // saved edit asks for the record again.
    if (alive && answer.toBool())
        m_bloc->add(ProfileFetchMeRequested{});
}

void ProfileScreenModel::back()
{
    if (m_ports.pop)
        m_ports.pop({});
}

QCoro::Task<> ProfileScreenModel::meetingLanguagesTask()
{
    auto alive = lifeGuard(this);
    // The overlay goes with the answer even when the screen went meanwhile.
    const ProfilePorts ports = m_ports;
    ports.loading(true);
    std::optional<Json> languages;
    if (m_services.fetchLanguages)
        languages = co_await m_services.fetchLanguages();
    ports.loading(false);
    // Checked after hiding the overlay, which needs the local ports alone; from here on members
    // are used.
    if (!alive)
        co_return;
    // A failed or malformed answer keeps the earlier list of offered languages, and the page still
    // opens.
    if (languages && languages->is_array())
        m_onboarding.onboardingLanguages = *languages;
    if (!m_ports.pushPage)
        co_return;
    MeetingLanguagesArguments arguments;
    arguments.currentLanguages = m_onboarding.currentLanguages.value_or(QStringList());
    // The callback travels with the page and may be called after this model has gone, hence the
    // weak pointer instead of this.
    QPointer<ProfileScreenModel> self(this);
    arguments.onSaved = [self](QStringList saved) {
        if (!self)
            return;
        self->m_onboarding.currentLanguages = saved;
        emit self->changed();
    };
    QCoro::Task<> open = openScreen(m_ports, QStringLiteral("MeetingLanguageScreen"), std::any(arguments));
    co_await std::move(open);
}

void ProfileScreenModel::openRow(const QString &key)
{
    // Keys come from profileSections(). An unknown key, or a row whose port or service is not set,
    // does nothing.
    if (key == QLatin1String("languages")) {
        start(meetingLanguagesTask());
    } else if (key == QLatin1String("participation")) {
        if (m_ports.pushPage)
            start(openScreen(m_ports, QStringLiteral("MeetingParticipationScreen"), std::any()));
    } else if (key == QLatin1String("calendar")) {
        if (m_ports.pushPage)
            start(openScreen(m_ports, QStringLiteral("SyncCalendarScreen"), std::any()));
    } else if (key == QLatin1String("recordings")) {
        if (m_services.openRecordingsFolder)
            m_services.openRecordingsFolder();
    } else if (key == QLatin1String("faq") || key == QLatin1String("contact") || key == QLatin1String("about")
               || key == QLatin1String("privacy")) {
        static const QHash<QString, QString> titles{{QStringLiteral("faq"), QStringLiteral("FAQ")},
                                                    {QStringLiteral("contact"), QStringLiteral("Contact us")},
                                                    {QStringLiteral("about"), QStringLiteral("About us")},
                                                    {QStringLiteral("privacy"), QStringLiteral("Data & privacy")}};
        if (m_ports.openWebPage)
            m_ports.openWebPage(helpPageAddress(m_services.productSite, key), titles.value(key));
    } else if (key == QLatin1String("password")) {
        if (m_ports.pushPage)
            start(openScreen(m_ports, QStringLiteral("ChangePasswordScreen"), std::any()));
    } else if (key == QLatin1String("delete")) {
        // Logged on the tap, before the confirmation page opens, so it counts intentions and not
        // deletions.
        if (m_ports.logEvent)
            m_ports.logEvent(QStringLiteral("profile_delete_account_tap"), Json());
        if (m_ports.pushPage) {
            QPointer<ProfileScreenModel> self(this);
            // The page receives the logout as a ready operation in the std::any. The steps are
            // copied into it, so they can still run after the model has gone; runLogout then gets
            // a null pointer for the model.
            LogoutOperation operation = [self, steps = m_services.logout](bool unscheduleBots) -> QCoro::Task<> {
                return runLogout(steps, unscheduleBots, QPointer<QObject>(self.data()));
            };
            start(openScreen(m_ports, QStringLiteral("DeleteAccountConfirmationScreen"), std::any(std::move(operation))));
        }
    } else if (key == QLatin1String("logout")) {
        confirmLogout();
    }
}

void ProfileScreenModel::confirmLogout() { start(confirmLogoutTask()); }

QCoro::Task<> ProfileScreenModel::confirmLogoutTask()
{
    auto alive = lifeGuard(this);
    // Without a way to ask, nothing happens: this path does not log out unconfirmed. logout()
    // itself does not ask.
    if (!m_services.askLogout)
        co_return;
    const auto [confirmed, stopBots] = co_await m_services.askLogout();
    if (!alive || !confirmed)
        co_return;
    co_await logout(stopBots);
}

QCoro::Task<> ProfileScreenModel::logout(bool unscheduleBots)
{
    // Passes the model weakly, because the logout may outlast this screen.
    QCoro::Task<> run = runLogout(m_services.logout, unscheduleBots, QPointer<QObject>(this));
    co_await std::move(run);
}

ProfileScreenModel *ProfileScreenModel::create(engine::Engine &engine, AppRouter &router)
{
    auto bloc = ProfileBloc::createFetching(engine);
    // Taken before the bloc moves into the screen. Moving the unique_ptr leaves the object in
    // place, so the hooks can still point to it.
    ProfileBloc *blocRef = bloc.get();
    ProfileScreenServices s;
    AppModel &model = AppModel::of(engine);
    // The model and the engine are captured by reference in these services, so both must outlive
    // the screen.
    s.storedUser = [&model] { return model.getUser(); };
    s.saveUser = [&model](UserDo user) -> QCoro::Task<> { co_await model.saveUser(std::move(user)); };
    s.fetchMe = [&engine]() { return fetchMeAwait(apiContextOf(engine)); };
    s.fetchLanguages = onboardingLanguagesFetch(apiContextOf(engine));
    s.fetchAnswers = [&engine]() { return requestUserProfile(apiContextOf(engine)); };
    s.packageVersion = []() -> QCoro::Task<QString> { co_return QCoreApplication::applicationVersion(); };
    s.openRecordingsFolder = [&engine] {
        spawn(LocalRecordingArchiver::of(engine).openFolder(), uncaughtErrorSink(engine));
    };
    const AppConfiguration &config =
        *engine.objects().getOrCreate<AppConfiguration>([] { return std::make_unique<AppConfiguration>(); });
    s.productSite = config.productSite;
    s.logout = LogoutSteps::of(engine, router);
    s.askLogout = [&engine]() { return askLogoutConfirmation(engine); };
    s.errors = uncaughtErrorSink(engine);

    IntegrationsHooks hooks;
    hooks.openUrl = [&engine](const QUrl &url) {
        // Gives false when the facilities or their URL part are absent, so the caller learns that
        // no page was opened.
        auto *facilities = engine.objects().find<engine::PlatformFacilities>();
        return facilities && facilities->urls && facilities->urls->openUrl(url);
    };
    hooks.disconnect = [&engine](QString key) { return disconnectIntegration(apiContextOf(engine), key); };
    // Weak because the tool rows outlive the bloc: when the screen is destroyed, its m_bloc member
    // goes first, and its child objects are deleted afterwards by the QObject base.
    QPointer<ProfileBloc> blocPtr(blocRef);
    hooks.refreshProfile = [blocPtr] {
        if (blocPtr)
            blocPtr->add(ProfileFetchMeRequested{});
    };
    QPointer<AppRouter> routerRef(&router);
    hooks.openChat = [&engine, routerRef](QString message) {
        if (routerRef)
            spawn(routerRef->pushPage(QString::fromLatin1(kChatPage), globalChatArguments(message)), uncaughtErrorSink(engine));
    };
    hooks.showError = [&engine](QString text) { showSnackBarError(engine, text); };
    hooks.storedEmail = [&model]() -> std::optional<QString> {
        const auto u = model.getUser();
        // Nothing both when no user is stored and when the stored user has no email.
        return u ? u->email : std::nullopt;
    };
    // Made before the screen, whose constructor takes it and may already hand it a profile record;
    // the screen becomes its parent, and so its owner, just below.
    auto *integrations = new IntegrationsModel(config, std::move(hooks), uncaughtErrorSink(engine));
    auto *screen = new ProfileScreenModel(std::move(bloc), std::move(s), ProfilePorts::of(engine, router),
                                          OnboardingOptionData::of(engine), integrations);
    integrations->setParent(screen);
    QQmlEngine::setObjectOwnership(integrations, QQmlEngine::CppOwnership);
    // Without a QGuiApplication, as in a console run, the screen works but does not refresh on
    // return. Passing the screen as context ends the connection when it is destroyed, so the
    // captured pointer is not used afterwards.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, screen, [screen](Qt::ApplicationState st) {
            if (st == Qt::ApplicationActive)
                screen->onResumed();
        });
    return screen;
}

} // namespace mirel
