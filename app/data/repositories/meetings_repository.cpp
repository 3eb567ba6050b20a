/*
 * Fetches meetings and spaces and sends changes to them, reading meeting answers so that one bad
 * row does not cost the whole list. Most fetches take the body as raw Json and pass it to a reader
 * through readOrThrow; spaces and search are decoded by the client and unwrapped with
 * valueOrThrow. Tolerance comes in steps: a page is read strictly, then row by row if that fails,
 * and a failing row is tried again without its times. Calls that change something return only
 * whether they succeeded.
 */
#include "data/repositories/meetings_repository.h"

#include "data/repositories/repository_support.h"
#include "ground/utils/uri_components.h"

#include <QLoggingCategory>

#include <stdexcept>

namespace mirel {

// With QtInfoMsg as the threshold, debug messages of this category are off by default while the
// warning about skipped rows is shown.
Q_LOGGING_CATEGORY(lcMeetingsRepository, "mirel.meetings.repository", QtInfoMsg)

namespace {

using repo::readOrThrow;
using repo::usableSegment;
using repo::valueOrThrow;

// Reads a single meeting strictly. The second attempt for bad times belongs to lists only, so a
// detail answer with such a fault is not rescued here.
CalendarMeetingPtr readMeeting(const Json &answer) { return CalendarMeetingDo::fromJson(answer); }

QString number(int value) { return QString::number(value); }

QString meetingPath(const QString &meetingId) { return QStringLiteral("/meetings/") + encodePathSegment(meetingId); }

} // namespace

// The normal strict read comes first, so a sound row takes no detour. Only a WireError leads to
// the second attempt; other exceptions pass straight to the caller.
CalendarMeetingPtr readListedMeeting(const Json &element)
{
    try {
        return CalendarMeetingDo::fromJson(element);
    } catch (const wire::WireError &) {
        // Without either time key a second read would see the same data and fail again, so the
        // original error is passed on.
        if (!element.is_object() || (!element.contains("start_time") && !element.contains("end_time")))
            throw;
        // Read again without the times: any other fault still fails; then put the texts back.
        Json withoutTimes = element;
        // Erasing a key that is not there does nothing, so a row with just one of the two times
        // needs no special case.
        withoutTimes.erase("start_time");
        withoutTimes.erase("end_time");
        CalendarMeetingPtr meeting = CalendarMeetingDo::fromJson(withoutTimes);
        // A time missing from the row is entered as null, so both keys exist when the reader asks
        // for them.
        const Json timeFields{{"start_time", element.value("start_time", Json())},
                              {"end_time", element.value("end_time", Json())}};
        const wire::JsonReader times(timeFields); // holds a reference: the object must outlive it
        meeting->startTime = times.anyText("start_time");
        meeting->endTime = times.anyText("end_time");
        return meeting;
    }
}

namespace {

// The rows of a list of meetings. A row that cannot be read (not an object, or a field of the
// wrong kind) is left out and the rest are kept; the list's first fault is logged once, with the
// number of rows left out.
QList<CalendarMeetingPtr> readListedMeetings(const Json &list)
{
    // The reserved size is an upper limit, since skipped rows leave the result shorter than the
    // input.
    QList<CalendarMeetingPtr> out;
    out.reserve(qsizetype(list.size()));
    qsizetype skipped = 0;
    QString firstFault;
    qsizetype index = 0;
    for (const Json &element : list) {
        // The try block sits inside the loop, so a fault costs one row and not the rest. For the
        // rows [good, 7, good] the result has two meetings and the log names "row 1: not an
        // object", counted from zero.
        try {
            // This exception is caught a few lines below; throwing it puts rows of the wrong kind
            // through the same counting as rows that fail to read.
            if (!element.is_object())
                throw std::runtime_error("not an object");
            out.append(readListedMeeting(element));
        } catch (const std::exception &e) {
            if (skipped++ == 0)
                firstFault = QStringLiteral("row %1: %2").arg(index).arg(QString::fromUtf8(e.what()));
        }
        // Runs for skipped rows too, so the index matches the position in the answer and ends as
        // the total number of rows, which the warning prints.
        ++index;
    }
    if (skipped > 0)
        qCWarning(lcMeetingsRepository).noquote()
            << "Left out" << skipped << "of" << index << "meetings that could not be read; first:" << firstFault;
    return out;
}

} // namespace

Meetings readMeetingsPage(const Json &answer)
{
    try {
        return Meetings::fromJson(answer);
    } catch (const wire::WireError &) {
        // Row-by-row reading can help only if there is a list of rows. For any other shape the
        // original error is thrown again.
        if (!answer.is_object() || !answer.contains("meetings") || !answer["meetings"].is_array())
            throw;
        // With the list emptied, a second failure can come only from the other fields of the page,
        // and it is passed to the caller.
        Json shell = answer;
        shell["meetings"] = Json::array();
        Meetings page = Meetings::fromJson(shell); // the page figures keep their own rules
        // The page figures are not adjusted for rows left out, so the list may be shorter than
        // they suggest.
        page.meetings = readListedMeetings(answer["meetings"]);
        return page;
    }
}

// A missing or null list means no meetings, while a list of the wrong kind is an error. Rows go
// straight to the tolerant reader, as no page figures are read here.
QList<CalendarMeetingPtr> readMeetingList(const Json &answer)
{
    if (!answer.is_object())
        throw std::runtime_error("the answer is not a JSON object");
    const auto it = answer.find("meetings");
    if (it == answer.end() || it->is_null())
        return {};
    if (!it->is_array())
        throw std::runtime_error("\"meetings\" is not a list");
    return readListedMeetings(*it);
}

QCoro::Task<Meetings> MeetingsRepositoryImpl::fetchUpcomingMeetings(int limit, int /*page*/)
{
    // Every caller wants the first page; the service is always asked for page 1.
    Params query{{QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("limit"), number(limit)}};
    // The body is fetched as raw Json so that readMeetingsPage, with its second attempt, does the
    // reading.
    const ApiResult<Json> result = co_await m_client.get(QStringLiteral("/meetings/upcoming"), Decoder<Json>{}, std::move(query));
    co_return readOrThrow(result, &readMeetingsPage);
}

QCoro::Task<QList<CalendarMeetingPtr>> MeetingsRepositoryImpl::fetchOngoingMeetings()
{
    const ApiResult<Json> result = co_await m_client.get(QStringLiteral("/meetings/ongoing"));
    co_return readOrThrow(result, &readMeetingList);
}

QCoro::Task<bool> MeetingsRepositoryImpl::deleteMeeting(QString meetingId)
{
    // An unusable id gives false without a request, the same answer as a refused delete.
    if (!usableSegment(meetingId))
        co_return false;
    const ApiResult<Json> result = co_await m_client.delete_(meetingPath(meetingId));
    co_return result.isSuccess();
}

QCoro::Task<SpacesResponse> MeetingsRepositoryImpl::fetchSpaces()
{
    // Only the first page is requested, with a limit of 20 spaces, and no further page is fetched
    // here.
    Params query{{QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("limit"), QStringLiteral("20")}};
    const ApiResult<SpacesResponse> result = co_await m_client.get<SpacesResponse>(
        QStringLiteral("/spaces/"), Decoder<SpacesResponse>{}, std::move(query));
    co_return valueOrThrow(result);
}

QCoro::Task<bool> MeetingsRepositoryImpl::addMeetingsToSpace(QStringList meetingIds, QString spaceId)
{
    // The meeting ids travel in the body, so unlike the space id they are neither encoded nor
    // checked as path segments. An empty list is still sent, as [].
    Json ids = Json::array();
    for (const QString &id : meetingIds)
        ids.push_back(id.toStdString());
    if (!usableSegment(spaceId))
        co_return false;
    Json body{{"meeting_ids", std::move(ids)}};
    const QString path = QStringLiteral("/spaces/") + encodePathSegment(spaceId) + QStringLiteral("/meetings");
    const ApiResult<Json> result = co_await m_client.post(path, std::move(body));
    co_return result.isSuccess();
}

QCoro::Task<Meetings> MeetingsRepositoryImpl::fetchRecentMeetings(int page)
{
    Params query{{QStringLiteral("page"), number(page)}, {QStringLiteral("limit"), QStringLiteral("20")}};
    const ApiResult<Json> result = co_await m_client.get(QStringLiteral("/meetings/recent"), Decoder<Json>{}, std::move(query));
    co_return readOrThrow(result, &readMeetingsPage);
}

QCoro::Task<QList<CalendarMeetingPtr>> MeetingsRepositoryImpl::fetchPastMeetings(QString startDate, QString endDate,
                                                                                 int page)
{
    // The dates are passed on exactly as given. One call asks for a single page with a limit of
    // 100, and the result carries no page figures, so a caller wanting more has to ask for the
    // next page itself.
    Params query{{QStringLiteral("start_date"), std::move(startDate)},
                 {QStringLiteral("end_date"), std::move(endDate)},
                 {QStringLiteral("page"), number(page)},
                 {QStringLiteral("limit"), QStringLiteral("100")},
                 {QStringLiteral("order"), QStringLiteral("desc")}};
    const ApiResult<Json> result = co_await m_client.get(QStringLiteral("/meetings/"), Decoder<Json>{}, std::move(query));
    co_return readOrThrow(result, &readMeetingList);
}

QCoro::Task<SearchMeetingResponse> MeetingsRepositoryImpl::searchMeetings(QString query)
{
    Params params{{QStringLiteral("searchTerm"), std::move(query)}};
    const ApiResult<SearchMeetingResponse> result = co_await m_client.get<SearchMeetingResponse>(
        QStringLiteral("/meetings/search"), Decoder<SearchMeetingResponse>{}, std::move(params));
    co_return valueOrThrow(result);
}

QCoro::Task<CalendarMeetingPtr> MeetingsRepositoryImpl::fetchMeetingDetail(QString meetingId)
{
    // This method has no value to return for a bad id, so it throws the same exception type a
    // failed request would carry, where deleteMeeting returns false.
    if (!usableSegment(meetingId))
        throw ApiException(BadRequestException(QStringLiteral("Invalid meeting id")));
    const ApiResult<Json> result = co_await m_client.get(meetingPath(meetingId));
    co_return readOrThrow(result, &readMeeting);
}

} // namespace mirel
