// The real main window, offscreen, opened by the developer route at the voice setup's intro:
// "Continue" fetches the demo service's sentences and opens the first recording page, all
// without QML warnings; with no microphone the page shows the miss.
#include "presentation/navigation/app_router.h"
#include "host/host_shell.h"
#include "main.h"
#include "presentation/onboarding/onboarding_option_data.h"
#include "presentation/onboarding/voice_setup.h"
#include "support/manual_clock.h"
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_service.h"
#include "support/signed_in_env.h"

#include <QDir>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using namespace mirel::engine;

namespace {

QQuickItem *findIn(QQuickItem *from, const QString &name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *found = findIn(child, name))
            return found;
    return nullptr;
}

QStringList filesIn(const QString &dir) { return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot); }

} // namespace

class VoiceRouteTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    fake::FakeService m_service;

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        fake::installDemoRoutes(m_service);
        test::useSignedInEnvironment(m_home.path(), m_service);
        qputenv("MIREL_DEVELOPER", "1");
        qputenv("MIREL_DEV_ROUTE", "/onboarding/voice-intro");
    }

    void introThenFirstSentence()
    {
        EntryTable entries;
        registerAppEntries(entries);
        test::ManualClock clock;
        auto shell = std::make_unique<host::HostShell>(entries, clock);
        shell->start();
        Engine *main = shell->mainEngine();
        AppRouter &router = AppRouter::of(*main);
        QTRY_VERIFY_WITH_TIMEOUT(!router.stack().isEmpty() && router.stack().last().screen == kVoiceIntroScreen, 10000);
        QQuickItem *intro = nullptr;
        QTRY_VERIFY((intro = findIn(qobject_cast<QQuickItem *>(main->rootObject()), QStringLiteral("voiceIntroPage"))));
        auto *introModel = qobject_cast<SetUpVoiceIntroModel *>(intro->property("viewModel").value<QObject *>());
        QVERIFY(introModel);
        introModel->continueSetup();
        QTRY_VERIFY_WITH_TIMEOUT(router.stack().last().screen == kVoiceSetupScreen, 10000);
        QQuickItem *sentence = nullptr;
        QTRY_VERIFY((sentence = findIn(qobject_cast<QQuickItem *>(main->rootObject()), QStringLiteral("voiceSentence"))));
        QCOMPARE(sentence->property("text").toString(),
                 QStringLiteral("\u201CThe quick brown fox jumps over the lazy dog.\u201D"));
        QCOMPARE(OnboardingOptionData::of(*main).onboardingVoicePrompts.size(), 2);
        // No sound server here, so no microphone: the page says so and offers "Set up later"
        // instead of recording nothing.
        auto *page = qobject_cast<SetUpVoiceModel *>(
            findIn(qobject_cast<QQuickItem *>(main->rootObject()), QStringLiteral("voiceSetupPage"))
                ->property("viewModel").value<QObject *>());
        QVERIFY(page);
        QTRY_COMPARE(page->status(), QStringLiteral("missed"));
        QCOMPARE(page->header(), QStringLiteral("No microphone is available to record"));
        QVERIFY(page->showSetUpLater());
        QVERIFY(filesIn(page->sampleDirectory()).isEmpty());
        QVERIFY2(main->qmlWarnings().isEmpty(), qPrintable(main->qmlWarnings().value(0).toString()));
        QTest::qWait(500); // start-up requests land before the engine goes
    }
};

QTEST_MAIN(VoiceRouteTest)
#include "test_voice_route.moc"
