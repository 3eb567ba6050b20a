#pragma once
// The Files tab of a space's page: the space's PDF documents under the upload zone, a delete by
// swiping a row (after a confirmation), and the loading and offline views. The tab builds its own
// SpaceDetailBloc and asks for the documents at creation.
//
// What the tab shows (`view`), by the bloc's state:
//   SpaceDetailLoading                      "shimmer"
//   SpacesDetailNoInternet                  "offline" (Retry: the offline snack bar while still
//                                           offline, else the documents again)
//   SpaceDocumentLoaded / FileSelected /    "upload" without documents (the zone with "No files
//   Uploading                               yet"), else "list" (zone, heading, rows)
//   anything else                           "none"

#include "presentation/spaces/document_upload_zone.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

namespace mirel {

namespace engine {
class Engine;
}
class AppRouter;
class NetworkObserver;
class SpaceDetailBloc;
class SpacesRepository;

class SpaceFilesTabModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QVariantList documents READ documents NOTIFY changed)
    // The same rows as a list model the list keeps its place in; it keeps the rows shown last
    // while the documents are not listed (loading, a deletion under way).
    Q_PROPERTY(QObject *documentModel READ documentModel CONSTANT)
    Q_PROPERTY(QObject *zone READ zone CONSTANT)
public:
    static constexpr const char *kOfflineSnack = "No internet, mirels are on standby. Try again.";

    struct Deps {
        SpacesRepository &repository;
        AppAnalytics &analytics;
        NetworkObserver &network;
        DocumentUploadZone::Deps zone;
        ConfirmDocumentDelete confirmDelete;
        std::function<void(const QString &)> showOfflineSnack; // the floating snack bar, 3 s
    };

    SpaceFilesTabModel(QString spaceId, Deps deps, QObject *parent = nullptr);
    ~SpaceFilesTabModel() override;
    static SpaceFilesTabModel *create(engine::Engine &engine, AppRouter &router, const QString &spaceId,
                                      QObject *parent = nullptr);

    QString view() const;
    QString heading() const;
    QVariantList documents() const;
    QObject *documentModel() { return &m_documentModel; }
    QObject *zone() const;
    DocumentUploadZone &uploadZone() const { return *m_zone; }
    SpaceDetailBloc &bloc() const { return *m_bloc; }

    Q_INVOKABLE void retry();
    // A row's swipe action: the confirmation, then the delete.
    Q_INVOKABLE void deleteDocument(int index);
    QCoro::Task<> confirmAndDelete(int index);

signals:
    void changed();

private:
    void stateChanged();

    QString m_spaceId;
    Deps m_deps;
    std::unique_ptr<SpaceDetailBloc> m_bloc;
    DocumentUploadZone *m_zone = nullptr;
    std::shared_ptr<void> m_owned; // what create() made for the tab (repository, connectivity)
    RowListModel m_documentModel;
};

} // namespace mirel
