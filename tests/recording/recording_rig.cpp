/*
 * Builds the world a recording test runs in and wires it into one RecordingContext. The parts are
 * made in order of dependence: service and folders, then the signed-in model, then the REST client
 * over the token store, then the connectivity monitor over the client. The stores are opened
 * before the context points at them. The context holds plain pointers to the rig's members, so it
 * is usable only while the rig lives.
 */
#include "recording/recording_rig.h"

#include "data/datasource/local/key_value_store.h"
#include "data/datasource/local/secret_store.h"
#include "ground/uncaught_errors.h"
#include "support/await_task.h"

#include <QDir>

namespace mirel::test {

RecordingRig::RecordingRig(bool startService)
{
    using namespace std::chrono_literals;
    if (startService && !service.start())
        qFatal("fake service did not start");
    QDir(dir.path()).mkpath(QStringLiteral("documents"));
    QDir(dir.path()).mkpath(QStringLiteral("data"));

    // The model is initialised before the user and token are saved into it, and both are in place
    // before the token store is built over it.
    model = std::make_unique<AppModel>(std::make_unique<MemoryKeyValueStore>(), std::make_unique<MemorySecretStore>());
    await(model->init());
    UserDo user;
    user.uid = QString::fromLatin1(kUserId);
    user.email = QString::fromLatin1(kUserEmail);
    await(model->saveUser(user));
    setToken(accessToken());

    // Collects errors that would otherwise have no one to report to; a test reads them from
    // `uncaught`. The sink holds `this`, so the rig must stay where it is.
    ErrorSink sink = [this](std::exception_ptr e) { uncaught << describeError(e); };
    tokens = std::make_unique<AppModelTokenStore>(*model, sink);
    cache = std::make_unique<AppCacheManager>(QDir(dir.path()).filePath(QStringLiteral("data/cache")), clock);
    const QString api = service.baseUrl().toString();
    auto config = AppConfiguration::fromValues(api, api + QStringLiteral("/health"), {},
                                               service.socketUrl().toString());
    // The online check waits up to 30 s for the fake's answer: on a loaded machine the fake (in
    // this same process) can take seconds, and a stop would read that as offline. Tests that want
    // the stop offline say so through `connectivity`, which answers at once.
    rest = std::make_unique<RestCommon>(config, *tokens, *cache, connectivity, clock,
                                        RestTimings{2000ms, 3, 30000ms, 2000ms});
    // The question goes through `rest` at the time of asking, so a test that switches
    // `connectivity` is heard on the next check.
    monitor = std::make_unique<ConnectivityMonitor>([this] { return rest->isInternetAvailableAlsoCheckResponse(); });

    stores.uploadQueue().initialize(dataDir());
    stores.sessionMetadata().initialize();
    stores.voiceNoteData().initialize();
    stores.sessionDurations().initialize();

    context.documentsRoot = documentsDir();
    context.stores = &stores;
    context.clock = &clock;
    context.rest = rest.get();
    context.appModel = model.get();
    context.analytics = &analytics;
    context.connectivity = monitor.get();
    context.uncaught = sink;
}

RecordingRig::~RecordingRig() = default;

QString RecordingRig::documentsDir() const { return QDir(dir.path()).filePath(QStringLiteral("documents")); }
QString RecordingRig::dataDir() const { return QDir(dir.path()).filePath(QStringLiteral("data")); }

void RecordingRig::setToken(const QString &access, const QString &expiresAt)
{
    AppToken t;
    t.accessToken = access;
    t.refreshToken = QStringLiteral("rec-refresh-token");
    t.accessTokenExpiresAt = expiresAt;
    t.userId = QString::fromLatin1(kUserId);
    await(model->saveAppToken(t));
}

void RecordingRig::reopenStores()
{
    // Everything is closed before anything is opened again, in the constructor's order. The folder
    // stays the same, so the stores read back what they had written.
    stores.close();
    stores.uploadQueue().initialize(dataDir());
    stores.sessionMetadata().initialize();
    stores.voiceNoteData().initialize();
    stores.sessionDurations().initialize();
}

} // namespace mirel::test
