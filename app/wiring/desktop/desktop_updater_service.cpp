/*
 * Polls the update feed and turns a newer release into a desktop notification. initialize()
 * resolves the feed address, sets up the repeating check and runs the first one; both routes go
 * through checkForUpdates(), which downloads and parses the feed and passes a version not yet
 * offered in this run to announce(). The notification carries the release link as its payload, so
 * handleResponse() can open the page without any stored state. Coroutines and timer callbacks hold
 * a life guard and test it after waiting, because the service may be destroyed meanwhile.
 */
#include "wiring/desktop/desktop_updater_service.h"

#include "engine/async.h"
#include "engine/engine.h"
#include "engine/facilities/notification_facility.h"
#include "engine/facilities/url_facility.h"
#include "engine/facilities/window_facility.h"
#include "wiring/desktop/appcast.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <qcoro/qcoronetworkreply.h>
#include <stdexcept>

namespace mirel {

namespace {
Q_LOGGING_CATEGORY(lcUpdater, "mirel.updater")
constexpr int kFeedTimeoutMs = 30000;
constexpr qint64 kFeedLimitBytes = 2 * 1024 * 1024;
} // namespace

// Without a notification facility nothing is connected; checks still run and report through
// checked(), but no announcement is made.
DesktopUpdaterService::DesktopUpdaterService(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_network(std::make_unique<QNetworkAccessManager>())
{
    if (m_deps.notifications)
        connect(m_deps.notifications.get(), &engine::NotificationFacility::responded, this,
                &DesktopUpdaterService::handleResponse);
}

DesktopUpdaterService::~DesktopUpdaterService() = default;

DesktopUpdaterService &DesktopUpdaterService::instance(engine::Engine &engine)
{
    // If the engine has no registered facilities, both pointers stay null: the service still reads
    // the feed, but announce() and handleResponse() return early.
    return *engine.objects().getOrCreate<DesktopUpdaterService>([&engine] {
        Dependencies deps;
        deps.clock = &engine::clockOf(engine);
        if (const auto *facilities = engine.objects().find<engine::PlatformFacilities>()) {
            deps.notifications = facilities->notifications;
            deps.urls = facilities->urls;
        }
        deps.feedSetting = [] { return qEnvironmentVariable("MIREL_UPDATE_FEED_URL"); };
        deps.runningVersion = QVersionNumber::fromString(QCoreApplication::applicationVersion());
        return std::make_unique<DesktopUpdaterService>(std::move(deps));
    });
}

QCoro::Task<> DesktopUpdaterService::initialize()
{
    if (m_initialized)
        co_return;
    auto alive = lifeGuard(this);
    try {
        // The address comes first because it throws when missing or refused, which leaves no
        // schedule behind that would have nothing to fetch.
        setFeedUrl();
        setScheduledCheckInterval(kCheckInterval);
        co_await checkForUpdates();
        if (!alive)
            co_return;
        // checkForUpdates() catches its own failures, so an unreachable feed at start-up still
        // ends here with the service initialized and the schedule running.
        m_initialized = true;
    } catch (const std::exception &e) {
        qCWarning(lcUpdater).noquote() << "Updater not started:" << e.what();
    }
}

void DesktopUpdaterService::setFeedUrl()
{
    const QString setting = m_deps.feedSetting ? m_deps.feedSetting() : QString();
    const auto address = updateFeedAddress(setting);
    if (!address)
        throw std::runtime_error(setting.trimmed().isEmpty()
                                     ? "no update feed address (MIREL_UPDATE_FEED_URL)"
                                     : "the update feed address must be https (http only on loopback)");
    m_feed = *address;
}

void DesktopUpdaterService::setScheduledCheckInterval(std::chrono::seconds interval)
{
    if (!m_deps.clock)
        throw std::runtime_error("no clock for the update schedule");
    auto alive = lifeGuard(this);
    // The guard is captured along with this, so a tick that fires after the service is gone starts
    // no check.
    m_schedule = m_deps.clock->schedule(interval, true, [this, alive] {
        if (alive)
            spawn(checkForUpdates(), {});
    });
}

QCoro::Task<> DesktopUpdaterService::checkForUpdates()
{
    // A check that is still waiting for the feed covers the one asked now.
    if (m_checking || m_feed.isEmpty())
        co_return;
    m_checking = true;
    auto alive = lifeGuard(this);
    bool ok = false;
    std::optional<AppcastItem> update;
    try {
        QNetworkRequest request(m_feed);
        request.setTransferTimeout(kFeedTimeoutMs);
        // Redirects are followed, but not from https down to http, so the transport stays at least
        // as strong as the configured address.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = m_network->get(request);
        co_await reply;
        // The reply is released with deleteLater() on all ways out of the block, including
        // exceptions, since Qt may still be delivering its signals at this point.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) { r->deleteLater(); });
        if (!alive)
            co_return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A request that never got an HTTP answer has no status attribute, which reads as 0 and so
        // fails the range test as well.
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
            throw std::runtime_error(QStringLiteral("the feed answered %1 %2").arg(status).arg(reply->errorString()).toStdString());
        // Reading one byte past the limit tells a feed of exactly 2097152 bytes, which is
        // accepted, from a longer one, which gives 2097153 bytes here and is refused.
        const QByteArray body = reply->read(kFeedLimitBytes + 1);
        if (body.size() > kFeedLimitBytes)
            throw std::runtime_error("the feed is larger than 2 MiB");
        update = newestUpdate(parseAppcast(body), m_deps.runningVersion);
        ok = true;
    } catch (const std::exception &e) {
        qCWarning(lcUpdater).noquote() << "Update check failed:" << e.what();
    }
    // Cleared before the announcement, so waiting for the notification does not block the next
    // check.
    m_checking = false;
    if (update && !m_announced.contains(update->versionText)) {
        // Recorded before the wait, so a check that runs meanwhile does not offer the same version
        // again. A notification that fails to post is therefore not retried in this run.
        m_announced.insert(update->versionText);
        qCInfo(lcUpdater).noquote() << "Update available:" << update->versionText;
        co_await announce(update->versionText, update->link);
        if (!alive)
            co_return;
    }
    emit checked(ok);
}

QCoro::Task<> DesktopUpdaterService::announce(QString versionText, QUrl link)
{
    if (!m_deps.notifications)
        co_return;
    engine::NotificationRequest request;
    request.id = kNotificationId;
    request.title = QStringLiteral("Mirel %1 is available").arg(versionText);
    request.body = QStringLiteral("A new version is ready to download.");
    request.sound = true;
    request.actions = {{kDownloadAction, QStringLiteral("Download")}};
    request.payload = link.toString(QUrl::FullyEncoded);
    try {
        auto task = m_deps.notifications->show(std::move(request));
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCWarning(lcUpdater).noquote() << "Update notification failed:" << e.what();
    }
}

void DesktopUpdaterService::handleResponse(const engine::NotificationResponse &response)
{
    if (response.id != kNotificationId)
        return;
    // An empty action id stands for a click on the notification itself and counts like the
    // Download button; other actions are ignored.
    if (response.actionId != kDownloadAction && !response.actionId.isEmpty())
        return;
    // The payload names the offered page; it is opened only when it is still an https link.
    const QUrl link(response.payload, QUrl::StrictMode);
    if (!link.isValid() || link.scheme() != u"https" || !m_deps.urls)
        return;
    m_deps.urls->openUrl(link);
}

} // namespace mirel
