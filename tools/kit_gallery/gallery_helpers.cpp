/*
 * Lets a caller run UI helper functions by name, with a JSON array of arguments and a JSON result.
 * callHelper finds the name in one static table, whose entries unpack the arguments, call the real
 * function and turn its result into JSON. The small readers at the top check type and presence,
 * and throw std::invalid_argument when a required argument does not fit. Optional arguments are
 * handled in each entry, and some entries fall back to a default on a wrong type instead of
 * throwing.
 */
#include "gallery_helpers.h"

#include "presentation/ui_kit/segmented_tab_geometry.h"
#include "presentation/ui_kit/text_options.h"
#include "presentation/ui_kit/wave_layout.h"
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

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

namespace mirel::kit {

namespace {

// Indexes count from 0 but the message counts from 1, so a bad args[0] is reported as "argument
// 1".
QString textArg(const Json &args, size_t i)
{
    // The order of the tests matters: the size must be known to cover i before args[i] is read,
    // because indexing a const JSON array past its end is undefined.
    if (!args.is_array() || args.size() <= i || !args[i].is_string())
        throw std::invalid_argument("argument " + std::to_string(i + 1) + " must be a text");
    return QString::fromStdString(args[i].get<std::string>());
}

// Accepts whole and fractional numbers alike. Callers that need an int cast the result, which cuts
// the fraction off: 2.9 becomes 2.
double numberArg(const Json &args, size_t i)
{
    if (!args.is_array() || args.size() <= i || !args[i].is_number())
        throw std::invalid_argument("argument " + std::to_string(i + 1) + " must be a number");
    return args[i].get<double>();
}

// Gives the token's name and its alpha, not a resolved colour.
Json colorRef(const ui::ColorRef &c) { return Json{{"token", c.token.toStdString()}, {"alpha", c.alpha}}; }

// A JSON object argument as the map QML would pass.
QVariantMap mapArg(const Json &args, size_t i)
{
    // Unlike the text and number readers, a missing or null argument is allowed here and reads as
    // an empty map; any other type than an object still throws.
    if (!args.is_array() || args.size() <= i || args[i].is_null())
        return {};
    if (!args[i].is_object())
        throw std::invalid_argument("argument " + std::to_string(i + 1) + " must be an object");
    // The two JSON libraries share no types, so the object is written out as text and parsed again
    // by Qt to get a QVariantMap.
    return QJsonDocument::fromJson(QByteArray::fromStdString(args[i].dump())).object().toVariantMap();
}

// The reverse trip of mapArg: Qt writes the style's map as text, and Json parses it.
Json styleJson(const ui_kit::TextStyle &style)
{
    return Json::parse(QJsonDocument(QJsonObject::fromVariantMap(style.toVariant())).toJson().toStdString());
}

Json textStyleJson(const ui_kit::KitTextStyle &s)
{
    // HexArgb puts alpha first, so opaque red comes out as "#FFFF0000".
    Json out{{"family", s.family.toStdString()},
             {"pixelSize", s.pixelSize},
             {"weight", s.weight},
             {"color", s.color.name(QColor::HexArgb).toUpper().toStdString()}};
    // An unset height or letter spacing is written as null rather than left out, so the keys are
    // present in each result and unset differs from 0.
    out["height"] = s.height ? Json(*s.height) : Json(nullptr);
    out["letterSpacing"] = s.letterSpacing ? Json(*s.letterSpacing) : Json(nullptr);
    return out;
}

// The tab bar's geometry from [flex list, bar width, ...].
ui_kit::SegmentedTabGeometry geometryArg(const Json &args)
{
    // Reads just the first two arguments, so the entries that share this reader take their own
    // from index 2 on.
    if (!args.is_array() || args.empty() || !args[0].is_array() || args[0].empty())
        throw std::invalid_argument("argument 1 must be the flex list, e.g. [1, 1]");
    std::vector<int> flex;
    for (const auto &f : args[0]) {
        // A number written with a decimal point is refused even when its value is whole: 1 passes,
        // 1.0 does not.
        if (!f.is_number_integer())
            throw std::invalid_argument("argument 1 must be a list of whole numbers");
        flex.push_back(f.get<int>());
    }
    const double width = numberArg(args, 1);
    // Written as a negated comparison so that NaN is refused along with zero and negative widths.
    if (!(width > 0))
        throw std::invalid_argument("argument 2, the bar width, must be above 0");
    return ui_kit::SegmentedTabGeometry(flex, width);
}

Json rangeJson(const ui_kit::DoubleRange &r)
{
    return Json{{"start", r.start}, {"end", r.end}, {"text", r.toString().toStdString()}};
}

Json alignmentJson(const ui_kit::AlignmentAndIndex &a) { return Json{{"alignment", a.alignment}, {"index", a.index}}; }

// An empty list is valid and gives no levels, while a single entry that is not a number rejects
// the whole list.
QList<qreal> levelsArg(const Json &args, size_t i)
{
    if (!args.is_array() || args.size() <= i || !args[i].is_array())
        throw std::invalid_argument("argument " + std::to_string(i + 1) + " must be a list of levels");
    QList<qreal> out;
    for (const auto &v : args[i]) {
        if (!v.is_number())
            throw std::invalid_argument("argument " + std::to_string(i + 1) + " must be a list of numbers");
        out << v.get<double>();
    }
    return out;
}

// A JSON object's number field.
double fieldArg(const Json &args, size_t i, const char *field)
{
    // contains() has to come before args[i][field], since reading an absent key from a const JSON
    // object is undefined.
    if (!args.is_array() || args.size() <= i || !args[i].is_object() || !args[i].contains(field)
        || !args[i][field].is_number())
        throw std::invalid_argument("argument " + std::to_string(i + 1) + " must be an object with a number " + field);
    return args[i][field].get<double>();
}

using Helper = std::function<Json(const Json &)>;

// The table is built on the first call and the same one is returned afterwards, so iterators from
// separate calls can be compared.
const std::map<QString, Helper> &helpers()
{
    static const std::map<QString, Helper> table{
        {"formatLanguageDisplay",
         [](const Json &a) {
             // The second argument is handed on unchecked, and an empty array stands in when it is
             // missing.
             return Json(ui::formatLanguageDisplay(textArg(a, 0), a.size() > 1 ? a[1] : Json::array()).toStdString());
         }},
        {"formatLanguageObject",
         [](const Json &a) { return Json(ui::formatLanguageObject(a.empty() ? Json::object() : a[0]).toStdString()); }},
        {"WebStrings.todayGreetingMobile",
         [](const Json &a) { return Json(ui::todayGreetingMobile(textArg(a, 0)).toStdString()); }},
        {"getColorByBotStatus", [](const Json &a) { return colorRef(ui::getColorByBotStatus(textArg(a, 0))); }},
        {"MeetingPlatformIconX.svgIconWidget",
         [](const Json &a) {
             // Only a JSON true turns the flag on; a missing argument, a number or a text counts
             // as false and does not throw.
             const bool compact = a.size() > 1 && a[1].is_boolean() && a[1].get<bool>();
             const auto icon = ui::platformIcon(textArg(a, 0), compact);
             // A platform without an icon answers JSON null instead of an object.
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
             // The default base applies only when the second argument is absent. An explicit null
             // counts as present: mapArg turns it into an empty map, and the base is then built
             // from that map.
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
             // Anything but an object is treated as no options here, where mapArg would throw.
             const QVariantMap options = a.size() > 1 && a[1].is_object()
                                             ? QJsonDocument::fromJson(QByteArray::fromStdString(a[1].dump())).object().toVariantMap()
                                             : QVariantMap();
             return textStyleJson(ui_kit::interTextStyle(int(numberArg(a, 0)), ui_kit::textStyleOptionsFrom(options)));
         }},
        {"interMediumTextStyle",
         [](const Json &a) {
             // Without a numeric weight an empty optional is passed, which leaves the choice to
             // interMediumTextStyle.
             const auto weight = a.size() > 1 && a[1].is_number() ? std::optional(a[1].get<int>()) : std::nullopt;
             return textStyleJson(ui_kit::interMediumTextStyle(QColor::fromString(textArg(a, 0)), weight));
         }},
        {"montTextStyle",
         [](const Json &a) {
             // Family and weight are read by position, so a weight without a family needs a filler
             // before it, as in ["#FF0000", 16, null, 600].
             const auto family = a.size() > 2 && a[2].is_string() ? std::optional(QString::fromStdString(a[2].get<std::string>()))
                                                                  : std::nullopt;
             const auto weight = a.size() > 3 && a[3].is_number() ? std::optional(a[3].get<int>()) : std::nullopt;
             return textStyleJson(ui_kit::montTextStyle(QColor::fromString(textArg(a, 0)), int(numberArg(a, 1)), family, weight));
         }},
        // The segmented tab bar: [flex list, bar width, ...].
        {"calculateTotalFlex", [](const Json &a) { return Json(geometryArg(a).totalFlex()); }},
        {"calculateFlexFactors", [](const Json &a) { return Json(geometryArg(a).flexFractions()); }},
        {"calculateTabIndicatorAlignmentRanges",
         [](const Json &a) {
             const auto geometry = geometryArg(a);
             // Starts as an array so that no ranges would give [] and not null.
             Json out = Json::array();
             for (const auto &r : geometry.indicatorRanges())
                 out.push_back(rangeJson(r));
             return out;
         }},
        // [flex, width, animation value] -> {alignment, index}
        {"animationValueToAlignment",
         [](const Json &a) { return alignmentJson(geometryArg(a).animationValueToAlignment(numberArg(a, 2))); }},
        // [flex, width, index, offset] -> the pill's left edge
        {"calculateTarget",
         [](const Json &a) { return Json(geometryArg(a).calculateTarget(int(numberArg(a, 2)), numberArg(a, 3))); }},
        // [flex, width, index, target] -> alignment
        {"calculateAlignmentFromTarget",
         [](const Json &a) {
             return Json(geometryArg(a).calculateAlignmentFromTarget(int(numberArg(a, 2)), numberArg(a, 3)));
         }},
        // [flex, width, alignment] -> index
        {"alignmentToIndex", [](const Json &a) { return Json(geometryArg(a).alignmentToIndex(numberArg(a, 2))); }},
        // [flex, width, alignment, drag dx] -> {alignment, index}
        {"onPanUpdate",
         [](const Json &a) { return alignmentJson(geometryArg(a).panUpdate(numberArg(a, 2), numberArg(a, 3))); }},
        // [flex, width, alignment at release, current index, release velocity (pt/s)] -> the goal,
        // the speed and where the pill stands after 0.5, 1, 2, 5, 10 and 30 s with no other tick.
        {"animateIndicatorToNearest",
         [](const Json &a) {
             const auto g = geometryArg(a);
             const double from = numberArg(a, 2);
             // The goal is the alignment that belongs to the current index, not the one nearest to
             // the release point.
             const double goal = g.animationValueToAlignment(numberArg(a, 3)).alignment;
             // Dividing by the bar width turns points per second into bar widths per second, and
             // the sign is dropped: 600 or -600 on a bar 300 wide both give 2.
             const double speed = std::abs(numberArg(a, 4) / g.barWidth());
             const auto spring = ui_kit::PillSprings::release(speed);
             Json at = Json::object();
             // The spring's position is used as progress from the release alignment to the goal,
             // clamped so that an overshoot reads as the goal. From -1 to 1, a position of 0.25
             // gives -0.5, and 1.2 gives 1.
             for (double t : {0.5, 1.0, 2.0, 5.0, 10.0, 30.0})
                 at[ui_kit::formatDouble(t).toStdString()] =
                     from + (goal - from) * std::clamp(spring.x(t), 0.0, 1.0);
             return Json{{"goal", goal}, {"speed", speed}, {"alignmentAt", at}};
         }},
        // [width, levels, pushBackOffset, initialPosition] -> {bars: x of each drawn bar, scrolls}
        {"RecorderWavePainter.paint",
         [](const Json &a) {
             const double width = numberArg(a, 0);
             const auto levels = levelsArg(a, 1);
             const ui_kit::WaveStyle style;
             // Starts from the style's own scroll state, and each argument given replaces one
             // field. To set initialPosition a pushBackOffset must be given too, because the
             // arguments go by position and null is refused.
             ui_kit::WaveScroll scroll = ui_kit::WaveScroll::initial(style);
             if (a.size() > 2)
                 scroll.pushBackOffset = numberArg(a, 2);
             if (a.size() > 3)
                 scroll.initialPosition = numberArg(a, 3);
             const auto paint = ui_kit::paintWave(width, ui_kit::waveHeight, levels, scroll, style);
             Json bars = Json::array();
             for (const auto &b : paint.bars)
                 bars.push_back(b.x);
             return Json{{"bars", bars}, {"scrolls", paint.scrolls}};
         }},
        // [anchor {x, y, width, height}, overlay {width, height}, itemCount] -> {x, y, width, height}
        {"dropdownFallbackPlacement",
         [](const Json &a) {
             // All four anchor fields are required, and a missing one throws with its name in the
             // message. Signs and sizes are not checked here.
             const QRectF anchor(fieldArg(a, 0, "x"), fieldArg(a, 0, "y"), fieldArg(a, 0, "width"), fieldArg(a, 0, "height"));
             const QSizeF overlay(fieldArg(a, 1, "width"), fieldArg(a, 1, "height"));
             const QRectF menu = dropdownFallbackPlacement(anchor, overlay, int(numberArg(a, 2)));
             return Json{{"x", menu.x()}, {"y", menu.y()}, {"width", menu.width()}, {"height", menu.height()}};
         }},
        {"TitleText.size",
         [](const Json &a) {
             // The size is optional: without a number there, titleTextSize receives an empty
             // optional.
             const auto size = a.size() > 1 && a[1].is_number() ? std::optional(a[1].get<double>()) : std::nullopt;
             return Json(ui::titleTextSize(int(numberArg(a, 0)), size));
         }},
    };
    return table;
}

} // namespace

// The names come out sorted, since the table is an ordered map, and not in the order they are
// written above.
QStringList helperNames()
{
    QStringList out;
    for (const auto &[name, _] : helpers())
        out << name;
    return out;
}

// An unknown name and an unfit argument both surface as std::invalid_argument, so only the message
// tells them apart.
Json callHelper(const QString &name, const Json &arguments)
{
    const auto it = helpers().find(name);
    if (it == helpers().end())
        throw std::invalid_argument("no helper named " + name.toStdString());
    return it->second(arguments);
}

} // namespace mirel::kit
