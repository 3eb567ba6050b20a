#include "presentation/spaces/meeting_files_bloc.h"

#include "core/analytics/app_analytics.h"
#include "data/repositories/spaces_repository.h"
#include "presentation/spaces/space_detail_bloc.h"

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
    return []() -> QCoro::Task<> { co_return; }();
}

void MeetingFilesBloc::log(const char *name, Json parameters)
{
    Json all = Json::object();
    all["platform"] = AppAnalytics::kPlatform;
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        all[it.key()] = it.value();
    m_analytics.logEvent(std::string_view(name), all);
}

QCoro::Task<> MeetingFilesBloc::onFetch(QString meetingId)
{
    if (meetingId.isEmpty()) {
        emitState(MeetingFilesState::error(kMeetingIdRequired));
        co_return;
    }
    auto alive = lifeGuard(this);
    emitState(MeetingFilesState::of(Kind::MeetingFilesLoading));
    std::exception_ptr failure;
    SpaceDocumentsResponse documents;
    try {
        documents = co_await m_repository.fetchDocumentsByMeetingId(meetingId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        const QString message = documentFailureText(failure);
        emitState(MeetingFilesState::error(message));
        log("meeting_documents_error", Json{{"meeting_id", utf8(meetingId)}, {"error_message", utf8(message)}});
        co_return;
    }
    const auto count = documents.documents.size();
    emitState(MeetingFilesState::loaded(std::move(documents)));
    log("meeting_documents_loaded", Json{{"meeting_id", utf8(meetingId)}, {"document_count", count}});
}

void MeetingFilesBloc::onFileSelected(UploadFile file)
{
    auto next = MeetingFilesState::of(Kind::MeetingFileSelected);
    if (state().kind == Kind::MeetingFilesLoaded)
        next.documents = state().documents;
    next.file = std::move(file);
    emitState(std::move(next));
}

void MeetingFilesBloc::onShowListAgain(Kind from)
{
    if (state().kind != from)
        return;
    emitState(MeetingFilesState::loaded(state().documents.value_or(SpaceDocumentsResponse{})));
}

QCoro::Task<> MeetingFilesBloc::onUpload(QString meetingId, UploadFile file)
{
    if (meetingId.isEmpty()) {
        emitState(MeetingFilesState::error(kMeetingIdRequired));
        co_return;
    }
    auto alive = lifeGuard(this);
    auto uploading = MeetingFilesState::of(Kind::MeetingFileUploading);
    if (state().kind == Kind::MeetingFilesLoaded || state().kind == Kind::MeetingFileSelected)
        uploading.documents = state().documents;
    emitState(std::move(uploading));
    std::exception_ptr failure;
    SpaceDocumentsResponse documents;
    try {
        co_await m_repository.uploadDocument(SourceType::meeting, std::move(file), meetingId, std::nullopt);
        if (alive)
            documents = co_await m_repository.fetchDocumentsByMeetingId(meetingId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        const QString message = documentFailureText(failure);
        emitState(MeetingFilesState::error(message));
        log("meeting_document_upload_error", Json{{"meeting_id", utf8(meetingId)}, {"error_message", utf8(message)}});
        co_return;
    }
    emitState(MeetingFilesState::loaded(std::move(documents)));
    log("meeting_document_upload_success", Json{{"meeting_id", utf8(meetingId)}});
}

QCoro::Task<> MeetingFilesBloc::onDelete(QString meetingId, QString documentId)
{
    if (meetingId.isEmpty() || documentId.isEmpty()) {
        emitState(MeetingFilesState::error(kIdsRequired));
        co_return;
    }
    auto alive = lifeGuard(this);
    emitState(MeetingFilesState::of(Kind::MeetingFilesLoading));
    std::exception_ptr failure;
    SpaceDocumentsResponse documents;
    try {
        co_await m_repository.deleteDocument(documentId);
        if (alive)
            documents = co_await m_repository.fetchDocumentsByMeetingId(meetingId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        const QString message = documentFailureText(failure);
        emitState(MeetingFilesState::error(message));
        log("meeting_document_delete_error", Json{{"meeting_id", utf8(meetingId)}, {"error_message", utf8(message)}});
        co_return;
    }
    emitState(MeetingFilesState::loaded(std::move(documents)));
    log("meeting_document_delete_success", Json{{"meeting_id", utf8(meetingId)}});
}

} // namespace mirel
