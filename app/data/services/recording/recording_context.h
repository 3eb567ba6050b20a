#pragma once
// What every part of a recording works with — the documents folder, the four recording stores,
// the clock, the REST client, the app model, analytics, the connectivity monitor, the event bus —
// gathered in one object, so the recorder, the socket, the archive and the session logs can be
// built by the app, a command-line tool or a test alike.
//
//   RecordingContext &context = RecordingContext::of(engine);   // the engine's, filled from it
//   context.documentsPath(u"Mirel Recordings"_s);
//
// Fields that a tool or a test leaves null are optional where their users say so (analytics and
// the event bus may be null; stores, clock and REST client may not). `writeGate` is a test seam
// asked before each piece of a write: an error text fails that write. The app leaves it empty.

#include "engine/async.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

namespace mirel {

namespace engine {
class Engine;
class RecorderFacility;
}
class AudioInterruptionService;
class LocalNotificationHandler;
class LogUploadPass;
class AppAnalytics;
class AppModel;
class Clock;
class ConnectivityMonitor;
class EventBus;
class RecordingStores;
class RestCommon;

// Where a write happens, for the write gate.
enum class WriteSite { chunkFile, tailFile, archiveAppend, wavFile, logFile };

using WriteGate = std::function<std::optional<QString>(WriteSite site, qint64 bytes)>;

// Session ids become parts of file names (chunk files, partials, session logs): only letters,
// digits, "_" and "-", 1 to 64 of them, are used.
bool isPlainSessionId(QStringView id);

struct RecordingContext {
    QString documentsRoot;
    RecordingStores *stores = nullptr;
    Clock *clock = nullptr;
    RestCommon *rest = nullptr;
    AppModel *appModel = nullptr;
    AppAnalytics *analytics = nullptr;
    ConnectivityMonitor *connectivity = nullptr;
    EventBus *bus = nullptr;
    WriteGate writeGate;
    ErrorSink uncaught;
    // A new microphone for each recorder controller; none means no microphone at all.
    std::function<std::shared_ptr<engine::RecorderFacility>()> makeRecorder;
    // Where the audio-interruption callbacks of the current recorder go; may be null.
    AudioInterruptionService *interruptions = nullptr;
    // The recording notifications; null posts none.
    LocalNotificationHandler *notifications = nullptr;

    // The session-log upload pass under way, if any (one at a time; see RecordingLogService).
    std::shared_ptr<LogUploadPass> logUploadPass;
    // Held only here: work that waits (the log upload's retries) keeps a weak copy and stops
    // once the context, and the engine with it, is gone.
    std::shared_ptr<const bool> life = std::make_shared<const bool>(true);

    // `relative` under the documents folder.
    QString documentsPath(const QString &relative) const;
    // The error text the gate gives for a write of `bytes` at `site`, if any.
    std::optional<QString> gate(WriteSite site, qint64 bytes) const;

    // The engine's context, made on first use from the engine's objects (the user's documents
    // folder; the stores, REST client, app model, analytics, connectivity monitor and event bus
    // the engine holds). Made after start-up has put the REST client in the engine's registry.
    static RecordingContext &of(engine::Engine &engine);
};

} // namespace mirel
