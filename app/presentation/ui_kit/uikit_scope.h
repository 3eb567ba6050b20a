#pragma once
// The UI kit's scope: an item holding the engine's MobileTheme above everything it contains.
// The root of every engine's view is a UIKitScope (see UIKit::attachRoot); a subtree may wrap
// itself in a further scope with another theme.
//
// QML (import Mirel):
//   UIKitScope { theme: ...; ... }            the scope item
//   UIKitScope.theme                           attached: the theme of the nearest enclosing
//                                              scope, or null; follows reparenting, notified
//                                              only when it becomes another object
//   UIKitScope.of()                            the same, but throws when there is no scope
// Content of a Popup resolves through the item the popup belongs to; an item outside any scope
// (the window's overlay) resolves to the scope at the root of its window.

#include "presentation/ui_kit/mobile_theme.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class UIKitScopeAttached;

class UIKitScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(mirel::UIKitScopeAttached)
    Q_PROPERTY(mirel::MobileTheme *theme READ theme WRITE setTheme NOTIFY themeChanged REQUIRED)
public:
    static constexpr const char *missingScopeMessage =
        "UIKitScope.of() called with a context that does not contain a UIKitScope";

    explicit UIKitScope(QQuickItem *parent = nullptr);

    MobileTheme *theme() const { return m_theme.data(); }
    // Tells dependents only when `theme` is another object than the one held.
    void setTheme(MobileTheme *theme);

    // The theme of the nearest scope enclosing `context` (an item, or an object owned by one);
    // null when there is none.
    static MobileTheme *find(const QObject *context);
    // As find(), but throws std::logic_error with missingScopeMessage when there is no scope.
    static MobileTheme &of(const QObject *context);

    static UIKitScopeAttached *qmlAttachedProperties(QObject *object);

signals:
    void themeChanged();

private:
    QPointer<MobileTheme> m_theme;
};

class UIKitScopeAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(mirel::MobileTheme *theme READ theme NOTIFY themeChanged)
public:
    explicit UIKitScopeAttached(QObject *attachee);

    MobileTheme *theme() const { return m_theme.data(); }
    // The resolved theme; a JavaScript error with UIKitScope::missingScopeMessage without one.
    Q_INVOKABLE mirel::MobileTheme *of();

signals:
    void themeChanged();

private slots:
    void resolve();

private:
    QObject *m_attachee;
    QPointer<MobileTheme> m_theme;
    QList<QMetaObject::Connection> m_watches;
};

// The kit's set-up for one engine.
class UIKit {
public:
    // The engine's theme: made on first use and kept in the engine's ObjectRegistry.
    static MobileTheme &setUp(engine::Engine &engine);
    // Shows `url` as the engine's root (a UIKitScope) with the engine's theme as its `theme`
    // besides `initialProperties`.
    static bool attachRoot(engine::Engine &engine, const QUrl &url, QVariantMap initialProperties = {});
    // The overlay layer attachRoot puts above the root's content.
    static const QUrl kOverlayLayer;
};

} // namespace mirel
