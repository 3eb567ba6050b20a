/*
 * Turns the events of a space's pages into repository requests and announces each step as a state.
 * onEvent picks a handler by the event's type; the handlers that make requests check their ids,
 * emit a loading or uploading state, await the repository, then emit and log the outcome. Failed
 * requests end in fetchFailed or documentsChanged, except the overview's, which has its own error
 * kind. The current state is the memory between events: the document list survives choosing a file
 * and uploading because the next state copies it from the one before. After an await the life
 * guard must be tested before the bloc is touched.
 */
#include "presentation/spaces/space_detail_bloc.h"

#include "data/repositories/spaces_repository.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"

#include <exception>

namespace mirel {

namespace {

using Kind = SpaceDetailState::Kind;

// Both texts are emitted before a request is made, so an empty id does not reach the repository.
const QString kSpaceIdRequired = QStringLiteral("Space ID is required");
const QString kIdsRequired = QStringLiteral("Space ID and document ID are required");

std::string utf8(const QString &text) { return text.toStdString(); }

// The documents a state shows, when it is one of `kinds`.
std::optional<SpaceDocumentsResponse> documentsOf(const SpaceDetailState &state, std::initializer_list<Kind> kinds)
{
    // A matching kind can still yield nothing, since a selected or uploading state may be without
    // a list.
    for (Kind k : kinds) {
        if (state.kind == k)
            return state.documents;
    }
    return std::nullopt;
}

} // namespace

// The three services are kept as references and used again after awaits, so they must outlive the
// bloc.
SpaceDetailBloc::SpaceDetailBloc(SpacesRepository &repository, AppAnalytics &analytics, NetworkObserver &network,
                                 ErrorSink errorSink, QObject *parent)
    : Bloc(SpaceDetailState{}, std::move(errorSink), parent),
      m_repository(repository), m_analytics(analytics), m_network(network)
{
}

// Not a coroutine itself: it passes on the task of the handler it picks. The handlers take their
// arguments by value because the event is gone once this returns, while a handler may still be
// waiting for its answer.
QCoro::Task<> SpaceDetailBloc::onEvent(SpaceDetailEvent event)
{
    if (auto *e = std::get_if<SpaceOverviewFetchRequested>(&event))
        return onOverview(e->spaceId);
    if (auto *e = std::get_if<FetchSpaceDetailRequested>(&event))
        return onDetail(e->spaceId);
    if (auto *e = std::get_if<FetchSpaceDocumentsRequested>(&event))
        return onDocuments(e->spaceId);
    if (auto *e = std::get_if<SpaceDocumentUploadRequested>(&event))
        return onUpload(e->spaceId, e->file);
    if (auto *e = std::get_if<SpaceDocumentDeleteRequested>(&event))
        return onDelete(e->spaceId, e->documentId);
    // From here on the events need no request; they only swap the state and are done when their
    // handler returns.
    if (auto *e = std::get_if<SpaceDocumentFileSelectedForUpload>(&event))
        onFileSelected(e->file);
    else if (std::holds_alternative<SpaceDocumentFileSelectionCleared>(event))
        onSelectionCleared();
    else if (std::holds_alternative<SpaceDocumentUploadCancelled>(event))
        onUploadCancelled();
    // The caller still expects a task, so it gets one with nothing to do. The lambda must stay
    // without captures, because it is destroyed at the end of this statement.
    return []() -> QCoro::Task<> { co_return; }();
}

void SpaceDetailBloc::log(const char *name, const Json &parameters) { logDocumentEvent(m_analytics, name, parameters); }

// A failure while offline also ends as SpaceOverviewError here; the offline state belongs to
// fetchFailed, which the overview does not use.
QCoro::Task<> SpaceDetailBloc::onOverview(QString spaceId)
{
    if (spaceId.isEmpty()) {
        emitState(SpaceDetailState::error(Kind::SpaceOverviewError, kSpaceIdRequired));
        co_return;
    }
    auto alive = lifeGuard(this);
    emitState(SpaceDetailState::of(Kind::SpaceOverviewLoading));
    // The failure is carried out of the catch block so that one life check covers both outcomes:
    // the bloc may have been destroyed during the wait, and then neither a state nor a log entry
    // may follow.
    std::exception_ptr failure;
    std::optional<SpaceOverviewResponse> overview;
    try {
        overview = co_await m_repository.getSpaceOverview(spaceId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        const QString message = documentFailureText(failure);
        emitState(SpaceDetailState::error(Kind::SpaceOverviewError, message));
        log("space_overview_error", Json{{"space_id", utf8(spaceId)}, {"error_message", utf8(message)}});
        co_return;
    }
    auto next = SpaceDetailState::of(Kind::SpaceOverviewLoaded);
    next.overview = std::move(overview);
    emitState(std::move(next));
    log("space_overview_loaded", Json{{"space_id", utf8(spaceId)}});
}

// The network is asked after the request has failed, not before it is sent. When offline, the
// message is dropped and no event is logged.
void SpaceDetailBloc::fetchFailed(const QString &spaceId, const QString &message)
{
    if (m_network.isOffline()) {
        emitState(SpaceDetailState::of(Kind::SpacesDetailNoInternet));
        return;
    }
    emitState(SpaceDetailState::error(Kind::SpaceDetailError, message));
    log("space_detail_error", Json{{"space_id", utf8(spaceId)}, {"error_message", utf8(message)}});
}

QCoro::Task<> SpaceDetailBloc::onDetail(QString spaceId)
{
    if (spaceId.isEmpty()) {
        emitState(SpaceDetailState::error(Kind::SpaceDetailError, kSpaceIdRequired));
        co_return;
    }
    auto alive = lifeGuard(this);
    emitState(SpaceDetailState::of(Kind::SpaceDetailLoading));
    std::exception_ptr failure;
    std::optional<Space> space;
    try {
        space = co_await m_repository.fetchSpaceById(spaceId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        fetchFailed(spaceId, documentFailureText(failure));
        co_return;
    }
    auto next = SpaceDetailState::of(Kind::SpaceDetailLoaded);
    next.space = std::move(space);
    emitState(std::move(next));
    log("space_detail_fetched", Json{{"space_id", utf8(spaceId)}});
}

// The document list shares its loading and error kinds with the space record, so those states
// alone do not tell which of the two was asked for.
QCoro::Task<> SpaceDetailBloc::onDocuments(QString spaceId)
{
    if (spaceId.isEmpty()) {
        emitState(SpaceDetailState::error(Kind::SpaceDetailError, kSpaceIdRequired));
        co_return;
    }
    auto alive = lifeGuard(this);
    emitState(SpaceDetailState::of(Kind::SpaceDetailLoading));
    auto request = fetchDocuments([this, spaceId] { return m_repository.fetchDocumentsBySpaceId(spaceId); });
    auto outcome = co_await std::move(request);
    if (!alive)
        co_return;
    if (outcome.failure) {
        fetchFailed(spaceId, *outcome.failure);
        co_return;
    }
    // Read before the documents are moved into the state, because the log entry below still needs
    // the number.
    const auto count = outcome.documents.documents.size();
    emitState(SpaceDetailState::documentsLoaded(std::move(outcome.documents)));
    log("space_documents_loaded", Json{{"space_id", utf8(spaceId)}, {"document_count", count}});
}

void SpaceDetailBloc::onFileSelected(UploadFile file)
{
    auto next = SpaceDetailState::of(Kind::SpaceDocumentFileSelected);
    // Copied from the current state before emitState replaces it. From a kind other than
    // SpaceDocumentLoaded the field stays empty.
    next.documents = documentsOf(state(), {Kind::SpaceDocumentLoaded});
    next.file = std::move(file);
    emitState(std::move(next));
}

void SpaceDetailBloc::onSelectionCleared()
{
    // A clear that arrives late, for example once the upload has begun, must not replace the newer
    // state.
    if (state().kind != Kind::SpaceDocumentFileSelected)
        return;
    // A selection made without a list falls back to an empty response, so the result is still a
    // loaded state.
    emitState(SpaceDetailState::documentsLoaded(state().documents.value_or(SpaceDocumentsResponse{})));
}

void SpaceDetailBloc::onUploadCancelled()
{
    // Once the upload's outcome has been emitted the kind has changed, and a cancel does nothing.
    // The request itself is not touched here.
    if (state().kind != Kind::SpaceDocumentUploading)
        return;
    emitState(SpaceDetailState::documentsLoaded(state().documents.value_or(SpaceDocumentsResponse{})));
}

// There is no offline check, unlike in fetchFailed. The error state carries no documents, so the
// list has to be fetched again before it can be shown.
void SpaceDetailBloc::documentsChanged(const QString &spaceId, DocumentsOutcome outcome, const char *success,
                                       const char *failure)
{
    if (outcome.failure) {
        emitState(SpaceDetailState::error(Kind::SpaceDetailError, *outcome.failure));
        log(failure, Json{{"space_id", utf8(spaceId)}, {"error_message", utf8(*outcome.failure)}});
        return;
    }
    emitState(SpaceDetailState::documentsLoaded(std::move(outcome.documents)));
    log(success, Json{{"space_id", utf8(spaceId)}});
}

QCoro::Task<> SpaceDetailBloc::onUpload(QString spaceId, UploadFile file)
{
    if (spaceId.isEmpty()) {
        emitState(SpaceDetailState::error(Kind::SpaceDetailError, kSpaceIdRequired));
        co_return;
    }
    auto alive = lifeGuard(this);
    auto uploading = SpaceDetailState::of(Kind::SpaceDocumentUploading);
    // An upload may start from the plain list or from a chosen file. The list is kept so that
    // cancelling can put it back without a new fetch.
    uploading.documents = documentsOf(state(), {Kind::SpaceDocumentLoaded, Kind::SpaceDocumentFileSelected});
    emitState(std::move(uploading));
    auto request = documentsAfter(
        alive,
        [this, spaceId, file = std::move(file)] {
            return m_repository.uploadDocument(SourceType::space, file, std::nullopt, spaceId);
        },
        [this, spaceId] { return m_repository.fetchDocumentsBySpaceId(spaceId); });
    auto outcome = co_await std::move(request);
    if (alive)
        documentsChanged(spaceId, std::move(outcome), "space_document_upload_success", "space_document_upload_error");
}

QCoro::Task<> SpaceDetailBloc::onDelete(QString spaceId, QString documentId)
{
    // The document id is needed for the delete and the space id for the list fetched afterwards,
    // so both are checked before anything is deleted.
    if (spaceId.isEmpty() || documentId.isEmpty()) {
        emitState(SpaceDetailState::error(Kind::SpaceDetailError, kIdsRequired));
        co_return;
    }
    auto alive = lifeGuard(this);
    // Unlike the uploading state, this one holds no list; the documents return with the fresh
    // response.
    emitState(SpaceDetailState::of(Kind::SpaceDetailLoading));
    auto request = documentsAfter(
        alive, [this, documentId] { return m_repository.deleteDocument(documentId); },
        [this, spaceId] { return m_repository.fetchDocumentsBySpaceId(spaceId); });
    auto outcome = co_await std::move(request);
    if (alive)
        documentsChanged(spaceId, std::move(outcome), "space_document_delete_success", "space_document_delete_error");
}

} // namespace mirel
