// mirel-api: calls the service from a terminal the way the app does.
//
//   mirel-api <functionName> '<arguments as a JSON object>'
//   mirel-api --list                      the function names, one per line
//   mirel-api chatStream '{"chatType": "meeting|space|mirel", "threadId": ..., "query": ...,
//                          "meetingId"?: ..., "spaceId"?: ...}'
//                                         asks the chat and prints each event of the answer
//                                         stream as one JSON line as it arrives: {"answer": ...},
//                                         {"progress": ...}, {"actionable": [...]}, then
//                                         {"done": true} (exit 0) or {"error": "..."} (exit 1)
//
// The API root comes from MIREL_API_ROOT (and the settings the app reads). The signed-in state is
// an AppToken JSON in MIREL_TOKEN_JSON; it is held in memory only and never written anywhere, and
// a refreshed token dies with the process. Answers that the app would cache go to a temporary
// folder removed at exit. The output is one JSON object on stdout: {"result": ...} (plus
// "errorCallback" when the function reported one) or {"error": "..."}; the exit status is 0 for
// a result and 1 for an error.

#include "api_catalog.h"
#include "tool_session.h"

#include "data/datasource/remote/sse_client.h"
#include "engine/async.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

using namespace mirel;

namespace {

int printJson(const Json &value)
{
    const std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return value.contains("error") ? 1 : 0;
}

Json errorJson(const std::string &message)
{
    Json out = Json::object();
    out["error"] = message;
    return out;
}

// Optional text member `key` of `args`; throws when it is there but not a text.
std::optional<QString> textMember(const Json &args, const char *key, bool required)
{
    if (!args.contains(key) || args[key].is_null()) {
        if (required)
            throw std::invalid_argument(std::string("chatStream needs \"") + key + "\"");
        return std::nullopt;
    }
    if (!args[key].is_string())
        throw std::invalid_argument(std::string("\"") + key + "\" must be a text");
    return QString::fromStdString(args[key].get<std::string>());
}

int chatStream(QCoreApplication &app, tools::ToolSession &session, const Json &args)
{
    ChatMeetingRequestModel request;
    ChatType type = ChatType::mirel;
    try {
        const QString kind = textMember(args, "chatType", true).value();
        if (kind != u"meeting" && kind != u"space" && kind != u"mirel")
            throw std::invalid_argument("\"chatType\" must be meeting, space or mirel");
        type = chatTypeFromSource(kind);
        request.threadId = textMember(args, "threadId", true);
        request.query = textMember(args, "query", true);
        request.meetingId = textMember(args, "meetingId", false);
        request.spaceId = textMember(args, "spaceId", false);
    } catch (const std::exception &e) {
        return printJson(errorJson(e.what()));
    }
    SseClient client(session.configuration(), session.tokens(), session.mutableClock());
    int status = 1;
    auto stream = client.connect(request, type);
    QObject::connect(stream.get(), &SseStream::received, &app, [&status](const SseEvent &event) {
        const std::string line = sseEventJson(event).dump(-1, ' ', false, Json::error_handler_t::replace);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        if (event.isTerminal())
            status = event.kind == SseEvent::Kind::done ? 0 : 1;
    });
    QObject::connect(stream.get(), &SseStream::closed, &app, [&status] { QCoreApplication::exit(status); },
                     Qt::QueuedConnection);
    app.exec();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == QLatin1String("--list")) {
        for (const QString &name : tools::apiFunctionNames())
            std::printf("%s\n", qPrintable(name));
        return 0;
    }
    if (args.size() < 2 || args.size() > 3 || args[1].startsWith(QLatin1Char('-'))) {
        std::fputs("usage: mirel-api <functionName> '<arguments as a JSON object>'\n"
                   "       mirel-api --list\n",
                   stderr);
        return 2;
    }

    Json arguments = Json::object();
    std::optional<tools::ToolSession> session;
    try {
        if (args.size() == 3)
            arguments = wire::parseJson(args[2].toUtf8());
        session.emplace();
    } catch (const std::exception &e) {
        return printJson(errorJson(e.what()));
    }
    if (args[1] == QLatin1String("chatStream"))
        return chatStream(app, *session, arguments);
    ApiContext api = session->api();

    int status = 1;
    // Started from the event loop, so that exit() below always finds it running.
    QTimer::singleShot(0, &app, [&] {
        spawn(
            [](ApiContext api, QString name, Json arguments, int &status) -> QCoro::Task<> {
                status = printJson(co_await tools::callApiFunction(api, name, std::move(arguments)));
                QCoreApplication::exit(status);
            }(api, args[1], std::move(arguments), status),
            [](std::exception_ptr) { QCoreApplication::exit(1); });
    });
    app.exec();
    return status;
}
