#include "drive_holders.h"

#include "core/utils/iso_date_time.h"
#include "engine/async.h"
#include "presentation/meetings/home_data_sync_service.h"

#include <stdexcept>

namespace mirel::tools {

namespace {

std::string text(const QString &value) { return value.toStdString(); }

// The day sync of the meetings screen. Construction: `selectedDate` (default now). Calls:
// syncMeetingsShowAll with `day`. Lines: each publication, and the loading and error callbacks.
class DaySyncHolder : public DrivenHolder {
public:
    explicit DaySyncHolder(DriveContext &context) : m_emit(context.emitLine)
    {
        const QDateTime selected =
            context.with.contains("selectedDate") ? dateArgument(context.with, "selectedDate") : context.api.now();
        m_sync = std::make_unique<HomeDataSyncService>(
            context.api, context.manager, [this](bool on) { m_emit(Json{{"onLoading", on}}); }, selected);
        QObject::connect(m_sync.get(), &HomeDataSyncService::published,
                         [this] { m_emit(uiDataJson(m_sync->publishedData())); });
    }

    void event(const Json &) override { throw std::runtime_error("day-sync takes no events"); }

    void call(const QString &operation, const Json &step) override
    {
        if (operation != QLatin1String("syncMeetingsShowAll"))
            throw std::runtime_error("day-sync has no operation " + text(operation));
        if (step.contains("day"))
            m_sync->selectedDate = dateArgument(step, "day");
        ++m_running;
        spawn(run(), [this](std::exception_ptr error) {
            --m_running;
            m_emit(Json{{"error", text(describeError(error))}});
        });
    }

    bool pending() const override { return m_running > 0 || m_sync->isLoading(); }

private:
    QCoro::Task<> run()
    {
        co_await m_sync->syncMeetingsShowAll([this](const QString &message) { m_emit(Json{{"onError", text(message)}}); });
        --m_running;
    }

    EmitLine m_emit;
    std::unique_ptr<HomeDataSyncService> m_sync;
    int m_running = 0;
};

} // namespace

const std::vector<HolderRow> &driveHolders()
{
    static const std::vector<HolderRow> rows{
        {"day-sync", [](DriveContext &c) -> std::unique_ptr<DrivenHolder> { return std::make_unique<DaySyncHolder>(c); },
         R"([{"call":"syncMeetingsShowAll"}])"},
    };
    return rows;
}

Json sectionJson(const MeetingSection &section)
{
    Json rows = Json::array();
    for (const MeetingListItemPtr &row : section) {
        QString line = wire::enumName(row->type);
        if (row->type == ListItemType::ITEM_CARD)
            line += u' ' + (row->meeting ? row->meeting->id.value_or(QString()) : QString());
        else if (row->headerText)
            line += u' ' + *row->headerText;
        rows.push_back(text(line));
    }
    return rows;
}

Json uiDataJson(const CalendarMeetingUIData &data)
{
    Json out = Json::object();
    out["state"] = "CalendarMeetingUIData";
    out["servingMode"] = text(wire::enumName(data.servingMode));
    out["ongoingMeetings"] = sectionJson(data.ongoingMeetings);
    out["upcomingMeetings"] = sectionJson(data.upcomingMeetings);
    out["pastMeetings"] = sectionJson(data.pastMeetings);
    return out;
}

QDateTime dateArgument(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw std::runtime_error(std::string("\"") + key + "\" must be a date text");
    const QString value = QString::fromStdString(it->get<std::string>());
    const QDate day = QDate::fromString(value, Qt::ISODate);
    if (day.isValid() && value.size() == 10)
        return QDateTime(day, QTime(12, 0));
    if (auto parsed = parseIsoDateTime(value))
        return *parsed;
    throw std::runtime_error(std::string("\"") + key + "\" is not a date: " + text(value));
}

} // namespace mirel::tools
