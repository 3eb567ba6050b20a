#pragma once
// The navigation functions screens call. Each takes the router first (the root navigator's
// router). Ids go into paths as one encoded segment each and texts into queries as encoded
// components, so the screen gets exactly the text it was given.

#include "ground/records/calendar_meeting_do.h"
#include "ground/records/more_item.h"
#include "presentation/navigation/app_router.h"

#include <optional>

namespace mirel {

// The name a space action has in the space route's last segment.
QString moreItemName(MoreItemEnum item);

// Paths built by the functions below (also used by deep links).
QString meetingDetailPath(const QString &meetingId);
QString spaceDetailsPath(const QString &spaceId, std::optional<MoreItemEnum> item = std::nullopt);
QString chatPath(const QString &chatId);
// "/spaces/space-add-meetings/<id>" and "/meetings/<id>/files".
QString spaceAddMeetingsPath(const QString &spaceId);
QString meetingFilesPath(const QString &meetingId);
QString profilePath(const std::optional<QString> &section = std::nullopt);
// "/verify-otp?email=<address>", with "&purpose=forgotPassword" for a password reset's code.
QString otpVerificationPath(const QString &email, bool forgotPassword = false);
// "/reset-password?email=<address>&token=<token>".
QString resetPasswordPath(const QString &email, const QString &token);

void navigateToDashboardScreen(AppRouter &router);
void navigateToProfileScreen(AppRouter &router);
void navigateToNotificationsScreen(AppRouter &router);
void navigateToAllUpcomingMeetingsScreen(AppRouter &router);
QCoro::Task<QVariant> navigateToAPIScreen(AppRouter &router);
QCoro::Task<QVariant> navigateToPreferenceSelectionScreen(AppRouter &router);
QCoro::Task<QVariant> navigateToRegistrationScreen(AppRouter &router);
QCoro::Task<QVariant> navigateToForgotPasswordScreen(AppRouter &router);
QCoro::Task<QVariant> navigateToNewDashboardScreen(AppRouter &router, const QString &meetingId);
QCoro::Task<QVariant> navigateToSpaceDetails(AppRouter &router, const QString &spaceId,
                                             std::optional<MoreItemEnum> moreItemEnum = std::nullopt);
// The add-meetings page of a space; answers the page's result when it closes.
QCoro::Task<QVariant> navigateToSpaceAddMeetings(AppRouter &router, const QString &spaceId);
QCoro::Task<QVariant> navigateToMeetingFiles(AppRouter &router, const QString &meetingId);
QCoro::Task<QVariant> navigateToOtpVerificationScreen(AppRouter &router, const QString &email);
QCoro::Task<QVariant> navigateToForgotPasswordOtpScreen(AppRouter &router, const QString &email);
QCoro::Task<QVariant> navigateToResetPasswordScreen(AppRouter &router, const QString &email, const QString &token);
void navigateToSignInScreen(AppRouter &router);
void navigateToAuthLandingScreen(AppRouter &router);
QCoro::Task<QVariant> navigateToMeetingDetailsScreen(AppRouter &router, CalendarMeetingPtr meeting);
QCoro::Task<QVariant> navigateToEditSpeakersScreen(AppRouter &router, const QString &meetingId);
QCoro::Task<QVariant> navigateToLiveMeetingSessionScreen(AppRouter &router);
QCoro::Task<QVariant> navigateToLiveCalendarScreen(AppRouter &router);
QCoro::Task<QVariant> navigateToPastMeetingScreen(AppRouter &router);
QCoro::Task<QVariant> navigateToAgendaTrackerScreen(AppRouter &router);
QCoro::Task<QVariant> navigateToTalkTimeBalanceScreen(AppRouter &router);
QCoro::Task<QVariant> navigateToNewVoiceRecorderScreen(AppRouter &router);
// The recorder sheet: modal, takes the height it needs, no dismissal by a tap outside, no drag,
// transparent background. Prints when it is built and when it closes.
QCoro::Task<> navigateToNewSessionScreen(AppRouter &router);

} // namespace mirel
