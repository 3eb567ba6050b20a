#pragma once
// Analytics: user actions, screen views, recording milestones and failed service calls. All
// reporting goes through AppAnalytics, which cleans parameters and never lets a reporting failure
// reach the caller. There is no hosted analytics platform here: events go to an AnalyticsSink,
// normally a LocalAnalyticsSink that keeps them in memory and, when given a file, appends them to
// it as JSON lines.

#include "ground/analytics/analytics_events.h"

#include <QList>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirel::engine {
class Engine;
}

namespace mirel {

using Json = nlohmann::ordered_json;

struct AnalyticsRecord {
    enum class Type { event, screenView, userProperty };
    Type type = Type::event;
    QString name;                    // event name, screen name or property name
    std::optional<Json> parameters;  // events: the cleaned parameters, absent when none
    QString detail;                  // screen views: the screen class; properties: the value
};

// Where reports go (the analytics client of a hosted platform would sit here).
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void logEvent(const QString &name, const std::optional<Json> &parameters) = 0;
    virtual void logScreenView(const QString &screenName, const QString &screenClass) = 0;
    virtual void setUserProperty(const QString &name, const QString &value) = 0;
};

class LocalAnalyticsSink final : public AnalyticsSink {
public:
    static constexpr int kMaxRecords = 1000; // kept in memory; the oldest go first

    // `filePath` empty: memory only. The file is readable by the owner only.
    explicit LocalAnalyticsSink(QString filePath = {});

    void logEvent(const QString &name, const std::optional<Json> &parameters) override;
    void logScreenView(const QString &screenName, const QString &screenClass) override;
    void setUserProperty(const QString &name, const QString &value) override;

    const QList<AnalyticsRecord> &records() const { return m_records; }
    QList<AnalyticsRecord> events(const QString &name) const;
    void clear() { m_records.clear(); }

private:
    void add(AnalyticsRecord record);
    QString m_filePath;
    QList<AnalyticsRecord> m_records;
};

class AppAnalytics {
public:
    // The platform label sent as "platform" by the events that carry it and set as the user
    // property "platform".
    static constexpr const char *kPlatform = "unknown";

    explicit AppAnalytics(std::unique_ptr<AnalyticsSink> sink);

    // The engine's registered instance.
    static AppAnalytics &of(engine::Engine &engine);

    // Takes the event at once; never fails. `parameters` is a JSON object or absent.
    void logEvent(const QString &name, const std::optional<Json> &parameters = std::nullopt) noexcept;
    void logEvent(std::string_view name, const std::optional<Json> &parameters = std::nullopt) noexcept
    {
        logEvent(QString::fromUtf8(name.data(), qsizetype(name.size())), parameters);
    }
    void logScreenView(const QString &screenName, const QString &screenClass) noexcept;
    void setUserProperty(const QString &name, const QString &value) noexcept;

    // Null values dropped, texts and numbers kept, booleans as "true"/"false", anything else as
    // its text form; absent when nothing is left.
    static std::optional<Json> sanitizeParameters(const std::optional<Json> &parameters);

    AnalyticsSink &sink() { return *m_sink; }

private:
    std::unique_ptr<AnalyticsSink> m_sink;
};

} // namespace mirel
