#pragma once
// The meeting-list endpoints: upcoming, ongoing, recent and date-range pages, search, one
// meeting's details, deleting a meeting, the user's spaces and adding meetings to a space. Each
// operation is one request through the second REST client (paths relative to the API root, query
// values as text) and reads its answer into the wire records.
//
// Failure rules differ by operation, as the callers expect them:
// - the reading operations throw the client's ApiException (transport failure, a status outside
//   200-299, or an answer that does not read as the record: UnknownException with the reader's
//   text); nothing is retried or reworded here;
// - deleteMeeting and addMeetingsToSpace answer false for any failure and never throw; any
//   success is true whatever the body says.
//
// Ids from lists and links go into paths as one percent-encoded segment each ("a/b" cannot reach
// another route); an ordinary id is sent unchanged. An empty, "." or ".." id is refused without a
// request (BadRequestException without status, or false).

#include "data/network/dio_api_client.h"
#include "ground/records/meeting_lists.h"
#include "ground/records/spaces.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace mirel {

class MeetingsRepository {
public:
    virtual ~MeetingsRepository() = default;

    // GET /meetings/upcoming with page=1 (always the first page, whatever `page` says) and
    // limit=<limit>; the answer read as Meetings.
    virtual QCoro::Task<Meetings> fetchUpcomingMeetings(int limit, int page = 1) = 0;
    // GET /meetings/ongoing; the answer's "meetings" (absent or null: none).
    virtual QCoro::Task<QList<CalendarMeetingPtr>> fetchOngoingMeetings() = 0;
    // DELETE /meetings/<id>.
    virtual QCoro::Task<bool> deleteMeeting(QString meetingId) = 0;
    // GET /spaces/ with page=1, limit=20; the answer read as SpacesResponse.
    virtual QCoro::Task<SpacesResponse> fetchSpaces() = 0;
    // POST /spaces/<space id>/meetings with {"meeting_ids": [...]}.
    virtual QCoro::Task<bool> addMeetingsToSpace(QStringList meetingIds, QString spaceId) = 0;
    // GET /meetings/recent with page=<page>, limit=20; the answer read as Meetings.
    virtual QCoro::Task<Meetings> fetchRecentMeetings(int page) = 0;
    // GET /meetings/ with start_date, end_date (sent as given), page, limit=100, order=desc; the
    // answer's "meetings" (absent or null: none).
    virtual QCoro::Task<QList<CalendarMeetingPtr>> fetchPastMeetings(QString startDate, QString endDate, int page) = 0;
    // GET /meetings/search with searchTerm=<query> as typed; the answer read as SearchMeetingResponse.
    virtual QCoro::Task<SearchMeetingResponse> searchMeetings(QString query) = 0;
    // GET /meetings/<id>; the answer read as one meeting.
    virtual QCoro::Task<CalendarMeetingPtr> fetchMeetingDetail(QString meetingId) = 0;
};

class MeetingsRepositoryImpl final : public MeetingsRepository {
public:
    explicit MeetingsRepositoryImpl(ApiClient &client) : m_client(client) {}

    QCoro::Task<Meetings> fetchUpcomingMeetings(int limit, int page = 1) override;
    QCoro::Task<QList<CalendarMeetingPtr>> fetchOngoingMeetings() override;
    QCoro::Task<bool> deleteMeeting(QString meetingId) override;
    QCoro::Task<SpacesResponse> fetchSpaces() override;
    QCoro::Task<bool> addMeetingsToSpace(QStringList meetingIds, QString spaceId) override;
    QCoro::Task<Meetings> fetchRecentMeetings(int page) override;
    QCoro::Task<QList<CalendarMeetingPtr>> fetchPastMeetings(QString startDate, QString endDate, int page) override;
    QCoro::Task<SearchMeetingResponse> searchMeetings(QString query) override;
    QCoro::Task<CalendarMeetingPtr> fetchMeetingDetail(QString meetingId) override;

private:
    ApiClient &m_client;
};

// The readers of meeting lists. One meeting whose start or end time is not an ISO-8601 date-time
// does not fail the list (the record reader alone would): it is read without them and then gets
// the texts back as received, so its day reads "UNKNOWN DATE" and it never counts as upcoming.
// Any other fault of a meeting fails the whole answer.
//
// One meeting.
CalendarMeetingPtr readListedMeeting(const Json &element);
// A page read as Meetings (its page figures by Meetings' rules).
Meetings readMeetingsPage(const Json &answer);
// The "meetings" list of an answer object: absent or null gives none; anything but a list of
// objects throws (wire::WireError or std::runtime_error).
QList<CalendarMeetingPtr> readMeetingList(const Json &answer);

} // namespace mirel
