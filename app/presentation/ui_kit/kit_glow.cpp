/*
 * Serves shadow images to QML. An image id is parsed into a ramp and a colour, a one-axis opacity
 * profile is worked out for that ramp, and each pixel takes the product of its column's and row's
 * profile values, squared. The ramp is checked both when the id is parsed and when the image is
 * drawn, because glowImage can also be called directly.
 */
#include "presentation/ui_kit/kit_glow.h"

#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace mirel {
namespace {

// A ramp longer than this is drawn at this length: an image URL must not make us allocate
// without bound (the kit's largest shadow ramps over about 60 pixels).
constexpr double kMaxRamp = 256.0;

class GlowProvider final : public QQuickImageProvider {
public:
    GlowProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

    QImage requestImage(const QString &id, QSize *size, const QSize &) override
    {
        const auto request = parseGlowId(id);
        QImage image = request ? glowImage(request->ramp, request->color) : QImage();
        // A malformed id gives one transparent pixel, since QML would report a null image as a
        // failed load.
        if (image.isNull()) {
            image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
        }
        if (size)
            *size = image.size();
        return image;
    }
};

} // namespace

double glowEdgeProfile(double distance, double ramp)
{
    // A zero ramp is a hard edge, and must not reach the division below.
    if (ramp <= 0)
        return distance >= 0 ? 1.0 : 0.0;
    const double t = std::clamp(distance / ramp, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

QImage glowImage(double ramp, const QColor &color)
{
    if (!std::isfinite(ramp) || ramp < 0 || !color.isValid())
        return {};
    ramp = std::min(ramp, kMaxRamp);
    // Rounded up so the whole ramp fits in the border: a ramp of 2.5 gives a border of 3 and a
    // side of 7.
    const int border = int(std::ceil(ramp));
    const int side = 2 * border + 1;
    // Each pixel is sampled at its centre, as a fragment shader would be.
    std::vector<double> profile(std::size_t(side), 1.0);
    for (int i = 0; i < side; ++i) {
        // With a side of 7 the distances run 0.5, 1.5, 2.5, 3.5 and back down, so the centre lies
        // past the ramp and its profile is 1.
        const double fromEdge = std::min(i, side - 1 - i) + 0.5;
        profile[std::size_t(i)] = glowEdgeProfile(fromEdge, ramp);
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    const double r = color.redF(), g = color.greenF(), b = color.blueF(), a = color.alphaF();
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const double coverage = profile[std::size_t(x)] * profile[std::size_t(y)];
            const double alpha = a * coverage * coverage;
            // The format is premultiplied, so each channel is multiplied by alpha before rounding
            // and cannot exceed the alpha byte.
            line[x] = qRgba(int(std::lround(r * alpha * 255)), int(std::lround(g * alpha * 255)),
                            int(std::lround(b * alpha * 255)), int(std::lround(alpha * 255)));
        }
    }
    return image;
}

std::optional<GlowRequest> parseGlowId(const QString &id)
{
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return std::nullopt;
    bool ok = false;
    const double ramp = id.left(slash).toDouble(&ok);
    if (!ok || !std::isfinite(ramp) || ramp < 0)
        return std::nullopt;
    // The colour's "#" comes percent-encoded in the image URL.
    const QString name = QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8());
    // QColor would also read names such as "red"; only the "#" forms pass.
    if (!name.startsWith(QLatin1Char('#')))
        return std::nullopt;
    const QColor color = QColor::fromString(name);
    if (!color.isValid())
        return std::nullopt;
    return GlowRequest{ramp, color};
}

void installGlowProvider(QQmlEngine &engine)
{
    if (engine.imageProvider(kGlowProviderId))
        return;
    // The engine takes ownership of the provider.
    engine.addImageProvider(kGlowProviderId, new GlowProvider);
}

} // namespace mirel
