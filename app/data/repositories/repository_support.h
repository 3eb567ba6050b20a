#pragma once
// Small helpers shared by the repositories over the second REST client: unpacking a result into
// its value or a thrown ApiException, reading an answer with a reader that may throw, and the
// ids that may stand as one path segment.

#include "data/network/api_result.h"
#include "ground/utils/uri_components.h"

#include <QLatin1String>
#include <QString>

#include <exception>

namespace mirel::repo {

template <class T>
T valueOrThrow(const ApiResult<T> &result)
{
    if (const Failure *f = result.failure())
        throw f->exception;
    return result.success()->data;
}

// The answer read by `read`; a reader that throws gives UnknownException::unreadableAnswer, as the
// client's own decoding does.
template <class Read>
auto readOrThrow(const ApiResult<Json> &result, Read read) -> decltype(read(Json()))
{
    const Json &answer = valueOrThrow(result);
    try {
        return read(answer);
    } catch (const std::exception &e) {
        throw ApiException(UnknownException::unreadableAnswer(e));
    }
}

// An id that can stand as one path segment (the rule of uri_components.h, which the client
// enforces too); the repositories answer their own way for one that cannot.
inline bool usableSegment(const QString &id) { return isOnePathSegment(id); }

} // namespace mirel::repo
