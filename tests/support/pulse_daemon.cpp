/*
 * Runs a separate pulseaudio child process around a temporary folder that holds its socket, log
 * and client configuration, then loads the sink and the optional source through pactl. start()
 * creates the folder, and the other methods check for it to tell whether there is a server to
 * address. Tones, recorders and players are pacat child processes whose environment points at the
 * private socket. stop() undoes it all in order: the server ends, this process's variables are
 * restored, and the folder goes last.
 */
#include "support/pulse_daemon.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <cmath>
#include <csignal>

namespace mirel::test {

namespace {

// Keeps an unset variable (nullopt) apart from one set to an empty value, so that restoreEnv()
// removes the first and puts back the second.
std::optional<QByteArray> readEnv(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

void restoreEnv(const char *name, const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

} // namespace

PrivatePulseDaemon::PrivatePulseDaemon() : PrivatePulseDaemon(Options{}) {}

PrivatePulseDaemon::PrivatePulseDaemon(Options options) : m_options(std::move(options)) {}

PrivatePulseDaemon::~PrivatePulseDaemon() { stop(); }

bool PrivatePulseDaemon::available()
{
    // All three are needed: the server itself, pactl to load modules and query it, and pacat to
    // play and record.
    for (const char *program : {"pulseaudio", "pactl", "pacat"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return false;
    return true;
}

QString PrivatePulseDaemon::runtimeDir() const { return m_dir ? m_dir->path() : QString(); }

QString PrivatePulseDaemon::serverAddress() const
{
    return m_dir ? QStringLiteral("unix:") + m_dir->filePath(QStringLiteral("native")) : QString();
}

bool PrivatePulseDaemon::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool PrivatePulseDaemon::start(QString *error)
{
    // Reads the log before calling stop(), which deletes the folder the log is in. At most the
    // last 2000 bytes are added to the reason. Every failure after this point goes through here,
    // so a half-started server is not left running.
    auto fail = [&](const QString &why) {
        QString text = why;
        if (m_dir) {
            QFile log(m_dir->filePath(QStringLiteral("daemon.log")));
            if (log.open(QIODevice::ReadOnly))
                text += QStringLiteral("\n") + QString::fromUtf8(log.readAll().right(2000));
        }
        stop();
        if (error)
            *error = text;
        return false;
    };
    // A second call leaves the running server as it is and does not load the modules again.
    if (isRunning())
        return true;
    if (!available())
        return fail(QStringLiteral("pulseaudio, pactl or pacat is not installed"));

    // A unix socket path has room for about 100 bytes: a long temporary folder falls back on /tmp.
    const QString base = QDir::tempPath().size() > 60 ? QStringLiteral("/tmp") : QDir::tempPath();
    // QTemporaryDir replaces the XXXXXX with random characters, which gives each server its own
    // folder and so its own socket path.
    m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/mirel-pulse-XXXXXX"));
    if (!m_dir->isValid())
        return fail(QStringLiteral("no temporary directory: ") + m_dir->errorString());
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Clients of this server never start a server of their own.
    QFile clientConf(m_dir->filePath(QStringLiteral("client.conf")));
    if (!clientConf.open(QIODevice::WriteOnly) || clientConf.write("autospawn = no\n") < 0)
        return fail(QStringLiteral("cannot write client.conf"));
    clientConf.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so that the child does not inherit a server address, default devices, a display or a
    // session bus from the desktop it was started in.
    for (const char *name : {"PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QString::fromLatin1(name));
    // With the runtime and home directories inside the temporary folder, what the server writes
    // there disappears with it.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->path());
    env.insert(QStringLiteral("HOME"), m_dir->path());
    env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), clientConf.fileName());

    const QString socket = m_dir->filePath(QStringLiteral("native"));
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(env);
    // The server logs to standard error, so merging the channels is what brings its messages into
    // daemon.log, where fail() looks for them.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(m_dir->filePath(QStringLiteral("daemon.log")));
    m_process->setStandardInputFile(QProcess::nullDevice());
    // Staying in the foreground keeps the server the direct child whose process id stop() signals.
    // -n skips the default startup script, so the socket module named here is the only one
    // requested. A negative idle time keeps the server alive while no client is connected, and
    // auth-anonymous lets clients in without a shared cookie.
    m_process->start(QStringLiteral("pulseaudio"),
                     {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                      QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                      QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
                      QStringLiteral("--log-target=stderr"),
                      QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket});
    if (!m_process->waitForStarted(5000))
        return fail(QStringLiteral("pulseaudio did not start: ") + m_process->errorString());
    m_pid = m_process->processId();

    const QDeadlineTimer deadline(10000);
    for (;;) {
        if (m_process->state() == QProcess::NotRunning)
            return fail(QStringLiteral("pulseaudio ended at start"));
        // The socket file alone does not prove that the server answers, so pactl has to get a
        // reply as well. The deadline is looked at only after a failed try, so the wait can run
        // past 10 s by the length of one try.
        if (QFileInfo::exists(socket) && pactl({QStringLiteral("info")}, nullptr, 2000))
            break;
        if (deadline.hasExpired())
            return fail(QStringLiteral("pulseaudio did not answer within 10 s"));
        QThread::msleep(30);
    }

    const QString rate = QString::number(m_options.rate);
    const QString channels = QString::number(m_options.channels);
    // The sink has to come first, because the source below names the sink's monitor as its master.
    // With the default options that master is micsink.monitor and the new source is realmic.
    if (!pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                QStringLiteral("sink_name=") + m_options.sinkName, QStringLiteral("rate=") + rate,
                QStringLiteral("channels=") + channels}))
        return fail(QStringLiteral("could not load the null sink"));
    if (!m_options.sourceName.isEmpty()) {
        if (!pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                    QStringLiteral("master=") + m_options.sinkName + QStringLiteral(".monitor"),
                    QStringLiteral("source_name=") + m_options.sourceName}))
            return fail(QStringLiteral("could not load the remapped source"));
        // Makes recorders that name no device use this source.
        if (m_options.sourceIsDefault
            && !pactl({QStringLiteral("set-default-source"), m_options.sourceName}))
            return fail(QStringLiteral("could not make the source the default"));
    }
    return true;
}

void PrivatePulseDaemon::stop()
{
    // Each part checks its own state, so stop() can run on a server that never started, after a
    // failed start, or twice in a row.
    if (m_process) {
        if (m_process->state() != QProcess::NotRunning) {
            ::kill(pid_t(m_pid), SIGTERM);
            if (!m_process->waitForFinished(5000)) {
                ::kill(pid_t(m_pid), SIGKILL);
                // Waits once more so that the killed process is collected before its QProcess is
                // destroyed.
                m_process->waitForFinished(5000);
            }
        }
        m_process.reset();
    }
    if (m_applied) {
        restoreEnv("PULSE_SERVER", m_savedServer);
        restoreEnv("PULSE_CLIENTCONFIG", m_savedClientConfig);
        m_applied = false;
    }
    m_dir.reset();
}

void PrivatePulseDaemon::applyToProcess()
{
    if (!m_dir)
        return;
    // Saves the variables on the first call only; a second save would record the private address
    // as the original and stop() would then restore that.
    if (!m_applied) {
        m_savedServer = readEnv("PULSE_SERVER");
        m_savedClientConfig = readEnv("PULSE_CLIENTCONFIG");
        m_applied = true;
    }
    qputenv("PULSE_SERVER", serverAddress().toUtf8());
    qputenv("PULSE_CLIENTCONFIG", m_dir->filePath(QStringLiteral("client.conf")).toUtf8());
}

QProcessEnvironment PrivatePulseDaemon::clientEnvironment() const
{
    // Without a folder this is the plain system environment, which does not point at a private
    // server.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (m_dir) {
        env.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
        env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), m_dir->filePath(QStringLiteral("client.conf")));
    }
    return env;
}

bool PrivatePulseDaemon::pactl(const QStringList &arguments, QString *out, int timeoutMs) const
{
    if (!m_dir)
        return false;
    QProcess process;
    QProcessEnvironment env = clientEnvironment();
    // Keeps pactl's output untranslated whatever the machine's language is.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("pactl"), arguments);
    // Also false when pactl could not be started, so a missing program and a timeout end the same
    // way.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PrivatePulseDaemon::playTone(double frequency, int ms, double amplitude) const
{
    if (!m_dir)
        return false;
    // At 24000 Hz, 500 ms gives 12000 frames, which is 24000 bytes for one channel of 16-bit
    // samples.
    const qint64 frames = qint64(m_options.rate) * ms / 1000;
    QByteArray pcm(frames * m_options.channels * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(pcm.data());
    for (qint64 i = 0; i < frames; ++i) {
        // An amplitude of 0.5 peaks near 16384. Amplitudes must stay within -1 to 1, or the
        // rounded value no longer fits 16 bits.
        const double value = amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * double(i) / m_options.rate);
        // Every channel of a frame gets the same sample, written one after the other as
        // interleaved PCM.
        for (int c = 0; c < m_options.channels; ++c, out += 2)
            qToLittleEndian<qint16>(qint16(std::lround(value)), out);
    }
    QProcess pacat;
    pacat.setProcessEnvironment(clientEnvironment());
    pacat.start(QStringLiteral("pacat"),
                {QStringLiteral("--playback"), QStringLiteral("--raw"),
                 QStringLiteral("--device=") + m_options.sinkName, QStringLiteral("--format=s16le"),
                 QStringLiteral("--rate=") + QString::number(m_options.rate),
                 QStringLiteral("--channels=") + QString::number(m_options.channels)});
    if (!pacat.waitForStarted(5000))
        return false;
    pacat.write(pcm);
    // End of input is what tells pacat to finish; without it, the wait below would run into its
    // timeout.
    pacat.closeWriteChannel();
    // Allows the length of the tone plus 10 s for starting, buffering and draining.
    if (!pacat.waitForFinished(ms + 10000)) {
        pacat.kill();
        pacat.waitForFinished(1000);
        return false;
    }
    return pacat.exitStatus() == QProcess::NormalExit && pacat.exitCode() == 0;
}

bool PrivatePulseDaemon::addBlockSource(const QString &name, int frequency) const
{
    // The module stays loaded until the server ends, as nothing here unloads it.
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                  QStringLiteral("source_name=") + name, QStringLiteral("rate=") + QString::number(m_options.rate),
                  QStringLiteral("frequency=") + QString::number(frequency)});
}

QList<PrivatePulseDaemon::SourceOutput> PrivatePulseDaemon::sourceOutputs() const
{
    QList<SourceOutput> outputs;
    QString json;
    // A failed query gives the same empty list as a server with no recorders.
    if (!pactl({QStringLiteral("--format=json"), QStringLiteral("list"), QStringLiteral("source-outputs")}, &json))
        return outputs;
    const QJsonArray list = QJsonDocument::fromJson(json.toUtf8()).array();
    for (const QJsonValue &entry : list) {
        const QJsonObject object = entry.toObject();
        SourceOutput output;
        // A missing index stays -1. Property values that are not JSON strings become empty
        // strings.
        output.index = object.value(QStringLiteral("index")).toInt(-1);
        const QJsonObject properties = object.value(QStringLiteral("properties")).toObject();
        for (auto it = properties.begin(); it != properties.end(); ++it)
            output.properties.insert(it.key(), it.value().toString());
        output.applicationName = output.properties.value(QStringLiteral("application.name"));
        // The server gives the id as text, so "4242" becomes 4242, while absent or non-numeric
        // text becomes 0.
        output.processId = output.properties.value(QStringLiteral("application.process.id")).toLongLong();
        output.processBinary = output.properties.value(QStringLiteral("application.process.binary"));
        outputs.append(output);
    }
    return outputs;
}

std::unique_ptr<QProcess> PrivatePulseDaemon::startPosingRecorder(const QString &binary,
                                                                  const QString &applicationName) const
{
    // The binary is placed between double quotes in PULSE_PROP, where a quote would end the value
    // early and a backslash would start an escape. Such names are refused, not escaped.
    static const QRegularExpression unsafe(QStringLiteral("[\"\\\\]"));
    if (!m_dir || binary.contains(unsafe) || applicationName.contains(unsafe))
        return nullptr;
    QProcessEnvironment env = clientEnvironment();
    env.insert(QStringLiteral("PULSE_PROP"), QStringLiteral("application.process.binary=\"%1\"").arg(binary));
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setStandardOutputFile(QProcess::nullDevice());
    QStringList arguments{QStringLiteral("--record"), QStringLiteral("--raw"),
                          QStringLiteral("--client-name=") + applicationName};
    // With no source configured, pacat is given no device and the server chooses one.
    if (!m_options.sourceName.isEmpty())
        arguments << QStringLiteral("--device=") + m_options.sourceName;
    process->start(QStringLiteral("pacat"), arguments);
    if (!process->waitForStarted(5000))
        return nullptr;
    // The caller owns the recorder, and destroying a QProcess that still runs kills its program.
    return process;
}

std::unique_ptr<QProcess> PrivatePulseDaemon::startRecorder(int latencyMs) const
{
    // Unlike startPosingRecorder(), this needs a configured source and does not fall back on the
    // server's default.
    if (!m_dir || m_options.sourceName.isEmpty())
        return nullptr;
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(clientEnvironment());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(QStringLiteral("pacat"),
                   {QStringLiteral("--record"), QStringLiteral("--raw"),
                    QStringLiteral("--device=") + m_options.sourceName,
                    QStringLiteral("--latency-msec=") + QString::number(latencyMs)});
    if (!process->waitForStarted(5000))
        return nullptr;
    return process;
}

std::unique_ptr<QProcess> PrivatePulseDaemon::startPlayer(const QByteArray &pcm) const
{
    if (!m_dir)
        return nullptr;
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(clientEnvironment());
    process->start(QStringLiteral("pacat"),
                   {QStringLiteral("--playback"), QStringLiteral("--raw"),
                    QStringLiteral("--device=") + m_options.sinkName, QStringLiteral("--format=s16le"),
                    QStringLiteral("--rate=") + QString::number(m_options.rate),
                    QStringLiteral("--channels=") + QString::number(m_options.channels)});
    if (!process->waitForStarted(5000))
        return nullptr;
    // write() only queues the audio. It reaches pacat while the caller runs an event loop or one
    // of the process's waitFor functions, and the input closes once the queue is empty.
    process->write(pcm);
    process->closeWriteChannel();
    return process;
}

} // namespace mirel::test
