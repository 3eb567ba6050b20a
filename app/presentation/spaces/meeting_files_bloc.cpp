/*
 * Holds the document state of a meeting's files page and moves it on as events arrive. Fetch,
 * upload and delete run as coroutines: they check their ids, emit a busy state, wait for the
 * repository, and then emit the new list or an error and log it. Selecting a file, clearing it and
 * cancelling an upload only change the state, at once. The selected and uploading states can carry
 * the list along, so it can be shown again without another fetch.
 */
#include "presentation/spaces/meeting_files_bloc.h"

#include "data/repositories/spaces_repository.h"
#include "ground/analytics/app_analytics.h"

#include <exception>

namespace mirel {

namespace {

using Kind = MeetingFilesState::Kind;

const QString kMeetingIdRequired = QStringLiteral("Meeting ID is required");
const QString kIdsRequired = QStringLiteral("Meeting ID and Document ID are required");

std::string utf8(const QString &text) { return text.toStdString(); }

} // namespace

MeetingFilesBloc::MeetingFilesBloc(SpacesRepository &repository, AppAnalytics &analytics, ErrorSink errorSink,
                                   QObject *parent)
    : Bloc(MeetingFilesState{}, std::move(errorSink), parent), m_repository(repository), m_analytics(analytics)
{
}

// Not a coroutine itself: it returns the handler's task, and `event` is gone by the time that task
// resumes. The handlers therefore take ids and files by value; a reference into the event would
// dangle after their first wait.
QCoro::Task<> MeetingFilesBloc::onEvent(MeetingFilesEvent event)
{
    if (auto *e = std::get_if<FetchMeetingDocumentsRequested>(&event))
        return onFetch(e->meetingId);
    if (auto *e = std::get_if<MeetingDocumentUploadRequested>(&event))
        return onUpload(e->meetingId, e->file);
    if (auto *e = std::get_if<MeetingDocumentDeleteRequested>(&event))
        return onDelete(e->meetingId, e->documentId);
    if (auto *e = std::get_if<MeetingDocumentFileSelectedForUpload>(&event))
        onFileSelected(e->file);
    else if (std::holds_alternative<MeetingDocumentFileSelectionCleared>(event))
        onShowListAgain(Kind::MeetingFileSelected);
    else if (std::holds_alternative<MeetingDocumentUploadCancelled>(event))
        onShowListAgain(Kind::MeetingFileUploading);
    // The handlers above have already finished, so the caller gets a task that completes at once.
    return []() -> QCoro::Task<> { co_return; }();
}

void MeetingFilesBloc::log(const char *name, const Json &parameters) { logDocumentEvent(m_analytics, name, parameters); }

QCoro::Task<> MeetingFilesBloc::onFetch(QString meetingId)
{
    if (meetingId.isEmpty()) {
        emitState(MeetingFilesState::error(kMeetingIdRequired));
        co_return;
    }
    auto alive = lifeGuard(this);
    emitState(MeetingFilesState::of(Kind::MeetingFilesLoading));
    auto request = fetchDocuments([this, meetingId] { return m_repository.fetchDocumentsByMeetingId(meetingId); });
    auto outcome = co_await std::move(request);
    // The bloc may have been deleted during the wait, so this comes before any emitState or log.
    if (!alive)
        co_return;
    if (outcome.failure) {
        emitState(MeetingFilesState::error(*outcome.failure));
        log("meeting_documents_error", Json{{"meeting_id", utf8(meetingId)}, {"error_message", utf8(*outcome.failure)}});
        co_return;
    }
    // Counted before the move below, which may leave the list empty.
    const auto count = outcome.documents.documents.size();
    emitState(MeetingFilesState::loaded(std::move(outcome.documents)));
    log("meeting_documents_loaded", Json{{"meeting_id", utf8(meetingId)}, {"document_count", count}});
}

void MeetingFilesBloc::onFileSelected(UploadFile file)
{
    auto next = MeetingFilesState::of(Kind::MeetingFileSelected);
    // Carries the loaded list along, so that onShowListAgain can bring it back when the selection
    // is cleared.
    if (state().kind == Kind::MeetingFilesLoaded)
        next.documents = state().documents;
    next.file = std::move(file);
    emitState(std::move(next));
}

// Acts only if the state is still `from`. A cancel that arrives after the upload has ended finds
// MeetingFilesLoaded, for example, and leaves the new list alone. Without a carried list an empty
// one is shown.
void MeetingFilesBloc::onShowListAgain(Kind from)
{
    if (state().kind != from)
        return;
    emitState(MeetingFilesState::loaded(state().documents.value_or(SpaceDocumentsResponse{})));
}

// The common end of upload and delete. `outcome` already holds the reloaded list or the failure
// text, and `success` and `failure` are the names of the log events. Callers must have tested
// their life guard first.
void MeetingFilesBloc::documentsChanged(const QString &meetingId, DocumentsOutcome outcome, const char *success,
                                        const char *failure)
{
    if (outcome.failure) {
        emitState(MeetingFilesState::error(*outcome.failure));
        log(failure, Json{{"meeting_id", utf8(meetingId)}, {"error_message", utf8(*outcome.failure)}});
        return;
    }
    emitState(MeetingFilesState::loaded(std::move(outcome.documents)));
    log(success, Json{{"meeting_id", utf8(meetingId)}});
}

QCoro::Task<> MeetingFilesBloc::onUpload(QString meetingId, UploadFile file)
{
    if (meetingId.isEmpty()) {
        emitState(MeetingFilesState::error(kMeetingIdRequired));
        co_return;
    }
    auto alive = lifeGuard(this);
    auto uploading = MeetingFilesState::of(Kind::MeetingFileUploading);
    // Both of these states may hold the list, and onShowListAgain needs it after a cancel. From
    // any other state the upload starts without one.
    if (state().kind == Kind::MeetingFilesLoaded || state().kind == Kind::MeetingFileSelected)
        uploading.documents = state().documents;
    emitState(std::move(uploading));
    auto request = documentsAfter(
        alive,
        [this, meetingId, file = std::move(file)] {
            return m_repository.uploadDocument(SourceType::meeting, file, meetingId, std::nullopt);
        },
        [this, meetingId] { return m_repository.fetchDocumentsByMeetingId(meetingId); });
    auto outcome = co_await std::move(request);
    if (alive)
        documentsChanged(meetingId, std::move(outcome), "meeting_document_upload_success", "meeting_document_upload_error");
}

QCoro::Task<> MeetingFilesBloc::onDelete(QString meetingId, QString documentId)
{
    // Both ids are needed: the document's for the deletion and the meeting's for reloading the
    // list afterwards.
    if (meetingId.isEmpty() || documentId.isEmpty()) {
        emitState(MeetingFilesState::error(kIdsRequired));
        co_return;
    }
    auto alive = lifeGuard(this);
    emitState(MeetingFilesState::of(Kind::MeetingFilesLoading));
    auto request = documentsAfter(
        alive, [this, documentId] { return m_repository.deleteDocument(documentId); },
        [this, meetingId] { return m_repository.fetchDocumentsByMeetingId(meetingId); });
    auto outcome = co_await std::move(request);
    if (alive)
        documentsChanged(meetingId, std::move(outcome), "meeting_document_delete_success", "meeting_document_delete_error");
}

} // namespace mirel
