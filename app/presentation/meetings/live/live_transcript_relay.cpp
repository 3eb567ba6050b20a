/*
 * Turns the callbacks of one live-transcript socket into events on the bus and calls to the page's
 * hooks. start() creates the socket with this object as its callback, and connects, messages and
 * disconnects then arrive through the onWS methods. The mounted flag gates them: once dispose() or
 * the destructor clears it, a late callback returns without effect and start() opens nothing.
 */
#include "presentation/meetings/live/live_transcript_relay.h"

#include "data/events/app_events.h"
#include "data/events/event_bus.h"

#include <QTimer>

#include <stdexcept>

namespace mirel {

LiveTranscriptRelay::LiveTranscriptRelay(EventBus &bus, RestCommon &rest, std::optional<QString> meetingId,
                                         ErrorSink uncaught, Hooks hooks)
    : m_bus(bus), m_rest(rest), m_meetingId(std::move(meetingId)), m_uncaught(std::move(uncaught)),
      m_hooks(std::move(hooks))
{
}

LiveTranscriptRelay::~LiveTranscriptRelay()
{
    // Cleared before the socket is closed, so a disconnect reported during the closing reaches
    // neither the bus nor the hooks.
    m_mounted = false;
    if (m_socket)
        m_socket->dispose();
}

void LiveTranscriptRelay::start()
{
    if (m_socket || !m_mounted)
        return;
    m_socket = std::make_unique<LiveTranscriptSocket>(*this, m_rest, m_meetingId, m_uncaught);
    spawn(m_socket->connectWebsocket(), m_uncaught);
}

void LiveTranscriptRelay::dispose()
{
    m_mounted = false;
    if (m_socket)
        m_socket->dispose();
}

WssStates LiveTranscriptRelay::state() const
{
    // Without a socket the state reads CONNECTING, so a relay not yet started does not look like a
    // lost connection.
    return m_socket ? m_socket->state() : WssStates::CONNECTING;
}

bool LiveTranscriptRelay::isWebSocketConnected() const { return m_socket && m_socket->isConnected(); }

void LiveTranscriptRelay::onWSConnected()
{
    // The socket marks itself connected only after this call returns: tell the page on the next
    // turn of the event loop, so its status line reads "Live" and not "Connecting.." until the
    // next change.
    if (m_mounted && m_hooks.changed)
        QTimer::singleShot(0, [changed = m_hooks.changed] { changed(); });
}

void LiveTranscriptRelay::onWSDisconnected(bool failed)
{
    if (!m_mounted)
        return;
    m_bus.fire(LiveCalendarTranscriptEvent(CalendarTranscriptResponse(QStringLiteral("websocket_disconnected"))));
    if (failed && m_hooks.showError)
        m_hooks.showError(QString::fromLatin1(kFailedText));
    if (m_hooks.changed)
        m_hooks.changed();
}

void LiveTranscriptRelay::onWSDataReceived(const Json &message)
{
    if (!m_mounted || !message.is_object())
        return;
    const auto typeIt = message.find("type");
    if (typeIt == message.end() || !typeIt->is_string())
        return;
    const std::string type = typeIt->get<std::string>();
    if (type == "transcript_segment") {
        // The segment's texts are optional on this socket: a missing one reads as empty.
        Json segment = message;
        // Works on a copy because the message is const: data {"speaker": null, "text": "Hi"} goes
        // on with speaker "", text "Hi" and timestamp "". A segment without a data object passes
        // unchanged.
        if (auto data = segment.find("data"); data != segment.end() && data->is_object()) {
            for (const char *key : {"speaker", "text", "timestamp"}) {
                auto value = data->find(key);
                if (value == data->end() || value->is_null())
                    (*data)[key] = "";
            }
        }
        m_bus.fire(LiveCalendarTranscriptEvent(CalendarTranscriptResponse::fromJson(segment)));
    } else if (type == "transcript_finished") {
        // The socket is closed but not deleted: this call can come from inside it, and a non-null
        // m_socket also keeps start() from connecting again.
        if (m_socket)
            m_socket->dispose();
        m_bus.fire(LiveCalendarTranscriptEvent(CalendarTranscriptResponse(QStringLiteral("transcript_finished"))));
        if (m_hooks.changed)
            m_hooks.changed();
    } else if (type == "segments_count") {
        const auto data = message.find("data");
        if (data == message.end() || !data->is_object())
            throw std::runtime_error("segments_count without a data object");
        std::optional<qint64> count;
        const auto total = data->find("total_segments");
        // Only a JSON integer counts: 12 is passed on, while "12" or 12.0 leaves the count empty
        // and the event still goes out.
        if (total != data->end() && total->is_number_integer())
            count = total->get<qint64>();
        m_bus.fire(LiveCalendarTranscriptEvent(CalendarTranscriptResponse(QStringLiteral("segments_count"), count)));
    }
}

} // namespace mirel
