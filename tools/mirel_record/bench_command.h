#pragma once
// mirel-record bench: what a recording costs, through the real recorder controller against the
// configured service.
//
//   mirel-record bench [--input pulse[:<source>] | wav:<file>] [--minutes <m>] [--pace <x>]
//                      [--withheld-minutes <m>]
//
// Without --input a generated tone (24 kHz mono 16-bit WAV in a temporary folder) is the
// microphone, played at --pace times real time (default 1; a pulse input is always real time).
// Two recordings run one after the other, each stopped at its end:
//   1. --minutes (default 1) with acknowledgements flowing: CPU seconds per recorded minute,
//      resident memory after each chunk file and the peak, and its growth per recorded minute
//      from the second chunk on (the first one makes the buffers the others reuse);
//   2. --withheld-minutes (default 1; 0 skips it) with the service withholding acknowledgements
//      (the fake service's fault route, POST <api root>/_fake/upload-socket/faults; skipped with a
//      note when the service has no such route): resident memory after each chunk and its growth
//      per recorded minute. The faults are cleared before that recording stops.
// Stdout: one {"event": "bench", ...} line with the figures. Without --documents and --data the
// recordings go to temporary folders, not the app's.

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace mirel::tools {

class RecordToolSession;

struct BenchOptions {
    QString input;                // empty: a generated tone
    double minutes = 1.0;
    double pace = 1.0;
    double withheldMinutes = 1.0;
};

std::optional<BenchOptions> parseBenchOptions(const QStringList &args, QString *error = nullptr);

// A WAV file of `seconds` of a 440 Hz tone at 24 kHz mono 16-bit; false when it cannot be written.
bool writeToneWav(const QString &path, double seconds);

QCoro::Task<int> runBench(RecordToolSession &session, BenchOptions options);

} // namespace mirel::tools
