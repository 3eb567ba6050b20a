#pragma once
// The gallery's join-settings and add-by-link dialogs over their real view models with made-up
// answers: the join settings of "Budget review" (series on, the user Dana without a default bot
// name) whose save succeeds, and the add-by-link dialog whose create request succeeds after
// 600 ms. What the dialogs do is printed ("result join true", "result addByLink closed") and
// shown (snack bar, toast).

#include <QObject>
#include <memory>

namespace mirel {
class AddToMirelContent;
class EventBus;
class JoinUpcomingContent;
namespace engine {
class Engine;
}
} // namespace mirel

namespace mirel::kit {

class JoinAddDemo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *joinModel READ joinModel CONSTANT)
    Q_PROPERTY(QObject *addModel READ addModel CONSTANT)
public:
    explicit JoinAddDemo(engine::Engine &engine, QObject *parent = nullptr);
    ~JoinAddDemo() override;

    QObject *joinModel() const;
    QObject *addModel() const;

private:
    std::unique_ptr<EventBus> m_bus;
    std::unique_ptr<JoinUpcomingContent> m_join;
    std::unique_ptr<AddToMirelContent> m_add;
};

} // namespace mirel::kit
