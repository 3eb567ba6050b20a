/*
 * Turns screen changes into calls on the AppRouter. The path functions build route locations and
 * do all the encoding, and the navigate functions hand those locations, or a page name with
 * arguments, to the router. Deep links use the same path functions, so a link and a button lead to
 * the same location. Functions that return a task pass on what the router gives, so a caller can
 * wait for the page's result; the void ones offer nothing to wait for. No state is kept here.
 */
#include "presentation/navigation/navigation.h"

#include "ground/utils/uri_components.h"

#include <QDebug>

namespace mirel {

QString moreItemName(MoreItemEnum item) { return wire::enumName(item); }

// An id holding a slash stays one segment: "a/b" gives "/meetings/a%2Fb".
QString meetingDetailPath(const QString &meetingId) { return QStringLiteral("/meetings/") + encodePathSegment(meetingId); }

// Space "7" without an item gives "/spaces/space-detail/7/:more/". Both values go into one arg
// call on purpose: an encoded id can contain "%2", as in "a%2Fb", and a second chained arg call
// would take that for its placeholder.
QString spaceDetailsPath(const QString &spaceId, std::optional<MoreItemEnum> item)
{
    // Without an item the segment stays ":more", which names no item.
    return QStringLiteral("/spaces/space-detail/%1/%2/")
        .arg(encodePathSegment(spaceId), item ? moreItemName(*item) : QStringLiteral(":more"));
}

QString chatPath(const QString &chatId) { return QStringLiteral("/chat/") + encodePathSegment(chatId); }

// No section and an empty section both give the plain "/profile". Encoding keeps a section such as
// "a&b" from starting a second parameter.
QString profilePath(const std::optional<QString> &section)
{
    if (!section || section->isEmpty())
        return QStringLiteral("/profile");
    return QStringLiteral("/profile?section=") + encodeQueryComponent(*section);
}

void navigateToDashboardScreen(AppRouter &router) { router.go(QStringLiteral("/")); }
// Pushed: the page a user opens them from stays under them, for their back control.
void navigateToProfileScreen(AppRouter &router) { router.pushLocation(QStringLiteral("/profile")); }
void navigateToNotificationsScreen(AppRouter &router) { router.pushLocation(QStringLiteral("/notifications")); }
// The source in the query is fixed here, so callers cannot choose another.
void navigateToAllUpcomingMeetingsScreen(AppRouter &router)
{
    router.pushLocation(QStringLiteral("/all-upcoming-meetings?source=meetings"));
}

QCoro::Task<QVariant> navigateToAPIScreen(AppRouter &router) { return router.push(QStringLiteral("/dev/network")); }
QCoro::Task<QVariant> navigateToPreferenceSelectionScreen(AppRouter &router)
{
    return router.push(QStringLiteral("/onboarding/preferences"));
}
QCoro::Task<QVariant> navigateToRegistrationScreen(AppRouter &router) { return router.push(QStringLiteral("/register")); }
QCoro::Task<QVariant> navigateToForgotPasswordScreen(AppRouter &router)
{
    return router.push(QStringLiteral("/forgot-password"));
}

// Opens the meeting's detail path, whatever the name suggests: for "7" it pushes "/meetings/7".
QCoro::Task<QVariant> navigateToNewDashboardScreen(AppRouter &router, const QString &meetingId)
{
    return router.push(meetingDetailPath(meetingId));
}

QCoro::Task<QVariant> navigateToSpaceDetails(AppRouter &router, const QString &spaceId,
                                             std::optional<MoreItemEnum> moreItemEnum)
{
    return router.push(spaceDetailsPath(spaceId, moreItemEnum));
}

QString spaceAddMeetingsPath(const QString &spaceId)
{
    return QStringLiteral("/spaces/space-add-meetings/") + encodePathSegment(spaceId);
}

// The id is encoded once, inside meetingDetailPath; encoding the finished path again would turn
// its slashes and percent signs into text.
QString meetingFilesPath(const QString &meetingId)
{
    return meetingDetailPath(meetingId) + QStringLiteral("/files");
}

QCoro::Task<QVariant> navigateToSpaceAddMeetings(AppRouter &router, const QString &spaceId)
{
    return router.push(spaceAddMeetingsPath(spaceId));
}

QCoro::Task<QVariant> navigateToMeetingFiles(AppRouter &router, const QString &meetingId)
{
    return router.push(meetingFilesPath(meetingId));
}

// The address must be encoded, because a bare "+" in a query reads as a space. The purpose is
// added only for a password reset; otherwise the parameter is absent, not empty.
QString otpVerificationPath(const QString &email, bool forgotPassword)
{
    QString path = QStringLiteral("/verify-otp?email=") + encodeQueryComponent(email);
    if (forgotPassword)
        path += QStringLiteral("&purpose=forgotPassword");
    return path;
}

// Address and token are encoded separately, so that an "&" or "=" inside either cannot be read as
// part of the query's structure.
QString resetPasswordPath(const QString &email, const QString &token)
{
    return QStringLiteral("/reset-password?email=") + encodeQueryComponent(email) + QStringLiteral("&token=") +
        encodeQueryComponent(token);
}

QCoro::Task<QVariant> navigateToOtpVerificationScreen(AppRouter &router, const QString &email)
{
    return router.push(otpVerificationPath(email));
}

// Leads to the same route as navigateToOtpVerificationScreen; only the purpose parameter tells the
// two uses apart.
QCoro::Task<QVariant> navigateToForgotPasswordOtpScreen(AppRouter &router, const QString &email)
{
    return router.push(otpVerificationPath(email, true));
}

QCoro::Task<QVariant> navigateToResetPasswordScreen(AppRouter &router, const QString &email, const QString &token)
{
    return router.push(resetPasswordPath(email, token));
}

// This and the next function use replaceTop where the others push, and return no task.
void navigateToSignInScreen(AppRouter &router) { router.replaceTop(QStringLiteral("/login")); }
void navigateToAuthLandingScreen(AppRouter &router) { router.replaceTop(QStringLiteral("/auth")); }

// Without a meeting the page is still pushed, with no arguments. With one, a missing id or summary
// becomes an empty text, and the meeting object itself travels beside the arguments.
QCoro::Task<QVariant> navigateToMeetingDetailsScreen(AppRouter &router, CalendarMeetingPtr meeting)
{
    QVariantMap arguments;
    if (meeting) {
        arguments.insert(QStringLiteral("meetingId"), meeting->id.value_or(QString()));
        arguments.insert(QStringLiteral("title"), meeting->summary.value_or(QString()));
    }
    return router.pushPage(QStringLiteral("MeetingDetailsScreen"), arguments, std::any(meeting));
}

// The id is passed as a page argument, not inside a path, so it is not encoded.
QCoro::Task<QVariant> navigateToEditSpeakersScreen(AppRouter &router, const QString &meetingId)
{
    return router.pushPage(QStringLiteral("EditSpeakersScreen"), {{QStringLiteral("meetingId"), meetingId}});
}

// This page and those that follow are pushed by page name and take no arguments; they have no
// route location here.
QCoro::Task<QVariant> navigateToLiveMeetingSessionScreen(AppRouter &router)
{
    return router.pushPage(QStringLiteral("LiveMeetingScreen"));
}
QCoro::Task<QVariant> navigateToLiveCalendarScreen(AppRouter &router)
{
    return router.pushPage(QStringLiteral("LiveCalendarScreen"));
}
QCoro::Task<QVariant> navigateToPastMeetingScreen(AppRouter &router)
{
    return router.pushPage(QStringLiteral("PastMeetingScreen"));
}
QCoro::Task<QVariant> navigateToAgendaTrackerScreen(AppRouter &router)
{
    return router.pushPage(QStringLiteral("AgendaTrackerScreen"));
}
QCoro::Task<QVariant> navigateToTalkTimeBalanceScreen(AppRouter &router)
{
    return router.pushPage(QStringLiteral("TalkTimeBalanceScreen"));
}
QCoro::Task<QVariant> navigateToNewVoiceRecorderScreen(AppRouter &router)
{
    return router.pushPage(QStringLiteral("VoiceNoteScreen"));
}

namespace {
QCoro::Task<QVariant> openRecorderSheet(AppRouter &router)
{
    AppRouter::SheetOptions options;
    options.scrollControlled = true;
    // With dismissal and dragging both off, neither a tap outside nor a swipe ends the wait in
    // navigateToNewSessionScreen.
    options.dismissible = false;
    options.draggable = false;
    options.transparentBackground = true;
    return router.showModalBottomSheet(QStringLiteral("VoiceNoteRecorderSheet"),
                                       {{QStringLiteral("constructionValues"), QVariantList{false, false, true}}}, options);
}
} // namespace

// Finishes only after the sheet's task does, and drops the sheet's result. The router is not used
// after the wait, so only the log line depends on coming back.
QCoro::Task<> navigateToNewSessionScreen(AppRouter &router)
{
    qDebug().noquote() << QString::fromUtf8("🏗️ VoiceNoteRecorderSheet builder called");
    co_await openRecorderSheet(router);
    qDebug().noquote() << QString::fromUtf8("✅ Bottom sheet closed");
}

} // namespace mirel
