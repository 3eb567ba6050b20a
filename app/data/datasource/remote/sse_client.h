#pragma once
// The chat answer stream. One question goes out as a POST on the chat root; the answer is a
// long-running body of lines, each a bare JSON object, read as it arrives:
//
//   {"answer": "<next piece of the answer>"}        -> SseEvent::answer
//   {"progress": "<short status phrase>"}           -> SseEvent::progress  (when no "answer")
//   {"actionable": ["<follow-up>", ...]}            -> SseEvent::actionable (when neither)
//
// then exactly one terminal event: done when the body ended, error when the request failed
// ("Server returned <status>" for a status other than 200, "Connection timed out" when no head
// came within the head limit, else the failure's text). The stream closes right after it.
//
//   SseClient client(config, tokens, clock);
//   auto stream = client.connect(request, ChatType::mirel);
//   QObject::connect(stream.get(), &SseStream::received, ...);   // events in body order
//   client.disconnect();                                           // nothing more arrives
//
// Lines end at LF, CR or CRLF (also when CR and LF come in different pieces); the body is decoded
// as UTF-8 with its state kept across pieces. A blank line is ignored, a line that does not
// decode or has a mistyped value is skipped with a debug line, a line with none of the three keys
// is ignored silently.

#include "data/network/token_store.h"
#include "engine/clock.h"
#include "ground/config/app_configuration.h"
#include "ground/records/chat_models.h"
#include "ground/records/chat_type.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace mirel {

struct SseEvent {
    enum class Kind { answer, progress, actionable, error, done };
    Kind kind = Kind::done;
    QString text;      // answer: the piece; progress: the phrase; error: the failure's text
    QStringList items; // actionable: the follow-up questions

    static SseEvent answer(QString t) { return {Kind::answer, std::move(t), {}}; }
    static SseEvent progress(QString t) { return {Kind::progress, std::move(t), {}}; }
    static SseEvent actionable(QStringList i) { return {Kind::actionable, {}, std::move(i)}; }
    static SseEvent error(QString t) { return {Kind::error, std::move(t), {}}; }
    static SseEvent done() { return {Kind::done, {}, {}}; }
    bool isTerminal() const { return kind == Kind::error || kind == Kind::done; }
    friend bool operator==(const SseEvent &, const SseEvent &) = default;
};

// The wire form of one event, as `mirel-api chatStream` prints it: {"answer": ...},
// {"progress": ...}, {"actionable": [...]}, {"error": "..."} or {"done": true}.
Json sseEventJson(const SseEvent &event);

// The event stream of one question. `received` delivers the events, `closed` follows the
// terminal event or a disconnect; nothing is delivered after it.
class SseStream final : public QObject {
    Q_OBJECT
public:
    bool isClosed() const { return m_closed; }

signals:
    void received(const mirel::SseEvent &event);
    void closed();

private:
    friend class SseClient;
    bool m_closed = false;
};

class SseClient final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHeadLimit{30000};

    SseClient(AppConfiguration config, TokenStore &tokens, Clock &clock,
              std::chrono::milliseconds headLimit = kHeadLimit, QObject *parent = nullptr);
    ~SseClient() override;

    // Starts the question in the background and answers its event stream at once.
    std::shared_ptr<SseStream> connect(const ChatMeetingRequestModel &request, ChatType chatType);
    // Ends the current question: aborts the transfer, closes the stream without a terminal event.
    // Safe at any time and more than once.
    void disconnect();

    // The address a question of `chatType` goes to.
    QUrl streamUrl(ChatType chatType) const;
    // One line of the body: the event it gives, if any (blank lines and lines without any of the
    // keys give none); a malformed line gives none and sets `failure`.
    static std::optional<SseEvent> decodeLine(const QString &line, QString *failure);

private:
    void onHead();
    void onData();
    void onFinished();
    void onHeadTimeout();
    void takeLines(const QString &text, bool atEnd);
    void onLine(const QString &line);
    void emitEvent(const SseEvent &event);
    void finalize();
    void dropHeadTimer();

    AppConfiguration m_config;
    TokenStore &m_tokens;
    Clock &m_clock;
    std::chrono::milliseconds m_headLimit;
    std::shared_ptr<SseStream> m_controller;
    std::unique_ptr<QNetworkAccessManager> m_client;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<ClockTimer> m_headTimer;
    QStringDecoder m_decoder;
    QString m_pending;       // the unfinished line
    bool m_afterCR = false;  // the last piece ended with CR: a leading LF belongs to it
    bool m_headSeen = false;
};

} // namespace mirel

Q_DECLARE_METATYPE(mirel::SseEvent)
