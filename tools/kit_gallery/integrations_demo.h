#pragma once
// The gallery's "connect your tools" section over a real IntegrationsModel with made-up hooks:
// the demo account starts with Slack and Jira linked and a Jira disconnect waiting for its
// answer, so the section shows both pills and a spinner. Disconnects wait until answer() is
// called (the page's buttons); a successful one unlinks the tool. Opening an installer or the
// WhatsApp chat prints what would open and then links the tool, as if the user had finished
// there.

#include <QObject>
#include <QStringList>
#include <memory>

namespace mirel {
class IntegrationsModel;
struct MeResponse;
namespace engine {
class Engine;
}
} // namespace mirel

namespace mirel::kit {

class IntegrationsDemo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *model READ model CONSTANT)
    Q_PROPERTY(int pending READ pending NOTIFY pendingChanged)
public:
    explicit IntegrationsDemo(engine::Engine &engine, QObject *parent = nullptr);
    ~IntegrationsDemo() override;

    QObject *model() const;
    int pending() const { return m_pending; }
    // Answers every disconnect still waiting.
    Q_INVOKABLE void answer(bool success);

signals:
    void answered(bool success);
    void pendingChanged();

private:
    MeResponse profile() const;
    void link(const QString &key, bool linked);

    engine::Engine &m_engine;
    bool m_linked[3] = {false, true, true}; // WhatsApp, Slack, Jira
    int m_pending = 0;
    std::unique_ptr<IntegrationsModel> m_model;
};

} // namespace mirel::kit
