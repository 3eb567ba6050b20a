/*
 * Keeps a floating panel in step with two channels: the main engine pushes a state map and show or
 * hide wishes, and the panel's engine asks for that state and sends back actions and drags.
 * sendState forwards the last stored map to the panel, while updateVisibility weighs the wish
 * against the main window and shows or hides it. Window and application changes lead to
 * updateVisibility as well, so it may run when nothing has to change.
 */
#include "host/recording_pill_controller.h"
#include "host/panel_placement.h"

#include "engine/channel_value.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRect>
#include <QScreen>
#include <QWindow>

namespace mirel::host {

namespace {
Q_LOGGING_CATEGORY(pillLog, "mirel.RecordingPill")
RecordingPillController *g_shared = nullptr;
}

RecordingPillController *RecordingPillController::shared() { return g_shared; }

// Members are initialised in the order the class declares them, so m_pill has to stay declared
// before m_pillChannel, which takes its messenger from the pill's engine.
RecordingPillController::RecordingPillController(const HostContext &context, engine::Engine &mainEngine,
                                                 QWindow *mainWindow)
    : m_pill(makePanelEngine<RecordingPillPanel>(context, QStringLiteral("mirel_recording_pill"),
                                                 QStringLiteral("recordingPillMain")))
    , m_nativeChannel(mainEngine.messenger(), QStringLiteral("mirel/recording_pill_native"),
                      engine::Side::Host)
    , m_pillChannel(m_pill.engine->messenger(), QStringLiteral("mirel/recording_pill"), engine::Side::Host)
    , m_mainWindow(mainWindow)
    , m_dockedColumn(context.dockedColumn)
{
    g_shared = this;
    serveChannel(m_nativeChannel, this, &RecordingPillController::handleNative);
    serveChannel(m_pillChannel, this, &RecordingPillController::handlePill);
    qCInfo(pillLog).noquote() << "[Mirel] RecordingPillController initialized";
    // Without a main window nothing can cover the pill, and it shows whenever it is wanted.
    if (m_mainWindow) {
        connect(m_mainWindow, &QWindow::visibleChanged, this, &RecordingPillController::updateVisibility);
        connect(m_mainWindow, &QWindow::windowStateChanged, this, &RecordingPillController::updateVisibility);
    }
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &RecordingPillController::updateVisibility);
}

RecordingPillController::~RecordingPillController()
{
    // A controller made later has taken over the pointer; clearing it then would make shared()
    // return null while that one still lives.
    if (g_shared == this)
        g_shared = nullptr;
    // The main engine is only borrowed and can outlive this object, so the handler that leads back
    // here is taken off.
    m_nativeChannel.setMethodCallHandler({});
}

void RecordingPillController::handleNative(const engine::MethodCall &call, engine::MethodResultPtr result)
{
    if (call.method == QLatin1String("pushState")) {
        // Arguments that are not a string map leave the last state as it was, and the call still
        // succeeds.
        if (engine::isStringMap(call.arguments)) {
            m_lastState = call.arguments.toMap();
            sendState();
        }
        result->success();
    } else if (call.method == QLatin1String("show")) {
        m_wanted = true;
        updateVisibility();
        result->success();
    } else if (call.method == QLatin1String("hide")) {
        m_wanted = false;
        updateVisibility();
        result->success();
    } else {
        result->notImplemented();
    }
}

void RecordingPillController::handlePill(const engine::MethodCall &call, engine::MethodResultPtr result)
{
    // A state pushed before the panel's logic was listening is delivered now from m_lastState; if
    // none was pushed yet, nothing is sent.
    if (call.method == QLatin1String("ready")) {
        sendState();
        result->success();
    } else if (call.method == QLatin1String("action")) {
        // Without a string "key" no action reaches the main engine, though the panel still gets a
        // success.
        const engine::ArgReader args(call.arguments);
        if (const auto key = args.optionalString(QStringLiteral("key")))
            m_nativeChannel.invokeMethod(QStringLiteral("action"), QVariantMap{{QStringLiteral("key"), *key}});
        result->success();
    } else if (call.method == QLatin1String("startDrag")) {
        // A system move starts from a pressed button; without one the window manager would
        // take the pill along with the pointer until the next click.
        if (m_pill.panel && m_pill.panel->isVisible() && QGuiApplication::mouseButtons() != Qt::NoButton)
            m_pill.panel->startSystemMove();
        result->success();
    } else {
        result->notImplemented();
    }
}

void RecordingPillController::sendState()
{
    if (m_lastState)
        m_pillChannel.invokeMethod(QStringLiteral("setState"), *m_lastState);
}

bool RecordingPillController::mainWindowInFront() const
{
    // A check that has been set replaces Qt's application state entirely. m_mainWindow turns null
    // when the window is destroyed, which counts as not in front: a wanted pill then appears.
    const bool appActive = m_appActive ? m_appActive() : QGuiApplication::applicationState() == Qt::ApplicationActive;
    return appActive && m_mainWindow && m_mainWindow->isVisible()
        && !(m_mainWindow->windowStates() & Qt::WindowMinimized);
}

void RecordingPillController::updateVisibility()
{
    auto *panel = m_pill.panel.data();
    if (!panel)
        return;
    // For example, wanted with the application active and the main window visible gives false;
    // minimising that window makes it true.
    const bool show = m_wanted && !mainWindowInFront();
    if (show && !panel->isVisible()) {
        // Placement happens once, before the first show. Later shows keep the position the panel
        // has, and the store connections below are not made twice.
        if (!m_placed) {
            PillPlacementInput input;
            input.stored = m_positions.read();
            input.pill = QSize(panel->width(), panel->height());
            for (const QScreen *screen : QGuiApplication::screens())
                input.availableAreas << screen->availableGeometry();
            if (const QScreen *primary = QGuiApplication::primaryScreen())
                input.primaryAvailable = primary->availableGeometry();
            if (m_dockedColumn)
                input.column = m_dockedColumn();
            // The position is set before the store connections exist, so changes signalled during
            // this call are not written as a move.
            panel->setPosition(pillTopLeft(input));
            m_placed = true;
            // Every later move, dragged by the user or by the window manager, is kept.
            const auto store = [this, panel] { m_positions.write(QPointF(panel->x(), panel->y())); };
            connect(panel, &QWindow::xChanged, this, store);
            connect(panel, &QWindow::yChanged, this, store);
        }
        panel->show();
        sendState();
    } else if (!show && panel->isVisible()) {
        panel->hide();
    }
}

} // namespace mirel::host
