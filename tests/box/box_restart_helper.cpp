// Helper process of test_box_restart: opens the recording stores in the given directory, saves an
// unfinished session as the recorder does (create, then elapsed seconds on pause), reports "saved"
// on stdout and waits to be killed without any shutdown.

#include "data/datasource/local/recording_stores.h"
#include "ground/utils/iso_date_time.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

using namespace mirel;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    RecordingStores stores;
    stores.uploadQueue().initialize(QString::fromLocal8Bit(argv[1]));
    auto& sessions = stores.sessionMetadata();
    sessions.initialize();

    sessions.saveSession(SessionMetadata(QStringLiteral("65f0c0ffee0123456789abcd"),
                                                        QStringLiteral("Voice note"),
                                                        *parseIsoDateTime(u"2025-03-05T14:30:12.345Z"), 0, false, false));
    sessions.updateElapsedSeconds(QStringLiteral("65f0c0ffee0123456789abcd"), 61);
    sessions.saveSession(SessionMetadata(QStringLiteral("older"), QStringLiteral("Earlier"),
                                         *parseIsoDateTime(u"2025-03-05T09:15:00.007"), 0, false, false));

    std::fputs("saved\n", stdout);
    std::fflush(stdout);
    for (;;) QThread::sleep(1);
}
