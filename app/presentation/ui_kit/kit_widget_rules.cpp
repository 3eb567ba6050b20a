/*
 * Lets QML use the shared widget rules: arguments are converted from variants to the rules' own
 * types, the rule is called, and its answer goes back as a colour, a number, a text or a map.
 * Colour references in an answer are resolved here against the theme passed in, so QML receives
 * finished colours. Popping a page is the exception, as it acts on the router of the calling
 * item's engine.
 */
#include "presentation/ui_kit/kit_widget_rules.h"

#include "engine/engine.h"
#include "ground/wire/reader.h"
#include "presentation/navigation/app_router.h"
#include "presentation/ui_kit/mobile_theme.h"
#include "presentation/ui_kit/widget_rules.h"

#include <QJsonDocument>
#include <QQmlEngine>

namespace mirel {

namespace {

// Null when the object is null or not a MobileTheme.
const QObject *colorsOf(QObject *theme)
{
    const auto *t = qobject_cast<MobileTheme *>(theme);
    return t ? t->colors() : nullptr;
}

// A map carries a token and an alpha, 255 if left out; anything else is taken as text and becomes
// the token.
ui::ColorRef refFrom(const QVariant &ref)
{
    if (ref.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = ref.toMap();
        return {map.value(QStringLiteral("token")).toString(), map.value(QStringLiteral("alpha"), 255).toInt()};
    }
    return {ref.toString()};
}

// A missing key, a null and a text that is not a colour all give nullopt, so the card rule treats
// them alike as not given.
std::optional<QColor> givenColor(const QVariantMap &given, const QString &key)
{
    const QVariant value = given.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QColor color = value.typeId() == QMetaType::QColor ? value.value<QColor>() : QColor::fromString(value.toString());
    return color.isValid() ? std::optional(color) : std::nullopt;
}

} // namespace

QColor KitWidgetRules::color(const QVariant &ref, QObject *theme) const
{
    return ui::resolveColor(refFrom(ref), colorsOf(theme));
}

QVariantMap KitWidgetRules::meetStatusChip(const QVariantMap &meeting, bool loading, QObject *theme) const
{
    // A record that does not read shows as a meeting without a bot status.
    const Json json = Json::parse(QJsonDocument::fromVariant(meeting).toJson(QJsonDocument::Compact).toStdString(),
                                  nullptr, false);
    // A failed read is folded into a null pointer, so the one check below covers both.
    CalendarMeetingPtr record = wire::tryRead([&] { return CalendarMeetingDo::fromJson(json); }).value_or(nullptr);
    if (!record)
        record = std::make_shared<CalendarMeetingDo>();
    // Set after reading, so the caller's flag wins over whatever the record holds, and before the
    // chip is worked out from it.
    record->isLoading = loading;
    const ui::BotStatusChip chip = ui::meetStatusChip(*record);
    // Fill and text colour are references that need the theme; the border colour and inset are
    // constants shared by every chip.
    const QObject *colors = colorsOf(theme);
    return {{QStringLiteral("loading"), chip.loading},
            {QStringLiteral("text"), chip.text},
            {QStringLiteral("icon"), chip.icon},
            {QStringLiteral("iconWidth"), chip.iconWidth},
            {QStringLiteral("iconHeight"), chip.iconHeight},
            {QStringLiteral("fill"), ui::resolveColor(chip.fill, colors)},
            {QStringLiteral("textColor"), ui::resolveColor(chip.textColor, colors)},
            {QStringLiteral("borderColor"), QColor::fromRgba(ui::meetStatusBorder)},
            {QStringLiteral("inset"), ui::meetStatusInset}};
}

QVariantMap KitWidgetRules::platformIcon(const QString &platform, bool compact) const
{
    const auto icon = ui::platformIcon(platform, compact);
    // An unknown icon is an empty map, so QML has to check for "asset" before using it.
    if (!icon)
        return {};
    return {{QStringLiteral("asset"), icon->asset},
            {QStringLiteral("width"), icon->width},
            {QStringLiteral("height"), icon->height}};
}

QColor KitWidgetRules::circularButtonFill(const QColor &background, bool enabled) const
{
    return ui::circularButtonFill(background, enabled);
}

qreal KitWidgetRules::circularButtonSpinnerShift(bool hasIcon) const { return ui::circularButtonSpinnerShift(hasIcon); }

QString KitWidgetRules::meetingsErrorMessage(const QString &message) const { return ui::meetingsErrorMessage(message); }

QVariantMap KitWidgetRules::captureOptionCardStyle(const QVariantMap &given) const
{
    // The six colours are passed by position and share one type, so swapping two would still
    // compile and show only as wrong colours. The order must match the fields of the rule's
    // argument.
    const auto key = [&](const char *k) { return givenColor(given, QLatin1String(k)); };
    const ui::CaptureCardStyle style = ui::captureOptionCardStyle(
        {key("backgroundColor"), key("titleColor"), key("subtitleColor"), key("iconColor"), key("chevronColor"),
         key("borderColor")});
    return {{QStringLiteral("backgroundColor"), style.background},
            {QStringLiteral("titleColor"), style.title},
            {QStringLiteral("subtitleColor"), style.subtitle},
            {QStringLiteral("chevronColor"), style.chevron},
            // Transparent: the icon keeps its own colours / no border drawn.
            {QStringLiteral("iconColor"), style.icon.value_or(QColor(Qt::transparent))},
            {QStringLiteral("borderColor"), style.border.value_or(QColor(Qt::transparent))},
            {QStringLiteral("borderWidth"), style.borderWidth()}};
}

bool KitWidgetRules::popPage(QObject *context) const
{
    // The engine is reached through the QML engine that made the item, so the page popped belongs
    // to that engine's router. No item, no engine or no router answers false, the same as a router
    // that popped nothing.
    engine::Engine *owner = context ? engine::Engine::of(qmlEngine(context)) : nullptr;
    AppRouter *router = owner ? owner->objects().find<AppRouter>() : nullptr;
    return router && router->pop();
}

} // namespace mirel
