// Prints the time per appended live-transcript line and the memory growth over 2,000 lines: the
// live transcript tab takes each line, and its list, drawn offscreen, lays out and paints a frame.
// Usage: mirel-bench-live-transcript [--lines N]
#include "data/events/event_bus.h"
#include "presentation/meetings/live/live_screens.h"
#include "support/kit_harness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickView>
#include <QtTest>

#include <cstdio>

using namespace mirel;

namespace {

// Resident memory in KiB (Linux), 0 when unknown.
long residentKiB()
{
    // Where the file cannot be opened, as on a system without /proc, the reading is 0; two such
    // readings make the reported growth 0 as well.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The line looks like "VmRSS:   51234 kB": mid(6) drops the label, trimmed() the padding, and
    // the first word left is the number, 51234.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Both variables must be set before QGuiApplication is constructed, since the platform plugin
    // is chosen there; setting them later would have no effect on it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    int lines = 2000;
    const QStringList args = app.arguments();
    // The option counts only when a value follows it: a trailing "--lines" keeps the 2,000.
    if (const qsizetype at = args.indexOf(QStringLiteral("--lines")); at >= 0 && at + 1 < args.size())
        lines = args[at + 1].toInt();

    EventBus bus;
    LiveTranscriptTab tab(bus, ApiContext{}, QStringLiteral("bench"), nullptr);
    test::KitEngine kit(QStringLiteral("benchLive"));
    QQuickItem *list = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                  "LiveTranscriptList { width: 480; height: 900 }",
                                  {{"tab", QVariant::fromValue<QObject *>(&tab)}});
    if (!list) {
        std::fprintf(stderr, "%s\n", qPrintable(kit.warnings()));
        return 1;
    }
    // The window is shown and its pending events handled before the first memory reading, so the
    // cost of setting up the window is not counted as growth per line.
    kit.view()->show();
    QTest::qWaitForWindowExposed(kit.view());
    QCoreApplication::processEvents();

    const long before = residentKiB();
    QElapsedTimer total;
    total.start();
    qint64 lastHundredNs = 0;
    for (int i = 0; i < lines; ++i) {
        QElapsedTimer one;
        one.start();
        CalUtterance line{QStringLiteral("Speaker %1").arg(i % 3),
                          QStringLiteral("Line %1 of the live transcript, a sentence of ordinary length.").arg(i),
                          QString(), QStringLiteral("10:%1 AM").arg(i % 60, 2, 10, QLatin1Char('0'))};
        tab.addTranscript(line);
        QCoreApplication::processEvents();
        // What the event loop does between turns: delegates dropped by the view are deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Grabbing renders synchronously, so the frame's layout and painting fall inside this
        // line's timer.
        kit.view()->grabWindow();
        if (i >= lines - 100)
            lastHundredNs += one.nsecsElapsed();
    }
    const double perLineMs = total.nsecsElapsed() / 1e6 / lines;
    const long after = residentKiB();
    std::printf("lines: %d\n", lines);
    std::printf("mean time per appended line (with a frame): %.3f ms\n", perLineMs);
    std::printf("mean over the last 100 lines: %.3f ms\n", lastHundredNs / 1e6 / 100);
    std::printf("resident memory growth: %ld KiB (%.2f KiB per line)\n", after - before,
                double(after - before) / lines);
    return 0;
}
