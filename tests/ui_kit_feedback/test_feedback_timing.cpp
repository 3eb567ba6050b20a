// The feedback widgets' timing on the engine's clock (a ManualClock), written as scripts: the
// toast (one at a time, its duration, dismiss), the notification snack bar (replaced with the
// sound again, the 10 s timer and the loader flag), the bottom snack bars (2 s each, in turn) and
// the loading layer's levels. Also: nothing shows in an engine without a window, and the desktop
// settings opener (first program found on PATH, fixed arguments, the failure log).
#include "presentation/ui_kit/feedback/activity_indicator.h"
#include "presentation/ui_kit/feedback/alert_dialogs.h"
#include "presentation/ui_kit/feedback/custom_snack_bar.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/feedback/microphone_settings.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlay_host.h"
#include "support/fake_feedback.h"
#include "support/kit_harness.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;
using test::KitEngine;

namespace {

// One engine with a window, a manual clock and a counting sound.
struct Rig {
    KitEngine kit{QStringLiteral("feedback")};
    // Both pointers only observe: the engine's object store owns the clock and the sound, so they
    // are valid as long as kit is.
    test::ManualClock *clock = nullptr;
    test::CountingNotificationSound *sound = nullptr;
    QUrl sheetFrame;

    explicit Rig(const QUrl &sheet) : sheetFrame(sheet)
    {
        // Installed in the constructor, before step() first reaches a widget, so timers start on
        // this clock. The cast is valid because put() hands back the object just stored, seen as
        // its base type.
        clock = static_cast<test::ManualClock *>(kit.engine().objects().put<Clock>(std::make_unique<test::ManualClock>()));
        sound = static_cast<test::CountingNotificationSound *>(
            kit.engine().objects().put<NotificationSound>(std::make_unique<test::CountingNotificationSound>()));
    }

    engine::Engine &engine() { return kit.engine(); }

    // Answers "-" when there is no entry. An entry without the property gives an empty text
    // instead, so the two cases differ in a failure message.
    QString shown(OverlayEntry *entry, const char *key) const
    {
        return entry ? entry->properties().value(QLatin1String(key)).toString() : QStringLiteral("-");
    }

    // Runs one step; answers an error text, or nothing when it passed.
    QString step(const QString &token)
    {
        // Colons separate the parts and spaces the steps, so a text in a script can hold neither.
        // value() gives an empty string for a missing part, but p[1] requires it to be there.
        const QStringList p = token.split(QLatin1Char(':'));
        const QString op = p.value(0);
        auto &toast = CustomToast::of(engine());
        auto &snack = CustomSnackBar::of(engine());
        auto &messenger = SnackBarMessenger::of(engine());
        auto &loading = ActivityIndicator::of(engine());
        auto &host = OverlayHost::of(engine());
        // "+1000" moves the clock by 1000 ms; no real time passes.
        if (op.startsWith(QLatin1Char('+')))
            clock->advance(std::chrono::milliseconds(op.mid(1).toInt()));
        else if (op == "toast")
            p.size() > 2 ? toast.show(p[1], std::chrono::milliseconds(p[2].toInt())) : toast.show(p[1]);
        else if (op == "toastInstead")
            toast.showInstead(p[1]);
        else if (op == "dismissToast")
            toast.dismiss();
        else if (op == "snack")
            showNotificationSnackBarInfo(engine(), p[1], QStringLiteral("message"), [] {});
        else if (op == "dismissSnack")
            snack.dismiss();
        else if (op == "loader")
            snack.setShowLoader(p[1] == "1");
        else if (op == "info")
            showSnackBarInfo(engine(), p[1]);
        else if (op == "error")
            showSnackBarError(engine(), p[1]);
        else if (op == "floating")
            messenger.showFloating(p[1], false);
        else if (op == "hideBar")
            messenger.hideCurrent();
        else if (op == "show")
            loading.showLoading();
        else if (op == "hide")
            loading.hideLoading();
        else if (op == "sheet")
            host.insert(QStringLiteral("sheet"), sheetFrame);
        else if (op.startsWith(QLatin1Char('='))) {
            // For "=bar:E!" this is "bar", and the expected value is the part after the colon,
            // "E!".
            const QString what = op.mid(1);
            QString got;
            // Each branch turns the widget's state into text, so one comparison below serves every
            // check. A name not listed is reported as an error, so a typo in a script cannot pass
            // unnoticed.
            if (what == "toast")
                got = shown(toast.entry(), "message");
            else if (what == "snack")
                got = shown(snack.entry(), "title");
            else if (what == "bar")
                got = shown(messenger.current(), "message") + (messenger.current() && messenger.current()->properties().value("error").toBool() ? "!" : "");
            else if (what == "sound")
                got = QString::number(sound->plays);
            else if (what == "loader")
                got = snack.isShowLoader() ? "1" : "0";
            else if (what == "level")
                got = QString::number(loading.level());
            else
                return QStringLiteral("unknown check ") + token;
            if (got != p.value(1))
                return QStringLiteral("%1: got %2").arg(token, got);
        } else if (op.startsWith(QLatin1Char('#'))) {
            // "#toast:1" counts the host's entries of kind "toast". This shows what a widget's own
            // entry() cannot: that a replaced one did not stay behind.
            const QString got = QString::number(host.entriesOfKind(op.mid(1)).size());
            if (got != p.value(1))
                return QStringLiteral("%1: got %2").arg(token, got);
        } else
            return QStringLiteral("unknown step ") + token;
        return {};
    }
};

} // namespace

class FeedbackTimingTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Written once by initTestCase and then handed to the Rig of every timing row.
    QUrl m_sheetFrame;

private slots:
    // Qt Test runs this once before the first test; if it fails, the tests do not run.
    void initTestCase()
    {
        const QString path = m_dir.filePath(QStringLiteral("SheetFrame.qml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The smallest sheet the host can load. A required property makes creation fail unless the
        // host supplies the entry. The QFile closes at the end of this function, so the text is on
        // disk before an engine loads it.
        file.write("import QtQuick\nItem { required property QtObject entry }\n");
        m_sheetFrame = QUrl::fromLocalFile(path);
    }

    void timing_data()
    {
        QTest::addColumn<QString>("script");
        // toast:TEXT[:MS]  toastInstead:TEXT  snack:TITLE  loader:0|1  info:TEXT  error:TEXT  show  hide  sheet
        // floating:TEXT (a 4 s bar)  hideBar (the shown bar goes at once)
        // +MS (the clock moves)  =toast:TEXT|-  =snack:TITLE|-  =bar:TEXT[!]|- (! for the red bar)
        // =sound:N  =loader:0|1  =level:N  #KIND:N (overlay entries of that kind)
        QTest::newRow("a second toast is ignored; the first goes at 4 s")
            << "toast:A +1000 toast:B =toast:A #toast:1 +2999 =toast:A +1 =toast:- #toast:0";
        // B shows at 1000 and is due at 5000; it is still there at 4999. Had A's timer survived, B
        // would have gone at 4000.
        QTest::newRow("a toast shown instead replaces the first and keeps its own 4 s")
            << "toast:A +1000 toastInstead:B =toast:B #toast:1 +3999 =toast:B +1 =toast:-";
        // The third part of the step sets the duration; B can show because A has left.
        QTest::newRow("a 1 s toast goes at 1 s; the next one shows")
            << "toast:A:1000 +999 =toast:A +1 =toast:- toast:B =toast:B";
        // A was due at 4000 but is dismissed at 500, so B runs to 4500. The check at 4100 lies
        // just past A's old end.
        QTest::newRow("dismiss stops the timer: the next toast keeps its own 4 s")
            << "toast:A +500 dismissToast =toast:- toast:B +3600 =toast:B +400 =toast:-";
        // T2 replaces T1 at 5000 and is due at 15000: present at 14999, gone one step later.
        QTest::newRow("a replaced snack bar plays twice and keeps its own 10 s")
            << "snack:T1 =sound:1 +5000 snack:T2 =snack:T2 #snackBar:1 =sound:2 +9999 =snack:T2 +1 =snack:-";
        // The 10 s pass without effect while the flag is set, and no later timer closes the bar.
        // Dismissing also resets the flag.
        QTest::newRow("the loader flag keeps the snack bar past 10 s until dismissed")
            << "snack:T loader:1 +10000 =snack:T +60000 =snack:T =loader:1 dismissSnack =snack:- =loader:0";
        // The flag counts when the time is up, not while it runs: cleared at 3000, the bar still
        // goes at 10000.
        QTest::newRow("the loader flag cleared in time: the timer closes it")
            << "snack:T loader:1 +3000 loader:0 +7000 =snack:-";
        // A flag set before the bar appears must not keep it open.
        QTest::newRow("showing clears the loader flag") << "loader:1 snack:T =loader:0 +10000 =snack:-";
        QTest::newRow("info then error, 2 s each, in turn")
            << "info:I error:E =bar:I #messengerSnackBar:1 +1999 =bar:I +1 =bar:E! +1999 =bar:E! +1 =bar:-";
        QTest::newRow("floating bars wait their turn, 4 s each")
            << "floating:A floating:B +3999 =bar:A +1 =bar:B +4000 =bar:-";
        // B takes over at 1000 and lasts to 5000. The check at 4999 proves that A's timer, due at
        // 4000, no longer acts.
        QTest::newRow("hiding the shown bar lets the next one show at once, for its own 4 s")
            << "floating:A +1000 hideBar floating:B =bar:B #messengerSnackBar:1 +3999 =bar:B +1 =bar:-";
        QTest::newRow("hiding shows the bar that waited; hiding with none shown does nothing")
            << "hideBar info:I floating:F hideBar =bar:F +4000 =bar:-";
        // Two shows add two entries and need two hides. The extra hide must not push the level
        // below 0, or the next show would be lost.
        QTest::newRow("loading levels; a hide at level 0 does nothing")
            << "show show =level:2 #loading:2 hide =level:1 hide =level:0 hide =level:0 #loading:0";
        // The sheet lies on top when hide is called, so hide has to remove the loading entry
        // itself and not whatever is topmost.
        QTest::newRow("a hide leaves a sheet opened over the loading layer")
            << "show sheet hide =level:0 #sheet:1 #loading:0";
        // At 2000 the bar goes, at 4000 the toast, and the snack bar has time left until 10000: no
        // timer touches another widget.
        QTest::newRow("toast, snack bar and bottom bar side by side")
            << "toast:A snack:S info:I =toast:A =snack:S =bar:I +2000 =bar:- =toast:A +2000 =toast:- =snack:S";
    }
    void timing()
    {
        QFETCH(QString, script);
        // A new engine, clock and sound for each row, so times and play counts start afresh.
        Rig rig(m_sheetFrame);
        for (const QString &token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString error = rig.step(token);
            // Returns at the first failing step, as later ones would only report its consequences;
            // the message names the step.
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
    }

    // Nothing shows, nothing throws, in an engine that has no window yet.
    void nothingWithoutAWindow()
    {
        engine::Engine bare(QStringLiteral("bare"), QStringLiteral("none"), engine::EntryTable{});
        bare.objects().put<Clock>(std::make_unique<test::ManualClock>());
        // Installed to prove that the sound stays silent too when the snack bar cannot show.
        auto *sound = bare.objects().put<NotificationSound>(std::make_unique<test::CountingNotificationSound>());
        CustomToast::of(bare).show(QStringLiteral("t"));
        CustomSnackBar::of(bare).show(QStringLiteral("m"), [] {}, QStringLiteral("t"));
        showSnackBarInfo(bare, QStringLiteral("i"));
        // The dialog must tell its caller, by a false result, that it did not open.
        QVERIFY(!showMicrophonePermissionDeniedDialog(bare));
        QVERIFY(OverlayHost::of(bare).entries().isEmpty());
        QCOMPARE(static_cast<test::CountingNotificationSound *>(sound)->plays, 0);
    }

    void desktopSettingsOpener_data()
    {
        QTest::addColumn<QStringList>("installed");
        // For example "gnome-control-center 1:sound" means one argument, "sound".
        QTest::addColumn<QString>("started"); // "program argc:args", or empty
        QTest::newRow("both: the control centre's sound page")
            << QStringList{"gnome-control-center", "pavucontrol"} << "gnome-control-center 1:sound";
        QTest::newRow("only the mixer") << QStringList{"pavucontrol"} << "pavucontrol 0:";
        QTest::newRow("neither") << QStringList{} << QString();
    }
    void desktopSettingsOpener()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, started);
        QTemporaryDir bin;
        const QString marker = bin.filePath(QStringLiteral("started.txt"));
        for (const QString &name : installed) {
            QFile script(bin.filePath(name));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\necho \"${0##*/} $#:$*\" > '%1'\n").arg(marker).toUtf8());
            script.close();
            // Without the execute permission the search on PATH would pass over the script.
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        // PATH is narrowed to the temporary directory, so programs installed on the machine are
        // neither found nor started. The scripts still run, as they name /bin/sh in full.
        qputenv("PATH", bin.path().toUtf8());
        test::LogCapture log(QStringLiteral("mirel.kit.settings.debug=true"));
        DesktopMicrophoneSettings().openMicrophoneSettings();
        // Restored before the first check, since a failing check returns at once and would leave
        // the narrowed PATH to later tests.
        qputenv("PATH", path);
        log.stop();

        // With neither program there must be exactly one log line, naming both in the order they
        // were tried.
        if (started.isEmpty()) {
            QCOMPARE(log.lines().size(), 1);
            QCOMPARE(log.lines().first(), QStringLiteral(
                "openMicrophoneSettings failed: gnome-control-center not found, pavucontrol not found"));
            QVERIFY(!QFile::exists(marker));
            return;
        }
        // The program runs as a separate process, so the marker may be missing or still empty;
        // both read as an empty string and the comparison below tries again.
        const auto written = [&marker] {
            QFile out(marker);
            return out.open(QIODevice::ReadOnly) ? QString::fromUtf8(out.readAll()).trimmed() : QString();
        };
        QTRY_COMPARE(written(), started);
        // A successful start logs nothing, even with debug output switched on.
        QVERIFY(log.all().isEmpty());
    }
};

QTEST_MAIN(FeedbackTimingTest)
#include "test_feedback_timing.moc"
