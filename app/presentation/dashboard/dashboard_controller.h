#pragma once
// The main window's home after sign-in: four pages kept alive in one stack once first shown
// (0 Today, 1 meetings, 2 the global chat, 3 spaces; the chat's model too is made on first use), the bottom bar ("calendar", the record item,
// "chats"), the home app bar of the Today page, the capture options sheet, and the start-up
// duties of a signed-in session, in this order: screen view, user, time zone and version report,
// push registration, the deep-link check (under the loader), the first-frame check for an
// unfinished recording, the recording glue attached (coordinator callback, start requests) and
// the microphone primed.
//
// The developer switch (MIREL_DEVELOPER=1, or the settings key "developer/enabled") opens the
// dashboard on Today, adds a leading "today" item to the bar and lets the logo open the network
// inspector and a page of links to every route.

#include "presentation/ui_kit/base_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class AppRouter;
class DashboardRecordingGlue;
class ProfileBloc;
struct PushContext;

class DashboardController final : public BaseState {
    Q_OBJECT
    Q_PROPERTY(int selectedPageIndex READ selectedPageIndex NOTIFY selectedPageIndexChanged)
    Q_PROPERTY(QString highlightedItem READ highlightedItem NOTIFY selectedPageIndexChanged)
    Q_PROPERTY(QStringList barItems READ barItems CONSTANT)
    Q_PROPERTY(bool recordingLive READ recordingLive NOTIFY recorderChanged)
    Q_PROPERTY(bool developer READ developer CONSTANT)
    Q_PROPERTY(bool loaderVisible READ loaderVisible NOTIFY loaderVisibleChanged)
    Q_PROPERTY(bool captureSheetOpen READ captureSheetOpen NOTIFY captureSheetOpenChanged)
    Q_PROPERTY(QVariantList captureOptions READ captureOptions CONSTANT)
    Q_PROPERTY(QString captureTitle READ captureTitle CONSTANT)
    Q_PROPERTY(QString profileInitial READ profileInitial NOTIFY profileChanged)
    Q_PROPERTY(QString profilePicture READ profilePicture NOTIFY profileChanged)
    Q_PROPERTY(QString chatThreadId READ chatThreadId CONSTANT)
    Q_PROPERTY(QObject *meetingsModel READ meetingsModel CONSTANT)
    Q_PROPERTY(QObject *spacesModel READ spacesModel CONSTANT)
    Q_PROPERTY(QObject *todayModel READ todayModel CONSTANT)
    Q_PROPERTY(QObject *chatModel READ chatModel NOTIFY chatModelChanged)
    Q_PROPERTY(QVariantList shownPages READ shownPages NOTIFY shownPagesChanged)

public:
    static constexpr const char *kCaptureTitle = "Capture anything and get instant insight";

    DashboardController(engine::Engine &engine, AppRouter &router, const Page *page, QObject *parent = nullptr);
    ~DashboardController() override;

    static DashboardController *create(engine::Engine &engine, AppRouter &router, const Page &page);
    // MIREL_DEVELOPER=1 or the settings key "developer/enabled".
    static bool developerSwitch();

    int selectedPageIndex() const { return m_selectedPageIndex; }
    QString highlightedItem() const;
    QStringList barItems() const;
    bool recordingLive() const;
    bool developer() const { return m_developer; }
    bool loaderVisible() const { return m_loaderVisible; }
    bool captureSheetOpen() const { return m_captureSheetOpen; }
    QVariantList captureOptions() const;
    QString captureTitle() const { return QString::fromUtf8(kCaptureTitle); }
    QString profileInitial() const;
    QString profilePicture() const;
    QString chatThreadId() const { return m_chatThreadId; }
    QObject *meetingsModel() const { return m_meetings; }
    QObject *spacesModel() const { return m_spaces; }
    QObject *todayModel() const { return m_today; }
    QObject *chatModel() const { return m_chat; }
    // The pages shown so far, in the order first shown: a page's view is made when it is first
    // shown and kept after.
    QVariantList shownPages() const { return m_shownPages; }

    // The bottom bar: 0 "calendar", 1 the record item, 2 "chats".
    Q_INVOKABLE void onItemTapped(int index);
    // A bar item by its name ("today" under the developer switch, "calendar", "record", "chats").
    Q_INVOKABLE void tapItem(const QString &item);
    // The chat page asks for its model when it is first shown.
    Q_INVOKABLE QObject *ensureChat();
    Q_INVOKABLE void openNotifications();
    Q_INVOKABLE void openProfile();
    Q_INVOKABLE void logoTapped();
    Q_INVOKABLE void openDeveloperLinks();
    // The capture options sheet: a tile, or dismissed without a choice.
    Q_INVOKABLE void chooseCaptureOption(int index);
    Q_INVOKABLE void dismissCaptureSheet();
    // A back request (Escape, the mouse's back button): the route's pop, else the window hides;
    // the application keeps running, and so does a recording.
    Q_INVOKABLE void backRequested();

    void showLoader();
    void hideLoader();

signals:
    void selectedPageIndexChanged();
    void recorderChanged();
    void loaderVisibleChanged();
    void captureSheetOpenChanged();
    void profileChanged();
    void chatModelChanged();
    void shownPagesChanged();

protected:
    void onAppResumedFromBackground() override;
    void onAppKilled() override;

private:
    void startUp();
    void checkForDeeplinking();
    void refreshOrLoadScreenData();
    void selectPage(int index);
    void openCaptureSheet();

    engine::Engine &m_engine;
    AppRouter &m_router;
    DashboardRecordingGlue &m_glue;
    // The glue lives in the engine's registry, which may let it go before this page goes.
    std::weak_ptr<DashboardRecordingGlue> m_glueAlive;
    std::shared_ptr<PushContext> m_push;
    int m_selectedPageIndex = 1;
    QVariantList m_shownPages;
    bool m_developer = false;
    bool m_loaderVisible = false;
    bool m_captureSheetOpen = false;
    bool m_deepLinkInFlight = false;
    QString m_chatThreadId;
    QPointer<QObject> m_meetings;
    QPointer<QObject> m_spaces;
    QPointer<QObject> m_today;
    // The app bar's picture and initial: the profile record once loaded, the stored user before.
    std::unique_ptr<ProfileBloc> m_profile;
    QPointer<QObject> m_chat;
};

} // namespace mirel
