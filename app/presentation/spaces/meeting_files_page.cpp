/*
 * Turns the state of one meeting's file bloc into what the page binds to: a view name, a count
 * line and document rows. The constructor builds the bloc, puts the upload zone on top of it and
 * asks for the documents. From then on each state change runs stateChanged(), which feeds the zone
 * and the row model before it announces the change. Deleting goes the other way: the index is
 * resolved to a document, the user is asked, and only then does a request go to the bloc.
 */
#include "presentation/spaces/meeting_files_page.h"

#include "ground/constants/app_strings.h"
#include "ground/analytics/app_analytics.h"
#include "ground/di/service_locator.h"
#include "data/repositories/spaces_repository.h"
#include "presentation/navigation/app_router.h"
#include "engine/engine.h"
#include "data/network/dio_api_client.h"
#include "presentation/spaces/meeting_files_bloc.h"

namespace mirel {

using Kind = MeetingFilesState::Kind;

namespace {

bool listsDocuments(Kind kind)
{
    return kind == Kind::MeetingFilesLoaded || kind == Kind::MeetingFileSelected || kind == Kind::MeetingFileUploading;
}

// Documents may be absent even in a listed state, for instance while a file is selected; that
// counts as having none, so view() answers "upload".
bool hasDocuments(const MeetingFilesState &s) { return s.documents && !s.documents->documents.isEmpty(); }

} // namespace

QString meetingFilesCountText(qint64 total)
{
    return AppStrings::meeting_files_in_this_meeting(total);
}

MeetingFilesPageModel::MeetingFilesPageModel(QString meetingId, Deps deps, QObject *parent)
    : QObject(parent)
    , m_meetingId(std::move(meetingId))
    , m_deps(std::move(deps))
    , m_bloc(std::make_unique<MeetingFilesBloc>(m_deps.repository, m_deps.analytics, m_deps.zone.uncaught))
{
    m_zone = DocumentUploadZone::forMeeting(*m_bloc, m_meetingId, m_deps.zone, this);
    // Connected before the fetch is requested, so that no state the fetch leads to is missed.
    connect(m_bloc.get(), &StateHolderBase::stateChanged, this, &MeetingFilesPageModel::stateChanged);
    m_bloc->add(FetchMeetingDocumentsRequested{m_meetingId});
    stateChanged();
}

MeetingFilesPageModel::~MeetingFilesPageModel()
{
    // The zone works on the bloc, so it goes first; left to QObject's child clean-up it would
    // outlive the bloc.
    delete m_zone;
    // Members die in reverse order of declaration, which would release m_owned before the bloc.
    // Resetting here keeps the repository alive for as long as the bloc refers to it.
    m_bloc.reset();
}

MeetingFilesPageModel *MeetingFilesPageModel::create(engine::Engine &engine, AppRouter &router,
                                                     const QString &meetingId, QObject *parent)
{
    auto repository = std::make_shared<SpacesRepositoryImpl>(ServiceLocator::of(engine).get<ApiClient>());
    AppRouter *r = &router;
    Deps deps{*repository, AppAnalytics::of(engine), uploadZoneDepsOf(engine), deleteConfirmationOf(engine),
              [r] { r->pop(); }};
    auto *model = new MeetingFilesPageModel(meetingId, std::move(deps), parent);
    // Deps holds only a reference, so without this share the repository would die when create()
    // returns.
    model->m_owned = repository;
    return model;
}

void MeetingFilesPageModel::stateChanged()
{
    const MeetingFilesState &s = m_bloc->state();
    const bool shown = listsDocuments(s.kind);
    m_zone->setInputs(s.kind == Kind::MeetingFileUploading, s.kind == Kind::MeetingFileSelected ? s.file : std::nullopt,
                      shown && !hasDocuments(s));
    if (shown)
        m_documentModel.setRows(documents());
    // Emitted last, so whoever reads the properties on this signal finds zone and rows already up
    // to date.
    emit changed();
}

QString MeetingFilesPageModel::view() const
{
    const MeetingFilesState &s = m_bloc->state();
    if (s.kind == Kind::MeetingFilesLoading)
        return QStringLiteral("loading");
    if (listsDocuments(s.kind))
        return hasDocuments(s) ? QStringLiteral("list") : QStringLiteral("upload");
    return QStringLiteral("none");
}

QString MeetingFilesPageModel::countText() const
{
    const MeetingFilesState &s = m_bloc->state();
    return s.documents ? meetingFilesCountText(s.documents->total) : QString();
}

QVariantList MeetingFilesPageModel::documents() const
{
    const MeetingFilesState &s = m_bloc->state();
    return listsDocuments(s.kind) ? documentRows(s.documents) : QVariantList();
}

QObject *MeetingFilesPageModel::zone() const { return m_zone; }

void MeetingFilesPageModel::back()
{
    if (m_deps.back)
        m_deps.back();
}

void MeetingFilesPageModel::deleteDocument(int index) { spawn(confirmAndDelete(index), m_deps.zone.uncaught); }

QCoro::Task<> MeetingFilesPageModel::confirmAndDelete(int index)
{
    const MeetingFilesState &s = m_bloc->state();
    // The row model keeps its old rows during loading, so a swipe can arrive when nothing is
    // listed. With three documents, indexes -1 and 3 also end here.
    if (!listsDocuments(s.kind) || !s.documents || index < 0 || index >= s.documents->documents.size())
        co_return;
    // Copied, because the state may be replaced while the confirmation is open.
    const SpaceDocument document = s.documents->documents.at(index);
    auto alive = lifeGuard(this);
    DocumentDeletion deletion{m_deps.confirmDelete, m_deps.analytics, "meeting_file_delete_confirm", "meeting_id", m_meetingId};
    auto ask = confirmDocumentDeletion(std::move(deletion), document, QStringLiteral("Delete this meeting file?"),
                                       AppStrings::meeting_files_delete_confirm_subtitle(document.filename.value_or(QString())));
    const std::optional<QString> id = co_await std::move(ask);
    // The page may be gone by the time the answer comes, so alive is tested before any member is
    // touched.
    if (alive && id)
        m_bloc->add(MeetingDocumentDeleteRequested{m_meetingId, *id});
}

} // namespace mirel
