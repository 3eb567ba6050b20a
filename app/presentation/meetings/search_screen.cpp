/*
 * Presents the search cubit's state to the search page and carries the user's choices back. Cubit
 * changes and filter changes meet in one signal, changed, which also refills the row model. The
 * rows and the opening of a result both go through the same filtered list, so a row number means
 * the same in each. Navigation and analytics are reached through the ports, which
 * SearchScreenPorts::of binds to the engine and router.
 */
#include "presentation/meetings/search_screen.h"

#include "engine/async.h"
#include "engine/engine.h"
#include "ground/analytics/app_analytics.h"
#include "ground/di/service_locator.h"
#include "ground/uncaught_errors.h"
#include "presentation/navigation/navigation.h"

#include <QPointer>

namespace mirel {

SearchScreenPorts SearchScreenPorts::of(engine::Engine &engine, AppRouter &router)
{
    SearchScreenPorts p;
    // Once the router is gone, opening a meeting and going back do nothing.
    QPointer<AppRouter> routerRef(&router);
    p.openMeeting = [routerRef, sink = uncaughtErrorSink(engine)](const QString &meetingId) {
        if (routerRef)
            spawn(navigateToNewDashboardScreen(*routerRef, meetingId), sink);
    };
    // The engine is captured by reference, so it must outlive every holder of this callback.
    p.logEvent = [&engine](const QString &event) {
        AppAnalytics::of(engine).logEvent(event, Json{{"platform", "unknown"}});
    };
    p.goBack = [routerRef] {
        if (routerRef)
            routerRef->pop();
    };
    return p;
}

SearchScreenModel::SearchScreenModel(std::unique_ptr<MeetingsRepository> repository, SearchScreenPorts ports,
                                     QObject *parent)
    : SearchScreenModel(*repository, std::move(ports), parent)
{
    // The cubit already refers to this repository. Moving the pointer leaves the object where it
    // is, and the member is declared before the cubit, so it is destroyed after it.
    m_ownRepository = std::move(repository);
}

// The cubit's initialiser reads m_ports, so m_ports must stay declared before m_cubit.
SearchScreenModel::SearchScreenModel(MeetingsRepository &repository, SearchScreenPorts ports, QObject *parent)
    : QObject(parent)
    , m_ports(std::move(ports))
    , m_cubit(std::make_unique<SearchCubit>(repository, m_ports.logEvent))
{
    connect(m_cubit.get(), &StateHolderBase::stateChanged, this, &SearchScreenModel::changed);
    // Connected once here, so whatever emits changed, a new cubit state or a new filter, also
    // refreshes the row model.
    connect(this, &SearchScreenModel::changed, this, [this] { m_rowModel.setRows(rows()); });
}

// The cubit is closed while the model's members are all still alive; a closed cubit starts no
// further search.
SearchScreenModel::~SearchScreenModel() { m_cubit->close(); }

SearchScreenModel *SearchScreenModel::create(engine::Engine &engine, AppRouter &router)
{
    auto repository = std::make_unique<MeetingsRepositoryImpl>(ServiceLocator::of(engine).get<ApiClient>());
    return new SearchScreenModel(std::move(repository), SearchScreenPorts::of(engine, router));
}

QString SearchScreenModel::body() const
{
    // This looks at the unfiltered results: a filter that matches none of them still gives
    // "results", with no rows.
    if (!m_cubit->state().results.isEmpty())
        return QStringLiteral("results");
    if (!m_cubit->state().recentSearches.isEmpty())
        return QStringLiteral("recent");
    return QStringLiteral("empty");
}

QVariantList SearchScreenModel::rows() const
{
    QVariantList out;
    const bool all = m_filter.toUpper() == QLatin1String("ALL");
    for (const Result &r : visible()) {
        // The size before the append is the row's own position, counted from 0, which is the
        // number openResult expects.
        out.append(QVariantMap{{QStringLiteral("index"), out.size()},
                               {QStringLiteral("id"), r.id.value_or(QString())},
                               {QStringLiteral("title"), r.title.value_or(QString())},
                               {QStringLiteral("category"), r.category.value_or(QString())},
                               {QStringLiteral("description"), r.description.value_or(QString())},
                               {QStringLiteral("dateText"), searchResultDateText(r.startTime)},
                               {QStringLiteral("chipColor"), searchCategoryChipColor(r.category)},
                               {QStringLiteral("showChip"), all}});
    }
    return out;
}

void SearchScreenModel::chooseFilter(const QString &name)
{
    if (name == m_filter)
        return;
    m_filter = name;
    emit changed();
}

void SearchScreenModel::openResult(int row)
{
    // Rows count within the filtered list: with a Decisions result and then a Summary one, row 0
    // under "Summary" is the second result. The range check covers a row that is no longer there.
    const QList<Result> shown = visible();
    if (row < 0 || row >= shown.size())
        return;
    const QString id = shown[row].id.value_or(QString());
    if (!id.isEmpty() && m_ports.openMeeting)
        m_ports.openMeeting(id);
}

void SearchScreenModel::goBack()
{
    if (m_ports.goBack)
        m_ports.goBack();
}

} // namespace mirel
