/*
 * Builds the two dialogs' view models and gives them ports that print to standard output or show a
 * snack bar or toast. The join side saves through a repository that accepts every request without
 * a network; the add side answers its create request from a timer on the engine's clock, so its
 * waiting state can be seen.
 */
#include "joinadd_demo.h"

#include "data/events/event_bus.h"
#include "data/repositories/profile_repository.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "presentation/meetings/add_to_mirel.h"
#include "presentation/meetings/join_upcoming.h"
#include "presentation/profile/profile_bloc.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"

#include <iostream>

namespace mirel::kit {

namespace {

// Saves every scheduling at once.
class AcceptingProfileRepository final : public ProfileRepository {
public:
    QCoro::Task<ApiResult<QString>> updateMeetingScheduling(UpdateSchedulingRequest request) override
    {
        // Printing the request as JSON lets whoever runs the gallery check what the dialog would
        // send.
        std::cout << "request " << request.toJson().dump() << std::endl;
        co_return Success<QString>{QStringLiteral("Scheduling updated")};
    }
    // The remaining calls succeed at once with default-constructed records or an empty string.
    QCoro::Task<ApiResult<MeResponse>> getMe() override { co_return Success<MeResponse>{MeResponse{}}; }
    QCoro::Task<ApiResult<UpdateUserResponse>> updateUser(UpdateUserRequest) override
    {
        co_return Success<UpdateUserResponse>{UpdateUserResponse{}};
    }
    QCoro::Task<ApiResult<QString>> resetPassword(QString, QString) override { co_return Success<QString>{QString()}; }
    QCoro::Task<ApiResult<UpdatePictureResponse>> updateProfilePicture(UploadFile) override
    {
        co_return Success<UpdatePictureResponse>{UpdatePictureResponse{}};
    }
};

} // namespace

// Members are destroyed in reverse order of declaration, so the bus outlives the add model that
// was built on it.
JoinAddDemo::JoinAddDemo(engine::Engine &engine, QObject *parent)
    : QObject(parent), m_bus(std::make_unique<EventBus>())
{
    auto meeting = std::make_shared<CalendarMeetingDo>();
    meeting->id = QStringLiteral("demo-upcoming-03");
    meeting->summary = QStringLiteral("Budget review");
    meeting->botScheduled = true;
    UserDo user;
    user.name = QStringLiteral("Dana");
    // The message callbacks keep this pointer, not an owner, so the engine has to outlive both
    // models.
    engine::Engine *owner = &engine;
    m_join = std::make_unique<JoinUpcomingContent>(
        meeting, user, std::make_unique<ProfileBloc>(std::make_shared<AcceptingProfileRepository>()),
        JoinUpcomingPorts{[](bool result) { std::cout << "result join " << (result ? "true" : "false") << std::endl; },
                          [owner](QString message) {
                              SnackBarMessenger::of(*owner).show(message, false, JoinUpcomingContent::kSnackBarFor);
                          }});

    Clock &clock = engine::clockOf(engine);
    // The timer must survive the return of the create callback, so it lives in a shared holder.
    // The shared pointer keeps the lambda copyable and lets it assign the timer without being
    // mutable.
    auto pending = std::make_shared<std::unique_ptr<ClockTimer>>();
    m_add = std::make_unique<AddToMirelContent>(
        ApiContext{}, *m_bus, clock,
        AddToMirelPorts{[] { std::cout << "result addByLink closed" << std::endl; },
                        [owner](QString message) { CustomToast::of(*owner).show(message); },
                        [&clock, pending](QString link, Callback<bool> done, std::optional<QDateTime> at) {
                            // A request without a time prints "now"; one with a time prints it in
                            // ISO form. Either way done(true) follows 600 ms later.
                            std::cout << "create " << link.toStdString() << " at "
                                      << (at ? at->toString(Qt::ISODate).toStdString() : std::string("now"))
                                      << std::endl;
                            *pending = clock.schedule(std::chrono::milliseconds(600), false,
                                                      [done] { done(true); });
                        }});
}

JoinAddDemo::~JoinAddDemo() = default;

QObject *JoinAddDemo::joinModel() const { return m_join.get(); }
QObject *JoinAddDemo::addModel() const { return m_add.get(); }

} // namespace mirel::kit
