#pragma once
// Input checks of the sign-in, registration and password screens and of the add-meeting-by-link
// dialog. None of them fails: they answer false, or the first failing password rule's message.

#include <QString>

#include <optional>

namespace mirel {

bool isValidEmail(const QString& text);
// The message of the first failing rule (length, upper case, lower case, digit, special
// character), or nullopt when every rule holds. The text is checked as given (not trimmed).
std::optional<QString> validatePassword(const QString& text);
bool isValidTeamsLink(const QString& text);
bool isValidZoomLink(const QString& text);
bool isValidGoogleLink(const QString& text);
bool isValidUrl(const QString& text);

}  // namespace mirel
