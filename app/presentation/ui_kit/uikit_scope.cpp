#include "presentation/ui_kit/uikit_scope.h"

#include "engine/engine.h"
#include "presentation/ui_kit/icons.h"
#include "presentation/ui_kit/kit_glow.h"
#include "presentation/ui_kit/overlay_host.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <stdexcept>

namespace mirel {

namespace {

// The popup that declared `item` (its QObject owner is a Popup), or null.
QObject *owningPopup(const QQuickItem *item)
{
    QObject *owner = item->parent();
    return owner && owner->inherits("QQuickPopup") ? owner : nullptr;
}

// The scope at the root of `item`'s window, or null.
UIKitScope *windowRootScope(const QQuickItem *item)
{
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window)
        return nullptr;
    const auto children = window->contentItem()->childItems();
    for (QQuickItem *child : children)
        if (auto *scope = qobject_cast<UIKitScope *>(child))
            return scope;
    return nullptr;
}

// The item of the component that created `item` (the context object of an enclosing QML
// context), or null.
QQuickItem *declaringItem(const QQuickItem *item)
{
    for (QQmlContext *context = qmlContext(item); context; context = context->parentContext())
        if (auto *owner = qobject_cast<QQuickItem *>(context->contextObject()); owner && owner != item)
            return owner;
    return nullptr;
}

// Walks from `context` to the nearest scope. `visit` sees every item and popup on the way (to
// watch them for reparenting).
template <typename Visit>
UIKitScope *nearestScope(const QObject *context, Visit &&visit)
{
    // An object that is not an item resolves through the item that owns it.
    const QObject *start = context;
    while (start && !qobject_cast<const QQuickItem *>(start))
        start = start->parent();
    auto *item = const_cast<QQuickItem *>(qobject_cast<const QQuickItem *>(start));
    QQuickItem *first = item;
    QQuickItem *last = nullptr;
    for (int guard = 0; item && guard < 10000; ++guard) {
        visit(item, nullptr);
        if (auto *scope = qobject_cast<UIKitScope *>(item))
            return scope;
        last = item;
        if (QObject *popup = owningPopup(item)) {
            visit(nullptr, popup);
            item = qvariant_cast<QQuickItem *>(popup->property("parent"));
        } else if (item->parentItem()) {
            item = item->parentItem();
        } else {
            // Not placed yet (a Loader or a Repeater creating it): go on from the item whose
            // component declared it.
            item = declaringItem(item);
        }
    }
    return windowRootScope(last ? last : first);
}

} // namespace

UIKitScope::UIKitScope(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void UIKitScope::setTheme(MobileTheme *theme)
{
    if (m_theme == theme)
        return;
    m_theme = theme;
    emit themeChanged();
}

MobileTheme *UIKitScope::find(const QObject *context)
{
    UIKitScope *scope = nearestScope(context, [](QQuickItem *, QObject *) {});
    return scope ? scope->theme() : nullptr;
}

MobileTheme &UIKitScope::of(const QObject *context)
{
    if (MobileTheme *theme = find(context))
        return *theme;
    throw std::logic_error(missingScopeMessage);
}

UIKitScopeAttached *UIKitScope::qmlAttachedProperties(QObject *object)
{
    return new UIKitScopeAttached(object);
}

UIKitScopeAttached::UIKitScopeAttached(QObject *attachee)
    : QObject(attachee)
    , m_attachee(attachee)
{
    resolve();
}

MobileTheme *UIKitScopeAttached::of()
{
    if (m_theme)
        return m_theme.data();
    if (QQmlEngine *engine = qmlEngine(m_attachee))
        engine->throwError(QString::fromLatin1(UIKitScope::missingScopeMessage));
    return nullptr;
}

void UIKitScopeAttached::resolve()
{
    for (const auto &c : std::as_const(m_watches))
        disconnect(c);
    m_watches.clear();
    UIKitScope *scope = nearestScope(m_attachee, [this](QQuickItem *item, QObject *popup) {
        if (item) {
            m_watches << connect(item, &QQuickItem::parentChanged, this, &UIKitScopeAttached::resolve,
                                 Qt::UniqueConnection);
            m_watches << connect(item, &QQuickItem::windowChanged, this, &UIKitScopeAttached::resolve,
                                 Qt::UniqueConnection);
        }
        if (popup)
            m_watches << connect(popup, SIGNAL(parentChanged()), this, SLOT(resolve()), Qt::UniqueConnection);
    });
    if (scope)
        m_watches << connect(scope, &UIKitScope::themeChanged, this, &UIKitScopeAttached::resolve);
    MobileTheme *theme = scope ? scope->theme() : nullptr;
    if (theme == m_theme)
        return;
    m_theme = theme;
    emit themeChanged();
}

MobileTheme &UIKit::setUp(engine::Engine &engine)
{
    // The kit's icons, tinted on request, from this engine's own image provider.
    if (engine.qmlEngine()) {
        installIconProvider(*engine.qmlEngine());
        installGlowProvider(*engine.qmlEngine()); // the cards' shadows
    }
    return *engine.objects().getOrCreate<MobileTheme>([] { return std::make_unique<MobileTheme>(); });
}

const QUrl UIKit::kOverlayLayer(QStringLiteral("qrc:/Mirel/qml/ui_kit/overlays/OverlayLayer.qml"));

bool UIKit::attachRoot(engine::Engine &engine, const QUrl &url, QVariantMap initialProperties)
{
    initialProperties.insert(QStringLiteral("theme"), QVariant::fromValue<QObject *>(&setUp(engine)));
    if (!engine.attachRoot(url, initialProperties))
        return false;
    // The overlay layer above the root's content: toasts, snack bars, sheets and dialogs.
    auto *root = qobject_cast<QQuickItem *>(engine.rootObject());
    if (!root)
        return true;
    QQmlComponent component(engine.qmlEngine(), kOverlayLayer);
    QObject *layer = component.createWithInitialProperties(
        {{QStringLiteral("host"), QVariant::fromValue<QObject *>(&OverlayHost::of(engine))}});
    if (auto *item = qobject_cast<QQuickItem *>(layer)) {
        item->setParent(root);
        item->setParentItem(root);
    } else {
        qWarning("[UIKit] the overlay layer could not be made: %s", qPrintable(component.errorString()));
        delete layer;
    }
    return true;
}

} // namespace mirel
