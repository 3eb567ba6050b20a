#pragma once
// The updater on Linux: it reads the update feed (appcast.h) once at start-up and every hour
// after, and when the feed offers a newer version for Linux it posts one notification per new
// version per run, "Mirel <version> is available", whose "Download" action (or a click on it)
// opens the release's https page in the browser. It never downloads or installs anything; a
// failed check is logged and the next hourly check tries again.
//
// initialize() sets the feed address (configuration MIREL_UPDATE_FEED_URL: https, or http on
// loopback), the hourly schedule and an immediate check; its flag is set only when that set-up
// succeeds, so a later call after a failed set-up (no feed address) tries again.

#include "engine/clock.h"

#include <QObject>
#include <QSet>
#include <QUrl>
#include <QVersionNumber>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace mirel {

namespace engine {
class Engine;
class NotificationFacility;
class UrlFacility;
struct NotificationResponse;
} // namespace engine

class DesktopUpdaterService : public QObject {
    Q_OBJECT
public:
    static constexpr int kNotificationId = 1003;
    static constexpr std::chrono::seconds kCheckInterval{3600};
    static inline const QString kDownloadAction = QStringLiteral("DOWNLOAD");

    struct Dependencies {
        Clock *clock = nullptr;
        std::shared_ptr<engine::NotificationFacility> notifications;   // none: nothing is announced
        std::shared_ptr<engine::UrlFacility> urls;
        // The configured feed address text, read at each initialize().
        std::function<QString()> feedSetting;
        QVersionNumber runningVersion;
    };

    explicit DesktopUpdaterService(Dependencies dependencies, QObject *parent = nullptr);
    ~DesktopUpdaterService() override;

    // The main engine's, made on first use from its clock and facilities, the environment and
    // the application's version.
    static DesktopUpdaterService &instance(engine::Engine &engine);

    QCoro::Task<> initialize();
    bool isInitialized() const { return m_initialized; }

    // One check now. Never throws: failures are logged.
    QCoro::Task<> checkForUpdates();

    QUrl feedUrl() const { return m_feed; }
    bool isScheduled() const { return m_schedule != nullptr; }

signals:
    // After each check, whether it read the feed.
    void checked(bool ok);

private:
    void setFeedUrl();
    void setScheduledCheckInterval(std::chrono::seconds interval);
    QCoro::Task<> announce(QString versionText, QUrl link);
    void handleResponse(const engine::NotificationResponse &response);

    Dependencies m_deps;
    std::unique_ptr<QNetworkAccessManager> m_network;
    bool m_initialized = false;
    bool m_checking = false;
    QUrl m_feed;
    std::unique_ptr<ClockTimer> m_schedule;
    QSet<QString> m_announced;
};

} // namespace mirel
