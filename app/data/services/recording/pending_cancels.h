#pragma once
// Cancels the service has not heard yet. A recorder that could not send its cancel keeps the
// session id here; the start-up pass sends it and forgets it once the service has it.

#include <QString>
#include <QStringList>

namespace mirel {

struct RecordingContext;

namespace pending_cancels {

void keep(RecordingContext &context, const QString &sessionId);
void forget(RecordingContext &context, const QString &sessionId);
QStringList all(RecordingContext &context);

} // namespace pending_cancels
} // namespace mirel
