#pragma once
// The two meetings pages over one list body: the dashboard's meetings tab (MobileMeetingsPage,
// `MobileMeetingsPageModel`) and the wide page at "/all-meetings" (WebMeetingsScreen,
// `WebMeetingsScreenModel`). Each owns its repository, its MeetingsBloc (a first full load at
// start, closed at the end), the list body's controller and the card actions; the views under
// qml/pages/meetings/ draw the header, the search row and the list and call back here.
//
// The pages differ in how a tapped card opens (`mobileMeetingTapTarget`, `webMeetingTapTarget`)
// and in the card of the running recording (elapsed "mm:ss" on the tab, dimmed while paused;
// "HH:MM:SS" on the wide page, with the recorder's waveform, dimmed while offline).

#include "ground/records/calendar_meeting_do.h"
#include "presentation/meetings/meetings_page_card.h"

#include <QDate>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

namespace mirel {

namespace engine {
class Engine;
}
class AppRouter;
class Clock;
class ClockTimer;
class MeetingsBloc;
class MeetingsListBodyController;
class MeetingsRepository;
class MeetingListActions;
class ProfileBloc;

// Where a tap on a card leads.
struct MeetingTapTarget {
    enum class Kind {
        none,        // nothing happens
        link,        // `text` opens in the browser when it is an http(s) address
        detailsPage, // the meeting details page with the meeting
        route,       // `text` is pushed on the router
    };
    Kind kind = Kind::none;
    QString text;
    bool operator==(const MeetingTapTarget &) const = default;
};

// The tab: live → the meeting link; up next → the details page; recent → "/meetings/<id>"
// (nothing for a blank id).
MeetingTapTarget mobileMeetingTapTarget(const CalendarMeetingDo &meeting, MeetingsPageCardVariant variant);
// The wide page: an audio stream whose insights are not finished → its temporary transcript;
// otherwise live → the link, up next → "/meetings/<id>/upcoming", recent → "/meetings/<id>".
// A blank id leads nowhere; ids are percent-encoded into the path.
MeetingTapTarget webMeetingTapTarget(const CalendarMeetingDo &meeting, MeetingsPageCardVariant variant);
// "/meetings/<id>/temporary-transcript", the id percent-encoded.
QString temporaryTranscriptPath(const QString &meetingId);

// Elapsed recording time: minutes (at least two digits) and seconds, "01:15", "60:05".
QString minutesSecondsText(qint64 seconds);
// Hours, minutes within the hour, seconds within the minute: "01:02:03".
QString hoursMinutesSecondsText(qint64 seconds);

// What the pages share: the bloc, the list body, the search row's values, pull to refresh and the
// card of the running recording (refreshed every second while shown).
class MeetingsPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *body READ bodyObject CONSTANT)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    // The search row changes only with the selected day or the meeting days.
    Q_PROPERTY(QVariant selectedDay READ selectedDay NOTIFY searchRowChanged)
    Q_PROPERTY(QVariantList meetingDays READ meetingDays NOTIFY searchRowChanged)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY stateChanged)
    // How many meetings are selected; the selection button shows while it is above 0.
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY stateChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(bool recordingShown READ recordingShown NOTIFY recordingChanged)
    Q_PROPERTY(QString recordingTitle READ recordingTitle NOTIFY recordingChanged)
    Q_PROPERTY(QString recordingElapsed READ recordingElapsed NOTIFY recordingChanged)
    // The recording card's three detail slots in order: start date, start time, elapsed time.
    Q_PROPERTY(QStringList recordingDetails READ recordingDetails NOTIFY recordingChanged)
    Q_PROPERTY(bool isOnline READ isOnline NOTIFY recordingChanged)
    // The recorder controller records (started and not paused); the tab's card dims otherwise.
    Q_PROPERTY(bool recordingActive READ recordingActive NOTIFY recordingChanged)
public:
    ~MeetingsPageModel() override;

    MeetingsBloc &bloc() { return *m_bloc; }
    const MeetingsBloc &bloc() const { return *m_bloc; }
    MeetingsListBodyController &body() { return *m_body; }
    QObject *bodyObject() const;
    MeetingListActions &actions() { return *m_actions; }

    // "v" and the application's version; empty while it has none.
    QString versionText() const;
    QVariant selectedDay() const;     // local midnight of the day, or null
    QVariantList meetingDays() const; // local midnights
    QString sortLabel() const;        // "Sort: Chronological" / "Sort: Alphabetical"
    int selectedCount() const;
    bool refreshing() const { return m_refreshing; }

    virtual bool recordingShown() const = 0;
    virtual QString recordingTitle() const = 0;
    virtual QString recordingElapsed() const = 0;
    virtual QStringList recordingDetails() const { return {}; }
    bool isOnline() const;
    bool recordingActive() const;

    // Pull to refresh: a full load; `refreshing` until the first state that is not loading.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void selectDay(const QVariant &day);    // a Date, or null to clear
    Q_INVOKABLE void focusMonth(const QVariant &month);
    Q_INVOKABLE void toggleSort();
    Q_INVOKABLE virtual void openRecording() {}

    // Where the tap on `meeting` leads; the page runs it.
    virtual MeetingTapTarget tapTarget(const CalendarMeetingDo &meeting, MeetingsPageCardVariant variant) const = 0;
    void openTapTarget(const CalendarMeetingPtr &meeting, const MeetingTapTarget &target);

    // Hooks for tests: where routes, pages and links go (by default the router and the browser).
    std::function<void(const QString &route)> pushRoute;
    std::function<void(CalendarMeetingPtr meeting)> openDetailsPage;
    std::function<bool(const QString &link)> openLink;

signals:
    void stateChanged();
    void searchRowChanged();
    void refreshingChanged();
    void recordingChanged();

protected:
    MeetingsPageModel(engine::Engine &engine, AppRouter *router, std::unique_ptr<MeetingsRepository> repository,
                      Clock &clock, QObject *parent);
    engine::Engine &m_engine;
    Clock &m_clock;

private:
    void onState();

    std::unique_ptr<MeetingsRepository> m_repository;
    std::unique_ptr<MeetingsBloc> m_bloc;
    std::unique_ptr<MeetingListActions> m_actions;
    std::unique_ptr<MeetingsListBodyController> m_body;
    std::unique_ptr<ClockTimer> m_tick;
    bool m_refreshing = false;
    std::optional<QDate> m_shownDay;
    QSet<QDate> m_shownDays;
};

class MobileMeetingsPageModel final : public MeetingsPageModel {
    Q_OBJECT
    Q_PROPERTY(QString profileInitial READ profileInitial NOTIFY profileChanged)
    Q_PROPERTY(QString profilePicture READ profilePicture NOTIFY profileChanged)
public:
    MobileMeetingsPageModel(engine::Engine &engine, AppRouter *router, std::unique_ptr<MeetingsRepository> repository,
                            Clock &clock, QObject *parent = nullptr);
    // Over the engine's API client, router and clock.
    static MobileMeetingsPageModel *create(engine::Engine &engine, AppRouter &router);

    static inline const QString kUntitledRecording = QStringLiteral("New live audio");

    // The first character of the stored user's name, as it is; empty without one.
    QString profileInitial() const;
    // The profile's picture address: the one of the record `profile` (the dashboard's profile
    // bloc, see setProfileBloc) holds once loaded; empty without a bloc, before it has the record
    // or when the record has no picture.
    QString profilePicture() const;
    // The bloc whose record gives the picture; it must outlive this model or be unset first.
    void setProfileBloc(ProfileBloc *bloc);

    bool recordingShown() const override;
    QString recordingTitle() const override;
    QString recordingElapsed() const override;
    QStringList recordingDetails() const override; // "d MMM", "h:mm a" of the start, "mm:ss"

    // The web application's address from the configuration, opened when it is http(s).
    Q_INVOKABLE void openWebApp();
    Q_INVOKABLE void openProfile();
    Q_INVOKABLE void openRecording() override;
    // The dashboard switched to this tab: what the list shows is loaded again, quietly (the list
    // stays while it loads), since actions elsewhere (Today, a meeting's page) change meetings
    // without telling every list; the cards' times are drawn anew with it.
    Q_INVOKABLE void onScreenResumeFromOtherTab();

    MeetingTapTarget tapTarget(const CalendarMeetingDo &meeting, MeetingsPageCardVariant variant) const override
    {
        return mobileMeetingTapTarget(meeting, variant);
    }

signals:
    void profileChanged();

private:
    QDateTime recordingStart() const;
    AppRouter *m_router;
    QPointer<ProfileBloc> m_profile;
    QMetaObject::Connection m_profileConnection;
};

class WebMeetingsScreenModel final : public MeetingsPageModel {
    Q_OBJECT
    // The current recorder controller's level history for the card's waveform; null without one.
    Q_PROPERTY(QObject *recordingLevels READ recordingLevels NOTIFY recordingChanged)
public:
    WebMeetingsScreenModel(engine::Engine &engine, AppRouter *router, std::unique_ptr<MeetingsRepository> repository,
                           Clock &clock, QObject *parent = nullptr);
    static WebMeetingsScreenModel *create(engine::Engine &engine, AppRouter &router);

    static inline const QString kUntitledRecording = QStringLiteral("New session");

    bool recordingShown() const override;
    QString recordingTitle() const override;
    QString recordingElapsed() const override;
    QObject *recordingLevels() const;
    Q_INVOKABLE void openRecording() override;
    // The page reports whether it is on screen. "web_meetings_screen_viewed" is logged each time
    // it comes on screen (first shown, and back in front after a page over it closed), not for
    // every redraw of its content.
    Q_INVOKABLE void setShown(bool shown);

    MeetingTapTarget tapTarget(const CalendarMeetingDo &meeting, MeetingsPageCardVariant variant) const override
    {
        return webMeetingTapTarget(meeting, variant);
    }

private:
    AppRouter *m_router;
    bool m_shown = false;
};

} // namespace mirel
