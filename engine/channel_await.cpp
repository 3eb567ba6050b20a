#include "engine/channel_await.h"

#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include <memory>
#include <optional>

namespace mirel::engine {

QCoro::Task<Reply> invokeAndWait(const MethodChannel &channel, QString method, QVariant arguments)
{
    if (!channel.messenger())
        co_return Reply::missingHandler();
    // The reply lands in `answer`; the future only says it came. A messenger destroyed before
    // answering drops the promise, which finishes the future with no answer.
    auto answer = std::make_shared<std::optional<Reply>>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    channel.invokeMethod(method, arguments, [answer, promise](const Reply &reply) {
        *answer = reply;
        promise->finish();
    });
    co_await future;
    co_return answer->value_or(Reply::error(QStringLiteral("no-reply"), QStringLiteral("no answer came")));
}

} // namespace mirel::engine
