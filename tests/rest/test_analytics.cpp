// Analytics: parameter cleaning, a failing sink never reaches the caller, the local log file.
#include "ground/analytics/app_analytics.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;

namespace {
// Drives AppAnalytics with two sinks: one whose three calls throw, to show that nothing reaches
// the caller, and a LocalAnalyticsSink whose records can be read both in memory and from its file.
// AnalyticsTest also feeds JSON text through the static cleaning function and compares dumped
// text, so key order and number form count as well as values. The closing test checks the list of
// event names itself. The tests build their own objects and need no order among themselves.
class ThrowingSink final : public AnalyticsSink {
public:
    void logEvent(const QString &, const std::optional<Json> &) override { throw std::runtime_error("down"); }
    void logScreenView(const QString &, const QString &) override { throw std::runtime_error("down"); }
    void setUserProperty(const QString &, const QString &) override { throw std::runtime_error("down"); }
};
} // namespace

class AnalyticsTest : public QObject {
    Q_OBJECT
private slots:
    void sanitize_data()
    {
        QTest::addColumn<QByteArray>("input"); // empty: no map
        QTest::addColumn<QByteArray>("expected"); // empty: no parameters
        QTest::newRow("no map") << QByteArray() << QByteArray();
        QTest::newRow("empty map") << QByteArray("{}") << QByteArray();
        // A map left without entries counts as no map: {"a":null} ends as nothing, not as {}.
        QTest::newRow("only null") << QByteArray(R"({"a":null})") << QByteArray();
        // The expected keys follow the input order (s, i, f, b, ...), so sorting them would fail
        // this row. Numbers stay numbers, booleans, lists and maps become text, and the null n
        // disappears.
        QTest::newRow("kinds") << QByteArray(R"({"s":"x","i":3,"f":1.5,"b":true,"c":false,"n":null,"l":[1,"a"],"o":{"k":2}})")
                               << QByteArray(R"({"s":"x","i":3,"f":1.5,"b":"true","c":"false","l":"[1, a]","o":"{k: 2}"})");
        QTest::newRow("long values untouched") << QByteArray(R"({"m":")" + QByteArray(150, 'y') + R"("})")
                                               << QByteArray(R"({"m":")" + QByteArray(150, 'y') + R"("})");
    }
    void sanitize()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        std::optional<Json> in;
        // Keeps "no map" apart from a parsed {}: both rows expect an empty result, but they enter
        // by different ways.
        if (!input.isEmpty())
            in = Json::parse(input.toStdString());
        const auto out = AppAnalytics::sanitizeParameters(in);
        QCOMPARE(out ? QByteArray::fromStdString(out->dump()) : QByteArray(), expected);
    }

    void failingSinkIsSilent()
    {
        // Reaching the closing brace is the check: an exception leaving one of the three calls
        // would fail the test.
        AppAnalytics analytics(std::make_unique<ThrowingSink>());
        analytics.logEvent(analytics_events::kLoginSuccess, Json{{"platform", AppAnalytics::kPlatform}});
        analytics.logScreenView("Dashboard", "DashboardScreen");
        analytics.setUserProperty("platform", AppAnalytics::kPlatform);
    }

    void localLog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("analytics.jsonl");
        auto sink = std::make_unique<LocalAnalyticsSink>(path);
        // Ownership moves into `analytics` on the next line, so this pointer is valid just as long
        // as that object.
        auto *raw = sink.get();
        AppAnalytics analytics(std::move(sink));
        analytics.logEvent(analytics_events::kSearchPerformed, Json{{"query_length", 4}, {"empty", nullptr}});
        analytics.logEvent(analytics_events::kLogoutSuccess);
        analytics.logScreenView("Dashboard", "DashboardScreen");
        analytics.setUserProperty("platform", AppAnalytics::kPlatform);
        QCOMPARE(raw->records().size(), 4);
        QCOMPARE(raw->events("search_performed").value(0).parameters->dump(), std::string(R"({"query_length":4})"));
        QVERIFY(!raw->events("logout_success").value(0).parameters);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Without trimmed(), a newline after the last record would give split() a fifth, empty
        // element.
        const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QByteArray(R"({"event":"search_performed","parameters":{"query_length":4}})"));
        QCOMPARE(lines[2], QByteArray(R"({"screen_view":"Dashboard","screen_class":"DashboardScreen"})"));
        QCOMPARE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    }

    void eventNamesFollowTheConvention()
    {
        // At least two lowercase words joined by underscores: login_success passes, while login or
        // Login_success does not.
        const QRegularExpression form(QStringLiteral("^[a-z]+(_[a-z]+)+$"));
        QSet<QString> seen;
        for (std::string_view name : analytics_events::kAll) {
            // A string_view need not end in a null byte, so its size is passed along.
            const QString n = QString::fromUtf8(name.data(), qsizetype(name.size()));
            QVERIFY2(form.match(n).hasMatch(), qPrintable(n));
            QVERIFY2(!seen.contains(n), qPrintable(n));
            seen.insert(n);
        }
    }
};

QTEST_GUILESS_MAIN(AnalyticsTest)
#include "test_analytics.moc"
