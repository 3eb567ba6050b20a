/*
 * Plays scripted transcript frames to WebSocket clients and records what happened on each
 * connection. The route's gate notes the upgrade in m_pending, accept() turns that note into an
 * entry of m_connections, and play() then walks the meeting's script with one timer per step.
 * m_connections and m_sockets are parallel lists that grow together and do not shrink, so an index
 * stays valid after its socket is gone. A script has to be set before the client connects: a
 * connection that finds none is not started later.
 */
#include "transcript_socket.h"

#include "fake_service.h"
#include "socket_front.h"

#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <nlohmann/json.hpp>

namespace mirel::fake {

namespace {
using OJson = nlohmann::ordered_json;
constexpr QLatin1String kInspection("/_fake/transcript-socket/connections");
QByteArray dump(const OJson &json) { return QByteArray::fromStdString(json.dump()); }
} // namespace

FakeTranscriptSocket::FakeTranscriptSocket(FakeService &service)
    : m_service(service)
{
    service.addSocketRoute(SocketRoute{
        QString::fromLatin1(kPath),
        [this](const RecordedRequest &upgrade) -> std::optional<Answer> {
            // The gate sees the upgrade's headers while accept() is given a socket, so the record
            // waits in m_pending in between. Returning none lets the handshake go on even with a
            // wrong token, which accept() then closes.
            TranscriptConnection record;
            record.meetingId = upgrade.query.queryItemValue(QStringLiteral("meeting_id"), QUrl::FullyDecoded);
            record.token = upgrade.query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
            record.contentType = upgrade.header("Content-Type");
            m_pending.append(record);
            return std::nullopt;
        },
        [this](QWebSocket *socket) { accept(socket); }});
    service.addInspection([this](const QByteArray &method, const QString &path, const QUrlQuery &,
                                 const QByteArray &) -> std::optional<Answer> {
        if (path != kInspection || method != "GET")
            return std::nullopt;
        OJson list = OJson::array();
        for (const TranscriptConnection &c : std::as_const(m_connections)) {
            OJson row{{"meeting_id", c.meetingId.toStdString()},
                      {"content_type", c.contentType.toStdString()},
                      {"accepted", c.accepted},
                      {"open", c.open}};
            // Null until the disconnected handler has stored a code.
            row["client_close_code"] = c.clientCloseCode ? OJson(*c.clientCloseCode) : OJson();
            list.push_back(row);
        }
        return Answer::json(dump(list));
    });
}

FakeTranscriptSocket::~FakeTranscriptSocket()
{
    // Disconnecting first keeps abort() from running the handler that writes to m_connections and
    // schedules a second deletion. Sockets already deleted have a null QPointer and are skipped.
    for (const QPointer<QWebSocket> &socket : std::as_const(m_sockets)) {
        if (socket) {
            socket->disconnect(this);
            socket->abort();
            delete socket.data();
        }
    }
}

std::vector<TranscriptStep> FakeTranscriptSocket::demoScript(int history, int count, std::chrono::milliseconds interval)
{
    // Each delay counts from the step before it: demoScript(10, 2, 1000 ms) gives four steps, sent
    // about 200, 1200, 2200 and 3200 ms after the connection opens.
    static const char *const speakers[] = {"Dana Reyes", "Omar Lind", "Priya Natarajan"};
    static const char *const lines[] = {
        "Let's start with the release status.",
        "The build is green; two issues are left for the desktop app.",
        "Can we ship the transcript screen this week?",
        "Yes, if the speaker editor lands by Thursday.",
        "I'll take the agenda items after this.",
    };
    std::vector<TranscriptStep> steps;
    steps.push_back({std::chrono::milliseconds(200),
                     dump(OJson{{"type", "segments_count"}, {"data", {{"total_segments", history}}}}), {}, {}});
    // Timestamps count from the moment the script is built, not from when it is played, and are
    // written in whole seconds.
    const QDateTime base = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        const QString when = base.addMSecs(interval.count() * i).toString(Qt::ISODate);
        OJson segment{{"type", "transcript_segment"},
                      {"data", {{"speaker", speakers[i % 3]}, {"text", lines[i % 5]},
                                {"timestamp", when.toStdString()}, {"completed", true}}}};
        steps.push_back({interval, dump(segment), {}, {}});
    }
    steps.push_back({interval, dump(OJson{{"type", "transcript_finished"}}), {}, {}});
    return steps;
}

int FakeTranscriptSocket::openConnections() const
{
    int n = 0;
    for (const TranscriptConnection &c : m_connections)
        n += c.open ? 1 : 0;
    return n;
}

void FakeTranscriptSocket::accept(QWebSocket *socket)
{
    // Records are matched to sockets in order of arrival, oldest first. The meeting id is then
    // read again from the socket's own URL when it is there.
    TranscriptConnection record = m_pending.isEmpty() ? TranscriptConnection{} : m_pending.takeFirst();
    const QUrlQuery query(socket->requestUrl());
    if (query.hasQueryItem(QStringLiteral("meeting_id")))
        record.meetingId = query.queryItemValue(QStringLiteral("meeting_id"), QUrl::FullyDecoded);
    record.accepted = !m_service.bearerRequired() || record.token == m_service.accessToken();
    record.open = true;
    const int index = static_cast<int>(m_connections.size());
    m_connections.append(record);
    m_sockets.append(socket);
    socket->setParent(this);
    // The entry stays in the list as history; just its state changes. deleteLater() is used
    // because the socket is still emitting this signal.
    connect(socket, &QWebSocket::disconnected, this, [this, index, socket] {
        m_connections[index].open = false;
        m_connections[index].clientCloseCode = static_cast<int>(socket->closeCode());
        socket->deleteLater();
    });
    if (!record.accepted) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Not authenticated"));
        return;
    }
    play(index, socket, 0);
}

// Schedules one step and, once it has run, the next. The end of the script leaves the connection
// open.
void FakeTranscriptSocket::play(int index, QPointer<QWebSocket> socket, std::size_t step)
{
    const auto script = m_scripts.constFind(m_connections[index].meetingId);
    if (script == m_scripts.constEnd() || step >= script->size())
        return;
    const TranscriptStep &s = (*script)[step];
    QTimer::singleShot(s.after, this, [this, index, socket, step] {
        // Much can change during the delay: the socket may be gone, and setScript() may have
        // replaced the steps, so the script is looked up again. A replaced script goes on at the
        // same step number, and ends here if it is shorter.
        if (!socket || !m_connections[index].open)
            return;
        const auto script = m_scripts.constFind(m_connections[index].meetingId);
        if (script == m_scripts.constEnd() || step >= script->size())
            return;
        const TranscriptStep &s = (*script)[step];
        // A close code outranks the frames, and a binary frame outranks text.
        if (s.closeCode) {
            socket->close(static_cast<QWebSocketProtocol::CloseCode>(*s.closeCode));
            return;
        }
        if (!s.binary.isEmpty())
            socket->sendBinaryMessage(s.binary);
        else
            socket->sendTextMessage(QString::fromUtf8(s.text));
        play(index, socket, step + 1);
    });
}

void FakeTranscriptSocket::sendText(const QByteArray &frame)
{
    // A connection refused for its token still counts as open until its close completes, hence the
    // check of both flags.
    for (int i = 0; i < m_sockets.size(); ++i)
        if (m_sockets[i] && m_connections[i].open && m_connections[i].accepted)
            m_sockets[i]->sendTextMessage(QString::fromUtf8(frame));
}

void FakeTranscriptSocket::sendBinary(const QByteArray &frame)
{
    for (int i = 0; i < m_sockets.size(); ++i)
        if (m_sockets[i] && m_connections[i].open && m_connections[i].accepted)
            m_sockets[i]->sendBinaryMessage(frame);
}

void FakeTranscriptSocket::closeAll(int code)
{
    for (int i = 0; i < m_sockets.size(); ++i)
        if (m_sockets[i] && m_connections[i].open)
            m_sockets[i]->close(static_cast<QWebSocketProtocol::CloseCode>(code));
}

void FakeTranscriptSocket::abortAll()
{
    // abort() may run the disconnected handler at once; that is harmless to this loop because the
    // handler removes nothing from either list.
    for (int i = 0; i < m_sockets.size(); ++i)
        if (m_sockets[i] && m_connections[i].open)
            m_sockets[i]->abort();
}

} // namespace mirel::fake
