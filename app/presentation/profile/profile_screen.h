#pragma once
// The profile and settings hub: who is signed in, the account settings, the tools, the recordings
// folder, help pages, password change, account deletion, logout and the application version.
//
// The screen owns its ProfileBloc (asked for the profile record by the route) and reacts to
// ProfileLoadSuccess only: the user is rebuilt from the record (phone number and tokens kept from
// the previous user), stored, shown, and handed to the tool rows. A failed load changes nothing.
// Loading flag: set at start only when no user is stored, cleared by the first load completion or
// record, never set again. Returning to the window asks for the record again; a saved profile edit
// (the edit page popped with true) too.
//
// Rows (sectionsFor): "ACCOUNT" languages (with the count), participation, calendar;
// "CONNECT YOUR TOOLS" the tool rows; "RECORDINGS" the folder; "HELP & SUPPORT" FAQ, contact,
// about (web pages of the product site: "#faq", "/", "/why"); "SETTINGS & PRIVACY" change
// password (only for a user with a password), data & privacy ("/privacy"), delete account; then
// "Log out" in a group of its own.

#include "engine/async.h"
#include "ground/records/auth_models.h"
#include "ground/records/profile_models.h"
#include "presentation/profile/logout.h"
#include "presentation/profile/profile_ports.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

namespace mirel {

namespace engine {
class Engine;
}
class AppRouter;
class IntegrationsModel;
class OnboardingOptionData;
class ProfileBloc;

// What the profile screen reads and stores.
struct ProfileScreenServices {
    std::function<std::optional<UserDo>()> storedUser;
    std::function<QCoro::Task<>(UserDo user)> saveUser;
    // GET /authentication/me, storing the user (fetchMeAwait); nothing on failure.
    std::function<QCoro::Task<std::optional<UserDo>>()> fetchMe;
    // GET /authentication/onboarding-languages; nothing on failure.
    std::function<QCoro::Task<std::optional<Json>>()> fetchLanguages;
    // GET /authentication/profile (the onboarding answers); nothing on failure; may throw.
    std::function<QCoro::Task<std::optional<Json>>()> fetchAnswers;
    // The application's version; empty while unknown.
    std::function<QCoro::Task<QString>()> packageVersion;
    std::function<void()> openRecordingsFolder;
    // The product web site's root.
    QUrl productSite;
    LogoutSteps logout;
    // The logout confirmation: (confirmed, stop my bot).
    std::function<QCoro::Task<std::pair<bool, bool>>()> askLogout;
    // Where errors of work started without waiting go (the engine's uncaught-error handler).
    ErrorSink errors;
};

// The profile record as the stored user: the record's fields, phone number and tokens from the
// previous user.
UserDo userFromProfile(const MeResponse &me, const std::optional<UserDo> &previous);
// The languages saved under the meeting-languages question in the onboarding answers, or
// nothing when no entry holds them (the last entry wins).
std::optional<QStringList> meetingLanguagesIn(const std::optional<Json> &answers);
// The rows, as [{title, rows: [{key, title, kind}]}]; kind is "languages", "chevron",
// "calendar", "tools" or "plain".
QVariantList profileSections(bool hasSimpleAuth);
// "VERSION: 1.4.2", or "VERSION: —" while unknown.
QString versionLabel(const QString &version);
// The address of a help row ("faq", "contact", "about", "privacy") on the product site.
QString helpPageAddress(const QUrl &productSite, const QString &key);
// The initial of a header: the first character of the name, upper-cased; empty without a name.
QString profileInitial(const std::optional<QString> &name);

class ProfileScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY changed)
    Q_PROPERTY(QString userPicture READ userPicture NOTIFY changed)
    Q_PROPERTY(QString userInitial READ userInitial NOTIFY changed)
    Q_PROPERTY(QString versionLabel READ versionText NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(int languageCount READ languageCount NOTIFY changed)
    Q_PROPERTY(bool languagesLoading READ languagesLoading NOTIFY changed)
    Q_PROPERTY(QObject *integrations READ integrationsObject CONSTANT)
    Q_PROPERTY(QObject *bloc READ blocObject CONSTANT)
public:
    ProfileScreenModel(std::unique_ptr<ProfileBloc> bloc, ProfileScreenServices services, ProfilePorts ports,
                       OnboardingOptionData &onboarding, IntegrationsModel *integrations = nullptr,
                       QObject *parent = nullptr);
    ~ProfileScreenModel() override;
    // The /profile page: its bloc asked for the record at once, the tool rows, the window's return.
    static ProfileScreenModel *create(engine::Engine &engine, AppRouter &router);

    ProfileBloc &bloc() { return *m_bloc; }
    QObject *blocObject();
    QObject *integrationsObject();

    bool loading() const { return m_loading; }
    std::optional<UserDo> user() const { return m_user; }
    std::optional<MeResponse> profile() const { return m_profile; }
    QString userName() const { return m_user && m_user->name ? *m_user->name : QString(); }
    QString userEmail() const { return m_user && m_user->email ? *m_user->email : QString(); }
    QString userPicture() const { return m_user && m_user->picture ? *m_user->picture : QString(); }
    QString userInitial() const { return profileInitial(m_user ? m_user->name : std::nullopt); }
    QString versionText() const { return versionLabel(m_version); }
    QVariantList sections() const;
    int languageCount() const;
    bool languagesLoading() const { return m_languagesLoading; }

    // Pull-to-refresh: the bloc asks, fetchMe stores; the previous user stays when it gives nothing.
    // refreshFinished() follows once fetchMe has answered.
    Q_INVOKABLE void load();
    // The window became active again.
    Q_INVOKABLE void onResumed();
    // A row's tap, by key.
    Q_INVOKABLE void openRow(const QString &key);
    Q_INVOKABLE void editProfile();
    Q_INVOKABLE void back();
    // The logout sheet, then (when confirmed) the logout.
    Q_INVOKABLE void confirmLogout();

    QCoro::Task<> loadTask();
    QCoro::Task<> editProfileTask();
    QCoro::Task<> meetingLanguagesTask();
    QCoro::Task<> confirmLogoutTask();
    QCoro::Task<> logout(bool unscheduleBots);
    QCoro::Task<> fetchLanguageCount();

signals:
    void changed();
    void refreshFinished();

private:
    QCoro::Task<> refreshTask();
    void onBlocState();
    void start(QCoro::Task<> task);

    std::unique_ptr<ProfileBloc> m_bloc;
    ProfileScreenServices m_services;
    ProfilePorts m_ports;
    OnboardingOptionData &m_onboarding;
    QPointer<IntegrationsModel> m_integrations;
    std::optional<UserDo> m_user;
    std::optional<MeResponse> m_profile;
    bool m_loading = false;
    bool m_languagesLoading = true;
    bool m_hasSimpleAuth = false; // the stored user's, read at start
    QString m_version;
};

} // namespace mirel
