#pragma once
// The bloc behind one space's pages: the space record (page header), its overview (overview tab)
// and its documents (files tab: list, choose a file, upload, delete). Each page builds its own
// instance; the state is one value whose `kind` says which of the states below it is.
//
//   SpaceDetailBloc bloc(repository, analytics, network);
//   bloc.add(FetchSpaceDocumentsRequested{u"space-1"_s});   // SpaceDetailLoading, SpaceDocumentLoaded
//   bloc.add(SpaceDocumentFileSelectedForUpload{file});      // SpaceDocumentFileSelected (list kept)
//   bloc.add(SpaceDocumentUploadRequested{u"space-1"_s, file});
//
// Handlers run concurrently: each starts as its event arrives and the state emitted last wins.
// Leaving the uploading view (SpaceDocumentUploadCancelled) shows the list again at once, but the
// upload already sent goes on and still emits its outcome (the refreshed list or the error).
// Failures never escape a handler; the offline check is made only for the space and document
// list fetches. Every state is announced, even one equal to the last.

#include "ground/records/spaces.h"
#include "presentation/spaces/document_requests.h"
#include "data/network/http_client.h"
#include "presentation/abstract/state_holder.h"

#include <QString>

#include <exception>
#include <optional>
#include <variant>

namespace mirel {

class AppAnalytics;
class NetworkObserver;
class SpacesRepository;

class SpaceDetailEnums {
    Q_GADGET
public:
    enum class Kind {
        SpaceOverviewInitial,
        SpaceOverviewLoading,
        SpaceOverviewLoaded,
        SpaceOverviewError,
        SpaceDetailLoading,
        SpaceDetailLoaded,
        SpaceDetailError,
        SpacesDetailNoInternet,
        SpaceDocumentLoaded,
        SpaceDocumentFileSelected,
        SpaceDocumentUploading,
    };
    Q_ENUM(Kind)
};

// One state: `kind` plus the fields that kind carries (the others stay empty).
struct SpaceDetailState {
    Q_GADGET
    Q_PROPERTY(mirel::SpaceDetailEnums::Kind kind MEMBER kind)
    Q_PROPERTY(QString message MEMBER message)
public:
    using Kind = SpaceDetailEnums::Kind;
    Kind kind = Kind::SpaceOverviewInitial;
    QString message;                                  // the two error kinds
    std::optional<SpaceOverviewResponse> overview;    // SpaceOverviewLoaded
    std::optional<Space> space;                       // SpaceDetailLoaded
    std::optional<SpaceDocumentsResponse> documents;  // SpaceDocumentLoaded; may be absent while selected/uploading
    std::optional<UploadFile> file;                   // SpaceDocumentFileSelected

    static SpaceDetailState of(Kind kind) { return SpaceDetailState{kind, {}, {}, {}, {}, {}}; }
    static SpaceDetailState error(Kind kind, QString message) { return SpaceDetailState{kind, std::move(message), {}, {}, {}, {}}; }
    static SpaceDetailState documentsLoaded(SpaceDocumentsResponse documents)
    {
        return SpaceDetailState{Kind::SpaceDocumentLoaded, {}, {}, {}, std::move(documents), {}};
    }
};

struct SpaceOverviewFetchRequested { QString spaceId; };
struct FetchSpaceDetailRequested { QString spaceId; };
struct FetchSpaceDocumentsRequested { QString spaceId; };
struct SpaceDocumentFileSelectedForUpload { UploadFile file; };
struct SpaceDocumentFileSelectionCleared {};
struct SpaceDocumentUploadRequested { QString spaceId; UploadFile file; };
struct SpaceDocumentUploadCancelled {};
struct SpaceDocumentDeleteRequested { QString spaceId; QString documentId; };

using SpaceDetailEvent = std::variant<SpaceOverviewFetchRequested, FetchSpaceDetailRequested,
                                      FetchSpaceDocumentsRequested, SpaceDocumentFileSelectedForUpload,
                                      SpaceDocumentFileSelectionCleared, SpaceDocumentUploadRequested,
                                      SpaceDocumentUploadCancelled, SpaceDocumentDeleteRequested>;

class SpaceDetailBloc final : public Bloc<SpaceDetailEvent, SpaceDetailState> {
    Q_OBJECT
public:
    SpaceDetailBloc(SpacesRepository &repository, AppAnalytics &analytics, NetworkObserver &network,
                    ErrorSink errorSink = {}, QObject *parent = nullptr);

protected:
    QCoro::Task<> onEvent(SpaceDetailEvent event) override;

private:
    QCoro::Task<> onOverview(QString spaceId);
    QCoro::Task<> onDetail(QString spaceId);
    QCoro::Task<> onDocuments(QString spaceId);
    void onFileSelected(UploadFile file);
    void onSelectionCleared();
    QCoro::Task<> onUpload(QString spaceId, UploadFile file);
    void onUploadCancelled();
    QCoro::Task<> onDelete(QString spaceId, QString documentId);

    // A failed space or document-list fetch: the offline state, or the error with its event.
    void fetchFailed(const QString &spaceId, const QString &message);
    // The outcome of an upload or delete: the fresh list, or the error with its event.
    void documentsChanged(const QString &spaceId, DocumentsOutcome outcome, const char *success, const char *failure);
    void log(const char *name, const Json &parameters);

    SpacesRepository &m_repository;
    AppAnalytics &m_analytics;
    NetworkObserver &m_network;
};

} // namespace mirel
