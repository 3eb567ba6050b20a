/*
 * Starts a fake service and writes one made-up meeting into the engine's MeetingsManager, both in
 * the constructor. The URL getters build on the base URL of that service. The object owns the
 * service, so the addresses are of use only while it lives.
 */
#include "cards_demo.h"

#include "data/services/meetings_manager.h"
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_service.h"

namespace mirel::kit {

CardsDemo::CardsDemo(engine::Engine &engine, QObject *parent)
    : QObject(parent), m_service(std::make_unique<fake::FakeService>())
{
    // The demo routes are installed only once start() has reported success.
    if (m_service->start())
        fake::installDemoRoutes(*m_service);

    auto meeting = std::make_shared<CalendarMeetingDo>();
    meeting->id = QStringLiteral("demo-meeting-live");
    meeting->summary = QStringLiteral("Design review (live)");
    meeting->startTime = QStringLiteral("2025-03-05T14:00:00Z");
    meeting->endTime = QStringLiteral("2025-03-05T15:00:00Z");
    meeting->meetingType = QStringLiteral("zoom");
    meeting->attendees = QStringList{QStringLiteral("dana@demo.mirel.example"), QStringLiteral("lee@demo.mirel.example"),
                                     QStringLiteral("sam@demo.mirel.example"), QStringLiteral("kim@northwind.example"),
                                     QStringLiteral("ana@demo.mirel.example"), QStringLiteral("bo@demo.mirel.example")};
    MeetingsManager::of(engine).currentMeeting = meeting;
}

// Defined here because the header only forward-declares FakeService, and unique_ptr needs the
// complete type to delete it.
CardsDemo::~CardsDemo() = default;

QString CardsDemo::pictureUrl() const
{
    return m_service->baseUrl().toString() + QLatin1String(fake::kDemoPicturePath);
}

QString CardsDemo::brokenPictureUrl() const
{
    return m_service->baseUrl().toString() + QStringLiteral("/demo/images/missing.png");
}

} // namespace mirel::kit
