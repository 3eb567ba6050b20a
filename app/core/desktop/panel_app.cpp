#include "core/desktop/panel_app.h"

#include "engine/channel_value.h"
#include "presentation/ui_kit/uikit_scope.h"

#include <QUrl>

namespace mirel {

PanelApp::PanelApp(engine::Engine &engine, const QString &channelName, QObject *parent)
    : QObject(parent)
    , m_channel(engine.messenger(), channelName, engine::Side::Logic)
{
    m_channel.setMethodCallHandler([this](const engine::MethodCall &call, engine::MethodResultPtr result) {
        if (call.method == QLatin1String("setState")) {
            if (engine::isStringMap(call.arguments)) {
                m_state = call.arguments.toMap();
                emit stateChanged();
            }
            result->success();
            return;
        }
        result->notImplemented();
    });
}

void PanelApp::send(const QString &method, const QVariant &arguments)
{
    m_channel.invokeMethod(method, engine::toChannelValue(arguments));
}

void runPanelApp(engine::Engine &engine, const QString &channelName, const QString &qmlFile)
{
    auto *app = engine.objects().put(std::make_unique<PanelApp>(engine, channelName));
    UIKit::attachRoot(engine, QUrl(QStringLiteral("qrc:/Mirel/qml/") + qmlFile),
                      {{QStringLiteral("panel"), QVariant::fromValue<QObject *>(app)}});
    app->ready();
}

} // namespace mirel
