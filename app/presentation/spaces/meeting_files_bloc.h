#pragma once
// The meeting files page's bloc: the documents attached to one meeting, choosing a file, uploading
// it (as a meeting document) and deleting a document. It is the meeting counterpart of the
// document half of SpaceDetailBloc, with these differences: no offline state (a failed fetch is
// always MeetingFilesError), loading and failures of every request share MeetingFilesLoading and
// MeetingFilesError, and the guard texts name the meeting.
//
// Handlers run concurrently and the state emitted last wins; a cancelled upload still emits its
// outcome when the request ends. Failures never escape a handler. Every state is announced.

#include "ground/records/spaces.h"
#include "presentation/spaces/document_requests.h"
#include "data/network/http_client.h"
#include "presentation/abstract/state_holder.h"

#include <QString>

#include <optional>
#include <variant>

namespace mirel {

class AppAnalytics;
class SpacesRepository;

class MeetingFilesEnums {
    Q_GADGET
public:
    enum class Kind {
        MeetingFilesInitial,
        MeetingFilesLoading,
        MeetingFilesLoaded,
        MeetingFileSelected,
        MeetingFileUploading,
        MeetingFilesError,
    };
    Q_ENUM(Kind)
};

struct MeetingFilesState {
    Q_GADGET
    Q_PROPERTY(mirel::MeetingFilesEnums::Kind kind MEMBER kind)
    Q_PROPERTY(QString message MEMBER message)
public:
    using Kind = MeetingFilesEnums::Kind;
    Kind kind = Kind::MeetingFilesInitial;
    QString message;                                  // MeetingFilesError
    std::optional<SpaceDocumentsResponse> documents;  // loaded; may be absent while selected/uploading
    std::optional<UploadFile> file;                   // MeetingFileSelected

    static MeetingFilesState of(Kind kind) { return MeetingFilesState{kind, {}, {}, {}}; }
    static MeetingFilesState error(QString message) { return MeetingFilesState{Kind::MeetingFilesError, std::move(message), {}, {}}; }
    static MeetingFilesState loaded(SpaceDocumentsResponse documents)
    {
        return MeetingFilesState{Kind::MeetingFilesLoaded, {}, std::move(documents), {}};
    }
};

struct FetchMeetingDocumentsRequested { QString meetingId; };
struct MeetingDocumentFileSelectedForUpload { UploadFile file; };
struct MeetingDocumentFileSelectionCleared {};
struct MeetingDocumentUploadRequested { QString meetingId; UploadFile file; };
struct MeetingDocumentUploadCancelled {};
struct MeetingDocumentDeleteRequested { QString meetingId; QString documentId; };

using MeetingFilesEvent = std::variant<FetchMeetingDocumentsRequested, MeetingDocumentFileSelectedForUpload,
                                       MeetingDocumentFileSelectionCleared, MeetingDocumentUploadRequested,
                                       MeetingDocumentUploadCancelled, MeetingDocumentDeleteRequested>;

class MeetingFilesBloc final : public Bloc<MeetingFilesEvent, MeetingFilesState> {
    Q_OBJECT
public:
    MeetingFilesBloc(SpacesRepository &repository, AppAnalytics &analytics, ErrorSink errorSink = {},
                     QObject *parent = nullptr);

protected:
    QCoro::Task<> onEvent(MeetingFilesEvent event) override;

private:
    QCoro::Task<> onFetch(QString meetingId);
    void onFileSelected(UploadFile file);
    void onShowListAgain(MeetingFilesState::Kind from);
    QCoro::Task<> onUpload(QString meetingId, UploadFile file);
    QCoro::Task<> onDelete(QString meetingId, QString documentId);
    void documentsChanged(const QString &meetingId, DocumentsOutcome outcome, const char *success,
                          const char *failure);
    void log(const char *name, const Json &parameters);

    SpacesRepository &m_repository;
    AppAnalytics &m_analytics;
};

} // namespace mirel
