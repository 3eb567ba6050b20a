// Runs the fake service with the demo data on 127.0.0.1 (ports chosen by the system): prints its
// addresses and serves until stopped.
#include "account_routes.h"
#include "demo_routes.h"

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
    std::printf("http %s\nws %s\n", qPrintable(service.baseUrl().toString()),
                qPrintable(service.socketUrl().toString()));
    // The demo account's made-up credentials and the code every demo e-mail "sends".
    std::printf("account %s\npassword %s\ncode %s\n", mirel::fake::kDemoEmail, mirel::fake::kDemoPassword,
                mirel::fake::kDemoOtp);
    std::fflush(stdout);
    return app.exec();
}
