/*
 * Drives three parts of the insights screen from JSON steps: the insights bloc, the Solvane status
 * bloc and the recording player. The first two take events and the player takes calls; each holder
 * refuses the other kind with an error. Every constructor builds its object, connects the change
 * signal to emitState() and prints the starting state. After that, steps go in through event() or
 * call(), and state lines come out whenever the object signals a change. Whether work is left is
 * asked of the object itself through pending(), with no counter kept here.
 */
#include "holder_insights.h"

#include "data/datasource/remote/recording_playback.h"
#include "data/repositories/meeting_insights_repository.h"
#include "engine/async.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "presentation/meeting_insights/insight_player.h"
#include "presentation/meeting_insights/meeting_insights_bloc.h"
#include "presentation/meeting_insights/qt_audio_player.h"
#include "presentation/meeting_insights/solvane_status_bloc.h"

#include <QMetaEnum>

#include <stdexcept>

namespace mirel::tools {

namespace {

// The printed state name is the enumerator's own name, so renaming an enumerator changes the
// output. E has to be registered with Qt's meta-object system, and the value must be one of its
// enumerators.
template <class E>
std::string kindText(E kind)
{
    return QMetaEnum::fromType<E>().valueToKey(int(kind));
}

// The fallback replaces a missing key and also a value that is not a text. An empty text is kept
// as given, which the player holder uses to tell "no session" from "not stated".
QString withText(const DriveContext &c, const char *key, const QString &fallback = {})
{
    const auto it = c.with.find(key);
    return it != c.with.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
}

// A missing or null version gives nullopt and leaves the choice to the bloc. Anything else must be
// exactly "v2" or "v3"; the number 2 or "V2" throws.
std::optional<InsightsLayoutVersion> versionArgument(const Json &step)
{
    const auto it = step.find("version");
    if (it == step.end() || it->is_null())
        return std::nullopt;
    if (*it == "v2")
        return InsightsLayoutVersion::v2;
    if (*it == "v3")
        return InsightsLayoutVersion::v3;
    throw std::runtime_error("\"version\" must be \"v2\" or \"v3\"");
}

// The parts of a record a line tells: sections, lists, TL;DR and the meeting.
Json insightsSummary(const FormattedNewInsightsResponse &r)
{
    // Of the markdown sections only the ids are listed, and of the list sections the id and the
    // number of items, which keeps a line short however long the insights are.
    Json markdown = Json::array();
    for (const InsightMarkdownSection &s : r.markdownSections())
        markdown.push_back(text(s.id));
    Json lists = Json::array();
    for (const InsightListSection &s : r.listSections())
        lists.push_back(Json{{"id", text(s.id)}, {"items", s.items.size()}});
    // A record without meeting data still gives both keys, with empty texts.
    return Json{{"meetingId", text(r.meetingData ? r.meetingData->id.value_or(QString()) : QString())},
                {"title", text(r.meetingData ? r.meetingData->summary.value_or(QString()) : QString())},
                {"newLayout", r.useV3Layout()},
                {"tldr", text(r.tldr())},
                {"markdownSections", markdown},
                {"listSections", lists}};
}

class LineSink final : public AnalyticsSink {
public:
    explicit LineSink(EmitLine emitLine) : m_emit(std::move(emitLine)) {}
    void logEvent(const QString &name, const std::optional<Json> &parameters) override
    {
        m_emit(Json{{"analytics", text(name)}, {"parameters", parameters.value_or(Json())}});
    }
    // Both calls do nothing, so the output carries logged events but no screen views or user
    // properties.
    void logScreenView(const QString &, const QString &) override {}
    void setUserProperty(const QString &, const QString &) override {}

private:
    EmitLine m_emit;
};

// Events: MeetingInsightsFetchRequested {meetingId, version?}; MeetingNotesFetchRequested
// {meetingId}; MeetingFileCountFetchRequested {meetingId}; MeetingTitleUpdateRequested
// {meetingId, title}; MeetingInsightsCleared.
class MeetingInsightsHolder final : public DrivenHolder {
public:
    explicit MeetingInsightsHolder(DriveContext &c)
        : m_emit(c.emitLine), m_repository(c.apiClient()), m_analytics(std::make_unique<LineSink>(c.emitLine)),
          m_network(m_connectivity)
    {
        // The last argument is a callback that answers v2 each time it is asked. A version given
        // in a step travels separately, inside the fetch event.
        m_bloc = std::make_unique<MeetingInsightsBloc>(m_repository, m_analytics, m_network,
                                                       [] { return InsightsLayoutVersion::v2; });
        // With the bloc as context object, the connection ends when the bloc is destroyed.
        QObject::connect(m_bloc.get(), &StateHolderBase::stateChanged, m_bloc.get(), [this] { emitState(); });
        emitState();
    }

    // The arguments are read before add() is called, so a step with a missing text or a bad
    // version throws and queues nothing.
    void event(const Json &step) override
    {
        const QString name = textArgument(step, "event");
        if (name == u"MeetingInsightsFetchRequested")
            m_bloc->add(MeetingInsightsFetchRequested{textArgument(step, "meetingId"), versionArgument(step)});
        else if (name == u"MeetingNotesFetchRequested")
            m_bloc->add(MeetingNotesFetchRequested{textArgument(step, "meetingId")});
        else if (name == u"MeetingFileCountFetchRequested")
            m_bloc->add(MeetingFileCountFetchRequested{textArgument(step, "meetingId")});
        else if (name == u"MeetingTitleUpdateRequested")
            m_bloc->add(MeetingTitleUpdateRequested{textArgument(step, "meetingId"), textArgument(step, "title")});
        else if (name == u"MeetingInsightsCleared")
            m_bloc->add(MeetingInsightsCleared{});
        else
            throw std::runtime_error("meeting-insights has no event " + text(name));
    }
    void call(const QString &operation, const Json &) override
    {
        throw std::runtime_error("no operation " + text(operation) + " (this holder takes events)");
    }
    bool pending() const override { return m_bloc->runningHandlers() > 0; }

private:
    void emitState()
    {
        const MeetingInsightsState &s = m_bloc->state();
        Json out{{"state", kindText(s.kind)}};
        if (!s.message.isEmpty())
            out["message"] = text(s.message);
        if (s.insights)
            out["insights"] = insightsSummary(*s.insights);
        // The notes and the file count are printed in the loaded state only. In other states the
        // keys are absent, which is not the same as a count of zero. The notes are given as a
        // number, not as their contents.
        if (s.isLoaded()) {
            out["notes"] = s.meetingNotes.size();
            out["fileCount"] = s.fileCount;
        }
        m_emit(out);
    }

    EmitLine m_emit;
    MeetingInsightsRepositoryImpl m_repository;
    AppAnalytics m_analytics;
    SystemConnectivity m_connectivity;
    // Built from m_connectivity and so declared after it; the bloc comes later still and is
    // destroyed before both.
    NetworkObserver m_network;
    std::unique_ptr<MeetingInsightsBloc> m_bloc;
};

// Events: SolvaneStatusChecked; SolvaneGenerateRequested; SolvanePollingStopped. Pending while a
// request runs or the status is polled.
class SolvaneHolder final : public DrivenHolder {
public:
    explicit SolvaneHolder(DriveContext &c) : m_emit(c.emitLine), m_repository(c.apiClient())
    {
        const QString meetingId = withText(c, "meetingId", QStringLiteral("demo-meeting-1"));
        std::chrono::milliseconds interval = SolvaneStatusBloc::kPollInterval;
        // Without the key the bloc's own interval stays. A value of 250 gives 250 ms, while 0, -5
        // and 2.5 are refused. The type is tested first, so get() runs only on whole numbers.
        if (const auto it = c.with.find("pollIntervalMs"); it != c.with.end()) {
            if (!it->is_number_integer() || it->get<long long>() <= 0)
                throw std::runtime_error("\"pollIntervalMs\" must be a positive whole number");
            interval = std::chrono::milliseconds(it->get<long long>());
        }
        // The fallback clock is a member declared above m_bloc, so it remains valid for the bloc's
        // whole life.
        Clock &clock = c.clock ? *c.clock : m_systemClock;
        m_bloc = std::make_unique<SolvaneStatusBloc>(meetingId, m_repository, clock, interval);
        QObject::connect(m_bloc.get(), &StateHolderBase::stateChanged, m_bloc.get(), [this] { emitState(); });
        emitState();
    }

    void event(const Json &step) override
    {
        const QString name = textArgument(step, "event");
        if (name == u"SolvaneStatusChecked")
            m_bloc->add(SolvaneStatusChecked{});
        else if (name == u"SolvaneGenerateRequested")
            m_bloc->add(SolvaneGenerateRequested{});
        else if (name == u"SolvanePollingStopped")
            m_bloc->add(SolvanePollingStopped{});
        else
            throw std::runtime_error("solvane has no event " + text(name));
    }
    void call(const QString &operation, const Json &) override
    {
        throw std::runtime_error("no operation " + text(operation) + " (this holder takes events)");
    }
    // Between two polls no handler need be running, so the handler count alone could report the
    // work as done while polling goes on.
    bool pending() const override { return m_bloc->runningHandlers() > 0 || m_bloc->isPolling(); }

private:
    void emitState()
    {
        const SolvaneStatusBlocState &s = m_bloc->state();
        Json out{{"state", kindText(s.kind)}};
        // The message is an optional here, so an empty text that is set would still be printed,
        // unlike in the insights holder.
        if (s.message)
            out["message"] = text(*s.message);
        if (s.insights)
            out["insights"] = insightsSummary(*s.insights);
        // The card is worked out from the state by the function the document calls for it, and it
        // is left out of the line when it is not visible.
        const SolvaneCardContent card = solvaneCardContent(s);
        if (card.visible)
            out["card"] = Json{{"title", text(card.title)}, {"text", text(card.text)}, {"button", text(card.buttonLabel)}};
        m_emit(out);
    }

    EmitLine m_emit;
    MeetingInsightsRepositoryImpl m_repository;
    SystemClock m_systemClock;
    std::unique_ptr<SolvaneStatusBloc> m_bloc;
};

// Calls: play (play or pause), skip {seconds}, seekTo {ms}. A line on every change; pending while
// the address loads or the recording plays.
class InsightPlayerHolder final : public DrivenHolder {
public:
    explicit InsightPlayerHolder(DriveContext &c) : m_emit(c.emitLine)
    {
        // The app's media backend, as at the app's start-up (the user's choice wins).
        if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        // Made only after the variable above is set, because Qt Multimedia reads it when it loads
        // its backend; setting it later would have no effect on this player.
        m_backend = makeQtAudioPlayer();
        const QString meetingId = withText(c, "meetingId", QStringLiteral("demo-meeting-undated"));
        const QString sessionId = withText(c, "sessionId", QStringLiteral("demo-voice-1"));
        // A copy, captured by value below together with the two ids, so the callback does not
        // depend on the constructor's locals or on the context reference when it runs later.
        ApiContext api = c.api;
        Clock &clock = c.clock ? *c.clock : m_systemClock;
        m_player = std::make_unique<InsightPlayerController>(
            meetingId, *m_backend,
            [api, meetingId, sessionId] {
                // An empty session id is turned into nullopt. A run without the key uses the demo
                // session, so giving "sessionId" as "" is the way to ask with no session at all.
                return resolveRecordingUrl(api, meetingId,
                                           sessionId.isEmpty() ? std::nullopt : std::optional<QString>(sessionId));
            },
            clock);
        QObject::connect(m_player.get(), &InsightPlayerController::changed, m_player.get(), [this] { emitState(); });
        // Started after the connection is made, so that changes during start() are printed too. If
        // start() has already printed the same state, the direct emitState() after it adds no
        // second line.
        m_player->start();
        emitState();
    }

    void event(const Json &) override { throw std::runtime_error("insight-player takes calls (play, skip, seekTo)"); }
    void call(const QString &operation, const Json &step) override
    {
        // One operation serves for both directions: "play" while the recording is playing pauses
        // it.
        if (operation == u"play") {
            m_player->togglePlayPause();
        } else if (operation == u"skip") {
            const auto it = step.find("seconds");
            if (it == step.end() || !it->is_number_integer())
                throw std::runtime_error("\"seconds\" must be a whole number");
            // Negative numbers pass the check as well, so -15 is handed on as it is.
            m_player->skip(it->get<int>());
        } else if (operation == u"seekTo") {
            const auto it = step.find("ms");
            if (it == step.end() || !it->is_number_integer())
                throw std::runtime_error("\"ms\" must be a whole number");
            // A seek is done as a complete drag, start and then end, with no moves between. The
            // position goes to the controller as given, without a range check here.
            m_player->dragStart();
            m_player->dragEnd(it->get<long long>());
        } else {
            throw std::runtime_error("insight-player has no operation " + text(operation));
        }
    }
    // A paused player that has finished loading is not pending, so a pause can end the wait even
    // though the recording is not at its end.
    bool pending() const override { return m_player->loading() || m_player->playing(); }

private:
    void emitState()
    {
        Json out{{"state", "InsightPlayer"},
                 {"loading", m_player->loading()},
                 {"failed", m_player->failed()},
                 {"enabled", m_player->enabled()},
                 {"playing", m_player->playing()},
                 {"position", text(m_player->positionText())},
                 {"duration", text(m_player->durationText())}};
        // Position ticks are many: one line per whole second shown.
        if (out == m_last)
            return;
        // Remembers the line just printed. It starts as null, which equals no object, so the first
        // state gets through. The comparison covers all fields: a change from playing to paused
        // within the same second is still printed.
        m_last = out;
        m_emit(out);
    }

    EmitLine m_emit;
    SystemClock m_systemClock;
    // Declared before m_player, which is built on it, so the controller is destroyed first and
    // never outlasts its backend.
    std::unique_ptr<AudioPlayerBackend> m_backend;
    std::unique_ptr<InsightPlayerController> m_player;
    Json m_last;
};

} // namespace

// Errors thrown by the holder's constructor pass through this function to its caller, and the same
// holds for the two below.
std::unique_ptr<DrivenHolder> makeMeetingInsightsHolder(DriveContext &context)
{
    return std::make_unique<MeetingInsightsHolder>(context);
}
std::unique_ptr<DrivenHolder> makeSolvaneHolder(DriveContext &context) { return std::make_unique<SolvaneHolder>(context); }
std::unique_ptr<DrivenHolder> makeInsightPlayerHolder(DriveContext &context)
{
    return std::make_unique<InsightPlayerHolder>(context);
}

} // namespace mirel::tools
