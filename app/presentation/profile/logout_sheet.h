#pragma once
// The logout confirmation sheet and the types the profile pages hand each other.

#include <QObject>
#include <QStringList>
#include <functional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
}

// The logout operation of the profile screen, given to the account deletion page.
using LogoutOperation = std::function<QCoro::Task<>(bool unscheduleBots)>;

// What the profile screen gives the meeting languages page: the current languages and what to do
// with a saved selection.
struct MeetingLanguagesArguments {
    QStringList currentLanguages;
    std::function<void(QStringList saved)> onSaved;
};

// The stop-bot choice under the logout sheet's text; false at first, toggled by the checkbox and
// by its row.
class LogoutChoice : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool stopBots READ stopBots NOTIFY stopBotsChanged)
public:
    using QObject::QObject;
    bool stopBots() const { return m_stopBots; }
    Q_INVOKABLE void toggle()
    {
        m_stopBots = !m_stopBots;
        emit stopBotsChanged();
    }
signals:
    void stopBotsChanged();
private:
    bool m_stopBots = false;
};

// The sheet: icon "logout.svg", "Are you sure you want to log out?", the text, the stop-bot row,
// "Logout" / "Not Yet". Answers (confirmed, stop my bot); a dismissed sheet is not confirmed.
QCoro::Task<std::pair<bool, bool>> askLogoutConfirmation(engine::Engine &engine);

inline constexpr const char *kLogoutTitle = "Are you sure you want to log out?";
inline constexpr const char *kLogoutText =
    "You'll be signed out of your account and will need to log in again to continue using Mirel";
inline constexpr const char *kStopBotsText = "Stop my bot from joining meetings";

} // namespace mirel
