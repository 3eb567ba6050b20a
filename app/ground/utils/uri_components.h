#pragma once
// Putting outside text into addresses: each value becomes exactly one path segment or one query
// component, whatever it holds.

#include <QString>

namespace mirel {

// Percent-encodes everything but unreserved characters; dots too. That does not keep "." and ".."
// from acting as path steps (the HTTP layer decodes "%2E", an unreserved character, back into a
// dot), so an id is checked with isOnePathSegment before it goes into an address.
QString encodePathSegment(const QString &value);
// True when `id` can stand as one path segment of an address: not empty, not "." and not "..".
// The clients refuse a request with any other id, and screens check it before they act.
bool isOnePathSegment(const QString &id);
// True when an encoded path (as a client is about to send it, before any "?") holds a step that
// is no segment of its own: "." or ".." in any encoding, or an empty segment between two others.
bool hasPathSteps(const QString &encodedPath);
// What the caller and the user are told when a request is refused for such an id.
QString unusableIdMessage();
// Percent-encodes everything but unreserved characters ("&", "=", "+", "#" and spaces included).
QString encodeQueryComponent(const QString &value);
// The form flavour of the above: the same, but a space becomes "+".
QString encodeFormComponent(const QString &value);

} // namespace mirel
