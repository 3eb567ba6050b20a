#pragma once
// The page shown when a recording ends from the recorder sheet ("VoiceNoteTranscriptScreen", view
// qml/pages/recording/VoiceNoteTranscriptPage.qml). It owns one VoiceNoteTranscriptViewModel (made
// at creation, disposed with the page) and the page's actions:
//   back            fires RefreshMeetingsEvent, then closes the page;
//   deleteRecording asks "Delete recording"; on "Yes" the meeting is hidden from the lists at once
//                   (MeetingsManager mark, MeetingStateChangeEvent TRANSCRIPT_COMPLETED), the toast
//                   "Meeting deleted successfully" shows and the page closes; then DELETE
//                   /meetings/<id> goes out. A failed delete restores the meeting, fires
//                   RefreshMeetingsEvent and toasts "Something went wrong".
//   openChat        the meeting's chat (only once the meeting id is known).
// Creation logs "voice_note_transcript_screen_viewed" with "platform" = "unknown".

#include "presentation/recording/voice_note_transcript_view_model.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace mirel {

namespace engine {
class Engine;
}
class AppAnalytics;
class AppRouter;
class EventBus;
class MeetingsManager;

// The router's page name of the transcript screen; its arguments are "sessionId", "title" and
// "notes" (absent or null: no notes).
inline constexpr const char *kVoiceNoteTranscriptPage = "VoiceNoteTranscriptScreen";

class VoiceNoteTranscriptScreen : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QObject *viewModel READ viewModelObject CONSTANT)

public:
    struct Deps {
        VoiceNoteTranscriptViewModel::Deps viewModel;
        AppAnalytics *analytics = nullptr;
        EventBus &bus;
        MeetingsManager &meetings;
        // Asks the confirmation; true for "Yes", false for "Cancel", nothing when dismissed.
        std::function<QCoro::Task<std::optional<bool>>()> confirmDelete;
        std::function<void(const QString &)> toast;
        std::function<void()> close;
        std::function<void(const QString &meetingId, const QString &title)> openChat;
        // A toast that takes the place of one still shown (the delete's failure comes within the
        // success toast's 4 s); `toast` when empty.
        std::function<void(const QString &)> toastInstead;
    };

    VoiceNoteTranscriptScreen(QString sessionId, QString title, std::optional<QString> notes, Deps deps,
                              QObject *parent = nullptr);
    ~VoiceNoteTranscriptScreen() override;

    static VoiceNoteTranscriptScreen *create(engine::Engine &engine, AppRouter &router, QString sessionId,
                                             QString title, std::optional<QString> notes, QObject *parent = nullptr);

    QString title() const { return m_title; }
    VoiceNoteTranscriptViewModel &viewModel() const { return *m_viewModel; }
    QObject *viewModelObject() const { return m_viewModel; }

    Q_INVOKABLE void back();
    Q_INVOKABLE void deleteRecording();
    Q_INVOKABLE void openChat();
    QCoro::Task<> confirmAndDelete();

private:
    QString m_title;
    Deps m_deps;
    VoiceNoteTranscriptViewModel *m_viewModel = nullptr;
};

} // namespace mirel
