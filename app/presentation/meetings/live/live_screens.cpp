#include "presentation/meetings/live/live_screens.h"

#include "core/analytics/app_analytics.h"
#include "core/global_members.h"
#include "core/meetings_manager.h"
#include "core/router/app_router.h"
#include "data/datasource/remote/meeting_api.h"
#include "data/events/app_events.h"
#include "presentation/chat/chat_session.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"

#include <QLoggingCategory>
#include <QPointer>

namespace mirel {

namespace {
Q_LOGGING_CATEGORY(lcTab, "mirel.live.tab")

std::optional<QString> currentMeetingId(const MeetingsManager *meetings)
{
    if (!meetings || !meetings->currentMeeting)
        return std::nullopt;
    return meetings->currentMeeting->id;
}

void logViewed(AppAnalytics *analytics, const char *name)
{
    if (analytics)
        analytics->logEvent(QString::fromLatin1(name), Json{{"platform", "unknown"}});
}
} // namespace

// ---- transcript tab ----

LiveTranscriptTab::LiveTranscriptTab(EventBus &bus, ApiContext api, std::optional<QString> meetingId,
                                     AppAnalytics *analytics, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_meetingId(std::move(meetingId))
{
    logViewed(analytics, "transcript_screen_viewed");
    m_subscription = bus.on<LiveCalendarTranscriptEvent>(this, [this](const LiveCalendarTranscriptEvent &e) {
        handle(e.response);
    });
}

QVariantList LiveTranscriptTab::lineRows() const
{
    QVariantList rows;
    rows.reserve(m_lines.size());
    for (const CalUtterance &u : m_lines)
        rows << QVariantMap{{QStringLiteral("speaker"), u.speaker},
                            {QStringLiteral("text"), u.text},
                            {QStringLiteral("time"), u.timeLabel}};
    return rows;
}

void LiveTranscriptTab::handle(const CalendarTranscriptResponse &response)
{
    if (response.type == u"transcript_segment") {
        qCDebug(lcTab) << "CalendarTranscriptState.TRANSCRIPT_SEGMENTS";
        if (response.data)
            addTranscript(response.data->utterance);
    } else if (response.type == u"segments_count") {
        qCDebug(lcTab) << "CalendarTranscriptState.TRANSCRIPT_SEGMENTS_COUNT";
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
    emit changed();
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
                                   self->m_totalPages = int(page->totalPages.value_or(1));
                                   self->onHistory(*page);
                               });
}

void LiveTranscriptTab::loadPrevious()
{
    if (m_loadingPrevious || m_historyPage == m_totalPages)
        return;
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
    const QDateTime now = m_api.now();
    QList<CalUtterance> earlier;
    for (const Segments &s : page.segments.value_or(QList<Segments>{}))
        earlier << s.toCalUtterance(now);
    m_lines = earlier + m_lines;
    m_loadingPrevious = false;
    emit changed();
    emit linesPrepended(int(earlier.size()));
}

// ---- agenda tab ----

LiveAgendaTab::LiveAgendaTab(ApiContext api, MeetingsManager &meetings, AppAnalytics *analytics, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_meetings(meetings)
{
    logViewed(analytics, "agenda_status_screen_viewed");
    fetchAgenda();
}

QVariantList LiveAgendaTab::agendaRows() const
{
    QVariantList rows;
    for (const Agenda &a : m_meetings.currentMeetingAgenda)
        rows << QVariantMap{{QStringLiteral("title"), a.title},
                            {QStringLiteral("titleWithTime"), a.titleWithTime()},
                            {QStringLiteral("owner"), a.leadOwner.value_or(QString())},
                            {QStringLiteral("description"), a.description.value_or(QString())}};
    return rows;
}

void LiveAgendaTab::fetchAgenda()
{
    m_loading = true;
    emit changed();
    QPointer<LiveAgendaTab> self(this);
    MeetingsManager *meetings = &m_meetings;
    getMeetingAgenda(m_api, currentMeetingId(&m_meetings).value_or(QString()),
                     [self, meetings](const RecordOrFailure<MeetingAgenda> &answer) {
                         if (!self)
                             return;
                         if (const auto *agenda = std::get_if<MeetingAgenda>(&answer))
                             meetings->currentMeetingAgenda = agenda->agenda;
                         self->m_loading = false;
                         emit self->changed();
                     });
}

// ---- the pages ----

LiveScreenModel::LiveScreenModel(Kind kind, Deps deps, QObject *parent)
    : QObject(parent), m_kind(kind), m_deps(std::move(deps))
{
    logViewed(m_deps.analytics, kind == Kind::calendar ? "live_calendar_screen_viewed" : "live_meeting_screen_viewed");
    const auto meetingId = currentMeetingId(m_deps.meetings);
    m_transcript = new LiveTranscriptTab(*m_deps.bus, m_deps.api, meetingId, m_deps.analytics, this);
    if (kind == Kind::calendar && m_deps.meetings)
        m_agenda = new LiveAgendaTab(m_deps.api, *m_deps.meetings, m_deps.analytics, this);
    QPointer<LiveScreenModel> self(this);
    m_relay = std::make_unique<LiveTranscriptRelay>(
        *m_deps.bus, *m_deps.api.rest, meetingId, m_deps.api.uncaught,
        LiveTranscriptRelay::Hooks{[self] { if (self) emit self->changed(); }, m_deps.showError});
    m_relay->start();
}

LiveScreenModel::~LiveScreenModel()
{
    if (m_relay)
        m_relay->dispose();
}

LiveScreenModel *LiveScreenModel::create(engine::Engine &engine, AppRouter &router, Kind kind, QObject *parent)
{
    engine::Engine *e = &engine;
    AppRouter *r = &router;
    Deps deps;
    deps.bus = &GlobalMembers::of(engine).eventBus();
    deps.api = apiContextOf(engine);
    deps.meetings = &MeetingsManager::of(engine);
    deps.analytics = &AppAnalytics::of(engine);
    deps.showError = [e](const QString &text) { showSnackBarError(*e, text); };
    deps.pop = [r] { r->pop(); };
    MeetingsManager *meetings = deps.meetings;
    deps.openChat = [r, meetings, sink = deps.api.uncaught] {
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
