/*
 * Turns the ways a screen can name an icon into one built-in SVG and draws it. iconNameForAsset()
 * is the gate: the resource URL and renderIcon() both go through it, and an empty name means no
 * icon from there on. For tinted icons iconProviderUrl() writes a URL, the QML engine hands its id
 * to IconProvider, and that undoes the encoding, reads the tint and calls renderIcon(). The two
 * ends must agree on the URL form.
 */
#include "presentation/ui_kit/icons.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QUrlQuery>
#include <array>

namespace mirel {
namespace {

constexpr auto kIconDir = QLatin1StringView(":/Mirel/assets/images/");
constexpr auto kAssetPrefix = QLatin1StringView("assets/images/");
// Larger requests are drawn at this edge: an image URL must not make us allocate without bound.
constexpr int kMaxEdge = 1024;

// Several code points may share a drawing, as 0xE16A and 0xE868 do. Each icon named here needs its
// SVG in the resources: iconNameForAsset() checks that the file exists for plain names but not for
// glyphs.
constexpr std::array kGlyphs{
    MaterialGlyph{0xE093, "back arrow", "md_arrow_back"},
    MaterialGlyph{0xE402, "more (vertical dots)", "md_more_vert"},
    MaterialGlyph{0xE15F, "chevron right", "md_chevron_right"},
    MaterialGlyph{0xE238, "error outline", "md_error_outline"},
    MaterialGlyph{0xE163, "dot", "md_circle"},
    MaterialGlyph{0xF01DC, "stop", "md_stop"},
    MaterialGlyph{0xE16A, "close", "md_close"},
    MaterialGlyph{0xE868, "clear", "md_close"},
    MaterialGlyph{0xE156, "check", "md_check"},
    MaterialGlyph{0xE047, "add", "md_add"},
    MaterialGlyph{0xEF11, "calendar", "md_calendar"},
    MaterialGlyph{0xE03A, "clock", "md_schedule"},
    MaterialGlyph{0xF00A0, "play", "md_play"},
    MaterialGlyph{0xF0056, "pause", "md_pause"},
    MaterialGlyph{0xEFA1, "frame", "md_frame"},
    MaterialGlyph{0xEF28, "cancel", "md_cancel"},
    MaterialGlyph{0xEF48, "save", "md_save"},
    MaterialGlyph{0xE8F4, "visibility", "md_visibility"},
    MaterialGlyph{0xE8F5, "visibility off", "md_visibility_off"},
};

QString resourcePath(const QString &name) { return kIconDir + name + QLatin1StringView(".svg"); }

// Takes four or five hex digits after the prefix, so the value always fits: "0xE093" gives "E093",
// which is 57491. The prefix is cut off by hand before the base 16 conversion.
std::optional<char32_t> parseCodePoint(QStringView text)
{
    static const QRegularExpression form(QStringLiteral("^0[xX][0-9A-Fa-f]{4,5}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const uint value = text.mid(2).toUInt(&ok, 16);
    return ok ? std::optional<char32_t>(value) : std::nullopt;
}

// Keeps no state of its own, since Qt may call requestImage() from an image-loading thread.
class IconProvider final : public QQuickImageProvider {
public:
    IconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override
    {
        // id: <percent-encoded name>[?query]
        const qsizetype q = id.indexOf(u'?');
        // Decoded only after the split, so an encoded question mark inside the name is not taken
        // for the start of the query.
        const QString name = QUrl::fromPercentEncoding(id.left(q < 0 ? id.size() : q).toUtf8());
        QColor tint;
        if (q >= 0) {
            const QUrlQuery query(id.mid(q + 1));
            if (query.hasQueryItem(QStringLiteral("color"))) {
                // A missing colour leaves `tint` invalid and the icon keeps its own colours; a
                // colour that is present but malformed gives an empty image instead of an untinted
                // one.
                const auto parsed = parseIconTint(
                    query.queryItemValue(QStringLiteral("color"), QUrl::FullyDecoded));
                if (!parsed)
                    return returned(QImage(), size);
                tint = *parsed;
            }
        }
        return returned(renderIcon(name, requestedSize, tint), size);
    }

private:
    // Reports the size actually drawn, which can differ from the requested one, and an empty size
    // for an empty image.
    static QImage returned(QImage image, QSize *size)
    {
        if (size)
            *size = image.size();
        return image;
    }
};

} // namespace

std::span<const MaterialGlyph> materialGlyphs() { return kGlyphs; }

QString materialIconName(char32_t codePoint)
{
    for (const auto &g : kGlyphs)
        if (g.codePoint == codePoint)
            return QString::fromLatin1(g.icon);
    return {};
}

QString iconNameForAsset(QStringView asset)
{
    // Tested first because "0xE093" also fits the plain name pattern below and would be looked up
    // as a file.
    if (const auto cp = parseCodePoint(asset))
        return materialIconName(*cp);
    if (asset.startsWith(kAssetPrefix))
        asset = asset.mid(kAssetPrefix.size());
    // The name part allows neither dots nor slashes, so what is left after the prefix cannot lead
    // into another folder. The extension is matched but dropped.
    static const QRegularExpression form(
        QStringLiteral("^([A-Za-z0-9_-]{1,100})(\\.(svg|webp|png))?$"));
    const auto m = form.match(asset);
    if (!m.hasMatch())
        return {};
    const QString name = m.captured(1);
    return QFile::exists(resourcePath(name)) ? name : QString();
}

QUrl iconResourceUrl(QStringView asset)
{
    const QString name = iconNameForAsset(asset);
    if (name.isEmpty())
        return {};
    return QUrl(QStringLiteral("qrc") + resourcePath(name));
}

QStringList iconNames()
{
    QStringList names;
    const auto files = QDir(kIconDir).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    // Cuts the four characters of ".svg": "ic_check.svg" becomes "ic_check".
    for (const QString &file : files)
        names << file.chopped(4);
    return names;
}

std::optional<QColor> parseIconTint(QStringView text)
{
    // Checked before QColor sees the text, because QColor also accepts colour names and other
    // lengths of hex. It reads eight digits with alpha first.
    static const QRegularExpression form(
        QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QColor color(text.toString());
    return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
}

QImage renderIcon(QStringView asset, QSize size, const QColor &tint)
{
    const QString name = iconNameForAsset(asset);
    if (name.isEmpty())
        return {};
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid())
        return {};
    // An SVG without a usable view box falls back to the renderer's default size.
    const QSizeF natural = renderer.viewBoxF().size().isEmpty() ? QSizeF(renderer.defaultSize())
                                                                 : renderer.viewBoxF().size();
    // A side of zero or less is worked out from the other one: a 24x12 icon asked for at width 48
    // and height 0 becomes 48 * 12 / 24 = 24 high. With both sides missing the natural size is
    // used.
    QSizeF target(size);
    if (size.width() <= 0 && size.height() <= 0)
        target = natural;
    else if (size.width() <= 0)
        target.setWidth(size.height() * natural.width() / natural.height());
    else if (size.height() <= 0)
        target.setHeight(size.width() * natural.height() / natural.width());
    // Rounding may give 0, so each side is raised to at least 1. A 4096x2048 request is then
    // scaled down to 1024x512.
    QSize pixels = target.toSize().expandedTo(QSize(1, 1));
    if (pixels.width() > kMaxEdge || pixels.height() > kMaxEdge)
        pixels.scale(kMaxEdge, kMaxEdge, Qt::KeepAspectRatio);

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and the drawing need not cover all of it.
    image.fill(Qt::transparent);
    // A square icon in a 48x24 image is drawn 24x24 and the rest stays transparent.
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    if (tint.isValid()) {
        // Source-in keeps each pixel's coverage and replaces its colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    painter.end();
    // An image keeps the engine that painted it (some 9 KiB) for as long as it lives, and a
    // view keeps its icons while they show: only the pixels go on.
    return image.copy();
}

QUrl iconProviderUrl(QStringView asset, const QColor &tint)
{
    QString url = QStringLiteral("image://") + kIconProviderId + u'/'
        + QString::fromUtf8(QUrl::toPercentEncoding(asset.toString()));
    // The hash sign is written as %23 because a bare one would start the URL's fragment. Opaque
    // red has the name "#ffff0000", which becomes "?color=%23FFFF0000".
    if (tint.isValid())
        url += QStringLiteral("?color=%23") + tint.name(QColor::HexArgb).mid(1).toUpper();
    return QUrl(url);
}

void installIconProvider(QQmlEngine &engine)
{
    // Adding a second provider under the same id would replace the first. The engine takes
    // ownership of the one made below.
    if (engine.imageProvider(kIconProviderId))
        return;
    engine.addImageProvider(kIconProviderId, new IconProvider);
}

} // namespace mirel
