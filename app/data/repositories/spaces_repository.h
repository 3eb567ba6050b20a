#pragma once
// The space and document endpoints: one space, its overview, its documents and a meeting's
// documents, uploading and deleting a document, the pages of the user's spaces, deleting a space,
// the meetings of a space, the recent meetings offered for adding, the meeting search of the
// add-meetings screen, and adding or removing meetings. Each operation is one request through the
// second REST client (paths relative to the API root) and keeps nothing between calls.
//
// Failure rules, as the callers expect them:
// - the operations answering a record throw the client's ApiException (transport failure, a
//   status outside 200-299, or an answer that does not read as the record: UnknownException with
//   the reader's text); nothing is caught, retried or reworded here;
// - deleteSpaceById and removeMeetingFromSpace answer the client's ApiResult unopened;
// - pushMeetingsToSpace answers false for any failure and never throws.
//
// Ids go into paths as one percent-encoded segment each ("a/b" cannot reach another route); an
// ordinary id is sent unchanged. An empty, "." or ".." id is refused without a request
// (BadRequestException without status, thrown or as the Failure, or false). Query values are
// form-encoded by the client.

#include "data/network/dio_api_client.h"
#include "ground/records/meeting_lists.h"
#include "ground/records/spaces.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace mirel {

class SpacesRepository {
public:
    virtual ~SpacesRepository() = default;

    // GET /spaces/<id>; the answer read as Space.
    virtual QCoro::Task<Space> fetchSpaceById(QString spaceId) = 0;
    // GET /spaces/<id>/overview; with or without "space_overview" in the answer.
    virtual QCoro::Task<SpaceOverviewResponse> getSpaceOverview(QString spaceId) = 0;
    // GET /documents/space/<id>.
    virtual QCoro::Task<SpaceDocumentsResponse> fetchDocumentsBySpaceId(QString spaceId) = 0;
    // GET /documents/meeting/<id>.
    virtual QCoro::Task<SpaceDocumentsResponse> fetchDocumentsByMeetingId(QString meetingId) = 0;
    // DELETE /documents/<id>.
    virtual QCoro::Task<SpaceDocumentDeleteResponse> deleteDocument(QString documentId) = 0;
    // Multipart POST /documents/: the fields "source_type" (the type's name), "meeting_id" and
    // "space_id" (empty text when not given), always all three and in this order, then the part
    // "file" with the file's name and, when it has one, its media type. The boundary and the
    // body's content type are the HTTP client's. Size and type of the file are not checked here.
    virtual QCoro::Task<SpaceDocumentUploadResponse> uploadDocument(SourceType sourceType, UploadFile file,
                                                                    std::optional<QString> meetingId = std::nullopt,
                                                                    std::optional<QString> spaceId = std::nullopt) = 0;

    // GET /spaces/ with page=<page>, limit=20; the answer read as SpacesResponse.
    virtual QCoro::Task<SpacesResponse> fetchSpaces(int page) = 0;
    // DELETE /spaces/<id>; the result as the client answered it.
    virtual QCoro::Task<ApiResult<SpaceDeleteResponse>> deleteSpaceById(QString spaceId) = 0;
    // GET /spaces/<id>/meetings; nothing when the service answered an empty body.
    virtual QCoro::Task<std::optional<MeetingsListResponse>> fetchMeetingsFromSpace(QString spaceId) = 0;
    // GET /meetings/recent with page=<page>, limit=20 and, when a space is given, space_id=<id>
    // (in this order).
    virtual QCoro::Task<UpcomingMeetingListResponse> fetchRecentMeetings(int page,
                                                                         std::optional<QString> spaceId = std::nullopt) = 0;
    // GET /meetings/search with searchTerm=<term> as typed.
    virtual QCoro::Task<MeetingSearchResponse> searchMeetings(QString searchTerm) = 0;
    // POST /spaces/<id>/meetings with {"meeting_ids": [...]}; true for any success.
    virtual QCoro::Task<bool> pushMeetingsToSpace(QStringList meetingIds, QString spaceId) = 0;
    // DELETE /spaces/<space id>/meetings/<meeting id>; the result as the client answered it.
    virtual QCoro::Task<ApiResult<SpaceDetailResponse>> removeMeetingFromSpace(QString meetingId, QString spaceId) = 0;
};

class SpacesRepositoryImpl final : public SpacesRepository {
public:
    explicit SpacesRepositoryImpl(ApiClient &client) : m_client(client) {}

    QCoro::Task<Space> fetchSpaceById(QString spaceId) override;
    QCoro::Task<SpaceOverviewResponse> getSpaceOverview(QString spaceId) override;
    QCoro::Task<SpaceDocumentsResponse> fetchDocumentsBySpaceId(QString spaceId) override;
    QCoro::Task<SpaceDocumentsResponse> fetchDocumentsByMeetingId(QString meetingId) override;
    QCoro::Task<SpaceDocumentDeleteResponse> deleteDocument(QString documentId) override;
    QCoro::Task<SpaceDocumentUploadResponse> uploadDocument(SourceType sourceType, UploadFile file,
                                                            std::optional<QString> meetingId = std::nullopt,
                                                            std::optional<QString> spaceId = std::nullopt) override;
    QCoro::Task<SpacesResponse> fetchSpaces(int page) override;
    QCoro::Task<ApiResult<SpaceDeleteResponse>> deleteSpaceById(QString spaceId) override;
    QCoro::Task<std::optional<MeetingsListResponse>> fetchMeetingsFromSpace(QString spaceId) override;
    QCoro::Task<UpcomingMeetingListResponse> fetchRecentMeetings(int page,
                                                                 std::optional<QString> spaceId = std::nullopt) override;
    QCoro::Task<MeetingSearchResponse> searchMeetings(QString searchTerm) override;
    QCoro::Task<bool> pushMeetingsToSpace(QStringList meetingIds, QString spaceId) override;
    QCoro::Task<ApiResult<SpaceDetailResponse>> removeMeetingFromSpace(QString meetingId, QString spaceId) override;

private:
    ApiClient &m_client;
};

} // namespace mirel
