#pragma once
// The kit's icons: our own SVG files under app/assets/images/, compiled into the App's resources
// at ":/Mirel/assets/images/<name>.svg" (URL "qrc:/Mirel/assets/images/<name>.svg").
//
// Views name an icon as screens write it: a bare name ("ic_check"), an asset path
// ("assets/images/icon_search.webp"; a .webp or .png name means our SVG of the same base name) or
// a glyph of the icon font by code point (0xE093). Tinted icons come from the per-engine image
// provider "mirelicon":
//     image://mirelicon/<name>[?color=%23AARRGGBB]
// where <name> is any of the three forms (percent-encoded) and the colour is "#RRGGBB" or
// "#AARRGGBB". Every opaque pixel takes the colour, keeping its own coverage. An unknown name or a
// malformed colour gives an empty image.

#include <QColor>
#include <QImage>
#include <QLatin1StringView>
#include <QSize>
#include <QString>
#include <QUrl>
#include <optional>
#include <span>

class QQmlEngine;

namespace mirel {

inline constexpr QLatin1StringView kIconProviderId{"mirelicon"};

// A glyph of the icon font that the views use, and the SVG that draws it here.
struct MaterialGlyph {
    char32_t codePoint;
    const char *meaning;
    const char *icon;
};

// Every code point the views use, each with its SVG.
std::span<const MaterialGlyph> materialGlyphs();
// The SVG name for a code point; empty when the table has none.
QString materialIconName(char32_t codePoint);

// The icon name for a name as screens write it: "foo", "foo.svg", "assets/images/foo.webp",
// "assets/images/foo.png" all give "foo"; "0xE093" gives the glyph's SVG. Empty when the form is
// not one of these (no folders, no "..", no absolute paths) or no such icon is built in.
QString iconNameForAsset(QStringView asset);
// The resource URL of that icon ("qrc:/Mirel/assets/images/foo.svg"); empty when unknown.
QUrl iconResourceUrl(QStringView asset);
// Every icon built in, by name, sorted.
QStringList iconNames();

// Reads a tint as the provider accepts it: "#RRGGBB" or "#AARRGGBB", nothing else.
std::optional<QColor> parseIconTint(QStringView text);

// Draws an icon (any form iconNameForAsset accepts) at `size`, keeping its aspect ratio inside
// it; an empty size means the icon's own size. With a valid tint every drawn pixel takes the
// tint's colour and its alpha times the pixel's coverage. Empty when the name is unknown.
QImage renderIcon(QStringView asset, QSize size, const QColor &tint = {});

// The provider URL for an icon with an optional tint (no tint when `tint` is invalid).
QUrl iconProviderUrl(QStringView asset, const QColor &tint = {});

// Gives `engine` its own "mirelicon" provider (owned by the engine). Calling it again on the
// same engine changes nothing.
void installIconProvider(QQmlEngine &engine);

} // namespace mirel
