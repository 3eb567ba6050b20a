// scripts/demo.sh with a stand-in for Mirel over the real demo service: the app is given the
// fake's health route as its online probe and the caller's MIREL_RECORDER_INPUT, and a SIGTERM
// to the script reaches the app, whose end the script waits for before it stops the service.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>

class DemoScriptTest : public QObject {
    Q_OBJECT

    // A build folder holding the demo service and, as host/Mirel, a script that prints what it
    // was given and ends on SIGTERM.
    static bool makeBuild(const QString &build)
    {
        if (!QDir().mkpath(build + "/host") || !QDir().mkpath(build + "/tools/fake_service"))
            return false;
        if (!QFile::link(qEnvironmentVariable("MIREL_DEMO_SERVICE"), build + "/tools/fake_service/mirel-demo-service"))
            return false;
        QFile app(build + "/host/Mirel");
        if (!app.open(QIODevice::WriteOnly))
            return false;
        app.write("#!/usr/bin/env bash\n"
                  "echo \"app: probe=${MIREL_ONLINE_PROBE_URL-unset}\"\n"
                  "echo \"app: input=${MIREL_RECORDER_INPUT-unset}\"\n"
                  "trap 'echo \"app: SIGTERM\"; exit 0' TERM\n"
                  "while :; do sleep 0.1; done\n");
        app.close();
        return app.setPermissions(app.permissions() | QFile::ExeOwner);
    }

    static int get(QNetworkAccessManager &network, const QString &url, QByteArray *body = nullptr)
    {
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
            return -1;
        reply->deleteLater();
        if (body)
            *body = reply->readAll();
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

private slots:
    void theAppGetsTheProbeAndTheInput_data()
    {
        QTest::addColumn<QString>("input"); // null: not set by the caller
        QTest::newRow("input set") << "wav:/tmp/talk.wav";
        QTest::newRow("input not set") << QString();
    }
    void theAppGetsTheProbeAndTheInput()
    {
        QFETCH(QString, input);
        QTemporaryDir dir;
        const QString build = dir.filePath("build");
        QVERIFY(makeBuild(build));

        QProcess demo;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("MIREL_BUILD_DIR", build);
        env.insert("MIREL_DEMO_SKIP_BUILD", "1");
        env.remove("MIREL_ONLINE_PROBE_URL");
        if (input.isNull())
            env.remove("MIREL_RECORDER_INPUT");
        else
            env.insert("MIREL_RECORDER_INPUT", input);
        demo.setProcessEnvironment(env);
        demo.setProcessChannelMode(QProcess::MergedChannels);
        demo.start("bash", {qEnvironmentVariable("MIREL_DEMO_SCRIPT")});
        // A failing check leaves the script running: it gets a SIGTERM (and stops what it started)
        // rather than the SIGKILL of QProcess's destructor.
        const auto stopDemo = qScopeGuard([&demo] {
            if (demo.state() != QProcess::NotRunning) {
                ::kill(demo.processId(), SIGTERM);
                demo.waitForFinished(10000);
            }
        });
        QByteArray out;
        QVERIFY2(QTest::qWaitFor([&] {
                     out += demo.readAll();
                     return out.contains("app: input=");
                 }, 20000),
                 out.constData());

        const auto field = [&out](const char *pattern) {
            return QRegularExpression(QString::fromLatin1(pattern)).match(QString::fromUtf8(out)).captured(1);
        };
        const QString apiRoot = field("demo: fake service at (\\S+) ");
        const QString probe = field("app: probe=(\\S+)");
        QVERIFY2(!apiRoot.isEmpty(), out.constData());
        QCOMPARE(probe, apiRoot + "health");
        QCOMPARE(field("app: input=(\\S+)"), input.isNull() ? QStringLiteral("unset") : input);

        QNetworkAccessManager network;
        QByteArray body;
        QCOMPARE(get(network, probe, &body), 200);
        QVERIFY2(body.contains("ok"), body.constData());

        ::kill(demo.processId(), SIGTERM);
        QVERIFY2(demo.waitForFinished(15000), out.constData());
        out += demo.readAll();
        QVERIFY2(out.contains("app: SIGTERM"), out.constData());
        QCOMPARE(demo.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(get(network, probe) != 200, 5000); // the service is gone with it
    }
};

QTEST_MAIN(DemoScriptTest)
#include "test_demo_script.moc"
