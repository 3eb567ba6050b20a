#pragma once
// Crash reporting. There is no hosted crash-reporting platform here: reports go to a
// CrashReporter, normally a LocalCrashReporter that appends them as JSON lines to
// crash_reports.jsonl in the app's data folder (owner-only, secrets redacted).
//
// As with a hosted platform, reporting works only once the platform is initialised
// (initializePlatform); a report made before that fails, and callers drop the failure.

#include <QList>
#include <QString>
#include <exception>
#include <qcoro/qcorotask.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

struct CrashReport {
    QString error;   // the error's text, secrets redacted
    QString context; // what it came from ("uncaught", "framework", "platform")
    bool fatal = false;
};

class CrashReporter {
public:
    virtual ~CrashReporter() = default;

    // The engine's registered instance.
    static CrashReporter &of(engine::Engine &engine);

    // Brings the reporting platform up; reports made before fail.
    virtual QCoro::Task<> initializePlatform() = 0;
    virtual bool isPlatformReady() const = 0;
    // Collection off: reports are taken and dropped.
    virtual void setCollectionEnabled(bool enabled) = 0;
    // Records one error; throws std::runtime_error when the platform is not initialised.
    virtual QCoro::Task<> recordError(CrashReport report) = 0;
};

// Records `report` without waiting; any failure of the recording is dropped.
void recordErrorDetached(CrashReporter &reporter, CrashReport report);

class LocalCrashReporter final : public CrashReporter {
public:
    // `filePath` empty: memory only.
    explicit LocalCrashReporter(QString filePath = {});

    QCoro::Task<> initializePlatform() override;
    bool isPlatformReady() const override { return m_ready; }
    void setCollectionEnabled(bool enabled) override { m_collect = enabled; }
    QCoro::Task<> recordError(CrashReport report) override;

    const QList<CrashReport> &reports() const { return m_reports; }

private:
    QString m_filePath;
    bool m_ready = false;
    bool m_collect = false;
    QList<CrashReport> m_reports;
};

} // namespace mirel
