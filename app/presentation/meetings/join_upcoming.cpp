/*
 * Lets the user choose a bot name and switch bot scheduling for one meeting, then sends both
 * through a ProfileBloc. done() only adds an event; the outcome comes back as a state change, on
 * which onBlocState closes the sheet or shows the failure message. showJoinUpcomingDialog opens
 * the sheet before it sets the ports, because closing needs the sheet's entry, and then waits for
 * the answer. The model owns the bloc and closes it when destroyed.
 */
#include "presentation/meetings/join_upcoming.h"

#include "data/datasource/local/app_model.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "ground/uncaught_errors.h"
#include "presentation/profile/profile_bloc.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QPointer>

namespace mirel {

// The bot name and the switch are initialised from m_meeting, as the parameter has been moved from
// by then; m_meeting must therefore stay declared before them.
JoinUpcomingContent::JoinUpcomingContent(CalendarMeetingPtr meeting, std::optional<UserDo> user,
                                         std::unique_ptr<ProfileBloc> bloc, JoinUpcomingPorts ports, QObject *parent)
    : QObject(parent)
    , m_meeting(std::move(meeting))
    , m_bloc(std::move(bloc))
    , m_ports(std::move(ports))
    , m_botName(initialBotName(m_meeting.get(), user))
    , m_joinSeries(m_meeting && m_meeting->botScheduled.value_or(false))
    , m_hint(blankNameHintFor(user ? user->name : std::nullopt))
{
    connect(m_bloc.get(), &StateHolderBase::stateChanged, this, &JoinUpcomingContent::onBlocState);
}

JoinUpcomingContent::~JoinUpcomingContent()
{
    if (m_bloc)
        m_bloc->close();
}

QString JoinUpcomingContent::initialBotName(const CalendarMeetingDo *meeting, const std::optional<UserDo> &user)
{
    // Tests presence, not content: a meeting whose bot name is stored as "" keeps it, even when
    // the user has a default name.
    if (meeting && meeting->botName)
        return *meeting->botName;
    if (user && user->defaultBotName)
        return *user->defaultBotName;
    return {};
}

QString JoinUpcomingContent::blankNameHintFor(const std::optional<QString> &userName)
{
    return QStringLiteral("Leave blank to use \u201C") + userName.value_or(QString()) + QStringLiteral("'s CoS\u201D");
}

QString JoinUpcomingContent::title() const { return m_meeting ? m_meeting->summary.value_or(QString()) : QString(); }

void JoinUpcomingContent::setBotName(const QString &name)
{
    // Unchanged values emit nothing, so a view writing back the value it was just given causes no
    // further round.
    if (name == m_botName)
        return;
    m_botName = name;
    emit botNameChanged();
}

void JoinUpcomingContent::setJoinSeries(bool on)
{
    if (on == m_joinSeries)
        return;
    m_joinSeries = on;
    emit joinSeriesChanged();
}

UpdateSchedulingRequest JoinUpcomingContent::request() const
{
    UpdateSchedulingRequest request;
    request.meetingId = m_meeting ? m_meeting->id.value_or(QString()) : QString();
    request.scheduleBot = m_joinSeries;
    const QString name = m_botName.trimmed();
    // " Scout " is sent as "Scout", while a blank field leaves botName unset, the case the hint
    // describes.
    if (!name.isEmpty())
        request.botName = name;
    return request;
}

void JoinUpcomingContent::done() { m_bloc->add(ProfileUpdateMeetingSchedulingRequested{request()}); }

void JoinUpcomingContent::onBlocState()
{
    const ProfileState &state = m_bloc->state();
    switch (state.kind) {
    // Success is the only state that closes the sheet with true. A failure leaves it open with the
    // user's entries, so done() can be used again.
    case ProfileStateKind::ProfileUpdateSchedulingSuccess:
        if (m_ports.close)
            m_ports.close(true);
        break;
    case ProfileStateKind::ProfileLoadFailure:
        if (m_ports.showSnackBar)
            m_ports.showSnackBar(state.message);
        break;
    default: // the loading and password states belong to the profile screens
        break;
    }
}

namespace {

OverlayContent joinContent(JoinUpcomingContent *model)
{
    return OverlayContent{QUrl(QStringLiteral("qrc:/Mirel/qml/pages/meetings/JoinUpcomingContent.qml")),
                          {{QStringLiteral("model"), QVariant::fromValue<QObject *>(model)}}};
}

} // namespace

QCoro::Task<bool> showJoinUpcomingDialog(engine::Engine &engine, CalendarMeetingPtr meeting)
{
    std::optional<UserDo> user;
    // Without a store the user stays unset, and the name then comes from the meeting alone or
    // starts empty.
    if (AppModel *store = engine.objects().find<AppModel>())
        user = store->getUser();
    // Released on the next turn of the event loop: the sheet's view may still read it while it goes.
    std::unique_ptr<JoinUpcomingContent, void (*)(JoinUpcomingContent *)> model(
        new JoinUpcomingContent(std::move(meeting), std::move(user), ProfileBloc::create(engine), {}),
        [](JoinUpcomingContent *m) { m->deleteLater(); });
    const OverlayContent content = joinContent(model.get());
    const QPointer<OverlayEntry> entry = openBottomSheet(engine, content, SheetStyle{});
    engine::Engine *owner = &engine;
    // The model was built with empty ports, which onBlocState skips. The close port holds a
    // guarded pointer, so a success arriving after the sheet is gone does nothing.
    model->setPorts(JoinUpcomingPorts{
        [entry](bool saved) {
            if (entry)
                entry->close(saved);
        },
        [owner](QString message) {
            SnackBarMessenger::of(*owner).showFloating(message, false, JoinUpcomingContent::kSnackBarFor);
        }});
    OverlayEntry *waitFor = entry.data();
    const std::optional<QVariant> answer = co_await waitFor->answer();
    // A sheet that ends without an answer counts as not saved.
    co_return answer && answer->toBool();
}

} // namespace mirel
