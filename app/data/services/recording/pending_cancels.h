#pragma once
// Cancels the service has not heard yet. A recorder that could not send its cancel keeps the
// session id here; the start-up pass sends it and forgets it once the service has it.
//
// Kept in the box "pending_cancels" of the context's box store (key: the session id, value: the
// time it was kept, epoch ms as CBOR). Only plain session ids are kept or listed. Failures are
// printed and never thrown. The wipe of pending recording data empties the box.

#include <QString>
#include <QStringList>

namespace mirel {

struct RecordingContext;

namespace pending_cancels {

inline constexpr const char *kBoxName = "pending_cancels";

void keep(RecordingContext &context, const QString &sessionId);
void forget(RecordingContext &context, const QString &sessionId);
// The kept ids, sorted.
QStringList all(RecordingContext &context);

} // namespace pending_cancels
} // namespace mirel
