#pragma once
// Driving the account pages offscreen in a KitEngine: loading a page of qml/pages/auth with its
// view model, reading a named item's text, typing and tapping like a user.
#include "support/kit_harness.h"

#include <QQuickView>
#include <QtTest>

namespace mirel::test {

// The page `file` of qml/pages/auth with `model` as its view model; null when it did not load
// (see kit.warnings()).
inline QQuickItem *loadAuthPage(KitEngine &kit, const char *file, QObject *model)
{
    QQuickItem *loader = kit.create(
        "Loader { anchors.fill: parent; property QtObject vm; property string file\n"
        "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/auth/' + file, {viewModel: vm}) }",
        {{"vm", QVariant::fromValue(model)}, {"file", QString::fromLatin1(file)}});
    if (!loader)
        return nullptr;
    (void)QTest::qWaitFor([loader] { return loader->property("item").value<QQuickItem *>() != nullptr; }, 2000);
    return loader->property("item").value<QQuickItem *>();
}

inline QString textOf(KitEngine &kit, const char *name)
{
    QQuickItem *item = kit.find(QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Key presses of `text` (Latin-1) into the focused item.
inline void typeText(KitEngine &kit, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(kit.view(), c.toLatin1());
}

// A click in the middle of the named item.
inline void tapItem(KitEngine &kit, const char *name)
{
    QQuickItem *item = kit.find(QString::fromLatin1(name));
    QVERIFY2(item, name);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centre.toPoint());
}

} // namespace mirel::test
