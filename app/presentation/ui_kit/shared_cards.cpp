/*
 * Computes what the shared cards show: where stacked avatars sit, the meeting rows and the loader
 * line's colours. The free functions hold the rules, and KitCards packs their results into maps
 * for QML. Only the meeting rows depend on an engine, which is found through the calling item; the
 * rest follows from the arguments and the palette.
 */
#include "presentation/ui_kit/shared_cards.h"

#include "data/services/meetings_manager.h"
#include "engine/engine.h"
#include "presentation/ui_kit/mobile_theme.h"

#include <QQmlEngine>
#include <cmath>

namespace mirel {

int profileStackSlots(qreal width)
{
    // Each further avatar adds 24 * 0.7 = 16.8 points, so a width of 60 holds 1 + floor(36 / 16.8)
    // = 3.
    const qreal step = ProfileStackLayout::kAvatarSize * (1 - ProfileStackLayout::kCoverage);
    if (width < ProfileStackLayout::kAvatarSize)
        return 0;
    // A small tolerance keeps an exact fit from being lost to rounding.
    return 1 + int(std::floor((width - ProfileStackLayout::kAvatarSize) / step + 1e-9));
}

ProfileStackLayout profileStackLayout(int names, qreal width)
{
    ProfileStackLayout out;
    out.slotCount = profileStackSlots(width);
    names = std::max(0, names);
    if (names <= out.slotCount) {
        out.shown = names;
    } else if (out.slotCount > 0) {
        // The last slot goes to the count: 5 names in 3 slots show 2 and hide 3, and a single slot
        // shows only the count. With no slot at all, shown and hidden both stay 0.
        out.shown = out.slotCount - 1;
        out.hidden = names - out.shown;
    }
    const int circles = out.shown + (out.hidden > 0 ? 1 : 0);
    if (circles == 0)
        return out;
    const qreal step = ProfileStackLayout::kAvatarSize * (1 - ProfileStackLayout::kCoverage);
    const qreal used = ProfileStackLayout::kAvatarSize + (circles - 1) * step;
    // The spare width goes to the left: 3 circles in 60 points use 57.6 and start at 2.4, 19.2 and
    // 36, so the last ends at 60.
    const qreal left = width - used;
    for (int i = 0; i < circles; ++i)
        out.x << left + i * step;
    return out;
}

QString profileInitial(const QString &name)
{
    if (name.isEmpty())
        return {};
    // A character outside the basic plane takes two UTF-16 units; cutting after the first would
    // leave half a character.
    const qsizetype length = name.size() > 1 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate() ? 2 : 1;
    return name.left(length).toUpper();
}

MeetingInfoRows meetingInfoRows(const MeetingsManager &meetings)
{
    MeetingInfoRows rows;
    rows.icon = meetings.meetingIcon();
    try {
        rows.timeText = meetings.getDurationWithDateAndTime();
    } catch (const std::exception &) {
        // The row is left out, as a widget that cannot be built leaves an empty box.
    }
    // Both the meeting and its attendee list may be absent, and the list then stays empty.
    if (meetings.currentMeeting && meetings.currentMeeting->attendees)
        rows.attendees = *meetings.currentMeeting->attendees;
    return rows;
}

QColor modulateOverLine(const QColor &color)
{
    const QColor line = QColor::fromRgba(ui_kit::palette::border);
    // Channels multiply as fractions of 255: 128 with 238 gives 119, and 255 leaves the other
    // value unchanged.
    const auto channel = [](int a, int b) { return int(std::lround(a * b / 255.0)); };
    return QColor(channel(color.red(), line.red()), channel(color.green(), line.green()),
                  channel(color.blue(), line.blue()), channel(color.alpha(), line.alpha()));
}

QVariantMap KitCards::profileStack(int names, qreal width) const
{
    const ProfileStackLayout layout = profileStackLayout(names, width);
    QVariantList x;
    for (qreal v : layout.x)
        x << v;
    return {{QStringLiteral("slots"), layout.slotCount},
            {QStringLiteral("shown"), layout.shown},
            {QStringLiteral("hidden"), layout.hidden},
            {QStringLiteral("x"), x}};
}

QString KitCards::initial(const QString &name) const { return profileInitial(name); }

QVariantMap KitCards::meetingInfo(QObject *context) const
{
    engine::Engine *owner = context ? engine::Engine::of(qmlEngine(context)) : nullptr;
    // The same keys are answered without an engine, so QML bindings still find each of them.
    if (!owner)
        return {{QStringLiteral("hasTime"), false}, {QStringLiteral("timeText"), QString()},
                {QStringLiteral("icon"), QString()}, {QStringLiteral("attendees"), QStringList()}};
    const MeetingInfoRows rows = meetingInfoRows(MeetingsManager::of(*owner));
    // timeText falls back to an empty string, so hasTime is what tells a missing row from an empty
    // text.
    return {{QStringLiteral("hasTime"), rows.timeText.has_value()},
            {QStringLiteral("timeText"), rows.timeText.value_or(QString())},
            {QStringLiteral("icon"), rows.icon},
            {QStringLiteral("attendees"), rows.attendees}};
}

QVariantMap KitCards::loaderLineColors() const
{
    // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb ignores.
    return {{QStringLiteral("line"), QColor::fromRgba(ui_kit::palette::border)},
            {QStringLiteral("start"), modulateOverLine(QColor::fromRgba(ui_kit::palette::brand))},
            {QStringLiteral("end"), modulateOverLine(QColor::fromRgba(ui_kit::palette::brandGradientEnd))}};
}

} // namespace mirel
