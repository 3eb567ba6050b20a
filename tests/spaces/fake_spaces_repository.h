/*
 * Answers the repository interface from plain fields that a test fills in, so a bloc can be driven
 * through success, delay and failure with no server. The space, overview and document calls go
 * through `answer`, which records the call, waits and throws if told to. Only then does the method
 * build its result, so it reflects `documents` or `overview` as they stand after the wait. A fetch
 * that follows an upload therefore lists the new file. The remaining overrides skip `answer`: they
 * return fixed values at once and leave no line in `calls`.
 */
#pragma once
// A spaces repository in memory for the document blocs' tests: each call is written to `calls`
// as one line, answers after its operation's latency on the manual clock (none: at once), and
// throws the ApiException set for its operation, if any. Uploads add the file to `documents`;
// the overview is `overview` when set.
#include "data/repositories/spaces_repository.h"
#include "support/manual_clock.h"

#include <QHash>
#include <QStringList>

#include <chrono>

namespace mirel::test {

class FakeSpacesRepository final : public SpacesRepository {
public:
    // Keeps a reference, so the clock must outlive the repository; the fixtures declare the clock
    // first for that reason.
    explicit FakeSpacesRepository(ManualClock &clock) : m_clock(clock) {}

    QStringList calls;
    SpaceDocumentsResponse documents;
    std::optional<SpaceOverviewResponse> overview; // what getSpaceOverview answers; unset: the id only
    QHash<QString, std::chrono::milliseconds> latency; // by operation name
    QHash<QString, QString> failures;                 // operation name -> message of the ApiException

    // Ids come from the names, as in uploadDocument: "a.pdf" gets "doc-a.pdf", which lets a test
    // name a document to delete without looking it up.
    static SpaceDocumentsResponse listOf(const QStringList &names)
    {
        SpaceDocumentsResponse out;
        for (const QString &name : names) {
            SpaceDocument d;
            d.documentId = QStringLiteral("doc-") + name;
            d.filename = name;
            out.documents << d;
        }
        out.total = out.documents.size();
        return out;
    }

    QCoro::Task<Space> fetchSpaceById(QString spaceId) override
    {
        co_await answer(QStringLiteral("fetchSpaceById"), spaceId);
        Space s;
        s.id = spaceId;
        s.name = QStringLiteral("Roadmap");
        co_return s;
    }
    QCoro::Task<SpaceOverviewResponse> getSpaceOverview(QString spaceId) override
    {
        co_await answer(QStringLiteral("getSpaceOverview"), spaceId);
        SpaceOverviewResponse r;
        r.id = spaceId;
        // A set `overview` replaces the whole response, its id included, so the requested id
        // survives only when none is set.
        if (overview)
            r = *overview;
        co_return r;
    }
    QCoro::Task<SpaceDocumentsResponse> fetchDocumentsBySpaceId(QString spaceId) override
    {
        co_await answer(QStringLiteral("fetchDocumentsBySpaceId"), spaceId);
        SpaceDocumentsResponse copy = documents; // co_return of a member would move it out
        co_return copy;
    }
    QCoro::Task<SpaceDocumentsResponse> fetchDocumentsByMeetingId(QString meetingId) override
    {
        co_await answer(QStringLiteral("fetchDocumentsByMeetingId"), meetingId);
        SpaceDocumentsResponse copy = documents; // co_return of a member would move it out
        co_return copy;
    }
    // Leaves `documents` as it is, so a refresh after a delete still lists the deleted file.
    QCoro::Task<SpaceDocumentDeleteResponse> deleteDocument(QString documentId) override
    {
        co_await answer(QStringLiteral("deleteDocument"), documentId);
        co_return SpaceDocumentDeleteResponse{};
    }
    QCoro::Task<SpaceDocumentUploadResponse> uploadDocument(SourceType sourceType, UploadFile file,
                                                            std::optional<QString> meetingId,
                                                            std::optional<QString> spaceId) override
    {
        // An upload of c.pdf to space s1 gives "space meeting=- space=s1 c.pdf"; "-" marks an id
        // that was not passed, as opposed to an empty one.
        const QString line = QStringLiteral("%1 meeting=%2 space=%3 %4")
                                 .arg(sourceType == SourceType::space ? "space" : "meeting",
                                      meetingId.value_or("-"), spaceId.value_or("-"), file.name);
        co_await answer(QStringLiteral("uploadDocument"), line);
        SpaceDocument d;
        d.documentId = QStringLiteral("doc-") + file.name;
        d.filename = file.name;
        // Reached only when `answer` did not throw, so a failed upload leaves the list and its
        // total unchanged.
        documents.documents << d;
        documents.total = documents.documents.size();
        co_return SpaceDocumentUploadResponse{};
    }

    QCoro::Task<SpacesResponse> fetchSpaces(int) override { co_return SpacesResponse{}; }
    QCoro::Task<ApiResult<SpaceDeleteResponse>> deleteSpaceById(QString) override
    {
        // The error travels as a value in the result here; nothing is thrown.
        ApiResult<SpaceDeleteResponse> out = Failure{ApiException(ApiException::Kind::unknown, QString())};
        co_return out;
    }
    QCoro::Task<std::optional<MeetingsListResponse>> fetchMeetingsFromSpace(QString) override { co_return std::nullopt; }
    QCoro::Task<UpcomingMeetingListResponse> fetchRecentMeetings(int, std::optional<QString>) override
    {
        co_return UpcomingMeetingListResponse{};
    }
    QCoro::Task<MeetingSearchResponse> searchMeetings(QString) override { co_return MeetingSearchResponse{}; }
    QCoro::Task<bool> pushMeetingsToSpace(QStringList, QString) override { co_return false; }
    QCoro::Task<ApiResult<SpaceDetailResponse>> removeMeetingFromSpace(QString, QString) override
    {
        ApiResult<SpaceDetailResponse> out = Failure{ApiException(ApiException::Kind::unknown, QString())};
        co_return out;
    }

private:
    // The arguments are taken by value so that the coroutine owns them while it is suspended on
    // the clock.
    QCoro::Task<> answer(QString operation, QString argument)
    {
        // Recorded before the wait and the throw, so calls still pending or bound to fail show up
        // too.
        calls << operation + QLatin1Char(' ') + argument;
        const auto wait = latency.value(operation, std::chrono::milliseconds(0));
        if (wait.count() > 0)
            co_await delay(m_clock, wait);
        // Looked up after the wait, so a latency and a failure can be combined into a late
        // failure.
        if (failures.contains(operation))
            throw ApiException(ApiException::Kind::server, failures.value(operation), 500);
    }

    ManualClock &m_clock;
};

} // namespace mirel::test
