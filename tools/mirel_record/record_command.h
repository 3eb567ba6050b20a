#pragma once
// mirel-record record: one recording through the real recorder controller, driven from a terminal
// or a script.
//
//   mirel-record [--documents <dir>] [--data <dir>] record --input pulse[:<source>] | wav:<file>
//       [--pace <x>] [--offset <bytes>] [--stop-at-end] [--title <text>] [--resume] [--progress]
//       [--notifications]
//
// The microphone is the input: the sound server's default or a named source, or a WAV file (24 kHz
// mono 16-bit) played out at --pace times real time from --offset bytes into its PCM data; with
// --stop-at-end the recording stops when the file ends. A stored unfinished session refuses a new
// recording with the recorder's text (exit 4) unless --resume, which restores that session and
// resumes it (without one, --resume starts a new recording).
//
// --notifications posts the recorder's desktop notifications (the recording status, the time-limit
// notices) on the session bus's notification server, as the app does; without a server they are
// logged on stderr and the recording goes on.
//
// Stdin lines: pause, resume, stop [title], cancel, quit. SIGINT stops (the --title, else the
// session's title, else "Voice Note"); SIGTERM and SIGHUP, like quit, pause as quitting the app
// does and leave the session to be resumed. Once a stop, cancel or quit has begun, further
// commands and signals are ignored (SIGKILL still ends the process; what was captured is on disk).
//
// Stdout, one JSON object per line, "event" first:
//   started / restored  sessionId, elapsedSeconds
//   paused, resumed
//   chunk               chunkId, bytes (once the chunk's file is written)
//   ack                 chunkId
//   error               message
//   uploaded            sessionId, endAcknowledged
//   captured            inputOffset (--progress, file input): where the next packet of the file
//                       reaches, written just before the packet is handed over
// Exit status: 0 the end was acknowledged (or the recording was cancelled), 3 the session is left
// to the start-up pass (`finish-pending`) or to --resume, 4 an unfinished session refused the
// recording, 5 no microphone, 1 an error, 2 usage.

#include "json_line.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace mirel {
class VoiceNoteRecorderController;
}

namespace mirel::tools {

class RecordToolSession;
class SignalPipe;
class LineReader;
struct StdinCommand;

struct RecordOptions {
    QString input;                 // "pulse", "pulse:<source>" or "wav:<file>"
    double pace = 1.0;
    qint64 offset = 0;
    bool stopAtEnd = false;
    std::optional<QString> title;
    bool resume = false;
    bool progress = false;
    bool notifications = false;
};

// The options after "record"; none (with the reason in `error`) for a usage error.
std::optional<RecordOptions> parseRecordOptions(const QStringList &args, QString *error = nullptr);

// Exit statuses of record and bench.
enum RecordExit { exitDone = 0, exitError = 1, exitUsage = 2, exitLeftPending = 3, exitRefused = 4, exitNoMicrophone = 5 };


// Runs one recording to its end and gives the exit status.
QCoro::Task<int> runRecord(RecordToolSession &session, RecordOptions options);

} // namespace mirel::tools
