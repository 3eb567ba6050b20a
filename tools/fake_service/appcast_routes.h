#pragma once
// The update feed on the fake service: GET /appcast.xml (no bearer needed). It serves the "same"
// fixture until a test or tool picks another through the answers route:
//
//   POST /_fake/answers {"method":"GET","path":"/appcast.xml","fixture":"appcast-newer"}
//
// Fixtures, built around the running version given here:
//   appcast-newer         a Linux item one minor version up (and an older one)
//   appcast-same          a Linux item of the running version
//   appcast-older         a Linux item below it
//   appcast-malformed     a document cut off in the middle
//   appcast-other-system  a newer item for another system only

#include "tools/fake_service/fake_service.h"

#include <QVersionNumber>

namespace mirel::fake {

inline constexpr const char *kAppcastPath = "/appcast.xml";

// The version the "newer" fixture offers.
QVersionNumber appcastNewerVersion(const QVersionNumber &running);
QByteArray appcastFixture(const QString &name, const QVersionNumber &running);
void installAppcastRoutes(FakeService &service, const QVersionNumber &running);

} // namespace mirel::fake
