// The floor for Mirel's start-up figures: a bare Qt Quick program with the same four windows
// (a 480x800 main window and three small frameless panels), each view with its own QML engine,
// the panels loaded but hidden as Mirel's are at start-up. When the main view swaps its first
// frame after its root is set, it logs the same line Mirel's engine logs under "mirel.startup".
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickView>
#include <QUrl>
#include <array>
#include <memory>

Q_LOGGING_CATEGORY(lcBareStartup, "mirel.startup", QtWarningMsg)

namespace {

struct Window {
    std::unique_ptr<QQmlEngine> engine; // declared first, destroyed after its view
    std::unique_ptr<QQuickView> view;
};

Window makeWindow(const QSize &size, bool panel, const char *qml)
{
    Window w;
    w.engine = std::make_unique<QQmlEngine>();
    w.view = std::make_unique<QQuickView>(w.engine.get(), nullptr);
    if (panel) {
        w.view->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                         | Qt::NoDropShadowWindowHint);
        w.view->setColor(Qt::transparent);
    }
    w.view->setResizeMode(QQuickView::SizeRootObjectToView);
    w.view->resize(size);
    w.view->setSource(QUrl(QString::fromLatin1(qml)));
    return w;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);

    Window main = makeWindow({480, 800}, false, "qrc:/bare/Main.qml");
    QObject::connect(main.view.get(), &QQuickWindow::frameSwapped, &app,
                     [] { qCInfo(lcBareStartup, "first frame of main root"); },
                     static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
    std::array panels{makeWindow({320, 480}, true, "qrc:/bare/Panel.qml"),
                      makeWindow({440, 64}, true, "qrc:/bare/Panel.qml"),
                      makeWindow({380, 220}, true, "qrc:/bare/Panel.qml")};
    main.view->show();
    return app.exec();
}
