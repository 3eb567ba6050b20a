#pragma once
// Small scripting helpers over FakeService::on() for the REST client tests: refusals, error
// bodies, text and charset answers, malformed UTF-8, and reading multipart uploads back.

#include "fake_service.h"

#include <QString>
#include <optional>

namespace mirel::fake {

// Every request on the route is answered 401 {"detail":"Not authenticated"}.
void alwaysUnauthorized(FakeService &service, const QByteArray &method, const QString &path);
// The first request is answered 401, every later one with `then`.
void unauthorizedOnce(FakeService &service, const QByteArray &method, const QString &path, Answer then);

// A JSON error answer whose object carries `text` under `key` ("detail", "message", "error").
Answer errorBody(int status, const char *key, const QString &text);
// A validation refusal whose "detail" is a list of {"loc", "msg", "type"} objects, the first
// carrying `message`.
Answer detailListBody(int status, const QString &message);
// A plain-text answer.
Answer textAnswer(const QByteArray &text, int status = 200, const QByteArray &contentType = "text/plain; charset=utf-8");
// `jsonText` encoded in `charset` and announced in the content type.
Answer charsetAnswer(const QString &jsonText, const QByteArray &charset);
// A JSON answer that claims UTF-8 but carries bytes that are not.
Answer malformedUtf8Answer(int status = 200);

// One part of a multipart/form-data body.
struct MultipartPart {
    QByteArray name;
    std::optional<QByteArray> fileName;
    QByteArray contentType;
    QByteArray body;
};
// Accepts multipart uploads on `path` with {"received":true}; read the parts with multipartParts().
void acceptMultipart(FakeService &service, const QString &path);
// The parts of a recorded multipart request, in order; empty when it is not multipart.
QList<MultipartPart> multipartParts(const RecordedRequest &request);

} // namespace mirel::fake
