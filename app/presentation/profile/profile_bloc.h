#pragma once
// The profile bloc: saves a meeting's bot scheduling through ProfileRepository. Loading and
// editing the profile record and the password change join it later under their own events.
//
//   ProfileBloc bloc(std::make_unique<ProfileRepositoryImpl>(client));
//   bloc.add(ProfileUpdateMeetingSchedulingRequested{request});
//   // no in-progress state: ProfileUpdateSchedulingSuccess, or ProfileLoadFailure with the message
//
// Handlers run concurrently: every event sends its own request and each answer emits one state.
// The state has no equality, so a second failure with the same message is announced again.

#include "data/models/profile_models.h"
#include "presentation/abstract/state_holder.h"

#include <QString>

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
    enum class Kind { ProfileInitial, ProfileLoadFailure, ProfileUpdateSchedulingSuccess };
    Q_ENUM(Kind)
};
using ProfileStateKind = ProfileStates::Kind;

struct ProfileState {
    Q_GADGET
    Q_PROPERTY(mirel::ProfileStates::Kind kind MEMBER kind)
    Q_PROPERTY(QString message MEMBER message)
public:
    ProfileStateKind kind = ProfileStateKind::ProfileInitial;
    QString message; // the failure's message (ProfileLoadFailure only)

    static ProfileState initial() { return {}; }
    static ProfileState loadFailure(QString message) { return {ProfileStateKind::ProfileLoadFailure, std::move(message)}; }
    static ProfileState updateSchedulingSuccess() { return {ProfileStateKind::ProfileUpdateSchedulingSuccess, {}}; }
};

struct ProfileUpdateMeetingSchedulingRequested {
    UpdateSchedulingRequest request;
};

using ProfileEvent = std::variant<ProfileUpdateMeetingSchedulingRequested>;

class ProfileBloc final : public Bloc<ProfileEvent, ProfileState> {
    Q_OBJECT
public:
    explicit ProfileBloc(std::shared_ptr<ProfileRepository> repository, ErrorSink errorSink = {});
    ~ProfileBloc() override;

    // A bloc of its own over ProfileRepositoryImpl on the engine's ApiClient (service locator),
    // errors to the engine's uncaught-error handler.
    static std::unique_ptr<ProfileBloc> create(engine::Engine &engine);

protected:
    QCoro::Task<> onEvent(ProfileEvent event) override;

private:
    QCoro::Task<> onUpdateMeetingScheduling(UpdateSchedulingRequest request);

    std::shared_ptr<ProfileRepository> m_repository;
};

} // namespace mirel

Q_DECLARE_METATYPE(mirel::ProfileState)
