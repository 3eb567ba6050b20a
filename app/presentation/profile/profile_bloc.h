#pragma once
// The profile bloc: loads the signed-in user's profile record, saves profile and settings
// changes, saves a meeting's bot scheduling and changes the password, all through
// ProfileRepository.
//
//   auto bloc = ProfileBloc::create(engine);       // over ProfileRepositoryImpl on the ApiClient
//   bloc->add(ProfileFetchMeRequested{});          // ProfileLoadInProgress, then
//                                                  // ProfileLoadSuccess(me) or ProfileLoadFailure
//
// | event                                   | first                    | closing state            |
// | ProfileFetchMeRequested                 | ProfileLoadInProgress    | LoadSuccess / LoadFailure|
// | ProfileUpdateUserRequested              | ProfileUpdateInProgress  | UpdateSuccess / LoadFailure |
// | ProfileUpdateMeetingSchedulingRequested | (nothing)                | UpdateSchedulingSuccess / LoadFailure |
// | ChangePasswordRequested                 | ChangePasswordInProgress | ChangePasswordSuccess / ChangePasswordFailure |
//
// Handlers run concurrently: a second event does not wait for the first one's request, and each
// answer emits its closing state in the order the answers arrive. The states without data are
// shared constants: emitting the one already showing is not announced again (two fetches show one
// ProfileLoadInProgress). States with data are always new, so a repeated failure is announced.

#include "ground/records/profile_models.h"
#include "presentation/abstract/state_holder.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <variant>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class ProfileRepository;

class ProfileStates {
    Q_GADGET
public:
    enum class Kind {
        ProfileInitial,
        ProfileLoadInProgress,
        ProfileLoadSuccess,
        ProfileLoadFailure,
        ProfileUpdateInProgress,
        ProfileUpdateSuccess,
        ProfileUpdateSchedulingSuccess,
        ChangePasswordInProgress,
        ChangePasswordSuccess,
        ChangePasswordFailure,
    };
    Q_ENUM(Kind)
};
using ProfileStateKind = ProfileStates::Kind;

struct ProfileState {
    Q_GADGET
    Q_PROPERTY(mirel::ProfileStates::Kind kind MEMBER kind)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QVariantMap me READ meForViews)
public:
    ProfileStateKind kind = ProfileStateKind::ProfileInitial;
    QString message;              // ProfileLoadFailure and ChangePasswordFailure
    std::shared_ptr<const MeResponse> me; // ProfileLoadSuccess

    static ProfileState initial() { return {}; }
    static ProfileState of(ProfileStateKind kind) { return {kind, {}, {}}; }
    static ProfileState loadSuccess(MeResponse me)
    {
        return {ProfileStateKind::ProfileLoadSuccess, {}, std::make_shared<const MeResponse>(std::move(me))};
    }
    static ProfileState loadFailure(QString message) { return {ProfileStateKind::ProfileLoadFailure, std::move(message), {}}; }
    static ProfileState changePasswordFailure(QString message)
    {
        return {ProfileStateKind::ChangePasswordFailure, std::move(message), {}};
    }
    static ProfileState updateSchedulingSuccess() { return of(ProfileStateKind::ProfileUpdateSchedulingSuccess); }

    // Whether the state carries data (and so is a new object whenever it is emitted).
    static bool carriesData(ProfileStateKind kind)
    {
        return kind == ProfileStateKind::ProfileLoadSuccess || kind == ProfileStateKind::ProfileLoadFailure
            || kind == ProfileStateKind::ChangePasswordFailure;
    }
    // "The same object": two data-less states of one kind; a state with data equals no other.
    friend bool operator==(const ProfileState &a, const ProfileState &b)
    {
        return a.kind == b.kind && !carriesData(a.kind);
    }

    QVariantMap meForViews() const;
};

struct ProfileFetchMeRequested {};
struct ProfileUpdateUserRequested {
    UpdateUserRequest request;
};
struct ProfileUpdateMeetingSchedulingRequested {
    UpdateSchedulingRequest request;
};
struct ChangePasswordRequested {
    QString currentPassword;
    QString newPassword;
};

using ProfileEvent = std::variant<ProfileFetchMeRequested, ProfileUpdateUserRequested,
                                  ProfileUpdateMeetingSchedulingRequested, ChangePasswordRequested>;

class ProfileBloc final : public Bloc<ProfileEvent, ProfileState> {
    Q_OBJECT
public:
    explicit ProfileBloc(std::shared_ptr<ProfileRepository> repository, ErrorSink errorSink = {});
    ~ProfileBloc() override;

    // A bloc of its own over ProfileRepositoryImpl on the engine's ApiClient (service locator),
    // errors to the engine's uncaught-error handler.
    static std::unique_ptr<ProfileBloc> create(engine::Engine &engine);
    // The same, already asked for the profile record (the profile pages' blocs).
    static std::unique_ptr<ProfileBloc> createFetching(engine::Engine &engine);

    ProfileRepository &repository() { return *m_repository; }

    // For views: adds ProfileFetchMeRequested.
    Q_INVOKABLE void fetchMe() { add(ProfileFetchMeRequested{}); }

protected:
    QCoro::Task<> onEvent(ProfileEvent event) override;

private:
    QCoro::Task<> onFetchMe();
    QCoro::Task<> onUpdateUser(UpdateUserRequest request);
    QCoro::Task<> onUpdateMeetingScheduling(UpdateSchedulingRequest request);
    QCoro::Task<> onChangePassword(QString currentPassword, QString newPassword);

    std::shared_ptr<ProfileRepository> m_repository;
};

} // namespace mirel

Q_DECLARE_METATYPE(mirel::ProfileState)
