/*
 * Finds a meeting's recording address in two stages, each a network call the coroutine awaits. The
 * first asks for a signed address and needs both a session id and an access token. If that stage
 * is skipped or gives nothing, the second reads the recording address out of the meeting's
 * transcript. An exception from the first stage is not caught here, so it ends the whole lookup
 * before the transcript is asked.
 */
#include "data/datasource/remote/recording_playback.h"

#include "ground/records/transcript_models.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <memory>
#include <qcoro/qcoronetworkreply.h>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcMirelPlayback, "mirel.playback")

namespace mirel {

namespace {
void say(const QString &line)
{
    qCInfo(lcMirelPlayback).noquote() << QStringLiteral("[audio playback] ") + line;
}

struct ReplyDeleter {
    void operator()(QNetworkReply *r) const
    {
        if (r)
            r->deleteLater();
    }
};

// The signed address for the session, or nothing to fall through to the transcript.
QCoro::Task<std::optional<QString>> signedAddress(ApiContext api, QString sessionId, QString accessToken)
{
    say(QStringLiteral("requesting signed URL via sessionId"));
    QNetworkAccessManager network;
    network.setStrictTransportSecurityEnabled(true);
    QNetworkRequest request(api.rest->configuration().apiUrl(QStringLiteral("/audio/stream-url/")
                                                             + RestCommon::encodeSegment(sessionId)));
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    request.setRawHeader("accept", "application/json");
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network.get(request));
    // The wait has no time limit (-1), so the coroutine stays suspended until the reply finishes,
    // either with an answer or with an error.
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));

    // A missing status means no HTTP answer arrived, and that throws. An answer with an error
    // status does not: a 404 returns nothing, so the caller goes on to the transcript.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw std::runtime_error("signed recording address request failed: " + reply->errorString().toStdString());
    const int code = status.toInt();
    say(QStringLiteral("sessionId signed URL status: %1").arg(code));
    if (code < 200 || code > 299)
        co_return std::nullopt;
    // Only 2xx bodies get this far. Valid JSON that is not an object, or that has a missing, null
    // or empty signed_url, counts as no address rather than as an error.
    const Json body = wire::parseJson(reply->readAll()); // a body that is not JSON fails the call
    if (!body.is_object())
        co_return std::nullopt;
    const auto it = body.find("signed_url");
    if (it == body.end() || it->is_null())
        co_return std::nullopt;
    const QString address = wire::jsonTextForm(*it);
    if (address.isEmpty())
        co_return std::nullopt;
    say(QStringLiteral("resolve via sessionId signed URL"));
    co_return address;
}
} // namespace

QCoro::Task<std::optional<QString>> resolveRecordingUrl(ApiContext api, QString meetingId,
                                                        std::optional<QString> sessionId)
{
    // Checked before any request is sent, even when a session id is given. The comparison is
    // case-sensitive.
    if (meetingId.isEmpty() || meetingId == QLatin1String("Unknown")) {
        say(QStringLiteral("resolve: invalid meetingId"));
        co_return std::nullopt;
    }
    say(QStringLiteral("resolve start: meetingId=") + meetingId + QStringLiteral(", sessionId=")
        + sessionId.value_or(QStringLiteral("null")) + QStringLiteral(", useLegacyFallback=false"));

    const auto token = api.tokens().token();
    // No stored token and a stored token without an access token both become an empty string,
    // which skips only the signed address stage.
    const QString accessToken = token && token->accessToken ? *token->accessToken : QString();
    if (sessionId && !sessionId->isEmpty() && !accessToken.isEmpty()) {
        if (auto address = co_await signedAddress(api, *sessionId, accessToken))
            co_return address;
    }

    RestCallRequest request{{{"meeting_id", meetingId}}};

    const RestCallback answer =
        co_await sendRequest(api, URLCommon::URL_MEETING_TRANSCRIPT, std::move(request));
    if (answer.success && !answer.data.is_null()) {
        // A transcript that cannot be read leaves page empty, so it ends in the same "missing or
        // parse failed" result as a failed request or an empty recording address.
        const auto page = wire::tryRead([&] { return PastTranscriptData::fromJson(answer.data); });
        if (page && page->recordingUrl && !page->recordingUrl->isEmpty()) {
            say(QStringLiteral("resolve via transcript.recording_url"));
            co_return page->recordingUrl;
        }
    }
    say(QStringLiteral("transcript.recording_url missing or parse failed"));
    say(QStringLiteral("skipping legacy fallback by configuration"));
    co_return std::nullopt;
}

} // namespace mirel
