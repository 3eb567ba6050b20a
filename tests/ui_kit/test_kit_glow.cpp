// The cards' soft shadows: the nine-slice image's profile, its URL form, and a shadow drawn under
// a card by the software scene graph (the tests' backend), which draws no shader effects.
#include "presentation/ui_kit/kit_glow.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace mirel;

class TestKitGlow : public QObject {
    Q_OBJECT
private slots:
    void edgeProfile_data();
    void edgeProfile();
    void imageIsFlatInsideAndRampsOut();
    void ids_data();
    void ids();
    void shadowDrawsUnderACard();
};

void TestKitGlow::edgeProfile_data()
{
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("ramp");
    QTest::addColumn<double>("opacity");
    QTest::newRow("outer edge") << 0.0 << 10.0 << 0.0;
    QTest::newRow("a quarter in") << 2.5 << 10.0 << 0.15625;
    QTest::newRow("half way") << 5.0 << 10.0 << 0.5;
    QTest::newRow("end of the ramp") << 10.0 << 10.0 << 1.0;
    QTest::newRow("inside") << 40.0 << 10.0 << 1.0;
    QTest::newRow("no ramp: a hard edge") << 0.5 << 0.0 << 1.0;
}

void TestKitGlow::edgeProfile()
{
    QFETCH(double, distance);
    QFETCH(double, ramp);
    QFETCH(double, opacity);
    QVERIFY(qAbs(glowEdgeProfile(distance, ramp) - opacity) < 1e-9);
}

void TestKitGlow::imageIsFlatInsideAndRampsOut()
{
    const QColor color(0x10, 0x20, 0x30, 0x80);
    const QImage image = glowImage(10.0, color);
    QCOMPARE(image.size(), QSize(21, 21));
    // Premultiplied: the centre is the colour at its own opacity.
    QCOMPARE(qAlpha(image.pixel(10, 10)), 0x80);
    QCOMPARE(image.pixelColor(10, 10).red(), 0x10);
    // Along one edge only that axis ramps, squared as a whole; corners fade on both axes.
    const double edge = glowEdgeProfile(0.5, 10.0);
    QCOMPARE(qAlpha(image.pixel(10, 0)), int(std::lround(128 * edge * edge)));
    QCOMPARE(qAlpha(image.pixel(0, 0)), int(std::lround(128 * edge * edge * edge * edge)));
    // Symmetric about the centre.
    for (int i = 0; i < 21; ++i) {
        QCOMPARE(image.pixel(i, 3), image.pixel(20 - i, 3));
        QCOMPARE(image.pixel(3, i), image.pixel(3, 20 - i));
        QCOMPARE(image.pixel(i, 3), image.pixel(3, i));
    }
    // The opacity rises monotonically from the edge to the flat middle.
    for (int x = 1; x <= 10; ++x)
        QVERIFY(qAlpha(image.pixel(x, 10)) >= qAlpha(image.pixel(x - 1, 10)));
    // A huge ramp is drawn at a bounded size.
    QVERIFY(glowImage(1e9, color).width() <= 2 * 256 + 1);
    QVERIFY(glowImage(-1, color).isNull());
}

void TestKitGlow::ids_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("ramp");
    QTest::addColumn<QColor>("color");
    QTest::newRow("rgb") << "12/#112233" << true << 12.0 << QColor(0x11, 0x22, 0x33);
    QTest::newRow("argb, fractional ramp") << "7.5/#40000000" << true << 7.5 << QColor(0, 0, 0, 0x40);
    QTest::newRow("as the URL carries it") << "12.5/%2340000000" << true << 12.5 << QColor(0, 0, 0, 0x40);
    QTest::newRow("no colour") << "12/" << false << 0.0 << QColor();
    QTest::newRow("named colour") << "12/red" << false << 0.0 << QColor();
    QTest::newRow("negative ramp") << "-3/#000000" << false << 0.0 << QColor();
    QTest::newRow("no ramp") << "/#000000" << false << 0.0 << QColor();
    QTest::newRow("not a number") << "nan/#000000" << false << 0.0 << QColor();
}

void TestKitGlow::ids()
{
    QFETCH(QString, id);
    QFETCH(bool, valid);
    QFETCH(double, ramp);
    QFETCH(QColor, color);
    const auto parsed = parseGlowId(id);
    QCOMPARE(parsed.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(parsed->ramp, ramp);
    QCOMPARE(parsed->color, color);
}

void TestKitGlow::shadowDrawsUnderACard()
{
    QQmlEngine engine;
    QList<QQmlError> warnings;
    engine.setOutputWarningsToStandardError(false);
    connect(&engine, &QQmlEngine::warnings, this, [&warnings](const QList<QQmlError> &w) { warnings << w; });
    installGlowProvider(engine);
    QQmlComponent component(&engine);
    // Placed beside the kit's own files, so KitShadow resolves as it does in the kit.
    component.setData(R"(import QtQuick
Rectangle {
    width: 200; height: 160; color: "white"
    KitShadow { target: card; radius: 12; shadows: [{color: "#66000000", dx: 0, dy: 6, blur: 20, spread: 0}] }
    Rectangle { id: card; x: 50; y: 40; width: 100; height: 60; radius: 12; color: "white" }
})",
                      QUrl(QStringLiteral("qrc:/Mirel/qml/ui_kit/GlowProbe.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    QQuickWindow window;
    window.resize(200, 160);
    std::unique_ptr<QObject> root(component.create());
    auto *item = qobject_cast<QQuickItem *>(root.get());
    QVERIFY(item);
    item->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QImage frame;
    // Images from a provider load asynchronously: wait for the shadow to appear.
    QTRY_VERIFY_WITH_TIMEOUT((frame = window.grabWindow(), QColor(frame.pixel(100, 108)).lightness() < 235), 3000);
    QColor below(frame.pixel(100, 108)), inside(frame.pixel(100, 70)), far(frame.pixel(5, 5));
    QCOMPARE(inside, QColor(Qt::white));  // the card covers its own shadow
    QCOMPARE(far, QColor(Qt::white));     // the shadow fades out
    QVERIFY2(below.lightness() < 235, qPrintable(below.name()));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.value(0).toString()));
}

QTEST_MAIN(TestKitGlow)
#include "test_kit_glow.moc"
