#pragma once
// The past-meeting page's statistics: the tab's six tiles, the agenda tracker page
// (qml/pages/meetings/AgendaTrackerPage.qml) and the talk-time balance page
// (qml/pages/meetings/TalkTimeBalancePage.qml).
//
// The metric tiles, the tracker's overall "78%" and the talk-time shares are fixed sample figures;
// only the agenda tracker asks the service (POST update-tracker for the current meeting, once per
// opening). A failed answer leaves no trackers ("No Agenda to track"); an answer arriving after
// the page closed is dropped.

#include "data/datasource/remote/api_support.h"
#include "ground/records/agenda.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace mirel {

namespace engine { class Engine; }
class AppAnalytics;
class AppRouter;

struct StatsTile {
    enum class Opens { nothing, agendaTracker, talkTimeBalance };
    QString title;
    std::optional<QString> value;
    std::optional<QString> description;
    Opens opens = Opens::nothing;

    bool hasChevron() const { return opens != Opens::nothing; }
};

// The six tiles in display order; only the two with a chevron open a page.
const QList<StatsTile> &statsTiles();
// {title, value, description, hasChevron} rows for the view (absent texts are empty).
QVariantList statsTileRows();

// A tracker item's ring, in percent: "In Progress" and "Completed Discussing" 50, any other 20.
int trackerProgress(const QString &status);

struct Participant {
    QString name;
    int share = 0;   // whole percent
};
const QList<Participant> &talkTimeSamples();

class AgendaTrackerScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList items READ itemRows NOTIFY changed)   // {title, description, status, progress}
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString progressText READ progressText CONSTANT)
    Q_PROPERTY(double progressValue READ progressValue CONSTANT)
public:
    // Starts the request at once with `meetingId` (the empty text when there is no current meeting).
    AgendaTrackerScreenModel(ApiContext api, QString meetingId, AppAnalytics *analytics, std::function<void()> pop,
                             QObject *parent = nullptr);
    static AgendaTrackerScreenModel *create(engine::Engine &engine, AppRouter &router, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    const QList<Tracker> &trackers() const { return m_trackers; }
    QVariantList itemRows() const;
    QString emptyText() const { return QStringLiteral("No Agenda to track"); }
    // The overall figure is a fixed sample, whatever the items.
    QString progressText() const { return QStringLiteral("78%"); }
    double progressValue() const { return 0.78; }
    Q_INVOKABLE void back() { if (m_pop) m_pop(); }

signals:
    void changed();

private:
    bool m_loading = true;
    QList<Tracker> m_trackers;
    std::function<void()> m_pop;
};

class TalkTimeBalanceScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)   // {name, initial, share}
public:
    TalkTimeBalanceScreenModel(AppAnalytics *analytics, std::function<void()> pop, QObject *parent = nullptr);
    static TalkTimeBalanceScreenModel *create(engine::Engine &engine, AppRouter &router, QObject *parent = nullptr);

    QVariantList rows() const;
    Q_INVOKABLE void back() { if (m_pop) m_pop(); }

private:
    std::function<void()> m_pop;
};

} // namespace mirel
