/*
 * Loads one dashboard item's details or the week's momentum, turns the answer into a map of values
 * ready to draw, and wraps either view model in a page. A load raises the loading flag, emits
 * changed(), awaits the request, stores an answer or an error text, and emits changed() again;
 * content() is rebuilt from the stored answer on each read. After an await the coroutine tests its
 * life guard first, since the view model may have been destroyed meanwhile. The page acts only
 * through its ports: closing with "delete" or "done" leaves the work to whoever pushed it.
 */
#include "presentation/today/today_details.h"

#include "data/datasource/remote/account_api.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "presentation/meeting_insights/insight_text_rules.h"
#include "presentation/navigation/app_router.h"
#include "presentation/today/today_rules.h"
#include "presentation/ui_kit/markdown/markdown_model.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>

namespace mirel {

Q_LOGGING_CATEGORY(lcTodayDetails, "mirel.today")

QString momentumIconAsset(const QString &icon)
{
    // The kit has no trend glyphs: arrows stand in for them.
    if (icon == QLatin1String("trending_down"))
        return QStringLiteral("ic_arrow_down");
    if (icon == QLatin1String("warning"))
        return QStringLiteral("md_error_outline");
    // Any other name, "trending_up" and unknown ones included, gets the up arrow, so the result is
    // never empty.
    return QStringLiteral("icon_arrow_up_black");
}

QVariantMap confidenceStyleMap(const std::optional<QString> &confidence)
{
    const ConfidenceStyle s = confidenceStyle(confidenceFromText(confidence));
    return {{QStringLiteral("label"), s.label},
            {QStringLiteral("text"), s.text},
            {QStringLiteral("background"), s.background},
            {QStringLiteral("border"), s.border},
            {QStringLiteral("icon"), s.icon}};
}

QVariantMap typePillMap(TodayItemType type)
{
    const TypePill p = typePill(type);
    return {{QStringLiteral("label"), p.label}, {QStringLiteral("icon"), p.icon}};
}

TodayItemDetailsViewModel::TodayItemDetailsViewModel(ApiContext api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
{
}

// The uuid is taken by value because the coroutine still needs it after the caller has returned.
QCoro::Task<> TodayItemDetailsViewModel::loadDetails(QString itemUuid)
{
    auto alive = lifeGuard(this);
    // Stored before the request goes out, so reload() can repeat a load that failed.
    m_uuid = itemUuid;
    m_isLoading = true;
    // Only the error is cleared: m_details keeps the earlier answer during the load and after a
    // failure, so content() still returns it.
    m_errorMessage.reset();
    emit changed();
    try {
        auto request = getTodayDashboardDetails(m_api, itemUuid);
        std::optional<TodayDashboardDetailsResponse> answer = co_await std::move(request);
        // No member may be touched after the await until this test has passed.
        if (!alive)
            co_return;
        // An empty answer gets the fixed text kFailed, while a thrown error below shows its own
        // message.
        if (answer)
            m_details = std::move(answer);
        else
            m_errorMessage = kFailed;
    } catch (const std::exception &e) {
        if (!alive)
            co_return;
        m_errorMessage = QString::fromUtf8(e.what());
    }
    m_isLoading = false;
    emit changed();
}

void TodayItemDetailsViewModel::reload()
{
    // Does nothing until loadDetails() has been called once, as there is no uuid to repeat.
    if (m_uuid)
        spawn(loadDetails(*m_uuid), m_api.uncaught);
}

QVariantMap TodayItemDetailsViewModel::content() const
{
    if (!m_details)
        return {};
    const TodayDashboardDetailsResponse &d = *m_details;
    QVariantList meetings;
    for (const TodayDashboardDetailsMeeting &m : d.meetings.value_or(QList<TodayDashboardDetailsMeeting>()))
        meetings << QVariantMap{{QStringLiteral("id"), m.id}, {QStringLiteral("title"), m.title}};
    // The line gets both the service's count and the number of rows listed, which may differ. With
    // no rows it stays empty even if meetingsCount is set.
    const int rows = int(meetings.size());
    return {{QStringLiteral("description"), d.description.value_or(QString())},
            {QStringLiteral("confidence"), confidenceStyleMap(d.confidence)},
            {QStringLiteral("type"), typePillMap(d.type)},
            {QStringLiteral("category"), d.category.value_or(QString())},
            {QStringLiteral("mentioned"), rows ? mentionedLine(d.meetingsCount, rows) : QString()},
            {QStringLiteral("meetings"), meetings},
            {QStringLiteral("reasons"), d.reasonList.value_or(QStringList())}};
}

MomentumDetailsViewModel::MomentumDetailsViewModel(ApiContext api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
{
    // A QCoro task runs at once up to its first suspension, so the first changed() goes out before
    // a caller can connect. A view learns of the load from isLoading(), which starts as true.
    spawn(loadData(), m_api.uncaught);
}

void MomentumDetailsViewModel::reload() { spawn(loadData(), m_api.uncaught); }

QCoro::Task<> MomentumDetailsViewModel::loadData()
{
    if (m_disposed)
        co_return;
    auto alive = lifeGuard(this);
    m_isLoading = true;
    m_errorMessage.reset();
    emit changed();
    try {
        auto request = getMomentumDetails(m_api);
        std::optional<MomentumDetailsResponse> answer = co_await std::move(request);
        // The guard is tested first because m_disposed is itself a member and can't be read once
        // the object is gone.
        if (!alive || m_disposed)
            co_return;
        if (answer) {
            m_data = std::move(answer);
            m_errorMessage.reset();
        } else {
            // Unlike the item's load, a failure here drops the earlier data, so hasData() turns
            // false and content() is empty.
            m_data.reset();
            m_errorMessage = kFailed;
        }
    } catch (const std::exception &e) {
        if (!alive || m_disposed)
            co_return;
        qCWarning(lcTodayDetails).noquote() << "Error loading momentum details: " << e.what();
        m_errorMessage = QStringLiteral("Error loading momentum details: ") + QString::fromUtf8(e.what());
        m_data.reset();
    }
    m_isLoading = false;
    emit changed();
}

QVariantMap MomentumDetailsViewModel::content() const
{
    if (!m_data)
        return {};
    const MomentumDetailsResponse &d = *m_data;
    // Without a card the headline and texts are still filled, but the colour falls back to grey,
    // the icon to the up arrow, hasBar to false and the fill to 0. A card's fill is clamped: 1.3
    // is drawn as 1.0 and -0.2 as 0.0.
    const std::optional<SurgeCardData> card = SurgeCardData::fromMomentumBar(d.momentumBar);
    const std::optional<qint64> percentage = d.momentumBar ? d.momentumBar->percentage : std::nullopt;
    return {{QStringLiteral("headline"), formatPercentage(percentage) + QStringLiteral(" momentum")},
            {QStringLiteral("color"), card ? card->color : QColor(0xAEB0B7)},
            {QStringLiteral("icon"), momentumIconAsset(card ? card->icon : QStringLiteral("trending_up"))},
            {QStringLiteral("hasBar"), card.has_value()},
            {QStringLiteral("fill"), card ? std::clamp(card->fill, 0.0, 1.0) : 0.0},
            {QStringLiteral("summary"), momentumSummaryLine(d.weekStart, d.weekEnd, d.totalMeetings)},
            {QStringLiteral("evidence"), d.momentumBar ? d.momentumBar->evidence.value_or(QString()) : QString()},
            {QStringLiteral("focus"), d.keyFocusArea.value_or(QString())},
            {QStringLiteral("topics"), insight_text::normalizeMarkdown(d.keyTopicsDiscussed.value_or(QString()))}};
}

// ---- the pages ----

TodayDetailsPage::TodayDetailsPage(std::unique_ptr<TodayItemDetailsViewModel> item, Ports ports, QObject *parent)
    : QObject(parent)
    , m_item(std::move(item))
    , m_ports(std::move(ports))
{
}

// Each constructor fills one of the two pointers, and the other methods tell the kind of page by
// which one is set.
TodayDetailsPage::TodayDetailsPage(std::unique_ptr<MomentumDetailsViewModel> momentum, Ports ports, QObject *parent)
    : QObject(parent)
    , m_momentum(std::move(momentum))
    , m_ports(std::move(ports))
{
}

// The flag is raised while the model still exists, so a momentum load that resumes from here on
// stops without emitting. The item's model has no such flag and relies on its life guard.
TodayDetailsPage::~TodayDetailsPage()
{
    if (m_momentum)
        m_momentum->dispose();
}

namespace {
TodayDetailsPage::Ports pagePorts(engine::Engine &engine, AppRouter &router)
{
    // The closures may be called after the router has been destroyed; the QPointer is then null
    // and they do nothing.
    QPointer<AppRouter> routerRef(&router);
    TodayDetailsPage::Ports ports;
    ports.close = [routerRef](const QVariant &result) {
        if (routerRef)
            routerRef->pop(result);
    };
    ports.openRoute = [routerRef](const QString &path) {
        if (routerRef)
            routerRef->pushLocation(path);
    };
    ports.markdown = &markdown::MarkdownModel::of(engine);
    return ports;
}
} // namespace

TodayDetailsPage *TodayDetailsPage::createItem(engine::Engine &engine, AppRouter &router, const QString &itemUuid)
{
    const ApiContext api = apiContextOf(engine);
    auto item = std::make_unique<TodayItemDetailsViewModel>(api);
    // The load starts before the page exists. Moving the unique_ptr into the page leaves the model
    // at the same address, so the running coroutine's this stays valid.
    spawn(item->loadDetails(itemUuid), api.uncaught);
    return new TodayDetailsPage(std::move(item), pagePorts(engine, router));
}

TodayDetailsPage *TodayDetailsPage::createMomentum(engine::Engine &engine, AppRouter &router)
{
    return new TodayDetailsPage(std::make_unique<MomentumDetailsViewModel>(apiContextOf(engine)), pagePorts(engine, router));
}

QObject *TodayDetailsPage::details() const
{
    if (m_item)
        return m_item.get();
    return m_momentum.get();
}

void TodayDetailsPage::back()
{
    if (m_ports.close)
        m_ports.close(QVariant());
}

void TodayDetailsPage::deleteItem()
{
    // On the momentum page m_item is null and the call is ignored; there is no item to delete or
    // mark as done.
    if (m_item && m_ports.close)
        m_ports.close(QStringLiteral("delete"));
}

void TodayDetailsPage::markDone()
{
    if (m_item && m_ports.close)
        m_ports.close(QStringLiteral("done"));
}

void TodayDetailsPage::openMeeting(const QString &meetingId)
{
    // Encoding keeps the id a single path segment: "a/b" becomes "/meetings/a%2Fb". An empty id
    // opens nothing.
    if (m_ports.openRoute && !meetingId.isEmpty())
        m_ports.openRoute(QStringLiteral("/meetings/") + QString::fromUtf8(QUrl::toPercentEncoding(meetingId)));
}

} // namespace mirel
