#pragma once
// The rules of the kit's primitive widgets, as plain functions the views and tests share: which
// colour token, text, size or icon a widget shows for its parameters. Colours are named by their
// theme token (optionally with an alpha), so each engine's theme resolves them.

#include "ground/records/calendar_meeting_do.h"
#include "ground/records/meeting_platform.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace mirel::ui {

// A colour as a theme token ("textSecondary") or a fixed value ("#FF000000"), with an alpha of
// 0..255 applied on top (255: as the token is).
struct ColorRef {
    QString token;
    int alpha = 255;
    bool operator==(const ColorRef &) const = default;
    QVariantMap toVariant() const;
};

enum class UIPillVariant { defaultVariant, metric };
enum class WebPillVariant { glass, metric };

struct PillColors {
    ColorRef background, border, foreground;
    bool operator==(const PillColors &) const = default;
};
PillColors pillColors(UIPillVariant variant);
PillColors pillColors(WebPillVariant variant);

// UIAvatar: the trimmed name; nothing for a blank name; its first character in upper case unless
// the full text is asked for.
QString avatarText(const QString &name, bool fullText);

// TitleText: size from the options, else 28 for level 1 or lower, 24 for level 2, 28 otherwise.
double titleTextSize(int level, std::optional<double> optionSize = std::nullopt);

// The bot status chip of a meeting card.
struct BotStatusChip {
    bool loading = false; // a bot request is running: the small spinner box instead
    QString text;
    QString icon;         // asset name, empty for none
    double iconWidth = 0, iconHeight = 0;
    ColorRef fill;
    ColorRef textColor;
    bool operator==(const BotStatusChip &) const = default;
    QVariantMap toVariant() const;
};
BotStatusChip meetStatusChip(const CalendarMeetingDo &meeting);
ColorRef getColorByBotStatus(const QString &status);

// Language labels of the language pickers. An entry is a JSON object with "english" and "native".
QString formatLanguageObject(const nlohmann::ordered_json &entry);
QString formatLanguageDisplay(const QString &languageName, const nlohmann::ordered_json &languages);

// WebStrings.todayGreetingMobile
QString todayGreetingMobile(const QString &name);

// MeetingPlatformIconX.svgIconWidget: the platform's small icon and its size (width × height),
// normal or compact.
struct PlatformIcon {
    QString asset;
    double width = 0, height = 0;
    bool operator==(const PlatformIcon &) const = default;
};
PlatformIcon platformIcon(MeetingPlatform platform, bool compact);
// The same by the platform's name ("googleMeet", "zoom", "teams", "voiceNote", "unknown");
// nothing for any other name.
std::optional<PlatformIcon> platformIcon(const QString &platformName, bool compact);

// circularButton: a disabled (loading) button keeps its fill at alpha 100 of 255; the spinner
// over the label moves 20 pt to the left when the button has an icon.
inline constexpr int circularButtonDisabledAlpha = 100;
QColor circularButtonFill(const QColor &background, bool enabled);
double circularButtonSpinnerShift(bool hasIcon);

// CaptureOptionCard: the card sits on a dark sheet, so it defaults to white texts and chevron on
// white at alpha 8; it has a 0.5 pt border only when given a border colour, and tints its icon
// only when given an icon colour.
struct CaptureCardStyle {
    QColor background, title, subtitle, chevron;
    std::optional<QColor> icon, border;
    double borderWidth() const { return border ? 0.5 : 0; }
};
struct CaptureCardColors {
    std::optional<QColor> background, title, subtitle, icon, chevron, border;
};
CaptureCardStyle captureOptionCardStyle(const CaptureCardColors &given);

// The chip's fixed look: a grey border #FF9E9E9E at alpha 20, inset from the left.
inline constexpr QRgb meetStatusBorder = 0x149E9E9E;
inline constexpr double meetStatusInset = 15;

// meetingsErrorState: its title, and its body (the message unless blank, else the title again).
inline constexpr const char *meetingsErrorTitle = "Something went wrong";
QString meetingsErrorMessage(const QString &message);

// A colour reference resolved against a theme's colours (an object with one QColor property per
// token, MobileTheme::colors): a token name, "transparent" or "#AARRGGBB", then the alpha on top.
// Invalid for an unknown token.
QColor resolveColor(const ColorRef &ref, const QObject *colors);

// The same rules for the views (one object per engine, handed to the kit's root).
class WidgetRules : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString avatarText(const QString &name, bool fullText) const { return ui::avatarText(name, fullText); }
    Q_INVOKABLE double titleTextSize(int level, const QVariant &optionSize = {}) const;
    Q_INVOKABLE QVariantMap pillColors(const QString &variant) const;
    Q_INVOKABLE QVariantMap botStatusColor(const QString &status) const { return getColorByBotStatus(status).toVariant(); }
    Q_INVOKABLE QString todayGreetingMobile(const QString &name) const { return ui::todayGreetingMobile(name); }
};

} // namespace mirel::ui
