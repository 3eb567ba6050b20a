#pragma once
// Putting outside text into addresses: each value becomes exactly one path segment or one query
// component, whatever it holds.

#include <QString>

namespace mirel {

// Percent-encodes everything but unreserved characters; dots too, so "." and ".." never act as
// path steps.
QString encodePathSegment(const QString &value);
// Percent-encodes everything but unreserved characters ("&", "=", "+", "#" and spaces included).
QString encodeQueryComponent(const QString &value);
// The form flavour of the above: the same, but a space becomes "+".
QString encodeFormComponent(const QString &value);

} // namespace mirel
