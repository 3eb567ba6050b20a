/*
 * Fills the theme's objects from the compile-time tables for QML to read; each object created here
 * is a Qt child of its maker and is deleted with it.
 */
#include "presentation/ui_kit/mobile_theme.h"

#include "presentation/ui_kit/kit_fonts.h"

#include <QVariantMap>

namespace mirel {

MobileTextStyle::MobileTextStyle(const ui_kit::TextStyleSpec &spec, QObject *parent)
    : QObject(parent)
    , m_spec(spec)
{
}

// The base style is the Inter family.
QString MobileTextStyle::family() const { return QStringLiteral("Inter"); }

QFont MobileTextStyle::font() const { return ui_kit::kitFont(family(), m_spec.pixelSize, m_spec.weight); }

MobileTypographyImpl::MobileTypographyImpl(QObject *parent)
    : QObject(parent)
{
    // The getters read fixed positions, bodyM being index 2, so the order of textStyles must match
    // theirs; the name field is not consulted.
    for (std::size_t i = 0; i < ui_kit::textStyles.size(); ++i)
        m_styles[i] = new MobileTextStyle(ui_kit::textStyles[i], this);
}

MobileTheme::MobileTheme(QObject *parent)
    : QObject(parent)
    , m_colors(new MobileColorsImpl(this))
    , m_typography(new MobileTypographyImpl(this))
    , m_spacing(new MobileSpacingImpl(this))
{
}

QVariantList MobileTheme::cardShadow() const
{
    QVariantList list;
    // fromRgba keeps the alpha byte, which QColor's constructor from a QRgb ignores: 0x0A gives 10
    // of 255. The last shadow has alpha 0 and is listed all the same.
    for (const auto &s : ui_kit::cardShadow)
        list.append(QVariantMap{{QStringLiteral("color"), QColor::fromRgba(s.color)},
                                {QStringLiteral("dx"), s.dx},
                                {QStringLiteral("dy"), s.dy},
                                {QStringLiteral("blur"), s.blur},
                                {QStringLiteral("spread"), s.spread}});
    return list;
}

} // namespace mirel
