/*
 * Turns the states of one SpaceDetailBloc into what the Files tab shows, and sends the tab's
 * fetches and deletes back to it. The constructor starts the first fetch; from then on a state
 * change runs stateChanged(), which feeds the upload zone, refreshes the row model and emits
 * changed() so the view reads its properties again. A delete goes through a confirmation first,
 * and the bloc gets the event when that yields an id. The zone uses the bloc and the bloc uses the
 * repository, so the destructor takes them down in that order.
 */
#include "presentation/spaces/space_files_tab.h"

#include "ground/constants/app_strings.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "ground/di/service_locator.h"
#include "data/repositories/spaces_repository.h"
#include "ground/uncaught_errors.h"
#include "engine/engine.h"
#include "data/network/dio_api_client.h"
#include "presentation/spaces/space_detail_bloc.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"

#include <chrono>

namespace mirel {

using Kind = SpaceDetailState::Kind;

namespace {

bool listsDocuments(Kind kind)
{
    return kind == Kind::SpaceDocumentLoaded || kind == Kind::SpaceDocumentFileSelected
        || kind == Kind::SpaceDocumentUploading;
}

bool hasDocuments(const SpaceDetailState &s) { return s.documents && !s.documents->documents.isEmpty(); }

} // namespace

SpaceFilesTabModel::SpaceFilesTabModel(QString spaceId, Deps deps, QObject *parent)
    : QObject(parent)
    , m_spaceId(std::move(spaceId))
    , m_deps(std::move(deps))
    , m_bloc(std::make_unique<SpaceDetailBloc>(m_deps.repository, m_deps.analytics, m_deps.network, m_deps.zone.uncaught))
{
    // The zone must exist before the signal is connected, since stateChanged() uses m_zone without
    // a check.
    m_zone = DocumentUploadZone::forSpace(*m_bloc, m_spaceId, m_deps.zone, this);
    connect(m_bloc.get(), &StateHolderBase::stateChanged, this, &SpaceFilesTabModel::stateChanged);
    m_bloc->add(FetchSpaceDocumentsRequested{m_spaceId});
    // Brings the zone and the rows in line with the state the bloc has now, without waiting for
    // its next signal.
    stateChanged();
}

SpaceFilesTabModel::~SpaceFilesTabModel()
{
    // The zone talks to the bloc: it goes first.
    delete m_zone;
    // Members go in reverse order of declaration, so m_owned, which holds the repository and the
    // network observer, would go before m_bloc. Resetting the bloc here ends it while what it
    // refers to still exists.
    m_bloc.reset();
}

SpaceFilesTabModel *SpaceFilesTabModel::create(engine::Engine &engine, AppRouter &, const QString &spaceId,
                                               QObject *parent)
{
    struct Owned {
        Owned(ApiClient &client, ConnectivityCheck &check) : repository(client), network(check) {}
        SpacesRepositoryImpl repository;
        NetworkObserver network;
    };
    // Deps holds plain references into Owned. This local pointer keeps them valid while the
    // constructor already fetches, and m_owned takes over afterwards.
    auto owned = std::make_shared<Owned>(ServiceLocator::of(engine).get<ApiClient>(),
                                         engine.objects().get<ConnectivityCheck>());
    engine::Engine *e = &engine;
    Deps deps{owned->repository,
              AppAnalytics::of(engine),
              owned->network,
              uploadZoneDepsOf(engine),
              deleteConfirmationOf(engine),
              [e](const QString &text) { SnackBarMessenger::of(*e).show(text, false, std::chrono::seconds(3)); }};
    auto *model = new SpaceFilesTabModel(spaceId, std::move(deps), parent);
    model->m_owned = owned;
    return model;
}

void SpaceFilesTabModel::stateChanged()
{
    const SpaceDetailState &s = m_bloc->state();
    const bool shown = listsDocuments(s.kind);
    // The third input is true only when documents are listed and there are none, so loading or
    // offline does not count as empty.
    m_zone->setInputs(s.kind == Kind::SpaceDocumentUploading,
                      s.kind == Kind::SpaceDocumentFileSelected ? s.file : std::nullopt,
                      shown && !hasDocuments(s));
    if (shown)
        m_documentModel.setRows(documents());
    emit changed();
}

QString SpaceFilesTabModel::view() const
{
    const SpaceDetailState &s = m_bloc->state();
    if (s.kind == Kind::SpaceDetailLoading)
        return QStringLiteral("shimmer");
    if (s.kind == Kind::SpacesDetailNoInternet)
        return QStringLiteral("offline");
    if (listsDocuments(s.kind))
        return hasDocuments(s) ? QStringLiteral("list") : QStringLiteral("upload");
    return QStringLiteral("none");
}

QString SpaceFilesTabModel::heading() const
{
    const SpaceDetailState &s = m_bloc->state();
    const qsizetype count = s.documents ? s.documents->documents.size() : 0;
    return AppStrings::spaces_files_in_this_space(count);
}

QVariantList SpaceFilesTabModel::documents() const
{
    const SpaceDetailState &s = m_bloc->state();
    return listsDocuments(s.kind) ? documentRows(s.documents) : QVariantList();
}

QObject *SpaceFilesTabModel::zone() const { return m_zone; }

void SpaceFilesTabModel::retry()
{
    if (m_deps.network.isOffline()) {
        if (m_deps.showOfflineSnack)
            m_deps.showOfflineSnack(QString::fromLatin1(kOfflineSnack));
        return;
    }
    m_bloc->add(FetchSpaceDocumentsRequested{m_spaceId});
}

void SpaceFilesTabModel::deleteDocument(int index) { spawn(confirmAndDelete(index), m_deps.zone.uncaught); }

QCoro::Task<> SpaceFilesTabModel::confirmAndDelete(int index)
{
    const SpaceDetailState &s = m_bloc->state();
    // A row that is gone is ignored: with 2 documents, index 2 fails the range check.
    if (!listsDocuments(s.kind) || !s.documents || index < 0 || index >= s.documents->documents.size())
        co_return;
    // A copy, because the state can change while the confirmation is open, and the index might
    // then name another row.
    const SpaceDocument document = s.documents->documents.at(index);
    auto alive = lifeGuard(this);
    DocumentDeletion deletion{m_deps.confirmDelete, m_deps.analytics, "space_file_delete_confirm", "space_id", m_spaceId};
    auto ask = confirmDocumentDeletion(std::move(deletion), document, QStringLiteral("Delete this space file?"),
                                       AppStrings::spaces_files_delete_confirm_subtitle(document.filename.value_or(QString())));
    const std::optional<QString> id = co_await std::move(ask);
    // The tab may be destroyed during the wait, so alive is checked before m_bloc is used; no id
    // means no delete.
    if (alive && id)
        m_bloc->add(SpaceDocumentDeleteRequested{m_spaceId, *id});
}

} // namespace mirel
