#pragma once
// The logic side of a panel engine: keeps the last state the host relayed with "setState",
// exposes it to the panel's QML and sends the panel's calls (ready, action, ...) to the host.

#include "engine/engine.h"
#include "engine/method_channel.h"

#include <QObject>
#include <QVariantMap>

namespace mirel {

class PanelApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap state READ state NOTIFY stateChanged)
    // The state as plain "key: value" lines (keys sorted; bytes as their size), for the
    // placeholder views.
    Q_PROPERTY(QString stateText READ stateText NOTIFY stateChanged)
    Q_PROPERTY(QString channelName READ channelName CONSTANT)
public:
    PanelApp(engine::Engine &engine, const QString &channelName, QObject *parent = nullptr);

    const QVariantMap &state() const { return m_state; }
    QString channelName() const { return m_channel.name(); }
    QString stateText() const;
    static QString describeState(const QVariantMap &state);

    // Sends `method` with `arguments` to the host without waiting for an answer.
    Q_INVOKABLE void send(const QString &method, const QVariant &arguments = {});
    Q_INVOKABLE void ready() { send(QStringLiteral("ready")); }

signals:
    void stateChanged();

private:
    engine::MethodChannel m_channel;
    QVariantMap m_state;
};

// Starts a panel engine's application: listens on `channelName`, shows `qmlFile` (a file of the
// Mirel QML module) with the PanelApp as its `panel` property, then reports ready.
void runPanelApp(engine::Engine &engine, const QString &channelName, const QString &qmlFile);

} // namespace mirel
