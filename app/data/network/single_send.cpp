#include "data/network/single_send.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <cstring>

namespace mirel {

namespace {

// A body that can be read once: sequential, and reset() refuses.
class ReadOnceBody final : public QIODevice {
public:
    ReadOnceBody(QByteArray bytes, QObject *parent) : QIODevice(parent), m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_pos + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_pos >= m_bytes.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_bytes.size() - m_pos);
        if (n <= 0)
            return -1; // end of the body
        std::memcpy(data, m_bytes.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_pos = 0;
};

QByteArray quoted(QString text)
{
    text.replace(QLatin1Char('"'), QLatin1String("%22")).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return text.toUtf8();
}

} // namespace

QNetworkReply *sendSingle(QNetworkAccessManager &network, QNetworkRequest request, const QByteArray &verb,
                          const QByteArray &body)
{
    // Unbuffered, so that Qt reads the device itself; with the length given, because Qt buffers
    // (and so could rewind) a sequential body of unknown length.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto *device = new ReadOnceBody(body, nullptr);
    QNetworkReply *reply = network.sendCustomRequest(request, verb, device);
    device->setParent(reply);
    return reply;
}

bool closedBeforeAnswer(const QNetworkReply &reply)
{
    return reply.error() == QNetworkReply::ContentReSendError
        && !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

EncodedForm encodeFormData(const QList<FormPart> &parts)
{
    QByteArray random(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    const QByteArray boundary = "mirel-" + random.toHex();

    EncodedForm form;
    form.contentType = "multipart/form-data; boundary=\"" + boundary + '"';
    // One allocation for the whole body: a file part can be tens of megabytes, and growing the
    // body (or building a part's text apart first) would hold it in memory two or three times.
    qsizetype size = boundary.size() + 8;
    for (const FormPart &part : parts)
        size += part.body.size() + boundary.size() + 3 * part.name.size() + 160
            + (part.fileName ? 3 * part.fileName->size() : 0) + (part.contentType ? part.contentType->size() : 0);
    form.body.reserve(size);
    for (const FormPart &part : parts) {
        form.body += "--" + boundary + "\r\n";
        form.body += "Content-Disposition: form-data; name=\"" + quoted(part.name) + '"';
        if (part.fileName)
            form.body += "; filename=\"" + quoted(*part.fileName) + '"';
        form.body += "\r\n";
        if (part.contentType) {
            QByteArray type = *part.contentType;
            type.replace('\r', "").replace('\n', "");
            form.body += "Content-Type: " + type + "\r\n";
        }
        form.body += "\r\n";
        form.body += part.body;
        form.body += "\r\n";
    }
    form.body += "--" + boundary + "--\r\n";
    return form;
}

} // namespace mirel
