/*
 * Keeps a list of the sound server's clients, grouped into processes, and marks those that record
 * from a microphone. Connection gathers three lists on libpulse's thread, combines them and posts
 * the result to the main thread, where PulseProcessSource keeps the last one and handles
 * reconnecting. Main-thread code holds the loop's lock to start a query on a running connection.
 * Posted calls carry the connection's generation, so those from a dropped connection are ignored.
 * The order is fixed: context ready, subscription confirmed, first query.
 */
#include "host/pulse_process_source.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <unistd.h>

namespace mirel::host {

namespace {

constexpr std::chrono::milliseconds kFirstRetry(1000);
constexpr std::chrono::milliseconds kLongestRetry(10000);

// Process keys taken from a client index (no process id known) have the top bit set, so they
// never meet a process id.
constexpr quint32 kClientIndexKey = 0x80000000u;

// Copies the list into Qt strings that outlive the libpulse callback that lent it. A null list
// gives an empty hash, and a value that is not valid text is skipped, as pa_proplist_gets returns
// null for it.
QHash<QString, QString> properties(const pa_proplist *list)
{
    QHash<QString, QString> out;
    if (!list)
        return out;
    void *state = nullptr;
    while (const char *key = pa_proplist_iterate(list, &state)) {
        if (const char *value = pa_proplist_gets(list, key))
            out.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    }
    return out;
}

struct ClientRecord {
    quint32 key = 0;
    bool own = false;
    QString identity;
    QString name;
    QString binary;
};

struct OutputRecord {
    uint32_t client = PA_INVALID_INDEX;
    uint32_t source = PA_INVALID_INDEX;
    bool usable = false; // not corked, not a peak meter
};

} // namespace

// Each fact falls back in turn when its source is missing or empty. A client with index 42 and no
// usable process id gets key 0x8000002A; one with process id 4321 gets 4321.
PulseClientFacts describePulseClient(quint32 index, const QHash<QString, QString> &properties,
                                     const QString &clientName, quint32 ownPid, const QString &ownBinary)
{
    PulseClientFacts facts;
    // The process id the server took from the socket's credentials, else the client's own.
    bool havePid = false;
    quint32 pid = properties.value(QStringLiteral("pipewire.sec.pid")).toUInt(&havePid);
    if (!havePid || pid == 0)
        pid = properties.value(QStringLiteral(PA_PROP_APPLICATION_PROCESS_ID)).toUInt(&havePid);
    havePid = havePid && pid != 0;
    facts.key = havePid ? pid : (index | kClientIndexKey);
    facts.binary = QFileInfo(properties.value(QStringLiteral(PA_PROP_APPLICATION_PROCESS_BINARY))).fileName();
    // Both must match: a client that reports the same process id but runs another binary stays in
    // the list.
    facts.own = havePid && pid == ownPid && facts.binary == ownBinary;
    facts.identity = properties.value(QStringLiteral("pipewire.access.portal.app_id"));
    if (facts.identity.isEmpty())
        facts.identity = properties.value(QStringLiteral(PA_PROP_APPLICATION_ID));
    if (facts.identity.isEmpty())
        facts.identity = facts.binary;
    facts.name = properties.value(QStringLiteral(PA_PROP_APPLICATION_NAME));
    if (facts.name.isEmpty())
        facts.name = clientName;
    return facts;
}

// One failed condition rules the stream out. Callers that know only some of the facts leave the
// rest at their defaults, which pass: onOutput() checks corking and peak metering, build() the
// client and the source.
bool streamUsesMicrophone(const PulseStreamFacts &stream)
{
    // Level meters (PA_STREAM_PEAK_DETECT) resample with "peaks"; PipeWire marks them too.
    const bool peakMeter = stream.resampleMethod == QLatin1String("peaks")
                           || stream.properties.value(QStringLiteral("resample.peaks")) == QLatin1String("true");
    return stream.hasClient && !stream.onMonitorSource && !stream.corked && !peakMeter;
}

// Everything here is touched on libpulse's thread, or on the main thread with the loop's lock held.
struct PulseProcessSource::Connection {
    PulseProcessSource *owner = nullptr;
    quint64 generation = 0;
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    bool ready = false;
    bool lost = false;
    // The query under way.
    bool querying = false;
    // A request that came during a query; one flag stands for however many came.
    bool queued = false;
    int listsLeft = 0;
    // One failed list spoils the whole query, as a partial answer would make clients or microphone
    // use seem to vanish.
    bool failed = false;
    QHash<uint32_t, ClientRecord> clients;
    QSet<uint32_t> monitorSources;
    std::vector<OutputRecord> outputs;
    // This process.
    quint32 ownPid = quint32(::getpid());
    QString ownBinary;

    // Must not be taken on the loop's own thread, where callbacks already run with the lock held.
    struct Lock {
        explicit Lock(pa_threaded_mainloop *loop) : loop(loop) { pa_threaded_mainloop_lock(loop); }
        ~Lock() { pa_threaded_mainloop_unlock(loop); }
        pa_threaded_mainloop *loop;
    };

    // The work runs later, when this connection may be gone, so callers capture the owner and
    // generation by value instead of the connection.
    template <typename F>
    void post(F &&work)
    {
        QMetaObject::invokeMethod(owner, std::forward<F>(work), Qt::QueuedConnection);
    }

    // Only the first loss is posted, even if a failed subscription is followed by a failed
    // context. Dropping the connection is left to the main thread, since the loop's thread cannot
    // stop itself.
    void lose(int error)
    {
        if (lost)
            return;
        lost = true;
        ready = false;
        auto *o = owner;
        const quint64 g = generation;
        post([o, g, error] { o->onLost(g, error); });
    }

    // Runs on the loop's thread or under its lock. Five events during a query lead to a single
    // further query, which starts after the last of them.
    void requestQuery()
    {
        if (!ready)
            return;
        if (querying) {
            queued = true;
            return;
        }
        querying = true;
        failed = false;
        clients.clear();
        monitorSources.clear();
        outputs.clear();
        // Set before the requests go out; their callbacks need the loop, which is held here, so
        // they cannot come in between. A request that could not be sent gets no callback and is
        // counted off by hand below.
        listsLeft = 3;
        for (pa_operation *op : {pa_context_get_client_info_list(context, onClient, this),
                                 pa_context_get_source_info_list(context, onSource, this),
                                 pa_context_get_source_output_info_list(context, onOutput, this)}) {
            if (op) {
                pa_operation_unref(op);
            } else {
                failed = true;
                listDone();
            }
        }
    }

    // Counts down 2, 1, 0 and finishes the query at 0. A failed query posts nothing, so the main
    // thread keeps its earlier snapshot.
    void listDone()
    {
        if (--listsLeft > 0)
            return;
        // Cleared before the queued request runs, or requestQuery() would just queue itself again.
        querying = false;
        if (!failed) {
            ProcessSnapshot snapshot = build();
            auto *o = owner;
            const quint64 g = generation;
            post([o, g, snapshot = std::move(snapshot)]() mutable { o->onSnapshot(g, std::move(snapshot)); });
        }
        if (queued) {
            queued = false;
            requestQuery();
        }
    }

    // Folds clients with the same key into one process, then marks the recording ones. Two clients
    // with process id 4321, one of them using a microphone, give one entry with runningInput true.
    // Processes that record nothing are listed too.
    ProcessSnapshot build() const
    {
        QHash<quint32, AudioProcess> byKey;
        for (const ClientRecord &client : clients) {
            if (client.own)
                continue;
            AudioProcess &process = byKey[client.key];
            process.key = client.key;
            if (process.identity.isEmpty())
                process.identity = client.identity;
            if (process.nameHint.isEmpty())
                process.nameHint = client.name;
            if (process.binary.isEmpty())
                process.binary = client.binary;
        }
        for (const OutputRecord &output : outputs) {
            PulseStreamFacts facts;
            facts.hasClient = output.client != PA_INVALID_INDEX;
            facts.onMonitorSource = monitorSources.contains(output.source);
            if (!output.usable || !streamUsesMicrophone(facts))
                continue;
            // The lists are separate answers, so a stream may name a client that the client list
            // lacks; such a stream is left out.
            const auto client = clients.constFind(output.client);
            if (client == clients.cend() || client->own)
                continue;
            byKey[client->key].runningInput = true;
        }
        ProcessSnapshot snapshot;
        snapshot.reserve(byKey.size());
        for (const AudioProcess &process : byKey)
            snapshot.push_back(process);
        // Hash order is arbitrary; sorting by key gives the same processes in the same order each
        // time.
        std::sort(snapshot.begin(), snapshot.end(),
                  [](const AudioProcess &a, const AudioProcess &b) { return a.key < b.key; });
        return snapshot;
    }

    // A list query's callback is called once more at its end (eol > 0, or < 0 on failure): true
    // when this call was that end, which is noted on the connection.
    static bool listEnded(Connection *self, int eol)
    {
        if (eol == 0)
            return false;
        if (eol < 0)
            self->failed = true;
        self->listDone();
        return true;
    }

    static void onClient(pa_context *, const pa_client_info *info, int eol, void *userdata)
    {
        auto *self = static_cast<Connection *>(userdata);
        if (listEnded(self, eol))
            return;
        if (!info)
            return;
        const PulseClientFacts facts = describePulseClient(info->index, properties(info->proplist),
                                                           info->name ? QString::fromUtf8(info->name) : QString(),
                                                           self->ownPid, self->ownBinary);
        ClientRecord record{facts.key, facts.own, facts.identity, facts.name, facts.binary};
        self->clients.insert(info->index, record);
    }

    static void onSource(pa_context *, const pa_source_info *info, int eol, void *userdata)
    {
        auto *self = static_cast<Connection *>(userdata);
        if (listEnded(self, eol))
            return;
        if (info && info->monitor_of_sink != PA_INVALID_INDEX)
            self->monitorSources.insert(info->index);
    }

    static void onOutput(pa_context *, const pa_source_output_info *info, int eol, void *userdata)
    {
        auto *self = static_cast<Connection *>(userdata);
        if (listEnded(self, eol))
            return;
        if (!info)
            return;
        OutputRecord record;
        record.client = info->client;
        record.source = info->source;
        PulseStreamFacts facts;
        facts.corked = info->corked != 0;
        facts.resampleMethod = QString::fromUtf8(info->resample_method ? info->resample_method : "");
        facts.properties = properties(info->proplist);
        record.usable = streamUsesMicrophone(facts); // the client and the source are checked later
        self->outputs.push_back(record);
    }

    static void onEvent(pa_context *, pa_subscription_event_type_t, uint32_t, void *userdata)
    {
        static_cast<Connection *>(userdata)->requestQuery();
    }

    // The first query waits for the confirmed subscription, so a change after its lists were taken
    // brings an event and is not missed.
    static void onSubscribed(pa_context *context, int success, void *userdata)
    {
        auto *self = static_cast<Connection *>(userdata);
        if (!success) {
            self->lose(pa_context_errno(context));
            return;
        }
        self->ready = true;
        auto *o = self->owner;
        const quint64 g = self->generation;
        self->post([o, g] { o->onReady(g); });
        self->requestQuery();
    }

    static void onState(pa_context *context, void *userdata)
    {
        auto *self = static_cast<Connection *>(userdata);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            pa_context_set_subscribe_callback(context, onEvent, self);
            const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT | PA_SUBSCRIPTION_MASK_SOURCE
                                                     | PA_SUBSCRIPTION_MASK_CLIENT | PA_SUBSCRIPTION_MASK_SERVER);
            if (pa_operation *op = pa_context_subscribe(context, mask, onSubscribed, self))
                pa_operation_unref(op);
            else
                self->lose(pa_context_errno(context));
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            const int error = pa_context_errno(context);
            // A status of 0 means the listener works, so a loss without an error code must be
            // given a non-zero one.
            self->lose(error != 0 ? error : int(PA_ERR_CONNECTIONTERMINATED));
        }
    }
};

PulseProcessSource::PulseProcessSource(Clock &clock, QObject *parent)
    : ProcessSource(parent), m_clock(clock), m_backoff(kFirstRetry)
{
}

PulseProcessSource::~PulseProcessSource() { removeListener(); }

bool PulseProcessSource::isConnected() const { return m_connection && m_reported == 0; }

void PulseProcessSource::installListener()
{
    m_wanted = true;
    if (!m_connection && !m_retry)
        connectNow();
}

// Goes back to the state before installListener(), except that the attempt and generation counters
// run on. INT_MIN stands for no status reported yet, so the next first result is emitted whatever
// it is.
void PulseProcessSource::removeListener()
{
    m_wanted = false;
    m_retry.reset();
    dropConnection();
    m_snapshot.reset();
    m_reported = INT_MIN;
    m_backoff = kFirstRetry;
}

// Before the subscription is confirmed the request is dropped, but onSubscribed() then queries
// anyway.
void PulseProcessSource::refresh()
{
    if (!m_connection)
        return;
    Connection::Lock lock(m_connection->loop);
    m_connection->requestQuery();
}

QString PulseProcessSource::displayName(const QString &identity, const QString &binary)
{
    return DesktopEntryNames().nameFor(identity, binary);
}

void PulseProcessSource::connectNow()
{
    m_retry.reset();
    ++m_attempts;
    auto connection = std::make_unique<Connection>();
    connection->owner = this;
    // A fresh number for each attempt tells calls still queued from earlier connections apart.
    connection->generation = ++m_generation;
    char binary[256] = {};
    if (pa_get_binary_name(binary, sizeof binary))
        connection->ownBinary = QFileInfo(QString::fromUtf8(binary)).fileName();

    connection->loop = pa_threaded_mainloop_new();
    if (!connection->loop) {
        report(PA_ERR_INTERNAL);
        scheduleReconnect();
        return;
    }
    pa_proplist *props = pa_proplist_new();
    const QByteArray name = (QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Mirel")
                                                                           : QCoreApplication::applicationName()).toUtf8()
                            + " meeting monitor";
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, name.constData());
    connection->context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(connection->loop),
                                                       name.constData(), props);
    pa_proplist_free(props);
    if (!connection->context) {
        pa_threaded_mainloop_free(connection->loop);
        report(PA_ERR_INTERNAL);
        scheduleReconnect();
        return;
    }
    // No lock is needed yet, as the loop's thread has not started. The pointer stays valid when
    // m_connection takes over, because moving a unique_ptr does not move the object.
    pa_context_set_state_callback(connection->context, Connection::onState, connection.get());
    m_connection = std::move(connection);
    if (pa_threaded_mainloop_start(m_connection->loop) < 0) {
        dropConnection();
        report(PA_ERR_INTERNAL);
        scheduleReconnect();
        return;
    }
    int error = 0;
    {
        Connection::Lock lock(m_connection->loop);
        // NOAUTOSPAWN keeps libpulse from starting a server itself. Success here means only that
        // connecting has begun; onState() learns the outcome.
        if (pa_context_connect(m_connection->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            error = pa_context_errno(m_connection->context);
    }
    // Handled after the lock's scope ends, since stopping the loop while holding its lock would
    // deadlock.
    if (error != 0) {
        dropConnection();
        report(error);
        scheduleReconnect();
    }
}

// Callbacks are removed before disconnecting, or the disconnect would itself be taken for a loss.
// The thread is stopped without the lock held, and the Connection is destroyed only afterwards, as
// callbacks use it until then.
void PulseProcessSource::dropConnection()
{
    if (!m_connection)
        return;
    std::unique_ptr<Connection> connection = std::move(m_connection);
    if (connection->context) {
        {
            Connection::Lock lock(connection->loop);
            pa_context_set_state_callback(connection->context, nullptr, nullptr);
            pa_context_set_subscribe_callback(connection->context, nullptr, nullptr);
            pa_context_disconnect(connection->context);
            pa_context_unref(connection->context);
            connection->context = nullptr;
        }
    }
    pa_threaded_mainloop_stop(connection->loop);
    pa_threaded_mainloop_free(connection->loop);
}

// Starting from INT_MIN, an error is emitted, a second failed attempt with another error is
// silent, success emits 0, and the next error is emitted again.
void PulseProcessSource::report(int status)
{
    if (status == m_reported)
        return;
    // One failure is reported until the listener is back, whatever the next attempts answer.
    if (status != 0 && m_reported != 0 && m_reported != INT_MIN)
        return;
    m_reported = status;
    emit listenerStatus(status);
}

void PulseProcessSource::scheduleReconnect()
{
    if (!m_wanted)
        return;
    // Successive waits are 1, 2, 4, 8, 10 and again 10 s, as doubling 8 to 16 meets the cap.
    const std::chrono::milliseconds wait = m_backoff;
    m_backoff = std::min(m_backoff * 2, kLongestRetry);
    QPointer<PulseProcessSource> weak(this);
    m_retry = m_clock.schedule(wait, false, [weak] {
        if (weak && weak->m_wanted && !weak->m_connection)
            weak->connectNow();
    });
}

void PulseProcessSource::onReady(quint64 generation)
{
    if (!m_connection || generation != m_connection->generation)
        return;
    // Reset only once the subscription stands, so a server that accepts connections but drops them
    // early is still tried less and less often.
    m_backoff = kFirstRetry;
    report(0);
}

// The connection is dropped before the status is emitted, so a receiver that asks isConnected()
// gets false.
void PulseProcessSource::onLost(quint64 generation, int error)
{
    if (!m_connection || generation != m_connection->generation)
        return;
    dropConnection();
    report(error);
    scheduleReconnect();
}

// Emits for each accepted snapshot without comparing it with the last, so receivers can get an
// unchanged list.
void PulseProcessSource::onSnapshot(quint64 generation, ProcessSnapshot snapshot)
{
    if (!m_connection || generation != m_connection->generation)
        return;
    m_snapshot = std::move(snapshot);
    emit processesChanged();
}

} // namespace mirel::host
