// Runs the fake service with the demo data on 127.0.0.1 (ports chosen by the system), and the
// fake sign-in providers on a host of their own: prints the addresses ("http ...", "ws ...") and
// the app's provider settings ("env NAME=value"), then serves until stopped.
#include "demo_routes.h"
#include "provider_routes.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    mirel::fake::FakeService service;
    if (!service.start()) {
        std::fprintf(stderr, "mirel-demo-service: cannot listen on 127.0.0.1\n");
        return 1;
    }
    mirel::fake::installDemoRoutes(service);
    mirel::fake::FakeService providerHost;
    if (!providerHost.start()) {
        std::fprintf(stderr, "mirel-demo-service: cannot listen on 127.0.0.1\n");
        return 1;
    }
    mirel::fake::FakeProviders providers(providerHost);
    for (const auto &[name, value] : providers.environment())
        std::printf("env %s=%s\n", name.constData(), qPrintable(value));
    std::printf("http %s\nws %s\n", qPrintable(service.baseUrl().toString()),
                qPrintable(service.socketUrl().toString()));
    std::fflush(stdout);
    return app.exec();
}
