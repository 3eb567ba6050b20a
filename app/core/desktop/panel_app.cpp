/*
 * Mirrors the last state pushed by the host into an object that QML can bind to, and carries the
 * panel's own calls back over the same channel. runPanelApp() creates the object, attaches the
 * view and then reports ready; from there each accepted setState replaces the whole stored map and
 * signals its readers.
 */
#include "core/desktop/panel_app.h"

#include "engine/channel_value.h"
#include "presentation/ui_kit/uikit_scope.h"

#include <QStringList>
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
            // Arguments that are not a string map still get a success answer, but the old state
            // stays and no signal goes out.
            result->success();
            return;
        }
        result->notImplemented();
    });
}

namespace {

// Recurses through nested maps and lists: a map holding "a" with the list 1 and an invalid value
// reads "{a: [1, null]}". Byte arrays show only their size.
QString describeValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return QStringLiteral("<%1 bytes>").arg(value.toByteArray().size());
    case QMetaType::QVariantMap: {
        QStringList parts;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            parts << it.key() + QStringLiteral(": ") + describeValue(it.value());
        return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
    }
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant &item : value.toList())
            parts << describeValue(item);
        return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    default:
        return value.isValid() ? value.toString() : QStringLiteral("null");
    }
}

} // namespace

QString PanelApp::describeState(const QVariantMap &state)
{
    QStringList lines;
    for (auto it = state.begin(); it != state.end(); ++it)   // QVariantMap keeps keys sorted
        lines << it.key() + QStringLiteral(": ") + describeValue(it.value());
    return lines.join(QLatin1Char('\n'));
}

QString PanelApp::stateText() const
{
    return describeState(m_state);
}

void PanelApp::send(const QString &method, const QVariant &arguments)
{
    m_channel.invokeMethod(method, engine::toChannelValue(arguments));
}

void runPanelApp(engine::Engine &engine, const QString &channelName, const QString &qmlFile)
{
    // The engine's object store takes ownership, so the view gets a plain pointer.
    auto *app = engine.objects().put(std::make_unique<PanelApp>(engine, channelName));
    UIKit::attachRoot(engine, QUrl(QStringLiteral("qrc:/Mirel/qml/") + qmlFile),
                      {{QStringLiteral("panel"), QVariant::fromValue<QObject *>(app)}});
    // Comes last so that the channel handler and the view are in place before the host can react
    // with a state.
    app->ready();
}

} // namespace mirel
