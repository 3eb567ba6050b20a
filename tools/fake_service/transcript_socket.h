#pragma once
// The fake service's live-transcript socket, at socketUrl() + "/meetings/transcript/ws".
//
// Every upgrade is accepted and recorded (meeting_id, the token, the Content-Type header). With
// the service's bearer check on, a token other than the current access token is closed with 1008
// right after the handshake. Otherwise the connection plays the script set for its meeting (none:
// it stays silent): each step waits its delay, then sends its text (or binary) frame, or closes
// with its code. Tests also push frames to every open connection by hand.
//
// Inspection (no bearer check): GET /_fake/transcript-socket/connections lists each connection's
// meeting id, Content-Type, whether the token was accepted, and the close code the client sent;
// never the token.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

class QWebSocket;

namespace mirel::fake {

class FakeService;
struct RecordedRequest;
struct Answer;

struct TranscriptStep {
    std::chrono::milliseconds after{0};
    QByteArray text;                 // a text frame
    QByteArray binary;               // else a binary frame when not empty
    std::optional<int> closeCode;    // else close the connection with this code
};

struct TranscriptConnection {
    QString meetingId;
    QString token;          // in-process only
    QByteArray contentType;
    bool accepted = false;
    bool open = false;
    std::optional<int> clientCloseCode;   // what the client sent when it closed
};

class FakeTranscriptSocket : public QObject {
public:
    static constexpr const char *kPath = "/meetings/transcript/ws";

    explicit FakeTranscriptSocket(FakeService &service);
    ~FakeTranscriptSocket() override;

    void setScript(const QString &meetingId, std::vector<TranscriptStep> steps) { m_scripts[meetingId] = std::move(steps); }
    // "segments_count" (`history`), `count` segments `interval` apart, then "transcript_finished".
    static std::vector<TranscriptStep> demoScript(int history, int count, std::chrono::milliseconds interval);

    void sendText(const QByteArray &frame);
    void sendBinary(const QByteArray &frame);
    void closeAll(int code);
    // Drops every open connection without a close frame (the client sees an error).
    void abortAll();

    const QList<TranscriptConnection> &connections() const { return m_connections; }
    int openConnections() const;

private:
    void accept(QWebSocket *socket);
    void play(int index, QPointer<QWebSocket> socket, std::size_t step);

    FakeService &m_service;
    QHash<QString, std::vector<TranscriptStep>> m_scripts;
    QList<TranscriptConnection> m_connections;
    QList<QPointer<QWebSocket>> m_sockets;
    QList<TranscriptConnection> m_pending;   // upgrades seen by the gate, not yet open
};

} // namespace mirel::fake
