#pragma once
// What the gallery's cards page shows from outside the kit: the demo service running in the
// gallery (its user picture and an address it answers 404) and a demo
// current meeting in the engine's meetings manager; and made-up meetings for the meeting cards
// page.

#include <QObject>
#include <QString>
#include <QVariantList>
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
    // [{caption, card}]: the meeting card's presenter maps of the demo meetings
    // (meeting_cards_demo.cpp).
    Q_INVOKABLE QVariantList meetingCards() const;
    // [{caption, card}]: the space card's and the space meeting card's presenter maps, and the
    // space actions sheet's rows (space_cards_demo.cpp).
    Q_INVOKABLE QVariantList spaceCards() const;
    Q_INVOKABLE QVariantList spaceMeetingCards() const;
    Q_INVOKABLE QVariantList spaceMoreRows() const;

private:
    std::unique_ptr<fake::FakeService> m_service;
};

} // namespace mirel::kit
