// The window dump: what is drawn, where, in which colour, text and font.
#include "kit_dump.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// Builds a small QML scene from a string, dumps its item tree to a JSON array, and checks entries
// fetched with findItem. The scene mixes drawn items with an invisible one and a fully transparent
// one, so a single dump covers both what is kept and what is left out.
class KitDumpTest : public QObject {
    Q_OBJECT
private slots:
    void dumpsWhatIsDrawn()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\n"
            "Rectangle {\n"
            "objectName: \"root\"; width: 200; height: 100; color: \"#FBF9F9\"\n"
            "Rectangle { objectName: \"hidden\"; visible: false; width: 10; height: 10 }\n"
            "Rectangle { objectName: \"faded\"; opacity: 0; width: 10; height: 10\n"
            "Text { text: \"never\" } }\n"
            "Item { x: 10; y: 20; opacity: 0.5\n"
            "Text { objectName: \"label\"; x: 5; text: \"Hello\"; color: \"#15272D\"\n"
            "font.pixelSize: 14; font.weight: Font.Medium; lineHeight: 21\n"
            "lineHeightMode: Text.FixedHeight } }\n"
            "}\n",
            QUrl("inline:Dump.qml"));
        QTRY_VERIFY(component.status() != QQmlComponent::Loading); // imports may load in the background
        // create() hands ownership to the caller. Being declared after the engine, the pointer
        // frees the scene before the engine goes.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *root = qobject_cast<QQuickItem *>(object.get());
        const QJsonArray dump = mirel::kit::dumpItems(root);

        // The root is the first entry, and colours are written alpha first, so "#FBF9F9" comes
        // back as "#FFFBF9F9".
        QCOMPARE(dump.first().toObject().value("color").toString(), QString("#FFFBF9F9"));
        QVERIFY(mirel::kit::findItem(dump, "hidden").isEmpty());
        // Opacity 0 leaves an item's visible property true, so this is a separate case from the
        // hidden one.
        QVERIFY(mirel::kit::findItem(dump, "faded").isEmpty());
        QVERIFY(mirel::kit::findItem(dump, "never").isEmpty());

        const QJsonObject label = mirel::kit::findItem(dump, "label");
        QCOMPARE(label.value("type").toString(), QString("Text"));
        QCOMPARE(label.value("text").toString(), QString("Hello"));
        // Positions add up through the parents: 10 from the enclosing Item plus the label's own 5.
        QCOMPARE(label.value("x").toDouble(), 15.0);
        QCOMPARE(label.value("y").toDouble(), 20.0);
        QCOMPARE(label.value("color").toString(), QString("#FF15272D"));
        QCOMPARE(label.value("fontPixelSize").toInt(), 14);
        QCOMPARE(label.value("fontWeight").toInt(), 500);
        QCOMPARE(label.value("lineHeight").toDouble(), 21.0);
        // The label sets no opacity itself; the 0.5 comes from its parent Item.
        QCOMPARE(label.value("opacity").toDouble(), 0.5);
    }
};

QTEST_MAIN(KitDumpTest)
#include "test_kit_dump.moc"
