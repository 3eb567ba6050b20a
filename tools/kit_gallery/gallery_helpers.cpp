#include "gallery_helpers.h"

#include "presentation/ui_kit/text_options.h"
#include "presentation/ui_kit/markdown/markdown_text.h"
#include "presentation/ui_kit/overlays/common_dropdown.h"
#include "presentation/ui_kit/mobile_theme.h"
#include "presentation/ui_kit/web_spacing.h"
#include "presentation/ui_kit/text_helpers.h"
#include "presentation/ui_kit/widget_rules.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <map>
#include <stdexcept>

namespace mirel::kit {

namespace {

QString textArg(const Json &args, size_t i)
{
    if (!args.is_array() || args.size() <= i || !args[i].is_string())
        throw std::invalid_argument("argument " + std::to_string(i + 1) + " must be a text");
    return QString::fromStdString(args[i].get<std::string>());
}

double numberArg(const Json &args, size_t i)
{
    if (!args.is_array() || args.size() <= i || !args[i].is_number())
        throw std::invalid_argument("argument " + std::to_string(i + 1) + " must be a number");
    return args[i].get<double>();
}

Json colorRef(const ui::ColorRef &c) { return Json{{"token", c.token.toStdString()}, {"alpha", c.alpha}}; }

// A JSON object argument as the map QML would pass.
QVariantMap mapArg(const Json &args, size_t i)
{
    if (!args.is_array() || args.size() <= i || args[i].is_null())
        return {};
    if (!args[i].is_object())
        throw std::invalid_argument("argument " + std::to_string(i + 1) + " must be an object");
    return QJsonDocument::fromJson(QByteArray::fromStdString(args[i].dump())).object().toVariantMap();
}

Json styleJson(const ui_kit::TextStyle &style)
{
    return Json::parse(QJsonDocument(QJsonObject::fromVariantMap(style.toVariant())).toJson().toStdString());
}

Json textStyleJson(const ui_kit::KitTextStyle &s)
{
    Json out{{"family", s.family.toStdString()},
             {"pixelSize", s.pixelSize},
             {"weight", s.weight},
             {"color", s.color.name(QColor::HexArgb).toUpper().toStdString()}};
    out["height"] = s.height ? Json(*s.height) : Json(nullptr);
    out["letterSpacing"] = s.letterSpacing ? Json(*s.letterSpacing) : Json(nullptr);
    return out;
}

// A JSON object's number field.
double fieldArg(const Json &args, size_t i, const char *field)
{
    if (!args.is_array() || args.size() <= i || !args[i].is_object() || !args[i].contains(field)
        || !args[i][field].is_number())
        throw std::invalid_argument("argument " + std::to_string(i + 1) + " must be an object with a number " + field);
    return args[i][field].get<double>();
}

using Helper = std::function<Json(const Json &)>;

const std::map<QString, Helper> &helpers()
{
    static const std::map<QString, Helper> table{
        {"formatLanguageDisplay",
         [](const Json &a) {
             return Json(ui::formatLanguageDisplay(textArg(a, 0), a.size() > 1 ? a[1] : Json::array()).toStdString());
         }},
        {"formatLanguageObject",
         [](const Json &a) { return Json(ui::formatLanguageObject(a.empty() ? Json::object() : a[0]).toStdString()); }},
        {"WebStrings.todayGreetingMobile",
         [](const Json &a) { return Json(ui::todayGreetingMobile(textArg(a, 0)).toStdString()); }},
        {"getColorByBotStatus", [](const Json &a) { return colorRef(ui::getColorByBotStatus(textArg(a, 0))); }},
        {"MeetingPlatformIconX.svgIconWidget",
         [](const Json &a) {
             const bool compact = a.size() > 1 && a[1].is_boolean() && a[1].get<bool>();
             const auto icon = ui::platformIcon(textArg(a, 0), compact);
             if (!icon)
                 return Json();
             return Json{{"asset", icon->asset.toStdString()}, {"width", icon->width}, {"height", icon->height}};
         }},
        {"UIAvatar.text",
         [](const Json &a) {
             const bool full = a.size() > 1 && a[1].is_boolean() && a[1].get<bool>();
             return Json(ui::avatarText(textArg(a, 0), full).toStdString());
         }},
        // [options, base style]: the base defaults to UIText's (bodyM in textPrimary).
        {"UITextOptions.applyTo",
         [](const Json &a) {
             const auto base = a.size() > 1 ? ui_kit::TextStyle::fromVariant(mapArg(a, 1)) : ui_kit::uiTextBaseStyle();
             return styleJson(ui_kit::UITextOptions::fromVariant(mapArg(a, 0)).applyTo(base));
         }},
        // [options, base style]: the base defaults to AppText's.
        {"TextBaseOptions.applyTo",
         [](const Json &a) {
             const auto base = a.size() > 1 ? ui_kit::TextStyle::fromVariant(mapArg(a, 1)) : ui_kit::appTextBaseStyle();
             return styleJson(ui_kit::TextBaseOptions::fromVariant(mapArg(a, 0)).applyTo(base));
         }},
        {"MarkdownUtils.processMarkdownData",
         [](const Json &a) { return Json(MarkdownUtils::processMarkdownData(textArg(a, 0)).toStdString()); }},
        {"MarkdownUtils.processMarkdownDataAndUnescapeControls",
         [](const Json &a) {
             return Json(MarkdownUtils::processMarkdownDataAndUnescapeControls(textArg(a, 0)).toStdString());
         }},
        {"WebSpacing.u", [](const Json &a) { return Json(ui_kit::u(numberArg(a, 0))); }},
        {"WebSpacing.pagePaddingForWidth",
         [](const Json &a) {
             const auto p = ui_kit::pagePaddingForWidth(numberArg(a, 0));
             return Json{{"horizontal", p.horizontal}, {"vertical", p.vertical}};
         }},
        {"interTextStyle",
         [](const Json &a) {
             const QVariantMap options = a.size() > 1 && a[1].is_object()
                                             ? QJsonDocument::fromJson(QByteArray::fromStdString(a[1].dump())).object().toVariantMap()
                                             : QVariantMap();
             return textStyleJson(ui_kit::interTextStyle(int(numberArg(a, 0)), ui_kit::textStyleOptionsFrom(options)));
         }},
        {"interMediumTextStyle",
         [](const Json &a) {
             const auto weight = a.size() > 1 && a[1].is_number() ? std::optional(a[1].get<int>()) : std::nullopt;
             return textStyleJson(ui_kit::interMediumTextStyle(QColor::fromString(textArg(a, 0)), weight));
         }},
        {"montTextStyle",
         [](const Json &a) {
             const auto family = a.size() > 2 && a[2].is_string() ? std::optional(QString::fromStdString(a[2].get<std::string>()))
                                                                  : std::nullopt;
             const auto weight = a.size() > 3 && a[3].is_number() ? std::optional(a[3].get<int>()) : std::nullopt;
             return textStyleJson(ui_kit::montTextStyle(QColor::fromString(textArg(a, 0)), int(numberArg(a, 1)), family, weight));
         }},
        // [anchor {x, y, width, height}, overlay {width, height}, itemCount] -> {x, y, width, height}
        {"dropdownFallbackPlacement",
         [](const Json &a) {
             const QRectF anchor(fieldArg(a, 0, "x"), fieldArg(a, 0, "y"), fieldArg(a, 0, "width"), fieldArg(a, 0, "height"));
             const QSizeF overlay(fieldArg(a, 1, "width"), fieldArg(a, 1, "height"));
             const QRectF menu = dropdownFallbackPlacement(anchor, overlay, int(numberArg(a, 2)));
             return Json{{"x", menu.x()}, {"y", menu.y()}, {"width", menu.width()}, {"height", menu.height()}};
         }},
        {"TitleText.size",
         [](const Json &a) {
             const auto size = a.size() > 1 && a[1].is_number() ? std::optional(a[1].get<double>()) : std::nullopt;
             return Json(ui::titleTextSize(int(numberArg(a, 0)), size));
         }},
    };
    return table;
}

} // namespace

QStringList helperNames()
{
    QStringList out;
    for (const auto &[name, _] : helpers())
        out << name;
    return out;
}

Json callHelper(const QString &name, const Json &arguments)
{
    const auto it = helpers().find(name);
    if (it == helpers().end())
        throw std::invalid_argument("no helper named " + name.toStdString());
    return it->second(arguments);
}

} // namespace mirel::kit
