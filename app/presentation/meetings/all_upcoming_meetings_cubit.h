#pragma once
// The full, paged list of the user's upcoming meetings ("Up next"): pages of 20 from
// GET /meetings/upcoming, merged by id, and the day rows the screen draws them under.
//
// Failures: a first page that fails (the request reports an error, or the answer does not read)
// ends in `error` with its message, so the screen offers "Try again"; a later page that fails only
// clears `isLoadingMore` and keeps `hasMore`, so scrolling asks again. An empty later page ends
// paging.

#include "data/datasource/remote/api_support.h"
#include "ground/records/meeting_lists.h"
#include "presentation/abstract/state_holder.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace mirel {

class AllUpcomingMeetingsEnums {
    Q_GADGET
public:
    enum class Status { initial, loading, loaded, error };
    Q_ENUM(Status)
};
using AllUpcomingMeetingsStatus = AllUpcomingMeetingsEnums::Status;

struct AllUpcomingMeetingsState {
    Q_GADGET
    Q_PROPERTY(bool hasMore MEMBER hasMore)
    Q_PROPERTY(bool isLoadingMore MEMBER isLoadingMore)
    Q_PROPERTY(int currentPage MEMBER currentPage)
public:
    AllUpcomingMeetingsStatus status = AllUpcomingMeetingsStatus::initial;
    QList<CalendarMeetingPtr> meetings; // in the service's order
    std::optional<QString> error;       // the last failure of a first load
    int currentPage = 1;
    bool hasMore = true;
    bool isLoadingMore = false;

    bool operator==(const AllUpcomingMeetingsState &) const = default;
};

// One row of the list: a day header (label, no meeting) or a meeting (empty label).
struct UpcomingDateEntry {
    QString label;
    CalendarMeetingPtr meeting;
    bool isHeader = false;
};

// A header whenever the day label ("5 MAR", local time, or "UNKNOWN DATE") differs from the one
// before, then the meeting; one day split by another gets a second header.
QList<UpcomingDateEntry> buildUpcomingDateEntries(const QList<CalendarMeetingPtr> &meetings);

class AllUpcomingMeetingsCubit : public StateHolder<AllUpcomingMeetingsState> {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    // One page of upcoming meetings; `onError` hears a failed request (the page then comes back
    // empty). Throws when the answer does not read.
    using FetchPage = std::function<QCoro::Task<Meetings>(int page, ErrorCallback onError)>;

    // Starts loading the first page at once.
    AllUpcomingMeetingsCubit(FetchPage fetch, ErrorSink sink = {}, QObject *parent = nullptr);
    // Pages through requestUpcomingMeetingsPage.
    static FetchPage fetchOver(ApiContext api);

    Q_INVOKABLE void loadInitialLater() { launch(loadInitial()); }
    Q_INVOKABLE void loadMoreLater() { launch(loadMore()); }
    Q_INVOKABLE void refreshLater() { launch(refresh()); }
    void reloadQuietlyLater() { launch(reloadQuietly()); }

    QCoro::Task<> loadInitial();
    QCoro::Task<> loadMore();
    QCoro::Task<> refresh();
    // The first page again while the list stays shown (meetings changed elsewhere): the answer
    // replaces the list; a failure keeps it. Without a list shown, a first load.
    QCoro::Task<> reloadQuietly();

    // Marks the listed meeting with `meetingId` as framed (the card changes at once).
    void markFramed(const QString &meetingId);

private:
    // One page asked of the service: its meetings, or why it failed (the error callback's text,
    // or what the fetch threw).
    struct PageAnswer {
        Meetings page;
        std::optional<QString> error;
    };
    QCoro::Task<PageAnswer> fetchPage(int page);

    FetchPage m_fetch;
};

} // namespace mirel

Q_DECLARE_METATYPE(mirel::AllUpcomingMeetingsState)
