#include "data/services/recording/pending_cancels.h"

// Placeholder until the store lands; keeps nothing.
namespace mirel::pending_cancels {

void keep(RecordingContext &, const QString &) {}
void forget(RecordingContext &, const QString &) {}
QStringList all(RecordingContext &) { return {}; }

} // namespace mirel::pending_cancels
