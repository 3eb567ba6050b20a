/*
 * Takes error reports, redacts their text and keeps them in memory and, if a path is set, in a
 * file with one JSON object per line. Reports fail until initializePlatform() has run, and after
 * that are dropped silently until collection is switched on, which it is not by default.
 */
#include "ground/crash/crash_reporter.h"

#include "engine/async.h"
#include "engine/engine.h"
#include "ground/uncaught_errors.h"
#include "ground/utils/network_log.h"
#include "ground/utils/private_file.h"

#include <QDateTime>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace mirel {

CrashReporter &CrashReporter::of(engine::Engine &engine) { return engine.objects().get<CrashReporter>(); }

void recordErrorDetached(CrashReporter &reporter, CrashReport report)
{
    spawn(reporter.recordError(std::move(report)), [](std::exception_ptr) {});
}

LocalCrashReporter::LocalCrashReporter(QString filePath) : m_filePath(std::move(filePath)) {}

QCoro::Task<> LocalCrashReporter::initializePlatform()
{
    m_ready = true;
    co_return;
}

QCoro::Task<> LocalCrashReporter::recordError(CrashReport report)
{
    if (!m_ready)
        throw std::runtime_error("crash reporting is not initialised");
    if (!m_collect)
        co_return;
    // Must come before both the file line and the memory copy, as each takes the text from here.
    report.error = redactedText(report.error);
    if (!m_filePath.isEmpty()) {
        nlohmann::ordered_json line;
        line["time"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
        line["context"] = report.context.toStdString();
        line["fatal"] = report.fatal;
        line["error"] = report.error.toStdString();
        // Indent -1 keeps the object on one line. With replace, invalid UTF-8 is substituted,
        // where the default handler would throw and lose the report.
        appendPrivateLine(m_filePath, QByteArray::fromStdString(
                                          line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
    }
    m_reports.append(std::move(report));
    co_return;
}

} // namespace mirel
