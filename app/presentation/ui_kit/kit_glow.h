#pragma once
// Soft box shadows as nine-slice images.
//
// A card's shadow is a rounded rectangle blurred outward: its opacity ramps up over `ramp` pixels
// from each outer edge (a smoothstep per axis, the product squared) and is flat inside. The flat
// middle stretches without changing, so one small image per ramp and colour draws a shadow of any
// size as a BorderImage with all four borders equal to the ramp. Images draw in every scene-graph
// backend (the software one included, where shader effects draw nothing), and a shadow costs a
// texture of (2 x ramp + 1) pixels squared however large its card is.

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

class QQmlEngine;

namespace mirel {

inline constexpr auto kGlowProviderId = QLatin1StringView("kitglow");

// The opacity (0..1) at `distance` pixels in from the outer edge of a ramp of `ramp` pixels,
// along one axis: smoothstep(0, ramp, distance).
double glowEdgeProfile(double distance, double ramp);

// The nine-slice image of a shadow whose ramp is `ramp` pixels, in `color` (premultiplied ARGB).
// Its size is 2 x ceil(ramp) + 1; the centre pixel is the full colour.
QImage glowImage(double ramp, const QColor &color);

// "<ramp>/<#AARRGGBB>" -> ramp and colour; nullopt for a malformed id.
struct GlowRequest {
    double ramp = 0;
    QColor color;
};
std::optional<GlowRequest> parseGlowId(const QString &id);

// The engine's "image://kitglow/<ramp>/<#AARRGGBB>" images (colour percent-encoded in the URL).
void installGlowProvider(QQmlEngine &engine);

} // namespace mirel
