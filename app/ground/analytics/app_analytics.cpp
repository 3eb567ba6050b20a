/*
 * Hands analytics reports to a sink; the local sink turns each one into a JSON line on disk, when
 * it has a path, and a record in memory. An event passes through sanitizeParameters, then the
 * sink's virtual method, then add(), all within the caller's call. Exceptions from the sink stop
 * in AppAnalytics, whose reporting methods are noexcept.
 */
#include "ground/analytics/app_analytics.h"

#include "engine/engine.h"
#include "ground/wire/json.h"

#include "ground/utils/private_file.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMirelAnalytics, "mirel.analytics")

namespace mirel {

// ---- LocalAnalyticsSink ----

LocalAnalyticsSink::LocalAnalyticsSink(QString filePath) : m_filePath(std::move(filePath)) {}

// Writes the file before the memory list, so if building or appending the line throws, the record
// is in neither m_records nor counted towards its limit.
void LocalAnalyticsSink::add(AnalyticsRecord record)
{
    if (!m_filePath.isEmpty()) {
        Json line = Json::object();
        switch (record.type) {
        case AnalyticsRecord::Type::event:
            line["event"] = record.name.toStdString();
            // Without parameters the key is still written, as null, so event lines share one
            // shape: {"event":"x","parameters":null}.
            line["parameters"] = record.parameters.value_or(Json());
            break;
        case AnalyticsRecord::Type::screenView:
            line["screen_view"] = record.name.toStdString();
            line["screen_class"] = record.detail.toStdString();
            break;
        case AnalyticsRecord::Type::userProperty:
            line["user_property"] = record.name.toStdString();
            line["value"] = record.detail.toStdString();
            break;
        }
        // Indent -1 keeps the JSON on a single line, one record per line. The replace handler
        // substitutes invalid UTF-8, where the default handler would throw and lose the record.
        appendPrivateLine(m_filePath,
                          QByteArray::fromStdString(line.dump(-1, ' ', false, Json::error_handler_t::replace)));
    }
    // Moved only now, because the line above was built from its fields.
    m_records.append(std::move(record));
    while (m_records.size() > kMaxRecords)
        m_records.removeFirst();
}

void LocalAnalyticsSink::logEvent(const QString &name, const std::optional<Json> &parameters)
{
    add({AnalyticsRecord::Type::event, name, parameters, {}});
}

void LocalAnalyticsSink::logScreenView(const QString &screenName, const QString &screenClass)
{
    add({AnalyticsRecord::Type::screenView, screenName, std::nullopt, screenClass});
}

void LocalAnalyticsSink::setUserProperty(const QString &name, const QString &value)
{
    add({AnalyticsRecord::Type::userProperty, name, std::nullopt, value});
}

// Returns copies, oldest first. A screen view or user property with the same name does not match.
QList<AnalyticsRecord> LocalAnalyticsSink::events(const QString &name) const
{
    QList<AnalyticsRecord> out;
    for (const auto &r : m_records)
        if (r.type == AnalyticsRecord::Type::event && r.name == name)
            out.append(r);
    return out;
}

// ---- AppAnalytics ----

AppAnalytics::AppAnalytics(std::unique_ptr<AnalyticsSink> sink) : m_sink(std::move(sink)) {}

AppAnalytics &AppAnalytics::of(engine::Engine &engine) { return engine.objects().get<AppAnalytics>(); }

// For example {"a":null,"b":true,"n":3} becomes {"b":"true","n":3}, in the same key order, and
// {"a":null} becomes absent. A value that is not an object is treated as absent too.
std::optional<Json> AppAnalytics::sanitizeParameters(const std::optional<Json> &parameters)
{
    if (!parameters || !parameters->is_object() || parameters->empty())
        return std::nullopt;
    Json out = Json::object();
    for (auto it = parameters->begin(); it != parameters->end(); ++it) {
        const Json &v = it.value();
        if (v.is_null())
            continue;
        if (v.is_string() || v.is_number())
            out[it.key()] = v;
        else if (v.is_boolean())
            out[it.key()] = v.get<bool>() ? "true" : "false";
        else
            out[it.key()] = wire::jsonTextForm(v).toStdString();
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

// Cleaning sits inside the try as well: an exception leaving a noexcept function would end the
// program.
void AppAnalytics::logEvent(const QString &name, const std::optional<Json> &parameters) noexcept
{
    try {
        m_sink->logEvent(name, sanitizeParameters(parameters));
    } catch (...) {
        qCDebug(lcMirelAnalytics) << "an analytics event was dropped";
    }
}

// Both texts reach the sink unchanged; only event parameters are cleaned.
void AppAnalytics::logScreenView(const QString &screenName, const QString &screenClass) noexcept
{
    try {
        m_sink->logScreenView(screenName, screenClass);
    } catch (...) {
        qCDebug(lcMirelAnalytics) << "a screen view was dropped";
    }
}

void AppAnalytics::setUserProperty(const QString &name, const QString &value) noexcept
{
    try {
        m_sink->setUserProperty(name, value);
    } catch (...) {
        qCDebug(lcMirelAnalytics) << "a user property was dropped";
    }
}

} // namespace mirel
