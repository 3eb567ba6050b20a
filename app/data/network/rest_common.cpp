/*
 * Carries one call from endpoint and parameters to a RestCallback: ids are checked, an expired
 * token is refreshed, address, headers and body are built, and attempts are sent until one brings
 * a decodable answer or the budget is used up. The address text is also the cache key, so storing
 * and reading depend on building it the same way. Token store and refresh flag are shared by calls
 * that run interleaved on one event loop. A coroutine may outlive the client, which is why members
 * are used after a wait only once the life guard has been checked.
 */
#include "data/network/rest_common.h"

#include "data/network/network_traffic.h"
#include "data/network/single_send.h"
#include "engine/async.h"
#include "ground/records/auth_models.h"
#include "ground/utils/network_log.h"
#include "ground/utils/uri_components.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <QFileInfo>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

namespace mirel {

namespace {
// Deletes through the event loop, because a coroutine can be resumed from one of the reply's own
// signals, where a plain delete would destroy the sender while it is still emitting.
struct ReplyDeleter {
    void operator()(QNetworkReply *r) const
    {
        if (r)
            r->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// A missing key, a null, a number or a value that is no object all give nothing instead of a JSON
// exception. An empty string is still returned as a value, so callers that need text must test for
// it.
std::optional<QString> stringMember(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QString formEncode(const QString &value)
{
    // The space is exempted from percent encoding and replaced afterwards. A real plus has become
    // %2B by then, so the two stay apart: "a+b c" gives "a%2Bb+c".
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral(" ")).replace(' ', '+'));
}

void parseInto(RestCallback &cb, const QString &text)
{
    // With exceptions switched off, a parse error yields a discarded value. An empty body takes
    // that path too and ends as empty text, while the body "null" is valid JSON and ends as a null
    // value.
    Json value = Json::parse(text.toStdString(), nullptr, false);
    if (value.is_discarded()) {
        cb.data = text.toStdString();
        cb.dataIsText = true;
    } else {
        cb.data = std::move(value);
        cb.dataIsText = false;
    }
}
} // namespace

std::optional<QString> decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    QByteArray charset;
    const auto params = contentType.split(';');
    // Starts at 1 because element 0 is the media type. For text/html; Charset="UTF-8" the name
    // matches in any case, the 8 characters up to the equals sign are cut, and the quotes are
    // stripped, leaving UTF-8.
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray p = params[i].trimmed();
        if (p.toLower().startsWith("charset=")) {
            charset = p.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    const QByteArray mime = params.value(0).trimmed().toLower();
    if (charset.isEmpty())
        charset = mime == "application/json" ? QByteArray("utf-8") : QByteArray("iso-8859-1");
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return QString::fromLatin1(body);
    // The QString type is needed: decode() returns a lazy object, and the error flag is set only
    // when that is converted. With auto, hasError() would be asked too early.
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// ---- ApiCacheService ----

void ApiCacheService::saveTocCache(const QString &key, const QByteArray &body)
{
    qCInfo(lcMirelNetwork).noquote() << QStringLiteral(">>>>>>>>>> ApiCacheService saveTocCache ") + key;
    saveDataWithCache(key, body);
}

void ApiCacheService::saveDataWithCache(const QString &key, const QByteArray &bytes)
{
    if (!m_cache.put(key, bytes))
        qCWarning(lcMirelNetwork).noquote() << "response cache write failed for" << key;
}

// A miss is reported as the kNoCache text rather than as an empty string; readFromCache must
// compare against it before it parses.
QString ApiCacheService::getDataFromCache(const QString &key)
{
    const auto bytes = m_cache.get(key);
    if (!bytes)
        return QString::fromLatin1(kNoCache);
    return QString::fromUtf8(*bytes);
}

RestCallback ApiCacheService::readFromCache(const QString &key)
{
    qCInfo(lcMirelNetwork).noquote() << QStringLiteral(">>>>>>>>>> ApiCacheService readFromCache ") + key;
    const QString text = getDataFromCache(key);
    if (text == QLatin1String(kNoCache)) {
        qCInfo(lcMirelNetwork).noquote() << QStringLiteral(">>>>>>>>>> ApiCacheService readFromCache ") + text;
        return RestCallback{false, Json(kNoCache), -1, true};
    }
    Json value = Json::parse(text.toStdString(), nullptr, false);
    if (value.is_discarded())
        throw std::runtime_error("cached answer is not valid JSON: " + key.toStdString());
    qCDebug(lcMirelNetworkBody).noquote() << QStringLiteral(">>>>>>>>>> ApiCacheService readFromCache ") + bodyForLog(value, false);
    // Only the body bytes are stored, not the status, so a hit is reported as 200 whichever 2xx
    // code it first came with.
    return RestCallback{true, std::move(value), 200, false};
}

// ---- RestCommon ----

RestCommon::RestCommon(AppConfiguration config, TokenStore &tokens, AppCacheManager &cache,
                       ConnectivityCheck &connectivity, const Clock &clock, RestTimings timings,
                       QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_tokens(tokens), m_cache(cache), m_cacheService(cache),
      m_connectivity(connectivity), m_clock(clock), m_timings(timings)
{
    // From here on, a host that has sent a Strict-Transport-Security header is addressed over
    // https by this manager, even if a later address says http.
    m_network.setStrictTransportSecurityEnabled(true);
}

QString RestCommon::encodeSegment(const QString &value) { return encodePathSegment(value); }

RestCallback RestCommon::refusedForId()
{
    return RestCallback{false, Json(unusableIdMessage().toStdString()), kRefusedUnsent, true};
}

QString RestCommon::encodeQueryComponent(const QString &value) { return mirel::encodeQueryComponent(value); }

QString RestCommon::getFinalURL(URLCommon endpoint, const Params &pathVar) const
{
    QString path = endpointPath(endpoint);
    // Variables are matched by name, so their order does not matter: "/meetings/{id}" with id "42"
    // becomes "/meetings/42". A name the path does not hold is ignored, and a placeholder without
    // a value stays in the text.
    for (const auto &[key, value] : pathVar) {
        const QString placeholder = QLatin1Char('{') + key + QLatin1Char('}');
        const qsizetype at = path.indexOf(placeholder);
        if (at >= 0)
            path.replace(at, placeholder.size(), encodeSegment(value));
    }
    return path;
}

QUrl RestCommon::finalUrl(URLCommon endpoint, const Params &pathVar, const Params &queryParams) const
{
    QString path = getFinalURL(endpoint, pathVar);
    // Placeholders left unfilled still have their braces, which the strict parse below does not
    // accept in an address.
    path.replace(QLatin1Char('{'), QLatin1String("%7B")).replace(QLatin1Char('}'), QLatin1String("%7D"));
    QString query;
    for (const auto &[key, value] : queryParams) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += formEncode(key) + QLatin1Char('=') + formEncode(value);
    }
    QByteArray text = m_config.apiRoot.toEncoded();
    // Endpoint paths bring their own leading slash, so the root must not end in one, or the joined
    // address would hold "//".
    while (text.endsWith('/'))
        text.chop(1);
    text += path.toLatin1();
    if (!queryParams.isEmpty())
        text += '?' + query.toLatin1();
    // Parsed from encoded text so that the escapes made above are kept as they are; a %2B and a
    // plus in the query mean different things.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

Headers RestCommon::getHeaders(URLCommon endpoint) const
{
    Headers headers{{"accept", "application/json"}, {"Content-Type", "application/json"}};
    // Without a stored token the header is left out and the request goes out unsigned, leaving the
    // refusal to the service.
    if (requiresAuth(endpoint)) {
        if (const auto token = m_tokens.token())
            headers.append({"Authorization", "Bearer " + token->accessToken.value_or(QString()).toUtf8()});
    }
    return headers;
}

// A missing token or expiry counts as expired as well. That is cheap when there is no refresh
// token either, since callRefreshAuthToken then returns at once.
bool RestCommon::isTokenExpired() const
{
    const auto token = m_tokens.token();
    if (!token || !token->accessTokenExpiresAt)
        return true;
    // The token record's own reading: no zone designator means UTC, "Z" or an offset is kept.
    const AppToken record{.accessTokenExpiresAt = token->accessTokenExpiresAt};
    if (!record.accessTokenExpiry()) {
        // An expiry that cannot be read is treated as passed: the token gets refreshed.
        qCWarning(lcMirelNetwork) << "stored token expiry is not a valid date; refreshing";
        return true;
    }
    return record.isAccessTokenExpired(m_clock.now());
}

// The caller is not told how the refresh ended. It has to read the token store again, and an
// exception reaches only the call that sent the refresh; those that waited simply continue.
QCoro::Task<> RestCommon::callRefreshAuthToken()
{
    auto alive = lifeGuard(this);
    // There is no co_await between this check and setting the flag, so two callers on one thread
    // cannot both start a refresh.
    if (m_refreshing) {
        co_await qCoro(this, &RestCommon::refreshFinished);
        co_return;
    }
    const auto token = m_tokens.token();
    if (!token || !token->refreshToken || token->refreshToken->isEmpty())
        co_return;
    m_refreshing = true;
    Json body = Json::object();
    body["refresh_token"] = token->refreshToken->toStdString();
    RestCallback answer;
    std::exception_ptr failure;
    try {
        // This goes back through request(), so the refresh endpoint must not be one that requires
        // auth: with an expired token it would come here again and wait for a signal that only
        // this call can send.
        answer = co_await request(URLCommon::URL_AUTH_REFRESH, Params(), Params(), std::move(body));
    } catch (...) {
        // The exception is held back until the flag is cleared and the signal sent. If it left
        // directly, later callers would find m_refreshing set and wait for good.
        failure = std::current_exception();
    }
    if (failure) {
        if (alive) {
            m_refreshing = false;
            emit refreshFinished();
        }
        std::rethrow_exception(failure);
    }
    if (!alive)
        co_return;
    // Only a 401 means the session is over. A 500 or no answer at all (-1) leaves the stored
    // tokens alone and does not call the handler, so a later call can try again.
    if (answer.success) {
        if (!saveTokenData(answer))
            qCWarning(lcMirelNetwork) << "the refresh answer carried no access token; the stored tokens are kept";
    } else if (answer.statusCode == 401 && m_sessionExpired)
        m_sessionExpired();
    // The order matters: tokens are saved first, as woken callers sign with them, and the flag
    // falls before the signal, so that a woken caller can start a refresh of its own.
    m_refreshing = false;
    emit refreshFinished();
}

bool RestCommon::saveTokenData(const RestCallback &answer)
{
    if (!answer.success)
        return false;
    const Json &d = answer.data;
    // Whatever else a 2xx answer holds, without a new access token it is no refresh: storing it
    // would sign the next requests with an empty bearer.
    const auto accessToken = stringMember(d, "access_token");
    if (!accessToken || accessToken->isEmpty())
        return false;
    // Read before saveToken() replaces the record, because the bot name and possibly the refresh
    // token have to be carried over from it.
    const auto stored = m_tokens.token();
    StoredToken token;
    token.accessToken = accessToken;
    token.refreshToken = stringMember(d, "refresh_token");
    token.tokenType = stringMember(d, "token_type");
    token.accessTokenExpiresAt = stringMember(d, "access_token_expires_at");
    token.refreshTokenExpiresAt = stringMember(d, "refresh_token_expires_at");
    token.userId = stringMember(d, "user_id");
    if (stored) {
        token.defaultBotName = stored->defaultBotName;
        // A service that does not rotate may leave the refresh token out: keep the one we have.
        if (!token.refreshToken) {
            // The old expiry is taken over only together with the old refresh token. A new refresh
            // token that came without an expiry must not inherit the date of its predecessor.
            token.refreshToken = stored->refreshToken;
            if (!token.refreshTokenExpiresAt)
                token.refreshTokenExpiresAt = stored->refreshTokenExpiresAt;
        }
    }
    m_tokens.saveToken(token);
    return true;
}

// Only the first kind reported is looked at, and an empty list counts as online, so an unknown
// state lets the request try.
bool RestCommon::isInternetAvailable() const
{
    const auto kinds = m_connectivity.connectionKinds();
    return kinds.isEmpty() || kinds.first() != ConnectionKind::none;
}

// Makes a single attempt and reports failure in the Attempt instead of throwing. An HTTP error
// status still counts as answered; what to repeat is decided in request().
QCoro::Task<RestCommon::Attempt> RestCommon::sendOnce(const QByteArray &verb, QUrl url, Headers headers,
                                                      std::optional<QByteArray> body)
{
    QNetworkRequest req(url);
    for (const auto &[name, value] : headers)
        req.setRawHeader(name, value);
    ReplyPtr reply;
    if (verb == "GET")
        reply.reset(m_network.get(req));
    else
        reply.reset(sendSingle(m_network, req, verb, body.value_or(QByteArray())));

    bool timedOut = false;
    int sends = 0;
    QTimer deadline;
    deadline.setSingleShot(true);
    QNetworkReply *raw = reply.get();
    // abort() finishes the reply, which ends the wait below. The flag tells this abort apart from
    // other errors, and the timer is not restarted by incoming data, so a slow but steady download
    // is cut off too.
    QObject::connect(&deadline, &QTimer::timeout, raw, [&timedOut, raw] {
        timedOut = true;
        raw->abort();
    });
    const auto counting = QObject::connect(raw, &QNetworkReply::requestSent, raw, [&sends] { ++sends; });
    deadline.start(m_timings.attemptDeadline);
    if (!raw->isFinished())
        co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
    deadline.stop();
    // The reply outlives this frame until its deferred deletion, while the slot holds a reference
    // to the local counter, so it is disconnected before the frame ends.
    QObject::disconnect(counting);

    Attempt a;
    // A connection that fails before the request goes out counts zero sends. It is charged as one,
    // otherwise the loop in request() might not end.
    a.sends = std::max(1, sends);
    const int err = raw->error();
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Tested in this order because a timeout also leaves a network error. Qt's codes 1 to 99 are
    // connection errors, even if a status had arrived before the body broke off; a 404 has code
    // 203 and so falls through to the answered case.
    if (timedOut) {
        a.error = QStringLiteral("timed out");
    } else if (closedBeforeAnswer(*raw)) {
        a.error = QStringLiteral("connection closed before an answer");
    } else if ((err > 0 && err < 100) || !status.isValid()) {
        a.error = raw->errorString();
    } else {
        a.answered = true;
        a.status = status.toInt();
        a.body = raw->readAll();
        a.contentType = raw->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        if (a.contentType.isEmpty())
            a.contentType = raw->rawHeader("Content-Type");
    }
    co_return a;
}

QCoro::Task<RestCallback> RestCommon::request(URLCommon endpoint, Params pathVar, Params queryParams,
                                              std::optional<Json> requestDo)
{
    auto alive = lifeGuard(this);
    const EndpointInfo &info = endpointInfo(endpoint);
    // Every path value must stay one segment of its route: "", "." and ".." would address
    // another one (DELETE /meetings/{id} with "." is DELETE /meetings/). Refused unsent.
    const bool unusableId = std::any_of(pathVar.begin(), pathVar.end(),
                                        [](const auto &entry) { return !isOnePathSegment(entry.second); })
        || hasPathSteps(getFinalURL(endpoint, pathVar));
    if (unusableId) {
        qCInfo(lcMirelNetwork).noquote() << ">>API refused :: " + QString::fromLatin1(info.name.data(), qsizetype(info.name.size()))
                + ": an id that cannot be one path segment";
        co_return refusedForId();
    }
    // The outcome is not checked: after a failed refresh the request is still sent with what is
    // stored, and the service's answer is returned. The wait comes before getHeaders(), so that a
    // new token is the one used.
    if (info.requiresAuth && isTokenExpired()) {
        co_await callRefreshAuthToken();
        if (!alive)
            co_return RestCallback{};
    }

    const QUrl url = finalUrl(endpoint, pathVar, queryParams);
    // Parameter order is part of the key: page=1&limit=20 and limit=20&page=1 are two entries.
    const QString key = url.toString(QUrl::FullyEncoded);
    // Only GET answers are stored and served, and never those that carry credentials.
    const bool useCache = info.cacheable && info.requestType == RequestType::GET && !carriesCredentials(endpoint);

    // Offline, a call that may not use the cache is not stopped here; it goes through the attempts
    // and fails there.
    if (!isInternetAvailable() && useCache)
        co_return m_cacheService.readFromCache(key);

    const Headers headers = getHeaders(endpoint);
    const QByteArray verb = requestTypeName(info.requestType);
    std::optional<QByteArray> body;
    // POST and PUT always carry a body, the four bytes "null" if none was given. DELETE gets one
    // only when the caller passes it, and GET has none.
    if (info.requestType == RequestType::POST || info.requestType == RequestType::PUT)
        body = requestDo ? QByteArray::fromStdString(requestDo->dump()) : QByteArray("null");
    else if (info.requestType == RequestType::DELETE && requestDo)
        body = QByteArray::fromStdString(requestDo->dump());

    qCInfo(lcMirelNetwork).noquote() << ">>API URL :: RequestType." + QString::fromLatin1(verb) + ":: " + key;

    // Attempts are counted by what went out: a GET that Qt repeated on its own used two.
    std::optional<Attempt> answer;
    std::optional<QString> text;
    // Attempts follow each other without a pause, so at 15 seconds each, three that time out keep
    // the caller waiting about 45 seconds. Only a lost or undecodable answer leads to another
    // round; a 500 is an answer and ends the loop.
    for (int sent = 0; sent < m_timings.attempts;) {
        const QDateTime sentAt = m_clock.now();
        QElapsedTimer took;
        took.start();
        Attempt a = co_await sendOnce(verb, url, headers, body);
        if (!alive)
            co_return RestCallback{};
        NetworkTraffic::of(*this).record({sentAt, verb, key, a.answered ? a.status : -1, a.answered ? QString() : a.error,
                                          took.elapsed()});
        // With a budget of 3, a GET that went out twice leaves room for one more attempt, not two.
        sent += a.sends;
        if (!a.answered) {
            qCInfo(lcMirelNetwork).noquote() << ">>API attempt failed ::" << a.error;
            continue;
        }
        text = decodeBody(a.body, a.contentType);
        if (!text) {
            qCInfo(lcMirelNetwork) << ">>API attempt failed :: answer not decodable in its charset";
            continue;
        }
        answer = std::move(a);
        break;
    }
    // When every attempt failed, a cacheable GET falls back to its stored answer. Other calls get
    // status -1 with null data, whereas a cache miss has the same status but kNoCache as text.
    if (!answer) {
        if (useCache)
            co_return m_cacheService.readFromCache(key);
        co_return RestCallback{false, Json(), -1, false};
    }

    RestCallback cb;
    parseInto(cb, *text);
    cb.statusCode = answer->status;
    cb.success = answer->status >= 200 && answer->status <= 299;
    qCInfo(lcMirelNetwork).noquote() << ">>API Code :: " + QString::number(cb.statusCode);
    // The answers of these endpoints hold tokens, which must not reach the log.
    if (!carriesCredentials(endpoint))
        qCDebug(lcMirelNetworkBody).noquote() << ">>JSON response :: " + bodyForLog(cb.data, cb.dataIsText);
    // Failed answers are not stored, so an error page cannot replace a good entry under the same
    // key.
    if (useCache && cb.success)
        m_cacheService.saveTocCache(key, answer->body);
    co_return cb;
}

// The connection kinds only tell that there is a network, so an address is fetched as well. The
// status has to be exactly 200, and a probe cut off by the timer ends with an error and so gives
// false.
QCoro::Task<bool> RestCommon::isInternetAvailableAlsoCheckResponse()
{
    auto alive = lifeGuard(this);
    if (!isInternetAvailable())
        co_return false;
    QNetworkRequest req(m_config.onlineProbeUrl);
    ReplyPtr reply(m_network.get(req));
    QNetworkReply *raw = reply.get();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, raw, [raw] { raw->abort(); });
    deadline.start(m_timings.probeTimeout);
    if (!raw->isFinished())
        co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
    if (!alive)
        co_return false;
    co_return raw->error() == QNetworkReply::NoError
        && raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

// Bypasses request() because the body is a form, not JSON. It is sent once, with a limit of 3600 *
// 1000 ms, one hour, and each exception inside ends in the same kUploadVoiceError callback.
QCoro::Task<RestCallback> RestCommon::uploadAudioPrompt(QString filePath, QString expectedText)
{
    auto alive = lifeGuard(this);
    qCInfo(lcMirelNetwork) << ">>API uploadAudioPrompt";
    try {
        if (isTokenExpired()) {
            qCInfo(lcMirelNetwork) << ">>API Token expired";
            co_await callRefreshAuthToken();
            if (!alive)
                co_return RestCallback{false, Json(kUploadVoiceError), -1, true};
        }
        const QUrl url = m_config.apiUrl(QStringLiteral("/auth/verify-voice"));
        qCInfo(lcMirelNetwork).noquote() << ">>API URL :: RequestType.POST:: " + url.toString(QUrl::FullyEncoded);
        // Read after the refresh to get the new token. Unlike in getHeaders(), a missing one ends
        // the call before the file is opened.
        const auto token = m_tokens.token();
        if (!token || !token->accessToken)
            throw std::runtime_error("no access token stored");
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + filePath.toStdString());

        // The name sent is the part after the last slash: "/tmp/voice.m4a" gives "voice.m4a".
        // Without a slash lastIndexOf() is -1, the start becomes 0 and the whole text is used.
        const EncodedForm form = encodeFormData({
            FormPart{QStringLiteral("expected_text"), std::nullopt, std::nullopt, expectedText.toUtf8()},
            FormPart{QStringLiteral("audio_file"), filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1),
                     QByteArray("audio/m4a"), file.readAll()},
        });
        QNetworkRequest req(url);
        req.setRawHeader("Authorization", "Bearer " + token->accessToken->toUtf8());
        // Type and body come from the same encoding and have to stay a pair.
        req.setRawHeader("Content-Type", form.contentType);
        const QDateTime sentAt = m_clock.now();
        QElapsedTimer took;
        took.start();
        ReplyPtr reply(sendSingle(m_network, req, "POST", form.body));
        QNetworkReply *raw = reply.get();
        bool timedOut = false;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, raw, [&timedOut, raw] {
            timedOut = true;
            raw->abort();
        });
        deadline.start(m_timings.uploadTimeout);
        if (!raw->isFinished())
            co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
        if (!alive)
            co_return RestCallback{false, Json(kUploadVoiceError), -1, true};
        const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // The same rule as in sendOnce: a 401 is an answer and keeps its status, a broken
        // connection is not.
        const bool answered = !timedOut && status.isValid() && !(raw->error() > 0 && raw->error() < 100);
        // Recorded before the throw below, so that failed uploads are listed too.
        NetworkTraffic::of(*this).record({sentAt, "POST", url.toString(QUrl::FullyEncoded), answered ? status.toInt() : -1,
                                          answered ? QString() : timedOut ? QStringLiteral("timed out") : raw->errorString(),
                                          took.elapsed()});
        if (!answered)
            throw std::runtime_error(timedOut ? "timed out" : raw->errorString().toStdString());
        const Json data = Json::parse(raw->readAll().toStdString()); // throws on a body that is not JSON
        qCInfo(lcMirelNetwork).noquote() << ">>API Code :: " + QString::number(status.toInt());
        co_return RestCallback{status.toInt() >= 200 && status.toInt() <= 299, data, status.toInt(), false};
    } catch (const std::exception &e) {
        qCInfo(lcMirelNetwork).noquote() << QStringLiteral(">>API upload Exception :: ") + QString::fromUtf8(e.what());
        co_return RestCallback{false, Json(kUploadVoiceError), -1, true};
    }
}

// ---- path builders ----

QString RestCommon::fetchFilesBySpaceId(const QString &spaceId)
{
    return QStringLiteral("documents/space/") + encodeSegment(spaceId);
}
QString RestCommon::fetchSpaceBySpaceId(const QString &spaceId)
{
    return QStringLiteral("/spaces/") + encodeSegment(spaceId);
}
QString RestCommon::overviewUrl(const QString &spaceId)
{
    return QStringLiteral("/spaces/") + encodeSegment(spaceId) + QStringLiteral("/overview");
}
QString RestCommon::spaceMeetingsUrl(const QString &spaceId)
{
    return QStringLiteral("/spaces/") + encodeSegment(spaceId) + QStringLiteral("/meetings");
}
QString RestCommon::fetchRecentMeetingFromSpace(const QString &spaceId, int page)
{
    // The number is filled in before the id is appended. In the other order, an escape such as %1F
    // in the id would be taken for the place marker %1.
    return QStringLiteral("/meetings/recent?page=%1&limit=20&space_id=").arg(page) + encodeQueryComponent(spaceId);
}
QString RestCommon::fetchChats(ChatType type, const QString &id)
{
    // Tested first, as an empty id would otherwise produce a filter without a value.
    if (id.isEmpty())
        return QStringLiteral("/chat/");
    switch (type) {
    case ChatType::space: return QStringLiteral("/chat/?space_id=") + encodeQueryComponent(id);
    case ChatType::meeting: return QStringLiteral("/chat/?meeting_id=") + encodeQueryComponent(id);
    default: return QStringLiteral("/chat/");
    }
}

} // namespace mirel
