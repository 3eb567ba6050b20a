#pragma once
// Sending a request so that one send reaches the service at most once.
//
// Qt's HTTP/1 stack sends a request a second time on its own when the connection closes before
// any answer byte arrived: once per connection channel, until that channel completes an answer
// again. This happens on a fresh connection as well as on a kept-alive one, and for POST too, so
// a client that retries would deliver a request one time more than it allows (a second meeting,
// a recording ended twice). A new connection or "Connection: close" does not stop it.
//
// What Qt cannot do is send a body it cannot rewind: the request is then failed with
// QNetworkReply::ContentReSendError instead. sendSingle() hands Qt the body as a device that can
// be read once (with its length given, so that Qt does not buffer it), which makes every
// request other than GET reach the service at most once per send. A GET carries no body, so Qt
// may still repeat it once; it changes nothing on the service, and RestCommon counts each time it
// went out (QNetworkReply::requestSent) against its attempts. A 307 or 308 redirect of a request
// sent this way, which would need the body again, is not followed: it comes back as the answer.

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace mirel {

// Sends `verb` with `body` (empty: no content, sent as "Content-Length: 0") read once.
QNetworkReply *sendSingle(QNetworkAccessManager &network, QNetworkRequest request, const QByteArray &verb,
                          const QByteArray &body);

// True when the reply failed because the connection closed before an answer and Qt could not
// send the request again: to callers, a closed connection.
bool closedBeforeAnswer(const QNetworkReply &reply);

// One part of a multipart/form-data body. Names and file names are quoted by the encoder
// ('"' becomes %22; CR and LF are dropped).
struct FormPart {
    QString name;
    std::optional<QString> fileName;
    std::optional<QByteArray> contentType;
    QByteArray body;
};

struct EncodedForm {
    QByteArray contentType; // multipart/form-data with its boundary
    QByteArray body;
};

// The parts in order under a random boundary, ready for sendSingle().
EncodedForm encodeFormData(const QList<FormPart> &parts);

} // namespace mirel
