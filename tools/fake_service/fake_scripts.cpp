/*
 * Builds canned answers and installs them on a FakeService, so that a client can be run against
 * refusals, odd error bodies, unusual charsets and uploads. Some functions register a route
 * directly with service.on; others only return an Answer, which the caller registers or passes on,
 * for example as the `then` of unauthorizedOnce. Uploads take two steps: acceptMultipart gives a
 * fixed reply whatever the body holds, and multipartParts later splits a RecordedRequest into its
 * parts. No state is kept here between calls.
 */
#include "fake_scripts.h"

#include <QRegularExpression>
#include <QStringEncoder>
#include <nlohmann/json.hpp>

namespace mirel::fake {

void alwaysUnauthorized(FakeService &service, const QByteArray &method, const QString &path)
{
    service.on(method, path, Answer::failure(401, R"({"detail":"Not authenticated"})"));
}

void unauthorizedOnce(FakeService &service, const QByteArray &method, const QString &path, Answer then)
{
    Answer refusal = Answer::failure(401, R"({"detail":"Not authenticated"})");
    // Limits the refusal to one use. It is registered ahead of `then`, so the 401 comes first and
    // the retry meets `then`.
    refusal.times = 1;
    service.on(method, path, refusal);
    service.on(method, path, std::move(then));
}

Answer errorBody(int status, const char *key, const QString &text)
{
    nlohmann::ordered_json body{{key, text.toStdString()}};
    return Answer::failure(status, QByteArray::fromStdString(body.dump()));
}

// Gives "detail" as an array of objects instead of a string. Only the first entry carries
// `message`; the second is fixed, so a reader of the list has more than one entry to deal with.
Answer detailListBody(int status, const QString &message)
{
    nlohmann::ordered_json body{
        {"detail", nlohmann::ordered_json::array({{{"loc", {"body", "email"}}, {"msg", message.toStdString()},
                                                   {"type", "value_error"}},
                                                  {{"loc", {"body", "password"}}, {"msg", "field required"},
                                                   {"type", "value_error.missing"}}})}};
    return Answer::failure(status, QByteArray::fromStdString(body.dump()));
}

Answer textAnswer(const QByteArray &text, int status, const QByteArray &contentType)
{
    Answer a = Answer::json(text, status);
    a.contentType = contentType;
    return a;
}

Answer charsetAnswer(const QString &jsonText, const QByteArray &charset)
{
    QStringEncoder encoder(charset.constData());
    // A charset name the encoder doesn't know falls back to UTF-8 bytes, while the header still
    // carries the name asked for.
    Answer a = Answer::json(encoder.isValid() ? QByteArray(encoder.encode(jsonText)) : jsonText.toUtf8());
    a.contentType = "application/json; charset=" + charset;
    return a;
}

Answer malformedUtf8Answer(int status)
{
    // 0xC3 opens a two-byte sequence but 0x28 is no continuation byte, and 0xFF occurs nowhere in
    // UTF-8. The JSON around them is well formed, so only the decoding is put to the test.
    Answer a = Answer::json("{\"text\":\"caf\xc3\x28\xff\"}", status);
    a.contentType = "application/json; charset=utf-8";
    return a;
}

void acceptMultipart(FakeService &service, const QString &path)
{
    service.on("POST", path, Answer::json(R"({"received":true})"));
}

QList<MultipartPart> multipartParts(const RecordedRequest &request)
{
    QList<MultipartPart> parts;
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return parts;
    // An unquoted boundary is taken up to the end of the header, so it must be the last parameter.
    // A quoted one ends at its closing quote: "abc" with quotes has it at index 4, and mid(1, 3)
    // gives abc.
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const QByteArray delimiter = "--" + boundary;
    const QByteArray &body = request.body;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF
        // The CRLF before a delimiter belongs to the delimiter, not to the part's body. A part
        // with no delimiter after it is dropped.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray chunk = body.mid(pos, next - pos);
        const qsizetype split = chunk.indexOf("\r\n\r\n");
        MultipartPart part;
        const QByteArray head = split < 0 ? chunk : chunk.left(split);
        part.body = split < 0 ? QByteArray() : chunk.mid(split + 4);
        for (const QByteArray &line : head.split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.toLower().startsWith("content-disposition:")) {
                // The leading [; ] keeps this from matching inside filename="...", where an e
                // precedes name.
                static const QRegularExpression nameRe(QStringLiteral("[; ]name=\"([^\"]*)\""));
                static const QRegularExpression fileRe(QStringLiteral("filename=\"([^\"]*)\""));
                const QString text = QString::fromUtf8(l);
                if (auto m = nameRe.match(text); m.hasMatch())
                    part.name = m.captured(1).toUtf8();
                if (auto m = fileRe.match(text); m.hasMatch())
                    part.fileName = m.captured(1).toUtf8();
            } else if (l.toLower().startsWith("content-type:")) {
                part.contentType = l.mid(13).trimmed();
            }
        }
        parts.append(part);
        // Skips only the CRLF, leaving pos on the delimiter that the loop's first step jumps over.
        pos = next + 2;
    }
    return parts;
}

} // namespace mirel::fake
