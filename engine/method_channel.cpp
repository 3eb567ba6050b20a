/*
 * Moves calls between the two sides of a messenger by posting each one to the event loop and
 * looking up the receiving handler only on delivery. The handler gets a shared result handle, and
 * its answer is posted back the same way, so neither side runs inside the other's call stack.
 * Values are checked in both directions: arguments before posting, a successful result before it
 * returns. A channel object holds no handlers itself; it adds its name and side to requests made
 * to the messenger.
 */
#include "engine/method_channel.h"

#include "engine/channel_value.h"

#include <QDebug>
#include <QMetaObject>

namespace mirel::engine {

MethodResult::MethodResult(ReplyCallback callback)
    : m_callback(std::move(callback))
{
}

MethodResult::~MethodResult()
{
    // The handle is shared, so this runs when the last copy goes, which may be long after the
    // handler returned.
    if (!m_answered)
        answer(Reply::success());
}

void MethodResult::success(const QVariant &value) { answer(Reply::success(value)); }

void MethodResult::error(const QString &code, const QString &message, const QVariant &details)
{
    answer(Reply::error(code, message, details));
}

void MethodResult::notImplemented() { answer(Reply::notImplemented()); }

void MethodResult::answer(const Reply &reply)
{
    if (m_answered) {
        qWarning("[Mirel] a method call was answered twice; the second answer is dropped");
        return;
    }
    // Set before the callback runs, so a callback that leads back here finds the call already
    // answered.
    m_answered = true;
    if (m_callback)
        m_callback(reply);
}

Messenger::Messenger(QString engineName, QObject *parent)
    : QObject(parent)
    , m_engineName(std::move(engineName))
{
}

void Messenger::setHandler(Side side, const QString &channel, MethodCallHandler handler)
{
    auto &table = m_handlers[static_cast<int>(side)];
    // Removing the entry, rather than storing an empty function, lets hasHandler be a plain key
    // lookup.
    if (handler)
        table.insert(channel, std::move(handler));
    else
        table.remove(channel);
}

bool Messenger::hasHandler(Side side, const QString &channel) const
{
    return m_handlers[static_cast<int>(side)].contains(channel);
}

void Messenger::send(Side from, const QString &channel, const MethodCall &call, ReplyCallback reply)
{
    QPointer<Messenger> self(this);
    // Replies travel through the event loop too, and only while the messenger lives.
    auto queuedReply = [self, reply](const Reply &r) {
        if (!reply)
            return;
        QMetaObject::invokeMethod(
            self.data(), [self, reply, r] { if (self) reply(r); }, Qt::QueuedConnection);
    };

    QString why;
    if (!isChannelValue(call.arguments, &why)) {
        qWarning().noquote() << "[Mirel] refused a call of" << call.method << "on" << channel
                             << "with a value that is not plain data:" << why;
        // Even a refusal is queued, so the sender's callback does not run inside send. The call
        // was not counted in m_pending yet.
        queuedReply(Reply::error(QStringLiteral("invalid-argument"), why));
        return;
    }

    const Side to = from == Side::Host ? Side::Logic : Side::Host;
    ++m_pending;
    QMetaObject::invokeMethod(
        this,
        [this, to, channel, call, queuedReply] {
            --m_pending;
            // Looked up at delivery, so a handler installed after the send still receives the
            // call. The copy stays valid if the handler replaces or removes itself while running.
            const auto handler = m_handlers[static_cast<int>(to)].value(channel);
            if (!handler) {
                queuedReply(Reply::missingHandler());
                return;
            }
            auto result = std::make_shared<MethodResult>([queuedReply](const Reply &r) {
                QString why;
                // A refused value becomes an error reply, so the caller still gets one answer.
                if (r.kind == Reply::Kind::Success && !isChannelValue(r.value, &why)) {
                    qWarning().noquote() << "[Mirel] refused a reply that is not plain data:" << why;
                    queuedReply(Reply::error(QStringLiteral("invalid-result"), why));
                    return;
                }
                queuedReply(r);
            });
            try {
                handler(call, result);
            } catch (...) {
                // A handler may answer and then throw; its first answer stands.
                if (!result->answered())
                    result->error(QStringLiteral("handler-failed"));
                if (m_handlerErrorHook)
                    m_handlerErrorHook(std::current_exception());
                else
                    qWarning().noquote() << "[Mirel] a handler of" << channel << "failed";
            }
        },
        Qt::QueuedConnection);
}

MethodChannel::MethodChannel(Messenger *messenger, QString name, Side side)
    : m_messenger(messenger)
    , m_name(std::move(name))
    , m_side(side)
{
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    // The pointer is null once the messenger is destroyed; its handler tables went with it.
    if (m_messenger)
        m_messenger->setHandler(m_side, m_name, std::move(handler));
}

void MethodChannel::invokeMethod(const QString &method, const QVariant &arguments,
                                 ReplyCallback reply) const
{
    if (m_messenger)
        m_messenger->send(m_side, m_name, MethodCall{method, arguments}, std::move(reply));
}

} // namespace mirel::engine
