/*
 * Loads a meeting's speaker names, keeps the edits beside the originals and sends only the
 * differences as a mapping. The cubit holds the state and runs load and save as coroutines, which
 * copy the state, change the copy and emit it. The page model listens to those emissions, derives
 * its view, texts and save button from the current state, and turns the outcome of a save into a
 * toast and, on success, a pop. The two name lists are matched by position, so they must keep the
 * same order from load to save.
 */
#include "presentation/meetings/transcript/edit_speakers.h"

#include "ground/utils/uri_components.h"

#include "data/datasource/remote/meeting_api.h"
#include "ground/analytics/app_analytics.h"
#include "presentation/navigation/app_router.h"
#include "presentation/ui_kit/feedback/custom_toast.h"

namespace mirel {

using Status = EditSpeakersState::Status;

// Pairs the lists by position, up to the end of the shorter one. With originals "Speaker 1", "Bob"
// and edits " Ann ", "Bob" the result is {"Speaker 1": "Ann"}. The old name is the key, so if it
// occurs twice the later changed edit replaces the earlier one.
Json speakerMapping(const QStringList &original, const QStringList &edited)
{
    Json mapping = Json::object();
    for (qsizetype i = 0; i < original.size() && i < edited.size(); ++i) {
        const QString &oldName = original[i];
        const QString &edit = edited[i];
        if (edit.trimmed().isEmpty() || edit == oldName)
            continue;
        mapping[oldName.toStdString()] = edit.trimmed().toStdString();
    }
    return mapping;
}

EditSpeakersCubit::Api EditSpeakersCubit::apiOf(ApiContext context)
{
    return Api{[context](QString id) { return getMeetingSpeakers(context, std::move(id)); },
               [context](QString id, Json mapping) { return updateMeetingSpeakers(context, std::move(id), std::move(mapping)); }};
}

EditSpeakersCubit::EditSpeakersCubit(QString meetingId, Api api, ErrorSink sink, QObject *parent)
    : StateHolder(EditSpeakersState{}, std::move(sink), parent), m_meetingId(std::move(meetingId)), m_api(std::move(api))
{
}

QCoro::Task<> EditSpeakersCubit::loadRun()
{
    // The ticket is checked after the await, so an answer that is no longer current leaves the
    // state untouched.
    auto ticket = beginRequest();
    EditSpeakersState next = state();
    next.status = Status::loading;
    emitState(next);
    auto asking = m_api.getSpeakers(m_meetingId);
    const std::optional<QStringList> speakers = co_await std::move(asking);
    if (!ticket.isCurrent())
        co_return;
    // Taken afresh, because the state may have changed while the request was out.
    next = state();
    if (speakers) {
        next.status = Status::loaded;
        next.originalSpeakers = *speakers;
        next.editedSpeakers = *speakers;
    } else {
        next.status = Status::error;
        // The client refused the id unsent: say that, not a failure to load.
        next.errorMessage = isOnePathSegment(m_meetingId) ? QStringLiteral("Failed to load speakers") : unusableIdMessage();
    }
    emitState(next);
}

void EditSpeakersCubit::updateSpeaker(int index, const QString &text)
{
    EditSpeakersState next = state();
    if (index < 0 || index >= next.editedSpeakers.size())
        return;
    // Stored as typed, spaces included; trimming waits until speakerMapping.
    next.editedSpeakers[index] = text;
    emitState(next);
}

QCoro::Task<> EditSpeakersCubit::saveRun()
{
    Json mapping = speakerMapping(state().originalSpeakers, state().editedSpeakers);
    // An empty mapping ends the run before any state is emitted, so the page neither closes nor
    // shows a toast.
    if (mapping.empty())
        co_return;
    auto ticket = currentRequest();
    EditSpeakersState next = state();
    next.status = Status::saving;
    emitState(next);
    auto sending = m_api.updateSpeakers(m_meetingId, std::move(mapping));
    const bool ok = co_await std::move(sending);
    if (!ticket.isOpen())
        co_return;
    next = state();
    if (ok) {
        next.status = Status::saved;
        next.originalSpeakers = next.editedSpeakers;
    } else {
        next.status = Status::error;
        next.errorMessage = QStringLiteral("Failed to update speakers");
    }
    emitState(next);
}

// m_deps is declared before m_cubit and so is built first; the cubit's arguments are read from it.
EditSpeakersPageModel::EditSpeakersPageModel(QString meetingId, Deps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_cubit(std::move(meetingId), m_deps.api, m_deps.sink)
{
    // Connected before the load starts, so that its first state change reaches onState.
    connect(&m_cubit, &StateHolderBase::stateChanged, this, &EditSpeakersPageModel::onState);
    if (m_deps.analytics)
        m_deps.analytics->logEvent(QStringLiteral("edit_speakers_screen_viewed"), Json{{"platform", "unknown"}});
    m_cubit.loadSpeakers();
}

EditSpeakersPageModel *EditSpeakersPageModel::create(engine::Engine &engine, AppRouter &router,
                                                     const QString &meetingId, QObject *parent)
{
    // The callbacks keep these raw pointers, so the engine and the router must outlive the page
    // model.
    engine::Engine *e = &engine;
    AppRouter *r = &router;
    const ApiContext api = apiContextOf(engine);
    Deps deps{EditSpeakersCubit::apiOf(api), [e](const QString &t) { CustomToast::of(*e).show(t); },
              [r] { r->pop(); }, &AppAnalytics::of(engine), api.uncaught};
    return new EditSpeakersPageModel(meetingId, std::move(deps), parent);
}

QString EditSpeakersPageModel::view() const
{
    const auto &s = m_cubit.state();
    switch (s.status) {
    case Status::initial:
    case Status::loading:
        return QStringLiteral("loading");
    case Status::error:
        // A failed load has no names and shows the failure view; a failed save still has them and
        // keeps the list, edits included.
        if (s.originalSpeakers.isEmpty() && s.editedSpeakers.isEmpty())
            return QStringLiteral("failed");
        return QStringLiteral("list");
    default:
        return s.editedSpeakers.isEmpty() ? QStringLiteral("none") : QStringLiteral("list");
    }
}

QString EditSpeakersPageModel::errorText() const
{
    const auto &s = m_cubit.state();
    return s.errorMessage.value_or(QStringLiteral("Failed to load speakers"));
}

bool EditSpeakersPageModel::showSave() const
{
    const auto &s = m_cubit.state();
    return s.status != Status::initial && s.status != Status::loading && !s.editedSpeakers.isEmpty();
}

void EditSpeakersPageModel::save()
{
    // A second tap while a save is under way would send the mapping again.
    if (!saving())
        m_cubit.saveSpeakers();
}

void EditSpeakersPageModel::back()
{
    if (m_deps.pop)
        m_deps.pop();
}

void EditSpeakersPageModel::onState()
{
    const auto &s = m_cubit.state();
    emit changed();
    if (s.status == Status::saved) {
        if (m_deps.toast)
            m_deps.toast(QStringLiteral("Speakers updated"));
        if (m_deps.pop)
            m_deps.pop();
    } else if (s.status == Status::error && !s.editedSpeakers.isEmpty()) {
        if (m_deps.toast)
            m_deps.toast(QStringLiteral("Failed to update speakers"));
    }
}

} // namespace mirel
