// Runs the fake service with the demo data on 127.0.0.1 (ports chosen by the system), and the
// fake sign-in providers on a host of their own: prints the addresses ("http ...", "ws ..."), the
// app's provider settings ("env NAME=value") and the demo account, then serves until stopped.
// The live captions' fake speech stream listens too; its address is the line "grpc <host:port>".
// The app's update feed points at the fake's /appcast.xml; MIREL_DEMO_FEED=<fixture> (for example
// "appcast-newer") makes the feed serve that fixture from the start.
#include "account_routes.h"
#include "appcast_routes.h"
#include "demo_routes.h"
#include "fake_speech_server.h"
#include "fake_translation.h"
#include "log_storage_routes.h"
#include "audio_upload_routes.h"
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
    mirel::fake::LogStorageRoutes::install(service);
    mirel::fake::AudioUploadRoutes::install(service);
    mirel::fake::AccountRoutes *accounts = mirel::fake::installDemoRoutes(service);
    mirel::fake::FakeService providerHost;
    if (!providerHost.start()) {
        std::fprintf(stderr, "mirel-demo-service: cannot listen on 127.0.0.1\n");
        return 1;
    }
    mirel::fake::FakeProviders providers(providerHost);
    // Sign-in with a provider counts only with what the fake providers issued: a Google token of
    // theirs, a Microsoft code with the verifier of its challenge. Either names the demo account.
    accounts->setProviderCheck([&providers](const QString &method, const nlohmann::ordered_json &data) -> std::optional<QString> {
        const auto text = [&data](const char *key) {
            return data.contains(key) && data[key].is_string() ? QString::fromStdString(data[key].get<std::string>()) : QString();
        };
        if (method == QLatin1String("google") && providers.googleAccountOf(text("access_token")))
            return QString::fromLatin1(mirel::fake::kDemoEmail);
        if (method == QLatin1String("microsoft")
            && providers.redeemMicrosoftCode(text("code"), text("code_verifier"), text("redirect_uri")))
            return QString::fromLatin1(mirel::fake::kDemoEmail);
        return std::nullopt;
    });
    for (const auto &[name, value] : providers.environment())
        std::printf("env %s=%s\n", name.constData(), qPrintable(value));
    const QString feedFixture = qEnvironmentVariable("MIREL_DEMO_FEED");
    if (!feedFixture.isEmpty()) {
        const QByteArray feed = mirel::fake::appcastFixture(feedFixture, QVersionNumber::fromString(QStringLiteral(MIREL_APP_VERSION)));
        if (feed.isEmpty()) {
            std::fprintf(stderr, "mirel-demo-service: no feed fixture named %s\n", qPrintable(feedFixture));
            return 1;
        }
        mirel::fake::Answer answer;
        answer.body = feed;
        answer.contentType = "application/rss+xml";
        service.serve("GET", QString::fromLatin1(mirel::fake::kAppcastPath), answer);
    }
    std::printf("env MIREL_UPDATE_FEED_URL=%s%s\n", qPrintable(service.baseUrl().toString()), mirel::fake::kAppcastPath);
    // Live captions: the speech stream (gRPC, plain on loopback) and the translation route take
    // the demo's speech token; the script captions any audio, in English and Swedish.
    mirel::fake::FakeSpeechServer speech;
    speech.setToken(QStringLiteral("demo-speech-token"));
    speech.setScript(mirel::fake::FakeSpeechServer::demoScript(), true);
    if (!speech.start()) {
        std::fprintf(stderr, "mirel-demo-service: cannot listen on 127.0.0.1 for the speech stream\n");
        return 1;
    }
    speech.install(service);
    mirel::fake::FakeTranslation translation(service, QStringLiteral("demo-speech-token"));
    translation.setTranslation(QStringLiteral("Hej och välkommen."), QStringLiteral("en"), QStringLiteral("Hi and welcome."));
    std::printf("http %s\nws %s\n", qPrintable(service.baseUrl().toString()),
                qPrintable(service.socketUrl().toString()));
    std::printf("grpc %s\n", qPrintable(speech.endpoint()));
    // The demo account's made-up credentials and the code every demo e-mail "sends".
    std::printf("account %s\npassword %s\ncode %s\n", mirel::fake::kDemoEmail, mirel::fake::kDemoPassword,
                mirel::fake::kDemoOtp);
    std::fflush(stdout);
    return app.exec();
}
