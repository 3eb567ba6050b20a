#pragma once
// The fake service's recording upload socket, at socketUrl() + "/audio/stream/ws".
//
// Each upgrade names its session in the query ("session_id"), may ask to create it
// ("type=create") and carries the access token ("token", checked only while the service's bearer
// check is on: 401 at the upgrade when it is not the current access token). Once open, the fake
// speaks first:
//   create, unknown id        {"type":"session_created","session_id":<id, or the replacement id>}
//   create, known id          the knownSessionCreateReply: "session_resumed" (default) or
//                             "session_created" with the session's id, or "error" and a close
//   no type, known id         {"type":"session_resumed","session_id":<id>}
//   no type and unknown id,   {"type":"error"}, then the fake closes the connection
//   or no session_id
// A replaced id stays known under the original one too. Then the client's text frames:
//   data    base64 decoded strictly (else {"type":"error"}); the first copy per chunk id is kept,
//           repeats are counted and compared; acked {"type":"chunk_received","chunk_id":<id>}
//   pause   counted
//   cancel  the session's audio dropped; {"type":"session_cancelled"}
//   end     the raw text kept; {"type":"session_ended"}
// A session's audio is its distinct chunks ordered by the integer after the chunk id's last "_"
// (ties, and ids without a number, by first arrival).
//
// Faults (setFaults, or POST /_fake/upload-socket/faults with any of the keys below, merged into
// the current ones; DELETE clears them): ackDelayMs, withholdAcks, closeAfterDataFrames (a
// connection is closed when its Nth data frame arrives, before the ack; the frame is kept),
// refuseOpens (the next K upgrades answer 503), refuseOpensForMs (upgrades answer 503 for that
// long from now), silentOpens (the next K connections are accepted and never spoken to: their
// frames are listed but neither kept nor answered), replacementSessionId (the next creation of an
// unknown session answers this id instead), knownSessionCreateReply, closeAllNow (once, at once).
//
// Inspection (no bearer check, loopback only; never the audio or the token):
//   GET /_fake/upload-socket/frames          every client frame in arrival order
//   GET /_fake/upload-socket/sessions/<id>   connections, chunks in assembled order, pauses,
//                                            cancelled, ends
//   GET /_fake/upload-socket/sessions/<id>/audio   the assembled bytes (application/octet-stream)

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QWebSocket;

namespace mirel::fake {

class FakeService;
struct RecordedRequest;
struct Answer;

struct UploadSocketFaults {
    int ackDelayMs = 0;
    bool withholdAcks = false;
    int closeAfterDataFrames = 0;   // 0: never
    int refuseOpens = 0;            // upgrades still to refuse
    int refuseOpensForMs = 0;       // from setFaults on
    int silentOpens = 0;            // connections still to leave unanswered
    QString replacementSessionId;   // empty: none
    QString knownSessionCreateReply = QStringLiteral("session_resumed");
};

// One client frame. sessionId and chunkId are the frame's "id" and "chunk_id" as sent.
struct UploadSocketFrame {
    int index = 0;
    int connection = 0;
    QDateTime time;
    QString type;                   // empty when the frame was not a JSON object with a "type"
    QString sessionId;
    QString chunkId;
    std::optional<qint64> bytes;    // data frames: the decoded size
    QByteArray sha256;              // data frames: hex
    bool repeat = false;            // a chunk id seen before on the session
    std::optional<bool> sameAsFirst; // repeats: same bytes as the kept copy
};

struct UploadSocketConnection {
    int index = 0;
    QString sessionId;              // as asked in the query
    QString query;                  // the query as sent, the token's value shown as "<token>"
    int status = 101;               // 101 opened; 503 or 401 refused at the upgrade
    bool silent = false;
    bool closedByFake = false;
    bool open = false;
    QString answer;                 // the first message's type; empty when none
};

struct UploadSocketChunk {
    QString chunkId;
    QByteArray data;                // the first copy
    int arrivals = 0;
};

struct UploadSocketSession {
    QString id;
    QList<UploadSocketConnection> connections; // every upgrade that named the id (or its alias)
    QList<UploadSocketChunk> chunks;           // assembled order
    int pauses = 0;
    bool cancelled = false;
    QList<QByteArray> ends;                    // raw texts
};

class FakeUploadSocket : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kPath = "/audio/stream/ws";

    // Joins `service`: its socket route and its inspection routes.
    explicit FakeUploadSocket(FakeService &service);
    ~FakeUploadSocket() override;

    void setFaults(const UploadSocketFaults &faults);
    void clearFaults() { setFaults({}); }
    UploadSocketFaults faults() const;
    void closeAllNow();

    QList<UploadSocketFrame> frames() const { return m_frames; }
    std::optional<UploadSocketSession> session(const QString &id) const;
    QByteArray audio(const QString &id) const;
    int openConnections() const;
    void clear();   // sessions, frames and connections forgotten; open connections closed

    QByteArray framesJson() const;
    QByteArray sessionJson(const QString &id) const;   // empty when unknown

signals:
    void frameArrived(const mirel::fake::UploadSocketFrame &frame);
    void connectionOpened(int connection);
    void connectionClosed(int connection);

private:
    struct Chunk {
        QByteArray data;
        int arrivals = 0;
        int firstArrival = 0;
    };
    struct Session {
        QHash<QString, Chunk> chunks;
        int pauses = 0;
        bool cancelled = false;
        QList<QByteArray> ends;
    };
    struct Live {
        QWebSocket *socket = nullptr;
        int connection = 0;
        QString sessionId;   // resolved; empty until the fake answered with a session
        int dataFrames = 0;
    };

    std::optional<Answer> gate(const RecordedRequest &upgrade);
    void accept(QWebSocket *socket);
    void onText(int connection, const QString &text);
    void send(int connection, const QByteArray &json);
    void closeByFake(int connection);
    QString resolve(const QString &id) const;
    std::optional<Answer> inspect(const QByteArray &method, const QString &path, const QByteArray &body);
    std::optional<QString> applyFaultsJson(const QByteArray &body);
    QList<UploadSocketChunk> assembled(const Session &session) const;

    FakeService &m_service;
    UploadSocketFaults m_faults;
    QDeadlineTimer m_refuseUntil;
    QHash<QString, Session> m_sessions;
    QHash<QString, QString> m_aliases;   // original id -> replacement id
    QList<UploadSocketConnection> m_connections;
    QHash<int, Live> m_live;
    QList<UploadSocketFrame> m_frames;
    int m_chunkArrivals = 0;
};

} // namespace mirel::fake
