#pragma once
// The meeting files page ("/meetings/:meetingId/files"): the PDF documents attached to one
// meeting under the upload zone, a delete by swiping a row (after a confirmation). It builds its
// own MeetingFilesBloc and asks for the documents at creation.
//
// What the page shows (`view`), by the bloc's state:
//   MeetingFilesLoading                     "loading" (the list placeholder)
//   MeetingFilesLoaded / FileSelected /     "upload" without documents (the zone alone, with "No
//   FileUploading                           files yet"), else "list" (zone, count line, rows)
//   MeetingFilesInitial, MeetingFilesError  "none": the page offers no error view or retry
// The count line reads the answer's `total`: "1 file in this meeting", "2 files in this meeting".

#include "presentation/spaces/document_upload_zone.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>

namespace mirel {

namespace engine {
class Engine;
}
class AppRouter;
class MeetingFilesBloc;
class SpacesRepository;

// "<n> file in this meeting" for 1, "<n> files in this meeting" otherwise.
QString meetingFilesCountText(qint64 total);

class MeetingFilesPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QVariantList documents READ documents NOTIFY changed)
    // The same rows as a list model the list keeps its place in; it keeps the rows shown last
    // while the documents are not listed (loading, a deletion under way).
    Q_PROPERTY(QObject *documentModel READ documentModel CONSTANT)
    Q_PROPERTY(QObject *zone READ zone CONSTANT)
public:
    struct Deps {
        SpacesRepository &repository;
        AppAnalytics &analytics;
        DocumentUploadZone::Deps zone;
        ConfirmDocumentDelete confirmDelete;
        std::function<void()> back; // pops the page
    };

    MeetingFilesPageModel(QString meetingId, Deps deps, QObject *parent = nullptr);
    ~MeetingFilesPageModel() override;
    static MeetingFilesPageModel *create(engine::Engine &engine, AppRouter &router, const QString &meetingId,
                                         QObject *parent = nullptr);

    QString view() const;
    QString countText() const;
    QVariantList documents() const;
    QObject *documentModel() { return &m_documentModel; }
    QObject *zone() const;
    DocumentUploadZone &uploadZone() const { return *m_zone; }
    MeetingFilesBloc &bloc() const { return *m_bloc; }

    Q_INVOKABLE void back();
    Q_INVOKABLE void deleteDocument(int index);
    QCoro::Task<> confirmAndDelete(int index);

signals:
    void changed();

private:
    void stateChanged();

    QString m_meetingId;
    Deps m_deps;
    std::unique_ptr<MeetingFilesBloc> m_bloc;
    DocumentUploadZone *m_zone = nullptr;
    std::shared_ptr<void> m_owned; // the repository create() made
    RowListModel m_documentModel;
};

} // namespace mirel
