#pragma once
// What the gallery's cards page shows from outside the kit: the demo service running in the
// gallery (its user picture and an address it answers 404) and a demo
// current meeting in the engine's meetings manager.

#include <QObject>
#include <QString>
#include <memory>

namespace mirel::engine {
class Engine;
}
namespace mirel::fake {
class FakeService;
}

namespace mirel::kit {

class CardsDemo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString pictureUrl READ pictureUrl CONSTANT)
    Q_PROPERTY(QString brokenPictureUrl READ brokenPictureUrl CONSTANT)
public:
    explicit CardsDemo(engine::Engine &engine, QObject *parent = nullptr);
    ~CardsDemo() override;

    QString pictureUrl() const;
    QString brokenPictureUrl() const;

private:
    std::unique_ptr<fake::FakeService> m_service;
};

} // namespace mirel::kit
