// Record rules beyond reading and writing: token expiry and the stored-token rules, notification
// paging and kind lookup, written-only request bodies, value equality, and secrets kept out of logs.
#include "ground/records/auth_models.h"
#include "ground/records/chat_models.h"
#include "ground/records/notification_models.h"
#include "ground/records/profile_models.h"

#include <QtTest>

using namespace mirel;

// Rules with many inputs run from _data tables; the others are single slots that build their
// records from JSON or by hand. The checks that need a current time are given one, so their
// results do not depend on the day they run.
class TestRecordRules : public QObject {
    Q_OBJECT
private slots:
    void tokenExpiry_data();
    void tokenExpiry();
    void storedTokenAndUserRules();
    void secretsNeverInLogText();
    void notificationPaging_data();
    void notificationPaging();
    void notificationTypeLookup_data();
    void notificationTypeLookup();
    void chatRequestBody_data();
    void chatRequestBody();
    void onboardingBody();
    void profileEqualityAndHash();
};

void TestRecordRules::tokenExpiry_data() {
    QTest::addColumn<QVariant>("expiresAt");  // invalid QVariant = absent
    QTest::addColumn<QString>("nowUtc");
    QTest::addColumn<bool>("expired");
    const QVariant absent;
    QTest::newRow("absent counts as expired") << absent << "2025-03-05T10:00:00Z" << true;
    // If this were read as local time, a machine at +05:30 would place the expiry at 04:30 UTC and
    // call the token expired too early.
    QTest::newRow("no designator read as UTC, before") << QVariant(u"2025-03-05T10:00:00"_qs) << "2025-03-05T09:59:59Z" << false;
    QTest::newRow("no designator read as UTC, after") << QVariant(u"2025-03-05T10:00:00.5"_qs) << "2025-03-05T10:00:01Z" << true;
    QTest::newRow("with Z") << QVariant(u"2025-03-05T10:00:00Z"_qs) << "2025-03-05T09:00:00Z" << false;
    QTest::newRow("numeric offset kept, not yet") << QVariant(u"2025-03-05T12:00:00+02:00"_qs) << "2025-03-05T09:59:00Z" << false;
    // 12:00 at +02:00 is 10:00 UTC, one second before "now". Ignoring the offset would keep the
    // token alive for two more hours.
    QTest::newRow("numeric offset kept, passed") << QVariant(u"2025-03-05T12:00:00+02:00"_qs) << "2025-03-05T10:00:01Z" << true;
    // 05:00 at -05:00 is also 10:00 UTC, so at 09:30 the token still holds. Ignoring the offset
    // would expire it early.
    QTest::newRow("negative offset") << QVariant(u"2025-03-05T05:00:00-05:00"_qs) << "2025-03-05T09:30:00Z" << false;
    // Text that cannot be read is treated like an absent expiry.
    QTest::newRow("unreadable text refreshes") << QVariant(u"soon"_qs) << "2025-03-05T09:00:00Z" << true;
}

void TestRecordRules::tokenExpiry() {
    QFETCH(QVariant, expiresAt);
    QFETCH(QString, nowUtc);
    QFETCH(bool, expired);
    AppToken t;
    // For the absent row the field is left unset, which is a different case from holding empty
    // text.
    if (expiresAt.isValid()) t.accessTokenExpiresAt = expiresAt.toString();
    const QDateTime now = QDateTime::fromString(nowUtc, Qt::ISODate);
    QCOMPARE(t.isAccessTokenExpired(now), expired);
}

void TestRecordRules::storedTokenAndUserRules() {
    // The sign-in answer carries neither an expiry nor a bot name, so the checks below show what
    // is taken from the stored token and what is not.
    const LoginResponse login = LoginResponse::fromJson(Json::parse(
        R"({"access_token":"a","refresh_token":"r","token_type":"bearer","name":"Ann","email":"e@x.io"})"));
    AppToken stored;
    stored.accessToken = u"old"_qs;
    stored.accessTokenExpiresAt = u"2025-01-01T00:00:00"_qs;
    stored.defaultBotName = u"Ann's bot"_qs;

    const AppToken signedIn = AppToken::afterSignIn(login, stored);
    QCOMPARE(signedIn.accessToken, std::optional<QString>(u"a"_qs));
    // The stored expiry belonged to the old access token and must not be carried over to the new
    // one.
    QCOMPARE(signedIn.accessTokenExpiresAt, std::nullopt);
    QCOMPARE(signedIn.defaultBotName, stored.defaultBotName);
    // With no expiry the token is expired at whatever time is passed, so the real clock is fine
    // here.
    QVERIFY(signedIn.isAccessTokenExpired(QDateTime::currentDateTimeUtc()));
    QCOMPARE(AppToken::afterSignIn(login, std::nullopt).defaultBotName, std::nullopt);

    AppToken answer = AppToken::fromJson(Json::parse(R"({"access_token":"n","default_bot_name":"Served"})"));
    // After a refresh the stored bot name wins over the one in the answer. The served name is used
    // only when there is no stored token, as the next check shows.
    QCOMPARE(AppToken::afterRefresh(answer, stored).defaultBotName, stored.defaultBotName);
    QCOMPARE(AppToken::afterRefresh(answer, std::nullopt).defaultBotName, std::optional<QString>(u"Served"_qs));

    const UserDo user = UserDo::afterSignIn(login);
    QCOMPARE(user.name, std::optional<QString>(u"Ann"_qs));
    QCOMPARE(user.onboardingCompleted, false);
    QCOMPARE(user.defaultBotScheduling, false);
    // The sign-in answer did hold an access token, but the user record leaves it out.
    QCOMPARE(user.accessToken, std::nullopt);
    // Written and read back gives an equal record.
    QCOMPARE(UserDo::fromJson(user.toJson()), user);
    // This token has several fields unset, so the round trip also shows that absent values survive
    // writing and reading.
    QCOMPARE(AppToken::fromJson(stored.toJson()), stored);
}

void TestRecordRules::secretsNeverInLogText() {
    // One object feeds all the record types, so it mixes both key spellings. Each secret value
    // contains SECRET, which lets a single search find a leak of any of them. A new secret field
    // should get such a value here.
    const Json j = Json::parse(R"({"access_token":"SECRET-A","refresh_token":"SECRET-R","accessToken":"SECRET-U",
                                   "idToken":"SECRET-I","reset_token":"SECRET-P","user_id":"u-1"})");
    QStringList logged;
    logged << AppToken::fromJson(j).logText() << UserDo::fromJson(j).logText() << LoginResponse::fromJson(j).logText()
           << VerifyForgotPasswordOtpResponse::fromJson(j).logText();
    QString viaDebug;
    // Streaming to QDebug is a separate way into the log, so it is checked besides logText. The
    // temporary ends with this statement, so viaDebug is complete before it is added to the list.
    QDebug(&viaDebug) << AppToken::fromJson(j) << UserDo::fromJson(j) << LoginResponse::fromJson(j);
    logged << viaDebug;
    for (const QString& line : logged) {
        QVERIFY2(!line.contains(u"SECRET"), qPrintable(line));
        // The marker must be present as well. Otherwise a record that had read no secret at all
        // would pass the check above.
        QVERIFY(line.contains(u"<redacted>"));
    }
    // Redaction must leave ordinary fields readable; the first line comes from AppToken.
    QVERIFY(logged.first().contains(u"u-1"));
}

void TestRecordRules::notificationPaging_data() {
    // Each number is the item count of one response, fed in order after a reset to page 1.
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("hasMore");
    QTest::newRow("one full page") << QList<int>{12} << 2 << true;
    // A second full page still means more: the count is one page, not page x 12.
    QTest::newRow("two full pages") << QList<int>{12, 12} << 3 << true;
    // Three full pages move the page from 1 to 4. The short page of 5 then clears hasMore and
    // leaves the page at 4.
    QTest::newRow("three full pages then short") << QList<int>{12, 12, 12, 5} << 4 << false;
    QTest::newRow("short first page") << QList<int>{11} << 1 << false;
    // When the total is an exact multiple of 12, the end shows only through an empty page.
    QTest::newRow("empty page") << QList<int>{12, 0} << 2 << false;
}

void TestRecordRules::notificationPaging() {
    QFETCH(QList<int>, counts);
    QFETCH(int, page);
    QFETCH(bool, hasMore);
    NotificationsUIData ui;
    // The state is first filled with values unlike the defaults, so the checks after resetPage
    // prove that it really resets them.
    ui.notifications.append(NotificationDo{});
    ui.page = 7;
    ui.hasMore = false;
    ui.resetPage();
    QVERIFY(ui.notifications.isEmpty());
    QCOMPARE(ui.page, 1);
    QCOMPARE(ui.pageSize, 12);
    QCOMPARE(ui.hasMore, true);
    // Each call takes the size of the newest page only, and a full page also moves the page number
    // on.
    for (int c : counts) ui.setHasMore(c);
    QCOMPARE(ui.page, page);
    QCOMPARE(ui.hasMore, hasMore);
}

void TestRecordRules::notificationTypeLookup_data() {
    QTest::addColumn<QVariant>("wire");
    QTest::addColumn<QString>("text");  // text form, or "" for none
    // The service's names do not follow the value names, so the lookup cannot be derived from one
    // or the other.
    QTest::newRow("waiting_room") << QVariant(u"waiting_room"_qs) << "NotificationType.BOT_WAITING";
    QTest::newRow("bot_failed") << QVariant(u"bot_failed"_qs) << "NotificationType.BOT_FAILED_TO_JOIN";
    QTest::newRow("calendar_updated") << QVariant(u"calendar_updated"_qs) << "NotificationType.CALENDAR_UPDATE";
    QTest::newRow("insights_completed") << QVariant(u"insights_completed"_qs) << "NotificationType.INSIGHTS_COMPLETED";
    QTest::newRow("name does not match") << QVariant(u"BOT_WAITING"_qs) << "";
    QTest::newRow("case sensitive") << QVariant(u"Meeting_Started"_qs) << "";
    // The value is called CALENDAR_UPDATE, but its service name is calendar_updated, so this near
    // match finds nothing.
    QTest::newRow("calendar_update") << QVariant(u"calendar_update"_qs) << "";
    QTest::newRow("missing") << QVariant() << "";
}

void TestRecordRules::notificationTypeLookup() {
    QFETCH(QVariant, wire);
    QFETCH(QString, text);
    const auto t = notificationTypeByName(wire.isValid() ? std::optional<QString>(wire.toString()) : std::nullopt);
    QCOMPARE(t ? wire::enumText(*t) : QString(), text);
    // Adding or removing a notification type means changing this count as well, and giving the new
    // type a row above.
    QCOMPARE(wire::enumValues<NotificationType>().size(), size_t(9));
}

void TestRecordRules::chatRequestBody_data() {
    QTest::addColumn<QVariant>("thread");
    QTest::addColumn<QVariant>("meeting");
    QTest::addColumn<QVariant>("space");
    QTest::addColumn<QString>("json");
    const QVariant none;
    // thread_id is written as null when absent, while absent meeting and space ids are left out
    // altogether.
    QTest::newRow("everything, no thread yet") << none << none << none << R"({"thread_id":null,"query":"q"})";
    QTest::newRow("meeting chat") << QVariant(u"t"_qs) << QVariant(u"m"_qs) << none
                                  << R"({"thread_id":"t","query":"q","meeting_id":"m"})";
    QTest::newRow("both ids") << none << QVariant(u"m"_qs) << QVariant(u"s"_qs)
                              << R"({"thread_id":null,"query":"q","meeting_id":"m","space_id":"s"})";
}

void TestRecordRules::chatRequestBody() {
    QFETCH(QVariant, thread);
    QFETCH(QVariant, meeting);
    QFETCH(QVariant, space);
    QFETCH(QString, json);
    auto opt = [](const QVariant& v) { return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt; };
    const ChatMeetingRequestModel body{opt(thread), u"q"_qs, opt(meeting), opt(space)};
    // The dumped text is compared, so key order counts too: thread_id, query, meeting_id,
    // space_id.
    QCOMPARE(QString::fromStdString(body.toJson().dump()), json);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    QVERIFY((Message{u"user"_qs, u"x"_qs}.isFromUser()));
    QVERIFY(!(Message{u"User"_qs, u"x"_qs}.isFromUser()));
}

void TestRecordRules::onboardingBody() {
    // The second question has no answers and must be written with an empty array, neither null nor
    // a missing key.
    const SelectedOnboardingOptions options{true, {Profile{u"Role?"_qs, {u"PM"_qs, u"Eng"_qs}}, Profile{u"Size?"_qs, {}}}};
    QCOMPARE(QString::fromStdString(options.toJson().dump()),
             uR"({"onboardingCompleted":true,"profile":[{"question":"Role?","answer":["PM","Eng"]},{"question":"Size?","answer":[]}]})"_qs);
}

void TestRecordRules::profileEqualityAndHash() {
    const Json j = Json::parse(R"({"uid":"u","email":"e","timezone":2,"linked":{"jira":true},"created_at":"c"})");
    const MeResponse a = MeResponse::fromJson(j), b = MeResponse::fromJson(j);
    QCOMPARE(a, b);
    QCOMPARE(qHash(a), qHash(b));
    // Each change touches one field and covers a different kind: a value removed, a number, a
    // flag, a flag in the nested record, and empty text where nothing was set.
    const QList<std::function<void(MeResponse&)>> changes = {
        [](MeResponse& m) { m.uid = std::nullopt; },
        [](MeResponse& m) { m.timezone = 3; },
        [](MeResponse& m) { m.defaultBotScheduling = false; },
        [](MeResponse& m) { m.linked.jira = false; },
        [](MeResponse& m) { m.updatedAt = u""_qs; },
    };
    for (const auto& change : changes) {
        // Every change starts from a fresh copy, so a difference found below comes from that field
        // alone.
        MeResponse c = a;
        change(c);
        QVERIFY(c != a);
        // Hashes of unequal values may collide in general, but these changes must show. A field
        // left out of qHash would fail here.
        QVERIFY(qHash(c) != qHash(a));
    }
    // Absent differs from empty text.
    MeResponse empty = a;
    // The JSON above has no name, so this turns an absent value into a present empty one.
    empty.name = u""_qs;
    QVERIFY(empty != a);
}

QTEST_GUILESS_MAIN(TestRecordRules)
#include "test_record_rules.moc"
