// mirel-record: the recording side's pending work from a terminal.
//
//   mirel-record [--documents <dir>] [--data <dir>] finish-pending
//   mirel-record [--documents <dir>] [--data <dir>] finalize <sessionId>
//   mirel-record [--documents <dir>] [--data <dir>] wipe --after-sign-in <userId or e-mail>
//   mirel-record [--documents <dir>] [--data <dir>] wipe --logout
//   mirel-record [--documents <dir>] [--data <dir>] record --input <input> [options]
//   mirel-record [--documents <dir>] [--data <dir>] bench [options]
//
// finish-pending runs what start-up runs for recordings left behind: the upload of session logs
// whose sessions are done, then the pass over stopped sessions the service has not acknowledged
// and cancels it has not heard (PendingSessionFinisher), then the logs of the sessions it
// finished. It prints {"pendingLogs": <entries still
// waiting>, "online": <bool>, "finished": [ids], "left": [ids], "cancelsSent": [ids],
// "cancelsLeft": [ids]} and exits 3 while a session or a cancel is left. finalize turns a
// session's partial archive into a WAV and prints {"wav": <its path or null>}. wipe runs the wipe
// of pending recording data as a sign-in of that account (an argument with "@" is an e-mail,
// else a user id) or a logout would, and prints {"wipe": "kept" | "wiped" | "failed"}.
// record runs one recording through the recorder controller (record_command.h: its options,
// stdin commands, signals, JSON events and exit statuses 0, 3, 4, 5). bench measures the recorder
// (bench_command.h).
//
// --documents is the folder holding audio_raw, recording_logs and "Mirel Recordings" (default:
// the user's documents folder); --data holds the box store and the tool's preferences.ini
// (default: the app's). The service and the signed-in state come from the environment as for
// mirel-api (MIREL_API_ROOT, MIREL_SOCKET_ROOT, MIREL_ONLINE_PROBE_URL, MIREL_TOKEN_JSON), held in
// memory only. Exit status: 0 done, 3 finish-pending left something for later, 2 usage, 1 error
// (also a wipe that failed at a step); record adds 3 (left for later), 4 and 5.

#include "bench_command.h"
#include "json_line.h"
#include "record_command.h"
#include "record_tool_session.h"

#include "data/datasource/local/recording_log_service.h"
#include "data/services/local_recording_archiver.h"
#include "data/services/pending_upload_session_manager.h"
#include "data/services/recording/pending_session_finisher.h"
#include "engine/async.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <optional>

using namespace mirel;
using tools::Json;

namespace {

constexpr const char *kUsage =
    "usage: mirel-record [--documents <dir>] [--data <dir>] <command>\n"
    "  finish-pending                           upload what recordings left behind (exit 3: some left)\n"
    "  finalize <sessionId>                     make the session's WAV; prints {\"wav\": path|null}\n"
    "  wipe --after-sign-in <userId or e-mail>  wipe pending data as that account's sign-in would\n"
    "  wipe --logout                            wipe pending data as a logout would\n"
    "  record --input pulse[:<source>]|wav:<file> [--pace <x>] [--offset <bytes>] [--stop-at-end]\n"
    "         [--title <text>] [--resume] [--progress] [--notifications]\n"
    "                                           record through the recorder; stdin: pause, resume,\n"
    "                                           stop [title], cancel, quit; SIGINT stops, SIGTERM\n"
    "                                           quits; JSON events on stdout; exit 0 end acknowledged,\n"
    "                                           3 left pending, 4 unfinished session, 5 no microphone\n"
    "  bench [--input <input>] [--minutes <m>] [--pace <x>] [--withheld-minutes <m>]\n"
    "                                           CPU and memory of a recording against the service\n";

struct Command {
    tools::RecordToolFolders folders;
    QString name;
    QString argument;                 // finalize: the session id; wipe: the account
    bool logout = false;
    tools::RecordOptions record;
    tools::BenchOptions bench;
};

// None: a usage error.
std::optional<Command> parse(const QStringList &args)
{
    Command command;
    QStringList rest;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--documents") || a == QLatin1String("--data")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                return std::nullopt;
            (a == QLatin1String("--documents") ? command.folders.documents : command.folders.data) = args[++i];
        } else {
            rest << a;
        }
    }
    if (rest.isEmpty())
        return std::nullopt;
    command.name = rest.takeFirst();
    if (command.name == QLatin1String("record") || command.name == QLatin1String("bench")) {
        QString why;
        if (command.name == QLatin1String("record")) {
            auto options = tools::parseRecordOptions(rest, &why);
            if (options) {
                command.record = *options;
                return command;
            }
        } else {
            auto options = tools::parseBenchOptions(rest, &why);
            if (options) {
                command.bench = *options;
                return command;
            }
        }
        std::fprintf(stderr, "mirel-record %s: %s\n", qPrintable(command.name), qPrintable(why));
        return std::nullopt;
    }
    if (command.name == QLatin1String("finish-pending") && rest.isEmpty())
        return command;
    if (command.name == QLatin1String("finalize") && rest.size() == 1 && !rest[0].startsWith(QLatin1Char('-'))) {
        command.argument = rest[0];
        return command;
    }
    if (command.name == QLatin1String("wipe")) {
        if (rest == QStringList{QStringLiteral("--logout")}) {
            command.logout = true;
            return command;
        }
        if (rest.size() == 2 && rest[0] == QLatin1String("--after-sign-in") && !rest[1].trimmed().isEmpty()) {
            command.argument = rest[1].trimmed();
            return command;
        }
    }
    return std::nullopt;
}

void printJson(const Json &value)
{
    tools::printJsonLine(value);
}

const char *wipeText(PendingUploadSessionManager::WipeResult result)
{
    switch (result) {
    case PendingUploadSessionManager::WipeResult::kept: return "kept";
    case PendingUploadSessionManager::WipeResult::wiped: return "wiped";
    case PendingUploadSessionManager::WipeResult::failed: break;
    }
    return "failed";
}

QCoro::Task<int> run(tools::RecordToolSession &session, Command command)
{
    if (command.name == QLatin1String("record"))
        co_return co_await tools::runRecord(session, command.record);
    if (command.name == QLatin1String("bench"))
        co_return co_await tools::runBench(session, command.bench);
    co_await session.open();
    if (command.name == QLatin1String("finish-pending")) {
        co_await RecordingLogService::uploadPendingLogs(session.context());
        PendingSessionFinisher finisher(session.context(), session.archiver());
        const PendingSessionFinisher::Outcome outcome = co_await finisher.run();
        if (!outcome.finished.isEmpty())   // their logs were held back until now
            co_await RecordingLogService::uploadPendingLogs(session.context());
        const auto logs = session.stores().boxStore().count(QString::fromLatin1(RecordingLogService::kPendingBoxName));
        const auto ids = [](const QStringList &list) {
            Json array = Json::array();
            for (const QString &id : list)
                array.push_back(id.toStdString());
            return array;
        };
        printJson(Json{{"pendingLogs", logs},
                       {"online", outcome.online},
                       {"finished", ids(outcome.finished)},
                       {"left", ids(outcome.left)},
                       {"cancelsSent", ids(outcome.cancelsSent)},
                       {"cancelsLeft", ids(outcome.cancelsLeft)}});
        co_return outcome.allDone() ? 0 : 3;
    }
    if (command.name == QLatin1String("finalize")) {
        const auto wav = co_await session.archiver().finalize(command.argument);
        printJson(Json{{"wav", wav ? Json(wav->toStdString()) : Json(nullptr)}});
        co_return 0;
    }
    using Reason = PendingUploadSessionManager::WipeReason;
    std::optional<AccountIdentity> account;
    if (!command.logout) {
        account.emplace();
        if (command.argument.contains(QLatin1Char('@')))
            account->email = command.argument;
        else
            account->userId = command.argument;
    }
    const auto result = co_await session.pending().clearAllPendingData(
        command.logout ? Reason::logout : Reason::afterSignIn, account);
    printJson(Json{{"wipe", wipeText(result)}});
    co_return result == PendingUploadSessionManager::WipeResult::failed ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The app's names, so that the default folders are the app's.
    QCoreApplication::setApplicationName(QStringLiteral("Mirel"));
    QCoreApplication::setOrganizationName(QStringLiteral("Mirel"));

    auto command = parse(app.arguments());
    if (!command) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // A bench records into folders of its own unless given some.
    QTemporaryDir benchFolders;
    if (command->name == QLatin1String("bench")) {
        if (command->folders.documents.isEmpty())
            command->folders.documents = benchFolders.filePath(QStringLiteral("documents"));
        if (command->folders.data.isEmpty())
            command->folders.data = benchFolders.filePath(QStringLiteral("data"));
    }
    std::optional<tools::RecordToolSession> session;
    try {
        session.emplace(command->folders);
    } catch (const std::exception &e) {
        printJson(Json{{"error", e.what()}});
        return 1;
    }

    int status = 1;
    // Started from the event loop, so that exit() below always finds it running.
    QTimer::singleShot(0, &app, [&] {
        spawn(
            [](tools::RecordToolSession &session, Command command, int &status) -> QCoro::Task<> {
                status = co_await run(session, std::move(command));
                QCoreApplication::exit(status);
            }(*session, *command, status),
            [&status](std::exception_ptr error) {
                printJson(Json{{"error", describeError(error).toStdString()}});
                status = 1;
                QCoreApplication::exit(1);
            });
    });
    app.exec();
    return status;
}
