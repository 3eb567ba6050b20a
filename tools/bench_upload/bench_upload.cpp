// Prints how much the client's peak resident memory grows while a PDF (20 MB unless told) is read
// from disk and uploaded as a space document: the file read into memory, the multipart body and
// the request, as the files tab does it. The demo service runs in a process of its own, so only
// the client's memory is counted.
// Usage: mirel-bench-upload [--mb N] [--runs N]
#include "data/network/dio_api_client.h"
#include "data/repositories/spaces_repository.h"
#include "engine/clock.h"
#include "ground/cache/app_cache_manager.h"
#include "ground/config/app_configuration.h"
#include "ground/connectivity/connectivity.h"
#include "tools/fake_service/demo_routes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace mirel;

namespace {

// The signed-in user's bearer, as the app's auth interceptor adds it.
class DemoBearer final : public Interceptor {
public:
    QCoro::Task<InterceptorResult> onRequest(RequestOptions &options) override
    {
        options.setHeader("authorization", QByteArray("Bearer ") + fake::kDemoAccessToken);
        return Interceptor::onRequest(options);
    }
};

// A field of /proc/self/status in kB.
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts a fresh peak: the kernel sets VmHWM back to the current resident size.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

QCoro::Task<bool> upload(SpacesRepository &spaces, QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return false;
    UploadFile document{QStringLiteral("board-pack.pdf"), file.readAll(), QStringLiteral("application/pdf")};
    file.close();
    const auto answer = co_await spaces.uploadDocument(SourceType::space, std::move(document), std::nullopt,
                                                       QStringLiteral("demo-space-1"));
    co_return answer.documentId.has_value();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int megabytes = 20;
    int runs = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--mb"))
            megabytes = std::max(1, args[i + 1].toInt());
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
    }

    QProcess service;
    service.start(QStringLiteral(MIREL_DEMO_SERVICE), {});
    QString root;
    while (root.isEmpty() && service.waitForReadyRead(10000)) {
        while (service.canReadLine()) {
            const QString line = QString::fromUtf8(service.readLine()).trimmed();
            if (line.startsWith(QLatin1String("http ")))
                root = line.mid(5) + QLatin1Char('/');
        }
    }
    if (root.isEmpty()) {
        std::fprintf(stderr, "mirel-bench-upload: the demo service did not start\n");
        return 1;
    }

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("board-pack.pdf"));
    {
        QFile out(pdf);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, Qt::Uninitialized);
        out.write("%PDF-1.4\n");
        for (int i = 0; i < megabytes; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            out.write(block);
        }
        out.write("\n%%EOF\n");
    }

    SystemClock clock;
    FakeConnectivity online;
    AppCacheManager cache(dir.filePath(QStringLiteral("ApiResponsesCache")), clock);
    HttpClient http;
    DemoBearer bearer;
    DioApiClient client(http, QList<Interceptor *>{&bearer}, AppConfiguration::fromValues(root), cache, online,
                        DioTimeouts{std::chrono::seconds(60), std::chrono::seconds(60)});
    SpacesRepositoryImpl spaces(client);

    std::vector<double> growth;
    std::vector<double> millis;
    bool ok = true;
    for (int run = 0; run < runs && ok; ++run) {
        resetPeak();
        const qint64 before = statusKb("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        ok = QCoro::waitFor(upload(spaces, pdf));
        millis.push_back(double(timer.elapsed()));
        growth.push_back(double(statusKb("VmHWM:") - before) / 1024.0);
    }
    service.kill();
    service.waitForFinished();
    if (!ok) {
        std::fprintf(stderr, "mirel-bench-upload: the upload failed\n");
        return 1;
    }
    std::sort(growth.begin(), growth.end());
    std::sort(millis.begin(), millis.end());
    std::printf("upload of a %d MB PDF, %d runs\n", megabytes, runs);
    std::printf("peak memory growth: median %.1f MiB (min %.1f, max %.1f), %.2fx the file\n",
                growth[growth.size() / 2], growth.front(), growth.back(), growth[growth.size() / 2] / megabytes);
    std::printf("time: median %.0f ms\n", millis[millis.size() / 2]);
    return 0;
}
