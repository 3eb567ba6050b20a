/*
 * Relays tray state and actions between the main engine and the popover's engine, and decides when
 * and where the popover shows. State travels from handleNative() into m_lastState and through
 * sendState() to the popover; actions travel back from handlePopover() over the main engine's
 * channel. Clicks on the status item reach togglePopover(), which depends on the time that
 * popoverFocusLost() stored.
 */
#include "host/tray_popover_controller.h"
#include "host/panel_placement.h"

#include "engine/channel_value.h"
#include "host/app_icon.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>

namespace mirel::host {

namespace {

TrayPopoverController *g_shared = nullptr;

} // namespace

TrayPopoverController *TrayPopoverController::shared() { return g_shared; }

// m_popover is declared before m_popoverChannel because the channel is built on that engine's
// messenger. Members are destroyed in reverse order, so the channel also goes before the engine.
TrayPopoverController::TrayPopoverController(const HostContext &context, engine::Engine &mainEngine)
    : m_popover(makePanelEngine<TrayPanel>(context, QStringLiteral("mirel_tray_popover"),
                                           QStringLiteral("trayPopoverMain")))
    , m_nativeChannel(mainEngine.messenger(), QStringLiteral("mirel/tray_native"), engine::Side::Host)
    , m_popoverChannel(m_popover.engine->messenger(), QStringLiteral("mirel/tray_popover"),
                       engine::Side::Host)
{
    g_shared = this;
    m_clock = context.clock;
    if (auto *panel = m_popover.panel.data())
        connect(panel, &QWindow::activeChanged, this, [this, panel] {
            if (!panel->isActive())
                popoverFocusLost();
        });
    serveChannel(m_nativeChannel, this, &TrayPopoverController::handleNative);
    serveChannel(m_popoverChannel, this, &TrayPopoverController::handlePopover);

    m_statusItem = context.makeStatusItem ? context.makeStatusItem() : makeSystemTrayStatusItem(applicationIcon());
    m_menu = new QMenu();
    // The main window, as the pill's "Open Mirel" does; a click on the icon opens the popover.
    m_menu->addAction(QStringLiteral("Open Mirel"), this, [this] {
        hidePopover();
        emit openMainWindowRequested();
    });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit Mirel"), this, &TrayPopoverController::quitRequested);
    m_statusItem->setContextMenu(m_menu);
    connect(m_statusItem.get(), &StatusItem::clicked, this, &TrayPopoverController::togglePopover);
    if (m_statusItem->isAvailable())
        m_statusItem->show();
    else
        MIREL_HOST_LOG << "no system tray on this desktop: the status item keeps what it is given, "
                          "and the popover cannot open";
}

TrayPopoverController::~TrayPopoverController()
{
    // A later instance may have taken over the shared pointer, which must then stay set.
    if (g_shared == this)
        g_shared = nullptr;
    // The main engine is only referenced here, so its channel must stop calling into this object
    // before the members that handleNative() uses are gone.
    m_nativeChannel.setMethodCallHandler({});
    // The status item holds a pointer to the menu and so goes first. The menu was created without
    // a parent and is freed by hand.
    m_statusItem.reset();
    delete m_menu;
}

void TrayPopoverController::handleNative(const engine::MethodCall &call, engine::MethodResultPtr result)
{
    const engine::ArgReader args(call.arguments);
    if (call.method == QLatin1String("setIcon")) {
        if (const auto bytes = args.bytes(QStringLiteral("bytes"))) {
            QImage image;
            // Bytes that do not decode leave the current icon in place, and the reply is still
            // success. Scaling keeps the proportions: 36 x 18 becomes 18 x 9.
            if (image.loadFromData(*bytes) && !image.isNull()) {
                // A template image: 18 x 18, a mask the tray may tint to its own colours.
                QIcon icon(QPixmap::fromImage(
                    image.scaled(QSize(18, 18), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
                icon.setIsMask(true);
                m_statusItem->setIcon(icon);
            }
        }
        result->success();
    } else if (call.method == QLatin1String("setTitle")) {
        m_title = args.optionalString(QStringLiteral("title")).value_or(QString());
        updateTooltip();
        result->success();
    } else if (call.method == QLatin1String("setTooltip")) {
        m_tooltip = args.optionalString(QStringLiteral("tooltip")).value_or(QString());
        updateTooltip();
        result->success();
    } else if (call.method == QLatin1String("pushState")) {
        // Arguments that are not a map leave the previous state as it was and send nothing.
        if (args.isMap()) {
            m_lastState = args.map();
            sendState();
        }
        result->success();
    } else if (call.method == QLatin1String("closePopover")) {
        hidePopover();
        result->success();
    } else {
        result->notImplemented();
    }
}

void TrayPopoverController::handlePopover(const engine::MethodCall &call, engine::MethodResultPtr result)
{
    if (call.method == QLatin1String("ready")) {
        // State pushed before the popover could listen is sent again here, so it starts with the
        // latest.
        sendState();
        result->success();
    } else if (call.method == QLatin1String("action")) {
        m_nativeChannel.invokeMethod(QStringLiteral("action"), call.arguments);
        const engine::ArgReader args(call.arguments);
        // Hides unless the popover asked to stay open with exactly `closePopover: false`.
        if (args.isMap() && args.optionalBool(QStringLiteral("closePopover")) != std::optional<bool>(false))
            hidePopover();
        result->success();
    } else {
        result->notImplemented();
    }
}

void TrayPopoverController::sendState()
{
    if (m_lastState)
        m_popoverChannel.invokeMethod(QStringLiteral("setState"), *m_lastState);
}

void TrayPopoverController::showPopover()
{
    auto *panel = m_popover.panel.data();
    if (!panel || !m_statusItem->isAvailable())
        return;
    // Under the status item when its place is known, else under the pointer, else at the top
    // right of the screen (panel_placement.h).
    PopoverPlacementInput input;
    input.panel = QSize(panel->width(), panel->height());
    const QRect item = m_statusItem->geometry();
    if (item.isValid())
        input.item = item;
    else
        input.pointer = QCursor::pos();
    const QPoint probe = input.item ? input.item->center() : *input.pointer;
    const QScreen *screen = QGuiApplication::screenAt(probe);
    // screenAt() returns null for a point outside every screen, for example in a gap between
    // monitors. If there is no primary screen either, the panel is shown without being moved.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        input.screen = screen->geometry();
        input.available = screen->availableGeometry();
        panel->setPosition(popoverTopLeft(input));
    }
    panel->show();
    panel->raise();
    panel->requestActivate();
    sendState();
}

void TrayPopoverController::hidePopover()
{
    if (m_popover.panel)
        m_popover.panel->hide();
}

void TrayPopoverController::togglePopover()
{
    if (m_popover.panel && m_popover.panel->isVisible()) {
        hidePopover();
        return;
    }
    // The stored time is invalid until the first focus loss, so it cannot block the first click.
    // After that, a click 200 ms after the hide is swallowed, while one at exactly 300 ms opens
    // the popover.
    if (m_clock && m_hiddenOnFocusLoss.isValid()
        && m_hiddenOnFocusLoss.msecsTo(m_clock->now()) < kReopenDebounce.count())
        return;
    showPopover();
}

void TrayPopoverController::popoverFocusLost()
{
    // A panel that is already hidden leaves the stored time alone, so only a close caused by
    // losing focus starts the debounce.
    if (!m_popover.panel || !m_popover.panel->isVisible())
        return;
    hidePopover();
    if (m_clock)
        m_hiddenOnFocusLoss = m_clock->now();
}

void TrayPopoverController::updateTooltip()
{
    // The tray of this desktop has no title beside the icon: the title is the tooltip's first line.
    QStringList lines;
    if (!m_title.isEmpty())
        lines << m_title;
    if (!m_tooltip.isEmpty())
        lines << m_tooltip;
    // Title "A" and tooltip "B" give "A", a line break, then "B". An empty part adds no blank
    // line, and two empty parts clear the tooltip.
    m_statusItem->setToolTip(lines.join(QLatin1Char('\n')));
}

} // namespace mirel::host
