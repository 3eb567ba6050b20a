// Calendar sync against the fake service: linking Google and Outlook accounts, unlinking one of
// several, the failure texts and their toasts, and the page offscreen.
#include "fake_providers.h"
#include "profile_rig.h"
#include "presentation/profile/sync_calendar_screen.h"
#include "support/kit_harness.h"

#include <QColor>
#include <QQuickItem>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

const QString kVerifier = QString(86, QLatin1Char('v'));

// The calendar page's world: the profile rig (demo account signed in, one Google calendar
// linked), scripted browser providers and recorded ports.
struct CalendarRig : ProfileRig {
    FakeGoogle google;
    FakeMicrosoft microsoft;
    QStringList calendarEvents;
    QStringList calendarToasts; // "text (ms)"
    QList<CalendarDialogRequest> dialogs;
    bool dialogAnswer = true;
    int closes = 0;

    CalendarRig()
    {
        google.flow.result = GoogleAccount{QStringLiteral("dana@demo.mirel.example"), QStringLiteral("google-access")};
        microsoft.flow.result = MicrosoftAuthResult{QStringLiteral("ms-code"), kVerifier};
    }

    std::unique_ptr<SyncCalendarCubit> cubit()
    {
        SyncCalendarCubit::Services s;
        s.repository = repository.get();
        s.api = api();
        s.google = &google;
        s.microsoft = &microsoft;
        s.logEvent = [this](QString e) { calendarEvents << e; };
        return std::make_unique<SyncCalendarCubit>(std::move(s), sink());
    }

    SyncCalendarPorts calendarPorts()
    {
        SyncCalendarPorts p;
        p.showToast = [this](const QString &m, int ms) { calendarToasts << QStringLiteral("%1 (%2)").arg(m).arg(ms); };
        p.close = [this] { ++closes; };
        p.logEvent = [this](QString e) { calendarEvents << e; };
        p.confirm = [this](CalendarDialogRequest r) -> QCoro::Task<bool> {
            dialogs << r;
            co_return dialogAnswer;
        };
        return p;
    }

    // A page model that has finished its first load.
    std::unique_ptr<SyncCalendarScreenModel> loadedScreen()
    {
        auto screen = std::make_unique<SyncCalendarScreenModel>(cubit(), calendarPorts(), sink());
        if (!QTest::qWaitFor([&] { return screen->cubit().state().status == SyncCalendarStatus::loaded; }, 3000))
            qWarning("the calendar page did not load");
        return screen;
    }

    Json lastBody(const char *method, const char *path) const
    {
        const auto requests = service.requestsTo(QByteArray(method), QString::fromLatin1(path));
        return requests.isEmpty() ? Json() : Json::parse(requests.last().body.toStdString());
    }
};

QStringList emails(const QList<LinkedAccount> &accounts)
{
    QStringList out;
    for (const LinkedAccount &a : accounts)
        out << a.email;
    return out;
}

// The busy flag of each connected tile, in order ("-" idle, "*" busy).
QString busyPattern(const QVariantList &tiles)
{
    QString out;
    for (const QVariant &t : tiles)
        out += t.toMap().value(QStringLiteral("busy")).toBool() ? QLatin1Char('*') : QLatin1Char('-');
    return out;
}

} // namespace

class TestSyncCalendar : public QObject {
    Q_OBJECT

private slots:
    // Each provider's link sends exactly its envelope; a Google sign-in yields no server
    // authorisation code, so the access token travels alone. Success reloads the lists and ends
    // the linking bracket.
    void linkSendsTheProvidersEnvelope_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("google");
        QTest::addColumn<QStringList>("microsoft");
        const QString demo = QStringLiteral("dana@demo.mirel.example");
        QTest::newRow("google, access token alone")
            << "google" << QByteArray(R"({"method":"google","data":{"access_token":"google-access"}})")
            << QStringList{demo, demo} << QStringList{};
        QTest::newRow("outlook")
            << "microsoft"
            << QByteArray(R"({"method":"microsoft","data":{"code":"ms-code","redirect_uri":"mirel://oauth-callback",)"
                          R"("code_verifier":")" + kVerifier.toLatin1() + R"("}})")
            << QStringList{demo} << QStringList{demo};
    }
    void linkSendsTheProvidersEnvelope()
    {
        QFETCH(QString, provider);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, google);
        QFETCH(QStringList, microsoft);
        CalendarRig rig;
        auto cubit = rig.cubit();
        QList<SyncCalendarState> states;
        connect(cubit.get(), &StateHolderBase::stateChanged, this, [&] { states << cubit->state(); });

        auto link = provider == "google" ? cubit->linkGoogleCalendarMobile() : cubit->linkMicrosoftCalendarMobile();
        QVERIFY(await(std::move(link)));

        QCOMPARE(rig.lastBody("POST", "/authentication/link-account"), Json::parse(body.toStdString()));
        const SyncCalendarState &s = cubit->state();
        QCOMPARE(s.status, SyncCalendarStatus::loaded);
        QCOMPARE(emails(s.accounts.google), google);
        QCOMPARE(emails(s.accounts.microsoft), microsoft);
        QVERIFY(!s.isLinking);
        QVERIFY(!s.errorMessage);
        QCOMPARE(rig.calendarEvents, QStringList{"sync_calendar_connected"});
        // linking → reload (loading, loaded) → linking ends; the lists are in before the bracket closes.
        QCOMPARE(states.size(), 4);
        QVERIFY(states[0].isLinking && states[1].isLinking && states[1].status == SyncCalendarStatus::loading);
        QVERIFY(states[2].isLinking && states[2].status == SyncCalendarStatus::loaded);
    }

    // The user text of a failure: the exception's own message first, then a text per kind; what
    // a provider throws is never shown as it is.
    void failureTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        using K = ApiException::Kind;
        QTest::newRow("own message") << int(K::badRequest) << "Calendar already linked" << "Calendar already linked";
        QTest::newRow("bad request, no message") << int(K::badRequest) << "" << "Invalid request";
        QTest::newRow("unauthorised, no message") << int(K::unauthorised) << "" << "Authentication required";
        QTest::newRow("server, no message") << int(K::server) << "" << "Something went wrong. Please try again.";
        QTest::newRow("network, no message") << int(K::network) << "" << "Something went wrong. Please try again.";
        QTest::newRow("not a service failure") << -1 << "socket gone" << "Something went wrong. Please try again.";
    }
    void failureTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, text);
        if (kind < 0) {
            QCOMPARE(SyncCalendarCubit::messageFromException(
                         std::make_exception_ptr(std::runtime_error(message.toStdString()))),
                     text);
            return;
        }
        const ApiException e(ApiException::Kind(kind), message);
        QCOMPARE(SyncCalendarCubit::messageFromException(e), text);
        QCOMPARE(SyncCalendarCubit::messageFromException(std::make_exception_ptr(e)), text);
    }

    // Every way a link can end without an account: the message (none for a cancelled sign-in),
    // whether anything reached the service, the lists untouched, the bracket closed.
    void linkFailures_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("linkRequests");
        QTest::newRow("google cancelled") << "google" << "cancel" << "" << 0;
        QTest::newRow("outlook cancelled") << "microsoft" << "cancel" << "" << 0;
        QTest::newRow("google without a token") << "google" << "empty token" << "Failed to get Google access token" << 0;
        QTest::newRow("google provider error") << "google" << "throw" << "Something went wrong. Please try again." << 0;
        QTest::newRow("outlook provider error") << "microsoft" << "throw" << "Something went wrong. Please try again." << 0;
        QTest::newRow("google refused by the service") << "google" << "refused" << "Calendar access was not granted" << 1;
        QTest::newRow("outlook refused by the service")
            << "microsoft" << "refused" << "Calendar access was not granted" << 1;
        // Without a text of the service's own: the page's text for the case, not the client's.
        QTest::newRow("service error without a message")
            << "google" << "bare 500" << "Something went wrong. Please try again." << 1;
        QTest::newRow("outlook, 400 without a body") << "microsoft" << "bare 400" << "Invalid request" << 1;
        QTest::newRow("google, 403 without a body") << "google" << "bare 403" << "Authentication required" << 1;
    }
    void linkFailures()
    {
        QFETCH(QString, provider);
        QFETCH(QString, scenario);
        QFETCH(QString, message);
        QFETCH(int, linkRequests);
        CalendarRig rig;
        if (scenario == "cancel") {
            rig.google.flow.result.reset();
            rig.microsoft.flow.result.reset();
        } else if (scenario == "empty token") {
            rig.google.flow.result->accessToken.clear();
        } else if (scenario == "throw") {
            rig.google.flow.throws = rig.microsoft.flow.throws = true;
        } else if (scenario == "refused") {
            rig.service.on("POST", "/authentication/link-account",
                           fake::Answer::failure(400, R"({"detail":"Calendar access was not granted"})"));
        } else if (scenario == "bare 500") {
            rig.service.on("POST", "/authentication/link-account", fake::Answer::failure(500, R"({"detail":""})"));
        } else if (scenario == "bare 400") {
            rig.service.on("POST", "/authentication/link-account", fake::Answer::failure(400, QByteArray()));
        } else if (scenario == "bare 403") {
            rig.service.on("POST", "/authentication/link-account", fake::Answer::failure(403, QByteArray()));
        }
        auto cubit = rig.cubit();
        await(cubit->loadLinkedAccounts());
        const LinkedAccountsResponse before = cubit->state().accounts;

        auto link = provider == "google" ? cubit->linkGoogleCalendarMobile() : cubit->linkMicrosoftCalendarMobile();
        QVERIFY(!await(std::move(link)));

        const SyncCalendarState &s = cubit->state();
        QCOMPARE(s.errorText(), message);
        QVERIFY(!s.isLinking);
        QCOMPARE(s.accounts.google, before.google);
        QCOMPARE(s.accounts.microsoft, before.microsoft);
        QCOMPARE(rig.requestsTo("/authentication/link-account").size(), linkRequests);
        QVERIFY(rig.calendarEvents.isEmpty());
    }

    // A refused disconnect: the service's own text when the answer carries one, else the page's
    // text for the case; the account stays listed and no tile stays busy.
    void unlinkRefusalTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("detail") << 404 << QByteArray(R"({"detail":"Account not linked"})") << "Account not linked";
        QTest::newRow("400 without a body") << 400 << QByteArray() << "Invalid request";
        QTest::newRow("403 without a message") << 403 << QByteArray("{}") << "Authentication required";
        QTest::newRow("500 without a body") << 500 << QByteArray() << "Something went wrong. Please try again.";
    }
    void unlinkRefusalTexts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        CalendarRig rig;
        rig.service.on("DELETE", "/authentication/accounts/google", fake::Answer::failure(status, body));
        auto cubit = rig.cubit();
        await(cubit->loadLinkedAccounts());
        QCOMPARE(cubit->state().accounts.google.size(), 1);
        const QString id = cubit->state().accounts.google[0].id;

        QVERIFY(!await(cubit->unlinkGoogleCalendar(id)));
        QCOMPARE(rig.requestsTo("/authentication/accounts/google").size(), 1);
        QCOMPARE(cubit->state().errorText(), message);
        QVERIFY(!cubit->state().unlinkingAccountId);
        QCOMPARE(cubit->state().accounts.google.size(), 1);
        QVERIFY(rig.calendarEvents.isEmpty());
    }

    // Two Google calendars: disconnecting the second shows progress on its tile only, sends its id
    // in the body of DELETE .../google and leaves the first; an unknown account is refused with the
    // service's text and no tile stays busy.
    void onlyTheAccountBeingUnlinkedShowsProgress()
    {
        CalendarRig rig;
        auto screen = rig.loadedScreen();
        QVERIFY(await(screen->cubit().linkGoogleCalendarMobile()));
        QCOMPARE(screen->connected().size(), 2);
        const QString first = screen->connected()[0].toMap()["accountId"].toString();
        const QString second = screen->connected()[1].toMap()["accountId"].toString();
        QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);

        QStringList patterns;
        connect(screen.get(), &SyncCalendarScreenModel::changed, this, [&] { patterns << busyPattern(screen->connected()); });
        await(screen->runDisconnect(QStringLiteral("google"), second));

        QCOMPARE(rig.dialogs.size(), 1);
        QCOMPARE(rig.dialogs[0].title, QStringLiteral("Disconnect Google Calendar"));
        QCOMPARE(rig.dialogs[0].confirmText, QStringLiteral("Disconnect"));
        QCOMPARE(rig.dialogs[0].secondaryText, QStringLiteral("Not Yet"));
        QCOMPARE(patterns.first(), QStringLiteral("-*"));
        QVERIFY2(!patterns.join(' ').contains(QStringLiteral("*-")), qPrintable(patterns.join(' ')));
        QCOMPARE(rig.lastBody("DELETE", "/authentication/accounts/google"), Json({{"account_id", second.toStdString()}}));
        QCOMPARE(screen->connected().size(), 1);
        QCOMPARE(screen->connected()[0].toMap()["accountId"].toString(), first);
        QCOMPARE(busyPattern(screen->connected()), QStringLiteral("-"));
        QVERIFY(rig.calendarToasts.endsWith(QStringLiteral("Calendar disconnected (2000)")));
        QVERIFY(rig.calendarEvents.contains(QStringLiteral("sync_calendar_disconnected")));

        // The same account again: the service no longer knows it.
        QVERIFY(!await(screen->cubit().unlinkGoogleCalendar(second)));
        QCOMPARE(screen->cubit().state().errorText(), QStringLiteral("Account not linked"));
        QVERIFY(!screen->cubit().state().unlinkingAccountId);
        QCOMPARE(screen->connected().size(), 1);
        QCOMPARE(rig.calendarToasts.last(), QStringLiteral("Account not linked (3000)"));
    }

    // The toast follows the message: the same failure twice toasts twice (each attempt clears the
    // message first); a refused sheet starts nothing; a success toasts for 2 s.
    void repeatedFailureToastsAgain()
    {
        CalendarRig rig;
        fake::Answer alreadyLinked = fake::Answer::failure(409, R"({"detail":"Calendar already linked"})");
        alreadyLinked.times = 2;
        rig.service.on("POST", "/authentication/link-account", alreadyLinked);
        auto screen = rig.loadedScreen();

        rig.dialogAnswer = false;
        await(screen->runConnect(QStringLiteral("google")));
        QCOMPARE(rig.google.flow.started, 0);

        rig.dialogAnswer = true;
        await(screen->runConnect(QStringLiteral("google")));
        await(screen->runConnect(QStringLiteral("google")));
        QCOMPARE(rig.calendarToasts,
                 (QStringList{"Calendar already linked (3000)", "Calendar already linked (3000)"}));

        await(screen->runConnect(QStringLiteral("microsoft")));
        QCOMPARE(rig.calendarToasts.last(), QStringLiteral("Calendar connected (2000)"));
        QCOMPARE(rig.calendarToasts.size(), 3);
        const CalendarDialogRequest &connectSheet = rig.dialogs.last();
        QCOMPARE(connectSheet.title, QStringLiteral("Connect Outlook Calendar"));
        QCOMPARE(connectSheet.confirmText, QStringLiteral("Allow & Sync"));
        QCOMPARE(connectSheet.abilities,
                 (QStringList{"Read your meeting titles and times", "Capture meeting notes and insights",
                              "Sync updates automatically"}));
    }

    // A failed list request says so and keeps the lists last loaded; the page model logs that it
    // was shown and starts the first load itself.
    void failedLoadKeepsTheLists()
    {
        CalendarRig rig;
        auto screen = rig.loadedScreen();
        QCOMPARE(rig.calendarEvents, QStringList{"sync_calendar_screen_viewed"});
        QCOMPARE(screen->connected().size(), 1);

        rig.service.on("GET", "/authentication/accounts", fake::Answer::failure(500, R"({"detail":"down"})"));
        await(screen->cubit().loadLinkedAccounts());
        QCOMPARE(screen->cubit().state().status, SyncCalendarStatus::failure);
        QCOMPARE(rig.calendarToasts, QStringList{"Failed to load linked accounts (3000)"});
        QCOMPARE(screen->connected().size(), 1);
        QVERIFY(screen->hasConnected());
    }

    // The page offscreen: the connected tile with its e-mail, both section headers, the connect
    // tiles turning into spinners while a link runs, and no QML warnings.
    void pageLoadsWithoutWarnings()
    {
        CalendarRig rig;
        rig.google.flow.pending = true; // the browser stays open until cancelled
        KitEngine kit(QStringLiteral("sync_calendar_page"), QSize(480, 900));
        auto screen = rig.loadedScreen();
        QQuickItem *loader = kit.create(
            "Loader { anchors.fill: parent; property QtObject vm\n"
            "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/profile/SyncCalendarPage.qml', {viewModel: vm}) }",
            {{"vm", QVariant::fromValue<QObject *>(screen.get())}});
        QVERIFY2(loader, qPrintable(kit.warnings()));
        QTRY_VERIFY(kit.find("otherHeader"));

        const QVariantMap tile = screen->connected()[0].toMap();
        const QString key = tile["key"].toString();
        QTRY_VERIFY(kit.find("calendarEmail_" + key));
        QCOMPARE(kit.find("calendarEmail_" + key)->property("text").toString(), QStringLiteral("dana@demo.mirel.example"));
        QVERIFY(kit.find("connectedHeader")->isVisible());
        QCOMPARE(findItem(kit.find("otherHeader"), "sectionHeaderText")->property("text").toString(),
                 QStringLiteral("OTHER CALENDERS"));
        QVERIFY(kit.find("calendarAction_google")->isVisible());
        QVERIFY(!kit.find("calendarSpinner_google")->isVisible());

        screen->connectCalendar(QStringLiteral("google"));
        QTRY_VERIFY(kit.find("calendarSpinner_google")->isVisible());
        QVERIFY(kit.find("calendarSpinner_microsoft")->isVisible());
        QCOMPARE(kit.find("calendarSpinner_google")->property("color").value<QColor>(), QColor(0xFF15272D));
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty()) {
            QTest::qWait(300);
            kit.view()->grabWindow().save(grab + "/sync_calendar_linking.png");
        }
        QVERIFY(!kit.find("calendarAction_google")->isVisible());
        rig.google.cancel();
        QTRY_VERIFY(kit.find("calendarAction_google")->isVisible());
        QVERIFY(rig.calendarToasts.isEmpty());

        // The connect sheet's body on its own.
        QVERIFY2(kit.create("Loader { width: 320\n"
                            "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/profile/CalendarPermissionBox.qml',"
                            " {lines: ['a', 'b', 'c']}) }"),
                 qPrintable(kit.warnings()));
        QTRY_VERIFY(kit.find("calendarPermission_2"));
        QCOMPARE(kit.find("calendarPermission_2")->property("text").toString(), QString("c")); // the line alone
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

QTEST_MAIN(TestSyncCalendar)
#include "test_sync_calendar.moc"
