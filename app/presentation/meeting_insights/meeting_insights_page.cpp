/*
 * Drives one meeting's insights page: it turns the controller's state into plain variant maps for
 * the view, runs the page's sheets, and carries out the actions started from it. Data flows one
 * way: the controller signals a change, refresh rebuilds the voice-note player and emits changed,
 * and the getters compute their values anew from the bloc's current state. Edits travel back as
 * events added to that bloc. Dialogs, toasts, navigation and deletion go through a shared struct
 * of callbacks, which create fills with the real services. One sheet is open at a time, named by a
 * string, and opening or closing it resets the saving flags that block a double save. Code that
 * waits for an answer checks that its object is still alive before touching it again.
 */
#include "presentation/meeting_insights/meeting_insights_page.h"

#include "ground/utils/uri_components.h"

#include "ground/analytics/app_analytics.h"
#include "ground/config/app_configuration.h"
#include "ground/connectivity/connectivity.h"
#include "ground/di/service_locator.h"
#include "presentation/navigation/global_members.h"
#include "data/services/meetings_manager.h"
#include "presentation/navigation/app_router.h"
#include "ground/uncaught_errors.h"
#include "data/datasource/local/app_model.h"
#include "data/datasource/remote/api_support.h"
#include "data/datasource/remote/meeting_api.h"
#include "data/datasource/remote/recording_playback.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "ground/records/comprehensive_insights.h"
#include "data/repositories/meetings_repository.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "engine/facilities/url_facility.h"
#include "engine/facilities/window_facility.h"
#include "ground/wire/enum_table.h"
#include "data/network/dio_api_client.h"
#include "presentation/chat/animated_chat_fab.h"
#include "presentation/chat/chat_session.h"
#include "presentation/meeting_insights/insight_editors.h"
#include "presentation/meeting_insights/insight_text_rules.h"
#include "presentation/meeting_insights/meeting_share.h"
#include "presentation/meeting_insights/qt_audio_player.h"
#include "presentation/meetings/attach_file_dialog.h"
#include "presentation/meetings/meeting_details_pieces.h"
#include "presentation/meetings/meeting_list_actions.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/markdown/markdown_model.h"

#include <QUrl>

namespace mirel {

using Content = MeetingInsightsScreenController::Content;

namespace {

// The string form of a type, used for a section's type and for matching scroll targets. The
// insight value has no case of its own: it and any unlisted value come out as "insight".
QString typeName(TodayItemType type)
{
    switch (type) {
    case TodayItemType::action: return QStringLiteral("action");
    case TodayItemType::red_flag: return QStringLiteral("red_flag");
    case TodayItemType::decision: return QStringLiteral("decision");
    case TodayItemType::time_sensitive: return QStringLiteral("time_sensitive");
    case TodayItemType::theme: return QStringLiteral("theme");
    default: return QStringLiteral("insight");
    }
}

// Here the default is the tag icon, so a theme, which typeName spells out, shows the tag, while
// insight has its own lightbulb.
QString typeIcon(TodayItemType type)
{
    switch (type) {
    case TodayItemType::action: return QStringLiteral("assets/images/check_done.svg");
    case TodayItemType::red_flag: return QStringLiteral("assets/images/flag.svg");
    case TodayItemType::decision: return QStringLiteral("assets/images/check_heart.svg");
    case TodayItemType::time_sensitive: return QStringLiteral("assets/images/alarm_clock.svg");
    case TodayItemType::insight: return QStringLiteral("assets/images/lightbulb.svg");
    default: return QStringLiteral("assets/images/tag.svg");
    }
}

// Absent and blank values both become an empty string, so callers need a single isEmpty test.
QString trimmedOr(const std::optional<QString> &v) { return v ? v->trimmed() : QString(); }

// "High severity": the value with its first letter upper-cased, then the kind in lower case.
QString semanticLabel(const QString &value, const QString &kind)
{
    // Callers pass a non-blank value; a blank one would give a label made of a space and the kind
    // alone. Only the first letter changes: "very high" with "confidence" gives "Very high
    // confidence".
    const QString v = value.trimmed();
    return v.left(1).toUpper() + v.mid(1) + QLatin1Char(' ') + kind;
}

// The TL;DR as HTML spans of escaped text: the service's text never becomes markup. Only the bold
// and italic runs carry a style; family, size, weight and line height stay the view's own (a
// document export would pin its default font, 9 pt regular, on the whole body).
QString tldrHtml(const QString &text)
{
    QString html;
    for (const insight_text::Run &run : insight_text::tldrRuns(text)) {
        // Escape first, then turn newlines into breaks: the other way round the break tags would
        // be escaped too and show up as text.
        const QString escaped = run.text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
        if (run.style == insight_text::Run::Style::bold)
            html += QStringLiteral("<span style=\"font-weight:700;\">%1</span>").arg(escaped);
        else if (run.style == insight_text::Run::Style::italic)
            html += QStringLiteral("<span style=\"font-style:italic;\">%1</span>").arg(escaped);
        else
            html += escaped;
    }
    return html;
}

// Keeps each line, even one with a blank quote, in the order received; speaker and quote are
// trimmed and the timestamp is shortened.
QVariantList evidenceOf(const QList<InsightEvidenceLine> &lines)
{
    QVariantList out;
    for (const InsightEvidenceLine &e : lines)
        out << QVariantMap{{"speaker", e.speaker.trimmed()},
                           {"timestamp", insight_text::shortTimestamp(e.timestamp)},
                           {"text", e.quote.trimmed()}};
    return out;
}

// Builds one list row. A pill is added only for a value that is not blank after trimming,
// confidence before severity. For example, a confidence of " High " and no severity give a single
// pill with label "High confidence" and level "high"; the level is lower-cased so the view can
// compare it without regard to the service's spelling.
QVariantMap listItemOf(const InsightListItemData &item)
{
    QVariantList pills;
    if (const QString c = trimmedOr(item.confidence); !c.isEmpty())
        pills << QVariantMap{{"label", semanticLabel(c, QStringLiteral("confidence"))}, {"kind", "confidence"},
                             {"level", c.toLower()}};
    if (const QString s = trimmedOr(item.severity); !s.isEmpty())
        pills << QVariantMap{{"label", semanticLabel(s, QStringLiteral("severity"))}, {"kind", "severity"},
                             {"level", s.toLower()}};
    return QVariantMap{{"text", item.text.trimmed()},
                       {"owner", trimmedOr(item.owner)},
                       {"due", trimmedOr(item.due)},
                       {"semanticPills", pills},
                       {"evidence", evidenceOf(item.evidence)}};
}

} // namespace

// ---- note dialog ----------------------------------------------------------------------------

MeetingNoteDialog::MeetingNoteDialog(QString meetingId, std::optional<NoteData> note, Create create, Update update,
                                     std::function<void(const QString &)> toast, std::function<void()> saved,
                                     std::function<void()> close, QObject *parent)
    : QObject(parent), m_meetingId(std::move(meetingId)), m_note(std::move(note)), m_create(std::move(create)),
      m_update(std::move(update)), m_toast(std::move(toast)), m_saved(std::move(saved)), m_close(std::move(close))
{
    // Editing starts from the note's stored text; without a note the text stays as it was
    // initialised.
    if (m_note)
        m_text = m_note->description;
}

QString MeetingNoteDialog::title() const { return editMode() ? QStringLiteral("Edit note") : QStringLiteral("Add a note"); }
QString MeetingNoteDialog::hint() const
{
    return editMode() ? QStringLiteral("Edit your note...") : QStringLiteral("Write note...");
}
QString MeetingNoteDialog::buttonLabel() const { return editMode() ? QStringLiteral("Save") : QStringLiteral("Add"); }

// An unchanged text returns early, so a view that writes back the value it has just read does not
// set off another changed signal.
void MeetingNoteDialog::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit changed();
}

void MeetingNoteDialog::submit() { spawn(submitTask(), {}); }

// Refused while a request is running, so the dialog cannot be cancelled between sending a note and
// learning whether it was stored. Otherwise it marks the dialog closed, which makes a later submit
// return at once.
void MeetingNoteDialog::cancel()
{
    if (m_submitting)
        return;
    m_closed = true;
    if (m_close)
        m_close();
}

// Sends the note and reports the outcome by toast. Blank text, a request already running or a
// closed dialog end it silently. On failure the dialog stays open with its text and submitting is
// cleared, so the user can try again; on success it closes itself.
QCoro::Task<> MeetingNoteDialog::submitTask()
{
    auto alive = lifeGuard(this);
    const QString text = m_text.trimmed();
    if (text.isEmpty() || m_submitting || m_closed)
        co_return;
    const bool edit = editMode();
    const QString failed = edit ? QStringLiteral("Failed to update note") : QStringLiteral("Failed to add note");
    // An edit addresses the note by its own id, a new note is filed under the meeting's id. A note
    // that carries no id leaves the target empty, which ends in the failure toast without a
    // request.
    const QString target = (edit ? m_note->id.value_or(QString()) : m_meetingId).trimmed();
    if (target.isEmpty()) {
        m_toast(failed);
        co_return;
    }
    // Set before the wait begins, so a second submit or a cancel arriving in the meantime sees it
    // and returns.
    m_submitting = true;
    emit changed();
    const QString title = deriveNoteTitle(m_text);
    std::optional<NoteData> answer;
    if (edit) {
        auto request = m_update(text, target, title);
        answer = co_await std::move(request);
    } else {
        auto request = m_create(text, target, title);
        answer = co_await std::move(request);
    }
    // The life guard has to be tested first: if the dialog was destroyed during the wait, reading
    // m_closed would touch freed memory.
    if (!alive || m_closed)
        co_return; // closed while the request ran: the answer is dropped
    m_submitting = false;
    emit changed();
    if (!answer) {
        m_toast(failed);
        co_return;
    }
    m_toast(edit ? QStringLiteral("Note updated") : QStringLiteral("Note added"));
    // Marked closed before the callbacks run. The page closes the sheet through a queued call, so
    // the dialog lives on for a moment, and a further submit in that gap must not send the note
    // twice.
    m_closed = true;
    if (m_saved)
        m_saved();
    if (m_close)
        m_close();
}

// ---- page ---------------------------------------------------------------------------------------

MeetingInsightsPageModel::MeetingInsightsPageModel(QString meetingId, MeetingInsightsPageDeps deps,
                                                   MeetingInsightsPagePorts ports, QObject *parent)
    : QObject(parent), m_meetingId(std::move(meetingId)), m_deps(std::move(deps)),
      m_ports(std::make_shared<MeetingInsightsPagePorts>(std::move(ports)))
{
    // The link and chat handlers hold the ports weakly, so they never extend the ports' life; once
    // the ports are gone a click does nothing. The ports themselves are shared because the
    // deletion callback in deleteTask has to outlive the page.
    std::weak_ptr<MeetingInsightsPagePorts> weakPorts = m_ports;
    m_markdown = std::make_unique<markdown::MarkdownModel>([weakPorts](const QString &link) {
        auto ports = weakPorts.lock();
        if (ports && ports->openUrl && isOpenableLink(link))
            ports->openUrl(QUrl(link));
    });
    m_controller = std::make_unique<MeetingInsightsScreenController>(m_meetingId, m_deps.insights, m_deps.meetings,
                                                                     m_deps.analytics, m_deps.network, m_deps.clock,
                                                                     m_deps.screen);
    // The single way in for controller changes: whatever changes in its content passes through
    // refresh, which updates the player before the view is told to read again.
    connect(m_controller.get(), &MeetingInsightsScreenController::contentChanged, this, &MeetingInsightsPageModel::refresh);
    m_chatFab = new AnimatedChatFabState(
        QStringLiteral("meeting"), QStringLiteral("Chat with this meeting"),
        [weakPorts](const QVariantMap &arguments) {
            auto ports = weakPorts.lock();
            if (ports && ports->pushPage)
                ports->pushPage(QString::fromLatin1(kChatPage), arguments);
        },
        chatFabLocation(0), this);
    m_chatFab->setSubject(title(), m_meetingId);
    // The button's subject follows the page's title (a rename, the record arriving).
    connect(this, &MeetingInsightsPageModel::changed, m_chatFab, [this] { m_chatFab->setSubject(title(), m_meetingId); });
    // The menu rows depend on the version, the notes and the meeting record, so they are
    // recomputed on each changed signal instead of being tracked one by one.
    connect(this, &MeetingInsightsPageModel::changed, &m_menuModel, [this] { m_menuModel.setRows(menuRows()); });
    m_menuModel.setRows(menuRows());
    // Runs last, once the controller, the chat button and the connections exist: it may already
    // start a player, and the changed signal it emits reaches the connections made above.
    refresh();
}

// Takes things down in order of dependence. The open note dialog is told first, so that a pending
// answer finds it closed; then the player goes, and the controller last.
MeetingInsightsPageModel::~MeetingInsightsPageModel()
{
    if (m_noteDialog)
        m_noteDialog->closed();
    // The player works on a reference to the backend, so it must be destroyed before the backend
    // is.
    m_player.reset();
    m_playerBackend.reset();
    // Cut the connection before disposing, otherwise a signal sent during dispose would call
    // refresh on a page that is half torn down.
    m_controller->disconnect(this);
    m_controller->dispose();
    m_controller.reset(); // before the repositories it was given
}

QObject *MeetingInsightsPageModel::markdown() const { return m_markdown.get(); }

// Decides which links in the markdown may leave the app: a strictly valid http or https address
// with a host. The scheme is compared in lower case, so "HTTPS" passes, while mailto, file and
// relative links are refused and the click has no effect.
bool MeetingInsightsPageModel::isOpenableLink(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// Player first, signal second, so a view that reacts to changed already finds the player that
// belongs to the new state.
void MeetingInsightsPageModel::refresh()
{
    rebuildPlayer();
    emit changed();
}

// The loaded insights, or null in any other state. The pointer leads into the bloc's current
// state, so use it at once and do not carry it across a wait or an added event; frameTask copies
// the record it needs before waiting.
const FormattedNewInsightsResponse *MeetingInsightsPageModel::loaded() const
{
    const MeetingInsightsState &s = m_controller->insightsBloc().state();
    return s.isLoaded() && s.insights ? &*s.insights : nullptr;
}

// The controller's own record wins; the app's current meeting is the fallback until there is one.
// The result may be null, so callers test it.
CalendarMeetingPtr MeetingInsightsPageModel::meetingData() const
{
    if (m_controller->meetingRecord())
        return m_controller->meetingRecord();
    return m_ports->currentMeeting ? m_ports->currentMeeting() : CalendarMeetingPtr();
}

// Keeps a player only while loaded insights of a voice note are on show. It runs on each refresh,
// so it has to leave a fitting player alone: playback would otherwise start over whenever anything
// on the page changed.
void MeetingInsightsPageModel::rebuildPlayer()
{
    const FormattedNewInsightsResponse *insights = loaded();
    const bool voiceNote = insights && m_controller->content() == Content::Insights
        && insights->meetingPlatform() == MeetingPlatform::voiceNote;
    if (!voiceNote || !m_ports->makePlayer || !m_ports->resolveRecording) {
        // Leaving the voice-note view drops player, backend and session together, so coming back
        // builds a new player. If only the ports are missing, nothing is touched.
        if (!voiceNote) {
            m_player.reset();
            m_playerBackend.reset();
            m_playerSession.clear();
        }
        return;
    }
    // The session id comes from the insights' own record, then from the page's meeting record, and
    // may stay empty when neither has one.
    QString session;
    if (insights->meetingData && insights->meetingData->botSessionId)
        session = *insights->meetingData->botSessionId;
    else if (const CalendarMeetingPtr data = meetingData(); data && data->botSessionId)
        session = *data->botSessionId;
    // Testing m_player as well matters for a recording without a session id: its empty session
    // equals the initial empty m_playerSession, and without that test no player would ever be
    // built for it.
    if (m_player && session == m_playerSession)
        return;
    // The old player goes before the next line replaces the backend it refers to.
    m_player.reset();
    m_playerBackend = m_ports->makePlayer();
    m_playerSession = session;
    // The resolver gets its own copies of the ports, meeting id and session instead of this, so it
    // stays usable however long the resolving takes.
    auto ports = m_ports;
    const QString meetingId = m_meetingId;
    // The controller checks the meeting id ("Recording unavailable" when empty or "Unknown").
    m_player = std::make_unique<InsightPlayerController>(
        meetingId, *m_playerBackend,
        [ports, meetingId, session]() { return ports->resolveRecording(meetingId, session); }, m_deps.clock);
    m_player->start();
}

// The name by which the view picks what to show; content without a case here is shown as "empty".
QString MeetingInsightsPageModel::contentName() const
{
    switch (m_controller->content()) {
    case Content::GenerateCard: return QStringLiteral("card");
    case Content::Shimmer: return QStringLiteral("shimmer");
    case Content::Insights: return QStringLiteral("insights");
    case Content::Error: return QStringLiteral("error");
    case Content::Offline: return QStringLiteral("offline");
    default: return QStringLiteral("empty");
    }
}

// The layout version is asked for on each call and not cached, so a switch takes effect with the
// next refresh.
bool MeetingInsightsPageModel::v3() const { return m_deps.screen.version() == InsightsLayoutVersion::v3; }

// Without a generation bloc the map holds nothing but visible as false, so the view must test
// visible before it reads the other keys.
QVariantMap MeetingInsightsPageModel::card() const
{
    SolvaneStatusBloc *bloc = m_controller->generationBloc();
    if (!bloc)
        return {{"visible", false}};
    const SolvaneCardContent c = solvaneCardContent(bloc->state());
    return {{"visible", c.visible},     {"spinner", c.spinner}, {"title", c.title},
            {"text", c.text},           {"buttonLabel", c.buttonLabel}, {"action", c.action}};
}

// Until insights are loaded the counts are zeros, not missing keys, so the header can always bind
// to them.
QVariantMap MeetingInsightsPageModel::metrics() const
{
    const FormattedNewInsightsResponse *insights = loaded();
    if (!insights)
        return {{"actionItems", 0}, {"risks", 0}, {"decisions", 0}};
    const InsightHeaderMetrics m = insights->headerMetrics();
    return {{"actionItems", qint64(m.actionItems)}, {"risks", qint64(m.risks)}, {"decisions", qint64(m.decisions)}};
}

// Hidden unless the insights have a TL;DR. The same normalised text is delivered twice, as styled
// HTML and as plain text, and a dash takes its place if normalising leaves nothing.
QVariantMap MeetingInsightsPageModel::tldr() const
{
    const FormattedNewInsightsResponse *insights = loaded();
    if (!insights || !insights->hasTldr())
        return {{"visible", false}};
    QString text = insight_text::normalizeMarkdown(insights->tldr().trimmed());
    if (text.isEmpty())
        text = QStringLiteral("—");
    QString evidence;
    if (insights->summary && insights->summary->confidence)
        evidence = insights->summary->confidence->reason.value_or(QString());
    // High and medium are tested by name and everything else falls to "low", in the level and in
    // the icon alike; a new level would need a case in both.
    const InsightConfidenceLevel level = insights->confidenceLevel();
    const bool framed = insights->meetingData && insights->meetingData->frameProvided;
    return {{"visible", true},
            {"html", tldrHtml(text)},
            {"plain", text},
            {"confidenceLabel", label(level)},
            {"confidenceLevel", level == InsightConfidenceLevel::high     ? "high"
                                : level == InsightConfidenceLevel::medium ? "medium"
                                                                          : "low"},
            // The pill's icon says the level at a glance: a check, an i, an exclamation mark.
            {"confidenceIcon", level == InsightConfidenceLevel::high     ? QStringLiteral("check_circle")
                               : level == InsightConfidenceLevel::medium ? QStringLiteral("ic_info_outline")
                                                                         : QStringLiteral("0xE238")},
            {"evidence", evidence.trimmed()},
            {"hasEvidence", !evidence.trimmed().isEmpty()},
            {"frameLabel", framed ? QStringLiteral("Reframe") : QStringLiteral("Frame")},
            {"frameIcon", QStringLiteral("0xEFA1")}};
}

// Empty while nothing is loaded, which openParticipants relies on: the missing participants key
// reads as an empty list and no sheet opens. The file row shows from one file upwards.
QVariantMap MeetingInsightsPageModel::info() const
{
    const FormattedNewInsightsResponse *insights = loaded();
    if (!insights)
        return {};
    const QStringList emails = insights->participantEmails();
    const int files = m_controller->insightsBloc().state().fileCount;
    return {{"time", insights->formattedMeetingTime().value_or(QStringLiteral("Time not available"))},
            {"platform", wire::enumName(insights->meetingPlatform())},
            {"participants", emails},
            {"participantsTappable", !emails.isEmpty()},
            {"fileCount", files},
            {"showFiles", files > 0},
            {"voiceNote", insights->meetingPlatform() == MeetingPlatform::voiceNote}};
}

QVariantList MeetingInsightsPageModel::markdownSections() const
{
    const FormattedNewInsightsResponse *insights = loaded();
    return insights ? markdownSectionValues(*insights, v3()) : QVariantList();
}

// Static and given its insights and version as arguments, so the rows depend on nothing else in
// the page. Each section carries its full text and a version shortened to the section's limit,
// with a flag that says whether anything was cut; blank titles and texts become a dash. Editing is
// offered for narrative sections, and not in v3.
QVariantList MeetingInsightsPageModel::markdownSectionValues(const FormattedNewInsightsResponse &loaded, bool v3)
{
    QVariantList out;
    const FormattedNewInsightsResponse *insights = &loaded;
    const bool editable = !v3;
    int index = 0;
    for (const InsightMarkdownSection &s : insights->markdownSections()) {
        const int limit = MeetingInsightsScreenController::markdownSectionLimit(s.id, s.title);
        const QString text = insight_text::normalizeMarkdown(s.markdown.trimmed());
        const insight_text::Truncated cut = insight_text::truncate(text, limit);
        const bool narrative = MeetingInsightsScreenController::isNarrativeSection(s.id, s.title);
        out << QVariantMap{{"index", index++},
                           {"id", s.id},
                           {"title", s.title.trimmed().isEmpty() ? QStringLiteral("—") : s.title.trimmed()},
                           {"text", text.isEmpty() ? QStringLiteral("—") : text},
                           {"shortText", cut.text.isEmpty() ? QStringLiteral("—") : cut.text},
                           {"cut", cut.cut},
                           {"limit", limit},
                           {"editable", narrative && editable}};
    }
    return out;
}

QVariantList MeetingInsightsPageModel::listSections() const
{
    const FormattedNewInsightsResponse *insights = loaded();
    return insights ? listSectionValues(*insights, v3()) : QVariantList();
}

// Turns the list sections into rows without skipping any. That keeps each index equal to the
// position in listSections, which openListEditor and saveListSection use to find the section
// again; filtering here would make an edit land on the wrong one.
QVariantList MeetingInsightsPageModel::listSectionValues(const FormattedNewInsightsResponse &loaded, bool v3)
{
    QVariantList out;
    const FormattedNewInsightsResponse *insights = &loaded;
    const QList<InsightListSection> sections = insights->listSections();
    const QMap<TodayItemType, int> targets = MeetingInsightsScreenController::scrollTargets(sections);
    for (int i = 0; i < sections.size(); ++i) {
        const InsightListSection &s = sections[i];
        QVariantList items;
        for (const InsightListItemData &item : s.items)
            items << listItemOf(item);
        // The targets map leads from type to section index, so it is searched backwards. A section
        // that no type points to keeps an empty target; if several types point to it, the last in
        // key order wins.
        QString target;
        for (auto it = targets.cbegin(); it != targets.cend(); ++it)
            if (it.value() == i)
                target = typeName(it.key());
        out << QVariantMap{{"index", i},
                           {"id", s.id},
                           {"title", s.title.trimmed()},
                           {"type", typeName(s.itemType)},
                           {"icon", typeIcon(s.itemType)},
                           {"items", items},
                           {"editable", !v3},
                           {"scrollTarget", target}};
    }
    return out;
}

QVariantList MeetingInsightsPageModel::ancillarySections() const
{
    const FormattedNewInsightsResponse *insights = loaded();
    return insights ? ancillarySectionValues(*insights) : QVariantList();
}

// Rows whose text is blank are skipped, and hasContent counts what remains: an item holding
// nothing but blank rows reports no content.
QVariantList MeetingInsightsPageModel::ancillarySectionValues(const FormattedNewInsightsResponse &loaded)
{
    QVariantList out;
    const FormattedNewInsightsResponse *insights = &loaded;
    for (const MeetingInsightItem &item : insights->ancillaryInsightSections()) {
        QVariantList rows;
        for (const MeetingInsightContentItem &c : item.content) {
            if (c.text.trimmed().isEmpty())
                continue;
            // Attributes are free-form JSON: a key that is absent or holds something other than a
            // string, such as a number, reads as empty instead of raising an error.
            const auto attribute = [&c](const char *key) {
                const auto it = c.attributes.find(key);
                return it != c.attributes.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()).trimmed()
                                                                   : QString();
            };
            rows << QVariantMap{{"text", c.text.trimmed()}, {"owner", attribute("owner")}, {"due", attribute("due")}};
        }
        const TodayItemType type = InsightListSection::itemTypeFromInsightId(item.id);
        const QString markdownText = insight_text::normalizeMarkdown(item.contentAsMarkdown());
        out << QVariantMap{{"id", item.id},
                           {"title", item.titleTrimmed().isEmpty() ? QStringLiteral("—") : item.titleTrimmed()},
                           {"isList", item.contentType == QLatin1String("application/vnd.list")},
                           {"hasContent", !rows.isEmpty()},
                           {"markdown", markdownText.isEmpty() ? QStringLiteral("—") : markdownText},
                           {"icon", typeIcon(type)},
                           {"items", rows}};
    }
    return out;
}

// Blank notes are kept on purpose of the index: it is the position in meetingNotes, the same list
// openNote looks its index up in.
QVariantList MeetingInsightsPageModel::notes() const
{
    QVariantList out;
    const MeetingInsightsState &s = m_controller->insightsBloc().state();
    if (!s.isLoaded())
        return out;
    int index = 0;
    for (const NoteData &note : s.meetingNotes)
        out << QVariantMap{{"index", index++}, {"text", note.description.trimmed()}};
    return out;
}

QVariantList MeetingInsightsPageModel::menuRows() const { return insight_editors::menuRows(menuEntries()); }

// Collects what the menu depends on and leaves the choice of entries to insight_editors. The
// record loaded with the insights and the page's own record are passed separately, since the
// second may exist before anything is loaded.
QStringList MeetingInsightsPageModel::menuEntries() const
{
    const MeetingInsightsState &s = m_controller->insightsBloc().state();
    insight_editors::MenuInputs in;
    in.v3 = v3();
    in.loaded = s.isLoaded();
    in.loadedMeeting = s.isLoaded() && s.insights ? s.insights->meetingData : CalendarMeetingPtr();
    in.meetingData = meetingData();
    in.hasNotes = s.isLoaded() && !s.meetingNotes.isEmpty();
    in.meetingId = m_meetingId;
    return insight_editors::menuEntries(in);
}

// The position of the section that a header type scrolls to, or -1. Sections without a target
// carry an empty string, so an empty type is excluded; it would otherwise match the first of them.
int MeetingInsightsPageModel::scrollTargetIndex(const QString &type) const
{
    for (const QVariant &v : listSections()) {
        const QVariantMap m = v.toMap();
        if (m.value("scrollTarget").toString() == type && !type.isEmpty())
            return m.value("index").toInt();
    }
    return -1;
}

void MeetingInsightsPageModel::back()
{
    if (m_ports->pop)
        m_ports->pop();
}

// One refresh at a time: further pulls are ignored until the running one ends. The changed signal
// on both sides lets the view show and hide its indicator.
void MeetingInsightsPageModel::pullToRefresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    emit changed();
    // The lambda captures nothing and takes the page as a parameter. Parameters are copied into
    // the coroutine's frame, whereas captures live in the temporary lambda object, which is gone
    // by the time the coroutine resumes.
    spawn([](MeetingInsightsPageModel *self) -> QCoro::Task<> {
        auto alive = lifeGuard(self);
        auto wait = self->m_controller->pullToRefresh();
        co_await std::move(wait);
        if (!alive)
            co_return;
        self->m_refreshing = false;
        emit self->changed();
    }(this), {});
}

// Does nothing when the controller has no generation bloc, the same case in which card reports
// itself hidden.
void MeetingInsightsPageModel::generate()
{
    if (SolvaneStatusBloc *bloc = m_controller->generationBloc())
        bloc->add(SolvaneGenerateRequested{});
}

void MeetingInsightsPageModel::checkGeneration()
{
    if (SolvaneStatusBloc *bloc = m_controller->generationBloc())
        bloc->add(SolvaneStatusChecked{});
}

// Hands over the best summary at hand: the TL;DR, then the meeting record's overall reason,
// otherwise none, so sharing also works before insights are loaded.
void MeetingInsightsPageModel::share()
{
    if (!m_ports->share)
        return;
    std::optional<QString> summary;
    if (const FormattedNewInsightsResponse *insights = loaded(); insights && insights->hasTldr())
        summary = insights->tldr();
    else if (const CalendarMeetingPtr data = meetingData(); data && data->overallReason)
        summary = *data->overallReason;
    m_ports->share(m_meetingId, title(), summary);
}

// ---- sheets ----

void MeetingInsightsPageModel::setSheet(const QString &sheet, QVariantMap data)
{
    // Moving to the "note" sheet itself must spare the dialog, because openNote creates it just
    // before making that call.
    if (m_noteDialog && sheet != QLatin1String("note")) {
        m_noteDialog->closed();
        // Released to the event loop rather than deleted on the spot, so the object still exists
        // while sheetChanged makes the view let go of it.
        m_noteDialog.release()->deleteLater();
    }
    m_sheet = sheet;
    m_sheetData = std::move(data);
    if (sheet != QLatin1String("rename"))
        m_renameSaving = false;
    // Cleared on each sheet change, so an editor always opens ready to save; this is also what
    // resets the flag after a save has closed its sheet.
    m_editSaving = false;
    emit sheetChanged();
}

void MeetingInsightsPageModel::openMenu() { setSheet(QStringLiteral("menu")); }
void MeetingInsightsPageModel::closeSheet() { setSheet(QString()); }

// Entries are told apart by their exact wording, which must match what
// insight_editors::menuEntries yields; a label changed in one place alone would just close the
// menu. An entry that needs pushPage does nothing when that port is not set.
void MeetingInsightsPageModel::menuAction(const QString &entry)
{
    // The menu closes before the action runs. Closing it afterwards would also close the rename,
    // agenda or note sheet that the action has just opened.
    closeSheet();
    if (entry == QLatin1String("Try new insights (beta)") || entry == QLatin1String("Switch to classic insights"))
        switchVersion();
    else if (entry == QLatin1String("Edit meeting name"))
        openRename();
    else if (entry == QLatin1String("Edit speaker names") && m_ports->pushPage)
        m_ports->pushPage(QStringLiteral("EditSpeakersScreen"), {{"meetingId", m_meetingId}});
    else if (entry == QLatin1String("View transcript") && m_ports->pushPage)
        m_ports->pushPage(QStringLiteral("TranscriptScreen"), {{"meetingId", m_meetingId}});
    else if (entry == QLatin1String("View agenda"))
        openAgenda();
    else if (entry == QLatin1String("Add a note"))
        openNote(-1);
    else if (entry == QLatin1String("Edit note"))
        openNote(0);
    else if (entry == QLatin1String("Attach Files"))
        attachFile();
    else if (entry == QLatin1String("Delete"))
        deleteMeeting();
}

void MeetingInsightsPageModel::switchVersion()
{
    // Toggles between the two layouts: v3 goes to v2, anything else goes to v3. The refresh then
    // makes the getters pick up the new version.
    m_controller->switchVersion(v3() ? InsightsLayoutVersion::v2 : InsightsLayoutVersion::v3);
    refresh();
}

void MeetingInsightsPageModel::openRename() { setSheet(QStringLiteral("rename"), {{"name", title()}}); }

void MeetingInsightsPageModel::saveRename(const QString &text) { spawn(renameTask(text), {}); }

// Applies a new name without waiting for the service. A blank or unchanged name just closes the
// sheet: with the title "Weekly sync", entering " Weekly sync " trims to the same text and sends
// nothing.
QCoro::Task<> MeetingInsightsPageModel::renameTask(QString text)
{
    const QString current = title();
    const QString name = text.trimmed();
    if (m_renameSaving)
        co_return;
    if (name.isEmpty() || name == current) {
        closeSheet();
        co_return;
    }
    m_renameSaving = true;
    emit sheetChanged();
    // The app's current meeting may be a different one, so its record takes the new name only if
    // the ids agree.
    if (m_ports->currentMeeting) {
        if (const CalendarMeetingPtr now = m_ports->currentMeeting(); now && now->id && *now->id == m_meetingId)
            now->summary = name;
    }
    m_controller->renamed(name); // the page's title follows at once, whatever record it read
    m_controller->insightsBloc().add(MeetingTitleUpdateRequested{m_meetingId, name});
    // Handlers of the signals and events above may have moved on to another sheet, which must not
    // be closed here. Closing also clears m_renameSaving.
    if (m_sheet == QLatin1String("rename"))
        closeSheet();
}

void MeetingInsightsPageModel::openEvidence(const QString &text)
{
    const QString t = text.trimmed();
    setSheet(QStringLiteral("evidence"), {{"text", t.isEmpty() ? QStringLiteral("—") : t}});
}

void MeetingInsightsPageModel::openParticipants()
{
    const QStringList emails = info().value("participants").toStringList();
    if (emails.isEmpty())
        return;
    setSheet(QStringLiteral("participants"), {{"names", emails}});
}

// Needs a meeting record but no loaded insights; without a record no sheet opens.
void MeetingInsightsPageModel::openAgenda()
{
    const CalendarMeetingPtr data = meetingData();
    if (!data)
        return;
    setSheet(QStringLiteral("agenda"), {{"text", resolveAgendaBody(*data)}});
}

void MeetingInsightsPageModel::openFiles()
{
    if (m_ports->pushPage)
        m_ports->pushPage(QStringLiteral("MeetingFilesPage"), {{"meetingId", m_meetingId}});
}

// Opens the note sheet for the note at this index, or for a new note when the index is out of
// range; the menu passes -1 to add and 0 to edit the first note.
void MeetingInsightsPageModel::openNote(int index)
{
    std::optional<NoteData> note;
    const MeetingInsightsState &s = m_controller->insightsBloc().state();
    if (index >= 0 && index < s.meetingNotes.size())
        note = s.meetingNotes[index];
    // Both callbacks are stored in the dialog and may run after the page is gone, so they reach it
    // through a pointer that turns null.
    QPointer<MeetingInsightsPageModel> self(this);
    auto saved = [self] {
        if (self)
            self->m_controller->insightsBloc().add(MeetingNotesFetchRequested{self->m_meetingId});
    };
    // The dialog calls this from inside its own code, and closeSheet gives that very dialog up.
    // Queuing lets the dialog's call finish first; the page is checked again when the queued call
    // runs, since it may have gone by then.
    auto close = [self] {
        if (self)
            QMetaObject::invokeMethod(self, [self] { if (self) self->closeSheet(); }, Qt::QueuedConnection);
    };
    // Retires a dialog that is still open by way of setSheet. Assigning the new one straight over
    // it would destroy it immediately, without closing it first.
    setSheet(QString());
    m_noteDialog = std::make_unique<MeetingNoteDialog>(m_meetingId, note, m_ports->createNote, m_ports->updateNote,
                                                       m_ports->toast, saved, close);
    setSheet(QStringLiteral("note"));
}

// Refused in v3, in line with the editable flag of the narrative sections, which is off there.
void MeetingInsightsPageModel::openNarrativeEditor()
{
    const FormattedNewInsightsResponse *insights = loaded();
    if (!insights || v3())
        return;
    setSheet(QStringLiteral("narrative"), {{"text", insight_editors::narrativeInitialText(*insights)}});
}

void MeetingInsightsPageModel::saveNarrative(const QString &text)
{
    // Only the open editor saves, and once: a second click on its Save sends nothing.
    if (m_sheet != QLatin1String("narrative") || m_editSaving)
        return;
    // The insights are read afresh on saving, as the state may have changed while the editor was
    // open. If they are gone, or narrativeEdit yields no edit, the sheet closes and nothing is
    // sent.
    const FormattedNewInsightsResponse *insights = loaded();
    if (insights)
        if (std::optional<InsightsEdit> edit = insight_editors::narrativeEdit(*insights, text)) {
            m_editSaving = true;
            emit sheetChanged();
            m_controller->insightsBloc().add(MeetingInsightsEditRequested{m_meetingId, *edit});
        }
    if (m_sheet == QLatin1String("narrative"))
        closeSheet();
}

// Fills the editor with the items' raw text, owner and due, untrimmed, unlike the rows on the
// page. An absent owner or due appears as an empty field, and saveListSection turns empty fields
// back into absent ones.
void MeetingInsightsPageModel::openListEditor(int sectionIndex)
{
    const FormattedNewInsightsResponse *insights = loaded();
    if (!insights || v3())
        return;
    const QList<InsightListSection> sections = insights->listSections();
    if (sectionIndex < 0 || sectionIndex >= sections.size())
        return;
    QVariantList entries;
    for (const InsightListItemData &item : sections[sectionIndex].items)
        entries << QVariantMap{{"text", item.text}, {"owner", item.owner.value_or(QString())}, {"due", item.due.value_or(QString())}};
    setSheet(QStringLiteral("listEditor"),
             {{"sectionIndex", sectionIndex}, {"title", sections[sectionIndex].title}, {"entries", entries}});
}

void MeetingInsightsPageModel::saveListSection(int sectionIndex, const QVariantList &entries)
{
    // The same guard as in saveNarrative: the list editor must be the open sheet and no save may
    // be under way.
    if (m_sheet != QLatin1String("listEditor") || m_editSaving)
        return;
    m_editSaving = true;
    emit sheetChanged();
    const FormattedNewInsightsResponse *insights = loaded();
    if (insights) {
        const QList<InsightListSection> sections = insights->listSections();
        // The section is looked up again by position in the current insights; if the list has
        // become shorter and the index no longer fits, nothing is sent and the sheet still closes.
        if (sectionIndex >= 0 && sectionIndex < sections.size()) {
            QList<insight_editors::ListEntry> list;
            for (const QVariant &v : entries) {
                const QVariantMap m = v.toMap();
                insight_editors::ListEntry e;
                e.text = m.value("text").toString();
                // An empty owner or due stays unset instead of being stored as an empty string: an
                // entry with text "Call back", owner "" and due "Friday" is passed on with a due
                // date only.
                if (const QString o = m.value("owner").toString(); !o.isEmpty())
                    e.owner = o;
                if (const QString d = m.value("due").toString(); !d.isEmpty())
                    e.due = d;
                list << e;
            }
            m_controller->insightsBloc().add(MeetingInsightsEditRequested{
                m_meetingId, insight_editors::listSectionEdit(*insights, sections[sectionIndex], list)});
        }
    }
    if (m_sheet == QLatin1String("listEditor"))
        closeSheet();
}

void MeetingInsightsPageModel::frame() { spawn(frameTask(), {}); }

// Lets the user frame the meeting in a dialog, then loads the insights again. It needs the port
// and a loaded meeting record, and a dialog left without saving changes nothing.
QCoro::Task<> MeetingInsightsPageModel::frameTask()
{
    auto alive = lifeGuard(this);
    const FormattedNewInsightsResponse *insights = loaded();
    if (!m_ports->frame || !insights || !insights->meetingData)
        co_return;
    // Copied before the wait: the bloc may replace its state while the dialog is open, and the
    // insights pointer would then lead nowhere.
    CalendarMeetingPtr record = insights->meetingData;
    auto dialog = m_ports->frame(record);
    const bool saved = co_await std::move(dialog);
    if (!alive || !saved)
        co_return;
    // Marked on the record at once, so the button can read "Reframe" before the new insights have
    // arrived.
    record->frameProvided = true;
    m_controller->insightsBloc().add(MeetingInsightsFetchRequested{m_meetingId, std::nullopt});
    emit changed();
}

void MeetingInsightsPageModel::openChat() { m_chatFab->open(); }

QObject *MeetingInsightsPageModel::chatFabObject() const { return m_chatFab; }

void MeetingInsightsPageModel::attachFile() { spawn(attachTask(), {}); }

// Fetches only the file count afterwards, and only if the dialog reports that something was
// attached.
QCoro::Task<> MeetingInsightsPageModel::attachTask()
{
    auto alive = lifeGuard(this);
    if (!m_ports->attachFile)
        co_return;
    auto dialog = m_ports->attachFile(m_meetingId);
    const bool attached = co_await std::move(dialog);
    if (!alive || !attached)
        co_return;
    m_controller->insightsBloc().add(MeetingFileCountFetchRequested{m_meetingId});
}

void MeetingInsightsPageModel::deleteMeeting() { spawn(deleteTask(), {}); }

// Deletes optimistically: after the confirmation the meeting is hidden, success is announced and
// the page closes, all before the request is sent. A failure brings the meeting back and replaces
// the message.
QCoro::Task<> MeetingInsightsPageModel::deleteTask()
{
    auto alive = lifeGuard(this);
    if (!m_ports->confirmDelete)
        co_return;
    const QString id = m_meetingId.trimmed();
    // Checked before the user is asked, so nobody confirms a deletion that cannot be requested.
    if (!isOnePathSegment(id)) {
        // No request could name this meeting: said at once, never "deleted".
        if (m_ports->toast)
            m_ports->toast(unusableIdMessage());
        co_return;
    }
    auto confirmation = m_ports->confirmDelete();
    const bool confirmed = co_await std::move(confirmation);
    if (!alive || !confirmed)
        co_return;
    // The answer arrives after the page closed: only the ports are kept for it.
    std::shared_ptr<MeetingInsightsPagePorts> ports = m_ports;
    // Hidden before the page is popped, so the screen underneath does not come up with the meeting
    // still in place. From here on only the local ports and id are used, as pop may destroy the
    // page.
    if (ports->markDeleted)
        ports->markDeleted(id, true);
    if (ports->toast)
        ports->toast(QStringLiteral("Meeting deleted successfully"));
    if (ports->pop)
        ports->pop();
    // The callback holds the ports by shared pointer, which keeps them alive until the answer
    // comes, whether or not the page still exists.
    if (ports->deleteMeeting)
        ports->deleteMeeting(id, [ports, id](bool deleted) {
            if (deleted)
                return;
            if (ports->markDeleted)
                ports->markDeleted(id, false);
            // The success toast may still be showing, so the failure should take its place; the
            // plain toast serves where no replacing one was provided.
            const auto failureToast = ports->toastInstead ? ports->toastInstead : ports->toast;
            if (failureToast)
                failureToast(QStringLiteral("Something went wrong"));
        });
}

// ---- production wiring ----

MeetingInsightsPageModel *MeetingInsightsPageModel::create(engine::Engine &engine, AppRouter &router,
                                                           const QString &meetingId)
{
    ApiClient &client = ServiceLocator::of(engine).get<ApiClient>();
    auto insights = std::make_shared<MeetingInsightsRepositoryImpl>(client);
    auto meetings = std::make_shared<MeetingsRepositoryImpl>(client);
    auto network = std::make_shared<NetworkObserver>(ServiceLocator::of(engine).get<ConnectivityCheck>());
    AppModel &appModel = AppModel::of(engine);
    const ErrorSink sink = uncaughtErrorSink(engine);
    QPointer<engine::Engine> weak(&engine);
    QPointer<AppRouter> nav(&router);

    // The order is fixed by position: read the layout version, store it, show a toast. Anything
    // other than v3 in the app model counts as v2.
    MeetingInsightsScreenPorts screen{
        [&appModel] {
            return appModel.getInsightsVersion() == AppModel::InsightsVersion::v3 ? InsightsLayoutVersion::v3
                                                                                 : InsightsLayoutVersion::v2;
        },
        [&appModel, sink](InsightsLayoutVersion v) {
            // Storing the version is asynchronous and nobody waits for it; an error goes to the
            // sink.
            spawn(appModel.setInsightsVersion(v == InsightsLayoutVersion::v3 ? AppModel::InsightsVersion::v3
                                                                             : AppModel::InsightsVersion::v2),
                  sink);
        },
        [weak](const QString &text) {
            if (weak)
                CustomToast::of(*weak).show(text);
        }};

    MeetingListDialogs dialogs = MeetingListDialogs::of(engine, router);
    MeetingInsightsPagePorts ports;
    ports.toast = screen.toast;
    ports.toastInstead = [weak](const QString &text) {
        if (weak)
            CustomToast::of(*weak).showInstead(text);
    };
    ports.pop = [nav] {
        if (nav)
            nav->pop();
    };
    ports.pushPage = dialogs.pushPage;
    ports.attachFile = dialogs.attachFile;
    ports.frame = dialogs.frame;
    ports.confirmDelete = dialogs.confirmDelete;
    ports.deleteMeeting = [weak](QString meetingId, std::function<void(bool)> done) {
        if (!weak)
            return;
        requestDeleteMeeting(apiContextOf(*weak), std::move(meetingId), std::move(done));
    };
    // Serves both directions of deleteTask: true hides the meeting, false brings it back after a
    // failed request. The manager is updated before the event is fired, so a listener that asks it
    // in response gets the new state.
    ports.markDeleted = [weak](const QString &meetingId, bool hidden) {
        if (!weak)
            return;
        EventBus &bus = GlobalMembers::of(*weak).eventBus();
        if (hidden) {
            MeetingsManager::of(*weak).markMeetingDeletedLocally(meetingId);
            bus.fire(MeetingStateChangeEvent(NotificationType::TRANSCRIPT_COMPLETED, meetingId));
        } else {
            MeetingsManager::of(*weak).unmarkMeetingDeletedLocally(meetingId);
            bus.fire(RefreshMeetingsEvent{});
        }
    };
    ports.createNote = [weak](QString text, QString meetingId, QString title) {
        return createMeetingNote(apiContextOf(*weak), std::move(text), std::move(meetingId), std::move(title));
    };
    ports.updateNote = [weak](QString text, QString noteId, QString title) {
        return updateMeetingNote(apiContextOf(*weak), std::move(text), std::move(noteId), std::move(title));
    };
    ports.share = [weak, sink](QString meetingId, QString title, std::optional<QString> tldr) {
        if (!weak)
            return;
        ShareMeetingPorts share;
        share.api = apiContextOf(*weak);
        share.shareHost = weak->objects().get<AppConfiguration>().shareHost;
        share.toast = [weak](const QString &text) {
            if (weak)
                CustomToast::of(*weak).show(text);
        };
        // Lets the sharing task find out, while it runs, whether the engine is still there.
        share.mounted = [weak] { return !weak.isNull(); };
        spawn(performShareExternally(std::move(share), std::move(meetingId), std::move(title), std::move(tldr)), sink);
    };
    ports.openUrl = [weak](const QUrl &address) {
        if (!weak)
            return;
        auto *facilities = weak->objects().find<engine::PlatformFacilities>();
        if (facilities && facilities->urls)
            facilities->urls->openUrl(address);
    };
    ports.currentMeeting = [weak] { return weak ? MeetingsManager::of(*weak).currentMeeting : CalendarMeetingPtr(); };
    // rebuildPlayer passes an empty string when it found no session id; it becomes an absent value
    // here, so that the lookup is not made with a blank one.
    ports.resolveRecording = [weak](QString meetingId, QString sessionId) {
        std::optional<QString> session;
        if (!sessionId.isEmpty())
            session = sessionId;
        return resolveRecordingUrl(apiContextOf(*weak), std::move(meetingId), std::move(session));
    };
    ports.makePlayer = [] { return makeQtAudioPlayer(); };

    // The repositories and the network observer are handed over from the shared pointers above,
    // which end with this function; m_owned below is what keeps the objects alive.
    MeetingInsightsPageDeps deps{*insights, *meetings, AppAnalytics::of(engine), *network, engine::clockOf(engine), screen};
    auto *model = new MeetingInsightsPageModel(meetingId, std::move(deps), std::move(ports));
    auto owned = std::make_shared<std::tuple<decltype(insights), decltype(meetings), decltype(network)>>(insights, meetings,
                                                                                                       network);
    // Held by the model until its members are destroyed, which happens after the destructor's body
    // has reset the controller that uses them. No parent is passed to the model, so whoever calls
    // create has to take care of its lifetime.
    model->m_owned = owned;
    return model;
}

} // namespace mirel
