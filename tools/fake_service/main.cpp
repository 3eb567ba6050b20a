// Runs the fake service by hand: prints its addresses and serves until stopped.
#include "fake_service.h"
#include "log_storage_routes.h"
#include "audio_upload_routes.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    mirel::fake::FakeService service;
    // A failed start ends with exit code 1 before anything reaches stdout.
    if (!service.start()) {
        std::fprintf(stderr, "mirel-fake-service: cannot listen on 127.0.0.1\n");
        return 1;
    }
    mirel::fake::LogStorageRoutes::install(service);
    mirel::fake::AudioUploadRoutes::install(service);
    std::printf("http %s\nws %s\n", qPrintable(service.baseUrl().toString()),
                qPrintable(service.socketUrl().toString()));
    // Output to a pipe is buffered, and exec() does not return until the service stops, so a
    // parent process waiting for the addresses needs this flush.
    std::fflush(stdout);
    return app.exec();
}
