// mirel-kit-gallery: the UI kit in real engines, for looking at components and reading back what
// they draw. A developer program, not part of the app.
//
//   mirel-kit-gallery [--page NAME] [--window WxH] [--engines N]
//                     [--component NAME --props 'JSON'] [--dump] [--screenshot FILE]
//   mirel-kit-gallery --call HELPER 'JSON array of arguments'
//   mirel-kit-gallery --stdin        commands, one a line: page NAME | show NAME JSON | levels JSON | dump |
//                                    screenshot FILE | quit
//                                    (show NAME of an overlay example opens it; its answer
//                                    prints later as `result NAME VALUE`)
//   mirel-kit-gallery --show NAME    opens an overlay example (with --page overlays, --screenshot)
//   mirel-kit-gallery --page waves --levels '[0.2, 0.8, 0.5]'
//                                    the waveform page's level history (a JSON list of numbers,
//                                    oldest first, each held to 0.1..1, the newest 100 kept);
//                                    on stdin: levels JSON
//   mirel-kit-gallery --help         the pages, components and helpers
#include "gallery_helpers.h"
#include "kit_dump.h"
#include "overlay_demos.h"
#include "cards_demo.h"
#include "integrations_demo.h"
#include "joinadd_demo.h"

#include "engine/engine.h"
#include "data/controllers/audio_level_source.h"
#include "engine/facilities/url_facility.h"
#include "engine/facilities/window_facility.h"
#include "presentation/ui_kit/markdown/markdown_model.h"
#include "presentation/ui_kit/circular_image.h"
#include "presentation/ui_kit/uikit_scope.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickView>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

using namespace mirel;

namespace {

// One row of the page table. The flags default to false and rows fill them by position, so a row
// lists every flag up to the one it needs: join-settings writes five times false and then true for
// joinAdd. Add a new flag at the end, or the existing rows shift their meaning.
struct PageRow {
    const char *name;
    const char *file;
    const char *about;
    bool markdown = false; // the page gets the engine's markdown model
    bool demos = false;    // the page gets the overlay examples
    bool levels = false;   // the page gets the scripted level source
    bool cards = false;    // the page gets the cards' demo objects
    bool integrations = false; // the page gets the integrations demo
    bool joinAdd = false;      // the page gets the join-settings and add-by-link demo models
};

// The list is built on the first call and lives until the program ends, so the pointers findPage()
// returns into it stay valid. The help text is made from the same rows.
const QList<PageRow> &pages()
{
    static const QList<PageRow> rows{
        {"tokens", "TokensPage.qml", "colour tokens with name and hex, card shadow, barrier"},
        {"type", "TypePage.qml", "the type scale"},
        {"text", "TextPage.qml", "texts, titles, pills, avatars and a breadcrumb"},
        {"buttons", "ButtonsPage.qml", "MirelButton, RoundRectButton, circularButton (also loading), iosBack, moreButton"},
        {"icons", "IconsPage.qml", "each icon at its widget's size, platform icons normal and compact"},
        {"capture", "CapturePage.qml", "the capture option card on a dark sheet"},
        {"botstatus", "BotStatusPage.qml", "each bot status chip and the loading box"},
        {"markdown", "MarkdownPage.qml", "an answer in both markdown styles, with a wide table", true},
        {"feedback", "FeedbackPage.qml", "inline loaders, the loading skeleton and the offline, empty and error placeholders"},
        {"overlays", "OverlaysPage.qml", "a button per overlay example (show NAME)", false, true},
        {"meeting-dialogs", "OverlaysPage.qml", "the overlay examples; show frameMeeting or renameMeeting", false, true},
        {"tabs", "TabsPage.qml", "segmented tab bars of two and three segments over their page views"},
        {"waves", "WavesPage.qml", "the live waveform recording and not (levels from --levels), the pulsing widgets",
         false, false, true},
        {"cards", "CardsPage.qml", "meeting info card, avatar stacks, cached pictures, live cards recording and not",
         false, false, true, true},
        {"status", "StatusPage.qml", "the pulsing dot, the loader line running and stopped, the plain line"},
        {"meeting-cards", "MeetingCardsPage.qml",
         "meeting cards live, up next and recent (denied, generating insights, metric pills), metric pills, skeletons",
         false, false, false, true},
        {"integrations", "IntegrationsPage.qml",
         "the connect-your-tools rows: Slack linked, a Jira disconnect waiting for the page's answer buttons",
         false, false, false, false, true},
        {"join-settings", "JoinSettingsPage.qml", "the join settings of an upcoming meeting (its save succeeds)",
         false, false, false, false, false, true},
        {"add-by-link", "AddByLinkPage.qml", "paste a meeting link (its create request succeeds after 600 ms)",
         false, false, false, false, false, true},
        {"space-cards", "SpaceCardsPage.qml",
         "space cards (rising, at risk, unknown status, new), meetings of a space, the actions sheet, the empty "
         "state, the spaces error view, the spaces shimmer",
         false, false, false, true},
        {"pickers", "PickersPage.qml", "the kit's date and time pickers, open"},
        {"search-rows", "SearchRowsPage.qml",
         "the meeting search rows with 5 March 2026 selected: the mobile header (empty and with a text), the wide "
         "page's row with its sort chip"},
        {"calendar-panel", "CalendarPanelPage.qml", "the calendar panel open under the mobile search header, meeting days dotted"},
    };
    return rows;
}

// Matches the whole name, case included, and returns null when there is none; showOn reports that
// to the user.
const PageRow *findPage(const QString &name)
{
    for (const auto &p : pages())
        if (name == QLatin1String(p.name))
            return &p;
    return nullptr;
}

// A component named on the command line as its QML type: a lower-case first letter is raised
// (meetStatusWidget -> MeetStatusWidget).
QUrl componentUrl(QString name)
{
    // The check for an empty name protects the access to the first character. Whether the
    // resulting file exists is not known here; GalleryWindow::show() finds out when it tries to
    // load it.
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return QUrl(QStringLiteral("qrc:/Mirel/qml/ui_kit/") + name + QStringLiteral(".qml"));
}

// std::endl flushes after each answer, so a program driving the gallery through a pipe gets it at
// once.
void printJson(const kit::Json &value) { std::cout << value.dump() << std::endl; }

// Walks down from `object` and sets running to false on each busy indicator it meets; other
// objects are only passed through.
void stopAnimations(QObject *object)
{
    // Spinners stop as a whole; their inner animations are theirs to stop.
    if (object->inherits("QQuickBusyIndicator")) {
        object->setProperty("running", false);
        return;
    }
    for (QObject *child : object->children())
        stopAnimations(child);
    // The visual tree and the QObject tree can differ, for example when an item was reparented
    // visually. Children owned by `object` were already visited above, so only those with another
    // owner are followed here.
    if (auto *item = qobject_cast<QQuickItem *>(object))
        for (QQuickItem *child : item->childItems())
            if (child->parent() != object)
                stopAnimations(child);
}

// Whether a round network picture under `item` is still loading.
bool picturesLoading(QQuickItem *item)
{
    // The cast gives null for other item types, so only a CircularImage can match. The search ends
    // at the first one still loading.
    if (auto *picture = qobject_cast<CircularImage *>(item); picture && picture->status() == CircularImage::Loading)
        return true;
    for (QQuickItem *child : item->childItems())
        if (picturesLoading(child))
            return true;
    return false;
}

// One engine with its window and theme, showing a page or a component.
class GalleryWindow {
public:
    // The order matters here: the demo objects are created before the root because attachRoot
    // receives pointers to them as initial properties, and the window is shown only once the root
    // is attached.
    GalleryWindow(const engine::EntryTable &entries, int index, QSize size)
        : m_engine(QStringLiteral("gallery%1").arg(index), QStringLiteral("gallery"), entries)
    {
        m_view = new QQuickView(m_engine.qmlEngine(), nullptr);
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(size);
        m_view->setTitle(QStringLiteral("Mirel kit gallery %1").arg(index + 1));
        m_engine.setView(m_view);
        // Links the kit opens (chat links, the AI providers' policies) go to the desktop.
        auto facilities = std::make_unique<engine::PlatformFacilities>();
        // Only the URL facility is filled in here; the rest of the set keeps its defaults.
        facilities->urls = engine::makeQtUrlFacility();
        m_engine.objects().put(std::move(facilities));
        UIKit::setUp(m_engine);
        m_levels.setLevels(defaultLevels());
        // The runner gets a function instead of an item because the root does not exist yet, and
        // because `shown` changes with each page. Each call therefore looks up the current item.
        m_demos = std::make_unique<kit::DemoRunner>(m_engine, [this] {
            return qobject_cast<QQuickItem *>(m_engine.rootObject()->property("shown").value<QObject *>());
        });
        m_cards = std::make_unique<kit::CardsDemo>(m_engine);
        m_integrations = std::make_unique<kit::IntegrationsDemo>(m_engine);
        m_joinAdd = std::make_unique<kit::JoinAddDemo>(m_engine);
        UIKit::attachRoot(m_engine, QUrl(QStringLiteral("qrc:/kit_gallery/GalleryRoot.qml")),
                          {{QStringLiteral("markdown"), QVariant::fromValue<QObject *>(&markdown::MarkdownModel::of(m_engine))},
                           {QStringLiteral("demos"), QVariant::fromValue<QObject *>(m_demos.get())},
                           {QStringLiteral("levels"), QVariant::fromValue<QObject *>(&m_levels)},
                           {QStringLiteral("cardsDemo"), QVariant::fromValue<QObject *>(m_cards.get())},
                           {QStringLiteral("integrationsDemo"), QVariant::fromValue<QObject *>(m_integrations.get())},
                           {QStringLiteral("joinAddDemo"), QVariant::fromValue<QObject *>(m_joinAdd.get())}});
        m_view->show();
    }

    // Asks the QML root to load `url` and returns whether something is shown afterwards. False
    // means there is no root object or its `shown` property is null; the second case also prints
    // the URL.
    bool show(const QUrl &url, const QVariantMap &properties, bool isPage)
    {
        QObject *root = m_engine.rootObject();
        if (!root)
            return false;
        // Parameters of a QML function arrive as QVariant, so each argument has to be wrapped as
        // one for the call by name to match.
        QMetaObject::invokeMethod(root, "show", Q_ARG(QVariant, url), Q_ARG(QVariant, properties), Q_ARG(QVariant, isPage));
        if (!root->property("shown").value<QObject *>()) {
            std::cerr << "mirel-kit-gallery: could not show " << url.toString().toStdString() << std::endl;
            return false;
        }
        return true;
    }

    QJsonArray dump() { return kit::dumpItems(m_view->contentItem()); }
    // Spinners are stopped first, so two screenshots of the same page are
    // the same picture.
    bool screenshot(const QString &file)
    {
        stopAnimations(m_view->contentItem());
        // QImage picks the format from the file's suffix, and save() returns false for an unknown
        // suffix or a path it can't write. That result becomes the exit code or the "ok" answer.
        return m_view->grabWindow().save(file);
    }
    // The leading :: is needed because this member hides the free function of the same name.
    bool picturesLoading() { return ::picturesLoading(m_view->contentItem()); }
    const QList<QQmlError> &warnings() const { return m_engine.qmlWarnings(); }
    kit::DemoRunner &demos() { return *m_demos; }
    ScriptedLevelSource &levels() { return m_levels; }

    // A made-up history for the waveform page: 90 levels rising and falling.
    static QList<qreal> defaultLevels()
    {
        QList<qreal> out;
        // The product of the two sines lies between -1 and 1, so each level falls between 0.1 and
        // 1; i = 0 gives exactly 0.1. The second sine is 3.7 times slower and makes the peaks
        // swell and fade.
        for (int i = 0; i < 90; ++i)
            out << 0.1 + 0.9 * std::abs(std::sin(i * 0.35) * std::sin(i * 0.35 / 3.7));
        return out;
    }

private:
    // Declaration order is destruction order reversed. The demos below the engine go first, while
    // the engine they were built with still exists, and the level source above it goes last, after
    // the engine whose root was given a pointer to it.
    ScriptedLevelSource m_levels;
    engine::Engine m_engine;
    std::unique_ptr<kit::DemoRunner> m_demos;
    std::unique_ptr<kit::CardsDemo> m_cards;
    std::unique_ptr<kit::IntegrationsDemo> m_integrations;
    std::unique_ptr<kit::JoinAddDemo> m_joinAdd;
    QQuickView *m_view = nullptr; // owned by the engine
};

// A JSON list of numbers; nothing when the text is anything else.
std::optional<QList<qreal>> parseLevels(const QString &text)
{
    // With exceptions turned off, malformed text gives a discarded value, which is not an array.
    // Bad syntax and valid JSON of another kind are thus rejected by the same test.
    const kit::Json json = kit::Json::parse(text.toStdString(), nullptr, false);
    if (!json.is_array())
        return std::nullopt;
    QList<qreal> out;
    for (const auto &v : json) {
        // One wrong element rejects the whole list: [0.2, "x"] gives nothing, while [] is accepted
        // as an empty list.
        if (!v.is_number())
            return std::nullopt;
        out << v.get<double>();
    }
    return out;
}

// Generated from the page, overlay and helper tables, so a new entry in one of them appears in
// --help without a change here.
QString helpText()
{
    QString out = QStringLiteral("pages:\n");
    for (const auto &p : pages())
        out += QStringLiteral("  %1  %2\n").arg(QLatin1String(p.name), QLatin1String(p.about));
    out += QStringLiteral("overlay examples (show NAME, --show NAME):\n");
    for (const QString &name : kit::overlayDemoNames())
        out += QStringLiteral("  %1  %2\n").arg(name, kit::findOverlayDemo(name)->about);
    out += QStringLiteral("helpers (--call):\n");
    for (const QString &h : kit::helperNames())
        out += QStringLiteral("  ") + h + QLatin1Char('\n');
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // --call needs no window.
    for (int i = 1; i + 1 < argc; ++i) {
        // This scan runs before QGuiApplication is created, so helpers can be called without a
        // display. The loop stops one short of the last argument, so there is always a helper name
        // after a match.
        if (std::string_view(argv[i]) != "--call")
            continue;
        try {
            // Without a third part the helper gets an empty array. Parsing and the call share the
            // try block, so bad JSON, an unknown helper and wrong arguments all end as an "error"
            // object and exit code 1.
            const auto args = i + 2 < argc ? kit::Json::parse(argv[i + 2]) : kit::Json::array();
            printJson({{"result", kit::callHelper(QString::fromLocal8Bit(argv[i + 1]), args)}});
            return 0;
        } catch (const std::exception &e) {
            printJson({{"error", e.what()}});
            return 1;
        }
    }

    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Mirel UI kit in real engines.\n\n") + helpText());
    parser.addHelpOption();
    const QCommandLineOption pageOption("page", "Shows a page.", "NAME", "tokens");
    const QCommandLineOption windowOption("window", "Window size.", "WxH", "480x900");
    const QCommandLineOption enginesOption("engines", "A window per engine, each with its own theme.", "N", "1");
    const QCommandLineOption componentOption("component", "Shows one component.", "NAME");
    const QCommandLineOption propsOption("props", "The component's properties.", "JSON", "{}");
    const QCommandLineOption dumpOption("dump", "Prints what the first window draws and quits.");
    const QCommandLineOption screenshotOption("screenshot", "Saves the first window and quits.", "FILE");
    const QCommandLineOption stdinOption("stdin", "Reads commands from standard input.");
    const QCommandLineOption memoryOption("memory", "Prints the resident memory once the windows show, and quits.");
    const QCommandLineOption levelsOption(
        "levels", "The waveform page's level history: a JSON list of numbers, oldest first (held to 0.1..1, newest 100 kept).",
        "JSON");
    const QCommandLineOption demoOption("show", "Opens an overlay example in the first window (before --dump or --screenshot).", "NAME");
    parser.addOptions({pageOption, windowOption, enginesOption, componentOption, propsOption, dumpOption,
                       screenshotOption, stdinOption, memoryOption, demoOption, levelsOption});
    // Ends the program itself for --help and for unknown options, so the code below sees only
    // options that were parsed.
    parser.process(app);

    // value() gives an empty string for a missing part, which converts to 0. "480x900" becomes 480
    // by 900, while "480" becomes 480 by 0 and is refused as empty with exit code 2.
    const QStringList wh = parser.value(windowOption).split(QLatin1Char('x'));
    const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
    if (!size.isValid() || size.isEmpty()) {
        std::cerr << "mirel-kit-gallery: --window takes WxH, e.g. 480x900" << std::endl;
        return 2;
    }
    // Text that is no number converts to 0 and so gives one window; 20 gives eight.
    const int engines = std::clamp(parser.value(enginesOption).toInt(), 1, 8);

    // Declared before the windows, so the table outlives the engines that were constructed with
    // it.
    engine::EntryTable entries;
    std::vector<std::unique_ptr<GalleryWindow>> windows;
    for (int i = 0; i < engines; ++i)
        windows.push_back(std::make_unique<GalleryWindow>(entries, i, size));

    if (parser.isSet(levelsOption)) {
        const auto levels = parseLevels(parser.value(levelsOption));
        if (!levels) {
            std::cerr << "mirel-kit-gallery: --levels takes a JSON list of numbers, e.g. [0.2, 0.8, 0.5]" << std::endl;
            return 2;
        }
        // The levels go to every window, before any page is shown, and replace the default
        // history.
        for (auto &w : windows)
            w->levels().setLevels(*levels);
    }

    // Shared by the command line and the stdin commands. A non-empty component name wins over the
    // page; otherwise the page is looked up and its flags are passed on as the with... properties.
    const auto showOn = [&](GalleryWindow &w, const QString &component, const QString &props, const QString &page) {
        if (!component.isEmpty()) {
            // Text that is not a JSON object yields an empty one, so the component is then shown
            // without any properties set.
            const QJsonDocument doc = QJsonDocument::fromJson(props.toUtf8());
            return w.show(componentUrl(component), doc.object().toVariantMap(), false);
        }
        const PageRow *row = findPage(page);
        if (!row) {
            std::cerr << "mirel-kit-gallery: no page named " << page.toStdString() << std::endl;
            return false;
        }
        return w.show(QUrl(QStringLiteral("qrc:/kit_gallery/pages/") + QLatin1String(row->file)),
                      {{QStringLiteral("withMarkdown"), row->markdown},
                       {QStringLiteral("withDemos"), row->demos},
                       {QStringLiteral("withLevels"), row->levels},
                       {QStringLiteral("withCards"), row->cards},
                       {QStringLiteral("withIntegrations"), row->integrations},
                       {QStringLiteral("withJoinAdd"), row->joinAdd}},
                      true);
    };
    // Each window shows the same page or component, and the first failure ends the program with
    // code 2.
    for (auto &w : windows)
        if (!showOn(*w, parser.value(componentOption), parser.value(propsOption), parser.value(pageOption)))
            return 2;

    // Overlay examples open in the first window only, and only after its page is up, since the
    // runner asks for the item currently shown.
    if (parser.isSet(demoOption) && !windows.front()->demos().run(parser.value(demoOption))) {
        std::cerr << "mirel-kit-gallery: no overlay example named " << parser.value(demoOption).toStdString() << std::endl;
        return 2;
    }

    // Warnings are collected by the engine, so they can be printed together after the output; only
    // the first window's are reported.
    const auto reportWarnings = [&] {
        for (const auto &e : windows.front()->warnings())
            std::cerr << "QML: " << e.toString().toStdString() << std::endl;
    };

    if (parser.isSet(dumpOption) || parser.isSet(screenshotOption)) {
        // Network pictures (from the in-process demo service) get up to 3 s to arrive.
        QElapsedTimer waited;
        QTimer poll;
        poll.setInterval(50);
        // The lambdas here capture locals by reference. That holds because app.exec() is called
        // inside this block, so the timers and windows exist for as long as the callbacks can run.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (windows.front()->picturesLoading() && waited.elapsed() < 3000)
                return;
            // Stopping the timer makes the report a one-time step. With both options set, the dump
            // is printed before the screenshot is taken.
            poll.stop();
            int status = 0;
            if (parser.isSet(dumpOption))
                std::cout << QJsonDocument(windows.front()->dump()).toJson(QJsonDocument::Compact).toStdString() << std::endl;
            if (parser.isSet(screenshotOption) && !windows.front()->screenshot(parser.value(screenshotOption)))
                status = 1;
            reportWarnings();
            // A QML warning makes the exit code 1 even when the output succeeded, so scripts
            // notice broken bindings.
            QCoreApplication::exit(windows.front()->warnings().isEmpty() ? status : 1);
        });
        // Overlays slide in for up to half a second.
        QTimer::singleShot(parser.isSet(demoOption) ? 900 : 300, [&] {
            // The 3 s limit for pictures counts from here, after the settling delay. The first
            // check comes one interval later, so the earliest output is at about 350 ms, or 950 ms
            // with an overlay.
            waited.start();
            poll.start();
        });
        return app.exec();
    }

    if (parser.isSet(memoryOption)) {
        // The delay of one second lets the windows load and draw before memory is measured.
        QTimer::singleShot(1000, [&] {
            // This is Linux's process file; where it can't be opened, the printed figure is 0.
            QFile status(QStringLiteral("/proc/self/status"));
            double rss = 0;
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray &line : status.readAll().split('\n'))
                    if (line.startsWith("VmRSS:"))
                        rss = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
            // The line's value is in kB, so 204800 becomes 200 MiB. Multiplying by 10 before
            // rounding keeps one decimal: 123.456 prints as 123.5.
            printJson({{"engines", engines}, {"rssMiB", std::round(rss * 10) / 10}});
            QCoreApplication::quit();
        });
        return app.exec();
    }

    if (parser.isSet(stdinOption)) {
        // Commands are handled from the event loop when input is readable, so the windows keep
        // drawing between them. The notifier belongs to the application object, which deletes it.
        auto *notifier = new QSocketNotifier(fileno(stdin), QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, [&] {
            std::string line;
            // The end of input quits the program just as the quit command does.
            if (!std::getline(std::cin, line)) {
                QCoreApplication::quit();
                return;
            }
            // Only the first space separates the verb, so the rest keeps its own spaces: "page
            // waves" splits into "page" and "waves", and a JSON list or file name with spaces
            // arrives whole.
            const QString command = QString::fromStdString(line).trimmed();
            const QString verb = command.section(QLatin1Char(' '), 0, 0);
            const QString rest = command.section(QLatin1Char(' '), 1);
            GalleryWindow &w = *windows.front();
            if (verb == QLatin1String("page")) {
                printJson({{"ok", showOn(w, {}, {}, rest)}});
            } else if (verb == QLatin1String("show")) {
                // The name ends at the next space; for a component, whatever follows it is the
                // JSON of its properties.
                const QString name = rest.section(QLatin1Char(' '), 0, 0);
                // An overlay example by its name, else a component with its properties.
                if (kit::findOverlayDemo(name))
                    printJson({{"ok", w.demos().run(name)}});
                else
                    printJson({{"ok", showOn(w, name, rest.section(QLatin1Char(' '), 1), {})}});
            } else if (verb == QLatin1String("levels")) {
                // A list that can't be parsed leaves the current levels alone and answers ok
                // false.
                const auto levels = parseLevels(rest);
                if (levels)
                    w.levels().setLevels(*levels);
                printJson({{"ok", levels.has_value()}});
            } else if (verb == QLatin1String("dump")) {
                std::cout << QJsonDocument(w.dump()).toJson(QJsonDocument::Compact).toStdString() << std::endl;
            } else if (verb == QLatin1String("screenshot")) {
                printJson({{"ok", w.screenshot(rest)}});
            } else if (verb == QLatin1String("quit")) {
                QCoreApplication::quit();
            } else if (!verb.isEmpty()) {
                // Blank lines have an empty verb and get no answer.
                printJson({{"error", "unknown command"}});
            }
        });
    }
    // Reached with --stdin or with none of the one-shot modes; the windows then stay open until
    // they are closed or a command quits.
    return app.exec();
}
