#pragma once
// The join-settings dialog of an upcoming meeting: whether the meeting bot joins every meeting of
// the series and under which name. Its view model holds the two inputs, builds the scheduling
// request on "Done" and sends it through its own ProfileBloc; the bloc's success closes the
// dialog with true, its failure shows the message in a 4-second snack bar and the dialog stays.
//
//   const bool saved = co_await showJoinUpcomingDialog(engine, meeting);
//
// The view (qml/pages/meetings/JoinUpcomingContent.qml) only binds to the model.

#include "ground/records/auth_models.h"
#include "ground/records/calendar_meeting_do.h"
#include "ground/records/profile_models.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class ProfileBloc;

// What the dialog reaches outside itself.
struct JoinUpcomingPorts {
    std::function<void(bool)> close;              // closes the dialog with its result
    std::function<void(QString)> showSnackBar;    // the floating snack bar, kSnackBarFor long
};

class JoinUpcomingContent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString botName READ botName WRITE setBotName NOTIFY botNameChanged)
    Q_PROPERTY(bool joinSeries READ joinSeries WRITE setJoinSeries NOTIFY joinSeriesChanged)
    Q_PROPERTY(QString blankNameHint READ blankNameHint CONSTANT)
public:
    static constexpr std::chrono::milliseconds kSnackBarFor{4000};

    // `user` is the signed-in user (its name for the hint, its default bot name). The bloc is the
    // dialog's own; its states drive the ports.
    JoinUpcomingContent(CalendarMeetingPtr meeting, std::optional<UserDo> user, std::unique_ptr<ProfileBloc> bloc,
                        JoinUpcomingPorts ports, QObject *parent = nullptr);
    ~JoinUpcomingContent() override;

    // The meeting's own bot name, else the user's default bot name, else empty.
    static QString initialBotName(const CalendarMeetingDo *meeting, const std::optional<UserDo> &user);
    // "Leave blank to use “<name>'s CoS”" (typographic quotes, plain apostrophe).
    static QString blankNameHintFor(const std::optional<QString> &userName);

    QString title() const;
    QString botName() const { return m_botName; }
    void setBotName(const QString &name);
    bool joinSeries() const { return m_joinSeries; }
    void setJoinSeries(bool on);
    QString blankNameHint() const { return m_hint; }

    // What "Done" sends: the meeting's id (empty when absent), the series flag, the trimmed name
    // (absent when blank).
    UpdateSchedulingRequest request() const;
    // Sends request() through the bloc; every press sends again, no busy state.
    Q_INVOKABLE void done();

    ProfileBloc &bloc() { return *m_bloc; }
    void setPorts(JoinUpcomingPorts ports) { m_ports = std::move(ports); }

signals:
    void botNameChanged();
    void joinSeriesChanged();

private:
    void onBlocState();

    CalendarMeetingPtr m_meeting;
    std::unique_ptr<ProfileBloc> m_bloc;
    JoinUpcomingPorts m_ports;
    QString m_botName;
    bool m_joinSeries = false;
    QString m_hint;
};

// Opens the dialog in the platform sheet over the engine's window; true when the settings were
// saved, false when it was dismissed.
QCoro::Task<bool> showJoinUpcomingDialog(engine::Engine &engine, CalendarMeetingPtr meeting);

} // namespace mirel
