/*
 * Gathers the services a recording works with into one context per engine, and holds small rules
 * its users share: which session ids are accepted, where a relative path lands and what a write
 * gate answers. The services are reached through the engine; the REST client is only looked up, so
 * it can be absent. The microphone is not opened here: the context keeps a function that makes a
 * recorder on request.
 */
#include "data/services/recording/recording_context.h"

#include "ground/analytics/app_analytics.h"
#include "ground/uncaught_errors.h"
#include "data/datasource/local/app_model.h"
#include "data/datasource/local/recording_stores.h"
#include "data/events/event_bus.h"
#include "data/services/recording/connectivity_monitor.h"
#include "data/services/audio_interruption_service.h"
#include "data/services/local_notification_handler.h"
#include "engine/facilities/recorder_facility.h"
#include "engine/engine.h"
#include "data/network/rest_common.h"

#include <QDir>
#include <QStandardPaths>

namespace mirel {

bool isPlainSessionId(QStringView id)
{
    if (id.isEmpty() || id.size() > 64)
        return false;
    // Compared by ASCII ranges, as QChar's own letter test would let through letters such as é.
    // Dots and slashes fail as well, so "a/b" and ".." are refused.
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
                           || u == u'_' || u == u'-';
        if (!plain)
            return false;
    }
    return true;
}

QString RecordingContext::documentsPath(const QString &relative) const
{
    return QDir(documentsRoot).filePath(relative);
}

std::optional<QString> RecordingContext::gate(WriteSite site, qint64 bytes) const
{
    // of() installs no gate, so until one is set the answer is nullopt for any site and size.
    return writeGate ? writeGate(site, bytes) : std::nullopt;
}

RecordingContext &RecordingContext::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<RecordingContext>([&engine] {
        auto context = std::make_unique<RecordingContext>();
        context->documentsRoot = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        context->stores = &RecordingStores::of(engine);
        context->clock = &engine::clockOf(engine);
        context->rest = engine.objects().find<RestCommon>();
        context->appModel = &AppModel::of(engine);
        context->analytics = &AppAnalytics::of(engine);
        context->connectivity = &ConnectivityMonitor::of(engine);
        context->bus = &EventBus::of(engine);
        context->uncaught = uncaughtErrorSink(engine);
        context->interruptions = &AudioInterruptionService::of(engine);
        context->notifications = &LocalNotificationHandler::of(engine);
        // The microphone: MIREL_RECORDER_INPUT ("pulse", "pulse:<source>", "wav:<file>"), by
        // default the sound server's default source. A bad text is reported when recording starts.
        Clock *clock = context->clock;
        const QString input = qEnvironmentVariable("MIREL_RECORDER_INPUT", QStringLiteral("pulse"));
        // Clock pointer and input text are captured by value, because the function outlives this
        // scope. The variable was read once, so changing it later does not affect this context. A
        // failure comes back as a null recorder, which the caller has to check.
        context->makeRecorder = [clock, input]() -> std::shared_ptr<engine::RecorderFacility> {
            try {
                return engine::makeRecorderFacility(input, *clock);
            } catch (const std::exception &e) {
                qWarning().noquote() << "MIREL_RECORDER_INPUT:" << e.what();
                return nullptr;
            }
        };
        return context;
    });
}

} // namespace mirel
