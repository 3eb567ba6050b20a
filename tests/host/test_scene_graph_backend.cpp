// The software scene graph is chosen only where OpenGL itself draws on the CPU.
#include "host/scene_graph_backend.h"

#include <QQuickWindow>
#include <QTest>

using namespace mirel::host;

class TestSceneGraphBackend : public QObject {
    Q_OBJECT
private slots:
    void rasterizers_data();
    void rasterizers();
    void theUsersChoiceWins();
};

void TestSceneGraphBackend::rasterizers_data()
{
    QTest::addColumn<QByteArray>("renderer");
    QTest::addColumn<bool>("cpu");
    QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
    QTest::newRow("softpipe") << QByteArray("softpipe") << true;
    QTest::newRow("old swrast") << QByteArray("Software Rasterizer") << true;
    QTest::newRow("Intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
    // AMD's Mesa driver names the LLVM it compiles shaders with: still a GPU.
    QTest::newRow("AMD with LLVM in its name")
        << QByteArray("AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)") << false;
    QTest::newRow("virgl") << QByteArray("virgl (Intel(R) Iris(R) Xe Graphics)") << false;
    QTest::newRow("no answer") << QByteArray() << false;
}

void TestSceneGraphBackend::rasterizers()
{
    QFETCH(QByteArray, renderer);
    QFETCH(bool, cpu);
    QCOMPARE(isSoftwareRasterizer(renderer), cpu);
}

void TestSceneGraphBackend::theUsersChoiceWins()
{
    // The tests name their backend in the environment; it is kept as it is.
    QVERIFY(qEnvironmentVariableIsSet("QT_QUICK_BACKEND"));
    const auto before = QQuickWindow::graphicsApi();
    QCOMPARE(chooseSceneGraphBackend(), SceneGraphChoice::leftToUser);
    QCOMPARE(QQuickWindow::graphicsApi(), before);
}

QTEST_MAIN(TestSceneGraphBackend)
#include "test_scene_graph_backend.moc"
