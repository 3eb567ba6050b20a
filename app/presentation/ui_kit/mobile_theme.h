#pragma once
// The UI kit's theme: the colour palette, the seven text styles and the 4 pt spacing unit, plus
// the card shadow and the modal barrier colour. Every value is a compile-time constant; the QML
// objects below only expose them. One MobileTheme per engine (see uikit_scope.h); the token
// objects it hands out hold no state.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <array>

namespace mirel::ui_kit {

// The palette (ARGB): every colour the views draw with a name, written once here. The list makes
// the constants below, the theme's `colors` object and the QML singleton `Colors` (KitColors).
// The first tokens are the kit's own; the rest name what one colour is for where views use it in
// several places.
#define MIREL_PALETTE_TOKENS(X)                                                                    \
    X(textPrimary, 0xFF15272D)                                                                     \
    X(textSecondary, 0xFF7E818B)                                                                   \
    X(textTertiary, 0xFF666870)                                                                    \
    X(textHint, 0xFFAEB0B7)                                                                        \
    X(background, 0xFFFBF9F9)                                                                      \
    X(surface, 0xFFFFFFFF)                                                                         \
    X(border, 0xFFEEEDED)                                                                          \
    X(inputBorder, 0xFFD0D2D8)                                                                     \
    X(brand, 0xFF6F5BF0)                                                                           \
    X(brandGradientEnd, 0xFF953CFB)                                                                \
    X(accent, 0xFF5B86F0)                                                                          \
    X(accentSurface, 0xFFF2F5FE)                                                                   \
    X(accentBorder, 0xFFCEDBFA)                                                                    \
    X(success, 0xFF14CA6F)                                                                         \
    X(successText, 0xFF0F9A54)                                                                     \
    X(successSurface, 0xFFECFBF3)                                                                  \
    X(successBorder, 0xFFB8EFD4)                                                                   \
    X(warning, 0xFFF0A13A)                                                                         \
    X(danger, 0xFFFF1F1F)                                                                          \
    /* The modal barrier behind dialogs and sheets. */                                             \
    X(barrier, 0x8A000000)                                                                         \
    /* Text and icons on a coloured or dark fill (buttons, badges, the tray and pill). */          \
    X(textOnColor, 0xFFFFFFFF)                                                                     \
    /* Pure black: the older text helpers' default, black icons, outlines and spinners. */         \
    X(inkBlack, 0xFF000000)                                                                        \
    /* Grey of chevrons, section headers, error-state icons and unselected tab icons. */           \
    X(muted, 0xFF9E9E9E)                                                                           \
    /* The translucent scrim behind pickers, dialogs, sheets and busy layers. */                   \
    X(scrim, 0x66000000)                                                                           \
    /* The app's progress-indicator colour: a spinner given no colour of its own turns in it. */ \
    X(progressIndicator, 0xFF15272D)                                                               \
    /* The blocking loading layer's spinner stroke over a page. */                                 \
    X(spinner, 0x73000000)                                                                         \
    /* The pull-to-refresh spinner of the meeting lists. */                                        \
    X(refreshSpinner, 0xFF535353)                                                                  \
    /* Hairline outline of switches and bars on white. */                                          \
    X(hairline, 0x1A000000)                                                                        \
    /* Shadows: the near one of menus, toasts and raised buttons, the far one, a card's faint. */  \
    X(shadowNear, 0x33000000)                                                                      \
    X(shadowFar, 0x1F000000)                                                                       \
    X(shadowFaint, 0x05000000)                                                                     \
    /* Press and hover shades of the primary text colour, and of the brand on brand links. */     \
    X(pressedOverlay, 0x1F15272D)                                                                  \
    X(hoverOverlay, 0x1415272D)                                                                    \
    X(brandPressed, 0x1F6F5BF0)                                                                    \
    X(brandHovered, 0x146F5BF0)                                                                    \
    /* The dark primary button while pressed, and a primary outline or label when disabled. */    \
    X(primaryPressed, 0xFF2C3C42)                                                                  \
    X(textDisabled, 0x6115272D)                                                                    \
    /* Fill of a button that cannot be pressed yet, and of an unchosen option's ring. */          \
    X(disabledFill, 0xFFD9D9D9)                                                                    \
    /* Soft fill of round icon buttons and of hovered rows. */                                     \
    X(hoverFill, 0xFFF4F1F1)                                                                       \
    /* Errors: texts, field outlines, the error snack bar, the disconnected dot. */               \
    X(error, 0xFFF44336)                                                                           \
    /* Delete actions (swipe to delete) and the agenda forms' errors. */                           \
    X(destructive, 0xFFE53935)                                                                     \
    /* Outline of a delete button on white. */                                                     \
    X(dangerBorder, 0x1FFF1F1F)                                                                    \
    /* The meeting panel's Record button, a missed voice sample and the voice check's message. */  \
    X(alertRed, 0xFFE5484D)                                                                        \
    /* The recording red of the tray, the pill and the pulsing dot; its paused amber; the */       \
    /* tray's red buttons. */                                                                      \
    X(recording, 0xFFE53935)                                                                       \
    X(recordingPaused, 0xFFFFA726)                                                                 \
    X(recordingButton, 0xCCE53935)                                                                 \
    /* The dark tray popover and recording pill: background, their buttons, muted labels. */      \
    X(pillBackground, 0xFF1B1B1D)                                                                  \
    X(pillButton, 0x1FFFFFFF)                                                                      \
    X(pillTextMuted, 0x88FFFFFF)                                                                   \
    /* The meeting-detected panel: background, the Skip button, the close icon. */                \
    X(panelBackground, 0xFF1F1F1F)                                                                 \
    X(panelButton, 0xFF3A3A3C)                                                                     \
    X(panelMuted, 0xFFB3B3B3)                                                                      \
    /* Loading placeholders: the shimmer's base and highlight, the transcript's bars, Today's. */  \
    X(shimmerBase, 0xB3F5F1F1)                                                                     \
    X(shimmerHighlight, 0x99D3CFCF)                                                                \
    X(skeleton, 0x80EEEDED)                                                                        \
    X(todaySkeleton, 0xFFF0EEEE)                                                                   \
    /* Drag handle and dividers of bottom sheets. */                                               \
    X(sheetLine, 0xFFE0E0E0)                                                                       \
    /* Action text of the older alert and confirmation dialogs. */                                 \
    X(dialogAction, 0xFF006874)                                                                    \
    /* Body text of Today's and the notifications' cards; their quiet fill; Today's chips. */     \
    X(cardBodyText, 0xFF45474D)                                                                    \
    X(quietFill, 0xFFF5F5F5)                                                                       \
    X(todayChip, 0xFFF0F0F0)                                                                       \
    /* Outline of the live voice-note cards. */                                                    \
    X(voiceNoteCardBorder, 0xFFF0F0F0)                                                             \
    /* Metric values: talk time, agenda coverage, the progress ring. */                           \
    X(metric, 0xFF5DDAB7)                                                                          \
    /* Insights: outlines, the negative level and its fill, the warning level's fill. */          \
    X(insightBorder, 0xFFE8E2E2)                                                                   \
    X(negative, 0xFFD64545)                                                                        \
    X(negativeSurface, 0xFFFDEDED)                                                                 \
    X(warningSurface, 0xFFFDCB6E)                                                                  \
    /* The insights' medium severity pill's fill. */                                               \
    X(severityMediumSurface, 0xFFFAF2EA)                                                           \
    /* The live transcript's line cards: a faint grey outline. */                                  \
    X(transcriptCardBorder, 0x149E9E9E)                                                            \
    /* The live status dot while the transcript socket is connected. */                            \
    X(liveDot, 0xFF4CAF50)                                                                         \
    /* The farthest layer of the details info card's shadow. */                                    \
    X(shadowFaintest, 0x03000000)                                                                  \
    /* The talk-time initials' wash: #EEEDED at 30 %. */                                           \
    X(initialsWash, 0x4DEEEDED)                                                                    \
    /* The insights' participants sheet: the light rule under its title. */                        \
    X(lightRule, 0xFFE5E7EB)                                                                       \
    /* Avatars: the owner initials' fill, a participant's fill, the profile picture's stand-in. */ \
    X(avatarFill, 0xFFC1B9F9)                                                                      \
    X(participantAvatar, 0xFFE4EBFD)                                                               \
    X(avatarPlaceholder, 0xFFF1F1F1)                                                               \
    /* The calendar pages' search field and dropdown fill. */                                     \
    X(calendarField, 0xFFF4F4F6)                                                                   \
    /* Chat: outlines, the composer's outline and idle send button, muted text, chips, rows. */   \
    X(chatBorder, 0xFFEAECF0)                                                                      \
    X(chatBorderStrong, 0xFFD0D5DD)                                                                \
    X(chatTextMuted, 0xFF667085)                                                                   \
    X(chatChip, 0xFFF2F4F7)                                                                        \
    X(chatSurface, 0xFFF9FAFB)                                                                     \
    /* A status bar's default colour. */                                                           \
    X(statusBar, 0xFF0BAEFF)                                                                       \
    /* The dashboard: the selected tab's ink, its accent button, the capture options sheet. */     \
    X(tabSelected, 0xFF1A1A1A)                                                                     \
    X(dashboardAccent, 0xFF6C4DFF)                                                                 \
    X(captureSheet, 0xFF141414)

namespace palette {
#define MIREL_PALETTE_CONSTANT(name, argb) inline constexpr QRgb name = argb;
MIREL_PALETTE_TOKENS(MIREL_PALETTE_CONSTANT)
#undef MIREL_PALETTE_CONSTANT
} // namespace palette

// One shadow of a stack: colour (ARGB), offsets and blur in pt.
struct Shadow {
    QRgb color;
    qreal dx;
    qreal dy;
    qreal blur;
    qreal spread;
};

// The shadow stack of floating cards: five shadows in the brand hue, from the nearest out.
inline constexpr std::array<Shadow, 5> cardShadow{{
    {0x0A6F5BEF, 0, 1, 3, 0},
    {0x076F5BEF, 0, 5, 5, 0},
    {0x056F5BEF, 0, 12, 7, 0},
    {0x026F5BEF, 0, 21, 8, 0},
    {0x006F5BEF, 0, 32, 9, 0},
}};

// A text style of the kit: size in pt (QML pixelSize), weight (100..900), line height as a
// multiple of the size. Colour is not part of a style.
struct TextStyleSpec {
    const char *name;
    int pixelSize;
    int weight;
    qreal lineHeight;
};

inline constexpr std::array<TextStyleSpec, 7> textStyles{{
    {"h2", 22, 700, 1.25},
    {"h3", 18, 600, 1.3},
    {"bodyM", 14, 400, 1.5},
    {"bodyS", 12, 400, 1.5},
    {"labelM", 14, 500, 1.25},
    {"labelL", 16, 500, 1.25},
    {"buttonLabel", 14, 500, 1.2},
}};

// The spacing unit in pt.
inline constexpr qreal spacingUnit = 4.0;
// n units in pt (UIKitSpacingGaps.u): u(3) == 12.
constexpr qreal u(qreal n) { return n * spacingUnit; }

} // namespace mirel::ui_kit

namespace mirel {

// The palette's tokens as CONSTANT colour properties, one per token of MIREL_PALETTE_TOKENS.
class MobileColorsImpl : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
#define MIREL_COLOR_PROPERTY(name, argb) Q_PROPERTY(QColor name READ name CONSTANT)
    MIREL_PALETTE_TOKENS(MIREL_COLOR_PROPERTY)
#undef MIREL_COLOR_PROPERTY
public:
    using QObject::QObject;
#define MIREL_COLOR_GETTER(name, argb) \
    QColor name() const { return QColor::fromRgba(ui_kit::palette::name); }
    MIREL_PALETTE_TOKENS(MIREL_COLOR_GETTER)
#undef MIREL_COLOR_GETTER
};

// QML's way to read a colour: `color: Colors.textPrimary`. A stateless singleton (one per QML
// engine) with the same tokens as the theme's `colors`, readable before an item has a scope.
class KitColors : public MobileColorsImpl {
    Q_OBJECT
    QML_NAMED_ELEMENT(Colors)
    QML_SINGLETON
public:
    explicit KitColors(QObject *parent = nullptr)
        : MobileColorsImpl(parent)
    {
    }
};

// One text style as QML reads it: `font` is ready to assign (Inter through the font alias
// table, size and weight set); `lineHeight` is the multiple of the size for Text.FixedHeight.
class MobileTextStyle : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(int pixelSize READ pixelSize CONSTANT)
    Q_PROPERTY(int weight READ weight CONSTANT)
    Q_PROPERTY(qreal lineHeight READ lineHeight CONSTANT)
    Q_PROPERTY(QFont font READ font CONSTANT)
public:
    MobileTextStyle(const ui_kit::TextStyleSpec &spec, QObject *parent);
    QString family() const;
    int pixelSize() const { return m_spec.pixelSize; }
    int weight() const { return m_spec.weight; }
    qreal lineHeight() const { return m_spec.lineHeight; }
    QFont font() const;

private:
    ui_kit::TextStyleSpec m_spec;
};

class MobileTypographyImpl : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(mirel::MobileTextStyle *h2 READ h2 CONSTANT)
    Q_PROPERTY(mirel::MobileTextStyle *h3 READ h3 CONSTANT)
    Q_PROPERTY(mirel::MobileTextStyle *bodyM READ bodyM CONSTANT)
    Q_PROPERTY(mirel::MobileTextStyle *bodyS READ bodyS CONSTANT)
    Q_PROPERTY(mirel::MobileTextStyle *labelM READ labelM CONSTANT)
    Q_PROPERTY(mirel::MobileTextStyle *labelL READ labelL CONSTANT)
    Q_PROPERTY(mirel::MobileTextStyle *buttonLabel READ buttonLabel CONSTANT)
public:
    explicit MobileTypographyImpl(QObject *parent = nullptr);
    MobileTextStyle *h2() const { return m_styles[0]; }
    MobileTextStyle *h3() const { return m_styles[1]; }
    MobileTextStyle *bodyM() const { return m_styles[2]; }
    MobileTextStyle *bodyS() const { return m_styles[3]; }
    MobileTextStyle *labelM() const { return m_styles[4]; }
    MobileTextStyle *labelL() const { return m_styles[5]; }
    MobileTextStyle *buttonLabel() const { return m_styles[6]; }

private:
    std::array<MobileTextStyle *, ui_kit::textStyles.size()> m_styles{};
};

// QML's way to read a text style: `font: Typography.bodyM.font` with
// `lineHeight: Typography.bodyM.pixelSize * Typography.bodyM.lineHeight` (Text.FixedHeight). A
// stateless singleton (one per QML engine) with the theme's seven styles, readable before an item
// has a scope.
class KitTypography : public MobileTypographyImpl {
    Q_OBJECT
    QML_NAMED_ELEMENT(Typography)
    QML_SINGLETON
public:
    explicit KitTypography(QObject *parent = nullptr)
        : MobileTypographyImpl(parent)
    {
    }
};

// Spacing on the 4 pt unit: `unit`, and `u(n)` for n units.
class MobileSpacingImpl : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(qreal unit READ unit CONSTANT)
public:
    using QObject::QObject;
    qreal unit() const { return ui_kit::spacingUnit; }
    Q_INVOKABLE qreal u(qreal n) const { return ui_kit::u(n); }
};

// The theme: the three token sets, the card shadow (a list of {color, dx, dy, blur, spread}) and
// the barrier colour.
class MobileTheme : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(mirel::MobileColorsImpl *colors READ colors CONSTANT)
    Q_PROPERTY(mirel::MobileTypographyImpl *typography READ typography CONSTANT)
    Q_PROPERTY(mirel::MobileSpacingImpl *spacing READ spacing CONSTANT)
    Q_PROPERTY(QVariantList cardShadow READ cardShadow CONSTANT)
    Q_PROPERTY(QColor barrierColor READ barrierColor CONSTANT)
public:
    explicit MobileTheme(QObject *parent = nullptr);
    MobileColorsImpl *colors() const { return m_colors; }
    MobileTypographyImpl *typography() const { return m_typography; }
    MobileSpacingImpl *spacing() const { return m_spacing; }
    QVariantList cardShadow() const;
    QColor barrierColor() const { return QColor::fromRgba(ui_kit::palette::barrier); }

private:
    MobileColorsImpl *m_colors;
    MobileTypographyImpl *m_typography;
    MobileSpacingImpl *m_spacing;
};

} // namespace mirel
