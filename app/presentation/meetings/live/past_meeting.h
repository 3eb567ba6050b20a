#pragma once
// The past-meeting page (qml/pages/meetings/PastMeetingPage.qml, screen "PastMeetingScreen") of
// the meetings manager's current meeting, and its conversation tab without its view. Opening the
// page logs "past_meeting_screen_viewed" (with "platform") once, before the tabs log their views.
//
// PastConversation: page 1 at creation; at the end of the list (within one pixel) the next page,
// one at a time, while the last page asked for is below the page bound (page + 1 when a page
// brought lines, else the page itself). A failed first page shows "Failed to load transcript",
// its text and "Retry"; a failed later page is silent.
//
// PastInsights: the insights tab. At creation it asks for the meeting's insights (through the
// injected fetch, getMeetingInsights in the app) and shows "Loading insights..." until the answer;
// an empty answer shows "No insights available for this meeting.", no meeting (or one without an
// id) "No meeting selected." at once without asking. The first entry starts open.

#include "data/datasource/remote/api_support.h"
#include "ground/records/transcript_models.h"
#include "presentation/meetings/stats/stats_screens.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QObject>
#include <QString>

#include <QVariantList>

#include <functional>
#include <optional>

namespace mirel {

namespace engine { class Engine; }
class AppAnalytics;
class AppRouter;

class PastConversation : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList lines READ lineRows NOTIFY changed)   // {speaker, text, time}
    // The same lines as a list model the list keeps its place in; a line is known by its place
    // (pages only add lines at the end).
    Q_PROPERTY(QObject *lineModel READ lineModel CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
public:
    PastConversation(ApiContext api, std::optional<QString> meetingId, AppAnalytics *analytics, QObject *parent = nullptr);

    QVariantList lineRows() const;
    QObject *lineModel() { return &m_lineModel; }
    const QList<Utterance> &lines() const { return m_lines; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool hasError() const { return m_hasError; }
    QString errorMessage() const { return m_errorMessage; }
    int currentPage() const { return m_currentPage; }
    int pageBound() const { return m_pageBound; }

    // The list's position and its largest position.
    Q_INVOKABLE void scrolled(double position, double maxExtent);
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    QCoro::Task<> load(int page);
    QCoro::Task<> loadMoreRun();
    void launch(QCoro::Task<> task);

    ApiContext m_api;
    std::optional<QString> m_meetingId;
    QList<Utterance> m_lines;
    RowListModel m_lineModel;
    bool m_loading = true;
    bool m_hasError = false;
    QString m_errorMessage;
    int m_currentPage = 1;
    int m_pageBound = 1;
    bool m_loadingMore = false;
};

class PastInsights : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // One row per insight: {key, title, body, expanded}, changed row by row, so opening an entry
    // keeps the list where it is (entries() gives the same rows to C++).
    Q_PROPERTY(QObject *entryModel READ entryModel CONSTANT)
    // The centred text while loading or without insights; empty while entries show.
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
public:
    using Fetch = std::function<void(const QString &meetingId, std::function<void(QList<Json>)> answer)>;
    PastInsights(std::optional<QString> meetingId, Fetch fetch, AppAnalytics *analytics, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    QVariantList entries() const;
    QObject *entryModel() { return &m_entryModel; }
    QString statusText() const;
    Q_INVOKABLE void toggle(int index);

    // An entry's title and text, read from whatever object the service sends for it.
    static QString entryTitle(const Json &insight, int index);
    static QString entryBody(const Json &insight);

signals:
    void changed();

private:
    void publish();

    bool m_hasMeeting;
    bool m_loading = true;
    QList<Json> m_insights;
    QList<bool> m_expanded;
    RowListModel m_entryModel;
};

class PastMeetingScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QObject *conversation READ conversation CONSTANT)
    Q_PROPERTY(QObject *insights READ insights CONSTANT)
    Q_PROPERTY(QVariantList statsTiles READ statsTiles CONSTANT)
public:
    PastMeetingScreenModel(QString title, PastConversation *conversation, std::function<void()> pop,
                           QObject *parent = nullptr);
    PastMeetingScreenModel(QString title, PastConversation *conversation, PastInsights *insights,
                           std::function<void()> pop, QObject *parent = nullptr);
    static PastMeetingScreenModel *create(engine::Engine &engine, AppRouter &router, QObject *parent = nullptr);

    QString title() const { return m_title; }
    QObject *conversation() const { return m_conversation; }
    QObject *insights() const { return m_insights; }
    Q_INVOKABLE void back() { if (m_pop) m_pop(); }

    QVariantList statsTiles() const { return statsTileRows(); }
    // A tap on the stats tab's tile `index`: only a tile with a chevron opens its page.
    Q_INVOKABLE void tapTile(int index);
    void setTileOpener(std::function<void(StatsTile::Opens)> open) { m_openTile = std::move(open); }

private:
    std::function<void(StatsTile::Opens)> m_openTile;
    QString m_title;
    PastConversation *m_conversation;
    PastInsights *m_insights = nullptr;
    std::function<void()> m_pop;
};

} // namespace mirel
