#pragma once
// Awaiting the answer to one channel call from a coroutine:
//
//     const engine::Reply reply = co_await engine::invokeAndWait(channel, QStringLiteral("show"), args);
//
// Every call is answered once (a handler that drops its handle answers null). A channel without a
// messenger answers "missing handler"; a messenger destroyed before answering ends the wait with
// the error "no-reply".

#include "engine/method_channel.h"

#include <qcoro/qcorotask.h>

namespace mirel::engine {

QCoro::Task<Reply> invokeAndWait(const MethodChannel &channel, QString method, QVariant arguments = {});

} // namespace mirel::engine
