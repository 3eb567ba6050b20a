/*
 * Turns each space, document and meeting operation into one request and settles how a failure
 * reaches the caller. Ids that go into a path are checked before the request is made. Most results
 * are then opened by valueOrThrow, which returns the record or throws the stored exception;
 * deleting a space and removing a meeting from one pass the ApiResult on, and adding meetings
 * reduces it to a bool.
 */
#include "data/repositories/spaces_repository.h"

#include "data/repositories/repository_support.h"
#include "ground/utils/uri_components.h"
#include "ground/wire/enum_table.h"

namespace mirel {

namespace {

using repo::readOrThrow;
using repo::usableSegment;
using repo::valueOrThrow;

// The id, or a BadRequestException without status when it cannot stand as one path segment.
const QString &checked(const QString &id)
{
    // The reference handed in is the one returned, so it is good only while the caller's id lives.
    // The coroutines below pass their own by-value parameter, which stays in the coroutine frame.
    // Their callers meet the exception when they await the task.
    if (!usableSegment(id))
        throw ApiException(BadRequestException(QStringLiteral("Invalid id")));
    return id;
}

// "<prefix><id as one segment><suffix>", the id checked first.
QString pathWith(const char *prefix, const QString &id, const char *suffix = "")
{
    // The id alone is encoded; prefix and suffix are taken as finished path text. With
    // "/documents/" and the id "a/b" the path is "/documents/a%2Fb".
    return QLatin1String(prefix) + encodePathSegment(checked(id)) + QLatin1String(suffix);
}

// The same refusal as checked() makes, but as a value, for the operations that report failures
// through an ApiResult instead of throwing.
template <class T>
ApiResult<T> refused()
{
    return Failure{BadRequestException(QStringLiteral("Invalid id"))};
}

// The page size as query text, shared by the space list and the recent meetings, so a change here
// moves both.
const QString kLimit = QStringLiteral("20");

} // namespace

QCoro::Task<Space> SpacesRepositoryImpl::fetchSpaceById(QString spaceId)
{
    const QString path = RestCommon::fetchSpaceBySpaceId(checked(spaceId));
    co_return valueOrThrow(co_await m_client.get<Space>(path));
}

QCoro::Task<SpaceOverviewResponse> SpacesRepositoryImpl::getSpaceOverview(QString spaceId)
{
    const QString path = RestCommon::overviewUrl(checked(spaceId));
    co_return valueOrThrow(co_await m_client.get<SpaceOverviewResponse>(path));
}

QCoro::Task<SpaceDocumentsResponse> SpacesRepositoryImpl::fetchDocumentsBySpaceId(QString spaceId)
{
    // No leading "/", yet relative to the API root like every other path: the client puts one
    // "/" between them.
    const QString path = RestCommon::fetchFilesBySpaceId(checked(spaceId));
    co_return valueOrThrow(co_await m_client.get<SpaceDocumentsResponse>(path));
}

QCoro::Task<SpaceDocumentsResponse> SpacesRepositoryImpl::fetchDocumentsByMeetingId(QString meetingId)
{
    const QString path = pathWith("/documents/meeting/", meetingId);
    co_return valueOrThrow(co_await m_client.get<SpaceDocumentsResponse>(path));
}

QCoro::Task<SpaceDocumentDeleteResponse> SpacesRepositoryImpl::deleteDocument(QString documentId)
{
    const QString path = pathWith("/documents/", documentId);
    co_return valueOrThrow(co_await m_client.delete_<SpaceDocumentDeleteResponse>(path));
}

QCoro::Task<SpaceDocumentUploadResponse> SpacesRepositoryImpl::uploadDocument(SourceType sourceType, UploadFile file,
                                                                              std::optional<QString> meetingId,
                                                                              std::optional<QString> spaceId)
{
    // Uploading to the space "s1" without a meeting sends an empty meeting_id and space_id "s1".
    // These ids are form values, not path segments, so they are not checked here.
    QList<QPair<QString, QString>> fields{
        {QStringLiteral("source_type"), wire::enumName(sourceType)},
        {QStringLiteral("meeting_id"), meetingId.value_or(QString())},
        {QStringLiteral("space_id"), spaceId.value_or(QString())},
    };
    co_return valueOrThrow(co_await m_client.upload<SpaceDocumentUploadResponse>(
        QStringLiteral("/documents/"), Decoder<SpaceDocumentUploadResponse>{}, std::move(file), std::move(fields)));
}

QCoro::Task<SpacesResponse> SpacesRepositoryImpl::fetchSpaces(int page)
{
    Params query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), kLimit}};
    co_return valueOrThrow(co_await m_client.get<SpacesResponse>(QStringLiteral("/spaces/"), Decoder<SpacesResponse>{},
                                                                 std::move(query)));
}

QCoro::Task<ApiResult<SpaceDeleteResponse>> SpacesRepositoryImpl::deleteSpaceById(QString spaceId)
{
    // Tested directly and not through checked(), whose throw would bypass the ApiResult that
    // callers inspect.
    if (!usableSegment(spaceId))
        co_return refused<SpaceDeleteResponse>();
    // The same path as fetchSpaceById uses; only the HTTP method differs.
    co_return co_await m_client.delete_<SpaceDeleteResponse>(RestCommon::fetchSpaceBySpaceId(spaceId));
}

QCoro::Task<std::optional<MeetingsListResponse>> SpacesRepositoryImpl::fetchMeetingsFromSpace(QString spaceId)
{
    const QString path = RestCommon::spaceMeetingsUrl(checked(spaceId));
    // Fetched as raw Json so that an empty body can be recognised before the record reader sees
    // it.
    const ApiResult<Json> result = co_await m_client.get(path);
    // A failed request throws its own exception before this reader runs, so nullopt means a
    // successful answer without a body, never a failure. An empty object is not an empty body: it
    // goes to fromJson, and a std::exception thrown there becomes an ApiException.
    co_return readOrThrow(result, [](const Json &answer) -> std::optional<MeetingsListResponse> {
        // An empty body arrives as empty text (or null): there is no page to read.
        if (answer.is_null() || (answer.is_string() && answer.get_ref<const std::string &>().empty()))
            return std::nullopt;
        return MeetingsListResponse::fromJson(answer);
    });
}

QCoro::Task<UpcomingMeetingListResponse> SpacesRepositoryImpl::fetchRecentMeetings(int page,
                                                                                   std::optional<QString> spaceId)
{
    Params query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), kLimit}};
    // Without a space the key is left out altogether, unlike the upload form, which sends it
    // empty. An id that is given but empty is still sent.
    if (spaceId)
        query.append({QStringLiteral("space_id"), *spaceId});
    co_return valueOrThrow(co_await m_client.get<UpcomingMeetingListResponse>(
        QStringLiteral("/meetings/recent"), Decoder<UpcomingMeetingListResponse>{}, std::move(query)));
}

QCoro::Task<MeetingSearchResponse> SpacesRepositoryImpl::searchMeetings(QString searchTerm)
{
    // The term is not trimmed or tested, so an empty one still makes a request.
    Params query{{QStringLiteral("searchTerm"), std::move(searchTerm)}};
    co_return valueOrThrow(co_await m_client.get<MeetingSearchResponse>(
        QStringLiteral("/meetings/search"), Decoder<MeetingSearchResponse>{}, std::move(query)));
}

QCoro::Task<bool> SpacesRepositoryImpl::pushMeetingsToSpace(QStringList meetingIds, QString spaceId)
{
    if (!usableSegment(spaceId))
        co_return false;
    // Made an array explicitly so that an empty id list is sent as []; a default Json would stay
    // null if nothing were pushed.
    Json ids = Json::array();
    for (const QString &id : meetingIds)
        ids.push_back(id.toStdString());
    // The inner braces are read as a key and its value, so the ids "m1" and "m2" give
    // {"meeting_ids": ["m1", "m2"]}.
    Json body{{"meeting_ids", std::move(ids)}};
    const ApiResult<Json> result = co_await m_client.post(RestCommon::spaceMeetingsUrl(spaceId), std::move(body));
    co_return result.isSuccess();
}

QCoro::Task<ApiResult<SpaceDetailResponse>> SpacesRepositoryImpl::removeMeetingFromSpace(QString meetingId,
                                                                                        QString spaceId)
{
    // Both ids become segments of one path, so either being unusable refuses the whole removal.
    if (!usableSegment(spaceId) || !usableSegment(meetingId))
        co_return refused<SpaceDetailResponse>();
    const QString path = RestCommon::spaceMeetingsUrl(spaceId) + QLatin1Char('/') + encodePathSegment(meetingId);
    co_return co_await m_client.delete_<SpaceDetailResponse>(path);
}

} // namespace mirel
