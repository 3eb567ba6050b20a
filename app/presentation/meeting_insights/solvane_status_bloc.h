#pragma once
// The generation of a meeting's new-layout insights, for one meeting: asks the service for the
// current status, starts the generation, and polls while it runs until the insights are ready,
// the run fails, or it gives up.
//
//   SolvaneStatusBloc bloc(meetingId, repository, clock);
//   bloc.add(SolvaneStatusChecked{});     // Checking, then what the service says
//   bloc.add(SolvaneGenerateRequested{}); // Checking, InProgress (polling every 10 s), Ready
//
// Polling: a tick while the previous status request is still out is skipped and not counted; the
// 30th counted tick stops polling with Unavailable and sends nothing; an answer arriving after
// close or after polling stopped is dropped; a network failure while polling emits nothing (the
// next tick asks again). A generate request while Checking or InProgress is ignored, so two quick
// presses send one trigger.

#include "data/repositories/meeting_insights_repository.h"
#include "engine/clock.h"
#include "presentation/abstract/state_holder.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

namespace mirel {

class SolvaneEnums {
    Q_GADGET
public:
    enum class Kind { Checking, NotStarted, InProgress, Ready, Failed, NotOwner, TranscriptNotReady, Unavailable };
    Q_ENUM(Kind)
};

struct SolvaneStatusBlocState {
    Q_GADGET
    Q_PROPERTY(mirel::SolvaneEnums::Kind kind MEMBER kind)
    Q_PROPERTY(QString message READ messageText)
public:
    using Kind = SolvaneEnums::Kind;
    Kind kind = Kind::Checking;
    std::optional<QString> message;                      // Unavailable
    std::optional<FormattedNewInsightsResponse> insights; // Ready

    static SolvaneStatusBlocState of(Kind kind) { return SolvaneStatusBlocState{kind, std::nullopt, std::nullopt}; }
    static SolvaneStatusBlocState unavailable(std::optional<QString> message = std::nullopt)
    {
        return SolvaneStatusBlocState{Kind::Unavailable, std::move(message), std::nullopt};
    }
    static SolvaneStatusBlocState ready(FormattedNewInsightsResponse insights)
    {
        return SolvaneStatusBlocState{Kind::Ready, std::nullopt, std::move(insights)};
    }
    QString messageText() const { return message.value_or(QString()); }
    // "Checking", "Unavailable", "Unavailable(text)", "Ready(3 items)", ...
    QString toString() const;

    // The states without data are single values: emitting one again announces nothing. In
    // progress, failed and ready are new values on every emission.
    friend bool operator==(const SolvaneStatusBlocState &a, const SolvaneStatusBlocState &b);
};

struct SolvaneStatusChecked {};
struct SolvaneGenerateRequested {};
struct SolvanePollTick {};
struct SolvanePollingStopped {};
using SolvaneStatusEvent = std::variant<SolvaneStatusChecked, SolvaneGenerateRequested, SolvanePollTick, SolvanePollingStopped>;

class SolvaneStatusBloc final : public Bloc<SolvaneStatusEvent, SolvaneStatusBlocState> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{10000};
    static constexpr int kMaxTicks = 30;

    SolvaneStatusBloc(QString meetingId, MeetingInsightsRepository &repository, Clock &clock,
                      std::chrono::milliseconds pollInterval = kPollInterval, ErrorSink errorSink = {},
                      QObject *parent = nullptr);
    ~SolvaneStatusBloc() override;

    const QString &meetingId() const { return m_meetingId; }
    bool isPolling() const { return m_timer != nullptr; }
    int tickCount() const { return m_tickCount; }

protected:
    QCoro::Task<> onEvent(SolvaneStatusEvent event) override;
    void onClose() override { stopPolling(); }

private:
    QCoro::Task<> onChecked();
    QCoro::Task<> onGenerate();
    QCoro::Task<> onPollTick();
    void emitFromStatus(const SolvaneStatusResult &result);
    void startPolling();
    void stopPolling();
    bool hasValidMeetingId() const { return !m_meetingId.trimmed().isEmpty(); }

    QString m_meetingId;
    MeetingInsightsRepository &m_repository;
    Clock &m_clock;
    std::chrono::milliseconds m_pollInterval;
    std::unique_ptr<ClockTimer> m_timer;
    int m_tickCount = 0;
    bool m_fetching = false;
};

// What the generate card shows for a state.
struct SolvaneCardContent {
    bool visible = false;   // Ready and NotOwner show nothing
    bool spinner = false;
    QString title;
    QString text;
    QString buttonLabel;    // empty: no button
    QString action;         // "generate", "retry" or empty
};
SolvaneCardContent solvaneCardContent(const SolvaneStatusBlocState &state);

} // namespace mirel

Q_DECLARE_METATYPE(mirel::SolvaneStatusBlocState)
