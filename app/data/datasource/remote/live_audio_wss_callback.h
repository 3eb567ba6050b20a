#pragma once
// What the upload socket tells its owner (the recorder): the session opened, a message about a
// chunk arrived (its type and chunk id), something failed, the connection dropped, the service
// ended or cancelled the session. Called on the GUI thread, never after the socket is disposed.

#include <QString>

namespace mirel {

class ILiveAudioWssCallback {
public:
    virtual ~ILiveAudioWssCallback() = default;
    virtual void onSessionConnected() = 0;
    virtual void onSessionDataResponse(const QString &type, const QString &chunkId) = 0;
    virtual void onSessionError(const QString &message) = 0;
    virtual void onSessionDisconnected() = 0;
    virtual void onSessionEnded() = 0;
    virtual void onSessionCancelled() = 0;
    // The service refused the sign-in of the upload, also after a refresh: nothing is sent until
    // the token changes. The recorder tells the user; others may ignore it.
    virtual void onSessionRejected(const QString &message) { (void)message; }
};

} // namespace mirel
