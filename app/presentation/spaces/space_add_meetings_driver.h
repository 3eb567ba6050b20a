#pragma once
// What the add-meetings screen does with its bloc besides showing it: it asks for the recent
// meetings of the space when made, searches 400 ms after the search text last changed, and asks
// for the next page when the list is scrolled to within 200 pixels of its end.
//
//   SpaceAddMeetingsDriver driver(bloc, clock, spaceId);  // RecentMeetingFetchRequested
//   driver.setSearchText(u"sy"_s);                         // nothing yet
//   driver.setSearchText(u"sync"_s);                       // 400 ms later: MeetingSearchRequested
//   driver.listScrolled(980, 1100);                        // RecentMeetingLoadMoreRequested
//   driver.clearSearch();                                  // MeetingSearchRequested{""} now
//
// The pending search dies with the driver.

#include "presentation/spaces/space_meetings_bloc.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace mirel {

class Clock;
class ClockTimer;

class SpaceAddMeetingsDriver final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
public:
    static constexpr std::chrono::milliseconds kSearchPause{400};
    static constexpr double kLoadMoreDistance = 200;

    SpaceAddMeetingsDriver(SpaceMeetingsBloc &bloc, Clock &clock, QString spaceId, QObject *parent = nullptr);
    ~SpaceAddMeetingsDriver() override;

    QString searchText() const { return m_searchText; }
    // Every change restarts the pause; the search gets the text as typed.
    void setSearchText(const QString &text);
    // The clear button: the text becomes empty and the unfiltered list is asked for at once.
    Q_INVOKABLE void clearSearch();
    // The list's scroll offset and its largest offset, in logical pixels.
    Q_INVOKABLE void listScrolled(double offset, double maxOffset);

signals:
    void searchTextChanged();

private:
    SpaceMeetingsBloc &m_bloc;
    Clock &m_clock;
    QString m_spaceId;
    QString m_searchText;
    std::unique_ptr<ClockTimer> m_searchTimer;
};

} // namespace mirel
