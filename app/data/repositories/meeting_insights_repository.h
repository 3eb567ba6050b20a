#pragma once
// The insights endpoints of one meeting, over the second REST client: the insights record in the
// classic ("/new") or generated ("/solvane") layout, the generation status and trigger, the
// meeting's note, its file count, its title and edits of its insights.
//
// Every insights answer goes through one reader (readInsightsAnswer): the body is copied, the
// generated layout is rewritten in place into the classic list of titled items
// (convertGeneratedLayoutInPlace), the copy is read as FormattedNewInsightsResponse and a
// non-empty "framing" is copied into the meeting record with its flag set. The rest of the
// application therefore reads one shape only.
//
// Ids go into paths as one percent-encoded segment; "", "." and ".." never leave (the status and
// trigger calls answer "meeting not found", the others fail as their failure rule says).

#include "data/network/dio_api_client.h"
#include "ground/records/agenda.h"
#include "ground/records/new_insights.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace mirel {

// ---- generation status ----------------------------------------------------------------------

struct SolvaneStatusNotStarted {};
struct SolvaneStatusInProgress {
    std::optional<QString> startedAt;
    std::optional<QString> userId;
};
struct SolvaneStatusReady {
    FormattedNewInsightsResponse insights;
};
struct SolvaneStatusFailed {
    std::optional<QString> error;
};
struct SolvaneStatusNotOwner {};
struct SolvaneStatusMeetingNotFound {};
struct SolvaneStatusNetworkError {};
struct SolvaneStatusUnknown {
    QString message;
};
using SolvaneStatusResult = std::variant<SolvaneStatusNotStarted, SolvaneStatusInProgress, SolvaneStatusReady,
                                         SolvaneStatusFailed, SolvaneStatusNotOwner, SolvaneStatusMeetingNotFound,
                                         SolvaneStatusNetworkError, SolvaneStatusUnknown>;

// ---- generation trigger ---------------------------------------------------------------------

struct SolvaneTriggerStarted {
    std::optional<QString> startedAt;
    std::optional<QString> userId;
};
struct SolvaneTriggerInProgress {
    std::optional<QString> startedAt;
    std::optional<QString> userId;
};
struct SolvaneTriggerAlreadyGenerated {};
struct SolvaneTriggerTranscriptNotReady {};
struct SolvaneTriggerNotOwner {};
struct SolvaneTriggerMeetingNotFound {};
struct SolvaneTriggerNetworkError {};
struct SolvaneTriggerUnknown {
    QString message;
};
using SolvaneTriggerResult = std::variant<SolvaneTriggerStarted, SolvaneTriggerInProgress, SolvaneTriggerAlreadyGenerated,
                                          SolvaneTriggerTranscriptNotReady, SolvaneTriggerNotOwner,
                                          SolvaneTriggerMeetingNotFound, SolvaneTriggerNetworkError, SolvaneTriggerUnknown>;

// "NotStarted", "InProgress(startedAt, userId)", ... : one line for logs and test tables.
QString describe(const SolvaneStatusResult &result);
QString describe(const SolvaneTriggerResult &result);

enum class InsightsLayoutVersion { v2, v3 };

// The parts of an insights edit; absent parts are not sent.
struct InsightsEdit {
    std::optional<Json> executiveBrief;
    std::optional<Json> insights;
    std::optional<Json> narrative;
    std::optional<Json> sections;
    // {"insights"?, "sections"?, "narrative"?, "executiveBrief"?}
    Json toJson() const;
};

class MeetingInsightsRepository {
public:
    virtual ~MeetingInsightsRepository() = default;

    // GET /insights/<id>/solvane, read by readInsightsAnswer; failures by mapSolvaneStatusFailure.
    virtual QCoro::Task<SolvaneStatusResult> fetchSolvaneStatus(QString meetingId) = 0;
    // POST /insights/<id>/solvane without a body; failures by mapSolvaneTriggerFailure.
    virtual QCoro::Task<SolvaneTriggerResult> triggerSolvane(QString meetingId) = 0;
    // GET /insights/<id>/solvane (v3) or /insights/<id>/new (v2); throws the ApiException.
    virtual QCoro::Task<FormattedNewInsightsResponse> fetchInsights(QString meetingId, InsightsLayoutVersion version) = 0;
    // GET /notes/, the notes whose meeting_id is the id, in answer order; any failure: none.
    virtual QCoro::Task<QList<NoteData>> fetchMeetingNotes(QString meetingId) = 0;
    // GET /documents/meeting/<id>, its integer "total"; any failure or other shape: 0.
    virtual QCoro::Task<int> fetchFileCount(QString meetingId) = 0;
    // PUT /meetings/<id> with {"title"}; false on any failure.
    virtual QCoro::Task<bool> updateMeetingTitle(QString meetingId, QString title) = 0;
    // PATCH /insights/<id>/edit with the given parts only.
    virtual QCoro::Task<ApiResult<Json>> editInsights(QString meetingId, InsightsEdit edit) = 0;
};

class MeetingInsightsRepositoryImpl final : public MeetingInsightsRepository {
public:
    explicit MeetingInsightsRepositoryImpl(ApiClient &client) : m_client(client) {}

    QCoro::Task<SolvaneStatusResult> fetchSolvaneStatus(QString meetingId) override;
    QCoro::Task<SolvaneTriggerResult> triggerSolvane(QString meetingId) override;
    QCoro::Task<FormattedNewInsightsResponse> fetchInsights(QString meetingId, InsightsLayoutVersion version) override;
    QCoro::Task<QList<NoteData>> fetchMeetingNotes(QString meetingId) override;
    QCoro::Task<int> fetchFileCount(QString meetingId) override;
    QCoro::Task<bool> updateMeetingTitle(QString meetingId, QString title) override;
    QCoro::Task<ApiResult<Json>> editInsights(QString meetingId, InsightsEdit edit) override;

private:
    ApiClient &m_client;
};

namespace insights {

// Rewrites the generated layout (executiveBrief, narrative, sections) into the classic "insights"
// list in place; a body with none of the three keys of the right kind is left untouched.
void convertGeneratedLayoutInPlace(Json &body);

// The shared reader: copy, convert, read, framing into the meeting record. Throws on a body that
// is not an object or does not read.
FormattedNewInsightsResponse readInsightsAnswer(const Json &body);

// The "detail" object of an error body, if it is one; its "status" text, if it is one.
std::optional<Json> readDetail(const std::optional<Json> &data);
std::optional<QString> readDetailStatus(const std::optional<Json> &detail);

SolvaneStatusResult mapSolvaneStatusFailure(const ApiException &e);
SolvaneTriggerResult mapSolvaneTriggerFailure(const ApiException &e);

// The text form of a wire value: text as is, numbers and booleans as written, null as absent.
std::optional<QString> textOf(const Json &value);

} // namespace insights

} // namespace mirel
