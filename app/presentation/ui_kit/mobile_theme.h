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

// The palette (ARGB).
namespace palette {
inline constexpr QRgb textPrimary = 0xFF15272D;
inline constexpr QRgb textSecondary = 0xFF7E818B;
inline constexpr QRgb textTertiary = 0xFF666870;
inline constexpr QRgb textHint = 0xFFAEB0B7;
inline constexpr QRgb background = 0xFFFBF9F9;
inline constexpr QRgb surface = 0xFFFFFFFF;
inline constexpr QRgb border = 0xFFEEEDED;
inline constexpr QRgb inputBorder = 0xFFD0D2D8;
inline constexpr QRgb brand = 0xFF6F5BF0;
inline constexpr QRgb brandGradientEnd = 0xFF953CFB;
inline constexpr QRgb accent = 0xFF5B86F0;
inline constexpr QRgb accentSurface = 0xFFF2F5FE;
inline constexpr QRgb accentBorder = 0xFFCEDBFA;
inline constexpr QRgb success = 0xFF14CA6F;
inline constexpr QRgb successText = 0xFF0F9A54;
inline constexpr QRgb successSurface = 0xFFECFBF3;
inline constexpr QRgb successBorder = 0xFFB8EFD4;
inline constexpr QRgb warning = 0xFFF0A13A;
inline constexpr QRgb danger = 0xFFFF1F1F;
// The modal barrier behind dialogs and sheets.
inline constexpr QRgb barrier = 0x8A000000;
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

class MobileColorsImpl : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
#define MIREL_COLOR_TOKEN(name) \
    QColor name() const { return QColor::fromRgba(ui_kit::palette::name); }
    Q_PROPERTY(QColor textPrimary READ textPrimary CONSTANT)
    Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
    Q_PROPERTY(QColor textTertiary READ textTertiary CONSTANT)
    Q_PROPERTY(QColor textHint READ textHint CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor border READ border CONSTANT)
    Q_PROPERTY(QColor inputBorder READ inputBorder CONSTANT)
    Q_PROPERTY(QColor brand READ brand CONSTANT)
    Q_PROPERTY(QColor brandGradientEnd READ brandGradientEnd CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor accentSurface READ accentSurface CONSTANT)
    Q_PROPERTY(QColor accentBorder READ accentBorder CONSTANT)
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor successText READ successText CONSTANT)
    Q_PROPERTY(QColor successSurface READ successSurface CONSTANT)
    Q_PROPERTY(QColor successBorder READ successBorder CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
public:
    using QObject::QObject;
    MIREL_COLOR_TOKEN(textPrimary)
    MIREL_COLOR_TOKEN(textSecondary)
    MIREL_COLOR_TOKEN(textTertiary)
    MIREL_COLOR_TOKEN(textHint)
    MIREL_COLOR_TOKEN(background)
    MIREL_COLOR_TOKEN(surface)
    MIREL_COLOR_TOKEN(border)
    MIREL_COLOR_TOKEN(inputBorder)
    MIREL_COLOR_TOKEN(brand)
    MIREL_COLOR_TOKEN(brandGradientEnd)
    MIREL_COLOR_TOKEN(accent)
    MIREL_COLOR_TOKEN(accentSurface)
    MIREL_COLOR_TOKEN(accentBorder)
    MIREL_COLOR_TOKEN(success)
    MIREL_COLOR_TOKEN(successText)
    MIREL_COLOR_TOKEN(successSurface)
    MIREL_COLOR_TOKEN(successBorder)
    MIREL_COLOR_TOKEN(warning)
    MIREL_COLOR_TOKEN(danger)
#undef MIREL_COLOR_TOKEN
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
