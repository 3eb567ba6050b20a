#pragma once
// Sharing a meeting: the share id and server message read from the share-link answer, the text
// that is shared ("Title\nTLDR: ...\n<address>"), and the whole flow over the REST layer and
// NativeShare (on this desktop there is no share sheet: the text goes to the clipboard and the
// toast says "Share link copied").

#include "data/datasource/remote/meeting_api.h"
#include "ground/utils/native_share.h"

#include <QString>

#include <functional>
#include <optional>

namespace mirel {

namespace share {

// Every run of white space, line breaks included, becomes one blank; the ends are trimmed.
QString singleLine(const QString &text);
// The share id of a success body (a map, or text holding JSON or a "share_id": "..." pair).
std::optional<QString> shareIdFromBody(const Json &body);
// The message of a failure body ("message", "detail", "error", "status"; a list's first "msg").
std::optional<QString> serverMessageFromBody(const Json &body);
// "Title\n<address>" or "Title\nTLDR: <tldr>\n<address>"; a blank title shares as "Meeting".
QString composeShareText(const QString &title, const std::optional<QString> &tldr, const QString &address);

} // namespace share

struct ShareMeetingPorts {
    ApiContext api;
    QString shareHost;                         // for buildShareUrl
    NativeShare::ShareSheet sheet;             // none on Linux
    std::function<void(const QString &)> toast;
    std::function<bool()> mounted;             // the screen is still shown
};

QCoro::Task<> performShareExternally(ShareMeetingPorts ports, QString meetingId, QString title, std::optional<QString> tldr);

// A note's title from its text: blanks collapsed and trimmed, "Add a note" when empty, at most
// 80 UTF-16 units cut on a code-point boundary (an emoji is never split).
QString deriveNoteTitle(const QString &text);

} // namespace mirel
