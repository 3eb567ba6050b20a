#pragma once
// What both live screens do with their live-transcript socket: own one connection while the
// screen is shown and turn its messages into LiveCalendarTranscriptEvents on the event bus.
//
//   "transcript_segment"   the whole message read as a CalendarTranscriptResponse
//   "segments_count"       type and data.total_segments (none when absent); no data object:
//                          dropped to the uncaught-error sink
//   "transcript_finished"  the socket is disposed first, then the type alone is published
//   anything else          nothing
//   (socket gone)          "websocket_disconnected" while shown; a failure also shows the error
//                          snack "Websocket Connection failed"
//
// After dispose (the screen left) nothing is published and no snack is shown.

#include "data/datasource/remote/live_transcript_socket.h"
#include "engine/async.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace mirel {

class EventBus;
class RestCommon;

class LiveTranscriptRelay final : public IWebSocketCallback {
public:
    static constexpr const char *kFailedText = "Websocket Connection failed";

    struct Hooks {
        std::function<void()> changed;                       // the connection state changed
        std::function<void(const QString &)> showError;      // the error snack
    };

    LiveTranscriptRelay(EventBus &bus, RestCommon &rest, std::optional<QString> meetingId, ErrorSink uncaught,
                        Hooks hooks);
    ~LiveTranscriptRelay() override;

    // Creates the connection and starts it without waiting (once).
    void start();
    // The screen left: closes the socket; nothing is published from now on.
    void dispose();

    WssStates state() const;
    bool isWebSocketConnected() const;
    LiveTranscriptSocket *socket() const { return m_socket.get(); }

    void onWSConnected() override;
    void onWSDisconnected(bool failed) override;
    void onWSDataReceived(const Json &message) override;

private:
    EventBus &m_bus;
    RestCommon &m_rest;
    std::optional<QString> m_meetingId;
    ErrorSink m_uncaught;
    Hooks m_hooks;
    bool m_mounted = true;
    std::unique_ptr<LiveTranscriptSocket> m_socket;
};

} // namespace mirel
