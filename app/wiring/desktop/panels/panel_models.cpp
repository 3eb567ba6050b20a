/*
 * Holds the logic behind three small desktop panels: the tray popover, the recording pill and the
 * meeting-detected popup. The host sends a state map over a panel's channel; PanelBridge hands it
 * to the model, which parses it, replaces its snapshot when parsing succeeds and emits change
 * signals. The popover and pill models combine that snapshot with the engine's clock, whose ticks
 * keep captions and elapsed times moving between states. User actions travel back through the same
 * bridge. The run functions at the end put a model into its engine first and attach the QML view
 * when it is needed.
 */
#include "wiring/desktop/panels/panel_models.h"

#include "engine/channel_value.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "presentation/ui_kit/uikit_scope.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QUrl>

#include <functional>

namespace mirel {

namespace {

constexpr auto kTick = std::chrono::seconds(1);

// Reading one relayed map: a value of the wrong type fails the whole map.
struct MapReadError {};

// The lenient way to read a flag: a missing value, a number or a text counts as false and does not
// fail the map, unlike optionalBool().
bool exactlyTrue(const QVariant &v)
{
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// A key missing from the map yields an invalid QVariant, so the readers below treat absent and
// null alike.
bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// A number truncated to an integer; none when absent or null.
std::optional<qint64> optionalInt(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (isNull(v))
        return std::nullopt;
    if (!isNumber(v))
        throw MapReadError{};
    // Doubles are cut toward zero, so 12.9 gives 12 and -12.9 gives -12; integer types skip the
    // detour through double and keep full 64-bit precision.
    return v.typeId() == QMetaType::Double ? qint64(std::trunc(v.toDouble())) : v.toLongLong();
}

qint64 requiredInt(const QVariantMap &map, const QString &key)
{
    const auto v = optionalInt(map, key);
    // Zero is a valid value here; only an absent or null one fails the map.
    if (!v)
        throw MapReadError{};
    return *v;
}

std::optional<QString> optionalText(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (isNull(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        throw MapReadError{};
    return v.toString();
}

bool optionalBool(const QVariantMap &map, const QString &key, bool fallback)
{
    const QVariant v = map.value(key);
    if (isNull(v))
        return fallback;
    if (v.typeId() != QMetaType::Bool)
        throw MapReadError{};
    return v.toBool();
}

// A meeting needs an id and both times; title and link may be missing. An error thrown here passes
// through readMeetings() and makes fromMap() reject the whole snapshot, so a half-read list is
// never shown.
TrayPopoverMeeting readMeeting(const QVariant &value)
{
    if (!engine::isStringMap(value))
        throw MapReadError{};
    const QVariantMap map = value.toMap();
    TrayPopoverMeeting m;
    const auto id = optionalText(map, QStringLiteral("id"));
    if (!id)
        throw MapReadError{};
    m.id = *id;
    m.title = optionalText(map, QStringLiteral("title")).value_or(QString());
    m.start = QDateTime::fromMSecsSinceEpoch(requiredInt(map, QStringLiteral("startMs"))).toLocalTime();
    m.end = QDateTime::fromMSecsSinceEpoch(requiredInt(map, QStringLiteral("endMs"))).toLocalTime();
    m.meetingLink = optionalText(map, QStringLiteral("meetingLink"));
    m.isOngoing = exactlyTrue(map.value(QStringLiteral("isOngoing")));
    return m;
}

QList<TrayPopoverMeeting> readMeetings(const QVariant &value)
{
    QList<TrayPopoverMeeting> out;
    // Something other than a list counts as no meetings, while a list with one bad entry throws.
    if (value.typeId() != QMetaType::QVariantList)
        return out;
    for (const QVariant &item : value.toList())
        out << readMeeting(item);
    return out;
}

QString untitled(const QString &title)
{
    return title.isEmpty() ? QStringLiteral("Untitled meeting") : title;
}

} // namespace

// --- shared

PanelBridge::PanelBridge(engine::Engine &engine, const QString &channel, std::function<void(const QVariantMap &)> onState)
    : m_channel(engine.messenger(), channel, engine::Side::Logic), m_onState(std::move(onState))
{
    // The handler is installed before "ready" is sent, because the host may answer that message
    // with the first state. Other methods and malformed arguments are also answered with success,
    // and they leave the model as it was.
    m_channel.setMethodCallHandler([this](const engine::MethodCall &call, engine::MethodResultPtr result) {
        if (call.method == QLatin1String("setState") && engine::isStringMap(call.arguments))
            m_onState(call.arguments.toMap());
        result->success();
    });
    send(QStringLiteral("ready"));
}

void PanelBridge::send(const QString &method, const QVariant &arguments) const
{
    m_channel.invokeMethod(method, engine::toChannelValue(arguments));
}

namespace panels {

qint64 elapsedSeconds(bool paused, std::optional<qint64> startedAtMs, std::optional<qint64> pausedSeconds, qint64 nowMs)
{
    // While paused the clock plays no part: the host's fixed count is shown, or 0 if it sent none.
    if (paused)
        return pausedSeconds.value_or(0);
    if (!startedAtMs)
        return 0;
    // Whole seconds, rounded down: started at 1000 ms and read at 65900 ms gives 64. The lower
    // bound keeps a start time ahead of the clock from showing a negative duration.
    return std::max<qint64>(0, (nowMs - *startedAtMs) / 1000);
}

// Hours appear only from one hour on and are not padded: 65 gives "01:05", and 3725 gives 1 hour,
// 125 / 60 = 2 minutes and 5 seconds, so "1:02:05".
QString formatElapsed(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    const qint64 h = seconds / 3600;
    const QString mmss = QStringLiteral("%1:%2")
                             .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return h > 0 ? QString::number(h) + QLatin1Char(':') + mmss : mmss;
}

} // namespace panels

// --- tray popover

std::optional<TrayPopoverSnapshot> TrayPopoverSnapshot::fromMap(const QVariantMap &map)
{
    // Parsing is all or nothing: a wrongly typed field throws MapReadError and the caller gets no
    // snapshot, so the model keeps showing its previous one.
    try {
        TrayPopoverSnapshot s;
        s.isAuthenticated = exactlyTrue(map.value(QStringLiteral("isAuthenticated")));
        s.isRecording = exactlyTrue(map.value(QStringLiteral("isRecording")));
        s.isPaused = exactlyTrue(map.value(QStringLiteral("isPaused")));
        s.recordingStartedAtMs = optionalInt(map, QStringLiteral("recordingStartedAtMs"));
        s.recordingPausedElapsedSeconds = optionalInt(map, QStringLiteral("recordingPausedElapsedSeconds"));
        s.today = readMeetings(map.value(QStringLiteral("today")));
        s.tomorrow = readMeetings(map.value(QStringLiteral("tomorrow")));
        s.later = readMeetings(map.value(QStringLiteral("later")));
        const QVariant next = map.value(QStringLiteral("next"));
        // A value that is not a map means there is no next meeting; a map with bad fields rejects
        // the snapshot like any other meeting.
        if (engine::isStringMap(next))
            s.next = readMeeting(next);
        s.appVersion = optionalText(map, QStringLiteral("appVersion"));
        return s;
    } catch (const MapReadError &) {
        return std::nullopt;
    }
}

namespace popover {

QString captionFor(const TrayPopoverMeeting &meeting, const QDateTime &now)
{
    const qint64 ms = now.msecsTo(meeting.start);
    // A start that has already passed counts as in progress even when the host has not set the
    // flag yet, since the caption is recomputed between states.
    if (meeting.isOngoing || ms < 0)
        return QStringLiteral("In progress");
    // Minutes are rounded down: 119999 ms still reads "Starts in 1m", and below 60000 ms it
    // becomes "Starts now". A start 90 minutes away gives h = 1 and rest = 90 - 60 = 30, so
    // "Starts in 1h 30m".
    const qint64 m = ms / 60000;
    if (m < 1)
        return QStringLiteral("Starts now");
    if (m < 60)
        return QStringLiteral("Starts in %1m").arg(m);
    const qint64 h = ms / 3600000;
    const qint64 rest = m - 60 * h;
    if (rest == 0)
        return QStringLiteral("Starts in %1h").arg(h);
    return QStringLiteral("Starts in %1h %2m").arg(h).arg(rest);
}

QString formatTimeRange(const QDateTime &start, const QDateTime &end)
{
    return start.toString(QStringLiteral("HH:mm")) + QChar(0x2013) + end.toString(QStringLiteral("HH:mm"));
}

QString shortDate(const QDateTime &date)
{
    // Fixed English names, independent of the system locale. QDate counts weekdays from Monday = 1
    // and months from 1, hence the - 1 below. The date must be valid, because an invalid one
    // reports 0 for both.
    static const char *const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = date.date();
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(kDays[d.dayOfWeek() - 1]), QLatin1String(kMonths[d.month() - 1]))
        .arg(d.day());
}

// Flattens the three lists in order, keeps the first three meetings and groups them again under
// headers. With one row left for today, one for tomorrow and three later, five are collected: each
// section shows one row, and the last one carries hidden = 2.
QList<Section> sections(const TrayPopoverSnapshot &snapshot)
{
    struct Tagged {
        int section;
        TrayPopoverMeeting meeting;
    };
    QList<Tagged> all;
    for (const auto &m : snapshot.today)
        if (!snapshot.next || m.id != snapshot.next->id)
            all << Tagged{0, m};
    for (const auto &m : snapshot.tomorrow)
        all << Tagged{1, m};
    for (const auto &m : snapshot.later)
        all << Tagged{2, m};
    const int kept = std::min<int>(3, all.size());
    const int hidden = int(all.size()) - kept;

    static const char *const kHeaders[] = {"TODAY", "TOMORROW", "LATER"};
    QList<Section> out;
    for (int i = 0; i < kept; ++i) {
        // The rows are already in section order, so comparing with the last header is enough to
        // start a new group, and a section without kept rows gets no header.
        if (out.isEmpty() || out.last().header != QLatin1String(kHeaders[all[i].section])) {
            Section s;
            s.header = QLatin1String(kHeaders[all[i].section]);
            // Later meetings can fall on different days, so their times alone would be ambiguous.
            s.includeDate = all[i].section == 2;
            out << s;
        }
        out.last().meetings << all[i].meeting;
    }
    // The count covers everything cut off, including meetings from sections that got no header.
    // With nothing collected there is no section to hold it, and hidden is 0 anyway.
    if (!out.isEmpty())
        out.last().hidden = hidden;
    return out;
}

} // namespace popover

TrayPopoverModel::TrayPopoverModel(engine::Engine &engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    m_bridge = std::make_unique<PanelBridge>(engine, QStringLiteral("mirel/tray_popover"), [this](const QVariantMap &map) {
        // A map that cannot be parsed is dropped without a signal. After a good one both signals
        // go out, since the texts that depend on the time change with the snapshot too.
        if (auto s = TrayPopoverSnapshot::fromMap(map)) {
            m_snapshot = *s;
            emit changed();
            emit timeChanged();
        }
    });
    // The tick announces just the passing of time: the snapshot is unchanged, but captions and the
    // elapsed text are computed from the clock when read.
    m_tick = engine::clockOf(engine).schedule(kTick, true, [this] { emit timeChanged(); });
}

TrayPopoverModel::~TrayPopoverModel() = default;

QDateTime TrayPopoverModel::now() const
{
    return engine::clockOf(m_engine).now().toLocalTime();
}

QString TrayPopoverModel::versionText() const
{
    const QString v = m_snapshot.appVersion.value_or(QString());
    return v.isEmpty() ? QString() : QStringLiteral("v") + v;
}

QVariantMap TrayPopoverModel::next() const
{
    if (!m_snapshot.next)
        return {};
    const auto &m = *m_snapshot.next;
    // An empty link counts as none, so the view is not told it can join a meeting that has no
    // address.
    const bool hasLink = m.meetingLink && !m.meetingLink->isEmpty();
    return {
        {QStringLiteral("id"), m.id},
        {QStringLiteral("title"), untitled(m.title)},
        {QStringLiteral("caption"), popover::captionFor(m, now())},
        {QStringLiteral("timeRange"), popover::formatTimeRange(m.start, m.end)},
        {QStringLiteral("ongoing"), m.isOngoing},
        {QStringLiteral("hasLink"), hasLink},
        {QStringLiteral("joinText"), m.isOngoing ? QStringLiteral("Join now") : QStringLiteral("Join")},
    };
}

QVariantList TrayPopoverModel::sectionList() const
{
    QVariantList out;
    for (const auto &section : popover::sections(m_snapshot)) {
        QVariantList rows;
        for (const auto &m : section.meetings) {
            QString time = popover::formatTimeRange(m.start, m.end);
            if (section.includeDate)
                time = popover::shortDate(m.start) + QStringLiteral(" \u00B7 ") + time;
            rows << QVariantMap{{QStringLiteral("id"), m.id}, {QStringLiteral("title"), untitled(m.title)},
                                {QStringLiteral("time"), time}};
        }
        // moreText is empty unless meetings were cut off, and sections() gives a count to the last
        // section alone, so "+ 2 more" can appear just once, at the end.
        out << QVariantMap{
            {QStringLiteral("header"), section.header},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("moreText"), section.hidden > 0 ? QStringLiteral("+ %1 more").arg(section.hidden) : QString()},
        };
    }
    return out;
}

QString TrayPopoverModel::elapsedText() const
{
    return panels::formatElapsed(panels::elapsedSeconds(m_snapshot.isPaused, m_snapshot.recordingStartedAtMs,
                                                        m_snapshot.recordingPausedElapsedSeconds,
                                                        engine::clockOf(m_engine).now().toMSecsSinceEpoch()));
}

void TrayPopoverModel::sendAction(const QString &key)
{
    // closePopover goes along with the key to ask the host to close the popover; the pill's
    // sendAction() does not send it.
    m_bridge->send(QStringLiteral("action"), QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("closePopover"), true}});
}

// --- recording pill

std::optional<RecordingPillSnapshot> RecordingPillSnapshot::fromMap(const QVariantMap &map)
{
    try {
        RecordingPillSnapshot s;
        s.isRecording = exactlyTrue(map.value(QStringLiteral("isRecording")));
        s.isPaused = exactlyTrue(map.value(QStringLiteral("isPaused")));
        s.recordingStartedAtMs = optionalInt(map, QStringLiteral("recordingStartedAtMs"));
        s.recordingPausedElapsedSeconds = optionalInt(map, QStringLiteral("recordingPausedElapsedSeconds"));
        s.meetingTitle = optionalText(map, QStringLiteral("meetingTitle")).value_or(QString());
        return s;
    } catch (const MapReadError &) {
        return std::nullopt;
    }
}

RecordingPillModel::RecordingPillModel(engine::Engine &engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    m_bridge = std::make_unique<PanelBridge>(engine, QStringLiteral("mirel/recording_pill"), [this](const QVariantMap &map) {
        if (auto s = RecordingPillSnapshot::fromMap(map)) {
            m_snapshot = *s;
            emit changed();
            emit timeChanged();
            // Pausing or resuming changes whether the dot pulses, so the timer is chosen again
            // after the new snapshot is in place.
            updatePulse();
        }
    });
    // Starts the first timer, so the pill has a running clock before any state arrives.
    updatePulse();
}

RecordingPillModel::~RecordingPillModel() = default;

QString RecordingPillModel::elapsedText() const
{
    return panels::formatElapsed(panels::elapsedSeconds(m_snapshot.isPaused, m_snapshot.recordingStartedAtMs,
                                                        m_snapshot.recordingPausedElapsedSeconds,
                                                        engine::clockOf(m_engine).now().toMSecsSinceEpoch()));
}

QString RecordingPillModel::title() const
{
    // A title of nothing but spaces counts as missing; any other title is shown as received,
    // untrimmed.
    return m_snapshot.meetingTitle.trimmed().isEmpty() ? QStringLiteral("Untitled Meeting") : m_snapshot.meetingTitle;
}

void RecordingPillModel::sendAction(const QString &key)
{
    m_bridge->send(QStringLiteral("action"), QVariantMap{{QStringLiteral("key"), key}});
}

void RecordingPillModel::startDrag()
{
    m_bridge->send(QStringLiteral("startDrag"));
}

void RecordingPillModel::hoverButton(const QString &button, bool hovered)
{
    // Entering a button hides the current tooltip and starts a one-shot delay for the new one. A
    // repeated enter on the same button returns early, so small pointer movements do not keep
    // restarting the delay.
    if (hovered) {
        if (button == m_hoveredButton)
            return;
        m_hoveredButton = button;
        setTooltipButton(QString());
        m_tooltipDelay = engine::clockOf(m_engine).schedule(kTooltipDelay, false,
                                                            [this] { setTooltipButton(m_hoveredButton); });
        return;
    }
    // Leaving a button after the next one was entered changes nothing.
    if (button != m_hoveredButton)
        return;
    m_hoveredButton.clear();
    // The pending delay is dropped together with the hovered name, so a tooltip does not appear
    // after the pointer has left.
    m_tooltipDelay.reset();
    setTooltipButton(QString());
}

void RecordingPillModel::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    updatePulse();
}

qreal RecordingPillModel::dotPulse() const
{
    // A triangle over one period of two halves.
    const qint64 half = kPulseHalf.count();
    // The step is widened to 64 bits before the multiplication, and the remainder gives the
    // position inside the current period.
    const qint64 at = (qint64(m_pulseStep) * kPulseStep.count()) % (2 * half);
    // Rises from 0 to 1 over the first half and falls back over the second: a quarter of the
    // period gives 0.5, the middle gives 1, and three quarters gives 0.5 again.
    return qreal(at <= half ? at : 2 * half - at) / qreal(half);
}

void RecordingPillModel::updatePulse()
{
    // One timer: the second's tick, or while the dot pulses the pulse's steps, which also move
    // the time (a new second shows with the next step), so the pill draws once a step at most.
    const bool pulsing = m_shown && !m_snapshot.isPaused;
    // An unchanged mode keeps its running timer, so frequent state updates do not disturb the
    // rhythm. The m_tick test lets the very first call through, when no timer exists yet.
    if (m_tick && pulsing == m_pulsing)
        return;
    m_pulsing = pulsing;
    if (pulsing) {
        m_tick = engine::clockOf(m_engine).schedule(kPulseStep, true, [this] {
            // The count wraps with the period, so it never overflows.
            m_pulseStep = (m_pulseStep + 1) % int(2 * kPulseHalf.count());
            emit pulseChanged();
            emit timeChanged();
        });
        return;
    }
    m_tick = engine::clockOf(m_engine).schedule(kTick, true, [this] { emit timeChanged(); });
    // Brings the dot back to its resting value of 0 when pulsing stops, so it does not freeze
    // halfway and the next pulse starts from the beginning.
    if (m_pulseStep != 0) {
        m_pulseStep = 0;
        emit pulseChanged();
    }
}

void RecordingPillModel::setTooltipButton(const QString &button)
{
    if (m_tooltipButton == button)
        return;
    m_tooltipButton = button;
    emit tooltipChanged();
}

// --- meeting-detected panel

std::optional<MeetingDetectedSnapshot> MeetingDetectedSnapshot::fromMap(const QVariantMap &map)
{
    try {
        MeetingDetectedSnapshot s;
        s.appName = optionalText(map, QStringLiteral("appName")).value_or(QString());
        const QVariant icon = map.value(QStringLiteral("iconPng"));
        // The icon may arrive as a byte array or as a list of numbers, one per byte. Unlike the
        // text fields, an icon of another type or with a non-numeric entry is just left out and
        // the rest of the state is kept.
        if (icon.typeId() == QMetaType::QByteArray) {
            s.iconPng = icon.toByteArray();
        } else if (icon.typeId() == QMetaType::QVariantList) {
            QByteArray bytes;
            bool ok = true;
            for (const QVariant &b : icon.toList()) {
                if (!isNumber(b)) {
                    ok = false;
                    break;
                }
                // The cast keeps the low eight bits, so 137 becomes the byte 0x89.
                bytes.append(char(b.toInt()));
            }
            if (ok)
                s.iconPng = bytes;
        }
        s.title = optionalText(map, QStringLiteral("title"));
        s.subtitle = optionalText(map, QStringLiteral("subtitle"));
        s.bigText = optionalText(map, QStringLiteral("bigText"));
        s.buttonLabel = optionalText(map, QStringLiteral("buttonLabel"));
        // The button is shown unless the host explicitly sends false; a value that is neither a
        // bool nor null rejects the map.
        s.showButton = optionalBool(map, QStringLiteral("showButton"), true);
        (void)optionalText(map, QStringLiteral("bundleId"));   // accepted, not kept
        return s;
    } catch (const MapReadError &) {
        return std::nullopt;
    }
}

MeetingDetectedModel::MeetingDetectedModel(engine::Engine &engine, QObject *parent) : QObject(parent)
{
    m_bridge = std::make_unique<PanelBridge>(engine, QStringLiteral("mirel/meeting_popup"), [this](const QVariantMap &map) {
        if (auto s = MeetingDetectedSnapshot::fromMap(map)) {
            m_snapshot = *s;
            // Cleared first, so a state without a usable icon does not keep the previous
            // application's picture.
            m_iconSource.clear();
            if (m_snapshot.iconPng && !m_snapshot.iconPng->isEmpty()) {
                const QImage glyph = roundedAppGlyph(*m_snapshot.iconPng, 84, 24);
                QByteArray png;
                QBuffer buffer(&png);
                // The glyph is encoded again as PNG and embedded in a data URL, which lets the
                // view load it like any image source without a file or an image provider. If
                // decoding or encoding fails, the source stays empty.
                if (!glyph.isNull() && buffer.open(QIODevice::WriteOnly) && glyph.save(&buffer, "PNG"))
                    m_iconSource = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
            }
            emit changed();
        }
    });
}

QString MeetingDetectedModel::titleText() const
{
    const QString t = m_snapshot.title.value_or(QString());
    return t.isEmpty() ? QStringLiteral("Meeting Detected") : t;
}

QString MeetingDetectedModel::bigText() const
{
    const QString big = m_snapshot.bigText.value_or(QString());
    // The large line falls back to the application name, which may itself be empty; a missing text
    // and an empty one are treated alike.
    return big.isEmpty() ? m_snapshot.appName : big;
}

QString MeetingDetectedModel::buttonLabel() const
{
    const QString label = m_snapshot.buttonLabel.value_or(QString());
    return label.isEmpty() ? QStringLiteral("Record Audio") : label;
}

QImage roundedAppGlyph(const QByteArray &png, int edge, qreal radius)
{
    const QImage source = QImage::fromData(png);
    // Bytes that do not decode as an image, or an edge that is not positive, give a null image,
    // which the caller tests for.
    if (source.isNull() || edge <= 0)
        return {};
    QImage out(edge, edge, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QSizeF size = source.size();
    // Scales the picture to cover the square and centres it, cropping the overhang. A 200x100
    // source at edge 84 becomes 168x84 and is drawn from x = (84 - 168) / 2 = -42, losing 42
    // pixels on either side.
    size.scale(QSizeF(edge, edge), Qt::KeepAspectRatioByExpanding);
    const QRectF target((edge - size.width()) / 2, (edge - size.height()) / 2, size.width(), size.height());
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(0, 0, edge, edge), radius, radius);
    // The clip has to be set before drawing; the corners outside it keep the transparent fill.
    painter.setClipPath(corners);
    painter.drawImage(target, source);
    // Painting is finished explicitly before the image is handed back, so no painter is still
    // active on it.
    painter.end();
    return out;
}

void MeetingDetectedModel::dismiss()
{
    m_bridge->send(QStringLiteral("dismiss"));
}

void MeetingDetectedModel::takeNotes()
{
    m_bridge->send(QStringLiteral("action"), QVariantMap{{QStringLiteral("actionId"), QStringLiteral("TAKE_NOTES")}});
}

void MeetingDetectedModel::reportHeight(double height)
{
    // A height of zero or less is not a finished layout, and the host relies on the reported
    // height to show the panel.
    if (height > 0)
        m_bridge->send(QStringLiteral("reportHeight"), QVariantMap{{QStringLiteral("height"), height}});
}

// --- entries

namespace {

// The model starts at once (it tells the host it is ready and keeps the state it is sent); the
// view is built when the panel is first shown, before its first frame: a panel nobody opens
// costs no view. Answers what builds the view (once; later calls do nothing).
template <typename Model>
std::function<void()> runPanel(engine::Engine &engine, const QString &qmlFile)
{
    // The engine's object store owns the model, so the raw pointer captured below is borrowed from
    // it.
    auto *model = engine.objects().put(std::make_unique<Model>(engine));
    const QUrl url(QStringLiteral("qrc:/Mirel/qml/") + qmlFile);
    const auto attach = [&engine, url, model] {
        // The check for a root object makes repeated calls harmless, which matters because the
        // visibility signal and the returned function can both trigger it.
        if (!engine.rootObject())
            UIKit::attachRoot(engine, url, {{QStringLiteral("model"), QVariant::fromValue<QObject *>(model)}});
    };
    QQuickWindow *view = engine.view();
    // With no window to wait for, or one already on screen, no later change to visible can be
    // counted on, so the view is built right away.
    if (!view || view->isVisible()) {
        attach();
        return attach;
    }
    // The connection outlives the first showing, and later ones find the root object in place.
    // With the model as context object it ends when the model is destroyed.
    QObject::connect(view, &QWindow::visibleChanged, model, [attach](bool visible) {
        if (visible)
            attach();
    });
    return attach;
}

} // namespace

void runTrayPopoverApp(engine::Engine &engine)
{
    // The returned function is not needed here: becoming visible is what builds this view.
    runPanel<TrayPopoverModel>(engine, QStringLiteral("TrayPopoverApp.qml"));
}

void runRecordingPillApp(engine::Engine &engine)
{
    runPanel<RecordingPillModel>(engine, QStringLiteral("RecordingPillApp.qml"));
}

void runMeetingDetectedPopupApp(engine::Engine &engine)
{
    const auto attach = runPanel<MeetingDetectedModel>(engine, QStringLiteral("MeetingDetectedPopupApp.qml"));
    // The host shows this panel only once its view has laid out a state and reported the card's
    // height, so the view is built with the first state, while the panel is still hidden.
    auto *model = engine.objects().find<MeetingDetectedModel>();
    // Every accepted state calls attach again, but only the first call that finds no root object
    // builds the view.
    QObject::connect(model, &MeetingDetectedModel::changed, model, attach);
}

} // namespace mirel
