#include "kit_overlays.h"

#include "engine/engine.h"
#include "presentation/ui_kit/overlays/common_dropdown.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QQmlEngine>

namespace mirel {

bool KitOverlays::openAIProviderPolicy(QObject *context, const QString &provider) const
{
    engine::Engine *owner = context ? engine::Engine::of(qmlEngine(context)) : nullptr;
    return owner && openAIProviderPrivacyPolicy(*owner, provider);
}

QRectF KitOverlays::popupMenuPlacement(const QVariantMap &position, qreal overlayWidth, qreal overlayHeight,
                                       qreal menuWidth, qreal menuHeight) const
{
    const RelativeRect rect{position.value(QStringLiteral("left")).toReal(), position.value(QStringLiteral("top")).toReal(),
                            position.value(QStringLiteral("right")).toReal(),
                            position.value(QStringLiteral("bottom")).toReal()};
    return mirel::popupMenuPlacement(rect, QSizeF(overlayWidth, overlayHeight), QSizeF(menuWidth, menuHeight));
}

} // namespace mirel
