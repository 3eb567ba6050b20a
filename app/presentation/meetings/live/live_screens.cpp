/*
 * Holds the models behind the live meeting pages and ties them to the app's services.
 * LiveScreenModel creates the transcript tab, the agenda tab for the calendar kind, and last the
 * relay, which it starts once the tabs exist. Transcript events reach LiveTranscriptTab over the
 * event bus, while older lines are fetched page by page and put in front. LiveAgendaTab and its
 * AgendaListModel share the agenda held by MeetingsManager and tell each other of changes through
 * their changed() signals. The agenda code reaches sheets, loading indicator and cache only
 * through AgendaPorts, filled here by appAgendaPorts().
 */
#include "presentation/meetings/live/live_screens.h"

#include "ground/analytics/app_analytics.h"
#include "presentation/navigation/global_members.h"
#include "data/services/meetings_manager.h"
#include "presentation/navigation/app_router.h"
#include "data/datasource/remote/meeting_api.h"
#include "data/events/app_events.h"
#include "presentation/chat/chat_session.h"
#include "presentation/ui_kit/feedback/activity_indicator.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/overlays/overlays.h"
#include "presentation/ui_kit/shared_cards.h"
#include "data/datasource/local/app_model.h"
#include "engine/engine.h"
#include "ground/uncaught_errors.h"
#include "engine/async.h"

#include <QLoggingCategory>
#include <QPointer>

namespace mirel {

namespace {
Q_LOGGING_CATEGORY(lcTab, "mirel.live.tab")

std::optional<QString> currentMeetingId(const MeetingsManager *meetings)
{
    // Accepts a missing manager as well as a missing meeting; both give no id.
    if (!meetings || !meetings->currentMeeting)
        return std::nullopt;
    return meetings->currentMeeting->id;
}

void logViewed(AppAnalytics *analytics, const char *name)
{
    // Analytics is optional, and without it nothing is logged.
    if (analytics)
        analytics->logEvent(QString::fromLatin1(name), Json{{"platform", "unknown"}});
}
// A form in a white sheet with top corners of 16; the form goes with the sheet.
template <class Form>
void openAgendaSheet(engine::Engine &engine, Form *form, const char *document)
{
    // The form arrives without a parent. Under the overlay host it is deleted with the host at the
    // latest.
    form->setParent(&OverlayHost::of(engine));
    const OverlayContent content{QUrl(QStringLiteral("qrc:/Mirel/qml/pages/meetings/") + QLatin1String(document)),
                                 {{QStringLiteral("model"), QVariant::fromValue<QObject *>(form)}}};
    const QPointer<OverlayEntry> entry = openBottomSheet(engine, content, SheetStyle{16});
    // No sheet came up, so no finishedWith will ever release the form; it is released here
    // instead.
    if (!entry) {
        form->deleteLater();
        return;
    }
    // Replaces the form's close hook, so a form that finishes closes this sheet. The entry is held
    // by QPointer because the user may have dismissed the sheet already.
    form->setCloseHook([entry] {
        if (entry)
            entry->close(QVariant());
    });
    // Runs however the sheet ended. deleteLater() waits for the event loop, so a form still inside
    // its own done() or remove() is not deleted under it.
    QObject::connect(entry.data(), &OverlayEntry::finishedWith, form, [form] { form->deleteLater(); });
}

} // namespace

AgendaPorts appAgendaPorts(engine::Engine &engine)
{
    // The ports capture this pointer and may be copied into forms and models, so the engine must
    // outlive all those copies.
    engine::Engine *e = &engine;
    AgendaPorts ports;
    ports.showLoading = [e] { ActivityIndicator::of(*e).showLoading(); };
    ports.hideLoading = [e] { ActivityIndicator::of(*e).hideLoading(); };
    ports.storeAgenda = [e](std::optional<QString> meetingId, QList<Agenda> agenda) {
        // Started without waiting, as the port returns nothing; an error in the cache update goes
        // to the uncaught-error sink.
        spawn(AppModel::of(*e).updateMeetingsAgendaList(std::move(meetingId), std::move(agenda)), uncaughtErrorSink(*e));
    };
    ports.openManualSheet = [e](AddAgendaForm *form) { openAgendaSheet(*e, form, "AddAgendaForm.qml"); };
    ports.openAiSheet = [e](AddAgendaAiForm *form) { openAgendaSheet(*e, form, "AddAgendaAiForm.qml"); };
    ports.chooseOwner = [e](QStringList names, std::function<void(QString)> chosen) {
        // The port returns at once and the pick comes later through chosen, which is why the forms
        // guard that callback.
        spawn(showOwnerSectionSheet(*e, std::move(names), std::move(chosen)), uncaughtErrorSink(*e));
    };
    return ports;
}

// ---- transcript tab ----

LiveTranscriptTab::LiveTranscriptTab(EventBus &bus, ApiContext api, std::optional<QString> meetingId,
                                     AppAnalytics *analytics, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_meetingId(std::move(meetingId))
{
    logViewed(analytics, "transcript_screen_viewed");
    // Each changed() rebuilds the line model, so lines and keys must both be complete before it is
    // emitted.
    connect(this, &LiveTranscriptTab::changed, this, [this] { m_lineModel.setRows(lineRows()); });
    m_subscription = bus.on<LiveCalendarTranscriptEvent>(this, [this](const LiveCalendarTranscriptEvent &e) {
        handle(e.response);
    });
}

QVariantList LiveTranscriptTab::lineRows() const
{
    QVariantList rows;
    rows.reserve(m_lines.size());
    // rows.size() is the index of the line being added, so each line meets its own key. This needs
    // m_lines and m_lineKeys to have the same length and order.
    for (const CalUtterance &u : m_lines)
        rows << QVariantMap{{QStringLiteral("key"), QString::number(m_lineKeys.value(rows.size()))},
                            {QStringLiteral("speaker"), u.speaker},
                            {QStringLiteral("text"), u.text},
                            {QStringLiteral("time"), u.timeLabel}};
    return rows;
}

void LiveTranscriptTab::handle(const CalendarTranscriptResponse &response)
{
    // Segments add a line and a count starts the history; the other two known types are only
    // logged, and an unknown type is ignored.
    if (response.type == u"transcript_segment") {
        qCDebug(lcTab) << "CalendarTranscriptState.TRANSCRIPT_SEGMENTS";
        if (response.data)
            addTranscript(response.data->utterance);
    } else if (response.type == u"segments_count") {
        qCDebug(lcTab) << "CalendarTranscriptState.TRANSCRIPT_SEGMENTS_COUNT";
        // The count goes along with every history request, including later ones from
        // loadPrevious(), so it must be set before loading. A missing count is sent as 0.
        m_historyCount = response.segmentCount.value_or(0);
        loadHistory();
    } else if (response.type == u"websocket_disconnected") {
        qCDebug(lcTab) << "CalendarTranscriptState.WEBSOCKET_DISCONNECTED";
    } else if (response.type == u"transcript_finished") {
        qCDebug(lcTab) << "CalendarTranscriptState.TRANSCRIPT_FINISHED";
    }
}

void LiveTranscriptTab::addTranscript(const CalUtterance &line)
{
    m_lines.append(line);
    // New lines take rising keys at the end while history takes falling ones at the front, so a
    // line keeps its key however the list grows.
    m_lineKeys.append(m_nextKey++);
    emit changed();
    // While an older page is being fetched the user is reading further up, so a new line does not
    // pull the view to the end.
    if (!m_loadingPrevious)
        emit scrollToEndRequested();
}

void LiveTranscriptTab::loadHistory()
{
    QPointer<LiveTranscriptTab> self(this);
    fetchLiveMeetingTranscript(m_api, m_meetingId.value_or(QString()), int(m_historyCount), m_historyPage,
                               [self](const std::optional<PastTranscriptData> &page) {
                                   if (!self || !page)
                                       return;
                                   // A missing page total counts as one; with m_historyPage at 1,
                                   // loadPrevious() then returns at once.
                                   self->m_totalPages = int(page->totalPages.value_or(1));
                                   self->onHistory(*page);
                               });
}

void LiveTranscriptTab::loadPrevious()
{
    // One pull at a time, and none once the last page has been reached.
    if (m_loadingPrevious || m_historyPage == m_totalPages)
        return;
    // Stays set until onHistory() or the failed answer clears it; meanwhile addTranscript() does
    // not ask for scrolling.
    m_loadingPrevious = true;
    emit changed();
    if (m_totalPages > 1 && m_historyPage < m_totalPages)
        ++m_historyPage;
    QPointer<LiveTranscriptTab> self(this);
    fetchLiveMeetingTranscript(m_api, m_meetingId.value_or(QString()), int(m_historyCount), m_historyPage,
                               [self](const std::optional<PastTranscriptData> &page) {
                                   if (!self)
                                       return;
                                   if (!page) {
                                       // Nothing came: the pull ends, the lines stay.
                                       self->m_loadingPrevious = false;
                                       emit self->changed();
                                       return;
                                   }
                                   self->onHistory(*page);
                               });
}

void LiveTranscriptTab::onHistory(const PastTranscriptData &page)
{
    // Taken once, so every segment of the page is converted against the same moment.
    const QDateTime now = m_api.now();
    QList<CalUtterance> earlier;
    for (const Segments &s : page.segments.value_or(QList<Segments>{}))
        earlier << s.toCalUtterance(now);
    QList<qint64> keys;
    // Keys count down from the front. If m_frontKey is 0, a page of three lines gets -3, -2, -1
    // and the front moves to -3; a following page of two gets -5, -4.
    for (qsizetype i = earlier.size(); i > 0; --i)
        keys.append(m_frontKey - i);
    m_frontKey -= earlier.size();
    // The page goes in front in the order it came, and lines and keys are joined the same way to
    // stay parallel.
    m_lines = earlier + m_lines;
    m_lineKeys = keys + m_lineKeys;
    m_loadingPrevious = false;
    emit changed();
    // Sent after changed(), so the line model already holds the new rows when the view uses the
    // count to keep its place.
    emit linesPrepended(int(earlier.size()));
}

// ---- agenda tab ----

LiveAgendaTab::LiveAgendaTab(ApiContext api, MeetingsManager &meetings, AppAnalytics *analytics, AgendaPorts ports,
                             QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_meetings(meetings), m_ports(std::move(ports))
{
    QPointer<LiveAgendaTab> self(this);
    m_list = new AgendaListModel(m_api, m_meetings, m_ports,
                                 [self](AgendaType type) {
                                     if (self)
                                         self->navigateToAddAgendaScreen(type);
                                 },
                                 this);
    // The two objects signal each other: changed() here refreshes the list, whose own changed()
    // comes back to the handler below. The comparison with m_wasEmpty there ends the circle.
    connect(this, &LiveAgendaTab::changed, m_list, &AgendaListModel::refresh);
    connect(m_list, &AgendaListModel::changed, this, [this] {
        // An edit or a delete of the list: the notice shows once the last item went.
        if (m_meetings.currentMeetingAgenda.isEmpty() != m_wasEmpty) {
            // Updated before emitting. The signal returns here through the list's refresh, finds
            // both values equal and stops; the other order would recurse without end.
            m_wasEmpty = m_meetings.currentMeetingAgenda.isEmpty();
            emit changed();
        }
    });
    logViewed(analytics, "agenda_status_screen_viewed");
    // Last, because fetchAgenda() emits changed() at once and the connections above must be in
    // place.
    fetchAgenda();
}

bool LiveAgendaTab::empty() const { return m_meetings.currentMeetingAgenda.isEmpty(); }

bool LiveAgendaTab::isOwner() const { return ownsCurrentMeeting(m_meetings); }

void LiveAgendaTab::addAgenda(int type)
{
    // The view passes a plain number; any value other than the one for ai opens the manual form.
    navigateToAddAgendaScreen(type == int(AgendaType::ai) ? AgendaType::ai : AgendaType::manual);
}

void LiveAgendaTab::navigateToAddAgendaScreen(AgendaType type)
{
    QPointer<LiveAgendaTab> self(this);
    // Both forms end here, the AI form with its whole list and the manual one with a list of one
    // item.
    auto add = [self](QList<Agenda> items) {
        if (self)
            self->updateAgendaList(std::move(items));
    };
    if (type == AgendaType::ai) {
        // Checked before the form is created, since without a port nobody would take the form
        // over.
        if (!m_ports.openAiSheet)
            return;
        AddAgendaAiForm::Hooks hooks;
        hooks.generated = add;
        m_ports.openAiSheet(new AddAgendaAiForm(m_api, currentMeetingId(&m_meetings).value_or(QString()), hooks));
        return;
    }
    if (!m_ports.openManualSheet)
        return;
    // Only added is set, since a form without an item is never in editing mode and its remove()
    // returns early. The close hook is supplied by the port that shows the sheet.
    AddAgendaForm::Hooks hooks;
    hooks.added = [add](Agenda item) { add(QList<Agenda>{std::move(item)}); };
    hooks.chooseOwner = m_ports.chooseOwner;
    QStringList attendees;
    if (m_meetings.currentMeeting)
        attendees = m_meetings.currentMeeting->attendees.value_or(QStringList());
    m_ports.openManualSheet(new AddAgendaForm(std::nullopt, attendees, hooks));
}

void LiveAgendaTab::updateAgendaList(QList<Agenda> added)
{
    // The service takes the complete agenda, so the new items go behind the existing ones: two
    // present and one added sends three.
    const QList<Agenda> combined = m_meetings.currentMeetingAgenda + added;
    if (m_ports.showLoading)
        m_ports.showLoading();
    QPointer<LiveAgendaTab> self(this);
    MeetingsManager *meetings = &m_meetings;
    // Taken together with the combined list, so storeAgenda later receives an id and an agenda
    // that belong to each other.
    const std::optional<QString> id = currentMeetingId(&m_meetings);
    sendAgendaRequest(m_api, false, id.value_or(QString()), MeetingAgenda{combined}.toJson(),
                 [self, meetings, combined, id](const std::optional<MeetingAgenda> &answer) {
                     if (!self)
                         return;
                     if (self->m_ports.hideLoading)
                         self->m_ports.hideLoading();
                     // The shared agenda has not been touched yet, so after a refusal the screen
                     // simply keeps what it showed.
                     if (!answer)
                         return;
                     meetings->currentMeetingAgenda = combined;
                     if (self->m_ports.storeAgenda)
                         self->m_ports.storeAgenda(id, combined);
                     // Also refreshes the list model, and through it corrects m_wasEmpty when the
                     // first items were added.
                     emit self->changed();
                 });
}

QVariantList LiveAgendaTab::agendaRows() const
{
    QVariantList rows;
    // Read from the manager on each call; the tab keeps no copy that could fall behind.
    for (const Agenda &a : m_meetings.currentMeetingAgenda)
        rows << QVariantMap{{QStringLiteral("title"), a.title},
                            {QStringLiteral("titleWithTime"), a.titleWithTime()},
                            {QStringLiteral("owner"), a.leadOwner.value_or(QString())},
                            {QStringLiteral("description"), a.description.value_or(QString())}};
    return rows;
}

void LiveAgendaTab::fetchAgenda()
{
    const std::optional<QString> meetingId = currentMeetingId(&m_meetings);
    if (!meetingId) {
        // No meeting open: no agenda to ask for.
        m_loading = false;
        m_wasEmpty = m_meetings.currentMeetingAgenda.isEmpty();
        emit changed();
        return;
    }
    // Announced before the request goes out, so the view can show the loading state; the answer
    // clears it on success and failure alike.
    m_loading = true;
    emit changed();
    QPointer<LiveAgendaTab> self(this);
    MeetingsManager *meetings = &m_meetings;
    getMeetingAgenda(m_api, *meetingId,
                     [self, meetings](const RecordOrFailure<MeetingAgenda> &answer) {
                         if (!self)
                             return;
                         // On failure the agenda already held by the manager stays.
                         if (const auto *agenda = std::get_if<MeetingAgenda>(&answer))
                             meetings->currentMeetingAgenda = agenda->agenda;
                         self->m_loading = false;
                         // Brought up to date before the signal, so the list's handler sees no
                         // difference and does not emit a second time.
                         self->m_wasEmpty = meetings->currentMeetingAgenda.isEmpty();
                         emit self->changed();
                     });
}

// ---- the pages ----

LiveScreenModel::LiveScreenModel(Kind kind, Deps deps, QObject *parent)
    : QObject(parent), m_kind(kind), m_deps(std::move(deps))
{
    logViewed(m_deps.analytics, kind == Kind::calendar ? "live_calendar_screen_viewed" : "live_meeting_screen_viewed");
    const auto meetingId = currentMeetingId(m_deps.meetings);
    // The bus is dereferenced here and the rest client below, so both must be set in deps; the
    // manager and analytics may be null. The tab subscribes now, before the relay is started.
    m_transcript = new LiveTranscriptTab(*m_deps.bus, m_deps.api, meetingId, m_deps.analytics, this);
    // Other kinds, or a missing manager, get no agenda tab.
    if (kind == Kind::calendar && m_deps.meetings)
        m_agenda = new LiveAgendaTab(m_deps.api, *m_deps.meetings, m_deps.analytics, m_deps.agenda, this);
    QPointer<LiveScreenModel> self(this);
    // The relay shares the bus and meeting id with the transcript tab. Its first hook passes state
    // changes on as changed(), so that statusText() and connected() are read again.
    m_relay = std::make_unique<LiveTranscriptRelay>(
        *m_deps.bus, *m_deps.api.rest, meetingId, m_deps.api.uncaught,
        LiveTranscriptRelay::Hooks{[self] { if (self) emit self->changed(); }, m_deps.showError});
    m_relay->start();
}

LiveScreenModel::~LiveScreenModel()
{
    // back() may have disposed the relay already, so dispose() must accept a second call.
    if (m_relay)
        m_relay->dispose();
}

LiveScreenModel *LiveScreenModel::create(engine::Engine &engine, AppRouter &router, Kind kind, QObject *parent)
{
    // The callbacks below keep these pointers, so the engine and the router must outlive the
    // model.
    engine::Engine *e = &engine;
    AppRouter *r = &router;
    Deps deps;
    deps.bus = &GlobalMembers::of(engine).eventBus();
    deps.api = apiContextOf(engine);
    deps.meetings = &MeetingsManager::of(engine);
    deps.analytics = &AppAnalytics::of(engine);
    deps.showError = [e](const QString &text) { showSnackBarError(*e, text); };
    deps.pop = [r] { r->pop(); };
    deps.agenda = appAgendaPorts(engine);
    MeetingsManager *meetings = deps.meetings;
    deps.openChat = [r, meetings, sink = deps.api.uncaught] {
        // Looked up when the chat opens, not when the page was built, so it uses the meeting that
        // is current then. Without one the chat gets neither id nor summary.
        const auto &m = meetings->currentMeeting;
        QVariantMap args = chatSessionArguments(ChatType::meeting, m ? m->id : std::nullopt,
                                                m ? m->summary : std::nullopt, std::nullopt, meetings);
        spawn(r->pushPage(QString::fromLatin1(kChatPage), args), sink);
    };
    return new LiveScreenModel(kind, std::move(deps), parent);
}

QString LiveScreenModel::title() const
{
    if (!m_deps.meetings || !m_deps.meetings->currentMeeting)
        return {};
    return m_deps.meetings->currentMeeting->summary.value_or(QString());
}

QString LiveScreenModel::botStatus() const
{
    if (!m_deps.meetings || !m_deps.meetings->currentMeeting)
        return {};
    return m_deps.meetings->currentMeeting->botStatus.value_or(QString());
}

QString LiveScreenModel::statusText() const
{
    // Before the relay exists the page reads as connecting.
    switch (m_relay ? m_relay->state() : WssStates::CONNECTING) {
    case WssStates::CONNECTING: return QStringLiteral("Connecting..");
    case WssStates::CONNECTED: return QStringLiteral("Live");
    case WssStates::DISCONNECTED: return QStringLiteral("Offline");
    }
    return {};
}

bool LiveScreenModel::connected() const { return m_relay && m_relay->isWebSocketConnected(); }

void LiveScreenModel::back()
{
    // The relay stops before the page is popped, without waiting for this model to be destroyed.
    if (m_relay)
        m_relay->dispose();
    if (m_deps.pop)
        m_deps.pop();
}

void LiveScreenModel::openChat()
{
    if (m_deps.openChat)
        m_deps.openChat();
}

} // namespace mirel
