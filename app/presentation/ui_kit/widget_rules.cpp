/*
 * Decides how widgets look from plain values: which colours, sizes, icons and texts belong to a
 * variant, status, platform or language. Most colours leave here as a ColorRef, a token or hex
 * text with an alpha, and become a real QColor only in resolveColor(), which looks the token up on
 * a colours object. The WidgetRules methods and the toVariant() functions repackage the same
 * results as numbers and maps, so a rule is changed in the free function and its callers follow.
 */
#include "presentation/ui_kit/widget_rules.h"

#include "ground/wire/enum_table.h"

#include <QMetaProperty>
#include <nlohmann/json.hpp>

namespace mirel::ui {

namespace {
const QString kSurface = QStringLiteral("surface");
const QString kBorder = QStringLiteral("border");
const QString kTextSecondary = QStringLiteral("textSecondary");
const QString kTextTertiary = QStringLiteral("textTertiary");
const QString kBlack = QStringLiteral("#FF000000");
const QString kWhite = QStringLiteral("#FFFFFFFF");

// A missing key and a value that is not a string both come back as an empty string, so callers
// don't have to handle JSON type errors.
QString text(const nlohmann::ordered_json &entry, const char *key)
{
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
} // namespace

QVariantMap ColorRef::toVariant() const
{
    return {{QStringLiteral("token"), token}, {QStringLiteral("alpha"), alpha}};
}

PillColors pillColors(UIPillVariant variant)
{
    if (variant == UIPillVariant::metric)
        return {{kSurface}, {kBorder}, {kTextTertiary}};
    return {{kSurface}, {kBorder}, {kTextSecondary}};
}

PillColors pillColors(WebPillVariant variant)
{
    if (variant == WebPillVariant::metric)
        return {{kSurface}, {kBorder}, {kTextTertiary}};
    // The fill is the foreground's own colour at alpha 26 of 255, about a tenth.
    return {{kTextSecondary, 26}, {kTextSecondary}, {kTextSecondary}};
}

QString avatarText(const QString &name, bool fullText)
{
    const QString trimmed = name.trimmed();
    // Returning early on empty text also guards the at(0) below, which needs at least one
    // character.
    if (trimmed.isEmpty() || fullText)
        return trimmed;
    // The first character, a surrogate pair kept whole.
    const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

double titleTextSize(int level, std::optional<double> optionSize)
{
    if (optionSize)
        return *optionSize;
    // Level 2 is the only special one; any other number, expected or not, gets 28.
    return level == 2 ? 24 : 28;
}

QVariantMap BotStatusChip::toVariant() const
{
    return {{QStringLiteral("loading"), loading},       {QStringLiteral("text"), text},
            {QStringLiteral("icon"), icon},             {QStringLiteral("iconWidth"), iconWidth},
            {QStringLiteral("iconHeight"), iconHeight}, {QStringLiteral("fill"), fill.toVariant()},
            {QStringLiteral("textColor"), textColor.toVariant()}};
}

BotStatusChip meetStatusChip(const CalendarMeetingDo &meeting)
{
    BotStatusChip chip;
    // Each branch below rebuilds the whole chip, so the loading flag is stored first and passed
    // back in every time.
    chip.loading = meeting.isLoading;
    const QString status = meeting.botStatus.value_or(QString());
    if (status == QLatin1String("not_joined")) {
        // An unset botScheduled counts as not scheduled and gives the "Join" chip, which has no
        // icon and fixed colours instead of theme tokens.
        if (meeting.botScheduled.value_or(false))
            chip = {chip.loading, QStringLiteral("Joining"), QStringLiteral("ic_check"), 11.64, 8,
                    {QStringLiteral("background")}, {kTextSecondary}};
        else
            chip = {chip.loading, QStringLiteral("Join"), {}, 0, 0, {kBlack}, {kWhite}};
    } else if (status == QLatin1String("in_session")) {
        // The fill repeats the text's token at alpha 8 of 255, a faint tint; the next two statuses
        // follow the same pattern.
        chip = {chip.loading, QStringLiteral("In session"), QStringLiteral("ic_circle_green"), 8, 8,
                {QStringLiteral("success"), 8}, {QStringLiteral("success")}};
    } else if (status == QLatin1String("in_waiting_room")) {
        chip = {chip.loading, QStringLiteral("Queued"), QStringLiteral("ic_circle_purple"), 8, 8,
                {QStringLiteral("brand"), 8}, {QStringLiteral("brand")}};
    } else if (status == QLatin1String("denied")) {
        chip = {chip.loading, QStringLiteral("Denied"), QStringLiteral("ic_square_amber"), 8, 8,
                {QStringLiteral("warning"), 8}, {QStringLiteral("warning")}};
    } else {
        // A missing or unknown status gives a chip without text or icon on a transparent fill,
        // though it still carries the loading flag.
        chip = {chip.loading, {}, {}, 0, 0, {QStringLiteral("transparent")}, {kTextSecondary}};
    }
    return chip;
}

ColorRef getColorByBotStatus(const QString &status)
{
    if (status == QLatin1String("in_session"))
        return {QStringLiteral("success")};
    if (status == QLatin1String("in_waiting_room"))
        return {QStringLiteral("brand")};
    if (status == QLatin1String("denied"))
        return {QStringLiteral("warning")};
    // Everything else lands here, "not_joined" included, whether or not the bot is scheduled.
    return {kTextSecondary};
}

QString formatLanguageObject(const nlohmann::ordered_json &entry)
{
    const QString english = entry.is_object() ? text(entry, "english") : QString();
    const QString native = entry.is_object() ? text(entry, "native") : QString();
    if (english == native)
        return english + QStringLiteral(" - ") + native;
    // Hindi, Arabic and Urdu put the English name first, Hindi with the native one in brackets.
    // Other languages lead with the native name, as in "Deutsch - German".
    if (english == QLatin1String("Hindi"))
        return english + QStringLiteral(" (") + native + QLatin1Char(')');
    if (english == QLatin1String("Arabic") || english == QLatin1String("Urdu"))
        return english + QStringLiteral(" - ") + native;
    return native + QStringLiteral(" - ") + english;
}

QString formatLanguageDisplay(const QString &languageName, const nlohmann::ordered_json &languages)
{
    if (!languages.is_array() || languages.empty())
        return languageName;
    // The first entry whose English name matches exactly wins. The contains() test has to come
    // before the lookup, because operator[] on a const object requires the key to exist. The
    // string test keeps an empty languageName from matching an entry without a usable English
    // name, since text() returns an empty string for it.
    for (const auto &entry : languages)
        if (entry.is_object() && entry.contains("english") && entry["english"].is_string() &&
            text(entry, "english") == languageName)
            return formatLanguageObject(entry);
    return languageName;
}

QString todayGreetingMobile(const QString &name) { return QStringLiteral("Hi, ") + name; }

double WidgetRules::titleTextSize(int level, const QVariant &optionSize) const
{
    // An undefined or null option from QML becomes nullopt, so the level decides the size. The
    // ui:: prefix is needed because the bare name would find this method itself.
    return ui::titleTextSize(level, optionSize.isValid() && !optionSize.isNull() ? std::optional(optionSize.toDouble())
                                                                                   : std::nullopt);
}

QVariantMap WidgetRules::pillColors(const QString &variant) const
{
    // Only "glass" reaches the web pill's colours; a name that is neither "glass" nor "metric"
    // falls back to the default variant.
    const PillColors c = variant == QLatin1String("glass")    ? ui::pillColors(WebPillVariant::glass)
                         : variant == QLatin1String("metric") ? ui::pillColors(UIPillVariant::metric)
                                                              : ui::pillColors(UIPillVariant::defaultVariant);
    return {{QStringLiteral("background"), c.background.toVariant()},
            {QStringLiteral("border"), c.border.toVariant()},
            {QStringLiteral("foreground"), c.foreground.toVariant()}};
}

PlatformIcon platformIcon(MeetingPlatform platform, bool compact)
{
    switch (platform) {
    case MeetingPlatform::googleMeet:
        // Both sizes use the same image; only the box changes, and the larger one is not square.
        return compact ? PlatformIcon{QStringLiteral("ic_gmeet_small"), 14, 14}
                       : PlatformIcon{QStringLiteral("ic_gmeet_small"), 13.5, 16.5};
    case MeetingPlatform::zoom:
        return {QStringLiteral("ic_zoom_small"), compact ? 14.0 : 24.0, compact ? 14.0 : 24.0};
    case MeetingPlatform::teams:
        return compact ? PlatformIcon{QStringLiteral("icon_microsoft_teams"), 14, 16}
                       : PlatformIcon{QStringLiteral("icon_microsoft_teams"), 20, 20};
    // These leave the switch for the voice note icon below. With no default label, compilers can
    // warn when a new platform is not handled.
    case MeetingPlatform::voiceNote:
    case MeetingPlatform::unknown:
        break;
    }
    return {QStringLiteral("ic_voice_note_small"), compact ? 14.0 : 24.0, compact ? 14.0 : 24.0};
}

std::optional<PlatformIcon> platformIcon(const QString &platformName, bool compact)
{
    const auto platform = wire::enumFromWire<MeetingPlatform>(platformName);
    // A name that maps to no platform gives no icon at all, unlike MeetingPlatform::unknown, which
    // gets the voice note icon.
    if (!platform)
        return std::nullopt;
    return platformIcon(*platform, compact);
}

QColor circularButtonFill(const QColor &background, bool enabled)
{
    QColor fill = background;
    // Replaces the alpha instead of scaling it, so a background that was already translucent ends
    // up at the same alpha as an opaque one.
    if (!enabled)
        fill.setAlpha(circularButtonDisabledAlpha);
    return fill;
}

double circularButtonSpinnerShift(bool hasIcon) { return hasIcon ? -20 : 0; }

QString meetingsErrorMessage(const QString &message)
{
    // Trimming only decides whether the message is blank; one with text is returned with its outer
    // spaces intact.
    return message.trimmed().isEmpty() ? QString::fromLatin1(meetingsErrorTitle) : message;
}

CaptureCardStyle captureOptionCardStyle(const CaptureCardColors &given)
{
    const QColor white = QColor::fromRgba(0xFFFFFFFF);
    // The default background is white at alpha 8 of 255. Icon and border have no default and pass
    // through as given.
    return {given.background.value_or(QColor::fromRgba(0x08FFFFFF)), given.title.value_or(white),
            given.subtitle.value_or(white), given.chevron.value_or(white), given.icon, given.border};
}

// Tries "transparent", then "#" text, then a property of `colors` named like the token. If none
// applies, or `colors` is null, the result is an invalid QColor, which callers can detect with
// isValid().
QColor resolveColor(const ColorRef &ref, const QObject *colors)
{
    QColor color;
    if (ref.token == QLatin1String("transparent"))
        color = QColor(Qt::transparent);
    else if (ref.token.startsWith(QLatin1Char('#')))
        color = QColor::fromString(ref.token);
    else if (colors) {
        const QByteArray name = ref.token.toLatin1();
        const int index = colors->metaObject()->indexOfProperty(name.constData());
        const QMetaProperty property = colors->metaObject()->property(index);
        // An unknown token has index -1 and a property object that must not be read, hence the
        // index test first. A property of another type is ignored too, even if it could be
        // converted to a colour.
        if (index >= 0 && property.metaType() == QMetaType::fromType<QColor>())
            color = property.read(colors).value<QColor>();
    }
    // Scales the colour's own alpha instead of replacing it: "#80000000" with a ref alpha of 128
    // gives 128 * 128 / 255, rounded to 64.
    if (color.isValid() && ref.alpha < 255)
        color.setAlpha(qRound(color.alpha() * ref.alpha / 255.0));
    return color;
}

} // namespace mirel::ui
