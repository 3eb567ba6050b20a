#pragma once
// Method channels between the host and the logic of one engine.
//
// Each engine has one Messenger with two handler tables, one for the host side and one for the
// logic side, because host and logic each hold a channel of the same name. A call sent from one
// side is delivered to the handler of that channel name on the other side. Every delivery, and
// every reply, is queued on the event loop: calls keep their order, nothing re-enters a handler,
// and a sender never waits.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>

namespace mirel::engine {

enum class Side { Host, Logic };

struct MethodCall {
    QString method;
    QVariant arguments;
};

// The answer to one call.
struct Reply {
    enum class Kind { Success, Error, NotImplemented, MissingHandler };
    Kind kind = Kind::Success;
    QVariant value;        // Success: the result (null by default)
    QString errorCode;     // Error
    QString errorMessage;  // Error
    QVariant errorDetails; // Error

    bool isSuccess() const { return kind == Kind::Success; }
    static Reply success(QVariant v = {}) { return Reply{Kind::Success, std::move(v), {}, {}, {}}; }
    static Reply notImplemented() { return Reply{Kind::NotImplemented, {}, {}, {}, {}}; }
    static Reply missingHandler() { return Reply{Kind::MissingHandler, {}, {}, {}, {}}; }
    static Reply error(QString code, QString message = {}, QVariant details = {})
    {
        return Reply{Kind::Error, {}, std::move(code), std::move(message), std::move(details)};
    }
};

using ReplyCallback = std::function<void(const Reply &)>;

// A reply handle that answers once. A handler may answer at once or keep the handle and answer
// later; answering twice is ignored (and flagged in debug builds). A handle dropped without an
// answer answers null, so a caller waiting for a reply is never left hanging.
class MethodResult {
public:
    explicit MethodResult(ReplyCallback callback);
    ~MethodResult();
    MethodResult(const MethodResult &) = delete;
    MethodResult &operator=(const MethodResult &) = delete;

    void success(const QVariant &value = {});
    void error(const QString &code, const QString &message = {}, const QVariant &details = {});
    void notImplemented();
    bool answered() const { return m_answered; }

private:
    void answer(const Reply &reply);
    ReplyCallback m_callback;
    bool m_answered = false;
};

using MethodResultPtr = std::shared_ptr<MethodResult>;
using MethodCallHandler = std::function<void(const MethodCall &, MethodResultPtr)>;

class Messenger : public QObject {
    Q_OBJECT
public:
    explicit Messenger(QString engineName, QObject *parent = nullptr);

    const QString &engineName() const { return m_engineName; }

    // Installs (or with an empty handler removes) the handler of `channel` on `side`.
    void setHandler(Side side, const QString &channel, MethodCallHandler handler);
    bool hasHandler(Side side, const QString &channel) const;

    // Sends `call` from `from` to the other side. The delivery and the reply are queued.
    // Values that are not channel values are refused: the call is not delivered and the reply
    // is an error "invalid-argument".
    void send(Side from, const QString &channel, const MethodCall &call, ReplyCallback reply = {});

    // Number of calls sent but not yet delivered (for tests and for draining at shutdown).
    int pending() const { return m_pending; }

    // Where an exception thrown by a handler goes; the call is then answered with the error
    // "handler-failed" unless the handler answered already. Without a hook the error is logged.
    void setHandlerErrorHook(std::function<void(std::exception_ptr)> hook) { m_handlerErrorHook = std::move(hook); }

private:
    std::function<void(std::exception_ptr)> m_handlerErrorHook;
    QString m_engineName;
    QHash<QString, MethodCallHandler> m_handlers[2];
    int m_pending = 0;
};

// A named channel on one side of a messenger.
class MethodChannel {
public:
    MethodChannel(Messenger *messenger, QString name, Side side);

    const QString &name() const { return m_name; }
    Side side() const { return m_side; }
    Messenger *messenger() const { return m_messenger.data(); }

    void setMethodCallHandler(MethodCallHandler handler);
    // Sends without waiting; `reply`, when given, is called once with the answer.
    void invokeMethod(const QString &method, const QVariant &arguments = {},
                      ReplyCallback reply = {}) const;

private:
    QPointer<Messenger> m_messenger;
    QString m_name;
    Side m_side;
};

} // namespace mirel::engine
