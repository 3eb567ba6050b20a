// mirel-host shell [--hide-main-window]
//
// Runs the real host shell: the four engines with their windows and panels, the owners of the
// host's channels and the status item, the app's three panel entries, and in place of the app's
// start-up a console main entry, without the single-instance lock. It drives the host from the
// main engine's logic side:
//
//   - each line read from standard input is a JSON object
//         {"channel": "mirel/recording_pill_native", "method": "pushState", "arguments": {...}}
//     sent on that channel from the main engine's logic side; a {"$base64": "..."} value anywhere
//     in the arguments becomes typed data (bytes), JSON integers integers and decimals doubles;
//   - each answer is printed as one JSON line
//         {"answer": {"channel": ..., "method": ..., "result": ...}}
//     ("error": {"code", "message", "details"}, "notImplemented": true or "missingHandler": true
//     in place of "result");
//   - every call the host makes to the main engine (tray and pill actions, notification actions,
//     the meeting monitor, capture events, the quit request) is printed as
//         {"call": {"channel": ..., "method": ..., "arguments": ...}}
//     and answered with null;
//   - a line that cannot be read is reported as {"inputError": "..."} and skipped.
//
// The first line printed is {"started": true} once the engines run. End of input quits once the
// answers still due have arrived (at most 5 seconds later), as do the tray menu's Quit, SIGINT and
// SIGTERM. --hide-main-window keeps the main window hidden, so the recording pill is not covered by
// it. Host log lines go to standard error. Exit status: 0 done, 2 usage, 1 error.

#include "commands.h"
#include "quit_signals.h"

#include "app/main.h"
#include "engine/clock.h"
#include "engine/method_channel.h"
#include "host/app_icon.h"
#include "host/host_shell.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using namespace mirel;
using Json = nlohmann::ordered_json;

namespace {

// The main engine's channels on which the host calls the logic.
const char *const kHostToLogicChannels[] = {
    "mirel/tray_native",          "mirel/recording_pill_native", "mirel/system_notifications",
    "mirel/meeting_detection",    "mirel/audio_recording",       "mirel/app_lifecycle",
};

QVariant toVariant(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return {};
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return qint64(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return qint64(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case Json::value_t::array: {
        QVariantList list;
        for (const Json &item : value)
            list << toVariant(item);
        return list;
    }
    case Json::value_t::object: {
        if (value.size() == 1 && value.contains("$base64") && value["$base64"].is_string())
            return QByteArray::fromBase64(QByteArray::fromStdString(value["$base64"].get<std::string>()));
        QVariantMap map;
        for (const auto &[key, item] : value.items())
            map.insert(QString::fromStdString(key), toVariant(item));
        return map;
    }
    default:
        return {};
    }
}

Json toJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QByteArray:
        return Json{{"$base64", value.toByteArray().toBase64().toStdString()}};
    case QMetaType::QVariantList: {
        Json list = Json::array();
        for (const QVariant &item : value.toList())
            list.push_back(toJson(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        Json map = Json::object();
        const QVariantMap source = value.toMap();
        for (auto it = source.begin(); it != source.end(); ++it)
            map[it.key().toStdString()] = toJson(it.value());
        return map;
    }
    default:
        return value.toString().toStdString();
    }
}

void printLine(const Json &line)
{
    std::fputs((line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n").c_str(), stdout);
    std::fflush(stdout);
}

Json replyJson(const engine::Reply &reply)
{
    switch (reply.kind) {
    case engine::Reply::Kind::Success:
        return Json{{"result", toJson(reply.value)}};
    case engine::Reply::Kind::Error:
        return Json{{"error", Json{{"code", reply.errorCode.toStdString()},
                                   {"message", reply.errorMessage.toStdString()},
                                   {"details", toJson(reply.errorDetails)}}}};
    case engine::Reply::Kind::NotImplemented:
        return Json{{"notImplemented", true}};
    case engine::Reply::Kind::MissingHandler:
        return Json{{"missingHandler", true}};
    }
    return Json::object();
}

// Reads standard input line by line without blocking the event loop.
class InputReader : public QObject {
public:
    InputReader(std::function<void(const std::string &)> onLine, std::function<void()> onEnd)
        : m_notifier(STDIN_FILENO, QSocketNotifier::Read)
        , m_onLine(std::move(onLine))
        , m_onEnd(std::move(onEnd))
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &InputReader::readSome);
    }

private:
    void readSome()
    {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got > 0) {
            m_pending.append(buffer, std::size_t(got));
            std::size_t end;
            while ((end = m_pending.find('\n')) != std::string::npos) {
                const std::string line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                m_onLine(line);
            }
            return;
        }
        if (got < 0 && errno == EINTR)
            return;
        m_notifier.setEnabled(false);
        if (!m_pending.empty())
            m_onLine(std::exchange(m_pending, {}));
        m_onEnd();
    }

    QSocketNotifier m_notifier;
    std::function<void(const std::string &)> m_onLine;
    std::function<void()> m_onEnd;
    std::string m_pending;
};

} // namespace

int runShell(int argc, char **argv)
{
    bool hideMainWindow = false;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--hide-main-window")
            hideMainWindow = true;
        else
            return kUsageError;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirel"));
    QApplication::setOrganizationName(QStringLiteral("Mirel"));
    QApplication::setApplicationVersion(QStringLiteral(MIREL_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setDesktopFileName(QStringLiteral("mirel"));
    QApplication::setWindowIcon(host::applicationIcon());

    QuitSignals signals_;
    if (!signals_.watch([] { QCoreApplication::exit(0); }))
        return 1;

    engine::EntryTable entries;
    registerAppEntries(entries);
    entries.add(QStringLiteral("main"), [](engine::Engine &) {}); // the console stands in for the logic
    SystemClock clock;
    host::HostShell shell(entries, clock);
    QObject::connect(&shell, &host::HostShell::quitRequested, &app, [] { QCoreApplication::exit(0); });
    shell.start();
    if (hideMainWindow)
        shell.mainWindow()->hide();
    engine::Messenger *messenger = shell.mainEngine()->messenger();

    for (const char *name : kHostToLogicChannels) {
        const QString channel = QString::fromLatin1(name);
        messenger->setHandler(engine::Side::Logic, channel,
                              [channel](const engine::MethodCall &call, engine::MethodResultPtr result) {
                                  printLine(Json{{"call", Json{{"channel", channel.toStdString()},
                                                               {"method", call.method.toStdString()},
                                                               {"arguments", toJson(call.arguments)}}}});
                                  result->success();
                              });
    }

    int awaiting = 0;
    bool inputEnded = false;
    const auto quitWhenDone = [&] {
        if (inputEnded && awaiting == 0)
            QCoreApplication::exit(0);
    };
    const auto onLine = [&](const std::string &text) {
        if (text.find_first_not_of(" \t\r") == std::string::npos)
            return;
        Json line;
        try {
            line = Json::parse(text);
        } catch (const Json::parse_error &error) {
            printLine(Json{{"inputError", std::string("not JSON: ") + error.what()}});
            return;
        }
        if (!line.is_object() || !line.contains("channel") || !line["channel"].is_string()
            || !line.contains("method") || !line["method"].is_string()) {
            printLine(Json{{"inputError", "a line needs \"channel\" and \"method\" strings"}});
            return;
        }
        const QString channel = QString::fromStdString(line["channel"].get<std::string>());
        const QString method = QString::fromStdString(line["method"].get<std::string>());
        const QVariant arguments = line.contains("arguments") ? toVariant(line["arguments"]) : QVariant();
        ++awaiting;
        messenger->send(engine::Side::Logic, channel, engine::MethodCall{method, arguments},
                        [&, channel, method](const engine::Reply &reply) {
                            Json answer{{"channel", channel.toStdString()}, {"method", method.toStdString()}};
                            answer.update(replyJson(reply));
                            printLine(Json{{"answer", answer}});
                            --awaiting;
                            quitWhenDone();
                        });
    };
    InputReader input(onLine, [&] {
        inputEnded = true;
        quitWhenDone();
        QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(0); });
    });

    QTimer::singleShot(0, &app, [] { printLine(Json{{"started", true}}); });
    return app.exec();
}
