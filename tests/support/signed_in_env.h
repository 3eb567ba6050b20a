#pragma once
// The process environment of a signed-in main window against a fake service: private config,
// data and cache folders under `home`, no session bus, the service's REST and socket roots, the
// demo token and user. Call from initTestCase before any engine starts.
#include "tools/fake_service/fake_service.h"

#include <QByteArray>
#include <QString>

namespace mirel::test {

inline void useSignedInEnvironment(const QString &home, const fake::FakeService &service)
{
    for (const char *var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(var, (home + "/" + var).toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home + "/no-bus").toUtf8());
    qputenv("MIREL_API_ROOT", (service.baseUrl().toString() + "/").toUtf8());
    qputenv("MIREL_SOCKET_ROOT", (service.socketUrl().toString() + "/").toUtf8());
    qputenv("MIREL_TOKEN_JSON", R"({"access_token":"demo-access-token","access_token_expires_at":"2099-01-01T00:00:00"})");
    qputenv("MIREL_USER_JSON", R"({"name":"Dana Demo","email":"dana@demo.mirel.example"})");
}

} // namespace mirel::test
