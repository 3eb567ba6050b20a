/*
 * Follows the generation of one meeting's insights and maps each state to the content of a card.
 * Events enter through onEvent, which picks a coroutine; status answers from a check or a poll
 * tick meet in emitFromStatus, while onGenerate handles the trigger's answer itself. Both can
 * start the timer, whose ticks return as events. m_timer doubles as the polling flag, and
 * startPolling and stopPolling are where it changes. After an await, the coroutines test that the
 * bloc still exists before they touch a member.
 */
#include "presentation/meeting_insights/solvane_status_bloc.h"

#include <QMetaEnum>
#include <QPointer>

namespace mirel {

using Kind = SolvaneStatusBlocState::Kind;

QString SolvaneStatusBlocState::toString() const
{
    const QString name = QString::fromLatin1(QMetaEnum::fromType<Kind>().valueToKey(int(kind)));
    if (kind == Kind::Unavailable && message)
        return name + u'(' + *message + u')';
    if (kind == Kind::Ready && insights)
        return name + QStringLiteral("(%1 items)").arg(insights->insights.size());
    return name;
}

// Not an ordinary equality: an InProgress, Failed or Ready state is unequal even to itself, so it
// must not be used to search for or deduplicate states.
bool operator==(const SolvaneStatusBlocState &a, const SolvaneStatusBlocState &b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Kind::Checking:
    case Kind::NotStarted:
    case Kind::NotOwner:
    case Kind::TranscriptNotReady:
        return true;
    // Two Unavailable states match when neither has a message. With a text on either side they
    // differ, even if the texts are the same, so a repeated server message counts as a new state.
    case Kind::Unavailable:
        return !a.message && !b.message;
    default:
        return false;
    }
}

// The repository and the clock are kept as references and must outlive the bloc.
SolvaneStatusBloc::SolvaneStatusBloc(QString meetingId, MeetingInsightsRepository &repository, Clock &clock,
                                     std::chrono::milliseconds pollInterval, ErrorSink errorSink, QObject *parent)
    : Bloc(SolvaneStatusBlocState::of(Kind::Checking), std::move(errorSink), parent),
      m_meetingId(std::move(meetingId)),
      m_repository(repository),
      m_clock(clock),
      m_pollInterval(pollInterval)
{
}

// Covers destruction without a prior close. After a close this is a second call, which is harmless
// because stopPolling tests the timer first.
SolvaneStatusBloc::~SolvaneStatusBloc() { stopPolling(); }

QCoro::Task<> SolvaneStatusBloc::onEvent(SolvaneStatusEvent event)
{
    if (std::holds_alternative<SolvaneStatusChecked>(event))
        return onChecked();
    if (std::holds_alternative<SolvaneGenerateRequested>(event))
        return onGenerate();
    if (std::holds_alternative<SolvanePollTick>(event))
        return onPollTick();
    // The one alternative left is SolvanePollingStopped. onEvent is not a coroutine itself, so it
    // has to return a finished task.
    stopPolling();
    return []() -> QCoro::Task<> { co_return; }();
}

QCoro::Task<> SolvaneStatusBloc::onChecked()
{
    if (!hasValidMeetingId()) {
        emitState(SolvaneStatusBlocState::unavailable());
        co_return;
    }
    emitState(SolvaneStatusBlocState::of(Kind::Checking));
    // The guard must be taken before the await, and tested before isClosed(), which is a member
    // call and needs a living object.
    auto alive = lifeGuard(this);
    auto request = m_repository.fetchSolvaneStatus(m_meetingId);
    const SolvaneStatusResult result = co_await std::move(request);
    if (!alive || isClosed())
        co_return;
    emitFromStatus(result);
}

QCoro::Task<> SolvaneStatusBloc::onGenerate()
{
    if (!hasValidMeetingId()) {
        emitState(SolvaneStatusBlocState::unavailable());
        co_return;
    }
    // Checking is emitted below before the first await, so a second request that arrives while the
    // trigger is out already finds that state and ends here.
    if (state().kind == Kind::Checking || state().kind == Kind::InProgress)
        co_return;
    emitState(SolvaneStatusBlocState::of(Kind::Checking));
    auto alive = lifeGuard(this);
    auto request = m_repository.triggerSolvane(m_meetingId);
    const SolvaneTriggerResult result = co_await std::move(request);
    if (!alive || isClosed())
        co_return;
    std::visit(
        [this](const auto &r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, SolvaneTriggerStarted> || std::is_same_v<T, SolvaneTriggerInProgress>) {
                emitState(SolvaneStatusBlocState::of(Kind::InProgress));
                startPolling();
            } else if constexpr (std::is_same_v<T, SolvaneTriggerAlreadyGenerated>) {
                // The insights are not taken from the trigger's answer; a fresh status check
                // fetches them and leads to Ready.
                add(SolvaneStatusChecked{});
            } else if constexpr (std::is_same_v<T, SolvaneTriggerTranscriptNotReady>) {
                emitState(SolvaneStatusBlocState::of(Kind::TranscriptNotReady));
            } else if constexpr (std::is_same_v<T, SolvaneTriggerNotOwner>) {
                emitState(SolvaneStatusBlocState::of(Kind::NotOwner));
            } else if constexpr (std::is_same_v<T, SolvaneTriggerUnknown>) {
                emitState(SolvaneStatusBlocState::unavailable(r.message));
            } else {
                // Takes every remaining alternative, so a new trigger result would compile and end
                // up here as Unavailable without a message.
                emitState(SolvaneStatusBlocState::unavailable());
            }
        },
        result);
}

QCoro::Task<> SolvaneStatusBloc::onPollTick()
{
    if (m_fetching)
        co_return;
    ++m_tickCount;
    // With the default 10 s interval and a limit of 30, ticks 1 to 29 send a request and tick 30
    // gives up, about 300 s after polling began. Skipped ticks lengthen that time.
    if (m_tickCount >= kMaxTicks) {
        stopPolling();
        emitState(SolvaneStatusBlocState::unavailable());
        co_return;
    }
    m_fetching = true;
    auto alive = lifeGuard(this);
    std::optional<SolvaneStatusResult> result;
    // An exception leaves result empty and execution goes on below, where m_fetching is cleared.
    // If it escaped instead, the flag would stay set and later ticks would be skipped.
    try {
        auto request = m_repository.fetchSolvaneStatus(m_meetingId);
        result = co_await std::move(request);
    } catch (...) {
        // a failing request ends like a dropped answer
    }
    if (!alive)
        co_return;
    m_fetching = false;
    if (!result || isClosed() || !m_timer)
        co_return;
    emitFromStatus(*result);
}

void SolvaneStatusBloc::emitFromStatus(const SolvaneStatusResult &result)
{
    std::visit(
        [this](const auto &r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, SolvaneStatusReady>) {
                // Polling ends before the state is emitted, so whoever reacts to it already sees
                // isPolling() as false.
                stopPolling();
                emitState(SolvaneStatusBlocState::ready(r.insights));
            } else if constexpr (std::is_same_v<T, SolvaneStatusNotStarted>) {
                stopPolling();
                emitState(SolvaneStatusBlocState::of(Kind::NotStarted));
            } else if constexpr (std::is_same_v<T, SolvaneStatusInProgress>) {
                emitState(SolvaneStatusBlocState::of(Kind::InProgress));
                startPolling();
            } else if constexpr (std::is_same_v<T, SolvaneStatusFailed>) {
                stopPolling();
                emitState(SolvaneStatusBlocState::of(Kind::Failed));
            } else if constexpr (std::is_same_v<T, SolvaneStatusNotOwner>) {
                stopPolling();
                emitState(SolvaneStatusBlocState::of(Kind::NotOwner));
            } else if constexpr (std::is_same_v<T, SolvaneStatusMeetingNotFound>) {
                stopPolling();
                emitState(SolvaneStatusBlocState::unavailable());
            } else if constexpr (std::is_same_v<T, SolvaneStatusNetworkError>) {
                // A tick gets this far only with a live timer, so its network error stays silent.
                // A check made while not polling has no next tick to rely on and must show the
                // failure.
                if (!isPolling())
                    emitState(SolvaneStatusBlocState::unavailable());
            } else {
                // This branch reads r.message, so a new status alternative without that member
                // fails to compile until it gets a branch of its own.
                stopPolling();
                emitState(SolvaneStatusBlocState::unavailable(r.message));
            }
        },
        result);
}

void SolvaneStatusBloc::startPolling()
{
    // Every InProgress answer calls this method. Returning early keeps the tick count; resetting
    // it each time would mean the limit is never reached.
    if (m_timer)
        return;
    m_tickCount = 0;
    // The timer's callback may outlive the bloc, hence the guarded pointer. It adds an event
    // rather than fetching directly, so ticks take the same way in as other events.
    QPointer<SolvaneStatusBloc> self(this);
    m_timer = m_clock.schedule(m_pollInterval, true, [self] {
        if (self && !self->isClosed())
            self->add(SolvanePollTick{});
    });
}

void SolvaneStatusBloc::stopPolling()
{
    if (m_timer)
        m_timer->cancel();
    m_timer.reset();
    // The count and the in-flight flag are cleared with the timer, so the next run starts with its
    // full allowance and its first tick is not skipped.
    m_tickCount = 0;
    m_fetching = false;
}

SolvaneCardContent solvaneCardContent(const SolvaneStatusBlocState &state)
{
    SolvaneCardContent c;
    c.visible = true;
    switch (state.kind) {
    case Kind::Checking:
        c.spinner = true;
        break;
    case Kind::NotStarted:
    // A failed run offers the same card as one never started; onGenerate accepts a request in
    // either state.
    case Kind::Failed:
        c.title = QStringLiteral("New insights not generated yet");
        c.text = QStringLiteral("Generate the new V3 insights for this meeting. This typically takes 1–3 minutes.");
        c.buttonLabel = QStringLiteral("Generate insights");
        c.action = QStringLiteral("generate");
        break;
    case Kind::InProgress:
        c.spinner = true;
        c.title = QStringLiteral("Generating insights…");
        c.text = QStringLiteral("Generating insights… this usually takes 1–3 minutes. You can leave and come back to view "
                                "the results.");
        break;
    case Kind::TranscriptNotReady:
        c.title = QStringLiteral("Waiting for transcript");
        c.text = QStringLiteral("We’re still processing the transcript for this meeting. The generate button will be "
                                "available once it’s ready.");
        break;
    case Kind::Unavailable:
        c.title = QStringLiteral("Couldn’t check status");
        // Trimming serves the blank test alone; a message with content is shown as received.
        c.text = state.message && !state.message->trimmed().isEmpty()
            ? *state.message
            : QStringLiteral("We couldn’t reach the server. Tap retry to try again.");
        c.buttonLabel = QStringLiteral("Retry");
        c.action = QStringLiteral("retry");
        break;
    // The switch has no default, which lets the compiler warn when a new Kind is not handled here.
    case Kind::Ready:
    case Kind::NotOwner:
        c.visible = false;
        break;
    }
    return c;
}

} // namespace mirel
