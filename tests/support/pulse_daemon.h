#pragma once
// A private PulseAudio sound server for tests: its own 0700 runtime directory, its own socket, a
// null sink with a capture source remapped over the sink's monitor (a "microphone" that hears
// whatever is played into the sink), started as a child process and stopped by its process id.
// Nothing of the machine's own sound setup is touched and tests running side by side each get
// their own server.
//
//     PrivatePulseDaemon pulse;
//     MIREL_START_PULSE_OR_SKIP(pulse);          // QSKIP when pulseaudio is not installed
//     pulse.applyToProcess();                     // this process's clients now reach it
//     pulse.playTone(440, 500);                   // heard by the source "realmic"
//
// Child processes get it through clientEnvironment().

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace mirel::test {

class PrivatePulseDaemon {
public:
    struct Options {
        QString sinkName = QStringLiteral("micsink");
        QString sourceName = QStringLiteral("realmic"); // empty: no capture source at all
        int rate = 24000;
        int channels = 1;
        bool sourceIsDefault = true;
    };

    // A recording client as the server lists it.
    struct SourceOutput {
        int index = -1;
        QString applicationName;      // application.name
        qint64 processId = 0;         // application.process.id, 0 when not given
        QString processBinary;        // application.process.binary
        QMap<QString, QString> properties;
    };

    PrivatePulseDaemon();
    explicit PrivatePulseDaemon(Options options);
    ~PrivatePulseDaemon();
    PrivatePulseDaemon(const PrivatePulseDaemon &) = delete;
    PrivatePulseDaemon &operator=(const PrivatePulseDaemon &) = delete;

    // pulseaudio, pactl and pacat are installed.
    static bool available();

    // Starts the server and sets up the sink and source; false with a reason on failure.
    bool start(QString *error = nullptr);
    // SIGTERM to the server's process id, then waits for it to end (SIGKILL after 5 s). Puts
    // back the environment applyToProcess() changed.
    void stop();
    bool isRunning() const;

    qint64 pid() const { return m_pid; }
    QString runtimeDir() const;
    QString serverAddress() const; // "unix:<runtime dir>/native"
    const Options &options() const { return m_options; }

    // Points this process's sound clients (libpulse, Qt Multimedia) at the server until stop().
    void applyToProcess();
    // The environment for a child process that should use the server.
    QProcessEnvironment clientEnvironment() const;

    // Runs pactl against the server; the standard output goes to `out`.
    bool pactl(const QStringList &arguments, QString *out = nullptr, int timeoutMs = 10000) const;
    // Plays a sine tone of `ms` milliseconds into the sink through pacat; returns once played.
    bool playTone(double frequency, int ms, double amplitude = 0.5) const;
    // Loads a capture source `name` that holds back what it captures and hands it over in blocks
    // of kBlockSourceMs, as a device with a large buffer does: module-sine-source, a sine tone at
    // `frequency` in the server's rate, whose latency is fixed at one block whatever a recording
    // asks for and which it reports as the audio it holds. Each time a recording starts on it
    // while no other one runs, it hands over one whole block at once.
    bool addBlockSource(const QString &name, int frequency) const;
    static constexpr int kBlockSourceMs = 2000;
    // Every recording client the server lists (`pactl --format=json list source-outputs`).
    QList<SourceOutput> sourceOutputs() const;
    // Starts a recording client (pacat) that poses as another application: the binary comes from
    // PULSE_PROP (libpulse reads client properties from it), the name from pacat's client name;
    // the process id stays pacat's own. It records from the capture source into nothing until the
    // returned process is killed; null when it does not start. Names hold no quotes or backslashes.
    std::unique_ptr<QProcess> startPosingRecorder(const QString &binary, const QString &applicationName) const;

    // Starts a client (pacat) recording from the capture source at a latency of `latencyMs` into
    // nothing, as a call application does; null when it does not start.
    std::unique_ptr<QProcess> startRecorder(int latencyMs) const;
    // Starts playing raw PCM (the server's rate and channels, 16-bit little-endian) into the sink
    // through pacat at its default latency (2 s: the sink renders that far ahead, and so its
    // monitor hands the audio over); null when it does not start. Killing the process ends it.
    std::unique_ptr<QProcess> startPlayer(const QByteArray &pcm) const;

private:
    Options m_options;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    qint64 m_pid = 0;
    bool m_applied = false;
    std::optional<QByteArray> m_savedServer;
    std::optional<QByteArray> m_savedClientConfig;
};

} // namespace mirel::test

// Starts `daemon` or ends the test function: skipped when pulseaudio is missing, failed when it
// will not start.
#define MIREL_START_PULSE_OR_SKIP(daemon)                                                         \
    do {                                                                                          \
        if (!mirel::test::PrivatePulseDaemon::available())                                        \
            QSKIP("pulseaudio, pactl or pacat is not installed");                                 \
        QString pulseStartError_;                                                                 \
        QVERIFY2((daemon).start(&pulseStartError_), qPrintable(pulseStartError_));                \
    } while (false)
